// Trailing: where an actor glued to its owner goes and how it faces, by its draw type and
// trail flags.
#include <gtest/gtest.h>

#include "ModesSupport.h"

namespace
{
constexpr uint8_t DRAW_SPRITE = 1;
constexpr uint8_t DRAW_MESH = 2;
const FVector OWNER_AT(100, 50, 60);

// One row: the trailer's draw type and flags and the owner's motion, with the place and facing
// they must lead to.
struct FTrailCase
{
    const char* What;
    uint8_t DrawType;
    bool bPrePivot;
    bool bRotation;
    FVector OwnerVelocity;
    FVector Location;
    FRotator Rotation; // the trailer's own, when it is no sprite
};

// The owner faces +Y (yaw 16384); the trailer's PrePivot is (0, 0, 30) and its Mass 20.
PHYSICS_TEST(ModesTrailing, PlaceAndFacingFollowTheOwner)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    // Odd components, so a sprite whose rotation was reset or copied from the owner cannot pass by
    // chance.
    const FRotator Kept(1, 2, 3);
    // The owner faces +Y, so "behind" is at lower Y, by the trailer's Mass: 50 - 20 = 30. A mesh
    // sits on the owner whatever the flags say. Without bRotation, motion along +Y turns the mesh
    // the opposite way, to yaw -16383, while a speed of 0.00005 counts as still and leaves it
    // pitched straight up.
    const FTrailCase Cases[] = {
        {"sprite by PrePivot", DRAW_SPRITE, true, true, FVector(), OWNER_AT + FVector(0, 0, 30), Kept},
        {"sprite behind the owner", DRAW_SPRITE, false, true, FVector(), OWNER_AT - FVector(0, 20, 0), Kept},
        {"sprite", DRAW_SPRITE, false, false, FVector(0, 200, 0), OWNER_AT, Kept},
        {"mesh turned as the owner", DRAW_MESH, true, true, FVector(0, 200, 0), OWNER_AT, FRotator(0, 16384, 0)},
        {"mesh facing from the motion", DRAW_MESH, false, false, FVector(0, 200, 0), OWNER_AT, FRotator(0, -16383, 0)},
        {"mesh of a still owner", DRAW_MESH, false, false, FVector(0, 0.00005f, 0), OWNER_AT, FRotator(16384, 0, 0)},
    };
    auto* Owner = Map.Spawn<ARecordingActor>(OWNER_AT, FRotator(0, 16384, 0));
    ASSERT_TRUE(Owner);
    for (const FTrailCase& Case : Cases)
    {
        auto* Trailer = Map.Spawn<ARecordingActor>(FVector(-500, 0, 100), Kept);
        ASSERT_TRUE(Trailer);
        Trailer->bMovable = 1;
        Trailer->SetOwner(Owner);
        // Written straight to the field, so no mode change runs first and the place checked below
        // comes from PerformPhysics.
        Trailer->Physics = PHYS_Trailing;
        Trailer->DrawType = Case.DrawType;
        Trailer->bTrailOwnerPrePivot = Case.bPrePivot;
        Trailer->bTrailOwnerRotation = Case.bRotation;
        // PrePivot and Mass are set in every row, so a row that must ignore one of them fails if
        // it shifts the trailer.
        Trailer->PrePivot = FVector(0, 0, 30);
        Trailer->Mass = 20.0f;
        Owner->Velocity = Case.OwnerVelocity;
        Trailer->PerformPhysics(0.05f);
        EXPECT_NEAR(Trailer->Location.X, Case.Location.X, 0.01f) << Case.What;
        EXPECT_NEAR(Trailer->Location.Y, Case.Location.Y, 0.01f) << Case.What;
        EXPECT_NEAR(Trailer->Location.Z, Case.Location.Z, 0.01f) << Case.What;
        EXPECT_EQ(Components(Trailer->Rotation), Components(Case.Rotation)) << Case.What;
        Map.Level->DestroyActor(Trailer);
    }
}

// Without an owner nothing moves.
PHYSICS_TEST(ModesTrailing, WithoutAnOwnerNothingMoves)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Trailer = Map.Spawn<ARecordingActor>(FVector(-500, 0, 100));
    Trailer->Physics = PHYS_Trailing;
    Trailer->PerformPhysics(0.05f);
    // Compared exactly, unlike the 0.01 allowed above: any drift at all is a failure.
    EXPECT_EQ(Components(Trailer->Location), Components(FVector(-500, 0, 100)));
}
}
