// A vertex mesh of 2,000 triangles (a torus of 1,000 vertices) drawn by RenderMeshActor into
// the null device, lit by three lights of the box room it stands in, in ns a vertex; beside
// GetFrameVerts of the same mesh into the same records (the posing alone, which the draw does
// first) and a memcpy of the posed FTransVertex array. CPU time, five rounds in turn on one
// processor (BenchSupport.h).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "BenchSupport.h"
#include "BspBuilder.h"
#include "Client/VoSDLClient.h"
#include "Dynamic/VoDynamic.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "Light/VoLight.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "Viewport/VoSDLViewport.h"
#include "VoActor.h"
#include "VoCache.h"
#include "VoConfig.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoMem.h"
#include "VoMesh.h"
#include "VoModel.h"
#include "VoNullRenderDevice.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t RINGS = 40;
constexpr int32_t SIDES = 25;
constexpr int32_t VERTICES = RINGS * SIDES; // 1,000
constexpr int32_t TRIANGLES = 2 * VERTICES; // 2,000
constexpr int32_t ROUNDS_A_MEASURE = 50;

FMeshVert Pack(const FVector& P)
{
    const auto X = static_cast<int32_t>(std::lround(P.X)), Y = static_cast<int32_t>(std::lround(P.Y)),
               Z = static_cast<int32_t>(std::lround(P.Z));
    return FMeshVert{(uint32_t(X) & 0x7FF) | (uint32_t(Y) & 0x7FF) << 11 | uint32_t(Z) << 22};
}

int32_t TorusIndex(int32_t Ring, int32_t Side)
{
    return (Ring % RINGS) * SIDES + Side % SIDES;
}

// One frame of a torus around the mesh's Z axis (tube 150, ring 400 mesh units), its
// triangles wound alike, and the links from each vertex to its triangles.
void FillTorus(UMesh& Mesh, UTexture* Skin)
{
    Mesh.VertsPerFrame = VERTICES;
    Mesh.FrameCount = 1;
    FBox Box;
    Box.Min = FVector(-560, -560, -160);
    Box.Max = FVector(560, 560, 160);
    Box.IsValid = 1;
    for (int32_t Ring = 0; Ring < RINGS; Ring++)
        for (int32_t Side = 0; Side < SIDES; Side++)
        {
            const double A = 2.0 * M_PI * Ring / RINGS, B = 2.0 * M_PI * Side / SIDES;
            const double Out = 400.0 + 150.0 * std::cos(B);
            Mesh.Vertices.AddItem(Pack(FVector(static_cast<float>(Out * std::cos(A)),
                                               static_cast<float>(Out * std::sin(A)),
                                               static_cast<float>(150.0 * std::sin(B)))));
        }
    Mesh.FrameBoxes.AddItem(Box);
    Mesh.BoundingBox = Box;
    Mesh.FrameSpheres.AddItem(FSphere());
    FMeshSequence& Seq = *new (Mesh.Sequences) FMeshSequence;
    Seq.SeqName = FName("Still");
    Seq.SeqFrameCount = 1;
    std::vector<std::vector<int32_t>> Uses(VERTICES);
    for (int32_t Ring = 0; Ring < RINGS; Ring++)
        for (int32_t Side = 0; Side < SIDES; Side++)
        {
            const int32_t Quad[4] = {TorusIndex(Ring, Side), TorusIndex(Ring + 1, Side),
                                     TorusIndex(Ring + 1, Side + 1), TorusIndex(Ring, Side + 1)};
            for (const auto& Corners : {std::array<int32_t, 3>{Quad[0], Quad[1], Quad[2]},
                                        std::array<int32_t, 3>{Quad[0], Quad[2], Quad[3]}})
            {
                FMeshTri Tri;
                for (int32_t k = 0; k < 3; k++)
                {
                    Tri.VertexIndex[k] = static_cast<uint16_t>(Corners[k]);
                    Tri.Tex[k].U = static_cast<uint8_t>(Corners[k] * 7);
                    Tri.Tex[k].V = static_cast<uint8_t>(Corners[k] * 3);
                    Uses[Corners[k]].push_back(Mesh.Triangles.Num());
                }
                Mesh.Triangles.AddItem(Tri);
            }
        }
    for (const std::vector<int32_t>& Triangles : Uses)
    {
        FMeshVertConnect Connect;
        Connect.ConnectValueA = static_cast<int32_t>(Triangles.size());
        Connect.ConnectValueB = Mesh.VertexLinks.Num();
        for (const int32_t t : Triangles)
            Mesh.VertexLinks.AddItem(t);
        Mesh.Connections.AddItem(Connect);
    }
    Mesh.Skins.AddItem(Skin);
}

