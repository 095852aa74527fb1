// Where a light falls on a surface's light map: the lattice of the surface's mapping frame in
// world space (once per lighting call), then per light its distance from the plane and the
// rectangle of lattice points its radius can reach.
#include <algorithm>
#include <cmath>

#include "Light/VoLight.h"
#include "VoActor.h"

namespace
{
float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// The lattice point of texel (0, 0) and the steps between texels, from the inverse of the
// frame's axes: the texture plane's (U, V) coordinates turned back into world space.
void DeriveLattice(const FTextureInfo& LightMap)
{
    const FCoords& Map = GLight.SurfaceCoords;
    const FCoords Inverse = Map.Inverse();
    const FVector& I1 = Inverse.XAxis;
    const FVector& I2 = Inverse.YAxis;
    const FVector& I3 = Inverse.ZAxis;
    const FVector Pan(LightMap.Pan.X, LightMap.Pan.Y, 0.0f);
    GLight.LatticeBase = Map.Origin + FVector(Dot(I1, Pan), Dot(I2, Pan), Dot(I3, Pan));
    GLight.LatticeStepU = FVector(I1.X, I2.X, I3.X) * LightMap.UScale;
    GLight.LatticeStepV = FVector(I1.Y, I2.Y, I3.Y) * LightMap.VScale;
    GLight.bSurfaceGeometry = 1;
}
}

void LightSurfaceStep(FLightEntry& Entry, FTextureInfo& LightMap, FSceneFrame&)
{
    if (!GLight.bSurfaceGeometry)
        DeriveLattice(LightMap);
    const FCoords& Map = GLight.SurfaceCoords;
    const FVector& Location = Entry.Actor->Location;
    const float D = Dot(Location - Map.Origin, Map.ZAxis);
    Entry.PlaneDistance = std::fabs(D) * Entry.RRadius;
    const double Reach = std::max(0.0, static_cast<double>(Entry.Radius) * Entry.Radius * 1.05 -
                                           static_cast<double>(D) * D);
    const float r = FastSqrt(static_cast<float>(Reach));
    const FVector Q = Location - Map.ZAxis * D - Map.Origin;
    const float u = Dot(Q, Map.XAxis) - LightMap.Pan.X;
    const float v = Dot(Q, Map.YAxis) - LightMap.Pan.Y;
    const float ru = Map.XAxis.Size() * r;
    const float rv = Map.YAxis.Size() * r;
    Entry.MinU = std::max(0, appRoundHalfEven((u - ru) / LightMap.UScale));
    Entry.MaxU = std::min(LightMap.UClamp, appRoundHalfEven((u + ru) / LightMap.UScale));
    Entry.MinV = std::max(0, appRoundHalfEven((v - rv) / LightMap.VScale));
    Entry.MaxV = std::min(LightMap.VClamp, appRoundHalfEven((v + rv) / LightMap.VScale));
}
