// The natives that move an actor, set its timer, trace lines and warp through zones, reached
// from hand-assembled calls.
#include <gtest/gtest.h>

#include <string>

#include "../ActorNativeScene.h"
#include "VoMem.h"
#include "VoTexture.h"

namespace
{
FRESH_ENGINE_TEST(ActorPlacementNatives, MovesReachTheLevelAndAnswerWhetherTheActorMoved)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A", FVector(0, 0, 0), true);
    // The move to x = 900 below is to be refused by the world's solid, so the actor is set to
    // collide with it.
    A->bCollideWorld = 1;
    A->bMovable = 1;
    EXPECT_EQ(Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetLocation).VectorConst(50, 0, 0).EndParms()),
              1u);
    EXPECT_EQ(Components(A->Location), Components(FVector(50, 0, 0)));
    EXPECT_EQ(Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetLocation).VectorConst(900, 0, 0).EndParms()),
              0u)
        << "inside the world's solid";
    // A refused move leaves the actor where the last successful one put it.
    EXPECT_EQ(Components(A->Location), Components(FVector(50, 0, 0)));
    // Move takes an offset where SetLocation takes a place: (50, 0, 0) plus (0, 10, 0) gives (50,
    // 10, 0).
    EXPECT_EQ(Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Move).VectorConst(0, 10, 0).EndParms()), 1u);
    EXPECT_EQ(Components(A->Location), Components(FVector(50, 10, 0)));
    EXPECT_EQ(Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetRotation).RotationConst(0, 16384, 0).EndParms()),
              1u);
    EXPECT_EQ(A->Rotation.Yaw, 16384);
    EXPECT_EQ(Components(A->Location), Components(FVector(50, 10, 0)));
}

FRESH_ENGINE_TEST(ActorPlacementNatives, SetTimerRestartsTheCountWithTheNewRateAndLoop)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A");
    Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetTimer).FloatConst(2.f).True().EndParms());
    // 1.5 is already past the new rate of 0.5, so a count carried over would differ from the 0 a
    // restart gives.
    A->TimerCounter = 1.5f;
    Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetTimer).FloatConst(0.5f).False().EndParms());
    EXPECT_EQ(A->TimerRate, 0.5f);
    EXPECT_EQ(A->TimerCounter, 0.f);
    EXPECT_EQ(A->bTimerRepeats, 0u);
}

// The actor's physics would turn it.
FRESH_ENGINE_TEST(ActorPlacementNatives, PerformPhysicsSkipsAnActorAtRestAndAnAutonomousProxy)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A", FVector(0, 0, 0), true);
    A->bMovable = 1;
    A->bFixedRotationDir = 1;
    // The rate is per second: 1000 over the 0.1 seconds of one Run turns the yaw by 100.
    A->RotationRate = FRotator(0, 1000, 0);
    auto Run = [&] {
        Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_PerformPhysics).FloatConst(0.1f).EndParms());
    };
    A->Physics = PHYS_None;
    Run();
    A->Physics = PHYS_Rotating;
    // Role 3 is the autonomous proxy. Physics now would turn the actor, so only the role can hold
    // it still.
    A->Role = 3;
    Run();
    // One check serves both runs before it, as either of them would have left a yaw of 100.
    EXPECT_EQ(A->Rotation.Yaw, 0);
    A->Role = 4;
    Run();
    EXPECT_EQ(A->Rotation.Yaw, 100);
}

