// The item lists of the nodes and the two kinds of sprite piece: a chunk on its way down the
// tree, cut by each plane that crosses its card, and a final chunk waiting in an empty leaf for
// the traversal to show which of its pixels are still open.
#include <new>

#include "Dynamic/VoDynamic.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoLevel.h"

int32_t GPlayerSpriteDepth = -1;

namespace
{
// A card corner this close to a plane counts as lying in it, so that cards that only touch a
// plane are not cut.
constexpr double PLANE_BAND = 0.01;

bool IsBoundary(const FBspNode& Node)
{
    return Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
}

// A piece that leaves node iNode on one side: down to the child, or kept in the node's list
// of that side when the side is empty space, or dropped in solid space.
void PassPiece(int32_t iNode, const FBspNode& Node, FDynamicSprite* Sprite, FSpriteRaster* Piece, bool Front,
               bool ChildOutside)
{
    const int32_t Child = Front ? Node.Front : Node.Back;
    if (Child != -1)
        new (GRenderItemStack.PushBytes(sizeof(FDynamicChunk), 8)) FDynamicChunk(Child, Sprite, Piece);
    else if (ChildOutside)
        new (GRenderItemStack.PushBytes(sizeof(FDynamicFinalChunk), 8))
            FDynamicFinalChunk(iNode, Sprite, Piece, Front ? 0 : 1);
}

bool HasVolumeLight(const FLightLink* Links, const AActor* Light)
{
    for (; Links; Links = Links->Next)
        if (Links->Light == Light)
            return true;
    return false;
}
}

void FDynamicItem::Descend(UViewport*, FSceneFrame&, int32_t, int32_t)
{
}

void FDynamicItem::Collect(UViewport*, FSceneFrame&, FSpanBuffer&, int32_t, FVolumetricLink*)
{
}

void LinkDynamicItem(FDynamicItem* Item, int32_t iNode, int32_t Side)
{
    FDynamicsCacheEntry& Entry = GDynamicsCache[iNode];
    if (!Entry.Items[0] && !Entry.Items[1])
        GRender->DynamicItems[GRender->DynamicItemCount++] = &Entry;
    Item->NextItem = Entry.Items[Side];
    Entry.Items[Side] = Item;
}

// An item may add items to the list it is in (a final chunk of the node itself): the next one
// is read after the call, and a newcomer's Descend does nothing.
void DescendDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside)
{
    for (FDynamicItem* Item = Items; Item; Item = Item->NextItem)
        Item->Descend(Viewport, Frame, iNode, Outside);
}

void CollectDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& Spans,
                         int32_t iNode, FVolumetricLink* Volumetrics)
{
    for (FDynamicItem* Item = Items; Item; Item = Item->NextItem)
        Item->Collect(Viewport, Frame, Spans, iNode, Volumetrics);
}

FDynamicChunk::FDynamicChunk(int32_t iNode, FDynamicSprite* InSprite, FSpriteRaster* InRaster)
    : Raster(InRaster), Sprite(InSprite)
{
    LinkDynamicItem(this, iNode, 0);
    GRenderStats.DynamicLeafItems++;
}

void FDynamicChunk::Descend(UViewport*, FSceneFrame& Frame, int32_t iNode, int32_t Outside)
{
    const FBspNode& Node = Frame.Level->Model->Nodes(iNode);
    float D[4];
    int32_t Front = 0, Back = 0;
    for (int32_t i = 0; i < 4; i++)
    {
        D[i] = Dot(Node.Plane, Sprite->CornerPoints[i].ViewPoint) - Node.Plane.W;
        Front += static_cast<double>(D[i]) > PLANE_BAND;
        Back += static_cast<double>(D[i]) < -PLANE_BAND;
    }
    FRasterSplit Split{Raster, Raster};
    if (Front > 0 && Back > 0)
        SplitSpriteRaster(*Raster, Sprite->CornerPoints, D, Split);
    const bool Boundary = IsBoundary(Node);
    if (Front > 0 && Split.Front)
        PassPiece(iNode, Node, Sprite, Split.Front, true, Outside || Boundary);
    if (Back > 0 && Split.Back)
        PassPiece(iNode, Node, Sprite, Split.Back, false, Outside && !Boundary);
}

// Final chunks stand in ascending depth, a new one before those of equal depth; the list's
// other items may stand anywhere among them.
FDynamicFinalChunk::FDynamicFinalChunk(int32_t iNode, FDynamicSprite* InSprite, FSpriteRaster* InRaster, int32_t Side)
    : Z(InSprite->Z), Raster(InRaster), Sprite(InSprite)
{
    FDynamicsCacheEntry& Entry = GDynamicsCache[iNode];
    FDynamicItem** Link = &Entry.Items[Side];
    for (; *Link; Link = &(*Link)->NextItem)
    {
        const auto* Final = dynamic_cast<const FDynamicFinalChunk*>(*Link);
        if (Final && Final->Z >= Z)
            break;
    }
    if (Link == &Entry.Items[Side])
        LinkDynamicItem(this, iNode, Side);
    else
    {
        NextItem = *Link;
        *Link = this;
    }
    GRenderStats.DynamicFinalChunks++;
}

void FDynamicFinalChunk::Collect(UViewport*, FSceneFrame& Frame, FSpanBuffer& ZoneSpans, int32_t,
                                 FVolumetricLink* VolumetricLights)
{
    const int32_t First = Raster->FirstLine, End = Raster->EndLine;
    if (!Sprite->SpanBuffer)
    {
        auto* Spans = new (GRenderItemStack.PushBytes(sizeof(FSpanBuffer), 8)) FSpanBuffer;
        Spans->Init(First, End, &GRenderItemStack);
        if (!Spans->Intersect(ZoneSpans, First, End, Raster->Lines()))
        {
            Spans->Pop();
            return;
        }
        GRenderStats.DynamicVisible++;
        Sprite->SpanBuffer = Spans;
        Sprite->NextSprite = Frame.SpriteList;
        Frame.SpriteList = Sprite;
    }
    else
    {
        FMemoryMark Mark(GMem);
        FSpanBuffer Piece;
        Piece.Init(First, End, &GMem);
        const bool Open = Piece.Intersect(ZoneSpans, First, End, Raster->Lines());
        if (Open)
        {
            Sprite->SpanBuffer->Merge(Piece);
            GRenderStats.DynamicVisible++;
        }
        Mark.Pop();
        if (!Open)
            return;
    }
    for (const FVolumetricLink* Link = VolumetricLights; Link; Link = Link->Next)
    {
        if (!Link->InVolume || HasVolumeLight(Sprite->VolumeLights, Link->Light))
            continue;
        Sprite->VolumeLights =
            new (GRenderItemStack.PushBytes(sizeof(FLightLink), 8)) FLightLink{Link->Light, Sprite->VolumeLights};
    }
}
