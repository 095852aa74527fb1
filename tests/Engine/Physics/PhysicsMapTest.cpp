// The physics maps: each kind saved and loaded back is the level that was built, and its
// geometry answers traces and point checks as the map's description says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PhysicsMapSupport.h"
#include "VoCollisionHit.h"
#include "VoTexture.h"

namespace
{
// Checks the physics maps in two ways. The round-trip test builds each map, saves it, loads it
// again and walks both levels in step, from the level down to its model, actors, zones and movers,
// expecting exact equality, floats included. The other tests each build a map and probe its model
// with line, point and zone queries at coordinates taken from the map's measurements. Those probes
// go through small helpers that hide the argument order and return convention of the engine's
// checks. The comparison helpers return void, so a failed ASSERT leaves just that helper and its
// caller carries on.
void ExpectSameVector(const FVector& A, const FVector& B, const char* What)
{
    EXPECT_EQ(A.X, B.X) << What;
    EXPECT_EQ(A.Y, B.Y) << What;
    EXPECT_EQ(A.Z, B.Z) << What;
}

// Compares element by element as raw memory, so a change in one bit counts as a difference, and T
// must be a plain type without pointers of its own. The count is asserted first because the loop
// indexes B by A's length.
template<class T> void ExpectSameBytes(const TArray<T>& A, const TArray<T>& B, const char* What)
{
    ASSERT_EQ(A.Num(), B.Num()) << What;
    for (int32_t i = 0; i < A.Num(); i++)
        EXPECT_EQ(std::memcmp(&A(i), &B(i), sizeof(T)), 0) << What << " " << i;
}

void ExpectSameModel(UModel* Built, UModel* Loaded)
{
    ExpectSameBytes(Built->Nodes, Loaded->Nodes, "node");
    ExpectSameBytes(Built->Verts, Loaded->Verts, "vertex");
    ExpectSameBytes(Built->Points, Loaded->Points, "point");
    ExpectSameBytes(Built->Vectors, Loaded->Vectors, "vector");
    ExpectSameBytes(Built->LeafHulls, Loaded->LeafHulls, "hull");
    ASSERT_EQ(Built->Leaves.Num(), Loaded->Leaves.Num());
    for (int32_t i = 0; i < Built->Leaves.Num(); i++)
    {
        EXPECT_EQ(Built->Leaves(i).IndexA, Loaded->Leaves(i).IndexA) << "leaf " << i;
        EXPECT_EQ(Built->Leaves(i).Mask, Loaded->Leaves(i).Mask) << "leaf " << i;
    }
    EXPECT_EQ(Built->NumZones, Loaded->NumZones);
    EXPECT_EQ(Built->RootOutside, Loaded->RootOutside);
    ASSERT_EQ(Built->Surfs.Num(), Loaded->Surfs.Num());
    for (int32_t i = 0; i < Built->Surfs.Num(); i++)
    {
        const FBspSurf &A = Built->Surfs(i), &B = Loaded->Surfs(i);
        // Textures are compared by ClimbType rather than by pointer, since the two levels need not
        // share texture objects. The -1 keeps a surface without a texture distinct from one whose
        // texture has ClimbType 0.
        EXPECT_EQ(A.Texture ? A.Texture->ClimbType : -1, B.Texture ? B.Texture->ClimbType : -1) << "surface " << i;
        EXPECT_EQ(A.BasePoint, B.BasePoint);
        EXPECT_EQ(A.Normal, B.Normal);
        EXPECT_EQ(A.TextureU, B.TextureU);
        EXPECT_EQ(A.TextureV, B.TextureV);
    }
    // Runs over the whole fixed array rather than up to NumZones, so a stray zone actor in an
    // unused slot shows up too.
    for (int32_t i = 0; i < MAX_ZONES; i++)
    {
        AZoneInfo *A = Built->Zones[i].ZoneActor, *B = Loaded->Zones[i].ZoneActor;
        // The std::string on one side makes this compare the text; two bare character pointers
        // would be compared by address. A slot without an actor counts as an empty name.
        EXPECT_EQ(A ? A->GetName() : "", std::string(B ? B->GetName() : "")) << "zone " << i;
    }
}

void ExpectSameZone(AZoneInfo* A, AZoneInfo* B)
{
    ExpectSameVector(A->ZoneGravity, B->ZoneGravity, "gravity");
    ExpectSameVector(A->ZoneVelocity, B->ZoneVelocity, "zone velocity");
    EXPECT_EQ(A->ZoneGroundFriction, B->ZoneGroundFriction);
    EXPECT_EQ(A->ZoneFluidFriction, B->ZoneFluidFriction);
    EXPECT_EQ(A->ZoneTerminalVelocity, B->ZoneTerminalVelocity);
    EXPECT_EQ(A->DamageType, B->DamageType);
    EXPECT_EQ(A->bZoneIsWater, B->bZoneIsWater);
    EXPECT_EQ(A->bZonePain, B->bZonePain);
    EXPECT_EQ(A->bZoneLaunch, B->bZoneLaunch);
}

void ExpectSameMover(AMover* A, AMover* B)
{
    EXPECT_EQ(A->NumKeys, B->NumKeys);
    for (int32_t k = 0; k < A->NumKeys; k++)
    {
        ExpectSameVector(A->KeyPos[k], B->KeyPos[k], "key");
        EXPECT_EQ(std::memcmp(&A->KeyRot[k], &B->KeyRot[k], sizeof(FRotator)), 0);
    }
    ExpectSameVector(A->BasePos, B->BasePos, "base");
    EXPECT_EQ(A->Physics, B->Physics);
    EXPECT_EQ(A->bBlockPlayers, B->bBlockPlayers);
    // Asserted because the model comparison below dereferences the loaded brush.
    ASSERT_NE(B->Brush, nullptr);
    ExpectSameModel(A->Brush, B->Brush);
}

void ExpectSameLevel(ULevel* Built, ULevel* Loaded)
{
    ExpectSameModel(Built->Model, Loaded->Model);
    ASSERT_EQ(Built->Actors.Num(), Loaded->Actors.Num());
    for (int32_t i = 0; i < Built->Actors.Num(); i++)
    {
        AActor *A = Built->Actors(i), *B = Loaded->Actors(i);
        // Has to stop on a mismatch: the static_casts below rely on B having the class that the
        // Cast found for A.
        ASSERT_EQ(A->GetClass(), B->GetClass()) << i;
        EXPECT_STREQ(A->GetName(), B->GetName());
        ExpectSameVector(A->Location, B->Location, A->GetName());
        if (auto* Zone = Cast<AZoneInfo>(A))
            ExpectSameZone(Zone, static_cast<AZoneInfo*>(B));
        if (auto* Mover = Cast<AMover>(A))
            ExpectSameMover(Mover, static_cast<AMover*>(B));
    }
    // Checked against the fixed value 1, not against the built level.
    EXPECT_EQ(Loaded->GetLevelInfo()->TimeDilation, 1.0f);
}

// A line check stops this far short of what it hits.
constexpr float TRACE_BACK_OFF = 0.5f;
// The back-off plus 0.01 for rounding, allowed to either side: a step top at 24 accepts hits from
// 23.49 to 24.51.
constexpr float NEAR_HIT = TRACE_BACK_OFF + 0.01f;

// The first hit on the level's geometry along the line; Time 1 when none.
FCollisionHit Trace(ULevel* Level, const FVector& Start, const FVector& End)
{
    FCollisionHit Hit;
    // LineCheck takes the end before the start, the reverse of this helper's parameters. The zero
    // extent makes it a thin line, not a swept box.
    Level->Model->LineCheck(Hit, nullptr, End, Start, FVector(), 0);
    return Hit;
}

bool IsEmptyAt(ULevel* Level, const FVector& Point)
{
    FCollisionHit Hit;
    // PointCheck returns nonzero when the point is free, and zero in solid.
    return Level->Model->PointCheck(Hit, nullptr, Point, FVector(), 0) != 0;
}

uint8_t ZoneNumberAt(ULevel* Level, const FVector& Point)
{
    return Level->Model->ZoneRegionAt(Level->GetLevelInfo(), Point).ZoneNumber;
}
}

