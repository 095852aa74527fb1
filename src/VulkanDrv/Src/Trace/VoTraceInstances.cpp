// The top level's instance list and the custom indices by which the shading tells kinds and
// actors apart.
#include "Trace/VoTraceTables.h"

// Kind has its low 20 bits clear, so the sum can't disturb it while Index fits: Mover with 5 gives
// 0x100005. Index 0x100000 would turn a mover's number into a mesh's, hence None.
uint32_t TraceCustomIndex(uint32_t Kind, int32_t Index)
{
    if (Index < 0 || static_cast<uint32_t>(Index) > TraceKind::IndexBits)
        return TraceKind::None;
    return Kind + static_cast<uint32_t>(Index);
}

uint32_t MaskedGeometryIndex(int32_t NumOpaque, int32_t NumMasked)
{
    if (NumMasked <= 0)
        return TraceKind::None;
    return NumOpaque > 0 ? 1 : 0;
}

namespace
{
// NumOpaque serves just to place the masked geometry. Tris is borrowed from the scene, so a plan
// is valid while the scene's triangle arrays stay unchanged.
FTraceInstancePlan PlanOf(ETraceSource Source, int32_t Index, uint32_t CustomIndex, uint8_t Mask, int32_t NumOpaque,
                          const FTraceMaskedTriangle* Tris, int32_t NumTris)
{
    FTraceInstancePlan Plan;
    Plan.Source = Source;
    Plan.Index = Index;
    Plan.CustomIndex = CustomIndex;
    Plan.Mask = Mask;
    Plan.Geometry = MaskedGeometryIndex(NumOpaque, NumTris);
    Plan.Tris = NumTris > 0 ? Tris : nullptr;
    Plan.NumTris = NumTris > 0 ? NumTris : 0;
    return Plan;
}
}

void PlanTraceInstances(const FTracedScene& Scene, const TArray<uint8_t>& MoverBuilt, TArray<FTraceInstancePlan>& Out)
{
    Out.Empty(Scene.Movers.Num() + Scene.Meshes.Num() + 2);
    const FTraceGeometry& Level = Scene.LevelGeometry;
    // Custom indices 0 and 1 lie below both kinds, so neither can equal a light's or surface's
    // Ignore value.
    if (Level.NumOpaque() > 0)
        Out.AddItem(PlanOf(ETraceSource::LevelOpaque, 0, 0, TraceMask::LevelOpaque, Level.NumOpaque(), nullptr, 0));
    // The masked level is a structure of its own, so it passes 0 opaque triangles and its geometry
    // index becomes 0.
    if (Level.NumMasked() > 0)
        Out.AddItem(PlanOf(ETraceSource::LevelMasked, 0, 1, TraceMask::LevelMasked, 0, &Level.MaskedTris(0),
                           Level.NumMasked()));
    for (int32_t i = 0; i < Scene.Movers.Num(); i++)
    {
        const FTraceMover& Mover = Scene.Movers(i);
        const uint32_t Id = TraceCustomIndex(TraceKind::Mover, i);
        // The bounds test comes before MoverBuilt(i), since that array may be shorter than the
        // mover list.
        if (!Mover.Shown || i >= MoverBuilt.Num() || !MoverBuilt(i) || Id == TraceKind::None)
            continue;
        const FTraceGeometry& Geometry = Mover.Geometry;
        Out.AddItem(PlanOf(ETraceSource::Mover, i, Id, TraceMask::Mover, Geometry.NumOpaque(),
                           Geometry.NumMasked() > 0 ? &Geometry.MaskedTris(0) : nullptr, Geometry.NumMasked()));
    }
    for (int32_t i = 0; i < Scene.Meshes.Num(); i++)
    {
        const FTraceMeshInstance& Mesh = Scene.Meshes(i);
        // The index comes from the group, not from i: instances of one group share it and are
        // ignored together.
        const uint32_t Id = TraceCustomIndex(TraceKind::Mesh, Mesh.Group);
        if (Id == TraceKind::None)
            continue;
        Out.AddItem(PlanOf(ETraceSource::Mesh, i, Id, TraceMask::Mesh, Mesh.NumOpaque,
                           Mesh.NumMasked > 0 ? &Scene.MeshGeometry.MaskedTris(Mesh.FirstMasked) : nullptr,
                           Mesh.NumMasked));
    }
}
