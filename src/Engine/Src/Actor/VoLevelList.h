// The level's own actor lists (pawns, navigation points): each starts at a field of the level
// info and runs through a link of every member. The level file and script set those links, so
// every walk is bounded: a list that runs longer than the level has actors has a loop, which
// ends the walk with a warning.
#pragma once

#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoZoneClasses.h"

// The first member from Head on, following Next, for which Test answers true; none when no
// member does or the list loops first. ListName names the list in the warning.
template<class TMember, class FTest>
TMember* FindInLevelList(const ALevelInfo* Info, const ULevel* Level, TMember* Head, TMember* TMember::*Next,
                         const char* ListName, FTest Test)
{
    int32_t StepsLeft = Level->Actors.Num();
    for (TMember* Member = Head; Member; Member = Member->*Next)
    {
        if (StepsLeft-- == 0)
        {
            GLog->Logf(NAME_Warning, "The %s list of %s is a loop", ListName, Info->GetName());
            return nullptr;
        }
        if (Test(Member))
            return Member;
    }
    return nullptr;
}
