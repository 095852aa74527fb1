/*
 * Handles a box given by its two corners, Min and Max. Init sets the empty limits from which
 * Extend grows the box point by point.
 */
#include "Y3DBox.h"

#include "Y3DSection.h"

namespace
{
Y3DVECT3 LerpPoint(const Y3DVECT3& A, const Y3DVECT3& B, float T)
{
    // Weighted this way, T = 0 gives A and T = 1 gives B; from 2 to 6 at 0.25 it is 1.5 + 1.5 = 3.
    return {(1.0f - T) * A.x + T * B.x, (1.0f - T) * A.y + T * B.y, (1.0f - T) * A.z + T * B.z};
}
}

void Y3DBOX3::Init()
{
    Min = {EmptyMin, EmptyMin, EmptyMin};
    Max = {EmptyMax, EmptyMax, EmptyMax};
}

void Y3DBOX3::Extend(const Y3DVECT3& Point)
{
    for (int32_t i = 0; i < 3; i++)
    {
        const float Value = Y3DComponent(Point, i);
        if (Value < Y3DComponent(Min, i))
            Y3DComponent(Min, i) = Value;
        // Not an else: the first point put into an empty box has to set both corners.
        if (Value > Y3DComponent(Max, i))
            Y3DComponent(Max, i) = Value;
    }
}

// Scales about the origin, so the box moves as well as grows: 1 to 3 times 2 becomes 2 to 6.
void Y3DBOX3::Scale(float X, float Y, float Z)
{
    Min = {Min.x * X, Min.y * Y, Min.z * Z};
    Max = {Max.x * X, Max.y * Y, Max.z * Z};
}

Y3DBOX3* Y3DBOX3::Lerp(Y3DBOX3* Out, const Y3DBOX3& A, const Y3DBOX3& B, float T)
{
    const Y3DVECT3 NewMin = LerpPoint(A.Min, B.Min, T);
    const Y3DVECT3 NewMax = LerpPoint(A.Max, B.Max, T);
    Out->Min = NewMin;
    Out->Max = NewMax;
    return Out;
}

FArchive& operator<<(FArchive& Ar, Y3DBOX3& Box)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DBOX3>());
    return Ar << Box.Min << Box.Max;
}
