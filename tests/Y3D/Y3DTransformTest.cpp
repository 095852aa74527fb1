/*
 * Checks transforms, boxes and a few vector helpers against values worked out by hand. Much of it
 * turns on a transform's flags, which tell the library what parts (translation, rotation, scale)
 * it may skip: several tests store numbers that contradict the flags and see which of the two
 * wins. Results that should be plain copies are compared bit for bit, computed ones mostly within
 * a tolerance. The tests share only the helpers at the top and no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Y3DBox.h"
#include "Y3DQuat.h"
#include "Y3DTestArchive.h"
#include "Y3DTransform.h"

namespace
{
constexpr float Pi = 3.14159265358979f;

// Compares matrix, translation and flags together. Unlike a float comparison this tells 0 from -0,
// so a copy that went through arithmetic on the way can be caught.
bool SameBits(const Y3DTRMATRIX& A, const Y3DTRMATRIX& B)
{
    return std::memcmp(&A, &B, sizeof(Y3DTRMATRIX)) == 0;
}

// Looks at the 3x3 part only, so callers check translation and flags themselves. The array
// reference fixes the size, which lets a braced list be passed directly.
void ExpectMatrixNear(const Y3DTRMATRIX& A, const float (&Expected)[3][3], float Tolerance = 1e-5f)
{
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            EXPECT_NEAR(A.M[i][j], Expected[i][j], Tolerance) << i << "," << j;
}

// A transform whose stored parts are not the identity, with the flags given.
Y3DTRMATRIX Scrambled(int32_t Flags)
{
    Y3DTRMATRIX Transform;
    // The entries run from 0.25 to 2.25 row by row: M[0][1] is 0.5 and M[1][0] is 1. They are all
    // different, so a swapped row and column shows, and exact in binary.
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            Transform.M[i][j] = 0.25f * static_cast<float>(i * 3 + j + 1);
    Transform.T = {1.5f, -2.5f, 3.5f};
    Transform.Flags = Flags;
    return Transform;
}

// Flags 7 are trusted: whatever is stored, the other operand or the point comes back bit for bit.
TEST(Y3DTransformTest, IdentityFlagsGiveBitIdenticalResults)
{
    // The flags claim an identity while the stored matrix and translation say otherwise, so a path
    // that computed with them would give different numbers.
    const Y3DTRMATRIX Identity = Scrambled(Y3DTR_Identity);
    const Y3DTRMATRIX Other = Scrambled(0);
    Y3DTRMATRIX Result;
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::Multiply(&Result, Other, Identity), Other));
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::Multiply(&Result, Identity, Other), Other));
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::Inverse(&Result, Identity), Identity));
    const Y3DVECT3 Point = {0.1f, -7.3f, 1e20f};
    Y3DVECT3 Moved;
    Y3DTRMATRIX::TransformPoint(&Moved, Point, Identity);
    EXPECT_EQ(std::memcmp(&Moved, &Point, sizeof(Point)), 0);
    // Translation only: the matrix is not looked at.
    Y3DTRMATRIX::TransformPoint(&Moved, Point, Scrambled(Y3DTR_TranslationOnly));
    // The sums are exact comparisons: one float addition per component and no matrix product. At
    // 1e20 the 3.5 is lost in rounding, so x and y are what prove the translation was added.
    EXPECT_EQ(Moved, (Y3DVECT3{0.1f + 1.5f, -7.3f - 2.5f, 1e20f + 3.5f}));
}

// Bit 1 means no translation, 2 no rotation and 4 no scale. A product can keep a bit only if both
// operands have it, as 5 and 6 share just 4. Two rotations give 4 rather than 5, so the
// no-translation bit is given up there, while two translations keep 6 and an identity hands on the
// other operand's flags.
TEST(Y3DTransformTest, ProductFlags)
{
    struct FCase
    {
        int32_t A, B, Expected;
    };
    // Rotation 5, translation 6, scale 3, general 0.
    const FCase Cases[] = {{5, 6, 4}, {6, 5, 4}, {6, 6, 6}, {5, 5, 4}, {3, 5, 0}, {5, 3, 0}, {0, 0, 0}, {7, 3, 3}};
    for (const FCase& Case : Cases)
    {
        Y3DTRMATRIX Result;
        Y3DTRMATRIX::Multiply(&Result, Scrambled(Case.A), Scrambled(Case.B));
        EXPECT_EQ(Result.Flags, Case.Expected) << Case.A << " " << Case.B;
    }
}

// The product's translation carries A's translation through B's matrix in every branch.
TEST(Y3DTransformTest, ProductMatchesPointByPoint)
{
    Y3DTRMATRIX Rotation, Translation, Scale, Product;
    Y3DTRMATRIX::FromEuler(&Rotation, 0.3f, -0.2f, 0.9f);
    Translation.SetTranslation({1.0f, 2.0f, 3.0f});
    Scale.SetScale({2.0f, 1.0f, 0.5f});
    // The order matters: the first of a pair is applied first. For translation then scale, the
    // point (0.5, -1, 2) moves to (1.5, 1, 5) and scales to (3, 1, 2.5), so the product must hold
    // the translation (2, 2, 1.5), not (1, 2, 3).
    const Y3DTRMATRIX* Pairs[][2] = {{&Rotation, &Translation}, {&Translation, &Rotation}, {&Scale, &Rotation},
        {&Translation, &Scale}, {&Translation, &Translation}};
    const Y3DVECT3 Point = {0.5f, -1.0f, 2.0f};
    for (const auto& Pair : Pairs)
    {
        Y3DTRMATRIX::Multiply(&Product, *Pair[0], *Pair[1]);
        Y3DVECT3 Step, TwoSteps, OneStep;
        Y3DTRMATRIX::TransformPoint(&Step, Point, *Pair[0]);
        Y3DTRMATRIX::TransformPoint(&TwoSteps, Step, *Pair[1]);
        Y3DTRMATRIX::TransformPoint(&OneStep, Point, Product);
        EXPECT_NEAR(OneStep.x, TwoSteps.x, 1e-5f);
        EXPECT_NEAR(OneStep.y, TwoSteps.y, 1e-5f);
        EXPECT_NEAR(OneStep.z, TwoSteps.z, 1e-5f);
        // And the inverse undoes it.
        Y3DTRMATRIX Inverse;
        // The scale has no zero factor, so every product here can be inverted.
        Y3DTRMATRIX::Inverse(&Inverse, Product);
        Y3DVECT3 Back;
        Y3DTRMATRIX::TransformPoint(&Back, OneStep, Inverse);
        EXPECT_NEAR(Back.x, Point.x, 1e-5f);
        EXPECT_NEAR(Back.y, Point.y, 1e-5f);
        EXPECT_NEAR(Back.z, Point.z, 1e-5f);
    }
}

TEST(Y3DTransformTest, InverseTrustsNoScaleAndSurvivesSingularMatrices)
{
    // Flags 5 claim a pure rotation, whose inverse is its transpose. The stored matrix is none, so
    // getting exactly the transpose back shows that the flags choose the path.
    Y3DTRMATRIX Scaled = Scrambled(Y3DTR_NoScale | Y3DTR_NoTranslation);
    Y3DTRMATRIX Result;
    Y3DTRMATRIX::Inverse(&Result, Scaled);
    for (int32_t i = 0; i < 3; i++)
        for (int32_t j = 0; j < 3; j++)
            EXPECT_EQ(Result.M[i][j], Scaled.M[j][i]);
    EXPECT_EQ(Result.Flags, Scaled.Flags);

    Y3DTRMATRIX Flat;
    Flat.SetScale({1.0f, 1.0f, 0.0f});
    Y3DTRMATRIX::Inverse(&Result, Flat);
    // The determinant is 0, yet the result stays finite. The one cofactor that is not zero, 1 * 1
    // at [2][2], comes out times 10000000, as if divided by 1e-7. The flags still say scale only.
    ExpectMatrixNear(Result, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10000000.0f}});
    EXPECT_EQ(Result.Flags, 3);
}

// Only an angle of exactly 0 earns flags 7. A full turn gives nearly the same matrix but stays a
// rotation with flags 5, and so does a roll of 1e-30.
TEST(Y3DTransformTest, RotationsOfExactlyZeroAreTheIdentity)
{
    Y3DTRMATRIX Result;
    EXPECT_EQ(Y3DTRMATRIX::RotationX(&Result, 0.0f)->Flags, 7);
    EXPECT_EQ(Y3DTRMATRIX::RotationY(&Result, 0.0f)->Flags, 7);
    EXPECT_EQ(Y3DTRMATRIX::AxisAngle(&Result, {0.0f, 1.0f, 0.0f}, 0.0f)->Flags, 7);
    EXPECT_EQ(Y3DTRMATRIX::FromEuler(&Result, 0.0f, 0.0f, 0.0f)->Flags, 7);
    EXPECT_EQ(Y3DTRMATRIX::RotationX(&Result, 2.0f * Pi)->Flags, 5);
    ExpectMatrixNear(Result, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}});
    EXPECT_EQ(Y3DTRMATRIX::FromEuler(&Result, 0.0f, 0.0f, 1e-30f)->Flags, 5);
}

TEST(Y3DTransformTest, EulerAnglesRoundTrip)
{
    // The ranges keep the angles unique: yaw and roll stay within half a turn either way, and
    // pitch runs from -1.5 to about 1.3, short of the quarter turn where yaw and roll can no
    // longer be told apart.
    for (float Yaw = -Pi + 0.05f; Yaw <= Pi; Yaw += 0.4f)
        for (float Pitch = -1.5f; Pitch < 1.5f; Pitch += 0.35f)
            for (float Roll = -3.0f; Roll < 3.1f; Roll += 0.5f)
            {
                Y3DTRMATRIX Rotation;
                Y3DTRMATRIX::FromEuler(&Rotation, Yaw, Pitch, Roll);
                float OutYaw, OutPitch, OutRoll;
                Y3DTRMATRIX::ToEuler(Rotation, &OutYaw, &OutPitch, &OutRoll);
                EXPECT_NEAR(OutYaw, Yaw, 2e-3f) << Yaw << " " << Pitch << " " << Roll;
                EXPECT_NEAR(OutPitch, Pitch, 2e-3f) << Yaw << " " << Pitch << " " << Roll;
                // Within 0.0141 rad of 0 the roll snaps to 0 (cos ≥ 0.9999).
                EXPECT_NEAR(OutRoll, Roll, 0.015f) << Yaw << " " << Pitch << " " << Roll;
            }
}

// The steps build on each other, so their order counts. A new transform starts with flags 7;
// writing row 3, the translation, clears bit 1, and writing a matrix row clears 2 and 4.
TEST(Y3DTransformTest, SetRowAndScaleFlags)
{
    Y3DTRMATRIX Transform;
    EXPECT_EQ(Transform.SetRow(3, {1.0f, 0.0f, 0.0f})->Flags, 6);
    EXPECT_EQ(Transform.SetRow(1, {0.0f, 2.0f, 0.0f})->Flags, 0);
    EXPECT_EQ(Transform.ClearTranslation()->Flags, 1);
    EXPECT_EQ(Transform.T, (Y3DVECT3{}));
    EXPECT_EQ(Transform.SetIdentity()->Flags, 7);
    EXPECT_EQ(Transform.SetScale({1.0f, 1.0f, 1.0f})->Flags, 7);
    EXPECT_EQ(Transform.SetScale({1.0f, 2.0f, 1.0f})->Flags, 3);
    // The scale before left flags 3, yet a zero translation gives 7: the setter starts from a
    // fresh identity instead of adding to what was there.
    EXPECT_EQ(Transform.SetTranslation({})->Flags, 7);
}

TEST(Y3DTransformTest, DecomposeSplitsScaleRotationAndTranslation)
{
    Y3DTRMATRIX Rotation, Scale, Combined;
    Y3DTRMATRIX::FromEuler(&Rotation, 0.4f, 0.2f, -0.3f);
    Scale.SetScale({2.0f, 3.0f, 0.5f});
    // Scale comes first, so it multiplies the rows of the rotation and the row lengths are the
    // factors 2, 3 and 0.5. The other order would scale the columns and the rows would no longer
    // give them.
    Y3DTRMATRIX::Multiply(&Combined, Scale, Rotation);
    Combined.SetRow(3, {4.0f, 5.0f, 6.0f});
    Y3DVECT3 Translation, Factors;
    Y3DQUAT Quat, Expected;
    Y3DTRMATRIX::Decompose(Combined, &Translation, &Quat, &Factors);
    Y3DQUAT::FromMatrix(&Expected, Rotation);
    EXPECT_EQ(Translation, (Y3DVECT3{4.0f, 5.0f, 6.0f}));
    EXPECT_NEAR(Factors.x, 2.0f, 1e-5f);
    EXPECT_NEAR(Factors.y, 3.0f, 1e-5f);
    EXPECT_NEAR(Factors.z, 0.5f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(Y3DDot(Quat, Expected)), 1.0f, 1e-5f);

    // A zero row keeps its own axis; flag 4 trusts the matrix to be a rotation.
    Scale.SetScale({0.0f, 1.0f, 1.0f});
    Y3DTRMATRIX::Decompose(Scale, &Translation, &Quat, &Factors);
    EXPECT_EQ(Factors, (Y3DVECT3{0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(Quat.w, 1.0f);
    Y3DTRMATRIX::Decompose(Rotation, &Translation, &Quat, &Factors);
    // Exactly 1, not nearly: measured row lengths could be off by rounding.
    EXPECT_EQ(Factors, (Y3DVECT3{1.0f, 1.0f, 1.0f}));
}

// For each removed pair the axis that remains is brought home; all three give the identity;
// none, or an axis turned almost backwards, leaves the transform as it was.
TEST(Y3DTransformTest, RemoveAxisRotation)
{
    Y3DTRMATRIX Rotation, Result;
    Y3DTRMATRIX::FromEuler(&Rotation, 0.5f, -0.4f, 0.3f);
    struct FCase
    {
        bool Yaw, Pitch, Roll;
        int32_t AxisHome;
    };
    // The last number is the row that must become its own unit axis. With yaw and roll removed
    // only pitch is left, a turn about X, so row 0 is home; roll alone leaves Z and yaw alone
    // leaves Y.
    const FCase Pairs[] = {{true, false, true, 0}, {true, true, false, 2}, {false, true, true, 1}};
    for (const FCase& Case : Pairs)
    {
        Y3DTRMATRIX::RemoveAxisRotation(&Result, Rotation, Case.Yaw, Case.Pitch, Case.Roll);
        const Y3DVECT3 Row = Result.Row(Case.AxisHome);
        for (int32_t i = 0; i < 3; i++)
            EXPECT_NEAR(Y3DComponent(Row, i), i == Case.AxisHome ? 1.0f : 0.0f, 1e-5f) << Case.AxisHome;
    }
    EXPECT_TRUE(Y3DTRMATRIX::RemoveAxisRotation(&Result, Rotation, true, true, true)->IsIdentity());
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::RemoveAxisRotation(&Result, Rotation, false, false, false), Rotation));

    Y3DTRMATRIX Backwards;
    Y3DTRMATRIX::RotationX(&Backwards, 3.1f); // Y and Z turned almost backwards
    // The cosine of 3.1 is about -0.999, so Y and Z point almost opposite to home, where the
    // shortest turn back has no clear axis.
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::RemoveAxisRotation(&Result, Backwards, true, false, false), Backwards));
    EXPECT_TRUE(SameBits(*Y3DTRMATRIX::RemoveAxisRotation(&Result, Backwards, true, true, false), Backwards));
}

TEST(Y3DTransformTest, BoxesAndVectors)
{
    Y3DBOX3 Box;
    Box.Extend({1.0f, -2.0f, 3.0f});
    EXPECT_EQ(Box.Min, (Y3DVECT3{1.0f, -2.0f, 3.0f}));
    // A new box is empty, so its first point becomes both corners.
    EXPECT_EQ(Box.Max, Box.Min);
    Box.Extend({-1.0f, 0.0f, 5.0f});
    Box.Scale(2.0f, 1.0f, -1.0f);
    // The corners are multiplied as they stand and not sorted again: a factor of -1 turns z from 3
    // and 5 into -3 and -5, which leaves Min.z above Max.z.
    EXPECT_EQ(Box.Min, (Y3DVECT3{-2.0f, -2.0f, -3.0f}));
    EXPECT_EQ(Box.Max, (Y3DVECT3{2.0f, 0.0f, -5.0f}));
    Y3DBOX3 Other;
    Other.Extend({});
    // The result is also the first input, so this covers blending in place.
    Y3DBOX3::Lerp(&Box, Box, Other, 0.5f);
    EXPECT_EQ(Box.Min, (Y3DVECT3{-1.0f, -1.0f, -1.5f}));

    Y3DVECT3 Result;
    // A zero vector has no direction and gives the X axis instead of dividing by zero.
    EXPECT_EQ(*Y3DNormalize(&Result, {}), (Y3DVECT3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(*Y3DNormalize(&Result, {0.0f, 3.0f, 4.0f}), (Y3DVECT3{0.0f, 0.6f, 0.8f}));
    EXPECT_EQ(*Y3DCross(&Result, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}), (Y3DVECT3{0.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(Y3DSignedAngle2D({1.0f, 0.0f}, {0.0f, 1.0f}), Pi / 2);
    EXPECT_FLOAT_EQ(Y3DSignedAngle2D({0.0f, 1.0f}, {1.0f, 0.0f}), -Pi / 2);
    // A zero vector counts as angle 0, like the X axis, so the other vector alone sets the result.
    // From (0, -2), at -Pi/2, to zero is again +Pi/2.
    EXPECT_FLOAT_EQ(Y3DSignedAngle2D({0.0f, 0.0f}, {0.0f, 2.0f}), Pi / 2);
    EXPECT_FLOAT_EQ(Y3DSignedAngle2D({0.0f, -2.0f}, {0.0f, 0.0f}), Pi / 2);
    EXPECT_FLOAT_EQ(Y3DNegAsinClamped(2.0f), -Pi / 2);
}

// A transform is 12 floats and the flags; a box its two corners.
TEST(Y3DTransformTest, ArchiveForms)
{
    // Flags 5 say there is no translation, but the stored one must survive saving and loading too.
    Y3DTRMATRIX Transform = Scrambled(5);
    const FBytes Bytes = SaveBytes(Transform);
    // Twelve floats take 48 bytes and the flags 4 more. The assertion ends the test on a wrong
    // size, before byte 48, the low byte of the flags, is read.
    ASSERT_EQ(Bytes.size(), 52u);
    EXPECT_EQ(Bytes[48], 5);
    Y3DTRMATRIX Loaded;
    EXPECT_FALSE(LoadBytes(Bytes, Loaded).IsError());
    EXPECT_TRUE(SameBits(Loaded, Transform));
    Y3DBOX3 Box;
    EXPECT_EQ(SaveBytes(Box).size(), 24u);
}
}
