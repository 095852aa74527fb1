// Dynamic items: icon boxes, the card's split by a plane (each pixel in exactly one piece, on
// its side), final chunks by depth and the sprite list they make, union sprites of effect
// elements, which actors the filing leaves out, and how far a light's items go down the tree.
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "../Renderer/RenderSceneSupport.h"
#include "Dynamic/VoDynamic.h"
#include "Light/VoLight.h"
#include "State/VoRenderMemory.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderStats.h"
#include "VoCollisionHit.h"
#include "VoEffectClasses.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoMesh.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"
#include "Y3DEngine.h"
#include "Y3DMesh.h"

namespace
{
using FPixels = std::set<std::pair<int32_t, int32_t>>;

FPixels PixelsOf(const FSpriteRaster& Raster)
{
    FPixels Pixels;
    for (int32_t y = Raster.FirstLine; y < Raster.EndLine; y++)
    {
        const FRasterLine& Line = Raster.Lines()[y - Raster.FirstLine];
        for (int32_t x = Line.X1; x < Line.X2; x++)
            Pixels.insert({x, y});
    }
    return Pixels;
}

FSpriteRaster* BoxRaster(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    FSpriteRaster* Raster = FSpriteRaster::New(GRenderItemStack, Y1, Y2);
    for (int32_t y = Y1; y < Y2; y++)
        Raster->Lines()[y - Y1] = {static_cast<int16_t>(X1), static_cast<int16_t>(X2)};
    return Raster;
}

// The box room seen along +X from its middle, the renderer's item tables ready for one frame.
class FDynamicsScene
{
public:
    explicit FDynamicsScene(const FFixtureGame& Game, const FBspRoom& Room = BoxRoom(), int32_t Zones = 1,
                            const FVector& Eye = FVector(-200, 0, 0))
        : Scene(Game, RoomMap("DynamicsRoom", Room, Zones), Eye)
    {
        Scene.Scene.Info->bHighDetailMode = 1;
        Scene.Player->ShowFlags |= 0x8;
        Frame = Scene.Master();
        Scene.Render->VisibilityPass(Frame); // sizes the light lists
        Frame->SpriteList = nullptr;
        Scene.Render->DynamicItemCount = 0;
        Scene.Render->DynamicItems = NewPointerArray<void>(GRenderItemStack, Scene.Model().Nodes.Num(), 8);
        GTouchedSurfCount = GTouchedLeafCount = 0;
    }
    ~FDynamicsScene()
    {
        ClearItems();
        Scene.Render->FinishMasterFrame();
    }

    void ClearItems()
    {
        for (int32_t i = 0; i < Scene.Render->DynamicItemCount; i++)
            *static_cast<FDynamicsCacheEntry*>(Scene.Render->DynamicItems[i]) = FDynamicsCacheEntry{};
        Scene.Render->DynamicItemCount = 0;
    }

    // A node with both children, for items to go down from.
    int32_t BranchNode() const
    {
        const UModel& Model = *Frame->Level->Model;
        std::vector<int32_t> Open = {0};
        for (size_t k = 0; k < Open.size(); k++)
        {
            const FBspNode& Node = Model.Nodes(Open[k]);
            if (Node.Front != -1 && Node.Back != -1 && Node.Surf >= 0)
                return Open[k];
            for (const int32_t Child : {Node.Front, Node.Back})
                if (Child != -1)
                    Open.push_back(Child);
        }
        ADD_FAILURE() << "no node with two children";
        return 0;
    }

    // An actor drawn as a 16-texel icon at Location.
    AActor* Icon(const char* Name, const FVector& Location)
    {
        AActor* Actor = MakeFixtureObject<AActor>(Name);
        Actor->Level = Scene.Scene.Info;
        Actor->XLevel = Scene.Scene.Level;
        Actor->Location = Location;
        Actor->DrawType = 1;
        Actor->DrawScale = 1.0f;
        Actor->RenderDetail = 3;
        Actor->Texture = IconTexture;
        Scene.Scene.Level->Actors.AddItem(Actor);
        return Actor;
    }

    // A sprite that is not placed (its actor is drawn as nothing), for the test to give a card.
    FDynamicSprite* LooseSprite(float Z)
    {
        AActor* Actor = MakeFixtureObject<AActor>(("Loose" + std::to_string(Loose++)).c_str());
        auto* Sprite = new (GRenderItemStack.PushBytes(sizeof(FDynamicSprite), 8)) FDynamicSprite(*Frame, 0, Actor, nullptr);
        Sprite->Z = Z;
        return Sprite;
    }

    // Every item of the frame's item lists, with the list it stands in.
    std::vector<std::pair<FDynamicItem*, int32_t>> Items() const
    {
        std::vector<std::pair<FDynamicItem*, int32_t>> Found;
        for (int32_t i = 0; i < Scene.Render->DynamicItemCount; i++)
        {
            auto* Entry = static_cast<FDynamicsCacheEntry*>(Scene.Render->DynamicItems[i]);
            for (int32_t Side = 0; Side < 2; Side++)
                for (FDynamicItem* Item = Entry->Items[Side]; Item; Item = Item->NextItem)
                    Found.push_back({Item, Side});
        }
        return Found;
    }

