// The event pump drains SDL's queue; only a quit event asks for an exit.
#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>

#include "CoreGlobals.h"
#include "VoPumpEvents.h"

namespace
{
TEST(PumpEvents, AQuitEventRequestsAnExitAndOtherEventsAreDrained)
{
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS));
    // The flag belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const UBOOL Saved = GIsRequestingExit;
    GIsRequestingExit = 0;
    SDL_Event Event{};
    Event.type = SDL_EVENT_USER;
    ASSERT_TRUE(SDL_PushEvent(&Event));
    appPumpEvents();
    EXPECT_EQ(GIsRequestingExit, 0);
    EXPECT_FALSE(SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST));

    // The first pump left the flag at 0, so the 1 seen below can come from this event alone.
    Event.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&Event));
    appPumpEvents();
    EXPECT_EQ(GIsRequestingExit, 1);
    GIsRequestingExit = Saved;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
}
