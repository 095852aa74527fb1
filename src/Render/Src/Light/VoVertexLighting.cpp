// Per-vertex light and volumetric fog of the actor that SetupForActor chose lights for: a
// diffuse term with a soft wrap and a specular glint, faded by distance, over the zone's
// ambient light; and the fog the eye's ray gathers through the light volumes it crosses.
// Distances come from the fast square-root table; the precisions of each step are fixed so that
// every platform lights a vertex alike.
#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "CoreGlobals.h"
#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"

namespace
{
constexpr uint32_t PF_FullAmbient = 0x00400000;
constexpr uint32_t PF_EditorHighlight = 0x02000000;
constexpr uint32_t PF_VolumetricLit = 0x40000000;
constexpr uint8_t EFFECT_MODULATE = 20;

// max(0, X) as one instruction: whether a vertex faces a light follows its normal, which no
// branch predictor follows. A NaN gives 0, as std::max(0, X) does.
double NonNegative(double X)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(X), _mm_setzero_pd()));
}

float NonNegative(float X)
{
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(X), _mm_setzero_ps()));
}

float Dot3(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// The light one entry lays on a vertex at P with unit normal N (NdotP = N . P). A vertex on
// the light itself gets nothing: its direction to the light is undefined.
float EntryIntensity(const FLightEntry& Entry, const FVector& P, const FVector& N, float NdotP, float Specular)
{
    const FVector L = Entry.Location;
    const FVector V = L - P;
    const float DistSquared = Dot3(V, V);
    if (!(DistSquared > 0.0f))
        return 0.0f;
    const float Dist = FastSqrt(DistSquared);
    const float A = Dot3(N, V);
    const double Wrap = static_cast<double>(A / Dist) + 1.0;
    double Diffuse = NonNegative(Wrap * Wrap - 1.5);
    if (Specular != 0.0f) // a glint of 0 is never above 0: most actors skip its products
    {
        const float K = 2.0f * (Dot3(N, L) - NdotP);
        const FVector Mirrored = L - N * K;
        const float PSquared = Dot3(P, P);
        const float Glint = (Dot3(P, Mirrored) - PSquared) * Specular;
        if (Glint > 0.0f && PSquared > 0.0f)
            Diffuse += 6.0 * Glint * Glint / (static_cast<double>(DistSquared) * PSquared);
    }
    return static_cast<float>((1.0 - static_cast<double>(Dist) * Entry.RRadius) * Diffuse);
}
}

// Called once a vertex: the mesh draw times its whole vertex loop into MeshLightTime, so that
// two counter reads a call do not cost more than the light itself.
FPlane FLightManager::LightVertex(FPlane& Out, const FTransVertex& Vertex, uint32_t PolyFlags)
{
    FVector Sum(0.0f, 0.0f, 0.0f);
    if (PolyFlags & PF_FullAmbient)
        Sum = FVector(0.5f, 0.5f, 0.5f);
    else
    {
        GRenderStats.VertLights += static_cast<int32_t>(GLight.LastLight - GLight.LightList);
        const FVector& P = Vertex.ViewPoint;
        const FVector N(Vertex.Normal.X, Vertex.Normal.Y, Vertex.Normal.Z);
        const float Specular = GLight.Actor->Specular;
        const FLightEntry* Darkening = nullptr;
        for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
        {
            if (Entry->Actor->LightEffect == EFFECT_MODULATE)
            {
                Darkening = Entry;
                continue;
            }
            if (Entry->Opt == 3)
                continue;
            const float H = NonNegative(EntryIntensity(*Entry, P, N, Vertex.Normal.W, Specular));
            Sum = Sum + FVector(Entry->Color.X, Entry->Color.Y, Entry->Color.Z) * H;
        }
        if (Darkening)
        {
            const float R = Darkening->Radius;
            Sum = P.Z > R ? FVector(0.0f, 0.0f, 0.0f) : Sum * ((R - P.Z) / R);
        }
    }
    const float Glow = static_cast<float>(GLight.ActorScaleGlow * 1.4);
    const float Cap = GLight.Unclamped ? 2.0f : 1.0f;
    Out = FPlane(std::min(Cap, Sum.X * Glow + GLight.AmbientColor.X), std::min(Cap, Sum.Y * Glow + GLight.AmbientColor.Y),
                 std::min(Cap, Sum.Z * Glow + GLight.AmbientColor.Z), 0.0f);
    if ((PolyFlags & PF_EditorHighlight) && GIsEditor)
        Out = FPlane(Out.X * 0.5f + 0.5f, Out.Y * 0.5f + 0.5f, Out.Z * 0.5f + 0.5f, 0.0f);
    return Out;
}

// A point at the eye has no ray and gathers no fog. Timed by the mesh draw, as LightVertex is.
FPlane FLightManager::FogVertex(FPlane& Out, const FVector& Point, uint32_t PolyFlags)
{
    Out = FPlane(0.0f, 0.0f, 0.0f, 0.0f);
    const float P2 = Dot3(Point, Point);
    if (!(PolyFlags & PF_VolumetricLit) || !(P2 > 0.0f))
        return Out;
    for (FLightEntry* const* It = GLight.VolumetricList; It < GLight.LastVolumetric; It++)
    {
        const FLightEntry& Entry = **It;
        const float M = 2.0f * VolumeFogDensity(Entry, Point);
        if (!(M > 0.0f))
            continue;
        const float Alpha = std::min(1.0f, M * Entry.VolColor.W);
        Out.X = std::min(1.0f, M * Entry.VolColor.X + (1.0f - Alpha) * Out.X);
        Out.Y = std::min(1.0f, M * Entry.VolColor.Y + (1.0f - Alpha) * Out.Y);
        Out.Z = std::min(1.0f, M * Entry.VolColor.Z + (1.0f - Alpha) * Out.Z);
        Out.W = std::min(1.0f, Alpha + Out.W);
    }
    return Out;
}
