// The level's own actor lists (pawns, navigation points): each starts at a field of the level
// info and runs through a link of every member. The level file and script set those links, so
// every walk watches for a loop, which ends it with a warning.
#pragma once

#include "VoOutputDevice.h"
#include "VoZoneClasses.h"

// Brent's watch over a walk along links: the member at step 1, 2, 4, 8, ... is kept, so once
// the kept one lies in a loop and the gap to the next keep is as long as the loop, the walk
// comes back to it: within twice the steps to the loop's far end and one more round. Between
// two keeps, coming back to the kept member means the walk has gone once round its loop.
class FLoopWatch
{
public:
    // Whether the walk has come back to the member it keeps.
    bool IsKept(const void* Member) const { return Member == Kept; }
    // Counts the step past Member; true when Member becomes the kept one.
    bool Pass(const void* Member)
    {
        Steps++;
        if ((Steps & (Steps - 1)) != 0)
            return false;
        Kept = Member;
        return true;
    }

private:
    const void* Kept = nullptr;
    uint32_t Steps = 0;
};

// The first member from Head on, following Next, for which Test answers true; none when no
// member does or the list loops first. ListName names the list in the warning. A sound list is
// walked once, whatever its members are (the level's actors or not).
template<class TMember, class FTest>
TMember* FindInLevelList(const ALevelInfo* Info, TMember* Head, TMember* TMember::*Next, const char* ListName,
                         FTest Test)
{
    FLoopWatch Watch;
    for (TMember* Member = Head; Member; Member = Member->*Next)
    {
        if (Watch.IsKept(Member))
        {
            GLog->Logf(NAME_Warning, "The %s list of %s is a loop", ListName, Info->GetName());
            return nullptr;
        }
        if (Test(Member))
            return Member;
        Watch.Pass(Member);
    }
    return nullptr;
}
