// The X connection's faults as an orderly end of the run. Xlib's own handlers end the process
// at once with exit code 1 when a request fails (the window was destroyed by another client,
// as `xdotool windowclose` does) or when the connection to the X server is lost, so the log is
// never closed and "Running.ini" stays as after a crash. These handlers log the fault; a failed
// request asks for the exit a closed window asks for, and a lost connection ends the run at
// once as that exit does, less the window system, which can no longer be shut down. A failed
// request also ends any wait of SDL's for the gone window to be mapped or unmapped, which a
// window manager's state changes start and nothing else would end. Main thread only.
#pragma once

struct SDL_Window;

// Installs the handlers on the X display of the window when SDL's X11 video driver runs it;
// nothing on any other video driver.
void GuardX11Display(SDL_Window* Window);
