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
// skipped. Every argument starts out unread.
void appStoreCmdLine(const char* WholeLine);

// The readers of the Parse family call this with the place where they found what they looked
// for; a place on the stored command line marks its argument as read.
void appNoteCmdLineRead(const char* At);

// An option read where the check of unread arguments cannot see it: before the command line
// is stored (the installer's "-install="), or only when its moment comes, after start-up (a
// runaway loop, a login, a connection, the exit's memory report). Declared as a static object
// beside its reader, so that the check knows it. A name that ends with '=' is a setting,
// otherwise a switch.
class FDeferredOption
{
public:
    explicit FDeferredOption(const char* InName);
    FDeferredOption(const FDeferredOption&) = delete;
    FDeferredOption& operator=(const FDeferredOption&) = delete;

    const char* operator*() const { return Name; }

private:
    friend void appWarnUnreadCmdLine();

    const char* Name;
    const FDeferredOption* Next;
};

// Once start-up is done: a warning, in the log and on the terminal, for every argument of the
// stored command line that nothing read (a mistyped switch runs as if it were not there).
void appWarnUnreadCmdLine();
