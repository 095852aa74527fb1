// The traced scene's sums against numpy's recomputation (tests/tools/traced_scene_oracle.py):
// the vertex shares of random lights and points, and the bounce light of a room with a pillar
// lit by lights of every kind that counts (and some that do not), its line checks against the
// pillar; and the rooms of soft shadows by the level's line checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BspBuilder.h"
#include "ToolSupport.h"
#include "TracedSceneSupport.h"
#include "Trace/VoTrace.h"
#include "VoModel.h"
#include "VoTransformedPoint.h"
#include "VoZoneClasses.h"

namespace
{
std::string ScratchPath(const char* Stem)
{
    return "/tmp/" + std::string(Stem) + "_" + std::to_string(getpid()) + ".txt";
}

std::string Hex(const uint8_t* Bytes, int32_t Count)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (int32_t i = 0; i < Count; i++)
    {
        Text += Digits[Bytes[i] >> 4];
        Text += Digits[Bytes[i] & 15];
    }
    return Text;
}

struct FRandomFloats
{
    std::mt19937 Engine;
    explicit FRandomFloats(uint32_t Seed) : Engine(Seed) {}
    float operator()(float Low, float High) { return std::uniform_real_distribution<float>(Low, High)(Engine); }
    FVector Vector(float Low, float High) { return FVector((*this)(Low, High), (*this)(Low, High), (*this)(Low, High)); }
};
}

// Random lights (some of them chosen, some that bounce no light) at random points with normals
// of any length: every share and every short channel equals numpy's within 2 ulp.
HARDWARE_TEST(TracedScene, VertexSharesAgreeWithOracle)
{
    FTracingBackend B;
    FTraceLevel Map("ShareOracleLevel", B.Viewport.Scene.Info);
    FRandomFloats Random(116);
    constexpr int32_t Entries = 7;
    std::vector<AActor*> Actors;
    std::vector<FTraceLightInfo> FrameLights;
    for (int32_t i = 0; i < Entries; i++)
    {
        Actors.push_back(MakeLight(("OracleLight" + std::to_string(i)).c_str()));
        if (i != 2) // one light of the list is not in the frame, so it cannot be chosen
            FrameLights.push_back(LightInfo(Actors.back(), Random.Vector(-200, 200), Random(100, 400)));
    }
    B.Begin(Map.Level, FrameLights);
    AActor* Lit = MakeLight("OracleLitActor");
    UHardwareRenderDevice& D = *B.Device;
    const std::string Path = ScratchPath("traced_shares");
    std::FILE* Out = std::fopen(Path.c_str(), "w");
    ASSERT_NE(Out, nullptr);
    for (int32_t Case = 0; Case < 6; Case++)
    {
        std::vector<FTraceMeshLight> List(Entries);
        for (int32_t i = 0; i < Entries; i++)
        {
            List[i].Actor = Actors[i];
            List[i].Location = Random.Vector(-150, 150);
            List[i].Color = Random.Vector(0, 1.5f);
            List[i].Radius = Case == 5 && i == 0 ? 0.5f : Random(30, 400);
            List[i].NoBounce = (i + Case) % 3 == 0;
        }
        FTraceMeshLighting Lighting;
        Lighting.Actor = Lit;
        Lit->Location = Random.Vector(-100, 100);
        Lighting.Ambient = Random.Vector(0, 0.3f);
        Lighting.Scale = Random(0.5f, 2.0f);
        Lighting.Specular = Case == 0 ? 0.0f : Random(0, 2);
        Lighting.Lights = List.data();
        Lighting.NumLights = Entries;
        D.SetTraceLights(&B.Frame, &Lighting);
        const FPlane Scale(Random(0.2f, 1.5f), Random(0.2f, 1.5f), Random(0.2f, 1.5f), 1.0f);
        D.RenderState.Stages[0].Color = Scale;
        const FTraceMeshSelection& Mesh = D.Trace->Mesh;
        ASSERT_GT(Mesh.NumChosen, 0);
        std::fprintf(Out, "G %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", Lighting.Scale, Lighting.Specular,
                     Lighting.Ambient.X, Lighting.Ambient.Y, Lighting.Ambient.Z, Scale.X, Scale.Y, Scale.Z);
        for (int32_t i = 0; i < Entries; i++)
        {
            int32_t Slot = -1;
            for (int32_t k = 0; k < Mesh.NumChosen; k++)
                Slot = Mesh.ChosenEntry[k] == i ? k : Slot;
            const FTraceMeshLight& E = List[i];
            std::fprintf(Out, "E %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d\n", E.Location.X, E.Location.Y,
                         E.Location.Z, E.Color.X, E.Color.Y, E.Color.Z, E.Radius, E.NoBounce, Slot);
        }
        for (int32_t p = 0; p < 24; p++)
        {
            FTransVertex Point = {};
            Point.ViewPoint = p == 0 ? List[1].Location : Random.Vector(-120, 120);
            const FVector Normal = p == 1 ? FVector() : Random.Vector(-2, 2);
            Point.Normal = FPlane(Normal.X, Normal.Y, Normal.Z, p % 2 ? Random(-50, 50) : Dot(Normal, Point.ViewPoint));
            Point.Light = FPlane(Random(0, 1), Random(0, 1), Random(0, 1), 0);
            FHardwareVertex Vertex = {};
            D.SetVertexShares(Vertex, Point);
            std::fprintf(Out, "P %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", Point.ViewPoint.X,
                         Point.ViewPoint.Y, Point.ViewPoint.Z, Point.Normal.X, Point.Normal.Y, Point.Normal.Z,
                         Point.Normal.W, Point.Light.X, Point.Light.Y, Point.Light.Z);
            for (float Value : Vertex.TraceShares)
                std::fprintf(Out, " %.9g", Value);
            for (float Value : Vertex.TraceShort)
                std::fprintf(Out, " %.9g", Value);
            std::fprintf(Out, "\n");
        }
    }
    std::fclose(Out);
    EXPECT_EQ(RunTool("traced_scene_oracle.py", "shares '" + Path + "'"), "");
    std::filesystem::remove(Path);
}