PHYSICS_TEST(PhysicsMaps, EachKindLoadsBackAsBuilt)
{
    for (const FPhysicsMap& Map : EveryPhysicsMap())
    {
        SCOPED_TRACE(Map.Name);
        // The "Built" suffix keeps this level's name apart from the plain name it is saved under.
        ULevel* Built = KeepForTest(BuildPhysicsMap(Map, (Map.Name + "Built").c_str()));
        ULevel* Loaded = LoadPhysicsMap(SavePhysicsMap(Game, Built, Map.Name));
        ASSERT_NE(Loaded, nullptr);
        ExpectSameLevel(Built, Loaded);
    }
}

PHYSICS_TEST(PhysicsMaps, StepsAndLedgesStandAtTheirHeights)
{
    FPhysicsLevel Step(Game, StepMap(24.0f));
    ASSERT_NE(Step.Level, nullptr);
    const FCollisionHit OnStep = Trace(Step.Level, FVector(128, 0, 100), FVector(128, 0, -100));
    EXPECT_NEAR(OnStep.Location.Z, 24.0f, NEAR_HIT);
    ExpectSameVector(OnStep.Normal, FVector(0, 0, 1), "step top");
    // Runs at half the step's height, from the low side towards +X, so it must meet the riser and
    // not the top.
    const FCollisionHit Riser = Trace(Step.Level, FVector(-100, 0, 12), FVector(100, 0, 12));
    EXPECT_NEAR(Riser.Location.X, 0.0f, NEAR_HIT);
    ExpectSameVector(Riser.Normal, FVector(-1, 0, 0), "riser");
    EXPECT_FALSE(IsEmptyAt(Step.Level, FVector(128, 0, 12)));
    EXPECT_TRUE(IsEmptyAt(Step.Level, FVector(128, 0, 36)));

    FPhysicsLevel Ledge(Game, LedgeMap(128.0f));
    ASSERT_NE(Ledge.Level, nullptr);
    EXPECT_NEAR(Trace(Ledge.Level, FVector(-64, 0, 100), FVector(-64, 0, -500)).Location.Z, 0.0f, NEAR_HIT);
    EXPECT_NEAR(Trace(Ledge.Level, FVector(64, 0, 100), FVector(64, 0, -500)).Location.Z, -128.0f, NEAR_HIT);
    // Starts over the low floor and runs back towards -X at half the drop, so it meets the ledge's
    // face from the open side.
    const FCollisionHit Edge = Trace(Ledge.Level, FVector(100, 0, -64), FVector(-100, 0, -64));
    ExpectSameVector(Edge.Normal, FVector(1, 0, 0), "ledge face");
    EXPECT_EQ(ZoneNumberAt(Ledge.Level, FVector(64, 0, -64)), 1);
}

