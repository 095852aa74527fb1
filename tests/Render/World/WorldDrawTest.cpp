// The world surface draw over the box room: the order of frames, lists and depth clears, each
// surface's layers, panning, lighting and mapping frame, the debug colours, hit proxies and
// decals, as the recording device receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WorldTestSupport.h"
#include "VoEffectClasses.h"

namespace
{
// Walks the records in the order the device received them and keeps only the names listed in Kept,
// so a test can check the order of a few calls while ignoring the rest. Names come out once per
// matching call, so repeats show up as repeats.
std::vector<std::string> SlotsOf(const UTestRenderDevice& Device, const std::vector<std::string>& Kept)
{
    std::vector<std::string> Slots;
    for (const auto& Record : Device.Records)
        for (const std::string& Name : Kept)
            if (Name == Record.Slot)
                Slots.push_back(Name);
    return Slots;
}

// The entries' order of drawing, by their place in Entries.
std::vector<int32_t> DrawOrder(const FWorldScene& World, const std::vector<FDrawListEntry*>& Entries)
{
    // An entry is recognised by the address of its own Spans, which the drawn facet carries. A
    // surface with any other span adds nothing, and an entry drawn twice appears twice, so
    // comparing whole vectors also catches missing and repeated draws.
    std::vector<int32_t> Order;
    for (const FDrawnSurface& Seen : World.Drawn)
        for (size_t i = 0; i < Entries.size(); i++)
            if (Seen.Span == &Entries[i]->Spans)
                Order.push_back(static_cast<int32_t>(i));
    return Order;
}
}

RENDER_TEST(WorldDraw, ListZeroIsReversedListOneSortedAndListTwoKept)
{
    FWorldScene World(Game);
    std::vector<FDrawListEntry*> E;
    for (int32_t i = 0; i < 7; i++)
        E.push_back(World.Entry());
    // Keys 5, -2147483648 and 1 for E[2], E[3] and E[4] must come out ascending as 3, 4, 2. The
    // keys are compared as signed numbers; as unsigned ones E[3] would come last.
    E[2]->SortKey = 5;
    E[3]->SortKey = static_cast<int32_t>(0x80000000u); // wraps below every other key
    E[4]->SortKey = 1;
    World.DrawLists({{E[0], E[1]}, {E[2], E[3], E[4]}, {E[5], E[6]}});
    EXPECT_EQ(DrawOrder(World, E), (std::vector<int32_t>{1, 0, 3, 4, 2, 5, 6}));
    EXPECT_EQ(SlotsOf(*World.Scene.Device, {"ClearDepth", "DrawSurface"}).front(), "ClearDepth")
        << "list 0 has entries: depth is cleared before the passes";
}

RENDER_TEST(WorldDraw, DepthIsClearedFirstOnlyForMirrorsAndLastInASkyZone)
{
    FWorldScene World(Game);
    // List 0 is empty here, so no clear may come before the surface, unlike in the previous test.
    World.DrawLists({{}, {World.Entry()}, {}});
    EXPECT_EQ(SlotsOf(*World.Scene.Device, {"ClearDepth", "DrawSurface"}), (std::vector<std::string>{"DrawSurface"}));

    // Records pile up over draws, so the first draw's calls are dropped before the second is
    // checked.
    World.Scene.Device->Records.clear();
    ASkyZoneInfo* Sky = MakeFixtureObject<ASkyZoneInfo>("Sky");
    // Every zone gets the sky actor, so the result doesn't depend on which zone the view falls in.
    for (int32_t Zone = 0; Zone < World.Model().NumZones; Zone++)
        World.Model().Zones[Zone].ZoneActor = Sky;
    World.DrawLists({{}, {World.Entry()}, {}});
    EXPECT_EQ(SlotsOf(*World.Scene.Device, {"ClearDepth", "DrawSurface"}),
              (std::vector<std::string>{"DrawSurface", "ClearDepth"}));
}