// The trace from the middle of the room in each direction: the surface and texture of the
// node hit, none at node 0.
FRESH_ENGINE_TEST(ActorPlacementNatives, TraceNotesTheSurfaceHitButNotNodeZeroAndPassesActorsUnlessAsked)
{
    FNativeScene Scene;
    // Each surface gets a texture of its own, so the texture reported tells which surface was hit.
    for (int32_t i = 0; i < Scene.Model->Surfs.Num(); i++)
        Scene.Model->Surfs(i).Texture = MakeFixtureObject<UTexture>(("Wall" + std::to_string(i)).c_str());
    AActor* Tracer = Scene.Actor("Tracer", FVector(0, 0, 0));
    auto TraceTo = [&](const FVector& End, bool bActors) {
        FScriptAssembler Code;
        // The operand after End is the start. It is skipped, and the trace then begins at Tracer's
        // own place, the origin.
        Code.Native(ENGINE_NATIVE_AActor_Trace).VectorConst(0, 0, 0).VectorConst(0, 0, 0);
        Code.VectorConst(End.X, End.Y, End.Z).Nothing();
        bActors ? Code.True() : Code.False();
        Code.Nothing().EndParms();
        return Scene.Call<AActor*>(Tracer, Code);
    };
    bool bSawNodeZero = false;
    for (const FVector& End : {FVector(600, 0, 0), FVector(-600, 0, 0), FVector(0, 600, 0), FVector(0, -600, 0),
                               FVector(0, 0, 600), FVector(0, 0, -600)})
    {
        FCollisionHit Hit;
        // The same line checked directly against the level gives the node to expect. The end comes
        // before the start in this call.
        Scene.Level->SingleLineCheck(Hit, Tracer, End, FVector(0, 0, 0), TRACE_HitLevel, FVector(0, 0, 0));
        // A stale value no expectation uses, so a -1 afterwards shows that the native wrote the
        // field.
        Tracer->HitSurface = 77;
        // A hit on the level's geometry is answered with the level info as the actor.
        EXPECT_EQ(TraceTo(End, false), Scene.Info);
        bSawNodeZero |= Hit.Item == 0;
        // HitSurface holds the index of the node, not of its surface; only the texture is looked
        // up through the node's Surf. Node 0 counts as nothing hit: -1 and no texture.
        EXPECT_EQ(Tracer->HitSurface, Hit.Item > 0 ? Hit.Item : -1);
        EXPECT_EQ(Tracer->HitTexture,
                  Hit.Item > 0 ? Scene.Model->Surfs(Scene.Model->Nodes(Hit.Item).Surf).Texture : nullptr);
    }
    EXPECT_TRUE(bSawNodeZero) << "one wall is the root node";

    // Post stands between Tracer and the wall on the +X line, so it is hit first once actors are
    // asked for.
    AActor* Post = Scene.Actor("Post", FVector(100, 0, 0), true);
    Post->Texture = MakeFixtureObject<UTexture>("PostTexture");
    EXPECT_EQ(TraceTo(FVector(600, 0, 0), false), Scene.Info) << "flags 6 pass through actors";
    EXPECT_EQ(TraceTo(FVector(600, 0, 0), true), Post);
    EXPECT_EQ(Tracer->HitTexture, Post->Texture);
    // An actor hit gives a texture but no node, so the node from the wall trace before must not
    // remain.
    EXPECT_EQ(Tracer->HitSurface, -1);
}

