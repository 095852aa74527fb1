// The traced scene's level part: the BSP's triangles (points shared between nodes), the
// movers' polygons in brush-local coordinates and their transforms each frame.
#include <algorithm>

#include "Trace/VoTrace.h"
#include "VoBrushClasses.h"
#include "VoHardwareRenderDevice.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"
#include "VoPolys.h"
#include "VoSceneFrame.h"

namespace
{
// A level actor whose brush the scene traces as a mover.
AMover* TracedMoverOf(AActor* Actor)
{
    // Cast gives null for a brush that is not a mover, so callers need only test the result.
    if (!Actor || Actor->bDeleteMe || !Actor->Brush || Actor->bStatic || !Actor->IsA(ABrush::StaticClass()))
        return nullptr;
    return Cast<AMover>(Actor);
}

// Used to keep tracked surfaces out of the BSP part, as movers enter the scene from their own
// polygons. A level without a tracker has no such surfaces.
bool IsDynamicSurface(ULevel& Level, int32_t Surf)
{
    return Level.BrushTracker && Level.BrushTracker->IsDynamicSurface(Surf);
}

// Rows of the brush-local to world transform: the frame's axes, the fourth column the
// location less each row's part of the pre-pivot.
void SetMoverTransform(FTraceMover& Mover)
{
    AMover& Actor = *Mover.Actor;
    // Scaling and rotation do not commute, so the order of post scale, rotation and main scale
    // must stay as it is.
    FCoords Frame = GMath.UnitCoords.DivideByScale(Actor.PostScale) * Actor.Rotation;
    Frame = Frame.DivideByScale(Actor.MainScale);
    const FVector Rows[3] = {Frame.XAxis, Frame.YAxis, Frame.ZAxis};
    const float Location[3] = {Actor.Location.X, Actor.Location.Y, Actor.Location.Z};
    for (int32_t r = 0; r < 3; r++)
    {
        Mover.Transform[r][0] = Rows[r].X;
        Mover.Transform[r][1] = Rows[r].Y;
        Mover.Transform[r][2] = Rows[r].Z;
        // Folding the pre-pivot in here saves subtracting it from each vertex. With unit axes,
        // location 100 and pre-pivot 16 the column is 84, so a vertex at 16 lands on 100.
        Mover.Transform[r][3] = Location[r] - Dot(Rows[r], Actor.PrePivot);
    }
}
}

// Keeps the arrays' capacity for refilling each frame, unlike EmptyLevelPart, which replaces the
// geometry with a new one.
void FTraceGeometry::Reset()
{
    Vertices.Empty(Vertices.Max());
    Opaque.Empty(Opaque.Max());
    OpaqueFlags.Empty(OpaqueFlags.Max());
    Masked.Empty(Masked.Max());
    MaskedTris.Empty(MaskedTris.Max());
}

// Callers may pass any zone number: one out of range, or a level whose bounce light has not been
// computed, gives the default vector.
FVector FTracedScene::BounceOf(int32_t Zone) const
{
    if (!Level || BounceLevel != Level || Zone < 0 || Zone >= MAX_BOUNCE_ZONES)
        return FVector();
    return BounceColors[Zone];
}

// Masks and MaskIndex must go together with the geometry, because the map and the masked triangles
// hold indices into Masks. Clearing BounceLevel makes SetTraceLevel compute the bounce light
// again. Level itself is left to the caller.
void FTracedScene::EmptyLevelPart()
{
    LevelGeometry = FTraceGeometry();
    Movers.Empty();
    Masks.Empty();
    MaskIndex.Empty();
    FirstFrameLogged = 0;
    BounceLevel = nullptr;
}

int32_t FTracedScene::ShownMovers() const
{
    int32_t Shown = 0;
    for (int32_t i = 0; i < Movers.Num(); i++)
        Shown += Movers(i).Shown ? 1 : 0;
    return Shown;
}

FTraceView FTraceView::Of(const FSceneFrame& Frame)
{
    FTraceView View;
    // The eye is the origin of the frame's own coordinate system; the inverse system's origin
    // is that point seen from the view, not the eye.
    View.Origin = Frame.WorldToView.Origin;
    const FCoords& Inverse = Frame.ViewToWorld;
    // These three are the columns of the inverse axes: where a unit step along the view's X, Y and
    // Z leads in world space.
    View.ScreenX = FVector(Inverse.XAxis.X, Inverse.YAxis.X, Inverse.ZAxis.X);
    View.ScreenY = FVector(Inverse.XAxis.Y, Inverse.YAxis.Y, Inverse.ZAxis.Y);
    View.ViewZ = FVector(Inverse.XAxis.Z, Inverse.YAxis.Z, Inverse.ZAxis.Z);
    // The centre is in pixels of the whole target: a view starting at 100 and 800 wide has its
    // centre at 500.
    View.CentreX = static_cast<float>(Frame.OriginX) + Frame.FloatX * 0.5f;
    View.CentreY = static_cast<float>(Frame.OriginY) + Frame.FloatY * 0.5f;
    View.Perspective = Frame.Projection.Z;
    View.OffsetX = Frame.OriginX;
    View.OffsetY = Frame.OriginY;
    View.Width = Frame.X;
    View.Height = Frame.Y;
    return View;
}

