// Named placeholders: a step whose owner has not landed yet does nothing, and the first time it is
// reached it says so in the log, so that a run shows what is still missing.
#pragma once

// Logs "<Step> is not built yet: it does nothing" under "Warning" unless Announced is set, then
// sets it. Each placeholder keeps its own flag.
void appAnnounceAwaited(bool& Announced, const char* Step);
