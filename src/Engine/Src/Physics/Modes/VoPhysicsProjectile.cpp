// Projectile flight: the trail of pooled pieces ages, then the projectile flies its tick in
// moves through the level, each blocked move raising "HitWall"; a bouncing projectile flies on
// with what is left of the move, up to two times a tick.
#include "Geometry/VoVectorOps.h"
#include "Physics/Effects/VoEffectPhysics.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "Physics/VoPawnMoves.h"
#include "Physics/VoPhysicsPrivate.h"
#include "VoZoneClasses.h"

namespace
{
// Moves per tick, counting those made before the projectile's routine was entered.
constexpr int32_t MAX_PROJECTILE_MOVES = 8;
// Blocked moves after which a bouncing projectile still flies on within the tick.
constexpr int32_t MAX_REBOUNDS = 2;

// A trail piece does not age while its life is above 1; below it shrinks (or, tagged, dims)
// with its life, and it goes on the tick after its life has run out.
bool AgeTrailPiece(UZETH_MultiMesh& Piece, float DeltaTime)
{
    MoveThenAccelerate(Piece, DeltaTime);
    const float Life = Piece.LifeSpan;
    if (Life <= 0.0f)
        return false;
    if (Life <= 1.0f)
    {
        Piece.LifeSpan = Life - DeltaTime;
        if (IsTagged(Piece))
            Piece.ScaleGlow = Life;
        else
            Piece.DrawScale = LifeShare(Life, DeltaTime) * Piece.DrawScale;
    }
    return true;
}

// Water slows the projectile by a fifth of the zone's fluid friction a second; every actor in
// this mode accelerates, and a projectile keeps to its MaxSpeed.
void SpeedForMove(AActor& Actor, float Step)
{
    if (Actor.Region.Zone->bZoneIsWater)
        Actor.Velocity = Actor.Velocity * static_cast<float>(1.0 - Actor.Region.Zone->ZoneFluidFriction * 0.2 * Step);
    Actor.Velocity = Actor.Velocity + Actor.Acceleration * Step;
    if (const auto* Projectile = Cast<AProjectile>(&Actor))
    {
        const float MaxSpeed = Projectile->MaxSpeed;
        if (SizeSquaredOf(Actor.Velocity) > MaxSpeed * MaxSpeed)
            Actor.Velocity = Actor.Velocity.SafeNormal() * MaxSpeed;
    }
}
}

void AActor::PhysicsProjectile(float DeltaTime, int32_t Iterations)
{
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) { return AgeTrailPiece(Piece, DeltaTime); });
    if (Region.ZoneNumber == 0)
    {
        XLevel->DestroyActor(this);
        return;
    }
    // The teleport flag: the level's far moves set it, so a move that ends up elsewhere than
    // it aimed (a teleporter, a script's SetLocation) raises no "HitWall" and keeps the velocity.
    bJustFarMoved = 0;
    OldLocation = Location;
    float Remaining = DeltaTime;
    int32_t Rebounds = 0;
    for (int32_t Moves = Iterations; Remaining > 0.0f && Moves < MAX_PROJECTILE_MOVES;)
    {
        Moves++;
        const float Step = Remaining;
        Remaining = 0.0f;
        SpeedForMove(*this, Step);
        FCollisionHit Hit(1.0f);
        XLevel->MoveActor(this, Velocity * Step, Rotation, Hit);
        if (Hit.Time >= 1.0f || bDeleteMe || bJustFarMoved)
            continue;
        EventHitWall(*this, Hit.Normal, Hit.Actor);
        // The event's script may have destroyed the projectile or changed how it flies.
        if (bDeleteMe)
            return;
        if (!bBounce)
            continue;
        Remaining = Rebounds < MAX_REBOUNDS ? (1.0f - Hit.Time) * Step : 0.0f;
        Rebounds++;
        // A projectile that its wall turned to falling falls for the rest of the step, then
        // flies on while the tick has time and moves left.
        if (Physics == PHYS_Falling)
        {
            PhysicsFalling(Remaining, Moves);
            if (bDeleteMe)
                return;
        }
    }
    if (!bDeleteMe && !bJustFarMoved && !bBounce)
        DeriveVelocity(*this, DeltaTime);
}
