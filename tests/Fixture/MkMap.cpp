// mkmap: writes the test maps of a fixture game folder with the program's own package writer,
// the level classes of Engine.u and the test BSP builder.
//
//   mkmap <game folder>
//
// The packages of <game folder>/System (written by mkfixture) are loaded first; the maps go
// to <game folder>/Maps:
// - Entry.vxm: the level info, the default brush and the test room with a player start that
//   takes any portal and names no class: the player waits there, as the class its URL names,
//   while it connects to a server or plays a demo.
// - TestMap.vxm: a closed box room of 1024 x 1024 x 512 units (one zone), a player start that
//   takes any portal and names the test pawn as the player's class, a decoration on the floor,
//   an actor with a timer and the test mover, whose state code walks it along X.
// - SplineMap.vxm: the same room with its player start, the cinematic path of SplineScenePath.h
//   and a camera (TestSplineCamera) whose state code follows the path.
// - AnimMap.vxm: the same room with its player start and the skeletal fixture mesh of the
//   animation tests (Anim/Y3DSceneMesh.h) as a mesh "AnimFixture", a level-of-detail mesh
//   "AnimFixtureLod" and the alternative mesh "AltMesh"; "Looper" shows the mesh and loops
//   its animation "Wave", "Poser" shows the level-of-detail mesh and stands still; a
//   TestSaver saves the game as "Anim" after two seconds.
// - GhostMap.vxm: the same room with its player start, a TestGhost tagged "Ghosty" that turns
//   into a ghost after a second, a TestGhostWaker that revives it after two and lists the path
//   nodes near it, and twelve path nodes within 600 units of the waker, linked into the level's
//   list in an order of their own.
// - EffectMap.vxm: the same room with its player start and the effects of EffectSceneMap.h: a
//   spark emitter, a chain spark and a weather actor under a roof, each running its natives
//   from its state code once a tick.
// - SignMap.vxm: the same room with its player start and two localised signs (TestSign):
//   "TestSign0" names its own texts (section Sign1 of Signs.txt), "TestSign1" names none.
// - SampleMap.vxm: TestMap's room and actors made of the sample game's classes (SampleGame.u),
//   which the program runs without the test package: the player start names SamplePawn and
//   the mover is a SampleMover, which a server replicates to its clients as a dumb proxy.
// - NetMap.vxm: the same room with its player start, the test mover as a dumb proxy (its
//   location goes to clients on every change) and a TestReplica as a simulated proxy, both
//   never dormant, for the network tests that replicate between two hosts.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Anim/Y3DSceneMesh.h"
#include "BspBuilder.h"
#include "EffectSceneMap.h"
#include "SplineScenePath.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "FStringOutputDevice.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoCmdLine.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoMesh.h"
#include "VoNavigationClasses.h"
#include "VoPackage.h"
#include "VoPlatform.h"
#include "VoTestGameClasses.h"
#include "VoTestNetClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float ROOM_HALF_WIDTH = 512.0f;
constexpr float ROOM_HALF_HEIGHT = 256.0f;
constexpr float WORLD_HALF_SIZE = 2048.0f;
constexpr float TIMER_SECONDS = 0.5f;
constexpr float LOOPER_ANIM_RATE = 0.5f;

class FQuietLog : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

class FExitingError : public FOutputDeviceError
{
public:
    [[noreturn]] void Serialize(const char* V, FName) override
    {
        std::fprintf(stderr, "mkmap: %s\n", V);
        std::_Exit(1);
    }
    void HandleError() override {}
};

// The map being built: its package with the level, the level info, the default brush and the
// model, each a public object as a map saved by the editor holds them.
class FMapBuilder
{
public:
    explicit FMapBuilder(const char* Name) : Package(UObject::FindOrCreatePackage(nullptr, Name))
    {
        Level = Make<ULevel>("MyLevel");
        Level->Model = Make<UModel>("Model0");
        Info = Make<ALevelInfo>("LevelInfo0");
        // Time runs at its normal pace, as the level info's script defaults have it.
        Info->TimeDilation = 1.0f;
        // The level info and the default brush stay on a network client, which removes the
        // map's other actors and takes them from its server.
        Info->bNoDelete = 1;
        Add(Info);
        Add(Make<ABrush>("Brush0"))->bNoDelete = 1;
    }

    template<class T> T* Make(const char* Name)
    {
        return static_cast<T*>(
            UObject::ConstructObject(T::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError));
    }

