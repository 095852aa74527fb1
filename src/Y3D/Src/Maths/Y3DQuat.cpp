/*
 * Converts rotations between matrices, quaternions and a packed quaternion, and blends between two
 * quaternions. FromMatrix and ToMatrix use the same sign convention, so one undoes the other for a
 * pure rotation, up to rounding and the quaternion's sign. Packing maps each component from [-1,
 * 1] to whole steps, and unpacking reverses this with a small loss. Slerp takes its inputs as unit
 * quaternions and uses B's sign as given, so AlignTo has to run first where the shorter way round
 * is wanted.
 */
#include "Y3DQuat.h"

#include <cmath>

#include "VoText.h"
#include "Y3DSection.h"
#include "Y3DTransform.h"
#include "Y3DVector.h"

namespace
{
// Below this distance from ±1 the dot product of two quaternions counts as ±1.
constexpr float SlerpEpsilon = 1e-6f;
constexpr float HalfPi = 1.57079632679490f;

// The nearest integer (halfway values to the even one), clamped to [0, Max].
uint32_t QuantiseStep(float Value, float Steps, uint32_t Max)
{
    const float Rounded = std::nearbyint((Value + 1.0f) * Steps);
    // Written as a negation so that NaN also gives 0. Both limits are applied before the cast,
    // because converting a float outside the integer's range is undefined.
    if (!(Rounded > 0.0f))
        return 0;
    return Rounded > static_cast<float>(Max) ? Max : static_cast<uint32_t>(Rounded);
}

// The top steps are even, so a component of 0 falls exactly on a middle step: 1023, 511 or 32767.
constexpr uint32_t XYMaxStep = 2046;
constexpr uint32_t ZMaxStep = 1022;
constexpr uint32_t WMaxStep = 65534;
// XYZ holds X in bits 0 to 10, Y in bits 11 to 21 and Z in bits 22 to 31.
constexpr uint32_t XMask = 0x7FF;
constexpr uint32_t YShift = 11;
constexpr uint32_t ZShift = 22;
constexpr uint32_t ZMask = 0x3FF;
constexpr float XYStep = 1.0f / 1023.0f;
constexpr float ZStep = 1.0f / 511.0f;
constexpr float WStep = 1.0f / 32767.0f;
}

Y3DQUAT* Y3DQUAT::FromMatrix(Y3DQUAT* Out, const Y3DTRMATRIX& Source)
{
    if (Source.Flags & Y3DTR_NoRotation)
    {
        *Out = Y3DQUAT();
        return Out;
    }
    const auto& M = Source.M;
    const float Trace = M[0][0] + M[1][1] + M[2][2];
    // For a rotation the trace is 4w² - 1, so here S is above 1 and the division is well
    // conditioned. The identity has trace 3: S is 2, w is 1 and the differences give 0.
    if (Trace > 0.0f)
    {
        float S = static_cast<float>(appSqrt(Trace + 1.0f));
        Out->w = S / 2.0f;
        S = 0.5f / S;
        Out->x = (M[2][1] - M[1][2]) * S;
        Out->y = (M[0][2] - M[2][0]) * S;
        Out->z = (M[1][0] - M[0][1]) * S;
        return Out;
    }
    // With w small, the largest diagonal element picks the component to divide by, and j and k
    // follow it in cyclic order. A half turn about z has the diagonal -1, -1, 1: i is 2, S is 2, z
    // becomes 1 and w 0.
    constexpr int32_t Next[3] = {1, 2, 0};
    int32_t i = M[1][1] > M[0][0] ? 1 : 0;
    if (M[2][2] > M[i][i])
        i = 2;
    const int32_t j = Next[i], k = Next[j];
    float S = static_cast<float>(appSqrt(M[i][i] - (M[j][j] + M[k][k]) + 1.0f));
    // Has to be set before S is turned into the factor for the other three components.
    Y3DComponent(*Out, i) = S / 2.0f;
    if (S != 0.0f)
        S = 0.5f / S;
    Out->w = (M[k][j] - M[j][k]) * S;
    Y3DComponent(*Out, j) = (M[i][j] + M[j][i]) * S;
    Y3DComponent(*Out, k) = (M[i][k] + M[k][i]) * S;
    return Out;
}

