// A sprite: where an actor (or an effect element, or all elements of an effect at once) lies on
// the screen and at what depth, and the card it sends down the tree.
#include <algorithm>
#include <cmath>
#include <new>

#include "CoreGlobals.h"
#include "Dynamic/VoDynamic.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "View/VoView.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoSpanBuffer.h"
#include "VoTexture.h"

namespace
{
constexpr uint8_t DT_Sprite = 1;
constexpr uint8_t DT_Mesh = 2;
constexpr uint8_t DT_SpriteAnimOnce = 7;
constexpr int32_t SHOW_AllIcons = 0x20;
// A card is placed 32 units in front of its actor, so that it is not cut by the floor it
// stands on; an actor further than 64 behind the eye is gone.
constexpr float CARD_LIFT = 32.0f;
constexpr float BEHIND_LIMIT = -64.0f;
// The depth of a union sprite whose anchor asks to be drawn in front.
constexpr float FRONT_DEPTH = 8.0f;

// A screen coordinate as an integer; a value past the 32-bit range (a point near the eye's
// plane) is held to it, since it is clamped to the frame right after.
int32_t ToScreen(double Value)
{
    // The test is negated so that a NaN, for which each comparison is false, also returns
    // INT32_MIN and never reaches the cast, which is undefined for a value outside the integer's
    // range.
    if (!(Value > -2147483648.0))
        return INT32_MIN;
    return Value < 2147483647.0 ? static_cast<int32_t>(Value) : INT32_MAX;
}

bool IsOrtho(const FSceneFrame& Frame)
{
    return IsOrthographic(Frame.Viewport->Actor->RendMap);
}
}

// Rounding both ends up gives a half-open range, Hi excluded: Center 100.25 with Half 8 spans
// 92.25 to 108.25 and becomes 93 to 109, 16 pixels. A negative Half, as from a negative draw
// scale, only swaps the ends. A range wholly off the frame collapses to Lo == Hi at 0 or Size,
// which callers must test for.
void IconRange(float Center, float Half, int32_t Size, int32_t& Lo, int32_t& Hi)
{
    Lo = ToScreen(std::ceil(Center - Half));
    Hi = ToScreen(std::ceil(Center + Half));
    if (Lo > Hi)
        std::swap(Lo, Hi);
    Lo = std::clamp(Lo, 0, Size);
    Hi = std::clamp(Hi, 0, Size);
}

// Depth along the view's Z axis, not straight-line distance; negative behind the eye.
float ViewDepth(const FSceneFrame& Frame, const FVector& Point)
{
    return Dot(Point - Frame.WorldToView.Origin, Frame.WorldToView.ZAxis);
}

// The box is computed from the pose the actor has at this moment, so MakeSprites sets an element's
// pose before constructing. A sprite without a box stays on the item stack and is counted, but is
// not linked into the tree.
FDynamicSprite::FDynamicSprite(FSceneFrame& Frame, int32_t iNode, AActor* InActor, UZETH_MultiMesh* InElement)
    : Actor(InActor), Element(InElement)
{
    const bool Placed = IsUnionSprite(*Actor) ? ComputeUnionBox(Frame) : ComputeScreenBox(Frame);
    if (Placed)
        PlaceCard(Frame, iNode);
    GRenderStats.Sprites++;
}

