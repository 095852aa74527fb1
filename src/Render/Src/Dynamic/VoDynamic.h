// Dynamic items: the frame's actors and dynamic lights filed into the level's BSP anew for every
// scene frame, so that the occlusion traversal meets them front to back.
//
// Each visible actor (or effect element) becomes a sprite: a screen-aligned card at its depth
// whose screen box is rasterised one pixel run a line. The raster goes down the tree as chunks,
// cut by every node plane that crosses the card, until each piece reaches an empty leaf as a
// final chunk; when the traversal reaches a final chunk its pixels are intersected with the
// zone's open pixels and what remains joins the sprite's span buffer, the first such piece
// putting the sprite at the head of the frame's SpriteList (so the list runs farthest first).
// Each dynamic light goes down the tree as far as its sphere reaches and links itself into the
// light lists of the leaves and surfaces it touches (GLeafLights, GSurfLights).
//
// Items, rasters, element records, sprite span buffers and their links live on
// GRenderItemStack, leaf and surface links on GMem; nothing is freed one by one and nothing
// comes from the heap. One visibility pass at a time, main thread only: SetupDynamics and the
// union sprite change five fields of an actor for a moment and put them back.
#pragma once

#include <cstdint>

#include "VoActor.h"
#include "VoEffectClasses.h"
#include "VoTransformedPoint.h"

class UViewport;
struct FLightLink;
struct FSceneFrame;
struct FSpanBuffer;
struct FSpriteRaster;
struct FVolumetricLink;

// The base of every item: the traversal calls Descend for the items of a node's list 0 when it
// first reaches the node, and Collect for the items of the list of one side when it reaches
// that side.
struct FDynamicItem
{
    FDynamicItem* NextItem = nullptr;

    virtual void Descend(UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside);
    virtual void Collect(UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& ZoneSpans, int32_t iNode,
                         FVolumetricLink* VolumetricLights);

protected:
    ~FDynamicItem() = default; // items die with their stack, never one by one
};

// The screen data of one element of a union sprite; the world draw copies the four numbers
// into the sprite before it draws the element.
struct FSpriteElement
{
    float CenterX, CenterY, Z, ProjScale;
    UZETH_MultiMesh* Element;
    FSpriteElement* Next;
};

// One actor (or one effect element) placed in the frame.
struct FDynamicSprite final : FDynamicItem
{
    float Z = 0.0f;                       // view depth of the card
    FSpanBuffer* SpanBuffer = nullptr;    // its visible pixels, once a piece was found visible
    FDynamicSprite* NextSprite = nullptr; // in the frame's SpriteList
    FTransformedPoint CornerPoints[4];    // (X1, Y1), (X2, Y1), (X2, Y2), (X1, Y2): world point, pixel
    AActor* Actor = nullptr;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0; // the screen box, half-open
    float CenterX = 0.0f, CenterY = 0.0f;   // screen position of the Location (sprites drawn as icons)
    float ProjScale = 0.0f;
    FLightLink* VolumeLights = nullptr;     // volumetric lights that reach its visible pieces
    FVolumetricLink* LeafLights = nullptr;  // the light list of its leaf
    uint32_t* ShadowWedges = nullptr;       // its projected shadow
    FTransVertex* ShadowVerts = nullptr;
    int32_t ShadowVertCount = 0;
    FVector ShadowFloorPoint;
    FVector ShadowFloorNormal;
    FSpriteElement* Elements = nullptr; // of a union sprite, last element first
    UZETH_MultiMesh* Element = nullptr; // the element it stands for; null for the actor itself

    // Makes the sprite and, when its actor can be seen, places its card in list 0 of iNode.
    FDynamicSprite(FSceneFrame& Frame, int32_t iNode, AActor* InActor, UZETH_MultiMesh* InElement);
    // A record of one actor drawn on its own, outside any BSP: no card, no visible spans and no
    // light lists.
    explicit FDynamicSprite(AActor* InActor = nullptr) : Actor(InActor) {}
    // The actor's depth and screen box (for icons also its centre and scale); false when it
    // cannot be seen.
    bool ComputeScreenBox(FSceneFrame& Frame);

private:
    // One sprite for every element in use: the union box, the mean depth.
    bool ComputeUnionBox(FSceneFrame& Frame);
    bool ComputeMeshBox(FSceneFrame& Frame);
    bool ComputeIconBox(FSceneFrame& Frame);
    void PlaceCard(FSceneFrame& Frame, int32_t iNode);
};

// A piece of a sprite's raster on its way down the tree.
struct FDynamicChunk final : FDynamicItem
{
    FSpriteRaster* Raster;
    FDynamicSprite* Sprite;

    FDynamicChunk(int32_t iNode, FDynamicSprite* InSprite, FSpriteRaster* InRaster);
    // Splits the piece by the node's plane and passes the pieces on.
    void Descend(UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside) override;
};

