// Entries into script from native code: the count and processor time of every entry (an
// event, a tick of an object's state code), and state code run one statement at a time as its
// owner's tick asks for it.
#pragma once

#include "VoPlatform.h"
#include "VoScript.h"

// `UState::StateFlags`: the state's code also runs on a simulated copy of an actor.
inline constexpr uint32_t STATE_Simulated = 0x00000004;

// One entry into script from native code, for as long as it lives: counted in
// GScriptEntryDepth, its processor time gathered into GScriptTimeCycles at the outermost entry
// while statistics are on (the time-stamp counter costs as much as a short event).
class FScriptEntry
{
public:
    FScriptEntry() : Timed(++GScriptEntryDepth == 1 && GScriptTimeGathered)
    {
        if (Timed)
            GScriptTimeCycles -= static_cast<int32_t>(appCycles());
    }
    ~FScriptEntry()
    {
        if (--GScriptEntryDepth == 0 && Timed)
            GScriptTimeCycles += static_cast<int32_t>(appCycles()) - 34;
    }
    FScriptEntry(const FScriptEntry&) = delete;
    FScriptEntry& operator=(const FScriptEntry&) = delete;

private:
    bool Timed;
};

// Runs the statement at Frame's Code for its object, the value discarded into a statement
// scratch on the machine stack. Code outside the node's script is a fatal script error.
void RunScriptStatement(FFrame& Frame);
// The same for state code.
inline void RunStateStatement(FStateFrame& Frame)
{
    RunScriptStatement(Frame);
}