PHYSICS_TEST(PhysicsMaps, RampsSlopeWithTheirNormal)
{
    for (const FVector& Normal : {FVector(-0.5f, 0.0f, std::sqrt(0.75f)), FVector(-0.6f, 0.0f, 0.8f),
                                  FVector(0.0f, 0.28f, 0.96f)})
    {
        FPhysicsLevel Ramp(Game, RampMap(Normal));
        ASSERT_NE(Ramp.Level, nullptr);
        // The slope meets the floor where its plane is furthest out among the ramp's corners.
        const float W = std::max(0.0f, Normal.X * 512.0f) + std::fabs(Normal.Y) * HALL_HALF_Y;
        // Off the centre line, so that a slope along Y changes the expected height.
        const float Y = -100.0f;
        // Solves the plane Normal · P = W for Z at (100, Y). For the normal (-0.6, 0, 0.8), W is 0
        // and the rise is 60 / 0.8 = 75.
        const float Rise = (W - Normal.X * 100.0f - Normal.Y * Y) / Normal.Z;
        const FCollisionHit Hit = Trace(Ramp.Level, FVector(100, Y, 400), FVector(100, Y, -100));
        EXPECT_NEAR(Hit.Location.Z, Rise, NEAR_HIT);
        EXPECT_NEAR(Hit.Normal.X, Normal.X, 1e-6f);
        EXPECT_NEAR(Hit.Normal.Y, Normal.Y, 1e-6f);
        EXPECT_NEAR(Hit.Normal.Z, Normal.Z, 1e-6f);
        // One unit down or up is at least 0.8 units from the slope, as the smallest Normal.Z here
        // is 0.8.
        EXPECT_FALSE(IsEmptyAt(Ramp.Level, FVector(100, Y, Rise - 1.0f)));
        EXPECT_TRUE(IsEmptyAt(Ramp.Level, FVector(100, Y, Rise + 1.0f)));
        EXPECT_EQ(ZoneNumberAt(Ramp.Level, FVector(100, Y, Rise + 1.0f)), 1);
    }
}