    template<class T> T* AddActor(const char* Name, const FVector& Location)
    {
        T* Actor = Make<T>(Name);
        Actor->Location = Location;
        Add(Actor);
        return Actor;
    }

    void Save(const std::filesystem::path& File)
    {
        FStringOutputDevice Errors;
        if (!UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr))
            GError->Logf("Cannot write %s: %s", File.c_str(), *Errors);
    }

    UPackage* Package;
    ULevel* Level;
    ALevelInfo* Info;

    // Every actor of a saved level knows its level and its level's info.
    AActor* Add(AActor* Actor)
    {
        Actor->XLevel = Level;
        Actor->Level = Info;
        Level->Actors.AddItem(Actor);
        return Actor;
    }
};

FBspRoom TestRoom()
{
    const FVector Half(ROOM_HALF_WIDTH, ROOM_HALF_WIDTH, ROOM_HALF_HEIGHT);
    FBox World;
    World.Max = FVector(WORLD_HALF_SIZE, WORLD_HALF_SIZE, WORLD_HALF_SIZE);
    World.Min = World.Max * -1.0f;
    World.IsValid = 1;
    return {World, {{Half * -1.0f, Half, 1}}};
}

// The test room, with a player start by its wall that takes any portal and names Player.
void BuildRoomWithStart(FMapBuilder& Map, UClass* Player)
{
    BuildRoomModel(*Map.Level->Model, TestRoom());
    auto* Start =
        Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 0.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = Player;
}

// TestMap's room and actors, with the given player and mover classes. A served map's mover
// goes to clients as a dumb proxy and never falls asleep on a dedicated server, which sees nothing.
void WriteFirstMap(const std::filesystem::path& File, const char* Name, UClass* Player, UClass* Mover, bool bServed)
{
    FMapBuilder Map(Name);
    BuildRoomWithStart(Map, Player);
    const float Floor = -ROOM_HALF_HEIGHT;
    Map.AddActor<ADecoration>("Decoration0", FVector(256.0f, 256.0f, Floor + 32.0f));
    auto* Timed = Map.AddActor<AActor>("Actor0", FVector(0.0f, 256.0f, 0.0f));
    Timed->TimerRate = TIMER_SECONDS;
    Timed->bTimerRepeats = 1;
    const std::string MoverName = std::string(Mover->GetName()) + "0";
    AActor* Moving = static_cast<AActor*>(
        UObject::ConstructObject(Mover, Map.Package, FName(MoverName.c_str()), RF_Public, nullptr, GError));
    Moving->Location = FVector(-128.0f, -256.0f, 0.0f);
    Moving->bMovable = 1;
    if (bServed)
    {
        Moving->RemoteRole = ROLE_DumbProxy;
        Moving->bNeverDormant = 1;
    }
    Map.Add(Moving);
    Map.Save(File);
}

UClass* SampleClass(const char* Name)
{
    auto* Found = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Name));
    if (!Found)
        GError->Logf("SampleGame.u has no class %s", Name);
    return Found;
}

// A mesh of the map holding the fixture's skeletal data; the one frame of zero vertices
// that a mesh of VertsPerFrame vertices must store.
template<class T> T* SkeletalMesh(FMapBuilder& Map, const char* Name, bool bAlternative)
{
    T* Mesh = Map.Make<T>(Name);
    Mesh->SkeletalFlag = 1;
    Mesh->SkeletalMesh = new Y3DMESH;
    BuildSceneMeshData(*Mesh->SkeletalMesh, bAlternative);
    Mesh->VertsPerFrame = Y3DFixture::VertexCount;
    Mesh->FrameCount = 1;
    for (int32_t i = 0; i < Y3DFixture::VertexCount; i++)
        Mesh->Vertices.AddItem(FMeshVert{0});
    FBox Box;
    Box.Min = FVector(-64.0f, -64.0f, -64.0f);
    Box.Max = FVector(64.0f, 64.0f, 64.0f);
    Box.IsValid = 1;
    Mesh->FrameBoxes.AddItem(Box);
    Mesh->FrameSpheres.AddItem(FSphere());
    return Mesh;
}

AActor* AddMeshActor(FMapBuilder& Map, const char* Name, const FVector& Location, UMesh* Mesh)
{
    auto* Actor = Map.AddActor<AActor>(Name, Location);
    Actor->Mesh = Mesh;
    Actor->DrawType = 2; // drawn as its mesh
    Actor->DrawScale = 1.0f;
    Actor->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    return Actor;
}

