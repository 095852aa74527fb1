// The projected shadow's module state: set up while the actor's mesh is drawn, read while its
// shadow is drawn right after it. One shadow at a time, main thread only.
#pragma once

#include <cstdint>

#include "VoMath.h"

struct FCollisionHit;
struct FSceneFrame;

struct FShadowState
{
    FSceneFrame* Frame = nullptr;
    FVector PlaneNormal; // view space
    FVector PlanePoint;  // view space
    FVector LightPos;    // view space while drawing
    float PlaneDist = 0.0f; // of the light from the floor plane
    float LightDist = 0.0f; // of the caster from the light
    float Alpha = 0.0f;     // darkening strength, at most 35
    int32_t SetUp = 0;
    int32_t Drawn = 0;
    bool PlayerLifted = false;
    bool WereOff = false; // the last set-up found shadows switched off
};
extern FShadowState GShadow;

inline constexpr uint32_t UNDER_FLOOR = 0x02; // shadow vertex code: below the floor plane

// Whether a trace's hit is a floor a shadow falls on: a hit, no steeper than 0.7.
bool IsShadowFloor(const FCollisionHit& Hit);
// How strongly a floor at that view-space point takes a shadow (at most 3.5); false when it is
// too far (beyond 18 000 units) or faces away from the eye.
bool ShadowFloorInReach(const FVector& PlaneNormal, const FVector& PlanePoint, float& Reach);