RENDER_TEST(WorldDraw, ChildFramesAreDrawnFirst)
{
    FWorldScene World(Game);
    FDrawListEntry* Parent = World.Entry();
    FDrawListEntry* Child = World.Entry();
    FSceneFrame* Master = World.Scene.Master();
    // The span buffer lives on the item stack, like the entries, and is released when the scene's
    // destructor pops its mark.
    auto* Spans = new (GRenderItemStack.PushBytes(sizeof(FSpanBuffer), 8)) FSpanBuffer{};
    FSceneFrame* ChildFrame = World.Scene.Render->CreateChildFrame(Master, Spans, Master->Level, 0, 0, 1.0f, FPlane(),
                                                                  Master->WorldToView, nullptr);
    // The lists are linked by hand because DrawLists makes a master frame of its own and fills
    // only that one. Each entry's Next is still null, so each list holds one surface.
    Master->DrawLists[1] = Parent;
    ChildFrame->DrawLists[1] = Child;
    FMemoryMark Mark(GMem);
    World.Scene.Render->DrawFrameWorld(Master);
    Mark.Pop();
    World.Scene.Render->FinishMasterFrame();
    // Child is place 0 and Parent place 1, so {0, 1} means that the child frame's surface reached
    // the device first.
    EXPECT_EQ(DrawOrder(World, {Child, Parent}), (std::vector<int32_t>{0, 1}));
}

RENDER_TEST(WorldDraw, SurfaceLayersPanningAndLighting)
{
    struct FCase
    {
        const char* Name;
        uint32_t SurfFlags, EntryFlags;
        float Time, USpeed;
        uint8_t TextureDetail;
        int32_t RendMap, NoLighting;
        FVector Pan;
        bool Detail, Lit;
    };
    // At t = 3 the wave gives X = -(cos(6.9) * 4 + sin(3) * 8), about -4.39, and Y = -(sin(6.9) *
    // 4 + cos(3) * 8), about 5.61.
    const double t = 3.0;
    const FVector Wavy(-static_cast<float>(std::cos(2.3 * t) * 4.0 + std::sin(t) * 8.0),
                       -static_cast<float>(std::sin(2.3 * t) * 4.0 + std::cos(t) * 8.0), 0.0f);
    // The panning cases fit 35 units per second times the zone's speed, negated: 10 s at speed 1
    // gives -350, while speed 4 gives 1400, which wraps to 1400 - 1024 = 376 and so -376. The
    // remaining cases each change one setting that turns off either the detail texture or the
    // light map.
    const FCase Cases[] = {
        {"auto U pan", 0x200, 0, 10.0f, 1.0f, 0, 5, 0, FVector(-350, 0, 0), true, true},
        {"auto U pan wraps at 1024", 0x200, 0, 10.0f, 4.0f, 0, 5, 0, FVector(-376, 0, 0), true, true},
        {"wavy pan", 0x2000, 0, 3.0f, 0.0f, 0, 5, 0, Wavy, true, true},
        {"detail off below high", 0, 0, 0.0f, 0.0f, 1, 5, 0, FVector(), false, true},
        {"detail off by the entry", 0, 0x4000000, 0.0f, 0.0f, 0, 5, 0, FVector(), false, true},
        {"unlit outside RendMap 5", 0, 0, 0.0f, 0.0f, 0, 1, 0, FVector(), true, false},
        {"unlit with NoLighting", 0, 0, 0.0f, 0.0f, 0, 5, 1, FVector(), true, false},
    };
    FWorldScene World(Game);
    // With both textures present, a missing detail layer can only come from the case's settings.
    // The macro layer is expected in every case, so those settings must leave it alone.
    World.Texture->DetailTexture = MakeWorldTexture("Detail");
    World.Texture->MacroTexture = MakeWorldTexture("Macro");
    FDrawListEntry* Entry = World.Entry();
    // Without a light map on the surface the Lit cases could not pass. It has no lights, because
    // Lit only tells whether a light map was handed to the device, not what it contains.
    World.AddLightMap(Entry->SurfIndex, 4, 4, {});
    for (const FCase& Case : Cases)
    {
        // One scene and one entry serve all cases, so each case sets every value it depends on,
        // and the surfaces seen before are forgotten to keep the count at one.
        World.Drawn.clear();
        Entry->PolyFlags = Case.EntryFlags;
        World.Model().Surfs(Entry->SurfIndex).PolyFlags = Case.SurfFlags;
        World.Zone()->TexUPanSpeed = Case.USpeed;
        World.Scene.Scene.Info->TimeSeconds = Case.Time;
        World.Scene.Client->TextureDetail = Case.TextureDetail;
        World.Scene.Client->NoLighting = Case.NoLighting;
        World.Scene.Player->RendMap = Case.RendMap;
        World.DrawLists({{}, {Entry}, {}});
        ASSERT_EQ(World.Drawn.size(), 1u) << Case.Name;
        const FDrawnSurface& Seen = World.Drawn[0];
        EXPECT_FLOAT_EQ(Seen.TexturePan.X, Case.Pan.X) << Case.Name;
        EXPECT_FLOAT_EQ(Seen.TexturePan.Y, Case.Pan.Y) << Case.Name;
        EXPECT_EQ(Seen.Detail, Case.Detail) << Case.Name;
        EXPECT_TRUE(Seen.Macro) << Case.Name;
        EXPECT_EQ(Seen.Lit, Case.Lit) << Case.Name;
    }
}

