// The BSP model's construction and its small maintenance steps.
#include "VoModel.h"

#include "VoOutputDevice.h"

void ResetZoneRecords(FZoneRecord (&Zones)[MAX_ZONES])
{
    // Zone i starts out connected to itself alone, with only bit i set (zone 3 gets 8), and with
    // all bits of its last mask set. The 1 is widened before the shift because a plain int has no
    // bits past 31.
    for (int32_t i = 0; i < MAX_ZONES; i++)
        Zones[i] = FZoneRecord{nullptr, uint64_t(1) << i, ~uint64_t(0)};
}

void UModel::ConstructFields()
{
    Super::ConstructFields();
    // The bytes past the primitive came from the defaults or a template: none of it is ours.
    uint8_t* Own = reinterpret_cast<uint8_t*>(&Polys);
    // Zeroed, not emptied: emptying would release memory that another object still owns. It must
    // come before ClearModel, whose Empty calls need valid array headers, and it relies on Polys
    // being the first of the model's own fields.
    __builtin_memset(Own, 0, reinterpret_cast<uint8_t*>(this) + sizeof(UModel) - Own);
    RootOutside = 1;
    ClearModel(1, 0);
}

// Leaves RootOutside as it is. Without ClearSurfaces the surfaces, vectors and points survive;
// without NewPolys the model keeps its present polygons.
void UModel::ClearModel(UBOOL ClearSurfaces, UBOOL NewPolys)
{
    Nodes.Empty();
    Bounds.Empty();
    LeafHulls.Empty();
    Leaves.Empty();
    Lights.Empty();
    LightMaps.Empty();
    LightBits.Empty();
    Verts.Empty();
    if (ClearSurfaces)
    {
        Vectors.Empty();
        Points.Empty();
        for (int32_t i = 0; i < Surfs.Num(); i++)
            Surfs(i).Decals.Empty();
        Surfs.Empty();
    }
    if (NewPolys)
        Polys = static_cast<UPolys*>(
            ConstructObject(UPolys::StaticClass(), GetOuter(), NAME_None, RF_Transactional, nullptr, GError));
    NumSharedSides = 4;
    NumZones = 0;
    ResetZoneRecords(Zones);
}

void UModel::PostLoad()
{
    // A surface's node list is not part of its stored form, so it is rebuilt here in ascending
    // node order. Decal clipping walks these lists to find the nodes a square covers.
    for (int32_t i = 0; i < Nodes.Num(); i++)
        Surfs(Nodes(i).Surf).SurfNodes.AddItem(i);
    Super::PostLoad();
}

void UModel::BuildBounds()
{
    if (!Polys || Polys->Polygons.Num() == 0)
    {
        BoundingBox = FBox();
        return;
    }
    // Corners shared by several polygons are gathered once per polygon; the repeats do not change
    // the box.
    TArray<FVector> Corners;
    for (int32_t i = 0; i < Polys->Polygons.Num(); i++)
    {
        const FPoly& Poly = Polys->Polygons(i);
        for (int32_t j = 0; j < Poly.NumVertices; j++)
            Corners.AddItem(Poly.Vertices[j]);
    }
    BoundingBox = FBox(Corners.GetData(), Corners.Num());
    BoundingSphere = FSphere(Corners.GetData(), Corners.Num());
}

void UModel::CountForcedSurfaceNodes()
{
    for (int32_t i = 0; i < Nodes.Num(); i++)
    {
        if (Surfs(Nodes(i).Surf).PolyFlags & PF_ForcedSurfaceNode)
            ForcedSurfaceNodes.AddItem(i);
    }
    const int32_t Count = ForcedSurfaceNodes.Num();
    if (Count > 50)
        GLog->Logf(NAME_Log, "WARNING: Number of 'Forced Surface Nodes' = %d", Count);
    else
        GLog->Logf(NAME_Log, "MODEL: Number of 'Forced Surface Nodes' = %d", Count);
}

void UModel::ShrinkArrays()
{
    Vectors.Shrink();
    Points.Shrink();
    Verts.Shrink();
    Nodes.Shrink();
    Surfs.Shrink();
    if (Polys)
        Polys->Polygons.Shrink();
    Bounds.Shrink();
    LeafHulls.Shrink();
}

void UModel::RecordPolysChange()
{
    if (Polys)
        Polys->RecordChange();
}