// The out values are the zone's own Location, Velocity and Rotation.
FRESH_ENGINE_TEST(ActorPlacementNatives, WarpCarriesThroughTheFramesInverseAndUnWarpGivesBackTheStart)
{
    FNativeScene Scene;
    auto* Zone = MakeFixtureObject<AWarpZoneInfo>("Warp");
    // A frame at (100, 0, 0) given a quarter turn about Z. The point (10, 20, 30) goes to 100 -
    // 20, 10, 30, that is (80, 10, 30), and the velocity (1, 0, 0) to (0, 1, 0).
    Zone->WarpCoords = FCoords(FVector(100, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    UClass* Class = AActor::StaticClass();
    // The operands are Zone's own variables, so each call overwrites its input and the next call
    // starts from that result.
    auto Carry = [&](int32_t Native) {
        Scene.Call(Zone, FScriptAssembler()
                             .Native(Native)
                             .Instance(Class->FindPropertyByName("Location"))
                             .Instance(Class->FindPropertyByName("Velocity"))
                             .Instance(Class->FindPropertyByName("Rotation"))
                             .EndParms());
    };
    Zone->Location = FVector(10, 20, 30);
    Zone->Velocity = FVector(1, 0, 0);
    Zone->Rotation = FRotator(0, 1000, 0);
    // The expected values have to be worked out before Carry, which replaces the fields they are
    // computed from. The axes are orthonormal, so the transpose is the inverse.
    const FCoords Inverse = Zone->WarpCoords.Transpose();
    // A rotation is carried as a frame: its axes are built, taken through the inverse and turned
    // back into angles by OrthoRotation.
    FCoords Turned = GMath.UnitCoords / Zone->Rotation;
    Turned *= Inverse;
    const FVector WarpedPlace = Zone->Location.TransformPointBy(Inverse);
    const FVector WarpedVelocity = Zone->Velocity.TransformVectorBy(Inverse);
    Carry(ENGINE_NATIVE_AWarpZoneInfo_Warp);
    EXPECT_EQ(Components(Zone->Location), Components(WarpedPlace));
    EXPECT_EQ(Components(Zone->Velocity), Components(WarpedVelocity));
    EXPECT_EQ(Components(Zone->Rotation), Components(Turned.OrthoRotation()));
    Carry(ENGINE_NATIVE_AWarpZoneInfo_UnWarp);
    // Going there and back rounds twice, so the start is compared within a tolerance, while the
    // single warp above has to match exactly.
    EXPECT_NEAR(Zone->Location.X, 10.f, 1e-3);
    EXPECT_NEAR(Zone->Location.Y, 20.f, 1e-3);
    EXPECT_NEAR(Zone->Location.Z, 30.f, 1e-3);
    EXPECT_NEAR(Zone->Velocity.X, 1.f, 1e-4);
    EXPECT_NEAR(Zone->Velocity.Y, 0.f, 1e-4);
    // The mask brings the yaw into 0 to 65535, so a result that is a full turn off still compares
    // as 1000.
    EXPECT_NEAR(Zone->Rotation.Yaw & 65535, 1000, 8) << "up to the frame's rounding";
}
}

namespace
{
bool HashFinds(FNativeScene& Scene, const AActor* Actor, const FVector& Location)
{
    // The query allocates its hits from GMem. Pop releases them, so the list has to be walked to
    // its end before that.
    FMemoryMark Mark(GMem);
    bool bFound = false;
    for (const FCollisionHit* Hit = Scene.Level->Hash->PointQuery(GMem, Location, FVector(1, 1, 1), 0); Hit;
         Hit = Hit->Next)
        bFound |= Hit->Actor == Actor;
    Mark.Pop();
    return bFound;
}

// The actor grew without the hash knowing; the call with no arguments keeps its flags and
// hashes it again at its new size.
FRESH_ENGINE_TEST(ActorPlacementNatives, SetCollisionWithoutArgumentsRehashesACollidingActor)
{
    FNativeScene Scene;
    AActor* A = Scene.Actor("A", FVector(0, 0, 0), true);
    // Written straight to the field, so the hash still holds the actor at its old size and a query
    // 500 units away misses it.
    A->CollisionRadius = 600.f;
    EXPECT_FALSE(HashFinds(Scene, A, FVector(500, 0, 0)));
    // Three skipped operands leave the flags at 1. The actor is hashed again with radius 600,
    // which now reaches the point at 500.
    Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_SetCollision).Nothing().Nothing().Nothing().EndParms());
    EXPECT_TRUE(HashFinds(Scene, A, FVector(500, 0, 0)));
    EXPECT_EQ(A->bCollideActors, 1u);
    EXPECT_EQ(A->bBlockActors, 1u);
    EXPECT_EQ(A->bBlockPlayers, 1u);
}
}