RENDER_TEST(WorldDraw, MapCoordsAreInViewSpace)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    World.DrawLists({{}, {Entry}, {}});
    ASSERT_EQ(World.Drawn.size(), 1u);
    const UModel& Model = World.Model();
    const FBspSurf& Surf = Model.Surfs(Entry->SurfIndex);
    // The draw has already finished its own frame, so a second master frame supplies the view
    // transform. View refers into that frame, which is why Origin and Normal are worked out as
    // values before the frame is finished.
    FSceneFrame* Frame = World.Scene.Master();
    const FCoords& View = Frame->WorldToView;
    const FVector Origin = Model.Points(Surf.BasePoint).TransformPointBy(View);
    const FVector Normal = Model.Vectors(Surf.Normal).TransformVectorBy(View);
    World.Scene.Render->FinishMasterFrame();
    const FCoords& Seen = World.Drawn[0].MapCoords;
    // Positions get a wider tolerance than the normal's components, since float rounding grows
    // with the size of the numbers.
    EXPECT_NEAR(Seen.Origin.X, Origin.X, 1e-3);
    EXPECT_NEAR(Seen.Origin.Y, Origin.Y, 1e-3);
    EXPECT_NEAR(Seen.Origin.Z, Origin.Z, 1e-3);
    EXPECT_NEAR(Seen.ZAxis.X, Normal.X, 1e-6);
    EXPECT_NEAR(Seen.ZAxis.Y, Normal.Y, 1e-6);
    EXPECT_NEAR(Seen.ZAxis.Z, Normal.Z, 1e-6);
}

RENDER_TEST(WorldDraw, NothingToLockIsNotDrawn)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    // Both the surface's own texture and the level's default have to be missing for the surface to
    // be skipped; the second half restores only the default.
    World.Model().Surfs(Entry->SurfIndex).Texture = nullptr;
    World.Scene.Scene.Info->DefaultTexture = nullptr;
    World.DrawLists({{}, {Entry}, {}});
    EXPECT_TRUE(World.Drawn.empty());
    World.Scene.Scene.Info->DefaultTexture = MakeWorldTexture("Default");
    World.DrawLists({{}, {Entry}, {}});
    EXPECT_EQ(World.Drawn.size(), 1u) << "the level's default texture stands in";
}