namespace
{
// The pillar room's walls dressed by where they lie: a palettised wall facing +X, a 32-bit one
// facing -X, a BC1 one facing -Y and an unlit one facing +Y; the pillar's faces across X of a
// BC1 texture too short for its block, those across Y untextured.
struct FBounceRoom
{
    FTraceLevel Map;
    std::vector<UTexture*> Textures;
    AZoneInfo* Zone = MakeFixtureObject<AZoneInfo>("BounceZone");

    FBounceRoom(ALevelInfo* Info) : Map("BounceOracleLevel", Info)
    {
        FBspRoom Room = PillarRoom();
        Room.VisibleFacesOnly = true;
        BuildRoomModel(*Map.Model, Room);
        Zone->AmbientHue = 40;
        Zone->AmbientSaturation = 100;
        Zone->AmbientBrightness = 90;
        Map.Model->Zones[1].ZoneActor = Zone;
        std::vector<FColor> Palette;
        for (int32_t i = 0; i < 256; i++)
            Palette.emplace_back(uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), uint8_t(255));
        std::vector<uint8_t> Indices(16);
        for (size_t i = 0; i < Indices.size(); i++)
            Indices[i] = static_cast<uint8_t>(i * 37);
        std::vector<uint8_t> Rgba(16 * 4);
        for (size_t i = 0; i < Rgba.size(); i++)
            Rgba[i] = static_cast<uint8_t>(i * 29 + 3);
        const std::vector<uint8_t> Blocks = {0x1F, 0xF8, 0xE0, 0x07, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
        Textures = {MakeTracedTexture("BounceFloor", TEXF_P8, {{8, 8}, {4, 4}}, {std::vector<uint8_t>(64), Indices},
                                      Palette),
                    MakeTracedTexture("BounceCeiling", TEXF_RGBA8, {{4, 4}}, {Rgba}),
                    MakeTracedTexture("BounceWall", TEXF_DXT, {{8, 4}}, {Blocks}),
                    MakeTracedTexture("BouncePillar", TEXF_DXT, {{2, 2}}, {{1, 2}})};
        UModel& Model = *Map.Model;
        for (int32_t n = 0; n < Model.Nodes.Num(); n++)
        {
            const FPlane& Plane = Model.Nodes(n).Plane;
            FBspSurf& Surf = Model.Surfs(Model.Nodes(n).Surf);
            if (std::fabs(Plane.W) == 32.0f)
                Surf.Texture = Plane.X != 0.0f ? Textures[3] : nullptr;
            else if (Plane.Y > 0.5f)
                Surf.PolyFlags |= 0x400000;
            else
                Surf.Texture = Plane.X > 0.5f ? Textures[0] : Plane.X < -0.5f ? Textures[1] : Textures[2];
        }
    }

