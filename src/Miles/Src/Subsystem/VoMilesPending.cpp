// The step of the statistics overlay whose owner has not landed: the canvas's wrapped text
// output (UCanvas::DrawWrappedTextf). It does nothing yet and warns once, the first time it is
// reached, so that a log shows what is missing; the overlay's pen and colour are set already.
#include "CoreGlobals.h"
#include "VoMilesAudioSubsystem.h"

void DrawWrappedTextPending(UCanvas*, UFont*, const char*)
{
    static bool Announced = false;
    if (Announced)
        return;
    Announced = true;
    GLog->Logf(NAME_Warning, "%s is not built yet: it does nothing", "UCanvas::DrawWrappedTextf");
}