// The box room of the tests' builder, seen from its middle along +X through a viewport of the
// null device; the torus stands in front of the eye under three lights of its leaf.
struct FBenchMeshScene
{
    FBenchMeshScene()
    {
        GMem.Init(65536);
        InitRenderMemory();
        GCache.Init(16 << 20, 4096, nullptr, 0);
        GLightManager->Init();
        Render = NewTransientObject<URender>();
        GRender = Render; // as its start sets it: the lights take their colours from it
        // The viewport makes its canvas and input from the classes the settings name.
        const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "MeshRenderBench";
        std::filesystem::create_directories(Folder);
        static FFileManagerStd Files;
        GFileManager = &Files;
        // Kept to the end: its memory comes from main's allocator, gone before static destructors.
        auto* Config = new FConfigCacheIni;
        Config->Init((Folder / "System.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = Config;
        GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
        GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
        UWindowsClient* Client = NewTransientObject<UWindowsClient>();
        Viewport = static_cast<UWindowsViewport*>(UObject::ConstructObject(
            UWindowsViewport::StaticClass(), Client, NAME_None, 0, nullptr, GError));
        Viewport->RenDev = NewTransientObject<UNullRenderDevice>();
        APlayerPawn* Player = NewTransientObject<APlayerPawn>();
        Player->FovAngle = 90.0f;
        Player->RendMap = 5;
        Viewport->Actor = Player;

        Level = NewTransientObject<ULevel>();
        Info = NewTransientObject<ALevelInfo>();
        Info->Level = Info;
        Info->XLevel = Level;
        Info->Brightness = 1.0f;
        Level->Actors.AddItem(Info);
        Level->Model = NewTransientObject<UModel>();
        BuildRoomModel(*Level->Model, BoxRoom());

        UTexture* Skin = NewTransientObject<UTexture>();
        Skin->Init(64, 64);
        Mesh = NewTransientObject<UMesh>();
        FillTorus(*Mesh, Skin);
        Actor = NewTransientObject<AActor>();
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Mesh = Mesh;
        Actor->Texture = Skin;
        Actor->DrawType = 2;
        Actor->DrawScale = 0.1f;
        Actor->AxisScale = FVector(1, 1, 1);
        Actor->ScaleGlow = 1.0f;
        Actor->Fatness = 128;
        Actor->AnimSequence = FName("Still");
        Actor->Location = FVector(150.0f, 0.0f, 0.0f);
        Actor->Rotation = FRotator(4000, 0, 0); // the hole turned part way to the eye
        UModel& Model = *Level->Model;
        const FZoneRegion Region = Model.ZoneRegionAt(Info, Actor->Location);
        Actor->Region.Zone = Info;
        Actor->Region.ZoneNumber = 1;
        Actor->Region.iLeaf = Region.Leaf;
        Model.Leaves(Region.Leaf).ActorLights = Model.Lights.Num();
        const FVector Places[3] = {FVector(60, -120, 80), FVector(60, 120, 40), FVector(220, 0, -90)};
        for (const FVector& Place : Places)
            Model.Lights.AddItem(NewLight(Place));
        Model.Lights.AddItem(nullptr);

        Frame.X = 640;
        Frame.Y = 480;
        FSceneViewSettings View;
        View.ViewportSizeX = Frame.X;
        View.ViewportSizeY = Frame.Y;
        Frame.SetupCoords(FVector(), FRotator(), View);
        Frame.Viewport = Viewport;
        Frame.Level = Level;
        Posed.resize(VERTICES);
        Copy.resize(VERTICES);
    }

    ALight* NewLight(const FVector& Location)
    {
        ALight* Light = NewTransientObject<ALight>();
        Light->Level = Info;
        Light->XLevel = Level;
        Light->Location = Location;
        Light->LightType = 1;
        Light->LightBrightness = 255;
        Light->LightSaturation = 128;
        Light->LightRadius = 20;
        Light->bStatic = 1;
        Level->Actors.AddItem(Light);
        return Light;
    }

    // Drawn as the actor draw would for a sprite that is all open; the light and its cache stay
    // from frame to frame as in a game.
    void Draw()
    {
        FDynamicSprite Sprite(Actor);
        FMemoryMark Mark(GMem);
        Render->RenderMeshActor(&Sprite, &Frame, Actor, nullptr, &Frame.WorldToView, nullptr, nullptr, 0x4000);
        Mark.Pop();
        Viewport->FrameCount++;
    }

    void Pose()
    {
        FCoords Coords = Frame.WorldToView;
        Mesh->GetFrameVerts(&Posed[0].ViewPoint, sizeof(FTransVertex), Coords, Actor);
        benchmark::DoNotOptimize(Posed.data());
    }

    void CopyPosed()
    {
        std::memcpy(static_cast<void*>(Copy.data()), Posed.data(), sizeof(FTransVertex) * VERTICES);
        benchmark::DoNotOptimize(Copy.data());
        benchmark::ClobberMemory();
    }

    URender* Render = nullptr;
    UWindowsViewport* Viewport = nullptr;
    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;
    UMesh* Mesh = nullptr;
    AActor* Actor = nullptr;
    FSceneFrame Frame;
    std::vector<FTransVertex> Posed, Copy;
};

template <class F> double Measure(F&& Run)
{
    return CpuSecondsOfRounds(ROUNDS_A_MEASURE, Run);
}
}

int main()
{
    std::printf("no peer: drawing through the null device is this renderer's own; the yardsticks are the posing "
                "alone and a memcpy floor.\n");
    // Static: arrays of static storage give their memory back through it after main returns.
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    FBenchMeshScene Scene;
    ResetRenderStats();
    Scene.Draw();
    const int32_t Triangles = GRenderStats.MeshPolyCount;
    std::printf("torus of %d vertices and %d triangles: %d triangles drawn, %d lights listed\n", VERTICES, TRIANGLES,
                Triangles, GRenderStats.MeshLights);
    const double Scale = 1e9 / (double(ROUNDS_A_MEASURE) * VERTICES);
    CompareInTurn("RenderMeshActor, 3 lights, null device", [&] { return Measure([&] { Scene.Draw(); }); },
                  "GetFrameVerts (posing alone)", [&] { return Measure([&] { Scene.Pose(); }); }, Scale,
                  "ns a vertex");
    CompareInTurn("GetFrameVerts (posing alone)", [&] { return Measure([&] { Scene.Pose(); }); },
                  "memcpy of the posed records", [&] { return Measure([&] { Scene.CopyPosed(); }); }, Scale,
                  "ns a vertex");
    return 0;
}