    // What the oracle reads of the room: zone base lights, textures, nodes and the pillar.
    void Write(std::FILE* Out, ALevelInfo* Info) const
    {
        const UModel& Model = *Map.Model;
        for (int32_t z = 0; z < MAX_BOUNCE_ZONES; z++)
        {
            AZoneInfo* Actor = Model.Zones[z].ZoneActor ? Model.Zones[z].ZoneActor : Info;
            const FPlane C = MakeHueSatColor(Actor->AmbientHue, Actor->AmbientSaturation, Actor->AmbientBrightness);
            std::fprintf(Out, "Z %d %.9g %.9g %.9g\n", z, C.X * 0.5f, C.Y * 0.5f, C.Z * 0.5f);
        }
        for (size_t t = 0; t < Textures.size(); t++)
        {
            const UTexture& T = *Textures[t];
            const FTextureMip& Last = T.Mips(T.Mips.Num() - 1);
            std::fprintf(Out, "T %zu %d %d %d %s", t, T.Format, Last.USize, Last.VSize,
                         Hex(Last.Data.GetData(), Last.Data.Num()).c_str());
            if (T.Palette)
                std::fprintf(Out, " %s", Hex(reinterpret_cast<const uint8_t*>(T.Palette->Colors.GetData()),
                                             T.Palette->Colors.Num() * 4).c_str());
            std::fprintf(Out, "\n");
        }
        for (int32_t n = 0; n < Model.Nodes.Num(); n++)
        {
            const FBspNode& Node = Model.Nodes(n);
            if (Node.Surf < 0 || Node.Surf >= Model.Surfs.Num())
                continue;
            const FBspSurf& Surf = Model.Surfs(Node.Surf);
            int32_t Texture = -1;
            for (size_t t = 0; t < Textures.size(); t++)
                Texture = Textures[t] == Surf.Texture ? static_cast<int32_t>(t) : Texture;
            const FVector& N = Model.Vectors(Surf.Normal);
            std::fprintf(Out, "S %d %u %d %.9g %.9g %.9g %d", Node.FrontZone, Surf.PolyFlags, Texture, N.X, N.Y, N.Z,
                         Node.NumVertices);
            for (int32_t v = 0; v < Node.NumVertices; v++)
            {
                const FVector& P = Model.Points(Model.Verts(Node.VertPool + v).PointIndex);
                std::fprintf(Out, " %.9g %.9g %.9g", P.X, P.Y, P.Z);
            }
            std::fprintf(Out, "\n");
        }
        std::fprintf(Out, "O -32 -32 -128 32 32 128\n");
    }
};

FTraceLightInfo BounceSource(const char* Name, FVector Location, float Radius, FPlane Color, uint8_t Effect)
{
    FTraceLightInfo Light = LightInfo(MakeLight(Name), Location, Radius, Color);
    Light.Effect = Effect;
    return Light;
}
}

// A light behind the pillar shades part of the far wall (its line checks hit the pillar), a
// spot, a unidirectional light that counts behind surfaces, a shell and a cylinder light the
// rest; a moving, a special-lit and a radius-0 light count for nothing. Clamped and unclamped,
// every zone's colour equals numpy's within 2 ulp.
HARDWARE_TEST(BounceLight, OracleAgreesWithLightsAndLineChecks)
{
    FTracingBackend B;
    ALevelInfo* Info = B.Viewport.Scene.Info;
    Info->AmbientHue = 150;
    Info->AmbientSaturation = 30;
    Info->AmbientBrightness = 20;
    FBounceRoom Room(Info);
    std::vector<FTraceLightInfo> Lights = {
        BounceSource("BehindPillar", FVector(-150, 3, 10), 420, FPlane(1.5f, 0.8f, 0.6f, 0), 0),
        BounceSource("Spot", FVector(150, 150, 60), 300, FPlane(0.9f, 1.2f, 0.3f, 0), 8),
        BounceSource("Unidirectional", FVector(10, -200, -100), 220, FPlane(0.4f, 0.4f, 1.4f, 0), 13),
        BounceSource("Shell", FVector(100, -100, 5), 250, FPlane(1, 1, 1, 0), 14),
        BounceSource("Cylinder", FVector(-200, 200, 100), 150, FPlane(0.2f, 1.0f, 0.5f, 0), 17),
        BounceSource("Moving", FVector(0, 100, 0), 500, FPlane(1, 1, 1, 0), 0),
        BounceSource("SpecialLit", FVector(0, -100, 0), 500, FPlane(1, 1, 1, 0), 0),
        BounceSource("NoRadius", FVector(0, 150, 0), 0, FPlane(1, 1, 1, 0), 0)};
    Lights[1].Direction = FVector(0, 0, -1);
    Lights[1].Cone = 100;
    Lights[5].Motion = 2;
    Lights[6].SpecialLit = 1;
    B.Device->RayTracedBounce = 2.0f;
    for (UBOOL Unclamped : {0, 1})
    {
        B.Device->UnclampedLightMapsOn = Unclamped;
        B.Device->ForgetTraceLevel(Room.Map.Level);
        B.NextFrame();
        B.Begin(Room.Map.Level, Lights);
        const FTracedScene& Trace = *B.Device->Trace;
        ASSERT_EQ(Trace.BounceLevel, Room.Map.Level);
        const std::string Path = ScratchPath("traced_bounce");
        std::FILE* Out = std::fopen(Path.c_str(), "w");
        ASSERT_NE(Out, nullptr);
        std::fprintf(Out, "U %d\n", Unclamped);
        for (const FTraceLightInfo& L : Lights)
            std::fprintf(Out, "L %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d %.9g %.9g %.9g %d %d\n", L.Location.X,
                         L.Location.Y, L.Location.Z, L.Color.X, L.Color.Y, L.Color.Z, L.Radius, L.Effect, L.Cone,
                         L.Direction.X, L.Direction.Y, L.Direction.Z, L.Motion, L.SpecialLit);
        Room.Write(Out, Info);
        for (int32_t z = 0; z < MAX_BOUNCE_ZONES; z++)
            std::fprintf(Out, "R %d %.9g %.9g %.9g\n", z, Trace.BounceColors[z].X, Trace.BounceColors[z].Y,
                         Trace.BounceColors[z].Z);
        std::fclose(Out);
        EXPECT_EQ(RunTool("traced_scene_oracle.py", "bounce '" + Path + "'"), "") << "unclamped " << Unclamped;
        std::filesystem::remove(Path);
        EXPECT_GT(Trace.BounceColors[1].X, 0.0f);
    }
    const std::string Line = "Recording: bounce light for " + std::string(Room.Map.Level->GetPathText()) + ": 1 zones, from ";
    const auto& Texts = Game.Run.Log.Texts;
    EXPECT_TRUE(std::any_of(Texts.begin(), Texts.end(), [&](const std::string& Text) {
        return Text.rfind(Line, 0) == 0 && Text.find("points, 5 lights and 4 textures") != std::string::npos;
    }));
}