Y3DTRMATRIX* Y3DQUAT::ToMatrix(const Y3DQUAT& Q, Y3DTRMATRIX* Out)
{
    if (Q.x == 0.0f && Q.y == 0.0f && Q.z == 0.0f && Q.w == 1.0f)
        return Out->SetIdentity();
    const float x = Q.x, y = Q.y, z = Q.z, w = Q.w;
    const float Norm = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets Q be of any length: (0, 0, 1, 1) has Norm 2 and e 1,
    // which gives a quarter turn about z. For an all-zero Q every product is 0, so the result is
    // the identity.
    const float e = Norm == 0.0f ? 1.0f : 2.0f / Norm;
    Out->M[0][0] = 1.0f - e * (y * y + z * z);
    Out->M[0][1] = e * (x * y - w * z);
    Out->M[0][2] = e * (x * z + w * y);
    Out->M[1][0] = e * (x * y + w * z);
    Out->M[1][1] = 1.0f - e * (x * x + z * z);
    Out->M[1][2] = e * (y * z - w * x);
    Out->M[2][0] = e * (x * z - w * y);
    Out->M[2][1] = e * (y * z + w * x);
    Out->M[2][2] = 1.0f - e * (x * x + y * y);
    Out->T = {};
    // NoRotation must be cleared, or FromMatrix would ignore the elements just written. Bits other
    // than these three keep the value Out had.
    Out->Flags = (Out->Flags & ~Y3DTR_NoRotation) | Y3DTR_NoTranslation | Y3DTR_NoScale;
    return Out;
}

Y3DQUAT* Y3DQUAT::Slerp(Y3DQUAT* Out, const Y3DQUAT& A, const Y3DQUAT& B, float T)
{
    const float d = Y3DDot(A, B);
    Y3DQUAT Other = B;
    float WeightA, WeightB;
    if (d + 1.0f > SlerpEpsilon && 1.0f - d > SlerpEpsilon)
    {
        const float Theta = static_cast<float>(appAcos(Y3DClampUnit(d)));
        const float SinTheta = static_cast<float>(appSin(Theta));
        // For d = 0 and T = 0.5, Theta is a quarter turn and both weights are about 0.707, so the
        // result keeps unit length.
        WeightA = static_cast<float>(appSin((1.0f - T) * Theta)) / SinTheta;
        WeightB = static_cast<float>(appSin(T * Theta)) / SinTheta;
    }
    else if (d + 1.0f > SlerpEpsilon)
    {
        // Nearly equal quaternions have a sine close to 0, which cannot be divided by; over so
        // small an angle a straight blend is close enough.
        WeightA = 1.0f - T;
        WeightB = T;
    }
    else
    {
        // Nearly opposite: turn through a quaternion perpendicular to A instead.
        Other = {-A.y, A.x, -A.w, A.z};
        // The dot product of A and Other is -xy + xy - zw + zw = 0, so the angle is a quarter
        // turn, its sine is 1 and no division is needed.
        WeightA = static_cast<float>(appSin((1.0f - T) * HalfPi));
        WeightB = static_cast<float>(appSin(T * HalfPi));
    }
    *Out = {WeightA * A.x + WeightB * Other.x, WeightA * A.y + WeightB * Other.y, WeightA * A.z + WeightB * Other.z,
        WeightA * A.w + WeightB * Other.w};
    return Out;
}

Y3DQUAT* Y3DQUAT::AlignTo(Y3DQUAT* Q, const Y3DQUAT& Reference)
{
    // Q and -Q are the same rotation. Choosing the sign with a dot product of at least 0 keeps a
    // following Slerp to a quarter turn or less between the two.
    if (Y3DDot(*Q, Reference) < 0.0f)
        *Q = {-Q->x, -Q->y, -Q->z, -Q->w};
    return Q;
}

Y3DCOMPQUAT* Y3DCOMPQUAT::FromQuat(Y3DCOMPQUAT* Out, const Y3DQUAT& Q)
{
    // For example, 0.5 gives 1.5 * 1023 = 1534.5, which rounds to the even 1534 and unpacks as
    // about 0.4995.
    const uint32_t X = QuantiseStep(Q.x, 1023.0f, XYMaxStep);
    const uint32_t Y = QuantiseStep(Q.y, 1023.0f, XYMaxStep);
    const uint32_t Z = QuantiseStep(Q.z, 511.0f, ZMaxStep);
    Out->XYZ = X | (Y << YShift) | (Z << ZShift);
    Out->W = static_cast<uint16_t>(QuantiseStep(Q.w, 32767.0f, WMaxStep));
    return Out;
}

// The components are not normalised again, so the result has unit length only to within the
// rounding of the steps.
Y3DQUAT* Y3DCOMPQUAT::ToQuat(Y3DQUAT* Out, const Y3DCOMPQUAT& C)
{
    Out->x = static_cast<float>(C.XYZ & XMask) * XYStep - 1.0f;
    Out->y = static_cast<float>((C.XYZ >> YShift) & XMask) * XYStep - 1.0f;
    Out->z = static_cast<float>((C.XYZ >> ZShift) & ZMask) * ZStep - 1.0f;
    Out->w = static_cast<float>(C.W) * WStep - 1.0f;
    return Out;
}

FArchive& operator<<(FArchive& Ar, Y3DQUAT& Q)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DQUAT>());
    return Ar << Q.x << Q.y << Q.z << Q.w;
}

// The packed fields are stored as they are, so saving and loading add no further rounding.
FArchive& operator<<(FArchive& Ar, Y3DCOMPQUAT& Q)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DCOMPQUAT>());
    return Ar << Q.XYZ << Q.W;
}