RENDER_TEST(WorldDraw, DebugColours)
{
    FWorldScene World(Game);
    UModel& Model = World.Model();
    FDrawListEntry* A = World.Entry();
    int32_t OtherSurf = -1;
    // Looks for a node with vertices on another surface whose low three bits differ from those of
    // A's node, the bits that Shade reads. The loop stops at the first match, and -1 is left when
    // there is none.
    for (int32_t i = 0; i < Model.Nodes.Num() && OtherSurf < 0; i++)
        if (Model.Nodes(i).NumVertices && Model.Nodes(i).Surf != A->SurfIndex && (i & 7) != (A->NodeIndex & 7))
            OtherSurf = Model.Nodes(i).Surf;
    ASSERT_GE(OtherSurf, 0);
    FDrawListEntry* B = World.Entry(OtherSurf);
    // Scales by 256, takes off a half, drops the fraction and clamps: 1.0 gives 255.5 and so 255,
    // 0.5 gives 127, and 0 gives -0.5 and so 0.
    auto Byte = [](float c) { return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(c * 256.0f - 0.5f), 0, 255)); };
    // Eight brightness steps from 0.5 to 0.9375, repeating every eight nodes; node 11 has low bits
    // 3 and gives 0.6875.
    auto Shade = [](int32_t Q) { return (Q & 7) / 16.0f + 0.5f; };

    // RendMap 3: by texture, so two surfaces of one texture look alike.
    World.Scene.Player->RendMap = 3;
    // Marked nodes override the debug colour, so both marks are cleared first; -1 matches no node.
    Model.LastHitNode = Model.LastRefinedNode = -1;
    World.DrawLists({{}, {A, B}, {}});
    ASSERT_EQ(World.Drawn.size(), 2u);
    // The colour depends on the texture's object index alone. For index 10 the masked products are
    // 158, 142 and 198, which Byte turns into 157, 141 and 197.
    const int32_t n = World.Texture->GetIndex();
    const FColor ByTexture(Byte(((n * 67) & 255) / 256.0f), Byte(((n * 1371) & 255) / 256.0f),
                           Byte(((n * 1991) & 255) / 256.0f), 0);
    EXPECT_TRUE(World.Drawn[0].FlatColor == ByTexture);
    EXPECT_TRUE(World.Drawn[1].FlatColor == ByTexture);
    for (const FDrawnSurface& Seen : World.Drawn)
        EXPECT_EQ(Seen.PolyFlags & PF_FlatShaded, PF_FlatShaded);

    // RendMap 2 in zone 0: the texture's average colour, shaded by node.
    World.Drawn.clear();
    World.Scene.Player->RendMap = 2;
    A->ZoneNumber = 0;
    World.DrawLists({{}, {A}, {}});
    const float s = Shade(A->NodeIndex);
    // The average colour is the one MakeWorldTexture gives by default. With a shade of 0.5, the
    // 200 becomes 200 / 255 * 0.5 * 256 - 0.5, about 99.9, and so 99.
    EXPECT_TRUE(World.Drawn[0].FlatColor ==
                FColor(Byte(200 / 255.0f * s), Byte(100 / 255.0f * s), Byte(50 / 255.0f * s), 0));

    // RendMap 2 in zone 1: the zone's scattered colour, shaded by node.
    World.Drawn.clear();
    A->ZoneNumber = 1;
    World.DrawLists({{}, {A}, {}});
    // These are the same multipliers as in the texture colours, with the zone number 1 in place of
    // the index: 67, 91 and 199 before shading.
    EXPECT_TRUE(World.Drawn[0].FlatColor ==
                FColor(Byte(67 / 256.0f * s), Byte(((1371) & 255) / 256.0f * s), Byte((1991 & 255) / 256.0f * s), 0));

    // The marked nodes override.
    const struct
    {
        int32_t Hit, Refined;
        FColor Color;
    } Marks[] = {{A->NodeIndex, -1, FColor(0, 0, 255, 0)},
                 {A->NodeIndex, A->NodeIndex, FColor(255, 0, 255, 0)},
                 {-1, A->NodeIndex, FColor(255, 0, 0, 0)}};
    World.Scene.Player->RendMap = 4;
    for (const auto& Mark : Marks)
    {
        World.Drawn.clear();
        Model.LastHitNode = Mark.Hit;
        Model.LastRefinedNode = Mark.Refined;
        World.DrawLists({{}, {A}, {}});
        EXPECT_TRUE(World.Drawn[0].FlatColor == Mark.Color) << Mark.Hit << " " << Mark.Refined;
    }
}

RENDER_TEST(WorldDraw, HitTestingWrapsEachSurfaceInItsProxy)
{
    FWorldScene World(Game);
    // Hit testing is on only while the lists are drawn, and is switched off again before the
    // checks.
    World.Scene.Viewport->HitTesting = 1;
    World.DrawLists({{}, {World.Entry()}, {}});
    World.Scene.Viewport->HitTesting = 0;
    EXPECT_EQ(SlotsOf(*World.Scene.Device, {"PushHit", "DrawSurface", "PopHit"}),
              (std::vector<std::string>{"PushHit", "DrawSurface", "PopHit"}));
    // Push and pop must name the same proxy size. PopHit's arguments are compared as a whole list,
    // so a third argument would fail too.
    for (const auto& Record : World.Scene.Device->Records)
    {
        if (std::string(Record.Slot) == "PushHit")
        {
            EXPECT_EQ(Record.Args[0], double(sizeof(HBspSurf)));
        }
        if (std::string(Record.Slot) == "PopHit")
        {
            EXPECT_EQ(Record.Args, (std::vector<double>{double(sizeof(HBspSurf)), 0.0}));
        }
    }
    // IsA has to accept the class's own name and its base's, and refuse that of another proxy.
    EXPECT_TRUE(HBspSurf::IsA("HBspSurf"));
    EXPECT_TRUE(HBspSurf::IsA("HHitProxy"));
    EXPECT_FALSE(HBspSurf::IsA("HActor"));
}