void WriteEntryMap(const std::filesystem::path& Path)
{
    FMapBuilder Map("Entry");
    BuildRoomWithStart(Map, nullptr);
    Map.Save(Path);
}

void WriteAnimMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("AnimMap");
    BuildRoomModel(*Map.Level->Model, TestRoom());
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 0.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ATestPawn::StaticClass();
    SkeletalMesh<UMesh>(Map, "AltMesh", true);
    UMesh* Mesh = SkeletalMesh<UMesh>(Map, "AnimFixture", false);
    ULodMesh* Lod = SkeletalMesh<ULodMesh>(Map, "AnimFixtureLod", false);
    // Map loading loads alternative meshes by their full names.
    for (UMesh* Each : {Mesh, static_cast<UMesh*>(Lod)})
        Each->SkeletalMesh->AltMeshes[0].Name = "AnimMap.AltMesh";
    AActor* Looper = AddMeshActor(Map, "Looper", FVector(128.0f, 0.0f, 0.0f), Mesh);
    Looper->AnimSequence = FName("Wave");
    Looper->AnimRate = LOOPER_ANIM_RATE;
    Looper->AnimLast = 1.0f;
    Looper->bAnimLooping = 1;
    AddMeshActor(Map, "Poser", FVector(128.0f, 128.0f, 0.0f), Lod);
    Map.AddActor<ATestSaver>("TestSaver0", FVector(-128.0f, 128.0f, 0.0f));
    Map.Save(Maps / "AnimMap.vxm");
}

void WriteSplineMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("SplineMap");
    BuildRoomModel(*Map.Level->Model, TestRoom());
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 256.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ATestPawn::StaticClass();
    AZETH_Spline* Previous = nullptr;
    AZETH_Spline* First = nullptr;
    int32_t Index = 0;
    for (const FSplineScenePoint& Spec : SPLINE_SCENE_PATH)
    {
        const std::string Name = "ZETH_Spline" + std::to_string(Index++);
        auto* Point = Map.AddActor<AZETH_Spline>(
            Name.c_str(), FVector(Spec.Location[0], Spec.Location[1], Spec.Location[2]));
        Point->Tangent = FVector(Spec.Tangent[0], Spec.Tangent[1], Spec.Tangent[2]);
        Point->Duration = Spec.Duration;
        Point->Pause = Spec.Pause;
        Point->Speed = Spec.Speed;
        Point->AveSpeed = Spec.AveSpeed;
        Point->Length = Spec.Length;
        Point->ExtraDuration = Spec.ExtraDuration;
        Point->Interpolation = Spec.Interpolation;
        Point->RollDegrees = Spec.RollDegrees;
        if (Previous)
            Previous->Next = Point;
        else
            First = Point;
        Previous = Point;
    }
    auto* Camera = Map.AddActor<ATestSplineCamera>("SplineCamera0", First->Location);
    Camera->Path = First;
    Camera->bMovable = 1;
    Map.Save(Maps / "SplineMap.vxm");
}

// Node i lies GHOST_NODE_DISTANCES[i] from the waker, on a ray of its own.
constexpr float GHOST_NODE_DISTANCES[] = {430, 150, 500, 90, 310, 260, 470, 40, 200, 380, 450, 120};

void WriteGhostMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("GhostMap");
    BuildRoomModel(*Map.Level->Model, TestRoom());
    const float Floor = -ROOM_HALF_HEIGHT;
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 256.0f, Floor + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ATestPawn::StaticClass();
    Map.AddActor<ATestGhost>("TestGhost0", FVector(128.0f, -256.0f, Floor + 64.0f))->Tag = FName("Ghosty");
    const FVector Waker(0.0f, 0.0f, Floor + 64.0f);
    Map.AddActor<ATestGhostWaker>("TestGhostWaker0", Waker);
    ANavigationPoint* Listed = nullptr;
    for (int32_t i = 0; i < 12; i++)
    {
        const double Angle = i * 2.0 * 3.14159265358979 / 12.0;
        const float Distance = GHOST_NODE_DISTANCES[i];
        const FVector At(Waker.X + Distance * static_cast<float>(std::cos(Angle)),
                         Waker.Y + Distance * static_cast<float>(std::sin(Angle)), Waker.Z);
        auto* Node = Map.AddActor<APathNode>(("PathNode" + std::to_string(i)).c_str(), At);
        Node->nextNavigationPoint = Listed;
        Listed = Node;
    }
    Map.Info->NavigationPointList = Listed;
    Map.Save(Maps / "GhostMap.vxm");
}

