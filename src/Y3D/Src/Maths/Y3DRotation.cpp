/*
 * Builds rotation matrices and takes them apart again, for row vectors multiplied from the left,
 * so row i is where axis i ends up. The builders fill their rows through one helper and return a
 * plain identity for zero angles. ToEuler reverses FromEuler, Decompose splits a transform into
 * translation, quaternion and scale, and RemoveAxisRotation cancels chosen turns by bringing one
 * row back onto its axis.
 */
#include "VoText.h"
#include "Y3DQuat.h"
#include "Y3DTransform.h"

namespace
{
constexpr float Pi = 3.14159265358979f;

float Sin(float Angle)
{
    return static_cast<float>(appSin(Angle));
}

float Cos(float Angle)
{
    return static_cast<float>(appCos(Angle));
}

// A pure rotation with the given rows: flags 5, zero translation.
Y3DTRMATRIX* SetRotationRows(Y3DTRMATRIX* Out, const Y3DVECT3& X, const Y3DVECT3& Y, const Y3DVECT3& Z)
{
    *Out = Y3DTRMATRIX();
    Out->SetRow(0, X);
    Out->SetRow(1, Y);
    Out->SetRow(2, Z);
    // Set after the rows, because SetRow clears flag bits whenever it writes one.
    Out->Flags = Y3DTR_NoTranslation | Y3DTR_NoScale;
    return Out;
}

// The rotation that turns row Axis of Rotation onto that axis itself, the shortest one for
// turns up to a right angle; false when the row points almost backwards.
bool AlignAxisRotation(Y3DTRMATRIX* Out, const Y3DTRMATRIX& Rotation, int32_t Axis)
{
    if (Rotation.M[Axis][Axis] < -0.99f)
        return false;
    Y3DVECT3 UnitAxis;
    Y3DComponent(UnitAxis, Axis) = 1.0f;
    Y3DVECT3 Perpendicular;
    Y3DCross(&Perpendicular, Rotation.Row(Axis), UnitAxis);
    // The cross product's length is the sine of the turn, so Angle is never positive, and the
    // negated axis below makes up for that. Row 0 of RotationZ(0.5) gives (0, 0, -0.479), Angle
    // -0.5 and axis (0, 0, 1), which is RotationZ(-0.5). A row already in place gives 0, hence the
    // identity.
    const float Angle = Y3DNegAsinClamped(Y3DLength(Perpendicular));
    Y3DVECT3 TurnAxis;
    Y3DNormalize(&TurnAxis, Perpendicular);
    Y3DTRMATRIX::AxisAngle(Out, {-TurnAxis.x, -TurnAxis.y, -TurnAxis.z}, Angle);
    return true;
}

constexpr int32_t AxisX = 0;
constexpr int32_t AxisY = 1;
constexpr int32_t AxisZ = 2;
}

Y3DTRMATRIX* Y3DTRMATRIX::RotationX(Y3DTRMATRIX* Out, float Angle)
{
    if (Angle == 0.0f)
        return &(*Out = Y3DTRMATRIX());
    const float S = Sin(Angle), C = Cos(Angle);
    return SetRotationRows(Out, {1.0f, 0.0f, 0.0f}, {0.0f, C, S}, {0.0f, -S, C});
}

Y3DTRMATRIX* Y3DTRMATRIX::RotationY(Y3DTRMATRIX* Out, float Angle)
{
    if (Angle == 0.0f)
        return &(*Out = Y3DTRMATRIX());
    const float S = Sin(Angle), C = Cos(Angle);
    return SetRotationRows(Out, {C, 0.0f, -S}, {0.0f, 1.0f, 0.0f}, {S, 0.0f, C});
}

Y3DTRMATRIX* Y3DTRMATRIX::RotationZ(Y3DTRMATRIX* Out, float Angle)
{
    if (Angle == 0.0f)
        return &(*Out = Y3DTRMATRIX());
    const float S = Sin(Angle), C = Cos(Angle);
    return SetRotationRows(Out, {C, S, 0.0f}, {-S, C, 0.0f}, {0.0f, 0.0f, 1.0f});
}

// UnitAxis must have length 1, as nothing here normalizes it. Axis (0, 0, 1) reduces the rows to
// those of RotationZ.
Y3DTRMATRIX* Y3DTRMATRIX::AxisAngle(Y3DTRMATRIX* Out, const Y3DVECT3& UnitAxis, float Angle)
{
    if (Angle == 0.0f)
        return &(*Out = Y3DTRMATRIX());
    const float S = Sin(Angle), C = Cos(Angle), T = 1.0f - C;
    const float x = UnitAxis.x, y = UnitAxis.y, z = UnitAxis.z;
    return SetRotationRows(Out, {(1.0f - x * x) * C + x * x, x * y * T + z * S, x * z * T - y * S},
        {x * y * T - z * S, (1.0f - y * y) * C + y * y, y * z * T + x * S},
        {x * z * T + y * S, y * z * T - x * S, (1.0f - z * z) * C + z * z});
}

