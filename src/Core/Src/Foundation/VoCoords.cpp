// Coordinate frames: transforms, products with rotators, inverses.
#include "VoMath.h"

#include "VoText.h"

// Dot product formed in double precision from the float inputs, narrowed once.
static float DotNarrow(const FVector& A, const FVector& B)
{
    const double Sum = static_cast<double>(A.X) * B.X + static_cast<double>(A.Y) * B.Y + static_cast<double>(A.Z) * B.Z;
    return static_cast<float>(Sum);
}

// Single precision throughout, so it can round differently from DotNarrow; OrthoRotation uses it
// for the roll.
static float DotSingle(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FVector FVector::TransformPointBy(const FCoords& Coords) const
{
    // The origin comes off before the projection: with unit axes and origin (10, 0, 0), the point
    // (12, 3, 0) becomes (2, 3, 0).
    return (*this - Coords.Origin).TransformVectorBy(Coords);
}

FVector FVector::TransformVectorBy(const FCoords& Coords) const
{
    // Each result component is the projection on one axis. The axes are not normalised, so their
    // lengths scale the result.
    return FVector(DotNarrow(*this, Coords.XAxis), DotNarrow(*this, Coords.YAxis), DotNarrow(*this, Coords.ZAxis));
}

// Re-expresses this frame in Other, the origin as a point and the axes as directions. Other must
// be a separate object, since the members are overwritten while Other is still read.
FCoords& FCoords::operator*=(const FCoords& Other)
{
    Origin = Origin.TransformPointBy(Other);
    XAxis = XAxis.TransformVectorBy(Other);
    YAxis = YAxis.TransformVectorBy(Other);
    ZAxis = ZAxis.TransformVectorBy(Other);
    return *this;
}

namespace
{
// Sine and cosine of one rotator component, from the table.
struct FAngleTrig
{
    float S, C;
    explicit FAngleTrig(int32_t Angle) : S(GMath.SinTab(Angle)), C(GMath.CosTab(Angle)) {}
};

constexpr FVector Zero(0.0f, 0.0f, 0.0f);

FCoords YawFrame(const FAngleTrig& Y)
{
    // A quarter turn (sine 1, cosine 0) puts XAxis at (0, 1, 0) and YAxis at (-1, 0, 0).
    return FCoords(Zero, FVector(Y.C, Y.S, 0.0f), FVector(-Y.S, Y.C, 0.0f), FVector(0.0f, 0.0f, 1.0f));
}

FCoords PitchFrame(const FAngleTrig& P)
{
    return FCoords(Zero, FVector(P.C, 0.0f, P.S), FVector(0.0f, 1.0f, 0.0f), FVector(-P.S, 0.0f, P.C));
}

FCoords RollFrame(const FAngleTrig& R)
{
    // The sine signs run opposite to those of yaw and pitch: a quarter turn puts YAxis at (0, 0,
    // -1) and ZAxis at (0, 1, 0).
    return FCoords(Zero, FVector(1.0f, 0.0f, 0.0f), FVector(0.0f, R.C, -R.S), FVector(0.0f, R.S, R.C));
}

// The inverse turns are the same frames with the sines negated.
FAngleTrig Negated(FAngleTrig T)
{
    T.S = -T.S;
    return T;
}
} // namespace

// The turns do not commute: yaw, pitch, roll is the order that operator/ and OrthoRotation rely
// on.
FCoords FCoords::operator*(const FRotator& R) const
{
    FCoords Result = *this;
    Result *= YawFrame(FAngleTrig(R.Yaw));
    Result *= PitchFrame(FAngleTrig(R.Pitch));
    Result *= RollFrame(FAngleTrig(R.Roll));
    return Result;
}

// Takes back operator* by applying the opposite turns in reverse order, so multiplying and then
// dividing by the same rotator restores the frame up to rounding.
FCoords FCoords::operator/(const FRotator& R) const
{
    FCoords Result = *this;
    Result *= RollFrame(Negated(FAngleTrig(R.Roll)));
    Result *= PitchFrame(Negated(FAngleTrig(R.Pitch)));
    Result *= YawFrame(Negated(FAngleTrig(R.Yaw)));
    return Result;
}

FCoords FCoords::Inverse() const
{
    const FVector& X = XAxis;
    const FVector& Y = YAxis;
    const FVector& Z = ZAxis;
    // T, U and V are the cofactors of the X axis, shared by the determinant and the first column
    // of the result. The three axes must be linearly independent, or the determinant is 0. With
    // axes of length 2 along X, Y and Z, T is 4, the determinant 8 and the new XAxis.X 4 / 8 =
    // 0.5.
    const float T = Y.Y * Z.Z - Y.Z * Z.Y;
    const float U = Y.Z * Z.X - Z.Z * Y.X;
    const float V = Y.X * Z.Y - Y.Y * Z.X;
    const float K = static_cast<float>(1.0 / (X.X * T + X.Y * U + X.Z * V));
    return FCoords(
        -(Origin.TransformVectorBy(*this)),
        FVector(T, Z.Y * X.Z - Z.Z * X.Y, X.Y * Y.Z - X.Z * Y.Y) * K,
        FVector(U, Z.Z * X.X - X.Z * Z.X, X.Z * Y.X - X.X * Y.Z) * K,
        FVector(V, Z.X * X.Y - Z.Y * X.X, X.X * Y.Y - X.Y * Y.X) * K);
}

FCoords FCoords::Transpose() const
{
    // Swaps rows and columns without a division, which equals Inverse only when the axes are
    // perpendicular and of length 1.
    return FCoords(-(Origin.TransformVectorBy(*this)), FVector(XAxis.X, YAxis.X, ZAxis.X),
                   FVector(XAxis.Y, YAxis.Y, ZAxis.Y), FVector(XAxis.Z, YAxis.Z, ZAxis.Z));
}

float SnapShearRate(float Rate)
{
    const double X = Rate;
    // Rates within 0.05 of zero become 0 and those from 0.55 to 0.65 become 0.5. The offsets keep
    // the steps joined: 0.3 gives 0.25, 0.6 gives 0.5 and 0.8 gives 0.65. The outer ranges must be
    // tested first, since 0.8 also passes the later tests.
    const double Snapped = X < -0.65 ? X + 0.15
                         : X > 0.65  ? X - 0.15
                         : X < -0.55 ? -0.5
                         : X > 0.55  ? 0.5
                         : X < -0.05 ? X + 0.05
                         : X > 0.05  ? X - 0.05
                                     : 0.0;
    return static_cast<float>(Snapped);
}

namespace
{
// The unit frame with Rate at the entry that the shear axis picks: 1 XAxis.Y, 2 XAxis.Z,
// 3 YAxis.X, 4 YAxis.Z, 5 ZAxis.X, 6 ZAxis.Y; any other axis shears nothing.
FCoords ShearFrame(uint8_t ShearAxis, float Rate)
{
    FCoords Shear = GMath.UnitCoords;
    switch (ShearAxis)
    {
    case 1: Shear.XAxis.Y = Rate; break;
    case 2: Shear.XAxis.Z = Rate; break;
    case 3: Shear.YAxis.X = Rate; break;
    case 4: Shear.YAxis.Z = Rate; break;
    case 5: Shear.ZAxis.X = Rate; break;
    case 6: Shear.ZAxis.Y = Rate; break;
    default: break;
    }
    return Shear;
}

FVector Times(const FVector& A, const FVector& B)
{
    return FVector(A.X * B.X, A.Y * B.Y, A.Z * B.Z);
}

FVector Over(const FVector& A, const FVector& B)
{
    return FVector(A.X / B.X, A.Y / B.Y, A.Z / B.Z);
}
} // namespace

FCoords FCoords::DivideByScale(const FScale& Scale) const
{
    FCoords Sheared = *this;
    Sheared *= ShearFrame(Scale.ShearAxis, SnapShearRate(Scale.ShearRate));
    const FVector& S = Scale.Scale;
    // Dividing the origin and multiplying the axes makes the frame act as if the point were scaled
    // first. With a scale of 2, origin 10 becomes 5 and axis 1 becomes 2, so 7 maps to (7 - 5) * 2
    // = 4, the same as 2 * 7 - 10.
    return FCoords(Over(Sheared.Origin, S), Times(Sheared.XAxis, S), Times(Sheared.YAxis, S), Times(Sheared.ZAxis, S));
}

FCoords FCoords::MultiplyByScale(const FScale& Scale) const
{
    const FVector& S = Scale.Scale;
    FCoords Scaled(Times(Origin, S), Over(XAxis, S), Over(YAxis, S), Over(ZAxis, S));
    // Reverses DivideByScale, so the scale goes first and the shear last. A shear has one entry
    // off the diagonal, and negating it gives the inverse. No component of the scale may be 0, as
    // the axes are divided by it.
    Scaled *= ShearFrame(Scale.ShearAxis, -SnapShearRate(Scale.ShearRate));
    return Scaled;
}

FRotator FCoords::OrthoRotation() const
{
    // Half a turn is 32768 units, so a quarter is 16384; the casts cut toward zero. Pitch is the
    // rise of XAxis over its horizontal length, and yaw its heading.
    FRotator R(static_cast<int32_t>(appAtan2(XAxis.Z, XAxis.Size2D()) * 32768.0 / PI),
               static_cast<int32_t>(appAtan2(XAxis.Y, XAxis.X) * 32768.0 / PI), 0);
    // Roll must still be 0 here: S is the frame with this pitch and yaw alone, and the parts of
    // ZAxis and YAxis along its YAxis act as the sine and cosine of the missing roll.
    const FCoords S = GMath.UnitCoords / R;
    R.Roll = static_cast<int32_t>(appAtan2(DotSingle(ZAxis, S.YAxis), DotSingle(YAxis, S.YAxis)) * 32768.0 / PI);
    return R;
}
