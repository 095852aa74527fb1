// The transform maths checked against an independent implementation: scipy's rotations and
// numpy's matrix products (tests/tools/y3d_maths_oracle.py). This test writes every case
// with its inputs and the library's result; the tool recomputes and compares them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "Y3DQuat.h"
#include "Y3DToolSupport.h"
#include "Y3DTransform.h"

namespace
{
// Writes one case a line: the kind, then each value after a space, then a newline from End. The
// tool can only read a line if Begin comes first and End last. The file stays the caller's to
// close.
class FCaseWriter
{
public:
    explicit FCaseWriter(FILE* InFile) : File(InFile) {}

    void Begin(const char* Kind) { std::fputs(Kind, File); }
    // Nine significant digits bring any float back exactly, so the tool starts from the same
    // inputs the library had. Flags passed as bool convert to float and come out as 0 or 1.
    void Put(float Value) { std::fprintf(File, " %.9g", Value); }
    void Put(const Y3DQUAT& Q)
    {
        Put(Q.x), Put(Q.y), Put(Q.z), Put(Q.w);
    }
    void Put(const Y3DVECT3& V)
    {
        Put(V.x), Put(V.y), Put(V.z);
    }
    // Only the rotation rows are written; the translation T takes no part in the comparison.
    void Put(const Y3DTRMATRIX& Transform)
    {
        for (const auto& Row : Transform.M)
            Put(Row[0]), Put(Row[1]), Put(Row[2]);
    }
    void End() { std::fputc('\n', File); }

private:
    FILE* File;
};

// Result is reused by all cases, which works because the comma operator runs left to right: each
// matrix is computed and written before the next call overwrites it.
void WriteRotations(FCaseWriter& Out)
{
    const float Angles[] = {0.3f, -1.2f, 2.9f, 6.0f};
    Y3DTRMATRIX Result;
    for (float Angle : Angles)
    {
        Out.Begin("rotx"), Out.Put(Angle), Out.Put(*Y3DTRMATRIX::RotationX(&Result, Angle)), Out.End();
        Out.Begin("roty"), Out.Put(Angle), Out.Put(*Y3DTRMATRIX::RotationY(&Result, Angle)), Out.End();
        Out.Begin("rotz"), Out.Put(Angle), Out.Put(*Y3DTRMATRIX::RotationZ(&Result, Angle)), Out.End();
        Y3DVECT3 Axis;
        Y3DNormalize(&Axis, {0.3f, -0.8f, Angle});
        Out.Begin("axis"), Out.Put(Axis), Out.Put(Angle), Out.Put(*Y3DTRMATRIX::AxisAngle(&Result, Axis, Angle));
        Out.End();
        // Pitch stays within a quarter turn either way while yaw and roll range wider: angle 6.0
        // gives yaw 6.0, pitch -1.3 and roll -5.0.
        const float Yaw = Angle, Pitch = 0.7f - Angle / 3.0f, Roll = 1.0f - Angle;
        Out.Begin("euler"), Out.Put(Yaw), Out.Put(Pitch), Out.Put(Roll);
        Out.Put(*Y3DTRMATRIX::FromEuler(&Result, Yaw, Pitch, Roll)), Out.End();
    }
}

void WriteQuaternions(FCaseWriter& Out)
{
    const Y3DQUAT Quats[] = {{0.1f, 0.2f, 0.3f, 0.9f}, {0.7f, -0.2f, 0.1f, 0.3f}, {-0.5f, 0.5f, 0.5f, -0.5f},
        {0.0f, 0.0f, 0.6f, 0.8f}, {2.0f, 0.0f, 0.0f, 0.0f}};
    Y3DTRMATRIX Matrix;
    // The quaternions go in as listed, not normalised, so the one of length 2 also pins down how
    // ToMatrix treats other lengths.
    for (const Y3DQUAT& Q : Quats)
        Out.Begin("tomatrix"), Out.Put(Q), Out.Put(*Y3DQUAT::ToMatrix(Q, &Matrix)), Out.End();
    for (const Y3DQUAT& A : Quats)
        for (const Y3DQUAT& B : Quats)
            for (float T : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
            {
                const Y3DQUAT Unit[2] = {A, B};
                Y3DQUAT Ends[2];
                for (int32_t i = 0; i < 2; i++)
                {
                    // Slerp gets unit ends, and the normalised values are the ones written. The 5
                    // x 5 x 5 cases include equal ends, where A and B are the same entry.
                    const float Length = std::sqrt(Y3DDot(Unit[i], Unit[i]));
                    Ends[i] = {Unit[i].x / Length, Unit[i].y / Length, Unit[i].z / Length, Unit[i].w / Length};
                }
                Y3DQUAT Result;
                Out.Begin("slerp"), Out.Put(Ends[0]), Out.Put(Ends[1]), Out.Put(T);
                Out.Put(*Y3DQUAT::Slerp(&Result, Ends[0], Ends[1], T)), Out.End();
            }
    // Opposite ends go through the perpendicular quaternion.
    const Y3DQUAT A = {0.5f, 0.5f, -0.5f, 0.5f}, B = {-0.5f, -0.5f, 0.5f, -0.5f};
    Y3DQUAT Result;
    Out.Begin("slerp"), Out.Put(A), Out.Put(B), Out.Put(0.5f), Out.Put(*Y3DQUAT::Slerp(&Result, A, B, 0.5f));
    Out.End();
}

void WriteAxisRemovals(FCaseWriter& Out)
{
    Y3DTRMATRIX Rotation, Result;
    Y3DTRMATRIX::FromEuler(&Rotation, 0.5f, -0.4f, 0.3f);
    // Runs through all eight choices of axes: mask 5 sets yaw and roll and is written as 1 0 1,
    // and mask 0 asks for no removal.
    for (int32_t Mask = 0; Mask < 8; Mask++)
    {
        const bool Yaw = Mask & 1, Pitch = Mask & 2, Roll = Mask & 4;
        Out.Begin("remove"), Out.Put(Yaw), Out.Put(Pitch), Out.Put(Roll), Out.Put(Rotation);
        Out.Put(*Y3DTRMATRIX::RemoveAxisRotation(&Result, Rotation, Yaw, Pitch, Roll)), Out.End();
    }
}

TEST(Y3DOracleTest, MathsAgreeWithScipy)
{
    char Path[] = "/tmp/Y3DOracleXXXXXX";
    // mkstemp replaces the X's in place, so Path must be a writable array.
    const int Fd = mkstemp(Path);
    ASSERT_GE(Fd, 0);
    FILE* File = fdopen(Fd, "w");
    FCaseWriter Out(File);
    WriteRotations(Out);
    WriteQuaternions(Out);
    WriteAxisRemovals(Out);
    // Closing flushes the buffered cases, which must happen before the tool opens the file; it
    // also closes Fd, which fdopen took over.
    std::fclose(File);

    const FToolResult Result = RunPythonTool("y3d_maths_oracle.py", Path);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Output;
    // A zero exit code alone is not enough: the tool must also report that it checked something.
    // Neither expectation ends the test, so the file is still removed.
    EXPECT_NE(Result.Output.find("checked"), std::string::npos) << Result.Output;
    unlink(Path);
}
}
