// The volumetric fog map of a surface: per lattice point the colour and opacity of the light
// volumes the ray from the eye to the point passes through, far volumes first, each nearer one
// laid over what is behind it. Rebuilt on every call, on GMem.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Light/VoLight.h"
#include "VoModel.h"
#include "VoSceneFrame.h"
#include "View/VoView.h"

namespace
{
// Whether the last ray tested missed its volume: only picks which of two equivalent tests runs
// first.
UBOOL GFogMissed = 0;

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// The density integral of a volume along the ray: (a - x'^2) x' with x' = x / radius.
float DensityAt(const FLightEntry& Entry, float a, float x)
{
    const float Scaled = x * Entry.RVolRadius;
    return (a - Scaled * Scaled) * Scaled;
}

// Far volumes first: the larger view depth comes first.
bool FartherFirst(const FLightEntry* A, const FLightEntry* B)
{
    return A->Location.Z > B->Location.Z;
}

// The view-space lattice: its first point and the steps between texels, as directions.
void ViewLattice(const FSceneFrame& Frame, FVector& P0, FVector& DU, FVector& DV)
{
    const FCoords& View = Frame.WorldToView;
    P0 = GLight.LatticeBase.TransformPointBy(View);
    DU = ViewDirectionOf(GLight.LatticeStepU, View);
    DV = ViewDirectionOf(GLight.LatticeStepV, View);
}

uint8_t Capped(int32_t Value)
{
    return static_cast<uint8_t>(std::min(127, Value));
}

// One volume over the fog texels: the first writes every texel, later ones blend over.
void LayVolume(const FLightEntry& Entry, const FTextureInfo& FogMap, const FVector& P0, const FVector& DU,
               const FVector& DV, FColor* Texels, bool First)
{
    FVector RowStart = P0;
    for (int32_t v = 0; v < FogMap.VClamp; v++, RowStart = RowStart + DV)
    {
        FVector P = RowStart;
        FColor* Row = Texels + v * FogMap.USize;
        for (int32_t u = 0; u < FogMap.UClamp; u++, P = P + DU)
        {
            const float m = VolumeFogDensity(Entry, P);
            if (!First && m == 0.0f)
                continue;
            const FColor& c = Entry.VolPalette[appRoundHalfEven(m * 255.0f)];
            if (First)
            {
                Row[u] = c;
                continue;
            }
            FColor& Old = Row[u];
            Old = FColor(Capped(c.R + FogBlendTable[c.A][Old.R]), Capped(c.G + FogBlendTable[c.A][Old.G]),
                         Capped(c.B + FogBlendTable[c.A][Old.B]), Capped(Old.A + c.A));
        }
    }
}
}

float VolumeFogDensity(const FLightEntry& Entry, const FVector& P)
{
    const FVector& L = Entry.Location;
    const float DotPL = Dot(P, L);
    if (!Entry.VolInside && std::signbit(DotPL))
        return 0.0f;
    const float P2 = Dot(P, P);
    if (GFogMissed && P2 * Entry.LocationSizeSquared - DotPL * DotPL > P2 * Entry.VolRadiusSquared)
        return 0.0f;
    const float E2 = Entry.LocationSizeSquared - DotPL * DotPL / P2;
    GFogMissed = E2 > Entry.VolRadiusSquared;
    if (GFogMissed)
        return 0.0f;
    const float Length = FastSqrt(P2);
    const float t = DotPL / Length;
    const float h = FastSqrt(Entry.VolRadiusSquared - E2);
    const float a = 3.0f - 3.0f * E2 * Entry.RVolRadiusSquared;
    float m;
    if (t > h && -h > t - Length)
        m = 2.0f * Entry.VolBrightness * DensityAt(Entry, a, h);
    else
    {
        const float Hi = t > h ? h : t;
        const float Lo = t > h ? t - Length : std::max(-h, t - Length);
        if (Lo >= Hi)
            return 0.0f;
        m = Entry.VolBrightness * (DensityAt(Entry, a, Hi) - DensityAt(Entry, a, Lo));
    }
    return std::clamp(m, 0.0f, 1.0f);
}

UBOOL BuildFogMap(FSceneFrame& Frame, FTextureInfo& FogMap)
{
    GLight.LastVolumetric = GLight.VolumetricList;
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (!Entry->IsVolumetric)
            continue;
        Entry->ComputeFromActor(&FogMap, &Frame);
        *GLight.LastVolumetric++ = Entry;
    }
    if (GLight.LastVolumetric == GLight.VolumetricList)
        return 0;
    std::stable_sort(GLight.VolumetricList, GLight.LastVolumetric, FartherFirst);
    const int64_t TexelBytes = 4 * static_cast<int64_t>(FogMap.USize) * FogMap.VSize;
    uint8_t* Block = GMem.PushBytes(static_cast<int32_t>(4 + TexelBytes), 8);
    FogMap.MaxColor = reinterpret_cast<FColor*>(Block);
    *FogMap.MaxColor = FColor(0xFF, 0xFF, 0xFF, 0xFF);
    auto* Texels = reinterpret_cast<FColor*>(Block + 4);
    std::memset(Block + 4, 0, static_cast<size_t>(TexelBytes));
    FogMap.Mips[0]->DataPtr = reinterpret_cast<uint8_t*>(Texels);
    FVector P0, DU, DV;
    ViewLattice(Frame, P0, DU, DV);
    for (FLightEntry** Entry = GLight.VolumetricList; Entry < GLight.LastVolumetric; Entry++)
        LayVolume(**Entry, FogMap, P0, DU, DV, Texels, Entry == GLight.VolumetricList);
    return 1;
}
