// Axis-aligned boxes of the animation library.
#pragma once

#include "Y3DVector.h"

struct Y3DBOX3
{
    static constexpr const char* SectionName = "Y3DBOX3";
    static constexpr int32_t MinArchiveBytes = 24;
    // The corners of an empty box, which any extension replaces.
    static constexpr float EmptyMin = 1.0e30f;
    static constexpr float EmptyMax = -1.0e30f;

    Y3DBOX3() { Init(); }

    // Makes the box empty.
    void Init();
    // Grows the box to hold Point.
    void Extend(const Y3DVECT3& Point);
    // Multiplies both corners component-wise.
    void Scale(float X, float Y, float Z);
    // Both corners (1 - T)·A + T·B; Out may be A or B.
    static Y3DBOX3* Lerp(Y3DBOX3* Out, const Y3DBOX3& A, const Y3DBOX3& B, float T);

    Y3DVECT3 Min;
    Y3DVECT3 Max;
};

FArchive& operator<<(FArchive& Ar, Y3DBOX3& Box);
