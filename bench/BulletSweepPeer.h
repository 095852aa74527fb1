// The movement benchmarks' peer: Bullet's collision world (libbullet-dev, benchmark builds
// only) holding the same hall as boxes and convex hulls and the same movers as upright
// capsules, moved the way a kinematic character is moved in any engine: a convex sweep of the
// capsule along the step through the world's broadphase, the capsule set where the sweep
// stopped, its broadphase box updated. Walking adds what a walking character does: a sweep up
// by the step height, the step forward with one slide along what it hit, a sweep down onto the
// floor. Sizes are the engine's units; a capsule's half height is the cylinder's.
#pragma once

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "VoMath.h"

class FBulletSweepPeer
{
public:
    FBulletSweepPeer() : Dispatcher(&Configuration), World(&Dispatcher, &Broadphase, &Configuration) {}

    FBulletSweepPeer(const FBulletSweepPeer&) = delete;
    FBulletSweepPeer& operator=(const FBulletSweepPeer&) = delete;

    ~FBulletSweepPeer()
    {
        for (auto& Object : Objects)
            World.removeCollisionObject(Object.get());
    }

    // A static solid box.
    void AddBox(const FVector& Min, const FVector& Max)
    {
        const FVector Half = (Max - Min) * 0.5f;
        Add(std::make_unique<btBoxShape>(btVector3(Half.X, Half.Y, Half.Z)), (Min + Max) * 0.5f);
    }

    // The walls, floor and ceiling of an empty box, each Thickness thick.
    void AddRoomShell(const FVector& Min, const FVector& Max, float Thickness)
    {
        const FVector OuterMin = Min - FVector(Thickness, Thickness, Thickness);
        const FVector OuterMax = Max + FVector(Thickness, Thickness, Thickness);
        AddBox(OuterMin, FVector(OuterMax.X, OuterMax.Y, Min.Z));
        AddBox(FVector(OuterMin.X, OuterMin.Y, Max.Z), OuterMax);
        AddBox(FVector(OuterMin.X, OuterMin.Y, Min.Z), FVector(Min.X, OuterMax.Y, Max.Z));
        AddBox(FVector(Max.X, OuterMin.Y, Min.Z), FVector(OuterMax.X, OuterMax.Y, Max.Z));
        AddBox(FVector(Min.X, OuterMin.Y, Min.Z), FVector(Max.X, Min.Y, Max.Z));
        AddBox(FVector(Min.X, Max.Y, Min.Z), FVector(Max.X, OuterMax.Y, Max.Z));
    }

    // A static convex solid: the hull of the points.
    void AddHull(const std::vector<FVector>& Points)
    {
        auto Shape = std::make_unique<btConvexHullShape>();
        for (const FVector& Point : Points)
            Shape->addPoint(btVector3(Point.X, Point.Y, Point.Z), false);
        Shape->recalcLocalAabb();
        Add(std::move(Shape), FVector());
    }

    // An upright capsule of the cylinder's radius and half height, centred at Location; its
    // number for the moves.
    int32_t AddCapsule(const FVector& Location, float Radius, float HalfHeight)
    {
        const float Straight = std::max(0.0f, 2.0f * (HalfHeight - Radius));
        Add(std::make_unique<btCapsuleShapeZ>(Radius, Straight), Location);
        Movers.push_back(Objects.back().get());
        return static_cast<int32_t>(Movers.size()) - 1;
    }

    FVector Location(int32_t Mover) const
    {
        const btVector3& Origin = Movers[Mover]->getWorldTransform().getOrigin();
        return FVector(Origin.x(), Origin.y(), Origin.z());
    }

    // Sets the mover at Location without a sweep, as a teleport does.
    void SetLocation(int32_t Mover, const FVector& Location)
    {
        Place(Movers[Mover], btVector3(Location.X, Location.Y, Location.Z));
    }