// Splits a convex polygon into a fan round its first vertex. Indices must refer to vertices
// already in Geometry. Opaque triangles keep their PolyFlags; masked ones keep a mask index and
// texture coordinates instead.
void UHardwareRenderDevice::AddTracePolygon(FTraceGeometry& Geometry, const int32_t* Indices, int32_t Count,
                                            uint32_t PolyFlags, UTexture* Texture, const FVector& Base,
                                            const FVector& AxisU, const FVector& AxisV, float PanU, float PanV)
{
    // U and V below have room for this many; vertices beyond it are dropped.
    Count = std::min(Count, MAX_BSP_TRACE_VERTICES);
    if (!(PolyFlags & TraceFlags::Masked))
    {
        // Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4; fewer than three give none.
        for (int32_t i = 2; i < Count; i++)
        {
            Geometry.Opaque.AddItem(Indices[0]);
            Geometry.Opaque.AddItem(Indices[i - 1]);
            Geometry.Opaque.AddItem(Indices[i]);
            // One entry for three indices, so the flags of triangle t stand at t.
            Geometry.OpaqueFlags.AddItem(PolyFlags);
        }
        return;
    }
    const int32_t Mask = FindTraceMask(Texture);
    if (Mask < 0)
        return;
    // Taken only after FindTraceMask, which may add to Masks and so move its entries.
    const FTraceMaskTexture& Record = Trace->Masks(Mask);
    float U[MAX_BSP_TRACE_VERTICES], V[MAX_BSP_TRACE_VERTICES];
    for (int32_t i = 0; i < Count; i++)
    {
        const FVector Offset = Geometry.Vertices(Indices[i]) - Base;
        // Texels along the axis plus the pan, divided by the mapping size, so 1.0 is one repeat of
        // the texture: an offset of 100 with a pan of 28 over 256 gives 0.5.
        U[i] = (Dot(Offset, AxisU) + PanU) / Record.UMapping;
        V[i] = (Dot(Offset, AxisV) + PanV) / Record.VMapping;
    }
    for (int32_t i = 2; i < Count; i++)
    {
        Geometry.Masked.AddItem(Indices[0]);
        Geometry.Masked.AddItem(Indices[i - 1]);
        Geometry.Masked.AddItem(Indices[i]);
        Geometry.MaskedTris.AddItem(FTraceMaskedTriangle{Mask, U[0], V[0], U[i - 1], V[i - 1], U[i], V[i]});
    }
}

