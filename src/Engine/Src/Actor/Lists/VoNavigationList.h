// The level's navigation point list: NavigationPointList of the level info, linked through
// each point's nextNavigationPoint; a walk of it ends at a loop as every level list's does.
#pragma once

#include "VoLevelList.h"
#include "VoNavigationClasses.h"

// The first point of the level's list for which Test answers true, in list order; none when no
// point does or the list loops first.
template<class FTest> ANavigationPoint* FindInNavigationList(const ALevelInfo* Info, FTest Test)
{
    return FindInLevelList(Info, Info->NavigationPointList, &ANavigationPoint::nextNavigationPoint,
                           "navigation point", Test);
}

// Visits every point of the level's list, in list order.
template<class FVisit> void ForEachNavigationPoint(const ALevelInfo* Info, FVisit Visit)
{
    FindInNavigationList(Info, [&](ANavigationPoint* Point) {
        Visit(Point);
        return false;
    });
}
