// The command line as Core start-up keeps it: the line that main rebuilt, without the
// program name. It holds at most 1023 characters; of a longer line the longest arguments are
// left out (counted in GCmdLineArgumentsLeftOut, which start-up logs) until the rest fits,
// never a part of one, and the line is never refused.
// Switches and settings on it are read with ParseParam and Parse. appInit fills it once;
// main thread only.
#pragma once

#include "CoreTypes.h"

inline constexpr int32_t CMD_LINE_SIZE = 1024;
extern char GCmdLine[CMD_LINE_SIZE];
extern int32_t GCmdLineArgumentsLeftOut;

inline const char* appCmdLine() { return GCmdLine; }
// The line as it was given, the arguments left out included: what start-up reads to tell the
// user what of theirs was left out.
const char* appWholeCmdLine();

// Stores the part of a whole command line behind its program name: a quoted program name
// ends at its closing quote, then everything up to the first blank and that one blank are
// skipped.
void appStoreCmdLine(const char* WholeLine);