PHYSICS_TEST(PhysicsMaps, ZonesCarryTheirSettings)
{
    FPhysicsLevel Zones(Game, ZoneMap());
    ASSERT_NE(Zones.Level, nullptr);
    struct FCase
    {
        FVector Point;
        uint8_t Zone;
    };
    for (const FCase& Case : {FCase{{0, 0, 100}, 1}, FCase{{-512, 0, -100}, 2}, FCase{{0, 0, -100}, 3},
                              FCase{{512, 0, -100}, 4}})
    {
        const FZoneRegion Region = Zones.Level->Model->ZoneRegionAt(Zones.Info, Case.Point);
        EXPECT_EQ(Region.ZoneNumber, Case.Zone);
        EXPECT_EQ(Region.Zone, Zones.Zone(Case.Zone));
        EXPECT_TRUE(IsEmptyAt(Zones.Level, Case.Point));
    }
    EXPECT_TRUE(Zones.Zone(2)->bZoneIsWater);
    EXPECT_EQ(Zones.Zone(2)->ZoneTerminalVelocity, 250.0f);
    EXPECT_EQ(Zones.Zone(2)->ZoneFluidFriction, 2.4f);
    EXPECT_EQ(Zones.Zone(2)->ZoneGravity.Z, -450.0f);
    EXPECT_TRUE(Zones.Zone(3)->bZonePain);
    EXPECT_EQ(Zones.Zone(3)->DamageType, FName("Burned"));
    EXPECT_TRUE(Zones.Zone(4)->bZoneLaunch);
    EXPECT_EQ(Zones.Zone(4)->ZoneVelocity.Z, 800.0f);
    // The hall has none of the pools' flags, which shows that the settings stay with their own
    // zone.
    EXPECT_FALSE(Zones.Zone(1)->bZoneIsWater || Zones.Zone(1)->bZonePain || Zones.Zone(1)->bZoneLaunch);
    EXPECT_EQ(Zones.Zone(1)->ZoneGravity.Z, -950.0f);
    // The pools' bottoms are solid.
    EXPECT_NEAR(Trace(Zones.Level, FVector(-512, 0, -100), FVector(-512, 0, -400)).Location.Z, -256.0f, NEAR_HIT);
}

