// What surface lighting asks once a frame, and the signals that tell it what changed since.
#include <gtest/gtest.h>

#include "WorldTestSupport.h"
#include "VoCache.h"

namespace
{
FVector AboveSurface(UModel& Model, const FDrawListEntry& Entry)
{
    const FBspSurf& Surf = Model.Surfs(Entry.SurfIndex);
    return Model.Points(Surf.BasePoint) + Model.Vectors(Surf.Normal) * 32.0f;
}
}

// Traced shadows are asked once a frame: a frame at the last one's address must ask again.
RENDER_TEST(LightMap, EachFrameAsksAgainWhetherShadowsAreTraced)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    ALight* Light = World.NewLight("Light", AboveSurface(World.Model(), *Entry));
    World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, std::vector<uint8_t>(8, 0xFF));
    int32_t Handed = 0;
    World.Scene.Device->OnBeginTraceFrame = [&](AActor*, FTraceSurfaceLight*, int32_t) { Handed++; };
    for (const UBOOL Traced : {0, 1, 1, 0, 1})
    {
        World.Scene.Device->bTraceShadows = Traced;
        Handed = 0;
        World.Light(Entry);
        EXPECT_EQ(Handed, Traced ? 1 : 0) << "traced " << Traced;
    }
}
