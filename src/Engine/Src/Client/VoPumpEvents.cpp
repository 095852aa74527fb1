#include "VoPumpEvents.h"

#include <SDL3/SDL_events.h>

#include "CoreGlobals.h"

void appPumpEvents()
{
    SDL_Event Event;
    while (SDL_PollEvent(&Event))
    {
        if (Event.type == SDL_EVENT_QUIT)
            GIsRequestingExit = 1;
    }
}
