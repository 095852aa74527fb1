// The frame's meshes as the renderer draws them, the choice of the lights that shadow an
// actor, its trace record, and the per-vertex shares of those lights.
//
// The colour scale of a mesh record and of the shares is stage 0's colour: it is what turns a
// point's light into vertex colour for the polygons that get records.
#include <algorithm>
#include <cmath>

#include "Trace/VoTrace.h"
#include "VoActor.h"
#include "VoHardwareRenderDevice.h"
#include "VoTransformedPoint.h"

namespace
{
constexpr float SAME_FIRST_VERTEX = 0.0001f; // squared: within 0.01
constexpr float SPECULAR_WEIGHT = 6.0f;

// Exact on purpose of reuse: a record's colours are already multiplied by the scale, so it serves
// only an identical one.
bool SameColorScale(const FPlane& A, const FPlane& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}

float Channel(const FVector& V, int32_t c)
{
    return c == 0 ? V.X : c == 1 ? V.Y : V.Z;
}

// How much of one light reaches a point with unit normal Normal on the plane at Distance:
// diffuse with a wide wrap, plus a specular lobe about the light mirrored in that plane.
float LightShare(const FTraceMeshLight& Light, const FVector& Point, const FVector& Normal, float Distance,
                 float Specular)
{
    const FVector ToLight = Light.Location - Point;
    const float Range = std::sqrt(SizeSquared(ToLight));
    // Written as a negation so that a NaN range leaves here too, along with a light lying on the
    // point, before the divisions below.
    if (!(Range > 0.0f))
        return 0.0f;
    // Runs from 0 for a light straight behind to 2 for one straight ahead. The amount is then 2.5
    // straight ahead, 0.75 at a cosine of 0.5, and 0 for a light side-on.
    const float Wrap = Dot(ToLight, Normal) / Range + 1.0f;
    float Amount = std::max(Wrap * Wrap - 1.5f, 0.0f);
    // The bracket is the light's height above the plane, so taking it off twice puts a light 10
    // above the plane 10 below it. This needs a unit normal.
    const FVector Reflected = Light.Location - Normal * (2.0f * (Dot(Light.Location, Normal) - Distance));
    const float PointSquared = SizeSquared(Point);
    // The eye is at the origin of this space, so the product is positive when the mirrored light
    // lies further along the line of sight. The mirrored light is Range away from a point on the
    // plane, so the division below yields a squared cosine without another root.
    const float Shine = (Dot(Point, Reflected) - PointSquared) * Specular;
    if (Shine > 0.0f && PointSquared > 0.0f)
        Amount += Shine * Shine * SPECULAR_WEIGHT / (PointSquared * Range * Range);
    // Fades linearly to 0 at the radius: at 250 of 1000 it keeps 0.75. The floor of 1 avoids
    // dividing by zero.
    return std::max(Amount * (1.0f - Range / std::max(Light.Radius, 1.0f)), 0.0f);
}
}

void UHardwareRenderDevice::AddTraceMesh(FSceneFrame*, AActor* Actor, FVector* Vertices, int32_t NumVertices,
                                         FTraceTriangle* Triangles, int32_t NumTriangles)
{
    if (!TracedActive || !Locked || !Trace->FrameBegun || NumVertices <= 0 || NumTriangles <= 0 || !Vertices ||
        !Triangles)
        return;
    // An actor's first mesh takes its own index as group and later ones take over the lowest:
    // meshes 3 and 5 of one actor are both group 3.
    int32_t Group = Trace->Meshes.Num();
    for (int32_t i = 0; i < Trace->Meshes.Num(); i++)
    {
        const FTraceMeshInstance& Earlier = Trace->Meshes(i);
        if (Earlier.Actor != Actor)
            continue;
        // The same actor with as many vertices and the same first vertex is taken as the same mesh
        // drawn again, and is not added twice.
        if (Earlier.NumVertices == NumVertices &&
            SizeSquared(Trace->MeshGeometry.Vertices(Earlier.FirstVertex) - Vertices[0]) < SAME_FIRST_VERTEX)
            return;
        Group = std::min(Group, Earlier.Group);
    }
    FTraceGeometry& Geometry = Trace->MeshGeometry;
    FTraceMeshInstance Instance;
    Instance.Actor = Actor;
    Instance.FirstOpaque = Geometry.NumOpaque();
    Instance.FirstMasked = Geometry.NumMasked();
    Instance.Group = Group;
    for (int32_t t = 0; t < NumTriangles; t++)
    {
        const FTraceTriangle& Triangle = Triangles[t];
        if (Triangle.PolyFlags & TraceFlags::MeshSkipped)
            continue;
        // As unsigned, a negative index becomes huge, so one comparison covers both ends of the
        // range.
        const auto Limit = static_cast<uint32_t>(NumVertices);
        if (static_cast<uint32_t>(Triangle.Indices[0]) >= Limit || static_cast<uint32_t>(Triangle.Indices[1]) >= Limit ||
            static_cast<uint32_t>(Triangle.Indices[2]) >= Limit)
            continue;
        if (Triangle.PolyFlags & TraceFlags::Masked)
        {
            const int32_t Mask = FindTraceMask(Triangle.Texture);
            if (Mask < 0)
                continue;
            // Indices stay relative to the mesh's own vertices, unlike those of AddTracePolygon;
            // FirstVertex in the instance tells where these begin.
            for (int32_t k = 0; k < 3; k++)
                Geometry.Masked.AddItem(Triangle.Indices[k]);
            Geometry.MaskedTris.AddItem(FTraceMaskedTriangle{Mask, Triangle.U[0], Triangle.V[0], Triangle.U[1],
                                                             Triangle.V[1], Triangle.U[2], Triangle.V[2]});
            Instance.NumMasked++;
            continue;
        }
        for (int32_t k = 0; k < 3; k++)
            Geometry.Opaque.AddItem(Triangle.Indices[k]);
        Geometry.OpaqueFlags.AddItem(Triangle.PolyFlags);
        Instance.NumOpaque++;
    }
    // Vertices are added only below this test, so a mesh with no usable triangle leaves nothing
    // behind in the geometry.
    if (Instance.NumOpaque == 0 && Instance.NumMasked == 0)
        return;
    Instance.FirstVertex = Geometry.Vertices.Num();
    Instance.NumVertices = NumVertices;
    for (int32_t i = 0; i < NumVertices; i++)
        Geometry.Vertices.AddItem(Vertices[i]);
    Trace->Meshes.AddItem(Instance);
}

