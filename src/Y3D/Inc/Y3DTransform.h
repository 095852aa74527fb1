// The animation library's transform: a 3×3 matrix, a translation and identity flags.
//
// Points are row vectors: a transform maps p to p·M + T, row i of M being the image of axis
// i. The product A·B is A followed by B. The flags say which parts are the identity and are
// trusted as shortcuts: an operation may leave a flag clear on a part that happens to be the
// identity, but never sets one on a part that is not. Operations write into a transform the
// caller supplies (which may be one of the operands) and return it; nothing allocates.
#pragma once

#include "Y3DVector.h"

struct Y3DQUAT;

// Identity flags.
inline constexpr int32_t Y3DTR_NoTranslation = 1;
inline constexpr int32_t Y3DTR_NoRotation = 2;
inline constexpr int32_t Y3DTR_NoScale = 4; // M is a pure rotation: its inverse is its transpose
inline constexpr int32_t Y3DTR_Identity = 7;
inline constexpr int32_t Y3DTR_TranslationOnly = Y3DTR_NoRotation | Y3DTR_NoScale;

struct Y3DTRMATRIX
{
    static constexpr const char* SectionName = "Y3DTRMATRIX";
    static constexpr int32_t MinArchiveBytes = 52;

    // The identity.
    Y3DTRMATRIX();

    bool IsIdentity() const { return (Flags & Y3DTR_Identity) == Y3DTR_Identity; }
    bool IsTranslationOnly() const { return (Flags & Y3DTR_TranslationOnly) == Y3DTR_TranslationOnly; }
    Y3DVECT3 Row(int32_t Index) const { return {M[Index][0], M[Index][1], M[Index][2]}; }

    // Identity matrix and zero translation; the flags gain 7.
    Y3DTRMATRIX* SetIdentity();
    // A scale by V (flags 3); exactly (1, 1, 1) gives the identity.
    Y3DTRMATRIX* SetScale(const Y3DVECT3& V);
    // A translation by V (flags 6); exactly (0, 0, 0) gives the identity.
    Y3DTRMATRIX* SetTranslation(const Y3DVECT3& V);
    Y3DTRMATRIX* ClearTranslation();
    // Rows 0-2 replace a matrix row (clearing flags 2 and 4), row 3 the translation (flag 1).
    Y3DTRMATRIX* SetRow(int32_t Index, const Y3DVECT3& V);

    static Y3DVECT3* TransformPoint(Y3DVECT3* Out, const Y3DVECT3& P, const Y3DTRMATRIX& Transform);
    // A followed by B.
    static Y3DTRMATRIX* Multiply(Y3DTRMATRIX* Out, const Y3DTRMATRIX& A, const Y3DTRMATRIX& B);
    // The transpose under flag 4; a singular matrix gives its adjugate times 10000000.
    static Y3DTRMATRIX* Inverse(Y3DTRMATRIX* Out, const Y3DTRMATRIX& Source);

    // Rotations, angles in radians; an angle of exactly 0 gives the identity.
    static Y3DTRMATRIX* RotationX(Y3DTRMATRIX* Out, float Angle);
    static Y3DTRMATRIX* RotationY(Y3DTRMATRIX* Out, float Angle);
    static Y3DTRMATRIX* RotationZ(Y3DTRMATRIX* Out, float Angle);
    static Y3DTRMATRIX* AxisAngle(Y3DTRMATRIX* Out, const Y3DVECT3& UnitAxis, float Angle);
    // Yaw about Y, pitch about X, roll about Z: a point is rolled, then pitched, then yawed.
    static Y3DTRMATRIX* FromEuler(Y3DTRMATRIX* Out, float Yaw, float Pitch, float Roll);
    static void ToEuler(const Y3DTRMATRIX& Source, float* Yaw, float* Pitch, float* Roll);

    // Translation, rotation and per-axis scale.
    static void Decompose(const Y3DTRMATRIX& Source, Y3DVECT3* Translation, Y3DQUAT* Rotation, Y3DVECT3* Scale);
    // The rotation Source with the turns about the chosen axes taken out (yaw about Y, pitch
    // about X, roll about Z).
    static Y3DTRMATRIX* RemoveAxisRotation(Y3DTRMATRIX* Out, const Y3DTRMATRIX& Source, bool Yaw, bool Pitch,
        bool Roll);

    float M[3][3];
    Y3DVECT3 T;
    int32_t Flags;
};
static_assert(sizeof(Y3DTRMATRIX) == 52);

// A followed by B.
inline Y3DTRMATRIX operator*(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B)
{
    Y3DTRMATRIX Result;
    Y3DTRMATRIX::Multiply(&Result, A, B);
    return Result;
}

FArchive& operator<<(FArchive& Ar, Y3DTRMATRIX& Transform);