bool FDynamicSprite::ComputeUnionBox(FSceneFrame& Frame)
{
    // Minimums start at the frame's size and maximums at 0, so the first box grown replaces them
    // all.
    int32_t MinX = Frame.X, MinY = Frame.Y, MaxX = 0, MaxY = 0, Count = 0;
    double Sum = 0.0;
    auto Grow = [&] {
        MinX = std::min(MinX, X1);
        MinY = std::min(MinY, Y1);
        MaxX = std::max(MaxX, X2);
        MaxY = std::max(MaxY, Y2);
        Sum += Z;
        Count++;
    };
    {
        // Each piece's pose is written into the actor itself, since ComputeScreenBox reads only
        // the actor. The inner block ends Saved before the actor's own box is computed below.
        FActorPoseSave Saved(*Actor);
        for (UZETH_MultiMesh* Piece = FirstPiece(*Actor); Piece; Piece = NextPiece(*Piece))
        {
            Saved.TakeFrom(*Piece);
            if (!ComputeScreenBox(Frame))
                continue;
            Grow();
            // Pushed at the head, so Elements runs in the reverse of the piece order.
            Elements = new (GRenderItemStack.PushBytes(sizeof(FSpriteElement), 8))
                FSpriteElement{CenterX, CenterY, Z, ProjScale, Piece, Elements};
        }
    }
    if (Actor->bSingleAlphaPass && ComputeScreenBox(Frame))
        Grow();
    if (Count == 0)
        return false;
    X1 = MinX;
    Y1 = MinY;
    X2 = MaxX;
    Y2 = MaxY;
    // The mean depth of the boxes that counted: 100 and 300 give 200.
    Z = Actor->MultiMesh->bDrawInFront ? FRONT_DEPTH : static_cast<float>(Sum / Count);
    return true;
}

void FDynamicSprite::PlaceCard(FSceneFrame& Frame, int32_t iNode)
{
    LinkDynamicItem(this, iNode, 0);
    // K turns a pixel's offset from the frame's centre into view units at depth Z, so all four
    // corners share one depth and the card is parallel to the screen. They run top-left,
    // top-right, bottom-right, bottom-left, an order SplitSpriteRaster relies on.
    const float K = Z * Frame.InvProjection.Z;
    const int32_t Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
    for (int32_t i = 0; i < 4; i++)
    {
        const FVector View((Xs[i] - Frame.HalfX) * K, (Ys[i] - Frame.HalfY) * K, Z);
        CornerPoints[i].ViewPoint = View.TransformPointBy(Frame.ViewToWorld);
        CornerPoints[i].PixelX = static_cast<float>(Xs[i]);
        CornerPoints[i].PixelY = static_cast<float>(Ys[i]);
    }
    if (Y1 < 0)
        appFailAssert("Y1>=0", "src\\Render\\Src\\VoSprite", 254);
    if (Y2 > Frame.Y)
        appFailAssert("Y2<=Frame->Y", "src\\Render\\Src\\VoSprite", 255);
    if (Y1 >= Y2)
        appFailAssert("Y1<Y2", "src\\Render\\Src\\VoSprite", 256);
    FSpriteRaster* Raster = FSpriteRaster::New(GRenderItemStack, Y1, Y2);
    for (int32_t y = Y1; y < Y2; y++)
        Raster->Lines()[y - Y1] = {static_cast<int16_t>(X1), static_cast<int16_t>(X2)};
    new (GRenderItemStack.PushBytes(sizeof(FDynamicChunk), 8)) FDynamicChunk(iNode, this, Raster);
}

bool FDynamicSprite::ComputeScreenBox(FSceneFrame& Frame)
{
    const int32_t ShowFlags = Frame.Viewport->Actor->ShowFlags;
    // The icon flag overrides the draw type, so mesh actors get icon boxes too.
    if (Actor->DrawType == DT_Sprite || Actor->DrawType == DT_SpriteAnimOnce || (ShowFlags & SHOW_AllIcons))
        return ComputeIconBox(Frame);
    return ComputeMeshBox(Frame);
}