// Copies an actor's lights and picks the strongest that the frame also holds. Prepared is set only
// at the end, so after an early return MeshTraceData gives 0.
void UHardwareRenderDevice::SetTraceLights(FSceneFrame* Frame, FTraceMeshLighting* Lighting)
{
    FTraceMeshSelection& Mesh = Trace->Mesh;
    Mesh.Prepared = 0;
    Mesh.Address = 0;
    if (!Lighting || !Lighting->Actor || !Locked || !Trace->FrameBegun || !Frame)
        return;
    Mesh.Lighting = *Lighting;
    // The lights are copied to Mesh.Lights, so the caller's array is not kept.
    Mesh.Lighting.Lights = nullptr;
    Mesh.Lights.Empty(std::max(Lighting->NumLights, 0));
    for (int32_t i = 0; i < Lighting->NumLights && Lighting->Lights; i++)
        Mesh.Lights.AddItem(Lighting->Lights[i]);
    Mesh.Lighting.NumLights = Mesh.Lights.Num();

    TStrongest<MAX_TRACE_MESH_LIGHTS> Chosen;
    const FVector ActorLocation = Lighting->Actor->Location;
    for (int32_t i = 0; i < Mesh.Lights.Num(); i++)
    {
        // A light missing from the frame's list cannot be chosen, but it stays in Mesh.Lights and
        // still counts in SetVertexShares.
        const int32_t* FrameLight = Trace->LightIndex.Find(Mesh.Lights(i).Actor);
        if (!FrameLight)
            continue;
        const FTraceLightInfo& Light = Trace->Lights(*FrameLight);
        const float Brightest = MaxChannel(Mesh.Lights(i).Color);
        if (!(Brightest > 0.0f) || !(Light.Radius > 0.0f))
            continue;
        const float Distance = std::sqrt(SizeSquared(ActorLocation - Light.Location));
        // Offers the index into Mesh.Lights, not the frame's. Brightness 1 at 500 of a radius of
        // 1000 scores 0.5; far outside the radius it still scores 0.01.
        Chosen.Offer(LightStrength(Brightest, Distance, Light.Radius), i);
    }
    Mesh.NumChosen = Chosen.Count;
    Mesh.Info = FTraceMeshInfo();
    Mesh.Info.NumLights = Chosen.Count;
    for (int32_t k = 0; k < Chosen.Count; k++)
    {
        Mesh.ChosenEntry[k] = Chosen.Entry[k];
        // Find cannot fail here, since each chosen entry passed the same lookup above.
        Mesh.Info.Lights[k] = *Trace->LightIndex.Find(Mesh.Lights(Chosen.Entry[k]).Actor);
    }
    // Ambient occlusion needs the record even when no light was chosen.
    if (Chosen.Count == 0 && !RayTracedAO)
        return;
    Mesh.Info.View = FTraceView::Of(*Frame);
    Mesh.Info.Group = -1;
    // All meshes of an actor share one group, so the first match is enough. The group stays -1
    // unless AddTraceMesh has already added the actor this frame.
    for (int32_t i = 0; i < Trace->Meshes.Num() && Mesh.Info.Group < 0; i++)
    {
        if (Trace->Meshes(i).Actor == Lighting->Actor)
            Mesh.Info.Group = Trace->Meshes(i).Group;
    }
    Mesh.Prepared = 1;
}