    // A master frame of 160 x 120 in place of the first one, for checks pixel by pixel.
    FSceneFrame& SmallFrame()
    {
        ClearItems();
        Scene.Render->FinishMasterFrame();
        Scene.Viewport->SizeX = 160;
        Scene.Viewport->SizeY = 120;
        Frame = Scene.Master();
        return *Frame;
    }

    FRenderScene Scene;
    FSceneFrame* Frame = nullptr;
    UTexture* IconTexture = [] {
        UTexture* Texture = MakeFixtureObject<UTexture>("IconTexture");
        Texture->USize = Texture->VSize = 16;
        return Texture;
    }();
    int32_t Loose = 0;
};

// The sprite of Actor in the frame's list; the list must run farthest first.
const FDynamicSprite* SpriteOf(const FSceneFrame& Frame, const AActor* Actor)
{
    const FDynamicSprite* Found = nullptr;
    float Z = 1e30f;
    for (const FDynamicSprite* Sprite = Frame.SpriteList; Sprite; Sprite = Sprite->NextSprite)
    {
        EXPECT_LE(Sprite->Z, Z) << "farthest first";
        Z = Sprite->Z;
        if (Sprite->Actor == Actor)
            Found = Sprite;
    }
    return Found;
}

// The pixels a sprite's span buffer holds are those of its card that Sees (a world point of
// the card) finds seen, except within a pixel of an edge where what the eye sees changes (the
// card's own outline among them: a plane that crosses it may give its row whole to one side).
// Answers how many of the card's pixels are hidden.
int32_t ExpectSpansHoldTheSeenPixels(const FSceneFrame& Frame, const FDynamicSprite& Sprite,
                                     const std::function<bool(const FVector&)>& Sees)
{
    const int32_t W = Sprite.X2 - Sprite.X1, H = Sprite.Y2 - Sprite.Y1;
    EXPECT_GT(W, 10);
    if (W <= 10 || H <= 0 || !Sprite.SpanBuffer)
        return 0;
    std::vector<int32_t> Seen(W * H, 0), Open(W * H, 0);
    const float K = Sprite.Z * Frame.InvProjection.Z;
    for (int32_t y = Sprite.Y1; y < Sprite.Y2; y++)
    {
        for (int32_t x = Sprite.X1; x < Sprite.X2; x++)
        {
            const FVector Point = FVector((x + 0.5f - Frame.HalfX) * K, (y + 0.5f - Frame.HalfY) * K, Sprite.Z)
                                      .TransformPointBy(Frame.ViewToWorld);
            Seen[(y - Sprite.Y1) * W + x - Sprite.X1] = Sees(Point);
        }
        const FSpanBuffer& Spans = *Sprite.SpanBuffer;
        if (y < Spans.FirstLine || y >= Spans.EndLine)
            continue;
        for (const FSpan* Span = Spans.LineHeads[y - Spans.FirstLine]; Span; Span = Span->Next)
            for (int32_t x = std::max<int32_t>(Span->Left, Sprite.X1); x < std::min<int32_t>(Span->Right, Sprite.X2); x++)
                Open[(y - Sprite.Y1) * W + x - Sprite.X1] = 1;
    }
    int32_t Hid = 0, Wrong = 0;
    std::string Where;
    for (int32_t y = 0; y < H; y++)
    {
        for (int32_t x = 0; x < W; x++)
        {
            const int32_t Want = Seen[y * W + x];
            Hid += !Want;
            if (Open[y * W + x] == Want)
                continue;
            bool NearEdge = false;
            for (int32_t dy = -1; dy <= 1; dy++)
                for (int32_t dx = -1; dx <= 1; dx++)
                {
                    const int32_t u = x + dx, v = y + dy;
                    NearEdge |= u < 0 || v < 0 || u >= W || v >= H || Seen[v * W + u] != Want;
                }
            if (!NearEdge && Wrong++ < 8)
                Where += " (" + std::to_string(Sprite.X1 + x) + "," + std::to_string(Sprite.Y1 + y) + (Want ? " seen)" : " hidden)");
        }
    }
    EXPECT_EQ(Wrong, 0) << "card " << Sprite.X1 << ".." << Sprite.X2 << " x " << Sprite.Y1 << ".." << Sprite.Y2 << ":" << Where;
    EXPECT_LT(Hid, W * H) << "part of the card is seen";
    return Hid;
}

// A line check from the eye to the point finds nothing of the world between.
std::function<bool(const FVector&)> SeenFrom(ULevel& Level, const FVector& Eye)
{
    return [&Level, Eye](const FVector& Point) {
        FCollisionHit Hit;
        return Level.SingleLineCheck(Hit, nullptr, Point, Eye, 0x04, FVector(0, 0, 0)) != 0;
    };
}
}

