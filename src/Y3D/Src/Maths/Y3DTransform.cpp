/*
 * Implements a transform that moves points as P·M + T, with the operations that build, combine,
 * invert and store it. Flags record what the transform is known not to contain, and the setters
 * keep them in step with the data. Inverse relies on them to choose a plain transpose, and
 * Multiply derives a product's flags from its factors, so a flag that claims too much leads to
 * wrong results.
 */
#include "Y3DTransform.h"

#include "Y3DSection.h"

namespace
{
// The singular matrix's stand-in for 1/determinant: large, but finite.
constexpr float SingularInverseScale = 10000000.0f;

// P·M without translation.
Y3DVECT3 RotateRow(const Y3DVECT3& P, const float (&M)[3][3])
{
    return {P.x * M[0][0] + P.y * M[1][0] + P.z * M[2][0], P.x * M[0][1] + P.y * M[1][1] + P.z * M[2][1],
        P.x * M[0][2] + P.y * M[1][2] + P.z * M[2][2]};
}

Y3DVECT3 Add(const Y3DVECT3& A, const Y3DVECT3& B)
{
    return {A.x + B.x, A.y + B.y, A.z + B.z};
}

// Out must be a different array from A and B, since it is written while they are still being read.
void MultiplyMatrices(float (&Out)[3][3], const float (&A)[3][3], const float (&B)[3][3])
{
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            Out[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
}

// The inverse of a matrix that is not known to be a rotation: adjugate over determinant.
void InvertGeneral(float (&Out)[3][3], const float (&M)[3][3])
{
    // The cofactors are stored already transposed: Adjugate[0][1] belongs to M[1][0]. That is why
    // the determinant, expanded along row 0 of M, uses column 0 here.
    float Adjugate[3][3];
    Adjugate[0][0] = M[1][1] * M[2][2] - M[1][2] * M[2][1];
    Adjugate[0][1] = M[0][2] * M[2][1] - M[0][1] * M[2][2];
    Adjugate[0][2] = M[0][1] * M[1][2] - M[0][2] * M[1][1];
    Adjugate[1][0] = M[1][2] * M[2][0] - M[1][0] * M[2][2];
    Adjugate[1][1] = M[0][0] * M[2][2] - M[0][2] * M[2][0];
    Adjugate[1][2] = M[0][2] * M[1][0] - M[0][0] * M[1][2];
    Adjugate[2][0] = M[1][0] * M[2][1] - M[1][1] * M[2][0];
    Adjugate[2][1] = M[0][1] * M[2][0] - M[0][0] * M[2][1];
    Adjugate[2][2] = M[0][0] * M[1][1] - M[0][1] * M[1][0];
    const float Determinant = M[0][0] * Adjugate[0][0] + M[0][1] * Adjugate[1][0] + M[0][2] * Adjugate[2][0];
    // Only an exact 0 counts as singular. A scale of (1, 1, 0) has the adjugate diagonal (0, 0,
    // 1), so the result's diagonal is (0, 0, 10000000).
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            Out[i][j] = Determinant == 0.0f ? Adjugate[i][j] * SingularInverseScale : Adjugate[i][j] / Determinant;
}
}

Y3DTRMATRIX::Y3DTRMATRIX() : M{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, Flags(Y3DTR_Identity) {}

Y3DTRMATRIX* Y3DTRMATRIX::SetIdentity()
{
    const int32_t OldFlags = Flags;
    *this = Y3DTRMATRIX();
    // Bits that were set before are kept beside the identity bits.
    Flags = OldFlags | Y3DTR_Identity;
    return this;
}

Y3DTRMATRIX* Y3DTRMATRIX::SetScale(const Y3DVECT3& V)
{
    *this = Y3DTRMATRIX();
    if (V == Y3DVECT3{1.0f, 1.0f, 1.0f})
        return this;
    M[0][0] = V.x;
    M[1][1] = V.y;
    M[2][2] = V.z;
    Flags = Y3DTR_NoTranslation | Y3DTR_NoRotation;
    return this;
}

Y3DTRMATRIX* Y3DTRMATRIX::SetTranslation(const Y3DVECT3& V)
{
    *this = Y3DTRMATRIX();
    if (V == Y3DVECT3{})
        return this;
    T = V;
    Flags = Y3DTR_TranslationOnly;
    return this;
}

Y3DTRMATRIX* Y3DTRMATRIX::ClearTranslation()
{
    T = {};
    Flags |= Y3DTR_NoTranslation;
    return this;
}

// Index 0 to 2 writes a matrix row and 3 the translation. Either way the flags that the new values
// may contradict are dropped.
Y3DTRMATRIX* Y3DTRMATRIX::SetRow(int32_t Index, const Y3DVECT3& V)
{
    if (Index == 3)
    {
        T = V;
        Flags &= ~Y3DTR_NoTranslation;
        return this;
    }
    M[Index][0] = V.x;
    M[Index][1] = V.y;
    M[Index][2] = V.z;
    Flags &= ~Y3DTR_TranslationOnly;
    return this;
}

Y3DVECT3* Y3DTRMATRIX::TransformPoint(Y3DVECT3* Out, const Y3DVECT3& P, const Y3DTRMATRIX& Transform)
{
    if (Transform.IsIdentity())
        *Out = P;
    else if (Transform.IsTranslationOnly())
        *Out = Add(P, Transform.T);
    else
        *Out = Add(RotateRow(P, Transform.M), Transform.T);
    return Out;
}

// The product applies A first and B second, so A's translation passes through B's matrix: A moving
// by (1, 0, 0) and B scaling by 2, then moving by (0, 0, 3), gives (2, 0, 3). Out may be A or B,
// as it is written last.
Y3DTRMATRIX* Y3DTRMATRIX::Multiply(Y3DTRMATRIX* Out, const Y3DTRMATRIX& A, const Y3DTRMATRIX& B)
{
    Y3DTRMATRIX Result;
    if (B.IsIdentity())
        Result = A;
    else if (A.IsIdentity())
        Result = B;
    else if (B.IsTranslationOnly())
    {
        Result = A;
        Result.T = Add(A.T, B.T);
        if (!(B.Flags & Y3DTR_NoTranslation))
            Result.Flags &= ~Y3DTR_NoTranslation;
    }
    else if (A.IsTranslationOnly())
    {
        Result = B;
        Result.T = Add(RotateRow(A.T, B.M), B.T);
        Result.Flags &= ~Y3DTR_NoTranslation;
    }
    else
    {
        MultiplyMatrices(Result.M, A.M, B.M);
        Result.T = Add(RotateRow(A.T, B.M), B.T);
        // Two factors without scale give a product without scale; nothing else is claimed.
        Result.Flags = (A.Flags & Y3DTR_NoScale) && (B.Flags & Y3DTR_NoScale) ? Y3DTR_NoScale : 0;
    }
    *Out = Result;
    return Out;
}

Y3DTRMATRIX* Y3DTRMATRIX::Inverse(Y3DTRMATRIX* Out, const Y3DTRMATRIX& Source)
{
    if (Source.IsIdentity())
    {
        *Out = Source;
        return Out;
    }
    Y3DTRMATRIX Result;
    if (Source.Flags & Y3DTR_NoScale)
    {
        for (int32_t i = 0; i < 3; i++)
            for (int32_t j = 0; j < 3; j++)
                Result.M[i][j] = Source.M[j][i];
    }
    else
        InvertGeneral(Result.M, Source.M);
    // Solving Q = P·M + T for P gives Q·M⁻¹ - T·M⁻¹, so the translation has to go through the
    // inverted matrix before it is negated.
    const Y3DVECT3 Moved = RotateRow(Source.T, Result.M);
    Result.T = {-Moved.x, -Moved.y, -Moved.z};
    Result.Flags = Source.Flags;
    *Out = Result;
    return Out;
}

FArchive& operator<<(FArchive& Ar, Y3DTRMATRIX& Transform)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DTRMATRIX>());
    for (auto& Row : Transform.M)
        Ar << Row[0] << Row[1] << Row[2];
    return Ar << Transform.T.x << Transform.T.y << Transform.T.z << Transform.Flags;
}
