// SEAM: the stored command line, until Core start-up is built.
//
// Start-up will keep the command line without the program name (at most 1023 characters) in
// `GCmdLine`, and `appCmdLine` returns it. Until then nothing fills it, so no switch is on
// it. When start-up lands, its `GCmdLine` and `appCmdLine` replace these and callers drop
// the Seam prefix.
#pragma once

namespace Seam
{
extern char GCmdLine[1024];

inline const char* appCmdLine() { return GCmdLine; }
}
