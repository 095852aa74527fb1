// The intro movie, played once before the engine starts.
#pragma once

#include "CoreTypes.h"

// The intro plays only on a client started without "LOG", without "server" (any case) and
// after a clean exit (no "Running.ini" left), and never under the test harness.
UBOOL WantsIntroMovie(const char* CmdLine);
// Plays "..\movies\intro.avi" beside the program's folder when the file exists.
void PlayIntroMovie();