TEST(Dynamics, IconBoxesRoundUpAndHoldToTheFrame)
{
    struct
    {
        float Center, Half;
        int32_t Lo, Hi;
        bool Placed;
    } Cases[] = {
        {320.0f, 10.3f, 310, 331, true},
        {648.5f, 10.0f, 639, 640, false}, // X1 must be below 639
        {645.0f, 10.0f, 635, 640, true},
        {-5.0f, 10.0f, 0, 5, true},
        {-15.0f, 10.0f, 0, 0, false},
        {320.0f, -10.3f, 310, 331, true}, // a negative scale swaps the ends
    };
    for (const auto& Case : Cases)
    {
        int32_t Lo = 0, Hi = 0;
        IconRange(Case.Center, Case.Half, 640, Lo, Hi);
        EXPECT_EQ(Lo, Case.Lo) << Case.Center;
        EXPECT_EQ(Hi, Case.Hi) << Case.Center;
        EXPECT_EQ(Hi > 0 && Lo < 640 - 1, Case.Placed) << Case.Center;
    }
}

// A mesh actor just behind the eye whose box reaches far in front of it: the depth test alone
// decides whether it is placed, since the box is seen either way. The card stands 32 in front
// of the actor and is gone 64 behind the eye, unless the view is orthographic.
RENDER_TEST(Dynamics, AMeshBehindTheEyeIsPlacedOnlyWhileItsCardIsWithinSixtyFour)
{
    FDynamicsScene Scene(Game);
    UMesh* Mesh = MakeFixtureObject<UMesh>("BigBoxMesh");
    Mesh->BoundingBox.Min = FVector(-150, -20, -20);
    Mesh->BoundingBox.Max = FVector(150, 20, 20);
    Mesh->BoundingBox.IsValid = 1;
    AActor* Actor = Scene.Icon("BehindEye", FVector(0, 0, 0));
    Actor->DrawType = 2;
    Actor->Mesh = Mesh;
    Actor->AxisScale = FVector(1, 1, 1);
    const FVector Eye = Scene.Frame->WorldToView.Origin;
    const FVector Ahead = Scene.Frame->WorldToView.ZAxis;
    struct
    {
        float Depth;
        int32_t RendMap;
        bool Placed;
    } Cases[] = {{-40.0f, 5, false}, {-20.0f, 5, true}, {-33.0f, 5, false}, {-31.0f, 5, true}, {-40.0f, 13, true}};
    for (const auto& Case : Cases)
    {
        Scene.Scene.Player->RendMap = Case.RendMap;
        Actor->Location = Eye + Ahead * Case.Depth;
        FDynamicSprite Sprite(Actor);
        EXPECT_EQ(Sprite.ComputeScreenBox(*Scene.Frame), Case.Placed) << Case.Depth << " map " << Case.RendMap;
        if (Case.Placed && Case.RendMap == 5)
        {
            EXPECT_NEAR(Sprite.Z, Case.Depth - 32.0f, 1e-3f);
        }
    }
    Scene.Scene.Player->RendMap = 5;
}

// Random cards cut by random lines: the two pieces hold every pixel of the card exactly once,
// each on the side of the line that its centre lies on, but for pixels the line passes near.
RENDER_TEST(Dynamics, ACardSplitHoldsEachPixelInOnePieceOnItsSide)
{
    FDynamicsScene Scene(Game);
    std::mt19937 Random(7);
    std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
    int32_t Splits = 0;
    for (int32_t Case = 0; Case < 300; Case++)
    {
        FMemoryMark Mark(GRenderItemStack);
        const int32_t X1 = static_cast<int32_t>(Unit(Random) * 100), Y1 = static_cast<int32_t>(Unit(Random) * 80);
        const int32_t X2 = X1 + 1 + static_cast<int32_t>(Unit(Random) * 60);
        const int32_t Y2 = Y1 + 1 + static_cast<int32_t>(Unit(Random) * 40);
        const float Angle = Unit(Random) * 6.2831853f;
        const float A = std::cos(Angle), B = std::sin(Angle);
        const float X0 = X1 + Unit(Random) * (X2 - X1), Y0 = Y1 + Unit(Random) * (Y2 - Y1);
        FTransformedPoint Corners[4] = {};
        const int32_t Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
        float D[4];
        for (int32_t i = 0; i < 4; i++)
        {
            Corners[i].PixelX = static_cast<float>(Xs[i]);
            Corners[i].PixelY = static_cast<float>(Ys[i]);
            D[i] = A * (Xs[i] - X0) + B * (Ys[i] - Y0);
        }
        FSpriteRaster* Raster = BoxRaster(X1, Y1, X2, Y2);
        FRasterSplit Split;
        if (!SplitSpriteRaster(*Raster, Corners, D, Split))
            continue;
        Splits++;
        // The rows of the two crossings are rounded to whole lines (halves to even): a row next
        // to either may go whole to one side.
        float CrossY[2];
        int32_t Found = 0;
        for (int32_t i = 0, a = 3; i < 4 && Found < 2; a = i++)
            if (D[a] * D[i] < 0.0f)
                CrossY[Found++] = Ys[a] + (Ys[i] - Ys[a]) * (D[a] / (D[a] - D[i]));
        auto NearCrossingRow = [&](int32_t y) {
            return std::fabs(y + 0.5f - CrossY[0]) <= 1.0f || std::fabs(y + 0.5f - CrossY[1]) <= 1.0f;
        };
        const FPixels Card = PixelsOf(*Raster);
        const FPixels Front = Split.Front ? PixelsOf(*Split.Front) : FPixels();
        const FPixels Back = Split.Back ? PixelsOf(*Split.Back) : FPixels();
        EXPECT_EQ(Front.size() + Back.size(), Card.size()) << "case " << Case;
        for (const auto& Pixel : Card)
        {
            const bool InFront = Front.count(Pixel) != 0, InBack = Back.count(Pixel) != 0;
            ASSERT_NE(InFront, InBack) << "case " << Case << " pixel " << Pixel.first << "," << Pixel.second;
            const float Side = A * (Pixel.first + 0.5f - X0) + B * (Pixel.second + 0.5f - Y0);
            if (std::fabs(Side) > 1.5f && !NearCrossingRow(Pixel.second))
            {
                EXPECT_EQ(InFront, Side > 0.0f) << "case " << Case << " pixel " << Pixel.first << "," << Pixel.second;
            }
        }
    }
    EXPECT_GT(Splits, 250);
}

