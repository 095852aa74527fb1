// The canvas at the start of each drawn frame.
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoSceneFrame.h"

void UCanvas::Update(FSceneFrame* Frame)
{
    // Script puts the pen, clip, font and colour back first; the frame's size then wins.
    FNoEventParms Parms;
    CallEvent(FindFunctionOrFail(FName("Reset")), &Parms);
    FramePtr = Frame;
    FullWidth = Frame->X;
    FullHeight = Frame->Y;
    ClipWidth = static_cast<float>(FullWidth);
    ClipHeight = static_cast<float>(FullHeight);
}
