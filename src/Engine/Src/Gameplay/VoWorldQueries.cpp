// The actor natives that ask the level's world geometry about a point or a line (a box's room,
// a point's zone, where a line leaves the water), turn rotations into each other, tick the
// actor from script and read the local player's keys.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoPointRegion.h"
#include "VoZoneClasses.h"
#include "Y3DEngineFrames.h"
#include "Geometry/VoVectorOps.h"

namespace
{
// Every halving of the water line halves the gap; past this many the float midpoint no longer
// moves (or the points were not finite), and the search would never end.
constexpr int32_t MAX_WATER_LINE_HALVINGS = 64;

UModel* WorldModel(const AActor* Actor)
{
    return Actor->XLevel ? Actor->XLevel->Model : nullptr;
}

bool IsInWater(const UModel& Model, AActor* Actor, const FVector& Point)
{
    const AZoneInfo* Zone = Model.ZoneRegionAt(Actor->Level, Point).Zone;
    return Zone && Zone->bZoneIsWater;
}

// The key table of the local player's viewport input, or null when the level's player plays
// through no viewport.
const uint8_t* LocalKeyTable(const AActor* Actor)
{
    const APlayerPawn* Player = Actor->Level ? Actor->Level->Player : nullptr;
    const auto* Viewport = Player ? Cast<UViewport>(Player->Player) : nullptr;
    return Viewport && Viewport->Input ? Viewport->Input->KeyDown : nullptr;
}
}

// Only the world's geometry, never actors.
VO_ENGINE_NATIVE(AActor, PointCheck)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(TestLocation);
    P_GET_VECTOR(Extent);
    P_FINISH;
    UModel* Model = WorldModel(Actor);
    FCollisionHit Hit;
    const UBOOL bClear = Model ? Model->PointCheck(Hit, nullptr, TestLocation, Extent, 0) : 1;
    *static_cast<UBOOL*>(Result) = bClear;
    Trace.Finish("execPointCheck", bClear ? "1" : "0");
}

VO_ENGINE_NATIVE(AActor, GetRegion)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(TestLocation);
    P_GET_REF(FPointRegion, Region);
    P_FINISH;
    if (const UModel* Model = WorldModel(Actor))
    {
        const FZoneRegion Found = Model->ZoneRegionAt(Actor->Level, TestLocation);
        Region->Zone = Found.Zone;
        Region->iLeaf = Found.Leaf;
        Region->ZoneNumber = Found.ZoneNumber;
    }
    Trace.Finish("execGetRegion", "0");
}

// Halves the segment from the point in water to the one out of it until the two lie within a
// unit; OutOfWater becomes the last point found in water.
VO_ENGINE_NATIVE(AActor, GetWaterLine)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_VECTOR(InWater);
    P_GET_VECTOR_REF(OutOfWater);
    P_FINISH;
    const UModel* Model = WorldModel(Actor);
    if (!Model)
        return;
    for (int32_t Halving = 0; Halving < MAX_WATER_LINE_HALVINGS; Halving++)
    {
        const FVector Middle = (InWater + *OutOfWater) * 0.5f;
        if (IsInWater(*Model, Actor, Middle))
            InWater = Middle;
        else
            *OutOfWater = Middle;
        if (SizeSquaredOf(InWater - *OutOfWater) < 1.f)
            break;
    }
    *OutOfWater = InWater;
}

// Along the shorter arc between the two rotations, Alpha unclamped.
VO_ENGINE_NATIVE(AActor, InterpolateRotation)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_ROTATOR(From);
    P_GET_ROTATOR(To);
    P_GET_FLOAT(Alpha);
    P_FINISH;
    Y3DSlerpRotators(static_cast<FRotator*>(Result), Alpha, From, To);
    Trace.Finish("execInterpolateRotation", "0");
}

VO_ENGINE_NATIVE(AActor, ScriptTick)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_FLOAT(TickDelta);
    P_FINISH;
    Actor->Tick(TickDelta, TICKTYPE_All);
    Trace.Finish("execScriptTick", "0");
}

// The table has IK_MAX entries: a key number past them reads the last.
VO_ENGINE_NATIVE(AActor, IsKeyDown)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_INT(Key);
    P_FINISH;
    const uint8_t* Keys = LocalKeyTable(Actor);
    const int32_t Index = Key < 0 ? 0 : Key > IK_MAX - 1 ? IK_MAX - 1 : Key;
    const UBOOL bDown = Keys && Keys[Index] != 0;
    *static_cast<UBOOL*>(Result) = bDown;
    Trace.Finish("execIsKeyDown", bDown ? "1" : "0");
}
