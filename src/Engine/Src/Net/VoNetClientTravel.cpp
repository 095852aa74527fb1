/*
 * Sets a travel to the URL on viewport 0 of the level's engine; a client with a viewport must
 * exist.
 */
#include "Net/VoNetClientTravel.h"

#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"

void TravelFirstViewport(ULevel* Level, const char* URL)
{
    UEngine* Engine = Level->Engine;
    check(Engine->Client);
    check(Engine->Client->Viewports.Num());
    Engine->SetClientTravel(Engine->Client->Viewports(0), URL, 0, TRAVEL_Fresh);
}
