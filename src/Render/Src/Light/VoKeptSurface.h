// What the last quiet lighting call of each level surface found, so that the next one can hand
// out the same static map without finding it again.
//
// A quiet call (a surface of the level's own model under unchanged static lights alone, its
// static map cached, no fog, no dynamic light, no traced shadows) keeps the map's cache record
// and what proved it quiet. The next call of the surface serves the kept map when every input
// of that answer is the same: the surface's model, light-map record and zone (so the same
// cache id), its stamp not gone back, and no light of the model changed since (the light
// watch's model revision); and when the cache record still holds the map (GetKept). Any
// difference takes the full path, which keeps the new answer. A surface's light-map records
// are package data, fixed once the model is loaded: a kept record is checked to be the one the
// surface names and read again for the map's sizes, pan and scales, but its sizes are not
// checked again for being ones a map can have.
#pragma once

#include <cstdint>
#include <vector>

class AZoneInfo;
class UModel;
struct FResourceItem;
struct FSurfLightMap;

// One cache line a surface, so that finding a surface's is a shift rather than a division.
struct alignas(64) FKeptSurface
{
    const UModel* Model = nullptr; // null: nothing kept
    const FSurfLightMap* Record = nullptr;
    const AZoneInfo* Zone = nullptr;
    FResourceItem* Item = nullptr; // the static map's cache record
    uint64_t CacheID = 0;
    uint32_t CacheSession = 0;
    uint32_t Revision = 0; // the light watch's model revision when the call was quiet
    float Stamp = 0.0f;    // the surface's stamp then
    int32_t LightMapIndex = -1;
};

class FKeptSurfaces
{
public:
    // What the surface's last quiet call kept, or null.
    const FKeptSurface* Find(int32_t SurfIndex) const
    {
        if (static_cast<size_t>(SurfIndex) >= Kept.size()) // also below 0
            return nullptr;
        const FKeptSurface& Surface = Kept[static_cast<size_t>(SurfIndex)];
        return Surface.Model ? &Surface : nullptr;
    }
    // Keeps what the surface's quiet call found, for its next call.
    void Keep(int32_t SurfIndex, const FKeptSurface& Surface)
    {
        if (SurfIndex < 0)
            return;
        if (static_cast<size_t>(SurfIndex) >= Kept.size())
            Kept.resize(static_cast<size_t>(SurfIndex) + 1);
        Kept[static_cast<size_t>(SurfIndex)] = Surface;
    }

private:
    std::vector<FKeptSurface> Kept; // by surface index
};
extern FKeptSurfaces GKeptSurfaces;