// With soft shadows each light gets a room: six line checks of 26 from it, the free distance
// less 2 clamped to 0 .. 24 (the level's line check stops half a unit short of what it hits); a light's room is kept by its actor while it stays exactly where it
// was, even in another level; a level without a model leaves every light the full room.
HARDWARE_TEST(TracedScene, LightRoomsByLineChecks)
{
    FTracingBackend B;
    B.Device->RayTracedSoftShadows = 1;
    FTraceLevel Box("RoomBoxLevel", B.Viewport.Scene.Info), Open("RoomOpenLevel", B.Viewport.Scene.Info);
    BuildRoomModel(*Box.Model, BoxRoom());
    Open.Level->Model = nullptr;
    AActor* Corner = MakeLight("CornerLight");
    AActor* Ceiling = MakeLight("CeilingLight");
    std::vector<FTraceLightInfo> Lights = {LightInfo(Corner, FVector(250, -245, -120), 100),
                                           LightInfo(Ceiling, FVector(0, 0, 127.5f), 100),
                                           LightInfo(nullptr, FVector(0, 0, 0), 100)};
    B.Begin(Box.Level, Lights);
    const FTracedScene& Trace = *B.Device->Trace;
    ASSERT_EQ(Trace.Rooms.Num(), 3);
    struct FExpected
    {
        int32_t Light;
        float Free[6]; // -X, -Y, -Z, +X, +Y, +Z
    };
    const FExpected Boxed[] = {{0, {24, 8.5f, 5.5f, 3.5f, 24, 24}}, {1, {24, 24, 24, 24, 24, 0}}, {2, {24, 24, 24, 24, 24, 24}}};
    for (const FExpected& E : Boxed)
    {
        EXPECT_EQ(Trace.Rooms(E.Light).Location.X, Lights[E.Light].Location.X);
        for (int32_t Side = 0; Side < 6; Side++)
            EXPECT_NEAR(Trace.Rooms(E.Light).Free[Side], E.Free[Side], 0.01f) << E.Light << " side " << Side;
    }

    B.NextFrame();
    Lights[1].Location.Z = 127.25f;
    B.Begin(Open.Level, Lights);
    EXPECT_NEAR(Trace.Rooms(0).Free[3], 3.5f, 0.01f) << "kept by its actor at the same place";
    EXPECT_EQ(Trace.Rooms(1).Free[5], 24.0f) << "moved: checked again, and no model blocks nothing";
    EXPECT_EQ(Trace.Rooms(2).Free[0], 24.0f);
    EXPECT_EQ(Trace.Rooms(1).Location.Z, 127.25f);

    B.NextFrame();
    B.Device->ForgetTraceLevel(Open.Level);
    B.NextFrame();
    B.Begin(Open.Level, Lights);
    EXPECT_EQ(Trace.Rooms(0).Free[3], 24.0f) << "forgetting the level empties the cache";
}