bool FDynamicSprite::ComputeMeshBox(FSceneFrame& Frame)
{
    if (Actor->DrawType != DT_Mesh || !Actor->Mesh)
        return false;
    const bool Ortho = IsOrtho(Frame);
    const float Height = Actor->CollisionHeight;
    // A tall actor may have its middle behind the eye and one end in view. Looking straight up
    // with the middle at depth -50 and Height 200, Lo is -282, Hi 118 and the mean -82; that is
    // past the limit, so Z becomes 118 and the actor stays.
    if (Height > 100.0f && !Ortho)
    {
        const float Lo = ViewDepth(Frame, Actor->Location - FVector(0, 0, Height)) - CARD_LIFT;
        const float Hi = ViewDepth(Frame, Actor->Location + FVector(0, 0, Height)) - CARD_LIFT;
        Z = static_cast<float>((static_cast<double>(Lo) + Hi) * 0.5);
        if (Z < BEHIND_LIMIT)
        {
            Z = std::max(Lo, Hi);
            if (Z < BEHIND_LIMIT)
                return false;
        }
    }
    else
    {
        Z = ViewDepth(Frame, Actor->Location) - CARD_LIFT;
        if (Z < BEHIND_LIMIT && !Ortho)
            return false;
    }
    // A W of 0 turns the far limit off; with W at -5000, cards deeper than 5100 are dropped.
    const float W = Frame.DepthClip.W;
    if (W != 0.0f && Z > 100.0f - W && !Ortho)
        return false;
    if (Actor->IsA(AZETH_PlayerPawn::StaticClass()))
    {
        if (Z < 0.0f)
            Z = 1.0f;
        // Z is at least 0 here, so the stored depth cannot be mistaken for the -1 that
        // SetupDynamics sets for none. What a player pawn owns then takes this depth less 1, just
        // in front: 150.7 is stored as 150 and gives 149. This works only for actors filed after
        // the pawn.
        GPlayerSpriteDepth = ToScreen(Z);
    }
    else if (Actor->Owner && Actor->Owner->IsA(AZETH_PlayerPawn::StaticClass()) && GPlayerSpriteDepth != -1 &&
             Frame.Viewport->RenDev->CapabilityWords[0] == 0)
        Z = static_cast<float>(GPlayerSpriteDepth) - 1.0f;
    FScreenBox Box;
    if (!IsBoxVisible(Frame, Frame.Viewport->Actor->RendMap, Actor->Mesh->GetRenderBoundingBox(Actor, 0), nullptr,
                      Box))
        return false;
    // An orthographic box is not held to the frame: it is here, as a perspective one is.
    X1 = std::clamp(ToScreen(Box.MinX), 0, Frame.X);
    Y1 = std::clamp(ToScreen(Box.MinY), 0, Frame.Y);
    X2 = std::clamp(ToScreen(Box.MaxX), 0, Frame.X);
    Y2 = std::clamp(ToScreen(Box.MaxY), 0, Frame.Y);
    // PlaceCard asserts at least one line, so an empty height must fail here.
    return Y1 < Y2;
}

bool FDynamicSprite::ComputeIconBox(FSceneFrame& Frame)
{
    UTexture* Icon = Actor->Texture;
    float Scale = Actor->DrawScale;
    if (Frame.Viewport->Actor->ShowFlags & SHOW_AllIcons)
    {
        Scale = 1.0f;
        if (!Icon)
            Icon = static_cast<AActor*>(AActor::StaticClass()->GetDefaultObject())->Texture;
    }
    if (!Icon)
        return false;
    Z = ViewDepth(Frame, Actor->Location) - CARD_LIFT;
    const float W = Frame.DepthClip.W;
    if (!IsOrtho(Frame) && (Z < BEHIND_LIMIT || (W != 0.0f && Z > 100.0f - W)))
        return false;
    if (!Project(Frame, Frame.Viewport->Actor->RendMap, Actor->Location, CenterX, CenterY, &ProjScale))
        return false;
    // 64 texels at Scale 0.5 and ProjScale 2 cover 64 pixels, 32 either side of the centre.
    IconRange(CenterX, Icon->USize * Scale * ProjScale * 0.5f, Frame.X, X1, X2);
    if (!(X2 > 0 && X1 < Frame.X - 1))
        return false;
    IconRange(CenterY, Icon->VSize * Scale * ProjScale * 0.5f, Frame.Y, Y1, Y2);
    if (!(Y2 > 0 && Y1 < Frame.Y && Y1 < Y2))
        return false;
    // The lift served only the range tests above; an icon's card ends at its actor's own depth,
    // while a mesh's stays 32 nearer.
    Z += CARD_LIFT;
    return true;
}
