// The level's pawn list: PawnList of the level info, linked through each pawn's nextPawn, new
// pawns in front; a walk of it ends at a loop as every level list's does.
#pragma once

#include "VoLevelList.h"
#include "VoPawnClasses.h"

// The first pawn of the level's list for which Test answers true, in list order; none when no
// pawn does or the list loops first.
template<class FTest> APawn* FindInPawnList(ALevelInfo* Info, FTest Test)
{
    return FindInLevelList(Info, Info->PawnList, &APawn::nextPawn, "pawn", Test);
}

// The same over the list of Member's level; none for an actor in no level.
template<class FTest> APawn* FindInPawnList(const AActor* Member, FTest Test)
{
    return Member->Level && Member->XLevel ? FindInPawnList(Member->Level, Test) : nullptr;
}

// Visits every pawn of the list of Member's level, in list order.
template<class FVisit> void ForEachPawn(const AActor* Member, FVisit Visit)
{
    FindInPawnList(Member, [&](APawn* Pawn) {
        Visit(Pawn);
        return false;
    });
}

// Takes the pawn off the level's list, linking the pawn before it to the one after; the pawn's
// own nextPawn stays. False, and nothing changed, when the pawn is not in the list.
inline bool UnlinkFromPawnList(ALevelInfo* Info, APawn* Pawn)
{
    if (Info->PawnList == Pawn)
    {
        Info->PawnList = Pawn->nextPawn;
        return true;
    }
    APawn* Before = FindInPawnList(Info, [&](APawn* Each) { return Each->nextPawn == Pawn; });
    if (Before)
        Before->nextPawn = Pawn->nextPawn;
    return Before != nullptr;
}
