// The level's cache of navigation points around a place: eight lists kept by the place they
// were made for, reused by later queries within 250 units that do not ask for a larger radius.
#include <algorithm>
#include <cmath>

#include "Actor/Lists/VoNavigationList.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "Geometry/VoVectorOps.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float REUSE_DIST_SQUARED = 250.0f * 250.0f;
constexpr float SNAP_DIST_SQUARED = 50.0f * 50.0f;

// The first entry made near Location, or null; Reuse gets the least recently used other entry.
FNavPointCacheEntry* FindEntry(FNavPointCacheEntry (&Cache)[ULevel::NUM_NAV_POINT_CACHES], const FVector& Location,
                               FNavPointCacheEntry*& Reuse)
{
    Reuse = &Cache[0];
    float OldestUse = 9999999.0f;
    for (FNavPointCacheEntry& Entry : Cache)
    {
        if (Entry.Items.Num() == 0)
            continue;
        if (SizeSquaredOf(Entry.Origin - Location) < REUSE_DIST_SQUARED)
            return &Entry;
        if (Entry.LastUsed < OldestUse)
        {
            OldestUse = Entry.LastUsed;
            Reuse = &Entry;
        }
    }
    return nullptr;
}

int32_t FindItem(const TArray<FNavPointCacheItem>& Items, const ANavigationPoint* Point)
{
    for (int32_t i = 0; i < Items.Num(); i++)
        if (Items(i).Point == Point)
            return i;
    return -1;
}

// Adds every point within Radius in distance order. A point the entry already lists takes its
// new distance where it stands, so that no point is ever listed twice.
void FillEntry(FNavPointCacheEntry& Entry, const ULevel& Level, const FVector& Location, float Radius)
{
    Entry.LastLocation = Location;
    Entry.Radius = Radius;
    ForEachNavigationPoint(Level.GetLevelInfo(), [&](ANavigationPoint* Point) {
        const float DistSquared = SizeSquaredOf(Point->Location - Location);
        if (DistSquared >= Radius * Radius)
            return;
        const float Dist = std::sqrt(DistSquared);
        const int32_t Known = FindItem(Entry.Items, Point);
        if (Known >= 0)
        {
            Entry.Items(Known).Distance = Dist;
            Entry.Items(Known).bStale = 0;
            return;
        }
        int32_t At = 0;
        while (At < Entry.Items.Num() && Entry.Items(At).Distance <= Dist)
            At++;
        Entry.Items.Insert(At);
        Entry.Items(At) = FNavPointCacheItem{Dist, 0, Point};
    });
}

void RefreshStaleItems(TArray<FNavPointCacheItem>& Items, const FVector& Location)
{
    for (int32_t i = 0; i < Items.Num(); i++)
        if (Items(i).bStale)
            Items(i).Distance = (Items(i).Point->Location - Location).Size();
    std::stable_sort(&Items(0), &Items(0) + Items.Num(), [](const FNavPointCacheItem& A, const FNavPointCacheItem& B) {
        return static_cast<int32_t>(A.Distance - B.Distance) < 0;
    });
}
}

TArray<FNavPointCacheItem>& ULevel::NavPointsInRadius(FVector& Location, float Radius)
{
    FNavPointCacheEntry* Reuse = nullptr;
    FNavPointCacheEntry* Entry = FindEntry(NavPointCache, Location, Reuse);
    bool bStale = false;
    if (Entry)
    {
        if (SizeSquaredOf(Entry->LastLocation - Location) <= SNAP_DIST_SQUARED)
        {
            Location = Entry->LastLocation;
        }
        else
        {
            Entry->LastLocation = Location;
            for (int32_t i = 0; i < Entry->Items.Num(); i++)
                Entry->Items(i).bStale = 1;
            bStale = true;
        }
        if (Radius > Entry->Radius)
            FillEntry(*Entry, *this, Location, Radius);
    }
    else
    {
        Entry = Reuse;
        Entry->Items.Empty();
        Entry->Origin = Location;
        FillEntry(*Entry, *this, Location, Radius);
    }
    Entry->LastUsed = static_cast<float>(TimeSeconds);
    if (bStale && Entry->Items.Num() > 0)
        RefreshStaleItems(Entry->Items, Location);
    return Entry->Items;
}