uint64_t UHardwareRenderDevice::MeshTraceData(uint32_t PolyFlags)
{
    FTraceMeshSelection& Mesh = Trace->Mesh;
    if (!Mesh.Prepared || !Locked || (PolyFlags & TraceFlags::MeshUnrecorded) ||
        RenderState.TextureMode == TEXMODE_Untextured)
        return 0;
    const FPlane& Scale = RenderState.Stages[0].Color;
    // Only the latest record is kept for reuse, so a change of stage colour makes a new one. An
    // address of 0 is not reused, and the next call tries again.
    if (Mesh.Address && SameColorScale(Scale, Mesh.AddressScale))
        return Mesh.Address;
    for (int32_t k = 0; k < Mesh.NumChosen; k++)
    {
        const FTraceMeshLight& Light = Mesh.Lights(Mesh.ChosenEntry[k]);
        // The fourth component carries the NoBounce mark beside the scaled colour.
        Mesh.Info.Colors[k] = FPlane(Light.Color.X * Scale.X, Light.Color.Y * Scale.Y, Light.Color.Z * Scale.Z,
                                     Light.NoBounce ? 1.0f : 0.0f);
    }
    const FVector Bounce = Trace->BounceOf(Mesh.Lighting.Actor->Region.ZoneNumber);
    Mesh.Info.Bounce = RayTracedBounce > 0.0f ? FVector(RayTracedBounce * Bounce.X * Scale.X,
                                                        RayTracedBounce * Bounce.Y * Scale.Y,
                                                        RayTracedBounce * Bounce.Z * Scale.Z)
                                              : FVector();
    Mesh.AddressScale = Scale;
    Mesh.Address = BackendMeshTraceData(Mesh.Info);
    return Mesh.Address;
}

// Splits the point's light between the chosen lights, whose shares are stored per slot, and a
// remainder in TraceShort. A point without a normal leaves the vertex unchanged.
void UHardwareRenderDevice::SetVertexShares(FHardwareVertex& Vertex, const FTransVertex& Point) const
{
    const FTraceMeshSelection& Mesh = Trace->Mesh;
    const FVector NormalVector(Point.Normal.X, Point.Normal.Y, Point.Normal.Z);
    const float Length = std::sqrt(SizeSquared(NormalVector));
    if (!(Length > 0.0f))
        return;
    const FVector Normal(NormalVector.X / Length, NormalVector.Y / Length, NormalVector.Z / Length);
    // Normal and distance are divided by the same length, which keeps the plane: (0, 0, 2) with 10
    // becomes (0, 0, 1) with 5.
    const float Distance = Point.Normal.W / Length;
    const FTraceMeshLighting& Lighting = Mesh.Lighting;
    FVector Total, Gone;
    for (int32_t i = 0; i < Mesh.Lights.Num(); i++)
    {
        const FTraceMeshLight& Light = Mesh.Lights(i);
        const float Share = LightShare(Light, Point.ViewPoint, Normal, Distance, Lighting.Specular);
        Total = Total + Light.Color * Share;
        int32_t Chosen = -1;
        // Finds the light's slot in the record, so that TraceShares[k] belongs to Info.Colors[k].
        // Lights without a slot that are marked NoBounce gather in Gone.
        for (int32_t k = 0; k < Mesh.NumChosen; k++)
            Chosen = Mesh.ChosenEntry[k] == i ? k : Chosen;
        if (Chosen >= 0)
            Vertex.TraceShares[Chosen] = Share * Lighting.Scale;
        else if (Light.NoBounce)
            Gone = Gone + Light.Color * Share;
    }
    const FPlane& Scale = RenderState.Stages[0].Color;
    float GoneMost = 0.0f;
    for (int32_t c = 0; c < 3; c++)
    {
        // What the lights and ambient add up to beyond the point's own light. With scales of 1, a
        // total of 1.25, ambient 0.25 and point light 1.0 give 0.5; a loss of 0.2 then leaves 0.3.
        const float Lit = Lighting.Scale * Channel(Total, c) + Channel(Lighting.Ambient, c) - Channel(Point.Light, c);
        const float Lost = Lighting.Scale * Channel(Gone, c);
        // Only Lit is held at 0 or above before the loss comes off, so the result may be negative.
        Vertex.TraceShort[c] = (std::max(Lit, 0.0f) - Lost) * Channel(Scale, c);
        GoneMost = std::max(GoneMost, Lost * Channel(Scale, c));
    }
    Vertex.TraceShort[3] = GoneMost;
}
