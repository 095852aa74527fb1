// The primitive's stored bounds and the bounding queries of the owner's cylinder.
#include "VoPrimitive.h"

#include <cmath>

#include "VoActor.h"
#include "VoArchive.h"

void UPrimitive::ConstructFields()
{
    BoundingBox = FBox();
    BoundingSphere = FSphere();
}

void UPrimitive::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << BoundingBox << BoundingSphere;
}

FBox UPrimitive::GetRenderBoundingBox(const AActor* Owner, UBOOL)
{
    return GetCollisionBoundingBox(Owner);
}

FBox UPrimitive::GetCollisionBoundingBox(const AActor* Owner)
{
    // Without an owner the stored box is returned as it is; with one the stored box is ignored and
    // the cylinder counts, one unit wider on every side. Radius 17 and height 39 at the origin
    // give -18 to 18 in X and Y, -40 to 40 in Z.
    if (!Owner)
        return BoundingBox;
    const FVector& O = Owner->Location;
    const float R = Owner->CollisionRadius;
    const float H = Owner->CollisionHeight;
    FBox Box;
    Box.Min = FVector(O.X - (R + 1.0f), O.Y - (R + 1.0f), O.Z - (H + 1.0f));
    Box.Max = FVector(O.X + R + 1.0f, O.Y + R + 1.0f, O.Z + H + 1.0f);
    Box.IsValid = 1;
    return Box;
}

FSphere UPrimitive::GetRenderBoundingSphere(const AActor* Owner)
{
    if (!Owner)
        return BoundingSphere;
    const double H = Owner->CollisionHeight;
    const double R = Owner->CollisionRadius;
    FSphere Sphere;
    static_cast<FVector&>(Sphere) = Owner->Location;
    // Height is a half-height here, so this reaches the cylinder's rim: 40 and 30 give 50.
    Sphere.W = static_cast<float>(std::sqrt(H * H + R * R));
    return Sphere;
}
