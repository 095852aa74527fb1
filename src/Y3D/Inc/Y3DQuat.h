// Quaternions of the animation library and their compressed form.
#pragma once

#include "CoreTypes.h"

class FArchive;
struct Y3DTRMATRIX;

struct Y3DQUAT
{
    static constexpr const char* SectionName = "Y3DQUAT";
    static constexpr int32_t MinArchiveBytes = 16;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The rotation part of a transform; flag 2 gives the identity.
    static Y3DQUAT* FromMatrix(Y3DQUAT* Out, const Y3DTRMATRIX& Source);
    // The rotation into Out's matrix, zero translation; the identity quaternion sets the identity.
    static Y3DTRMATRIX* ToMatrix(const Y3DQUAT& Q, Y3DTRMATRIX* Out);
    // Spherical interpolation from A (T = 0) to B (T = 1), not normalised.
    static Y3DQUAT* Slerp(Y3DQUAT* Out, const Y3DQUAT& A, const Y3DQUAT& B, float T);
    // Negates Q when it points away from Reference, for the shortest following slerp.
    static Y3DQUAT* AlignTo(Y3DQUAT* Q, const Y3DQUAT& Reference);
};

// Component 0 to 3 (x, y, z, w).
inline float& Y3DComponent(Y3DQUAT& Q, int32_t Index)
{
    return Index == 0 ? Q.x : (Index == 1 ? Q.y : (Index == 2 ? Q.z : Q.w));
}

inline float Y3DDot(const Y3DQUAT& A, const Y3DQUAT& B)
{
    return A.x * B.x + A.y * B.y + A.z * B.z + A.w * B.w;
}

// A quaternion in 48 bits: x in bits 0-10 and y in bits 11-21 of XYZ in steps of 1/1023, z in
// bits 22-31 in steps of 1/511, W in steps of 1/32767; each an unsigned step count from -1.
struct Y3DCOMPQUAT
{
    static constexpr const char* SectionName = "Y3DCOMPQUAT";
    static constexpr int32_t MinArchiveBytes = 6;

    uint32_t XYZ = 0;
    uint16_t W = 0;

    static Y3DCOMPQUAT* FromQuat(Y3DCOMPQUAT* Out, const Y3DQUAT& Q);
    static Y3DQUAT* ToQuat(Y3DQUAT* Out, const Y3DCOMPQUAT& C);
};

// Four floats; the compressed form is its 32-bit word, then its 16-bit word (6 bytes).
FArchive& operator<<(FArchive& Ar, Y3DQUAT& Q);
FArchive& operator<<(FArchive& Ar, Y3DCOMPQUAT& Q);