// A level line (both crossings on one line) and a nearly level one have no slope to divide by.
RENDER_TEST(Dynamics, ANearlyLevelCutNeedsNoSlope)
{
    FDynamicsScene Scene(Game);
    for (const float Tilt : {0.0f, 1e-7f, -1e-7f})
    {
        FTransformedPoint Corners[4] = {};
        const int32_t Xs[4] = {10, 50, 50, 10}, Ys[4] = {20, 20, 40, 40};
        float D[4];
        for (int32_t i = 0; i < 4; i++)
        {
            Corners[i].PixelX = static_cast<float>(Xs[i]);
            Corners[i].PixelY = static_cast<float>(Ys[i]);
            D[i] = (Ys[i] - 30.3f) + Tilt * Xs[i];
        }
        FRasterSplit Split;
        ASSERT_TRUE(SplitSpriteRaster(*BoxRaster(10, 20, 50, 40), Corners, D, Split));
        ASSERT_NE(Split.Front, nullptr);
        ASSERT_NE(Split.Back, nullptr);
        EXPECT_EQ(PixelsOf(*Split.Front).size() + PixelsOf(*Split.Back).size(), 40u * 20u) << Tilt;
    }
}

// A line that falls a fraction of a line across a wide card moves hundreds of pixels a line: the
// band's line is cut where the line leaves it at its foot, wherever that lies on the card.
RENDER_TEST(Dynamics, ANearlyLevelCutFallsWhereTheLineLeavesItsBand)
{
    FDynamicsScene Scene(Game);
    struct
    {
        float LeftY, RightY;
        int32_t Width;
    } Cases[] = {{10.9f, 11.1f, 300}, {11.1f, 10.9f, 300}, {10.95f, 11.05f, 400}, {10.99f, 11.2f, 300},
                 {10.6f, 11.3f, 600}, {11.02f, 10.97f, 500}};
    constexpr int32_t X1 = 10, Y1 = 0, Y2 = 20, Band = 10;
    for (const auto& Case : Cases)
    {
        FMemoryMark Mark(GRenderItemStack);
        const int32_t X2 = X1 + Case.Width;
        const int32_t Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
        FTransformedPoint Corners[4] = {};
        float D[4];
        for (int32_t i = 0; i < 4; i++)
        {
            Corners[i].PixelX = static_cast<float>(Xs[i]);
            Corners[i].PixelY = static_cast<float>(Ys[i]);
            D[i] = (Ys[i] - Case.LeftY) - (Case.RightY - Case.LeftY) * (Xs[i] - X1) / Case.Width;
        }
        FRasterSplit Split;
        ASSERT_TRUE(SplitSpriteRaster(*BoxRaster(X1, Y1, X2, Y2), Corners, D, Split));
        ASSERT_NE(Split.Front, nullptr);
        ASSERT_NE(Split.Back, nullptr);
        // The line's column at the foot of the band's line, y = Band + 1.
        const double Foot = X1 + (Band + 1.0 - Case.LeftY) * Case.Width / (Case.RightY - Case.LeftY);
        int32_t Cut = -1;
        for (const FSpriteRaster* Piece : {Split.Front, Split.Back})
        {
            const FRasterLine& Line = Piece->Lines()[Band - Piece->FirstLine];
            if (Line.X1 == X1 && Line.X2 < X2)
                Cut = Line.X2;
        }
        EXPECT_NEAR(Cut, Foot, 1.0) << Case.LeftY << " to " << Case.RightY << " across " << Case.Width;
    }
}