// Replaces the whole level part. Level is set first, as EmptyLevelPart does not change it, and
// movers are added after the emptying so that the masks they request survive.
void UHardwareRenderDevice::BuildTraceLevel(ULevel* Level)
{
    Trace->Level = Level;
    Trace->Generation++;
    Trace->EmptyLevelPart();

    UModel* Model = Level->Model;
    if (Model)
    {
        TArray<int32_t> LevelVertexOf;
        LevelVertexOf.AddZeroed(Model->Points.Num());
        // Zero is a valid vertex index, so a point not yet added is marked with -1.
        for (int32_t i = 0; i < LevelVertexOf.Num(); i++)
            LevelVertexOf(i) = -1;
        FTraceGeometry& Geometry = Trace->LevelGeometry;
        for (int32_t n = 0; n < Model->Nodes.Num(); n++)
        {
            const FBspNode& Node = Model->Nodes(n);
            if (Node.NumVertices < 3 || Node.Surf < 0 || Node.Surf >= Model->Surfs.Num() ||
                IsDynamicSurface(*Level, Node.Surf))
                continue;
            const FBspSurf& Surf = Model->Surfs(Node.Surf);
            if (Surf.PolyFlags & TraceFlags::SceneSkipped)
                continue;
            const int32_t Count = std::min<int32_t>(Node.NumVertices, MAX_BSP_TRACE_VERTICES);
            int32_t Indices[MAX_BSP_TRACE_VERTICES];
            for (int32_t i = 0; i < Count; i++)
            {
                const int32_t Point = Model->Verts(Node.VertPool + i).PointIndex;
                // The first node to use a point adds it and later nodes reuse its index, so a
                // corner shared by four nodes is stored once.
                if (LevelVertexOf(Point) < 0)
                    LevelVertexOf(Point) = Geometry.Vertices.AddItem(Model->Points(Point));
                Indices[i] = LevelVertexOf(Point);
            }
            AddTracePolygon(Geometry, Indices, Count, Surf.PolyFlags, Surf.Texture, Model->Points(Surf.BasePoint),
                            Model->Vectors(Surf.TextureU), Model->Vectors(Surf.TextureV), Surf.PanU, Surf.PanV);
        }
    }
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        // Hidden movers are added too; UpdateTraceMovers decides each frame which are shown.
        if (AMover* Mover = TracedMoverOf(Level->Actors(i)))
            AddTraceMover(Mover);
    }
    int32_t MoverOpaque = 0, MoverMasked = 0;
    for (int32_t i = 0; i < Trace->Movers.Num(); i++)
    {
        MoverOpaque += Trace->Movers(i).Geometry.NumOpaque();
        MoverMasked += Trace->Movers(i).Geometry.NumMasked();
    }
    GLog->Logf(NAME_Init,
               "%s: ray-traced shadows' scene for %s: %i triangles of Bsp and %i masked, %i movers with %i and %i "
               "masked, %i masked textures",
               BackendName(), Level->GetPathText(), Trace->LevelGeometry.NumOpaque(), Trace->LevelGeometry.NumMasked(),
               Trace->Movers.Num(), MoverOpaque, MoverMasked, Trace->Masks.Num());
}

void UHardwareRenderDevice::AddTraceMover(AMover* Actor)
{
    // The record is added even when the brush has no polygons, so that UpdateTraceMovers finds it
    // next time instead of adding another. The reference holds throughout, since nothing below
    // adds to Movers.
    FTraceMover& Mover = *new (Trace->Movers) FTraceMover();
    Mover.Actor = Actor;
    Mover.Brush = Actor->Brush;
    UPolys* Polys = Actor->Brush->Polys;
    if (!Polys)
        return;
    FTraceGeometry& Geometry = Mover.Geometry;
    for (int32_t p = 0; p < Polys->Polygons.Num(); p++)
    {
        const FPoly& Poly = Polys->Polygons(p);
        if (Poly.NumVertices <= 2 || (Poly.PolyFlags & TraceFlags::SceneSkipped))
            continue;
        const int32_t Count = std::min(Poly.NumVertices, MAX_MOVER_TRACE_VERTICES);
        int32_t Indices[MAX_MOVER_TRACE_VERTICES];
        // Vertices stay in brush-local coordinates and are not shared between polygons; a moving
        // brush changes only its transform, never this geometry.
        for (int32_t i = 0; i < Count; i++)
            Indices[i] = Geometry.Vertices.AddItem(Poly.Vertices[i]);
        AddTracePolygon(Geometry, Indices, Count, Poly.PolyFlags, Poly.Texture, Poly.Base, Poly.TextureU,
                        Poly.TextureV, Poly.PanU, Poly.PanV);
    }
}

// Matches the level's current actors to the records. Shown is cleared first, so a record whose
// actor is gone or no longer qualifies stays in the list unshown.
void UHardwareRenderDevice::UpdateTraceMovers()
{
    for (int32_t i = 0; i < Trace->Movers.Num(); i++)
        Trace->Movers(i).Shown = 0;
    ULevel& Level = *Trace->Level;
    for (int32_t a = 0; a < Level.Actors.Num(); a++)
    {
        AMover* Actor = TracedMoverOf(Level.Actors(a));
        if (!Actor)
            continue;
        int32_t Found = -1;
        for (int32_t i = 0; i < Trace->Movers.Num() && Found < 0; i++)
        {
            // The brush is compared as well, so a mover given another brush gets a new record and
            // the old one stays unshown.
            if (Trace->Movers(i).Actor == Actor && Trace->Movers(i).Brush == Actor->Brush)
                Found = i;
        }
        // Reached by movers that appeared after the level was built.
        if (Found < 0)
        {
            Found = Trace->Movers.Num();
            AddTraceMover(Actor);
        }
        // Fetched by index after the possible AddTraceMover, which may move the array's entries.
        FTraceMover& Mover = Trace->Movers(Found);
        SetMoverTransform(Mover);
        Mover.Shown = !Actor->bHidden && (Mover.Geometry.NumOpaque() > 0 || Mover.Geometry.NumMasked() > 0);
    }
}
