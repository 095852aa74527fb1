// The records by which the renderer hands the device what ray-traced shadows need: the frame's
// lights, the lights of the surface drawn next, an actor's lights, and the triangles of a mesh
// as drawn. The device slots that take them are in VoRenderDevice.h; the field order is the
// contract between the two sides and must not change.
#pragma once

#include <cstdint>

#include "VoMath.h"

class AActor;
class UTexture;

// One light of the frame (the renderer's light pass, once a frame).
struct FTraceLightInfo
{
    AActor* Actor = nullptr;
    FVector Location;  // world space
    FVector Direction; // the light's facing, a unit vector
    FPlane Color;      // R, G, B; the fourth word 0
    float Radius = 0.0f;
    uint8_t Motion = 0; // 0 a steady static light, 1 a static light that varies, 2 a moving light
    uint8_t Effect = 0; // LightEffect, 21 and above given as 0
    uint8_t Cone = 0;   // LightCone
    int32_t SpecialLit = 0;
    float Phase = 0.0f; // the effect's animation phase
};

// One light of the BSP surface drawn next.
struct FTraceSurfaceLight
{
    AActor* Actor = nullptr;
    int32_t Baked = 0; // the light's static shadows are already in the surface's light map
};

// One light of an actor's list.
struct FTraceMeshLight
{
    AActor* Actor = nullptr;
    FVector Location; // in the coordinates of the polygon points that follow
    FVector Color;
    float Radius = 0.0f;
    int32_t NoBounce = 0;
};

// The lighting of the actor whose polygons follow.
struct FTraceMeshLighting
{
    AActor* Actor = nullptr;
    FVector Ambient;
    float Scale = 0.0f; // ScaleGlow x 1.4
    float Specular = 0.0f;
    FTraceMeshLight* Lights = nullptr;
    int32_t NumLights = 0;
};

// One triangle of a mesh as drawn; texture coordinates in texture repeats.
struct FTraceTriangle
{
    int32_t Indices[3] = {};
    uint32_t PolyFlags = 0;
    UTexture* Texture = nullptr; // set for masked faces
    float U[3] = {};
    float V[3] = {};
};