// A chunk at the root: a card in the plane leaves nothing, a card on one side goes on whole.
RENDER_TEST(Dynamics, AChunkInThePlaneVanishesAndOneOnASideGoesOnWhole)
{
    FDynamicsScene Scene(Game, PillarHall(200));
    const int32_t iNode = Scene.BranchNode();
    const FBspNode Root = Scene.Frame->Level->Model->Nodes(iNode);
    const FVector N(Root.Plane.X, Root.Plane.Y, Root.Plane.Z);
    const FVector U = std::fabs(N.Z) < 0.9f ? FVector(N.Y, -N.X, 0) : FVector(1, 0, 0);
    const FVector V(N.Y * U.Z - N.Z * U.Y, N.Z * U.X - N.X * U.Z, N.X * U.Y - N.Y * U.X);
    const FVector OnPlane = N * Root.Plane.W;
    struct
    {
        float D[4];
        int32_t Pieces;
    } Cases[] = {{{0.005f, -0.005f, 0.009f, -0.001f}, 0}, {{5, 6, 7, 8}, 1}, {{-5, -6, -0.005f, -8}, 1}, {{5, -5, -5, 5}, 2}};
    for (const auto& Case : Cases)
    {
        FDynamicSprite* Sprite = Scene.LooseSprite(100.0f);
        const float Px[4] = {0, 40, 40, 0}, Py[4] = {0, 0, 20, 20};
        for (int32_t i = 0; i < 4; i++)
        {
            Sprite->CornerPoints[i].ViewPoint = OnPlane + U * Px[i] + V * Py[i] + N * Case.D[i];
            Sprite->CornerPoints[i].PixelX = 100 + Px[i];
            Sprite->CornerPoints[i].PixelY = 50 + Py[i];
        }
        FSpriteRaster* Raster = BoxRaster(100, 50, 140, 70);
        FDynamicChunk Chunk(iNode, Sprite, Raster);
        Scene.ClearItems();
        Chunk.Descend(Scene.Scene.Viewport, *Scene.Frame, iNode, 1);
        FPixels Seen;
        size_t Total = 0;
        int32_t Pieces = 0;
        for (const auto& [Item, Side] : Scene.Items())
        {
            const FSpriteRaster* Piece = nullptr;
            if (auto* More = dynamic_cast<FDynamicChunk*>(Item))
                Piece = More->Raster;
            else if (auto* Final = dynamic_cast<FDynamicFinalChunk*>(Item))
                Piece = Final->Raster;
            if (!Piece)
                continue;
            Pieces++;
            const FPixels Pixels = PixelsOf(*Piece);
            Total += Pixels.size();
            Seen.insert(Pixels.begin(), Pixels.end());
        }
        EXPECT_EQ(Pieces, Case.Pieces) << Case.D[0];
        if (Case.Pieces)
        {
            EXPECT_EQ(Seen, PixelsOf(*Raster)) << Case.D[0];
            EXPECT_EQ(Total, Seen.size()) << "no pixel twice";
        }
        Scene.ClearItems();
    }
}

RENDER_TEST(Dynamics, FinalChunksAreCollectedNearestFirstAndTheListRunsFarthestFirst)
{
    FDynamicsScene Scene(Game);
    FDynamicSprite* Sprites[3] = {Scene.LooseSprite(300), Scene.LooseSprite(100), Scene.LooseSprite(200)};
    for (FDynamicSprite* Sprite : Sprites)
        new (GRenderItemStack.PushBytes(sizeof(FDynamicFinalChunk), 8))
            FDynamicFinalChunk(0, Sprite, BoxRaster(10, 10, 20, 20), 0);
    std::vector<float> Order;
    for (FDynamicItem* Item = GDynamicsCache[0].Items[0]; Item; Item = Item->NextItem)
        if (auto* Final = dynamic_cast<FDynamicFinalChunk*>(Item))
            Order.push_back(Final->Z);
    EXPECT_EQ(Order, (std::vector<float>{100, 200, 300}));
    FSpanBuffer Open;
    Open.InitScreen(Scene.Frame->X, Scene.Frame->Y, &GRenderItemStack);
    Scene.Frame->SpriteList = nullptr;
    CollectDynamicItems(GDynamicsCache[0].Items[0], Scene.Scene.Viewport, *Scene.Frame, Open, 0, nullptr);
    ASSERT_NE(Scene.Frame->SpriteList, nullptr);
    EXPECT_EQ(Scene.Frame->SpriteList->Z, 300.0f);
    EXPECT_EQ(Scene.Frame->SpriteList->NextSprite->Z, 200.0f);
    EXPECT_EQ(Scene.Frame->SpriteList->NextSprite->NextSprite->Z, 100.0f);
    Scene.Frame->SpriteList = nullptr;
}