    // Sweeps the mover by Delta and sets it where the sweep stopped; the fraction of Delta it
    // went (1 when nothing was in the way) and, on a hit, the normal of what it hit.
    float Move(int32_t Mover, const FVector& Delta, FVector* HitNormal = nullptr)
    {
        btCollisionObject* Object = Movers[Mover];
        const btTransform From = Object->getWorldTransform();
        btTransform To = From;
        To.setOrigin(From.getOrigin() + btVector3(Delta.X, Delta.Y, Delta.Z));
        FClosestOther Hit(Object);
        World.convexSweepTest(static_cast<const btConvexShape*>(Object->getCollisionShape()), From, To, Hit);
        float Fraction = 1.0f;
        if (Hit.hasHit())
        {
            // Stop a little short, as engines do, so that the next sweep does not start touching.
            const float Length = std::max(Delta.Size(), 1e-3f);
            Fraction = std::max(0.0f, Hit.m_closestHitFraction - SKIN / Length);
            if (HitNormal)
                *HitNormal = FVector(Hit.m_hitNormalWorld.x(), Hit.m_hitNormalWorld.y(), Hit.m_hitNormalWorld.z());
        }
        Place(Object, From.getOrigin() + btVector3(Delta.X, Delta.Y, Delta.Z) * Fraction);
        return Hit.hasHit() ? Fraction : 1.0f;
    }

    // One walking step by the horizontal Delta: up by StepHeight, forward (sliding once along
    // a wall that stops it), down by StepHeight and as far again onto the floor. Whether a wall
    // held the step back.
    bool Walk(int32_t Mover, const FVector& Delta, float StepHeight)
    {
        Move(Mover, FVector(0.0f, 0.0f, StepHeight));
        FVector Normal;
        const float Went = Move(Mover, Delta, &Normal);
        const bool bBlocked = Went < 1.0f;
        if (bBlocked)
        {
            const FVector Left = Delta * (1.0f - Went);
            const FVector Flat = FVector(Normal.X, Normal.Y, 0.0f).SafeNormal();
            const float Into = Left.X * Flat.X + Left.Y * Flat.Y;
            Move(Mover, FVector(Left.X - Flat.X * Into, Left.Y - Flat.Y * Into, 0.0f));
        }
        Move(Mover, FVector(0.0f, 0.0f, -2.0f * StepHeight));
        return bBlocked;
    }

private:
    static constexpr float SKIN = 0.1f;

    // The nearest hit of a sweep among every object but the mover itself.
    struct FClosestOther : btCollisionWorld::ClosestConvexResultCallback
    {
        const btCollisionObject* Self;

        explicit FClosestOther(const btCollisionObject* InSelf)
            : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)), Self(InSelf)
        {
        }

        bool needsCollision(btBroadphaseProxy* Proxy) const override
        {
            return Proxy->m_clientObject != Self && ClosestConvexResultCallback::needsCollision(Proxy);
        }
    };

    void Add(std::unique_ptr<btCollisionShape> Shape, const FVector& Location)
    {
        auto Object = std::make_unique<btCollisionObject>();
        Object->setCollisionShape(Shape.get());
        const btVector3 Origin(Location.X, Location.Y, Location.Z);
        Object->setWorldTransform(btTransform(btQuaternion::getIdentity(), Origin));
        World.addCollisionObject(Object.get());
        Shapes.push_back(std::move(Shape));
        Objects.push_back(std::move(Object));
    }

    void Place(btCollisionObject* Object, const btVector3& Origin)
    {
        btTransform Where = Object->getWorldTransform();
        Where.setOrigin(Origin);
        Object->setWorldTransform(Where);
        World.updateSingleAabb(Object);
    }

    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher;
    btDbvtBroadphase Broadphase;
    btCollisionWorld World;
    std::vector<std::unique_ptr<btCollisionShape>> Shapes;
    std::vector<std::unique_ptr<btCollisionObject>> Objects;
    std::vector<btCollisionObject*> Movers;
};
