// Frames between the engine and the animation library.
//
// The engine places actors with `FCoords` frames, rotators of 65536 units a turn and a
// placement (location, pre-pivot, rotation, pre-rotation, draw scale, axis scale); the library
// works with `Y3DTRMATRIX` transforms (row vectors, A·B is A then B), in radians and in axes of
// its own: a library point (x, y, z) is the engine point (-z, -x, y). These conversions are the
// only place the two meet. Every operation writes where the caller says.
#pragma once

#include "VoMath.h"
#include "Y3DTransform.h"

class AActor;
class AZETH_InterpolationPoint;

// What the conversions read of an actor's placement.
struct FY3DActorPlacement
{
    FVector Location;
    FVector PrePivot;
    FRotator Rotation;
    FRotator PreRotate;
    float DrawScale = 1.0f;
    FVector AxisScale{1.0f, 1.0f, 1.0f};
    bool bMeshParticles = false; // particle meshes are drawn at scale 1
};

// The actor's placement as the conversions read it.
FY3DActorPlacement Y3DActorPlacement(const AActor& Actor);

// The axis swaps: library to engine axes (x, y, z) → (-z, -x, y), and its inverse.
extern const Y3DTRMATRIX GY3DLibraryToEngine;
extern const Y3DTRMATRIX GY3DEngineToLibrary;

// A rotator component in radians: Units · (1/32768) · π, in double with π as the float
// 3.14159274, stored as float.
float Y3DRotatorAngle(int32_t Units);

// World space to the actor's model space, in library axes. Its inverse takes model space back.
Y3DTRMATRIX* Y3DGetActorMatrix(Y3DTRMATRIX* Out, const FY3DActorPlacement& Placement);

// A frame as a transform (rows the axes, translation the origin, no identity flags), and back.
Y3DTRMATRIX* Y3DMatrixFromCoords(Y3DTRMATRIX* Out, const FCoords& Coords);
FCoords* Y3DMatrixToCoords(FCoords* Out, const Y3DTRMATRIX& Transform);

// The library transform of an engine rotation placed at an engine point.
Y3DTRMATRIX* Y3DMatrixFromPointRotation(Y3DTRMATRIX* Out, const FVector& Point, const FRotator& Rotation);

// A model-space transform as a location and rotator in the actor's model space, engine axes.
void Y3DMatrixToEngineLocRot(const Y3DTRMATRIX& Transform, FVector* Location, FRotator* Rotation);
// A model-space transform as a world location and rotator of the actor placed so.
void Y3DMatrixToWorldLocRot(const Y3DTRMATRIX& Transform, const FY3DActorPlacement& Placement, FVector* Location,
    FRotator* Rotation);

// The rotator Alpha of the way from A to B, by quaternion slerp along the shorter arc.
FRotator* Y3DSlerpRotators(FRotator* Out, float Alpha, const FRotator& A, const FRotator& B);
// The rotator Alpha of the way from an interpolation point's rotation to that of its `Next`
// point, which the caller makes sure it has.
FRotator* Y3DInterpolatePointRotation(FRotator* Out, const AZETH_InterpolationPoint& Point, float Alpha);