// A piece that reached an empty leaf, kept by depth in the list of its node's side.
struct FDynamicFinalChunk final : FDynamicItem
{
    float Z;
    FSpriteRaster* Raster;
    FDynamicSprite* Sprite;

    FDynamicFinalChunk(int32_t iNode, FDynamicSprite* InSprite, FSpriteRaster* InRaster, int32_t Side);
    // Its pixels still open in the zone join the sprite's span buffer.
    void Collect(UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& ZoneSpans, int32_t iNode,
                 FVolumetricLink* VolumetricLights) override;
};

// A dynamic light on its way down the tree.
struct FDynamicLight final : FDynamicItem
{
    AActor* Light;
    int32_t InVolume; // its volume sphere may still reach the space below this node
    int32_t InLeaf;   // it was linked into a leaf higher up this path

    FDynamicLight(int32_t iNode, AActor* InLight, int32_t InInVolume, int32_t InInLeaf);
    void Descend(UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside) override;

private:
    void PassSide(FSceneFrame& Frame, int32_t Leaf, int32_t Child, int32_t Volume);
};

// The truncated depth of the player pawn's sprite in the current visibility pass; -1 when none.
extern int32_t GPlayerSpriteDepth;

// Puts an item at the head of one list of a node (the entry recorded in the renderer's
// DynamicItems the first time it gets an item in the frame).
void LinkDynamicItem(FDynamicItem* Item, int32_t iNode, int32_t Side);
// What the traversal calls: Descend for every item of a list, Collect for every item of a list.
void DescendDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, int32_t iNode, int32_t Outside);
void CollectDynamicItems(FDynamicItem* Items, UViewport* Viewport, FSceneFrame& Frame, FSpanBuffer& Spans,
                         int32_t iNode, FVolumetricLink* Volumetrics);

// The split of a sprite piece's raster by a node plane (VoDynamicSplit.cpp). D holds the four
// corners' plane distances; the pieces are null when they hold no line. False when the card
// does not cross the plane in two points, so it is not split.
struct FRasterSplit
{
    FSpriteRaster* Front = nullptr;
    FSpriteRaster* Back = nullptr;
};
bool SplitSpriteRaster(const FSpriteRaster& Raster, const FTransformedPoint (&Corners)[4], const float (&D)[4],
                       FRasterSplit& Out);

// The half-open pixel range of an icon's centre and half extent on an axis of Size pixels:
// both ends rounded up, in order, held to 0..Size.
void IconRange(float Center, float Half, int32_t Size, int32_t& Lo, int32_t& Hi);
// The view depth of a world point: along the view axis from the eye, in float.
float ViewDepth(const FSceneFrame& Frame, const FVector& Point);

// Effect actors: whether the actor has pieces to draw (elements in use, or itself beside
// them), and whether one sprite stands for all of them (else one sprite each).
inline bool HasEffectPieces(const AActor& Actor)
{
    return Actor.MultiMesh && (Actor.MultiMesh->Next || Actor.bSingleAlphaPass);
}
inline bool IsUnionSprite(const AActor& Actor)
{
    return HasEffectPieces(Actor) && !Actor.bPoolBit0;
}
// The elements in use: from the anchor's Next up to the first free one.
inline UZETH_MultiMesh* PieceInUse(UZETH_DllObject* Object)
{
    auto* Piece = Cast<UZETH_MultiMesh>(Object);
    return Piece && !Piece->bFree ? Piece : nullptr;
}
inline UZETH_MultiMesh* FirstPiece(const AActor& Actor)
{
    return Actor.MultiMesh ? PieceInUse(Actor.MultiMesh->Next) : nullptr;
}
inline UZETH_MultiMesh* NextPiece(const UZETH_MultiMesh& Piece)
{
    return PieceInUse(Piece.Next);
}

// The five fields an element lends its actor while it is boxed; put back when this goes.
class FActorPoseSave
{
public:
    explicit FActorPoseSave(AActor& InActor)
        : Actor(InActor), DrawScale(InActor.DrawScale), Location(InActor.Location), AxisScale(InActor.AxisScale),
          Rotation(InActor.Rotation), Texture(InActor.Texture)
    {
    }
    ~FActorPoseSave()
    {
        Actor.DrawScale = DrawScale;
        Actor.Location = Location;
        Actor.AxisScale = AxisScale;
        Actor.Rotation = Rotation;
        Actor.Texture = Texture;
    }
    FActorPoseSave(const FActorPoseSave&) = delete;
    FActorPoseSave& operator=(const FActorPoseSave&) = delete;

    void TakeFrom(const UZETH_MultiMesh& Piece)
    {
        Actor.DrawScale = Piece.DrawScale;
        Actor.Location = Piece.Location;
        Actor.AxisScale = Piece.AxisScale;
        Actor.Rotation = Piece.Rotation;
        Actor.Texture = Piece.Texture;
    }

private:
    AActor& Actor;
    float DrawScale;
    FVector Location;
    FVector AxisScale;
    FRotator Rotation;
    UTexture* Texture;
};