PHYSICS_TEST(PhysicsMaps, TheShaftLeadsOutOfEveryZone)
{
    FPhysicsLevel Outside(Game, OutsideMap());
    ASSERT_NE(Outside.Level, nullptr);
    EXPECT_TRUE(IsEmptyAt(Outside.Level, FVector(0, 0, -500)));
    EXPECT_EQ(ZoneNumberAt(Outside.Level, FVector(0, 0, -500)), 0);
    // Zone 0 has no zone actor of its own, so the query hands back the level info it was given.
    EXPECT_EQ(Outside.Level->Model->ZoneRegionAt(Outside.Info, FVector(0, 0, -500)).Zone, Outside.Info);
    EXPECT_EQ(ZoneNumberAt(Outside.Level, FVector(0, 0, 100)), 1);
    // The first line falls down the shaft to its bottom at -1024; the second, 200 units to the
    // side, still meets the hall's floor at 0.
    EXPECT_NEAR(Trace(Outside.Level, FVector(0, 0, 100), FVector(0, 0, -2000)).Location.Z, -1024.0f, NEAR_HIT);
    EXPECT_NEAR(Trace(Outside.Level, FVector(200, 0, 100), FVector(200, 0, -2000)).Location.Z, 0.0f, NEAR_HIT);
}

PHYSICS_TEST(PhysicsMaps, TheLadderIsTheClimbablePartOfItsWall)
{
    FPhysicsLevel Ladder(Game, LadderMap());
    ASSERT_NE(Ladder.Level, nullptr);
    UModel* Model = Ladder.Level->Model;
    struct FCase
    {
        float Y, Z;
        int32_t ClimbType;
    };
    // The cases bracket the ladder's edges: its side lies between Y 60 and 100, its top between Z
    // 380 and 450.
    for (const FCase& Case : {FCase{0, 100, 1}, FCase{60, 380, 1}, FCase{100, 100, 0}, FCase{0, 450, 0},
                              FCase{-300, 10, 0}})
    {
        const FCollisionHit Hit = Trace(Ladder.Level, FVector(900, Case.Y, Case.Z), FVector(1100, Case.Y, Case.Z));
        ASSERT_LT(Hit.Time, 1.0f);
        ExpectSameVector(Hit.Normal, FVector(-1, 0, 0), "wall");
        ASSERT_GE(Hit.Item, 0);
        // Hit.Item is a node index, while the result is an index into Surfs, despite the method's
        // name. A negative result means that no surface holds the point.
        const int32_t Surf = Model->FindNodeContainingPoint(Hit.Item, Hit.Location);
        ASSERT_GE(Surf, 0) << Case.Y << " " << Case.Z;
        UTexture* Texture = Model->Surfs(Surf).Texture;
        // Here a missing texture counts as not climbable, the same as ClimbType 0.
        EXPECT_EQ(Texture ? Texture->ClimbType : 0, Case.ClimbType) << Case.Y << " " << Case.Z;
    }
}

PHYSICS_TEST(PhysicsMaps, TheMoverBlocksWithItsBoxAndKeepsItsKeys)
{
    FPhysicsLevel Lift(Game, MoverMap());
    ASSERT_NE(Lift.Level, nullptr);
    AMover* Mover = Lift.Mover(0);
    ASSERT_NE(Mover, nullptr);
    EXPECT_EQ(Mover->NumKeys, 2);
    EXPECT_EQ(Mover->KeyPos[1].Z, 256.0f);
    FCollisionHit Hit;
    // Takes the end before the start, so this line runs down from Z 200 and meets the box's top at
    // 32. SingleLineCheck returns false when something is hit and true when the line is clear.
    EXPECT_FALSE(Lift.Level->SingleLineCheck(Hit, nullptr, FVector(512, 0, -10), FVector(512, 0, 200), 2, FVector(), 0));
    EXPECT_EQ(Hit.Actor, Mover);
    EXPECT_NEAR(Hit.Location.Z, 32.0f, NEAR_HIT);
    // At X 700 the line passes beside the box, so the mover blocks with its own extent and no
    // further.
    EXPECT_TRUE(Lift.Level->SingleLineCheck(Hit, nullptr, FVector(700, 0, -10), FVector(700, 0, 200), 2, FVector(), 0));
}