RENDER_TEST(Dynamics, AUnionSpriteTakesTheMeanDepthAndTheUnionBoxAndPutsTheActorBack)
{
    FDynamicsScene Scene(Game);
    AActor* Effect = Scene.Icon("Effect", FVector(-200, 0, 0));
    Effect->MultiMesh = MakeFixtureObject<UZETH_MultiMesh>("Anchor");
    const float Depths[3] = {100, 200, 300};
    UZETH_MultiMesh* Pieces[3];
    for (int32_t i = 2; i >= 0; i--)
    {
        Pieces[i] = UZETH_MultiMesh::AllocElement(Effect->MultiMesh, Effect);
        Pieces[i]->Location = FVector(-200 + Depths[i], 10.0f * i, 0);
        Pieces[i]->DrawScale = 1.0f + i;
        Pieces[i]->Texture = Scene.IconTexture;
    }
    const FVector Location = Effect->Location;
    Effect->DrawScale = 0.5f;
    for (const bool InFront : {false, true})
    {
        Effect->MultiMesh->bDrawInFront = InFront;
        FDynamicSprite Sprite(*Scene.Frame, 0, Effect, nullptr);
        EXPECT_EQ(Sprite.Z, InFront ? 8.0f : 200.0f);
        ASSERT_NE(Sprite.Elements, nullptr);
        EXPECT_EQ(Sprite.Elements->Element, Pieces[2]) << "the last element first";
        EXPECT_EQ(Sprite.Elements->Next->Next->Element, Pieces[0]);
        int32_t X1 = 1 << 30, X2 = -1;
        for (const FSpriteElement* E = Sprite.Elements; E; E = E->Next)
        {
            int32_t Lo, Hi;
            IconRange(E->CenterX, 16.0f * (E->Element->DrawScale) * E->ProjScale * 0.5f, Scene.Frame->X, Lo, Hi);
            X1 = std::min(X1, Lo);
            X2 = std::max(X2, Hi);
        }
        EXPECT_EQ(Sprite.X1, X1);
        EXPECT_EQ(Sprite.X2, X2);
        EXPECT_TRUE(Effect->Location.X == Location.X && Effect->Location.Y == Location.Y) << "the five fields are put back";
        EXPECT_EQ(Effect->DrawScale, 0.5f);
        EXPECT_EQ(Effect->Texture, Scene.IconTexture);
        Scene.ClearItems();
    }
}

RENDER_TEST(Dynamics, FilingLeavesOutTheActorsItMust)
{
    struct
    {
        const char* What;
        std::function<void(AActor&)> Set;
        int32_t Sprites, Lights;
    } Cases[] = {
        {"an actor shown", [](AActor&) {}, 1, 1},
        {"an empty anchor", [](AActor& A) { A.MultiMesh = MakeFixtureObject<UZETH_MultiMesh>("Empty"); }, 0, 1},
        {"hidden", [](AActor& A) { A.bHidden = 1; }, 0, 1},
        {"low detail", [](AActor& A) { A.RenderDetail = 1; }, 0, 0},
        {"beyond its reach", [](AActor& A) { A.ActorVisibilityRadius = 50.0f; }, 0, 1},
    };
    FDynamicsScene Scene(Game);
    Scene.Scene.Scene.Info->bHighDetailMode = 0;
    int32_t Made = 0;
    for (auto& Case : Cases)
    {
        AActor* Lamp = Scene.Icon(("Lamp" + std::to_string(Made++)).c_str(), FVector(100, 0, 0));
        Lamp->LightType = 1;
        Lamp->LightBrightness = 200;
        Lamp->LightRadius = 4;
        Case.Set(*Lamp);
        const FVector Location = Lamp->Location;
        ResetRenderStats();
        Scene.Scene.Render->SetupDynamics(Scene.Frame, nullptr);
        EXPECT_EQ(GRenderStats.Sprites, Case.Sprites) << Case.What;
        EXPECT_EQ(GRenderStats.DynamicLights, Case.Lights) << Case.What;
        EXPECT_EQ(Lamp->Location.X, Location.X);
        TArray<AActor*>& Actors = Scene.Scene.Scene.Level->Actors;
        Actors(Actors.Num() - 1) = nullptr;
        Scene.ClearItems();
    }
}

// A light of radius 100 at distance b in front of the root's plane: which sides it reaches and
// whether it links the root's surface.
RENDER_TEST(Dynamics, ALightFollowsTheSidesItsSphereReaches)
{
    FDynamicsScene Scene(Game, PillarHall(200));
    UModel& Model = *Scene.Frame->Level->Model;
    const int32_t iNode = Scene.BranchNode();
    const FBspNode Root = Model.Nodes(iNode);
    const int32_t Surf = Root.Surf;
    Model.LightMaps.AddItem(FSurfLightMap{});
    Model.Surfs(Surf).LightMap = 0;
    AActor* Lamp = Scene.Icon("Lamp", FVector(0, 0, 0));
    Lamp->LightRadius = 3;
    const FVector N(Root.Plane.X, Root.Plane.Y, Root.Plane.Z);
    struct
    {
        float B;
        bool Front, Surface, Back;
    } Cases[] = {{120, true, false, false}, {50, true, true, true}, {-120, false, false, true}};
    for (const auto& Case : Cases)
    {
        Lamp->Location = N * (Root.Plane.W + Case.B);
        FDynamicLight Light(iNode, Lamp, 0, 0);
        Scene.ClearItems();
        GTouchedSurfCount = GTouchedLeafCount = 0;
        Light.Descend(Scene.Scene.Viewport, *Scene.Frame, iNode, 1);
        auto Reached = [&](int32_t Child, int32_t Leaf) {
            bool Found = Leaf != -1 && Leaf < GLeafLightsMax && GLeafLights[Leaf];
            if (Child != -1)
                for (FDynamicItem* Item = GDynamicsCache[Child].Items[0]; Item; Item = Item->NextItem)
                    Found |= dynamic_cast<FDynamicLight*>(Item) != nullptr;
            return Found;
        };
        EXPECT_EQ(Reached(Root.Front, Root.FrontLeaf), Case.Front) << Case.B;
        EXPECT_EQ(Reached(Root.Back, Root.BackLeaf), Case.Back) << Case.B;
        EXPECT_EQ(GSurfLights[Surf] != nullptr, Case.Surface) << Case.B;
        for (int32_t i = 0; i < GTouchedSurfCount; i++)
            GSurfLights[GTouchedSurfs[i]] = nullptr;
        for (int32_t i = 0; i < GTouchedLeafCount; i++)
            GLeafLights[GTouchedLeaves[i]] = nullptr;
        Scene.ClearItems();
    }

    // Full touched lists: no further link of that kind, not even to a listed surface or leaf.
    Lamp->Location = N * (Root.Plane.W + 50.0f);
    FLightLink Other{Scene.Icon("Other", FVector(0, 0, 0)), nullptr};
    GSurfLights[Surf] = &Other;
    GTouchedSurfs[0] = Surf;
    GTouchedSurfCount = MAX_TOUCHED_SURFS;
    GTouchedLeafCount = MAX_TOUCHED_LEAVES;
    FDynamicLight Light(iNode, Lamp, 0, 0);
    Light.Descend(Scene.Scene.Viewport, *Scene.Frame, iNode, 1);
    EXPECT_EQ(GSurfLights[Surf], &Other);
    for (const int32_t Leaf : {Root.FrontLeaf, Root.BackLeaf})
    {
        if (Leaf != -1)
        {
            EXPECT_EQ(GLeafLights[Leaf], nullptr);
        }
    }
    GSurfLights[Surf] = nullptr;
    GTouchedSurfCount = GTouchedLeafCount = 0;
}

