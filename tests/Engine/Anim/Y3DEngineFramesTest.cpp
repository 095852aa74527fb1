/*
 * Checks the conversions between the engine's vectors, rotators and frames and the Y3D library's
 * matrices, including the swap of axes between the two. Small helpers transform a point, build an
 * actor placement and compare results within a tolerance, with rotators compared modulo a full
 * turn. The tests go from the bare axis swap through actor matrices and back to locations and
 * rotators, then to interpolation between rotators. The last one writes its results to a temporary
 * file and has a Python script judge them, so it needs Python with scipy.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "../../Y3D/Y3DToolSupport.h"
#include "Y3DEngineFrames.h"

namespace
{
// TransformPoint writes into the result passed to it and returns a pointer; the value is copied
// out before the local goes away.
Y3DVECT3 Transformed(const Y3DVECT3& P, const Y3DTRMATRIX& Transform)
{
    Y3DVECT3 Result;
    return *Y3DTRMATRIX::TransformPoint(&Result, P, Transform);
}

void ExpectNear(const Y3DVECT3& Actual, const Y3DVECT3& Expected, float Tolerance)
{
    EXPECT_NEAR(Actual.x, Expected.x, Tolerance);
    EXPECT_NEAR(Actual.y, Expected.y, Tolerance);
    EXPECT_NEAR(Actual.z, Expected.z, Tolerance);
}

// Rotator components agree modulo a turn within Units (OrthoRotation truncates).
void ExpectSameTurn(const FRotator& Actual, const FRotator& Expected, uint32_t Units = 1)
{
    // Masking the difference to 16 bits drops whole turns, and a small negative difference ends up
    // near 0x10000. So -1 against 0 gives 0xFFFF, which is one unit apart, and -70000 against
    // -4464 gives 0.
    const auto Near = [Units](int32_t A, int32_t B) {
        const uint32_t Apart = static_cast<uint32_t>(A - B) & 0xFFFF;
        return Apart <= Units || Apart >= 0x10000 - Units;
    };
    // Components are compared one by one, so two different triples that describe the same
    // orientation do not match.
    EXPECT_TRUE(Near(Actual.Pitch, Expected.Pitch) && Near(Actual.Yaw, Expected.Yaw) && Near(Actual.Roll, Expected.Roll))
        << "(" << Actual.Pitch << ", " << Actual.Yaw << ", " << Actual.Roll << ") against (" << Expected.Pitch << ", "
        << Expected.Yaw << ", " << Expected.Roll << ")";
}

// Pivot, pre-rotation, axis scale and the particle flag keep the defaults of FY3DActorPlacement;
// tests that need others set them afterwards.
FY3DActorPlacement Placement(const FVector& Location, const FRotator& Rotation = FRotator(), float DrawScale = 1.0f)
{
    FY3DActorPlacement Result;
    Result.Location = Location;
    Result.Rotation = Rotation;
    Result.DrawScale = DrawScale;
    return Result;
}

// The engine's X, Y and Z are the library's -z, -x and y. Three different coordinates make a
// swapped axis or a lost sign visible, which the product of the two matrices alone would not.
TEST(Y3DEngineFramesTest, AxisSwapsAreInverses)
{
    const Y3DTRMATRIX Both = GY3DLibraryToEngine * GY3DEngineToLibrary;
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 3; c++)
            EXPECT_EQ(Both.M[r][c], r == c ? 1.0f : 0.0f);
    EXPECT_EQ(Transformed({1.0f, 2.0f, 3.0f}, GY3DLibraryToEngine), (Y3DVECT3{-3.0f, -1.0f, 2.0f}));
    EXPECT_EQ(Transformed({1.0f, 2.0f, 3.0f}, GY3DEngineToLibrary), (Y3DVECT3{-2.0f, 3.0f, -1.0f}));
    EXPECT_EQ(GY3DLibraryToEngine.Flags, Y3DTR_NoTranslation);
}

// A full turn is 65536 units. The comparison is exact, so the result must round as the float π
// does, and negative angles stay negative instead of becoming three quarters of a turn.
TEST(Y3DEngineFramesTest, RotatorAnglesUseTheFloatPi)
{
    EXPECT_EQ(Y3DRotatorAngle(32768), 3.14159274f);
    EXPECT_EQ(Y3DRotatorAngle(16384), 1.5707964f);
    EXPECT_EQ(Y3DRotatorAngle(-16384), -1.5707964f);
    EXPECT_EQ(Y3DRotatorAngle(0), 0.0f);
}

// Where the world point one unit along the engine's X from the pivot lands in model space.
TEST(Y3DEngineFramesTest, ActorMatrixScales)
{
    struct FCase
    {
        float DrawScale;
        FVector AxisScale;
        bool Particles;
        float ModelZ; // the engine's X is the library's -z
    };
    // The expected z is minus the axis scale over the draw scale, each raised to at least 0.001: a
    // draw scale of 2 gives -0.5, an axis scale of 3 gives -3, and a draw scale of 0 gives -1 /
    // 0.001 = -1000.
    const FCase Cases[] = {
        {1.0f, {1.0f, 1.0f, 1.0f}, false, -1.0f},
        {2.0f, {1.0f, 1.0f, 1.0f}, false, -0.5f},
        {0.0f, {1.0f, 1.0f, 1.0f}, false, -1000.0f}, // no draw scale: the least, 0.001
        {0.0004f, {1.0f, 1.0f, 1.0f}, false, -1000.0f},
        {1.0f, {0.0001f, 1.0f, 1.0f}, false, -0.001f}, // an axis scale below the least
        {1.0f, {3.0f, 1.0f, 1.0f}, false, -3.0f},
        {4.0f, {1.0f, 1.0f, 1.0f}, true, -1.0f}, // particles ignore the draw scale
    };
    for (const FCase& Case : Cases)
    {
        FY3DActorPlacement Actor = Placement({10.0f, 20.0f, 30.0f}, FRotator(), Case.DrawScale);
        Actor.PrePivot = {1.0f, 2.0f, 3.0f};
        Actor.AxisScale = Case.AxisScale;
        Actor.bMeshParticles = Case.Particles;
        Y3DTRMATRIX WorldToModel;
        Y3DGetActorMatrix(&WorldToModel, Actor);
        // The pivot is Location + PrePivot = (11, 22, 33) and must land on the model's origin
        // whatever the scale.
        ExpectNear(Transformed({11.0f, 22.0f, 33.0f}, WorldToModel), {0.0f, 0.0f, 0.0f}, 1e-6f);
        ExpectNear(Transformed({12.0f, 22.0f, 33.0f}, WorldToModel), {0.0f, 0.0f, Case.ModelZ}, 1e-5f);
    }
}

// A quarter turn of yaw is π/2 about Z, applied negated; the pre-rotation follows the rotation.
TEST(Y3DEngineFramesTest, ActorMatrixTurns)
{
    const FVector Location(5.0f, -6.0f, 7.0f);
    Y3DTRMATRIX Actual, Expected, Turn, Move;
    Y3DGetActorMatrix(&Actual, Placement(Location, FRotator(0, 16384, 0)));
    Move.SetTranslation({-5.0f, 6.0f, -7.0f});
    // The left factor applies first: move the actor to the origin, undo its turn, then change to
    // the library's axes. Another order would turn the translation as well.
    Expected = Move * *Y3DTRMATRIX::RotationZ(&Turn, -1.5707964f) * GY3DEngineToLibrary;
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 3; c++)
            EXPECT_EQ(Actual.M[r][c], Expected.M[r][c]);
    EXPECT_EQ(Actual.T, Expected.T);

    FY3DActorPlacement PreTurned = Placement(Location, FRotator(0, 16384, 0));
    // Two quarter turns of yaw about the same axis must equal one half turn, 16384 + 16384 =
    // 32768. The sines are rounded differently on the two sides, hence the tolerance.
    PreTurned.PreRotate = FRotator(0, 16384, 0);
    Y3DGetActorMatrix(&Actual, PreTurned);
    Y3DGetActorMatrix(&Expected, Placement(Location, FRotator(0, 32768, 0)));
    for (int32_t r = 0; r < 3; r++)
        for (int32_t c = 0; c < 3; c++)
            EXPECT_NEAR(Actual.M[r][c], Expected.M[r][c], 1e-6f);
}

TEST(Y3DEngineFramesTest, FramesConvertBothWays)
{
    // The three axes become the matrix rows and the origin its translation, with no swap of axes.
    // The Z axis has length 2 to show that frames are not normalised on the way.
    const FCoords Frame({1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f});
    Y3DTRMATRIX Transform;
    Y3DMatrixFromCoords(&Transform, Frame);
    EXPECT_EQ(Transform.Flags, 0);
    EXPECT_EQ(Transform.Row(1), (Y3DVECT3{-1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Transform.T, (Y3DVECT3{1.0f, 2.0f, 3.0f}));
    FCoords Back;
    Y3DMatrixToCoords(&Back, Transform);
    EXPECT_EQ(Back.ZAxis.Z, 2.0f);
    EXPECT_EQ(Back.Origin.Y, 2.0f);
}

TEST(Y3DEngineFramesTest, LocationsAndRotatorsInEngineAxes)
{
    // The nines make sure that the zeros expected below are written by the call.
    FVector Location(9.0f, 9.0f, 9.0f);
    FRotator Rotation(9, 9, 9);
    Y3DMatrixToEngineLocRot(Y3DTRMATRIX(), &Location, &Rotation);
    EXPECT_EQ(Location.X, 0.0f);
    EXPECT_EQ(Location.Y, 0.0f);
    EXPECT_EQ(Location.Z, 0.0f);
    ExpectSameTurn(Rotation, FRotator());

    // An engine rotation placed at a point comes back as that point and rotator, within the
    // step of the sine table that turns rotators into frames.
    for (const FRotator& Turn : {FRotator(1000, 2000, 3000), FRotator(-4000, 30000, -12000), FRotator(0, -16384, 0)})
    {
        Y3DTRMATRIX Transform;
        Y3DMatrixFromPointRotation(&Transform, {4.0f, -5.0f, 6.0f}, Turn);
        Y3DMatrixToEngineLocRot(Transform, &Location, &Rotation);
        EXPECT_NEAR(Location.X, 4.0f, 1e-5f);
        EXPECT_NEAR(Location.Y, -5.0f, 1e-5f);
        EXPECT_NEAR(Location.Z, 6.0f, 1e-5f);
        ExpectSameTurn(Rotation, Turn, 4);
    }

    // The model origin of a placed actor is its pivot in the world, turned as the actor.
    FY3DActorPlacement Actor = Placement({100.0f, 200.0f, 300.0f}, FRotator(0, 16384, 0), 2.0f);
    // The pre-pivot is added unscaled: with a draw scale of 2 the expected height is 300 + 10 =
    // 310, not 320.
    Actor.PrePivot = {0.0f, 0.0f, 10.0f};
    Y3DMatrixToWorldLocRot(Y3DTRMATRIX(), Actor, &Location, &Rotation);
    EXPECT_NEAR(Location.X, 100.0f, 1e-3f);
    EXPECT_NEAR(Location.Y, 200.0f, 1e-3f);
    EXPECT_NEAR(Location.Z, 310.0f, 1e-3f);
    ExpectSameTurn(Rotation, FRotator(0, 16384, 0));
}

TEST(Y3DEngineFramesTest, SlerpEndsAndEqualRotators)
{
    // The last pair is one orientation written with different whole turns: yaw 65636 against 100,
    // and roll -70000 against -4464. The ends are then equal although the numbers differ.
    const FRotator Pairs[][2] = {{FRotator(0, 0, 0), FRotator(0, 16384, 0)},
        {FRotator(1200, -3000, 500), FRotator(-2500, 20000, 8000)}, {FRotator(0, 30000, 0), FRotator(0, -30000, 0)},
        {FRotator(4000, 65536 + 100, -70000), FRotator(4000, 100, -4464)}};
    FRotator Result;
    for (const auto& Pair : Pairs)
    {
        ExpectSameTurn(*Y3DSlerpRotators(&Result, 0.0f, Pair[0], Pair[1]), Pair[0]);
        ExpectSameTurn(*Y3DSlerpRotators(&Result, 1.0f, Pair[0], Pair[1]), Pair[1]);
        // With equal ends the angle between them is zero, where the usual slerp formula divides by
        // its sine.
        ExpectSameTurn(*Y3DSlerpRotators(&Result, 0.4f, Pair[0], Pair[0]), Pair[0]);
    }
    // Across the half turn of yaw the short way round is taken.
    ExpectSameTurn(*Y3DSlerpRotators(&Result, 0.5f, FRotator(0, 30000, 0), FRotator(0, -30000, 0)),
        FRotator(0, 32768, 0));
}

// scipy's Slerp between the frames of A and B must hold the frame of every result.
TEST(Y3DEngineFramesTest, SlerpAgreesWithScipy)
{
    const FRotator Rotators[] = {FRotator(0, 0, 0), FRotator(0, 16384, 0), FRotator(1200, -3000, 500),
        FRotator(-2500, 20000, 8000), FRotator(6000, -31000, -12000), FRotator(-9000, 32000, 30000)};
    const std::string Path = TempFile("slerp-results.txt");
    FILE* File = std::fopen(Path.c_str(), "w");
    ASSERT_NE(File, nullptr);
    // Ordered pairs, including a rotator with itself: 6 * 6 * 5 alphas = 180 lines. The script's
    // summary is matched against that number below, so a change to either list must change it too.
    for (const FRotator& A : Rotators)
        for (const FRotator& B : Rotators)
            for (float Alpha : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
            {
                FRotator R;
                Y3DSlerpRotators(&R, Alpha, A, B);
                // Nine significant digits are enough to read a float back exactly, so the script
                // works with the same alpha.
                std::fprintf(File, "%.9g %d %d %d %d %d %d %d %d %d\n", Alpha, A.Pitch, A.Yaw, A.Roll, B.Pitch, B.Yaw,
                    B.Roll, R.Pitch, R.Yaw, R.Roll);
            }
    // Closing flushes the lines to disk, which has to happen before the script opens the file.
    std::fclose(File);
    const FToolResult Result = RunPythonTool("y3d_ik_frames_oracle.py", "slerp " + Path);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    EXPECT_NE(Result.Output.find("180 cases checked, 0 failed"), std::string::npos) << Result.Output;
    unlink(Path.c_str());
}
} // namespace
