// The tracker's life: what it appends to the level model when it is made, and how it gives the
// model back its counts when it goes.
#include "VoMovingBrushTrackerPrivate.h"

#include "VoMalloc.h"
#include "VoOutputDevice.h"

namespace
{
// The polygon flags a mover's surface does not take from its polygon.
constexpr uint32_t PF_NOT_ON_MOVER_SURFACE = 0x01000000 | 0x02000000 | 0x40000000 | 0x80000000;
constexpr uint32_t PF_SPECIAL_LIT = 0x00100000;

// The node pool is a quarter larger than the tree plus 512 nodes, 65536 nodes at most.
constexpr int64_t NODE_POOL_SLACK = 512;
constexpr int64_t NODE_POOL_LIMIT = 65536;
constexpr int64_t VERT_POOL_SLACK = 512;

// Appends one surface, its three vectors (normal, texture U, texture V) and its base point
// per polygon of the mover's brush, and links each polygon to its surface.
void AddBrushSurfaces(UModel& Model, AMover* Actor)
{
    check(Actor);
    check(Actor->IsMovingBrush());
    Actor->Brush->iFirstDynamicNode = -1;
    Actor->SavedPos = FVector(-1.0f, -1.0f, -1.0f);
    Actor->SavedRot = FRotator(123, 456, 789);
    Actor->bPendingBrushUpdate = 0;
    UPolys* Polys = Actor->Brush->Polys;
    for (int32_t i = 0; Polys && i < Polys->Polygons.Num(); i++)
    {
        FPoly& Poly = Polys->Polygons(i);
        const int32_t iSurf = Model.Surfs.AddZeroed();
        const int32_t iVector = Model.Vectors.AddZeroed(3);
        FBspSurf& Surf = Model.Surfs(iSurf);
        Surf.Normal = iVector;
        Surf.TextureU = iVector + 1;
        Surf.TextureV = iVector + 2;
        Surf.BasePoint = Model.Points.AddZeroed();
        Surf.LightMap = Poly.iPolyLink;
        Surf.Texture = Poly.Texture;
        Surf.PanU = Poly.PanU;
        Surf.PanV = Poly.PanV;
        Surf.BrushPoly = i;
        Surf.Actor = Actor;
        Surf.PolyFlags = (Poly.PolyFlags & ~PF_NOT_ON_MOVER_SURFACE) | (Actor->bSpecialLit ? PF_SPECIAL_LIT : 0);
        Poly.iSurfLink = iSurf;
    }
}

// Each link of the nodes that is not below Count becomes none.
void UnlinkNodesFrom(TArray<FBspNode>& Nodes, int32_t Count)
{
    for (int32_t i = 0; i < Nodes.Num(); i++)
    {
        FBspNode& Node = Nodes(i);
        for (int32_t* Link : {&Node.Back, &Node.Front, &Node.Coplanar})
        {
            if (*Link >= Count)
                *Link = -1;
        }
    }
}

// A model destroyed first (both go in one purge) may hold less than it held.
template<class T> void RemoveFrom(TArray<T>& Array, int32_t First)
{
    if (Array.Num() > First)
        Array.Remove(First, Array.Num() - First);
}
}

AMover* MovingBrushMover(AActor* Actor)
{
    if (!Actor || !Actor->IsMovingBrush())
        return nullptr;
    auto* Mover = Cast<AMover>(Actor);
    if (!Mover)
        appErrorf("Cast of %s to %s failed", Actor->GetQualifiedName(), AMover::StaticClass()->GetName());
    return Mover;
}

FMovingBrushTracker::FMovingBrushTracker(ULevel* InLevel) : Level(InLevel)
{
    UModel& Bsp = Model();
    iOriginalSurf = Bsp.Surfs.Num();
    iOriginalVector = Bsp.Vectors.Num();
    iOriginalPoint = Bsp.Points.Num();
    iOriginalTopNode = Bsp.Nodes.Num();
    iOriginalVert = Bsp.Verts.Num();
    iFreePoint = -1;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (AMover* Mover = MovingBrushMover(Level->Actors(i)))
            AddBrushSurfaces(Bsp, Mover);
    }
    FirstMaster = Bsp.Points.Num();
    Bsp.Vectors.Shrink();
    Bsp.Surfs.Shrink();
    AllocatePools();
    UpdateMovingBrush(nullptr);
    GLog->Logf(NAME_Init, "Initialized moving brush tracker for %s", Level->GetQualifiedName());
}

// The node and vertex pools, allocated once and to the byte, with their maps.
void FMovingBrushTracker::AllocatePools()
{
    UModel& Bsp = Model();
    const int64_t Nodes = Bsp.Nodes.Num();
    const int64_t Quarter = Nodes * 5 / 4;
    const int64_t NodePool = Quarter + NODE_POOL_SLACK < NODE_POOL_LIMIT ? Quarter + NODE_POOL_SLACK : NODE_POOL_LIMIT;
    if (NodePool > Nodes)
        Bsp.Nodes.AddZeroed(static_cast<int32_t>(NodePool - Nodes));
    Bsp.Nodes.Shrink();
    iNodeCursor = iOriginalTopNode;

    const int64_t Verts = Bsp.Verts.Num();
    Bsp.Verts.AddZeroed(static_cast<int32_t>(Verts * 5 / 4 + VERT_POOL_SLACK - Verts));
    Bsp.Verts.Shrink();
    iVertCursor = iOriginalVert;

    NodeMaps.AddZeroed(Bsp.Nodes.Num() - iOriginalTopNode);
    VertMaps.AddZeroed(Bsp.Verts.Num() - iOriginalVert);
}

FMovingBrushTracker::~FMovingBrushTracker()
{
    UModel& Bsp = Model();
    RemoveFrom(Bsp.Surfs, iOriginalSurf);
    RemoveFrom(Bsp.Points, iOriginalPoint);
    RemoveFrom(Bsp.Vectors, iOriginalVector);
    RemoveFrom(Bsp.Nodes, iOriginalTopNode);
    RemoveFrom(Bsp.Verts, iOriginalVert);
    UnlinkNodesFrom(Bsp.Nodes, Bsp.Nodes.Num());
    GLog->Logf(NAME_Init, "Shut down moving brush tracker for %s", Level->GetQualifiedName());
}

UBOOL FMovingBrushTracker::IsDynamicSurface(int32_t iSurf)
{
    return iSurf >= iOriginalSurf;
}

void FMovingBrushTracker::AccountMemory(FArchive& Ar)
{
    NodeMaps.CountBytes(Ar);
    VertMaps.CountBytes(Ar);
    Helper.CountBytes(Ar);
}

void* FMovingBrushTracker::operator new(size_t Size)
{
    return appMalloc(static_cast<uint32_t>(Size), "FMovingBrushTracker");
}

void FMovingBrushTracker::operator delete(void* Ptr)
{
    appFree(Ptr);
}

FMovingBrushTrackerBase* NewMovingBrushTracker(ULevel* Level)
{
    return new FMovingBrushTracker(Level);
}