FVector VectorOf(const float (&Figures)[3])
{
    return FVector(Figures[0], Figures[1], Figures[2]);
}

// An effect actor of the effect map with its pool's anchor, moved by its effect mode.
template<class T> T* AddEffect(FMapBuilder& Map, const char* Name, const FVector& Location, uint8_t Physics)
{
    T* Effect = Map.AddActor<T>(Name, Location);
    Effect->bMovable = 1;
    Effect->Physics = Physics;
    Effect->MultiMesh = Map.Make<UZETH_MultiMesh>((std::string(Name) + "Pool").c_str());
    return Effect;
}

void WriteEffectMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("EffectMap");
    BuildRoomModel(*Map.Level->Model, TestRoom());
    const float Floor = -ROOM_HALF_HEIGHT;
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 256.0f, Floor + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ATestPawn::StaticClass();

    auto* Sparks = AddEffect<ATestSparks>(Map, "TestSparks0", VectorOf(EFFECT_SPARK_SEED), PHYS_Sparks);
    Sparks->SeedLocation = Sparks->Location;
    Sparks->XAxis = FVector(0.0f, 0.0f, 1.0f);
    Sparks->YAxis = FVector(1.0f, 0.0f, 0.0f);
    Sparks->ZAxis = FVector(0.0f, 1.0f, 0.0f);
    Sparks->RangeWidth = EFFECT_SPARK_WIDTH;
    Sparks->RangeHeight = EFFECT_SPARK_HEIGHT;
    Sparks->Speed = 150.0f;
    Sparks->Size = 0.3f;
    Sparks->SizeVariance = 0.2f;
    Sparks->MaxSparksPerBurst = 6;
    Sparks->MaxWaitTime = 0.5f;
    Sparks->SparkLife = 0.6f;
    Sparks->SparkLifeVariance = 0.3f;
    Sparks->MaxScaleGlow = 1.0f;
    Sparks->Color = FVector(1.0f, 0.8f, 0.4f);
    Sparks->bRestoreLight = 1;
    Sparks->saveLightType = 1;
    Sparks->LightType = 1;

    const FVector ChainStart = VectorOf(EFFECT_CHAIN_START);
    const FVector ChainFinish = VectorOf(EFFECT_CHAIN_FINISH);
    auto* Chain = AddEffect<ATestChainSpark>(Map, "TestChainSpark0", (ChainStart + ChainFinish) * 0.5f, PHYS_ChainSpark);
    Chain->StartLoc = ChainStart;
    Chain->FinishLoc = ChainFinish;
    Chain->StartVelocity = VectorOf(EFFECT_CHAIN_START_SPEED);
    Chain->FinishVelocity = VectorOf(EFFECT_CHAIN_FINISH_SPEED);
    Chain->bMovingEnds = 1;
    Chain->bFadeOut = 1;
    Chain->FadeSpeed = EFFECT_CHAIN_FADE;
    Chain->ScaleGlow = 1.0f;
    Chain->Growth = 1.0f;
    Chain->NumSegments = 6;
    Chain->SpikeMag = 4.0f;
    Chain->EndSpikeMag = 1.0f;
    Chain->SparkColor = FVector(0.5f, 0.7f, 1.0f);

    auto* Weather = AddEffect<ATestWeather>(Map, "TestWeather0", VectorOf(EFFECT_WEATHER_AT), PHYS_Weather);
    Weather->Intensity = Weather->MaxIntensity = EffectWeatherFigure("Intensity");
    Weather->bBuildUp = 1;
    Weather->SpawnRange = EffectWeatherFigure("SpawnRange");
    Weather->DropHeight = EffectWeatherFigure("DropHeight");
    Weather->DropHeightRange = EffectWeatherFigure("DropHeightRange");
    Weather->DropVelocity = Weather->DestWind = FVector(0.0f, 0.0f, EffectWeatherFigure("FallSpeed"));
    Weather->FallRate = EffectWeatherFigure("FallSpeed");
    Weather->FallRateVariance = EffectWeatherFigure("FallRateVariance");
    Weather->Size = EffectWeatherFigure("Size");
    Weather->SizeVariance = EffectWeatherFigure("SizeVariance");
    Weather->StartScaleGlow = EffectWeatherFigure("StartScaleGlow");
    Weather->MaxScaleGlow = 0.6f;
    Weather->WaitCheckBlocks = 0.1f;
    FWeatherBlock& Roof = Weather->Block[0];
    Roof.BlockX = EffectWeatherFigure("RoofX");
    Roof.BlockY = EffectWeatherFigure("RoofY");
    Roof.BlockZ = EffectWeatherFigure("RoofZ");
    Roof.BlockRadius = EffectWeatherFigure("RoofRadius");
    Roof.BlockHeight = EffectWeatherFigure("RoofHeight");
    Roof.bInRange = 1;
    Weather->NumBlocks = 1;
    Weather->CheckBlock[0] = 0;
    Weather->NumCheckBlocks = 1;
    Weather->bNearCheckBlock = 1;
    Map.Save(Maps / "EffectMap.vxm");
}

void WriteSignMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("SignMap");
    BuildRoomModel(*Map.Level->Model, TestRoom());
    const float Floor = -ROOM_HALF_HEIGHT;
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-256.0f, 256.0f, Floor + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ATestPawn::StaticClass();
    auto* Own = Map.AddActor<ATestSign>("TestSign0", FVector(128.0f, 0.0f, Floor + 64.0f));
    Own->TextInfo = "Sign1";
    Own->FileName = "Signs.txt";
    Map.AddActor<ATestSign>("TestSign1", FVector(128.0f, 128.0f, Floor + 64.0f));
    Map.Save(Maps / "SignMap.vxm");
}

void WriteNetMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("NetMap");
    BuildRoomWithStart(Map, ATestPawn::StaticClass());
    auto* Mover = Map.AddActor<ATestMover>("TestMover0", FVector(-128.0f, -256.0f, 0.0f));
    Mover->bMovable = 1;
    Mover->RemoteRole = ROLE_DumbProxy;
    auto* Replica = Map.AddActor<ATestReplica>("TestReplica0", FVector(128.0f, 0.0f, 0.0f));
    Replica->RemoteRole = ROLE_SimulatedProxy;
    // A dedicated server draws nothing: unseen actors would fall asleep after five seconds.
    Mover->bNeverDormant = Replica->bNeverDormant = 1;
    Map.Save(Maps / "NetMap.vxm");
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: mkmap <game folder>\n");
        return 2;
    }
    const std::filesystem::path Game = std::filesystem::absolute(argv[1]);
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    static FQuietLog Log;
    static FExitingError Error;
    static FFileManagerStd FileManager;
    GLog = GNull = &Log;
    GError = &Error;
    GFileManager = &FileManager;
    appStoreCmdLine("mkmap");
    char Folder[] = "/tmp/mkmap.XXXXXX";
    if (!mkdtemp(Folder))
        Error.Logf("cannot make a temporary folder");
    const std::filesystem::path Ini = std::filesystem::path(Folder) / "Main.ini";
    std::FILE* IniFile = std::fopen(Ini.c_str(), "w");
    std::fprintf(IniFile, "[Core.System]\r\nPaths=%s/System/*.u\r\n", Game.c_str());
    std::fclose(IniFile);
    FName::StaticInit();
    static FConfigCacheIni Config;
    Config.Init(Ini.c_str(), (std::filesystem::path(Folder) / "User.ini").c_str());
    GConfig = &Config;
    GIsClient = GIsServer = GIsScriptable = 1;
    UObject::InitObjectSubsystem();
    appStartPlatform();
    for (const char* Package : {"Engine", "TestGame", "SampleGame"})
    {
        try
        {
            UObject::LoadPackage(nullptr, Package, LOAD_Throw | LOAD_NoWarnDevice);
        }
        catch (const char* Text)
        {
            Error.Logf("cannot load %s.u: %s", Package, Text);
        }
    }
    std::filesystem::create_directories(Game / "Maps");
    WriteEntryMap(Game / "Maps" / "Entry.vxm");
    WriteFirstMap(Game / "Maps" / "TestMap.vxm", "TestMap", ATestPawn::StaticClass(), ATestMover::StaticClass(), false);
    WriteFirstMap(Game / "Maps" / "SampleMap.vxm", "SampleMap", SampleClass("SamplePawn"), SampleClass("SampleMover"),
                  true);
    WriteSplineMap(Game / "Maps");
    WriteAnimMap(Game / "Maps");
    WriteGhostMap(Game / "Maps");
    WriteEffectMap(Game / "Maps");
    WriteSignMap(Game / "Maps");
    WriteNetMap(Game / "Maps");
    std::filesystem::remove_all(Folder);
    return 0;
}
