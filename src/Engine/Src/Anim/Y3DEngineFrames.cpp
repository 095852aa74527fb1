// Frames between the engine and the animation library: axis swaps, actor placements, frames,
// locations and rotators, and rotator slerps.
#include "Y3DEngineFrames.h"

#include "VoActor.h"
#include "VoMarkerClasses.h"
#include "VoOutputDevice.h"
#include "Y3DQuat.h"

namespace
{
// π as the library's float: angle conversions multiply by it in double.
constexpr float Y3DPi = 3.14159274f;
// Smaller draw and axis scales would blow model space up beyond use.
constexpr float MinScale = 0.001f;

Y3DTRMATRIX AxisSwap(const Y3DVECT3& X, const Y3DVECT3& Y, const Y3DVECT3& Z)
{
    Y3DTRMATRIX Swap;
    Swap.SetRow(0, X)->SetRow(1, Y)->SetRow(2, Z);
    return Swap;
}

Y3DVECT3 ToLibrary(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}

FVector ToEngine(const Y3DVECT3& V)
{
    return FVector(V.x, V.y, V.z);
}

// An engine rotation as the library turns points: yaw (negated) about Z, pitch about Y, roll
// about X, each an exact identity at angle 0.
Y3DTRMATRIX EngineTurn(const FRotator& R)
{
    Y3DTRMATRIX Yaw, Pitch, Roll;
    Y3DTRMATRIX::RotationZ(&Yaw, -Y3DRotatorAngle(R.Yaw));
    Y3DTRMATRIX::RotationY(&Pitch, Y3DRotatorAngle(R.Pitch));
    Y3DTRMATRIX::RotationX(&Roll, Y3DRotatorAngle(R.Roll));
    return Yaw * Pitch * Roll;
}

// A scale below the minimum (compared in double) counts as the minimum.
float AtLeastMinScale(float Scale)
{
    return static_cast<double>(Scale) < 0.001 ? MinScale : Scale;
}

// The frame of a transform's rows and translation, as a location and a rotator.
void ToLocRot(const Y3DTRMATRIX& Transform, FVector* Location, FRotator* Rotation)
{
    FCoords Frame;
    Y3DMatrixToCoords(&Frame, Transform);
    *Location = Frame.Origin;
    *Rotation = Frame.OrthoRotation();
}

// The unit frame turned back by a rotator, as a quaternion.
Y3DQUAT RotatorQuat(const FRotator& R)
{
    Y3DTRMATRIX Frame;
    Y3DQUAT Result;
    return *Y3DQUAT::FromMatrix(&Result, *Y3DMatrixFromCoords(&Frame, GMath.UnitCoords / R));
}
} // namespace

const Y3DTRMATRIX GY3DLibraryToEngine = AxisSwap({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f});
const Y3DTRMATRIX GY3DEngineToLibrary = AxisSwap({0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});

FY3DActorPlacement Y3DActorPlacement(const AActor& Actor)
{
    return {Actor.Location, Actor.PrePivot, Actor.Rotation, Actor.PreRotate, Actor.DrawScale, Actor.AxisScale,
        Actor.bMeshParticles != 0};
}

float Y3DRotatorAngle(int32_t Units)
{
    return static_cast<float>(Units * (1.0 / 32768.0) * static_cast<double>(Y3DPi));
}

Y3DTRMATRIX* Y3DGetActorMatrix(Y3DTRMATRIX* Out, const FY3DActorPlacement& Placement)
{
    Y3DTRMATRIX Turn = EngineTurn(Placement.Rotation);
    const FRotator& Pre = Placement.PreRotate;
    if (Pre.Pitch != 0 || Pre.Yaw != 0 || Pre.Roll != 0)
        Turn = Turn * EngineTurn(Pre);

    // The draw scale divides, the axis scale multiplies.
    const float InverseScale = 1.0f / AtLeastMinScale(Placement.bMeshParticles ? 1.0f : Placement.DrawScale);
    const FVector& Axis = Placement.AxisScale;
    Y3DTRMATRIX ToPivot, Scale;
    ToPivot.SetTranslation(ToLibrary(-(Placement.PrePivot + Placement.Location)));
    Scale.SetScale({InverseScale * AtLeastMinScale(Axis.X), InverseScale * AtLeastMinScale(Axis.Y),
        InverseScale * AtLeastMinScale(Axis.Z)});
    *Out = ToPivot * Turn * Scale * GY3DEngineToLibrary;
    return Out;
}

Y3DTRMATRIX* Y3DMatrixFromCoords(Y3DTRMATRIX* Out, const FCoords& Coords)
{
    const FVector* Axes[3] = {&Coords.XAxis, &Coords.YAxis, &Coords.ZAxis};
    for (int32_t Row = 0; Row < 3; Row++)
    {
        Out->M[Row][0] = Axes[Row]->X;
        Out->M[Row][1] = Axes[Row]->Y;
        Out->M[Row][2] = Axes[Row]->Z;
    }
    Out->T = ToLibrary(Coords.Origin);
    Out->Flags = 0;
    return Out;
}

FCoords* Y3DMatrixToCoords(FCoords* Out, const Y3DTRMATRIX& Transform)
{
    *Out = FCoords(ToEngine(Transform.T), ToEngine(Transform.Row(0)), ToEngine(Transform.Row(1)),
        ToEngine(Transform.Row(2)));
    return Out;
}

Y3DTRMATRIX* Y3DMatrixFromPointRotation(Y3DTRMATRIX* Out, const FVector& Point, const FRotator& Rotation)
{
    Y3DTRMATRIX Placed;
    Y3DMatrixFromCoords(&Placed, GMath.UnitCoords / Rotation);
    Placed.T = ToLibrary(Point);
    *Out = GY3DLibraryToEngine * Placed * GY3DEngineToLibrary;
    return Out;
}

void Y3DMatrixToEngineLocRot(const Y3DTRMATRIX& Transform, FVector* Location, FRotator* Rotation)
{
    ToLocRot(GY3DEngineToLibrary * Transform * GY3DLibraryToEngine, Location, Rotation);
}

void Y3DMatrixToWorldLocRot(const Y3DTRMATRIX& Transform, const FY3DActorPlacement& Placement, FVector* Location,
    FRotator* Rotation)
{
    Y3DTRMATRIX WorldToModel, ModelToWorld;
    Y3DGetActorMatrix(&WorldToModel, Placement);
    Y3DTRMATRIX::Inverse(&ModelToWorld, WorldToModel);
    ToLocRot(GY3DEngineToLibrary * Transform * ModelToWorld, Location, Rotation);
}

FRotator* Y3DSlerpRotators(FRotator* Out, float Alpha, const FRotator& A, const FRotator& B)
{
    const Y3DQUAT From = RotatorQuat(A);
    Y3DQUAT To = RotatorQuat(B), Between;
    Y3DQUAT::AlignTo(&To, From);
    Y3DTRMATRIX Turn;
    Y3DQUAT::ToMatrix(*Y3DQUAT::Slerp(&Between, From, To, Alpha), &Turn);
    FVector Origin;
    ToLocRot(Turn, &Origin, Out);
    return Out;
}

FRotator* Y3DInterpolatePointRotation(FRotator* Out, const AZETH_InterpolationPoint& Point, float Alpha)
{
    check(Point.Next);
    return Y3DSlerpRotators(Out, Alpha, Point.Rotation, Point.Next->Rotation);
}
