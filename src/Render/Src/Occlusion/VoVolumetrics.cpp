// Volumetric lights: which lights' volume spheres reach into the view of a leaf, and whether a
// light's sphere reaches a visible polygon, by the planes through the eye along its edges.
#include <cmath>
#include <new>

#include "State/VoRenderMemory.h"
#include "VoActor.h"
#include "VoOcclusion.h"

namespace
{
// The reach of a light's volume: (VolumeRadius + 1) * 25.
float VolumeReach(const AActor& Light)
{
    return (static_cast<float>(Light.VolumeRadius) + 1.0f) * 25.0f;
}

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

// Whether a light's sphere of radius Reach holds the eye or reaches inside all four side planes.
bool ReachesView(const FSceneFrame& Frame, const FVector& Location, float Reach)
{
    const FVector ToEye = Location - Frame.WorldToView.Origin;
    if (Dot(ToEye, ToEye) <= Reach * Reach)
        return true;
    for (const FPlane& Side : Frame.SidePlanes)
    {
        if (Dot(Location, Side) - Side.W < -Reach)
            return false;
    }
    return true;
}

void PushVolumetric(URender& Render, const FVector& ViewLocation, AActor* Light)
{
    Render.VolumetricLights = new (GRenderItemStack.PushBytes(sizeof(FVolumetricLink), 8))
        FVolumetricLink{ViewLocation, Light, Render.VolumetricLights, 1};
}
}

// One plane a clipped edge; a polygon has at most MAX_CLIP_POINTS points, so as many planes.
int32_t ComputeEdgePlanes(FTransformedPoint* const* Points, int32_t NumPts, FPlane* Planes)
{
    int32_t Count = 0;
    for (int32_t i = 0, Previous = NumPts - 1; i < NumPts && Count < MAX_CLIP_POINTS; Previous = i++)
    {
        const FVector Normal = Cross(Points[i]->ViewPoint, Points[Previous]->ViewPoint);
        const float SizeSquared = Dot(Normal, Normal);
        const float Scale = SizeSquared > 0.0f ? 1.0f / std::sqrt(SizeSquared) : 0.0f;
        Planes[Count++] = FPlane(Normal * Scale, 0.0f);
    }
    return Count;
}

bool FVolumetricLink::TouchesPolygon(const FPlane* Planes, int32_t NumPlanes) const
{
    const float Reach = VolumeReach(*Light);
    for (int32_t i = 0; i < NumPlanes; i++)
    {
        if (!(Dot(Planes[i], ViewLocation) <= Reach))
            return false;
    }
    return true;
}

void URender::AddLeafVolumetrics(FSceneFrame* Frame, UModel* Model, int32_t Leaf)
{
    const int32_t Stamp = static_cast<int32_t>(GTraversalStamp);
    const int32_t Start = Model->Leaves(Leaf).ViewLights;
    for (int32_t i = Start; i != -1 && i < Model->Lights.Num() && Model->Lights(i); i++)
    {
        AActor* Light = Model->Lights(i);
        if (Light->LightingTag == Stamp)
            continue;
        Light->LightingTag = Stamp;
        if (ReachesView(*Frame, Light->Location, VolumeReach(*Light)))
            PushVolumetric(*this, Light->Location.TransformPointBy(Frame->WorldToView), Light);
    }
    if (!GLeafLights || Leaf >= GLeafLightsMax)
        return;
    for (const FVolumetricLink* Link = GLeafLights[Leaf]; Link; Link = Link->Next)
    {
        if (!Link->InVolume || Link->Light->LightingTag == Stamp)
            continue;
        Link->Light->LightingTag = Stamp;
        PushVolumetric(*this, Link->ViewLocation, Link->Light);
    }
}
