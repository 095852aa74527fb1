// The window system's events, pumped once a frame by the main loop.
#pragma once

// Drains SDL's event queue; a quit event (the last window closed, the session ending) asks
// for an orderly exit (GIsRequestingExit). Events of the viewports come with the client.
void appPumpEvents();
