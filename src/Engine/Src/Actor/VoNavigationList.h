// The level's navigation point list: NavigationPointList of the level info, linked through
// each point's nextNavigationPoint; its walks are bounded as every level list's are.
#pragma once

#include "VoLevelList.h"
#include "VoNavigationClasses.h"

// The first point of the level's list for which Test answers true, in list order; none when no
// point does or the list loops first.
template<class FTest> ANavigationPoint* FindInNavigationList(const ALevelInfo* Info, const ULevel* Level, FTest Test)
{
    return FindInLevelList(Info, Level, Info->NavigationPointList, &ANavigationPoint::nextNavigationPoint,
                           "navigation point", Test);
}

// Visits every point of the level's list, in list order.
template<class FVisit> void ForEachNavigationPoint(const ALevelInfo* Info, const ULevel* Level, FVisit Visit)
{
    FindInNavigationList(Info, Level, [&](ANavigationPoint* Point) {
        Visit(Point);
        return false;
    });
}
