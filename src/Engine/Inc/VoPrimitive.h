// UPrimitive: the base of every piece of geometry that collision and rendering ask about
// (meshes, level-of-detail meshes, BSP models).
//
// A primitive is always asked on behalf of an owner actor, or of none. The base class answers
// every question with the owner's collision cylinder: upright, centred on its Location, of
// radius CollisionRadius and half-height CollisionHeight. Without an owner the checks report
// no hit and the bounding queries give the stored box and sphere. Checks return 1 when nothing
// was hit and 0 on a hit, which then fills the hit record; an extent of (0, 0, 0) is a point
// or a ray, any other extent the half-size of a box placed or swept instead. Points and
// vectors are never changed by the checks.
#pragma once

#include "VoClassSchema.h"
#include "VoCollisionHit.h"
#include "VoEngineClasses.h"

#define VO_PROPERTIES_UPrimitive(V, B, BOOLS)                                                                  \
    V(Struct, FBox, BoundingBox, 1, CPF_Native | CPF_Const, N) /* chosen */                                    \
    V(Struct, FSphere, BoundingSphere, 1, CPF_Native | CPF_Const, N) /* chosen */

class UPrimitive : public UObject
{
    DECLARE_CLASS(UPrimitive, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UPrimitive)

    // The class constructor's own step: a new primitive has no bounds until they are computed
    // or loaded, whatever the class defaults hold.
    void ConstructFields();

    // The UObject part, then the box (25 bytes) and the sphere, whose radius only packages
    // above version 61 hold.
    void Serialize(FArchive& Ar) override;

    // Whether a box of half-size Extent at Location overlaps the owner's cylinder. The hit's
    // Time and Primitive stay as they were. ExtraNodeFlags matter only to BSP models.
    virtual UBOOL PointCheck(FCollisionHit& Hit, AActor* Owner, const FVector& Location, const FVector& Extent,
                             uint32_t ExtraNodeFlags);
    // Whether a box of half-size Extent swept from Start to End enters the owner's cylinder;
    // a hit's Time is the fraction of the way done, backed off by 0.001.
    virtual UBOOL LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                            const FVector& Extent, uint32_t ExtraNodeFlags);
    // The owner's cylinder's box grown by one unit on every side (Exact is not needed here).
    virtual FBox GetRenderBoundingBox(const AActor* Owner, UBOOL Exact);
    // The sphere around the owner's cylinder.
    virtual FSphere GetRenderBoundingSphere(const AActor* Owner);
    virtual FBox GetCollisionBoundingBox(const AActor* Owner);
};
VO_CLASS_SCHEMA(UPrimitive)