// The pixels a sprite's span buffer holds are those of its card that the eye sees past the
// world, by a line check from the eye to the card point under each pixel's centre.
RENDER_TEST(Dynamics, ASpriteHoldsTheCardPixelsTheEyeSeesPastThePillar)
{
    FDynamicsScene Setup(Game, PillarRoom());
    FSceneFrame& Frame = Setup.SmallFrame();
    AActor* Behind = Setup.Icon("Behind", FVector(150, 20, 0));
    Setup.IconTexture->USize = Setup.IconTexture->VSize = 64;
    Behind->DrawScale = 3.0f;
    AActor* Hidden = Setup.Icon("Hidden", FVector(100, 0, 0)); // wholly behind the pillar
    Hidden->DrawScale = 0.25f;
    ASSERT_EQ(Frame.X, 160);
    Setup.Scene.Render->VisibilityPass(&Frame);

    EXPECT_EQ(SpriteOf(Frame, Hidden), nullptr) << "the hidden card is not in the list";
    const FDynamicSprite* Sprite = SpriteOf(Frame, Behind);
    ASSERT_NE(Sprite, nullptr);
    EXPECT_GT(ExpectSpansHoldTheSeenPixels(Frame, *Sprite, SeenFrom(*Setup.Scene.Scene.Level, Frame.WorldToView.Origin)),
              0)
        << "the pillar hides part of the card";
    Frame.SpriteList = nullptr;
}

// From one zone through the doorway to the other (its portal see-through): of a large card
// beyond, only what the doorway shows. The doorway's wall is cut to its grid cells: the middle
// test alone keeps the wall's whole rectangle, the opening included, which hides the corridor
// and the zone beyond from the renderer although line checks pass through it.
RENDER_TEST(Dynamics, ASpriteInTheNextZoneHoldsWhatTheDoorwayShows)
{
    FBspRoom Room = TwoZoneRoom();
    Room.PortalFlags = PF_Portal | PF_Invisible;
    Room.ExactFaces = true; // no polygon across the doorway's opening
    FDynamicsScene Setup(Game, Room, 2, FVector(-300, 0, -60));
    FSceneFrame& Frame = Setup.SmallFrame();
    AActor* Beyond = Setup.Icon("Beyond", FVector(250, 10, -60));
    Setup.IconTexture->USize = Setup.IconTexture->VSize = 64;
    Beyond->DrawScale = 4.0f;
    AActor* Aside = Setup.Icon("Aside", FVector(250, 200, 60)); // behind the wall beside the doorway
    for (AActor* Actor : {Beyond, Aside})
    {
        const FZoneRegion Region = Setup.Scene.Model().ZoneRegionAt(Setup.Scene.Scene.Info, Actor->Location);
        Actor->Region.Zone = Setup.Scene.Scene.Info;
        Actor->Region.iLeaf = Region.Leaf;
        Actor->Region.ZoneNumber = Region.ZoneNumber;
    }
    Setup.Scene.Render->VisibilityPass(&Frame);

    EXPECT_EQ(SpriteOf(Frame, Aside), nullptr);
    const FDynamicSprite* Sprite = SpriteOf(Frame, Beyond);
    ASSERT_NE(Sprite, nullptr);
    EXPECT_GT(ExpectSpansHoldTheSeenPixels(Frame, *Sprite, SeenFrom(*Setup.Scene.Scene.Level, Frame.WorldToView.Origin)),
              0)
        << "the walls around the doorway hide part of the card";
    Frame.SpriteList = nullptr;
}