RENDER_TEST(WorldDraw, DecalsOnTheVisibleWall)
{
    struct FCase
    {
        const char* Name;
        float Offset; // of the decal's corners along the wall, from the view's centre
        int32_t Capability;
        int32_t Decals;
        bool Drawn;
    };
    const FCase Cases[] = {
        {"in view", 0.0f, 0, 1, true},
        {"clipped away", 100000.0f, 0, 1, false},
        {"a device with its own decals", 0.0f, 1, 1, false},
        {"decals off", 0.0f, 0, 0, false},
    };
    for (const FCase& Case : Cases)
    {
        // Each case gets a fresh scene, so neither capability, setting nor decal carries over from
        // the one before.
        FWorldScene World(Game);
        World.Scene.Scene.Info->TimeSeconds = 7.0f;
        World.Scene.Device->CapabilityWords[0] = Case.Capability;
        World.Scene.Client->Decals = Case.Decals;
        const int32_t Wall = World.Scene.SurfaceAt(FVector(-1, 0, 0), FVector(256, 0, 0));
        ASSERT_GE(Wall, 0) << Case.Name;
        ADecal* Actor = MakeFixtureObject<ADecal>("Decal");
        Actor->Level = World.Scene.Scene.Info;
        Actor->Texture = MakeWorldTexture("DecalTexture");
        Actor->LastRenderTime = -1.0f;
        FBspSurf& Surf = World.Model().Surfs(Wall);
        // Decal corners are stored relative to the surface's base point, so the base is subtracted
        // from the world position. With offset 0 they form a 32 unit square on the wall at X =
        // 256, from Z 48 to 80, level with the view at Z 64.
        const FVector Base = World.Model().Points(Surf.BasePoint);
        FSurfaceDecal& Decal = *new (Surf.Decals) FSurfaceDecal();
        Decal.Actor = Actor;
        const FVector Centre = FVector(256, Case.Offset, 64) - Base;
        Decal.Corners[0] = Centre + FVector(0, -16, -16);
        Decal.Corners[1] = Centre + FVector(0, 16, -16);
        Decal.Corners[2] = Centre + FVector(0, 16, 16);
        Decal.Corners[3] = Centre + FVector(0, -16, 16);
        std::vector<uint32_t> Flags;
        std::vector<const FSpanBuffer*> Spans;
        // The callback captures the two vectors by reference, so they must live until the draw
        // below is over.
        World.Scene.Device->OnDrawGouraudPolygon = [&](FTextureInfo&, FTransVertex**, int32_t, uint32_t PolyFlags,
                                                      FSpanBuffer* Span) {
            Flags.push_back(PolyFlags);
            Spans.push_back(Span);
        };
        World.Scene.Player->ShowFlags = GAME_SHOW_FLAGS;
        FSceneFrame* Frame = World.Scene.Master();
        // DrawWorld is used in place of DrawLists: no entries are made by hand here, and the
        // renderer has to find the visible wall itself.
        World.Scene.Render->DrawWorld(Frame);
        World.Scene.Render->FinishMasterFrame();
        EXPECT_EQ(!Flags.empty(), Case.Drawn) << Case.Name;
        for (uint32_t PolyFlags : Flags)
            EXPECT_EQ(PolyFlags, 0x2000040u) << Case.Name;
        for (const FSpanBuffer* Span : Spans)
            EXPECT_NE(Span, nullptr) << Case.Name;
        // A drawn decal is stamped with the level's time plus 10, here 7 + 10 = 17. One that is
        // not drawn must keep the -1 set above.
        EXPECT_FLOAT_EQ(Actor->LastRenderTime, Case.Drawn ? 17.0f : -1.0f) << Case.Name;
        // Takes the hand-made decal off the wall before the scene is torn down.
        Surf.Decals.Empty();
    }
}