// This is RotationZ(Roll) · RotationX(Pitch) · RotationY(Yaw) multiplied out: roll acts first, yaw
// last. ToEuler depends on that order, because it leaves row 2 free of roll.
Y3DTRMATRIX* Y3DTRMATRIX::FromEuler(Y3DTRMATRIX* Out, float Yaw, float Pitch, float Roll)
{
    if (Yaw == 0.0f && Pitch == 0.0f && Roll == 0.0f)
        return &(*Out = Y3DTRMATRIX());
    const float sa = Sin(Yaw), ca = Cos(Yaw), sb = Sin(Pitch), cb = Cos(Pitch), sr = Sin(Roll), cr = Cos(Roll);
    return SetRotationRows(Out, {sb * sa * sr + cr * ca, sr * cb, sb * ca * sr - cr * sa},
        {sb * sa * cr - sr * ca, cr * cb, sb * ca * cr + sr * sa}, {cb * sa, -sb, cb * ca});
}

void Y3DTRMATRIX::ToEuler(const Y3DTRMATRIX& Source, float* Yaw, float* Pitch, float* Roll)
{
    const auto& M = Source.M;
    *Pitch = static_cast<float>(appAsin(Y3DClampUnit(-M[2][1])));
    // This is the size of cos(Pitch). Near 0 yaw and roll turn about the same line, so yaw stays 0
    // and roll takes the whole turn.
    const float Horizontal = static_cast<float>(appSqrt(M[2][2] * M[2][2] + M[2][0] * M[2][0]));
    *Yaw = 0.0f;
    if (Horizontal >= 0.0001f)
    {
        *Yaw = static_cast<float>(appAsin(Y3DClampUnit(M[2][0] / Horizontal)));
        // The arcsine covers only -Pi/2 to Pi/2; a negative M[2][2] puts the yaw in the back half.
        // A yaw of 2.5 has sine 0.598 and arcsine 0.642, and Pi - 0.642 restores 2.5.
        if (M[2][2] < 0.0f)
            *Yaw = M[2][0] < 0.0f ? -Pi - *Yaw : Pi - *Yaw;
    }
    // Row 0 as it would be with this yaw and no roll; its dot product with the real row 0 is the
    // cosine of the roll.
    const Y3DVECT3 YawedX = {Cos(*Yaw), 0.0f, -Sin(*Yaw)};
    const float Along = Y3DDot(YawedX, Source.Row(0));
    *Roll = 0.0f;
    if (Along < 0.9999f)
    {
        *Roll = static_cast<float>(appAcos(Y3DClampUnit(Along)));
        Y3DVECT3 Turn;
        Y3DCross(&Turn, YawedX, Source.Row(0));
        if (Y3DDot(Turn, Source.Row(2)) < 0.0f)
            *Roll = -*Roll;
    }
}

void Y3DTRMATRIX::Decompose(const Y3DTRMATRIX& Source, Y3DVECT3* Translation, Y3DQUAT* Rotation, Y3DVECT3* Scale)
{
    *Translation = Source.T;
    if (Source.Flags & Y3DTR_NoScale)
    {
        *Scale = {1.0f, 1.0f, 1.0f};
        Y3DQUAT::FromMatrix(Rotation, Source);
        return;
    }
    Y3DTRMATRIX Unscaled;
    for (int32_t i = 0; i < 3; i++)
    {
        const Y3DVECT3 Row = Source.Row(i);
        const float Length = Y3DLength(Row);
        Y3DComponent(*Scale, i) = Length;
        // A row of almost no length keeps the identity row Unscaled started with, which avoids
        // dividing by zero.
        if (Length > 1e-8f || Length < -1e-8f)
            Unscaled.SetRow(i, {Row.x / Length, Row.y / Length, Row.z / Length});
    }
    Y3DQUAT::FromMatrix(Rotation, Unscaled);
}

// One axis removed: the rotation is undone in the frame of the turned axis (M·R⁻¹·M⁻¹).
// Two removed: the turn that brings the third axis home leaves only the rotation about it
// (M·R). All three leave the identity.
Y3DTRMATRIX* Y3DTRMATRIX::RemoveAxisRotation(Y3DTRMATRIX* Out, const Y3DTRMATRIX& Source, bool Yaw, bool Pitch,
    bool Roll)
{
    const int32_t Removed = Yaw + Pitch + Roll;
    if (Removed == 0)
        return &(*Out = Source);
    if (Removed == 3)
        return (*Out = Source).SetIdentity();
    // The axis of the one removed turn, or the axis of the one that remains.
    const int32_t Axis = Removed == 1 ? (Yaw ? AxisY : Pitch ? AxisX : AxisZ) : (!Pitch ? AxisX : !Roll ? AxisZ : AxisY);
    Y3DTRMATRIX Align;
    if (!AlignAxisRotation(&Align, Source, Axis))
        return &(*Out = Source);
    if (Removed == 2)
        return Multiply(Out, Source, Align);
    Y3DTRMATRIX Undo, SourceInverse;
    Inverse(&Undo, Align);
    Inverse(&SourceInverse, Source);
    // Undo is both input and output, which works because Multiply builds its result in a local
    // matrix first.
    Multiply(&Undo, Source, Undo);
    return Multiply(Out, Undo, SourceInverse);
}
