/*
 * Vector helpers: stream operators, cross product, length, normalizing and angles. A zero-length
 * vector has no direction, so the normalizing functions return the X axis instead of dividing by
 * zero.
 */
#include "Y3DVector.h"

#include "VoText.h"
#include "Y3DSection.h"

FArchive& operator<<(FArchive& Ar, Y3DVECT2& V)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DVECT2>());
    return Ar << V.x << V.y;
}

FArchive& operator<<(FArchive& Ar, Y3DVECT3& V)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DVECT3>());
    return Ar << V.x << V.y << V.z;
}

Y3DVECT3* Y3DCross(Y3DVECT3* Out, const Y3DVECT3& A, const Y3DVECT3& B)
{
    *Out = {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
    return Out;
}

float Y3DLength(const Y3DVECT3& V)
{
    return static_cast<float>(appSqrt(Y3DDot(V, V)));
}

Y3DVECT3* Y3DNormalize(Y3DVECT3* Out, const Y3DVECT3& V)
{
    const float Length = Y3DLength(V);
    if (Length == 0.0f)
        *Out = {1.0f, 0.0f, 0.0f};
    else
        *Out = {V.x / Length, V.y / Length, V.z / Length};
    return Out;
}

namespace
{
Y3DVECT2 UnitOrXAxis(const Y3DVECT2& V)
{
    const float Length = static_cast<float>(appSqrt(V.x * V.x + V.y * V.y));
    if (Length == 0.0f)
        return {1.0f, 0.0f};
    return {V.x / Length, V.y / Length};
}
}

// Positive angles turn from X towards Y. From (1, 0) to (0, -2) the dot product of the unit
// vectors is 0 and the cross term -1, so the result is -Pi/2.
float Y3DSignedAngle2D(const Y3DVECT2& From, const Y3DVECT2& To)
{
    const Y3DVECT2 A = UnitOrXAxis(From);
    const Y3DVECT2 B = UnitOrXAxis(To);
    const float Angle = static_cast<float>(appAcos(Y3DClampUnit(A.x * B.x + A.y * B.y)));
    return A.x * B.y - A.y * B.x < 0.0f ? -Angle : Angle;
}

float Y3DNegAsinClamped(float Value)
{
    return -static_cast<float>(appAsin(Y3DClampUnit(Value)));
}
