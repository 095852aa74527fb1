/*
 * Checks the quaternion code on its own: conversion to and from matrices, slerp, the choice of
 * sign and the packed form. Expected values are worked out by hand or from the inputs. A
 * quaternion and its negative are the same rotation, but the comparison helper tells them apart,
 * so the matrix round trip aligns signs before comparing. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Y3DQuat.h"
#include "Y3DTransform.h"

namespace
{
// The four values must not all be zero, since they are divided by their length.
Y3DQUAT Normalized(float x, float y, float z, float w)
{
    const float Length = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / Length, y / Length, z / Length, w / Length};
}

void ExpectQuatNear(const Y3DQUAT& A, const Y3DQUAT& B, float Tolerance = 1e-5f)
{
    EXPECT_NEAR(A.x, B.x, Tolerance);
    EXPECT_NEAR(A.y, B.y, Tolerance);
    EXPECT_NEAR(A.z, B.z, Tolerance);
    EXPECT_NEAR(A.w, B.w, Tolerance);
}

// One quaternion for the trace branch and one for each largest diagonal entry.
TEST(Y3DQuatTest, MatrixRoundTripThroughEveryBranch)
{
    const Y3DQUAT Cases[] = {Normalized(0.1f, 0.2f, 0.3f, 0.9f), Normalized(0.9f, 0.2f, 0.1f, 0.1f),
        Normalized(0.2f, 0.9f, -0.3f, 0.1f), Normalized(-0.1f, 0.3f, 0.9f, -0.2f), {1.0f, 0.0f, 0.0f, 0.0f}};
    for (const Y3DQUAT& Q : Cases)
    {
        Y3DTRMATRIX Matrix;
        // Cleared first, so that the 5 expected below can only have been set by ToMatrix.
        Matrix.Flags = 0;
        Y3DQUAT::ToMatrix(Q, &Matrix);
        EXPECT_EQ(Matrix.Flags, 5);
        Y3DQUAT Back;
        Y3DQUAT::FromMatrix(&Back, Matrix);
        // A matrix does not keep the sign of its quaternion, so Back may come out as -Q.
        Y3DQUAT::AlignTo(&Back, Q);
        ExpectQuatNear(Back, Q);
    }
    Y3DTRMATRIX Matrix;
    // A translation set beforehand shows that ToMatrix resets T as well as the rotation.
    Matrix.SetTranslation({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(Y3DQUAT::ToMatrix(Y3DQUAT(), &Matrix)->IsIdentity());
    EXPECT_EQ(Matrix.T, (Y3DVECT3{}));
    Y3DQUAT Identity;
    Y3DQUAT::FromMatrix(&Identity, Matrix);
    EXPECT_EQ(Identity.w, 1.0f);
}

// Each of the three cases at both ends; the antipodal case turns through a perpendicular
// quaternion, reaching p = (-a.y, a.x, -a.w, a.z) at T = 1 rather than B.
TEST(Y3DQuatTest, SlerpEnds)
{
    const Y3DQUAT A = Normalized(0.1f, 0.2f, 0.3f, 0.9f);
    const Y3DQUAT Far = Normalized(0.7f, -0.2f, 0.1f, 0.3f);
    // So close to A that their dot product is about 1 and the sine of the angle between them about
    // 0, a value slerp cannot usefully divide by.
    const Y3DQUAT Near = {A.x + 1e-7f, A.y, A.z, A.w};
    const Y3DQUAT Opposite = {-A.x, -A.y, -A.z, -A.w};
    // Its dot product with A cancels in pairs: -xy + xy - zw + zw = 0.
    const Y3DQUAT Perpendicular = {-A.y, A.x, -A.w, A.z};
    struct FCase
    {
        Y3DQUAT B, AtOne;
    };
    const FCase Cases[] = {{Far, Far}, {Near, Near}, {Opposite, Perpendicular}};
    for (const FCase& Case : Cases)
    {
        Y3DQUAT Result;
        ExpectQuatNear(*Y3DQUAT::Slerp(&Result, A, Case.B, 0.0f), A);
        ExpectQuatNear(*Y3DQUAT::Slerp(&Result, A, Case.B, 1.0f), Case.AtOne);
    }
    Y3DQUAT Half;
    Y3DQUAT::Slerp(&Half, A, Opposite, 0.5f);
    // Halfway, both weights are sin(45°), about 0.7071. The perpendicular part adds nothing to the
    // dot product with A, which is therefore the same 0.7071.
    const float Weight = std::sin(3.14159265f / 4.0f);
    ExpectQuatNear(Half, {Weight * (A.x + Perpendicular.x), Weight * (A.y + Perpendicular.y),
                             Weight * (A.z + Perpendicular.z), Weight * (A.w + Perpendicular.w)});
    EXPECT_NEAR(Y3DDot(Half, A), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(Y3DDot(Perpendicular, A), 0.0f, 1e-7f);
}

TEST(Y3DQuatTest, AlignToTakesTheShortWay)
{
    // The dot product with the identity is w = -0.8, so all components flip. The second call finds
    // 0.8 and changes nothing.
    Y3DQUAT Q = {0.0f, 0.0f, 0.6f, -0.8f};
    Y3DQUAT::AlignTo(&Q, Y3DQUAT());
    EXPECT_EQ(Q.w, 0.8f);
    EXPECT_EQ(Q.z, -0.6f);
    Y3DQUAT::AlignTo(&Q, Y3DQUAT());
    EXPECT_EQ(Q.w, 0.8f);
}

TEST(Y3DQuatTest, CompressedQuaternion)
{
    Y3DCOMPQUAT Packed;
    Y3DCOMPQUAT::FromQuat(&Packed, Y3DQUAT());
    // Fields hold the component plus 1, times 1023 for x and y, 511 for z and 32767 for W. Zero
    // thus packs to 1023 or 511, and w = 1 to 65534.
    EXPECT_EQ(Packed.XYZ & 0x7FF, 1023u);
    EXPECT_EQ((Packed.XYZ >> 11) & 0x7FF, 1023u);
    EXPECT_EQ(Packed.XYZ >> 22, 511u);
    EXPECT_EQ(Packed.W, 65534);
    Y3DQUAT Back;
    ExpectQuatNear(*Y3DCOMPQUAT::ToQuat(&Back, Packed), Y3DQUAT(), 1.0f / 1023.0f);

    // Out-of-range components clamp; each field stays in its bits.
    Y3DCOMPQUAT::FromQuat(&Packed, {-2.0f, 5.0f, 3.0f, -1.5f});
    // Clamping to -1 and 1 gives 0 for x and W, 2 x 1023 = 2046 for y and 2 x 511 = 1022 for z.
    EXPECT_EQ(Packed.XYZ & 0x7FF, 0u);
    EXPECT_EQ((Packed.XYZ >> 11) & 0x7FF, 2046u);
    EXPECT_EQ(Packed.XYZ >> 22, 1022u);
    EXPECT_EQ(Packed.W, 0);

    const Y3DQUAT Q = Normalized(0.3f, -0.5f, 0.2f, 0.7f);
    Y3DCOMPQUAT::FromQuat(&Packed, Q);
    // The tolerance is one step of z, the coarsest field.
    ExpectQuatNear(*Y3DCOMPQUAT::ToQuat(&Back, Packed), Q, 1.0f / 511.0f);
    // The step factors are the nearest floats to 1/1023, 1/511 and 1/32767.
    Packed = {1u | (1u << 11) | (1u << 22), 1};
    Y3DCOMPQUAT::ToQuat(&Back, Packed);
    // A field of 1 unpacks to one step minus 1, so exact equality pins the factor itself.
    EXPECT_EQ(Back.x, 0.0009775171f - 1.0f);
    EXPECT_EQ(Back.z, 0.0019569471f - 1.0f);
    EXPECT_EQ(Back.w, 3.0518509e-05f - 1.0f);
}
}