// A mirror on the +X wall: a card beside the eye, out of its view, is seen in the mirror's
// frame where the ray from the reflected eye crosses the mirror and then reaches the card
// unblocked; the mirror's edges cut the rest.
RENDER_TEST(Dynamics, ASpriteSeenInAMirrorHoldsWhatTheMirrorShows)
{
    constexpr float MIRROR_X = 256.0f;
    const FVector MirrorMin(MIRROR_X, -200, -64), MirrorMax(MIRROR_X, -72, 64);
    FBspRoom Room = BoxRoom();
    Room.Patches.push_back({MirrorMin, MirrorMax, nullptr, PF_Mirrored});
    FDynamicsScene Setup(Game, Room, 1, FVector(0, 0, 0));
    FSceneFrame& Frame = Setup.SmallFrame();
    AActor* Reflected = Setup.Icon("Reflected", FVector(60, -200, 0));
    Setup.IconTexture->USize = Setup.IconTexture->VSize = 64;
    Reflected->DrawScale = 3.0f;
    Setup.Scene.Render->VisibilityPass(&Frame);

    EXPECT_EQ(SpriteOf(Frame, Reflected), nullptr) << "out of the eye's own view";
    ASSERT_NE(Frame.FirstChild, nullptr);
    FSceneFrame& Mirror = *Frame.FirstChild;
    ASSERT_EQ(Mirror.MirrorSign, -1.0f);
    const FDynamicSprite* Sprite = SpriteOf(Mirror, Reflected);
    ASSERT_NE(Sprite, nullptr);
    const FVector Eye = Mirror.WorldToView.Origin; // behind the mirror
    ULevel& Level = *Setup.Scene.Scene.Level;
    const auto Sees = [&](const FVector& Point) {
        const float t = (MIRROR_X - Eye.X) / (Point.X - Eye.X);
        const FVector Cross = Eye + (Point - Eye) * t;
        if (!(t > 0.0f && t < 1.0f) || Cross.Y < MirrorMin.Y || Cross.Y > MirrorMax.Y || Cross.Z < MirrorMin.Z ||
            Cross.Z > MirrorMax.Z)
            return false;
        FCollisionHit Hit;
        return Level.SingleLineCheck(Hit, nullptr, Point, Cross - FVector(0.5f, 0, 0), 0x04, FVector(0, 0, 0)) != 0;
    };
    EXPECT_GT(ExpectSpansHoldTheSeenPixels(Mirror, *Sprite, Sees), 0) << "the mirror's edges cut the card";
    for (FSceneFrame* Each = &Frame; Each; Each = Each == &Frame ? Frame.FirstChild : Each->NextSibling)
        Each->SpriteList = nullptr;
}

// DrawWorld poses the skeletal state of every actor its frames placed, one seen only in the
// mirror's frame too, and of no other: with the world draw off, nothing else poses them.
RENDER_TEST(Dynamics, DrawWorldPosesTheActorsItsFramesPlaced)
{
    FBspRoom Room = BoxRoom();
    Room.Patches.push_back({{256, -200, -64}, {256, -72, 64}, nullptr, PF_Mirrored});
    FDynamicsScene Setup(Game, Room, 1, FVector(0, 0, 0));
    UMesh* Skeletal = MakeFixtureObject<UMesh>("PosedMesh");
    Skeletal->SkeletalFlag = 1;
    Skeletal->SkeletalMesh = new Y3DMESH; // the mesh's to free
    Setup.IconTexture->USize = Setup.IconTexture->VSize = 64;
    const struct
    {
        const char* Name;
        FVector Location;
        bool Posed;
    } Cases[] = {{"Ahead", FVector(200, 60, 0), true},
                 {"InTheMirror", FVector(60, -200, 0), true}, // out of the eye's own view
                 {"BehindTheEye", FVector(-200, 150, 0), false}};
    std::vector<AActor*> Actors;
    for (const auto& Case : Cases)
    {
        AActor* Actor = Setup.Icon(Case.Name, Case.Location);
        Actor->DrawScale = 3.0f;
        Actor->Mesh = Skeletal;
        Actors.push_back(Actor);
    }
    Setup.Scene.Scene.Level->NoPauseTimeSeconds = 5.0;
    Setup.Scene.Player->ShowFlags &= ~0x8000;
    Setup.ClearItems();
    Setup.Scene.Render->FinishMasterFrame();
    Setup.Frame = Setup.Scene.Master(); // a frame no visibility pass has seen, as DrawWorld's are
    Setup.Scene.Render->DrawWorld(Setup.Frame);
    for (size_t i = 0; i < Actors.size(); i++)
    {
        const UY3DMESHSTATE* State = Actors[i]->Y3DOurMeshState;
        ASSERT_NE(State, nullptr) << Cases[i].Name << " has a state before the visibility pass";
        EXPECT_EQ(State->LastUpdateTime == 5.0, Cases[i].Posed) << Cases[i].Name;
    }
    // What the visibility pass made died with DrawWorld's marks.
    Setup.Frame->SpriteList = nullptr;
    Setup.Frame->FirstChild = nullptr;
    Setup.Scene.Render->DynamicItemCount = 0;
}
