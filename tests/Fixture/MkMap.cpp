// mkmap: writes the test maps of a fixture game folder with the program's own package writer,
// the level classes of Engine.u and the test BSP builder.
//
//   mkmap <game folder>
//
// The packages of <game folder>/System (written by mkfixture) are loaded first; the maps go
// to <game folder>/Maps:
// - Entry.vxm: the level info, the default brush and the test room with a player start that
//   takes any portal and names no class: the player waits there, as the class its URL names,
//   while it connects to a server or plays a demo, and comes back there when the connection
//   fails; it walks there among dim walls of a colour for each way they face (unlit textures),
//   and each frame is cleared (black distance fog). A second start names the engine's player
//   pawn for a URL that names none.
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
//   which the program runs without the test package: the player start names SamplePawn, three
//   more stand ahead of it and behind it (SIDE_STARTS), so that the players of a server start apart,
//   and the mover is a SampleMover, which a server replicates to its clients as a dumb proxy.
// - SampleRoom.vxm: the sample game's room for drawing: two zones joined by a doorway whose middle
//   is the portal, a mirror on a wall of the first, a static light in each zone whose light
//   maps carry shadow bits, a sprite and a mesh decoration standing free in the first zone, and
//   four player starts in the first zone as in SampleMap;
//   every surface shows a solid colour (one palette entry) but the floor of the second zone,
//   a checkerboard (see SampleRoomMap.h).
// - NetMap.vxm: the same room with its player start, the test mover as a dumb proxy (its
//   location goes to clients on every change) and a TestReplica as a simulated proxy, both
//   never dormant, for the network tests that replicate between two hosts.
// - M01Talk.vxm: the same room with its player start and the dialog scene of
//   VoTestTalkClasses.h, whose lines come from "int/M01_Dialogue.txt" (the map's name begins
//   "M01"): the level's player "TestTalkPlayer0" (speaker OPR) with its HUD, the pawns
//   "TestTalkPawn0" (SLK) and "TestTalkPawn1" (JAK) 400 units from it, linked after it into the
//   level's pawn list, a killer whose victim is JAK, the dialog-input actor, the hailer and a
//   conversation actor.
// - RideMap.vxm: the same room with its player start and the animation scene of
//   VoTestRideClasses.h on the skeletal fixture mesh "AnimFixture" (with "AltMesh"):
//   "TestAnimHost0" and "TestAnimRider0", whose host it is.
// - ArenaMap.vxm: the same room with its player start for SamplePawn and the arena scene of
//   ArenaScene.h (SampleGame.u's script classes, which the program runs): a launcher above the
//   floor's middle, a target by the +Y wall in its line of fire, and across the -Y half the
//   walkers at the ends of their beat with the trigger in its middle; things fall and walkers
//   walk as in SampleMap.
// - MoverMap.vxm: the same room with its player start for SamplePawn and the mover scene of
//   MoverScene.h (SampleGame.u's script classes): brush movers (a box model with its faces,
//   two keys) for the door across the walker's beat, the lift with its rider on top and the
//   pusher at the -X end of the -Y lane with the stander and the two crates in its way, and
//   the crusher under the ceiling over the victim and a third crate.
// - TravelStateMap.vxm, TravelTimerMap.vxm, TravelTouchMap.vxm: the same room with its player
//   start for SamplePawn and one asker of the travel scene of TravelScene.h each, whose Event
//   names the next map of the ring; the touch map's faller hangs above its gate.
// - TravelSaveMap.vxm: the same room with its player start for SamplePawn and the travel
//   scene's saver; TravelBeginSaveMap.vxm with its saver from begin-play and its walker;
//   TravelRestartMap.vxm with its restarting state; TravelReconnectMap.vxm with its reconnecter;
//   TravelSendMap.vxm and TravelChangeMap.vxm with the sender and the changer of a served level,
//   and TravelLateMap.vxm whose game is TravelLateGame, whose players go to TravelArrivalMap.vxm,
//   the room alone.
// - RouteMap.vxm: the same room split by a wall with a gap, a sealed closet beside it, the
//   player start for SamplePawn and the route scene of RouteScene.h (SampleGame.u's script
//   classes): path nodes with the reach links a path build leaves (the level's ReachLinks and
//   each node's Paths and upstreamPaths), the gate node and its switch, and the AI pawn at home.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Anim/Y3DSceneMesh.h"
#include "ArenaScene.h"
#include "BspBuilder.h"
#include "EffectSceneMap.h"
#include "MoverScene.h"
#include "NavNetworkSupport.h"
#include "RouteScene.h"
#include "SampleRoomMap.h"
#include "SplineScenePath.h"
#include "TravelScene.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "FStringOutputDevice.h"
#include "Object/VoObjPrivate.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoCmdLine.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoMarkerClasses.h"
#include "VoMesh.h"
#include "VoNavigationClasses.h"
#include "VoPackage.h"
#include "VoPolys.h"
#include "VoPlatform.h"
#include "VoTestGameClasses.h"
#include "VoTestNetClasses.h"
#include "VoTestRideClasses.h"
#include "VoTestTalkClasses.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float ROOM_HALF_WIDTH = 512.0f;
constexpr float ROOM_HALF_HEIGHT = 256.0f;
constexpr float WORLD_HALF_SIZE = 2048.0f;
constexpr float TIMER_SECONDS = 0.5f;
constexpr float LOOPER_ANIM_RATE = 0.5f;
constexpr float SAMPLE_ROOM_GRAVITY = -950.0f;
constexpr float SAMPLE_ROOM_TERMINAL_SPEED = 2500.0f;
constexpr float SAMPLE_ROOM_GROUND_FRICTION = 8.0f;
constexpr float SAMPLE_ROOM_FLUID_FRICTION = 1.2f;
constexpr uint8_t SAMPLE_ROOM_AMBIENT = 24;
// Surface flags the sample room sets: an invisible portal, a mirror.
constexpr uint32_t PF_Invisible = 0x00000001;
constexpr uint32_t PF_Portal = 0x04000000;
constexpr uint32_t PF_Mirrored = 0x08000000;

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

// Where the served maps' further player starts stand from the first (X, Y), all facing its way
// (+X): ahead of it to either side, where a player at the first sees who comes next, then
// behind it; two pawns' widths and more apart, clear of the maps' actors and of the walks
// ahead of each start.
constexpr float SIDE_STARTS[][2] = {{160.0f, 96.0f}, {160.0f, -96.0f}, {-128.0f, 64.0f}};

// The further starts beside First, for Player: players who join a served map take the first
// that no pawn stands on, so that they start apart.
void AddSideStarts(FMapBuilder& Map, UClass* Player, const FVector& First)
{
    int32_t Number = 1;
    for (const auto& Offset : SIDE_STARTS)
    {
        const std::string Name = "PlayerStart" + std::to_string(Number++);
        auto* Start =
            Map.AddActor<AZETH_PlayerStart>(Name.c_str(), First + FVector(Offset[0], Offset[1], 0.0f));
        Start->bAnyPortal = 1;
        Start->Player = Player;
    }
}

// How far SampleMap's distance fog reaches: any distance clears the frame.
constexpr float SAMPLE_MAP_FOG_DISTANCE = 4096.0f;

// A world to walk in: things fall, and a walker stops when its keys let go. A zone left at no
// terminal speed holds every walker still.
void MakeWalkable(ALevelInfo& Info)
{
    Info.ZoneGravity = FVector(0.0f, 0.0f, SAMPLE_ROOM_GRAVITY);
    Info.ZoneTerminalVelocity = SAMPLE_ROOM_TERMINAL_SPEED;
    Info.ZoneGroundFriction = SAMPLE_ROOM_GROUND_FRICTION;
    Info.ZoneFluidFriction = SAMPLE_ROOM_FLUID_FRICTION;
}

// A room that draws no surfaces: black distance fog has its frames cleared first, so that what a
// frame writes over the view (a client's progress lines while it waits for a server, the
// console's) is gone from the next, and the frame the player left behind with the map too.
void ClearEachFrame(ALevelInfo& Info)
{
    Info.bDistanceFog = 1;
    Info.DistanceFogging = SAMPLE_MAP_FOG_DISTANCE;
    Info.DistanceFogColor = FColor(0, 0, 0, 0);
}

// TestMap's room and actors, with the given player and mover classes. The sample game's map is
// served: its mover goes to clients as a dumb proxy and never falls asleep on a dedicated
// server, which sees nothing; and its players walk.
void WriteFirstMap(const std::filesystem::path& File, const char* Name, UClass* Player, UClass* Mover, bool bSample)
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
    if (bSample)
    {
        AddSideStarts(Map, Player, FVector(-256.0f, 0.0f, -ROOM_HALF_HEIGHT + 64.0f));
        Moving->RemoteRole = ROLE_DumbProxy;
        Moving->bNeverDormant = 1;
        MakeWalkable(*Map.Info);
        ClearEachFrame(*Map.Info);
    }
    Map.Add(Moving);
    Map.Save(File);
}

// A class that script declares without native code (SampleGame.u's).
UClass* ScriptClass(const char* Name)
{
    auto* Found = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Name));
    if (!Found)
        GError->Logf("No package declares the class %s", Name);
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

template<class T = AActor> T* AddMeshActor(FMapBuilder& Map, const char* Name, const FVector& Location, UMesh* Mesh)
{
    auto* Actor = Map.AddActor<T>(Name, Location);
    Actor->Mesh = Mesh;
    Actor->DrawType = 2; // drawn as its mesh
    Actor->DrawScale = 1.0f;
    Actor->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    return Actor;
}

void DressEntryRoom(FMapBuilder& Map);

// A player comes back here when its connection fails or its server goes: it walks, and each
// frame is cleared, so that the failure and its reason show on a picture of their own rather
// than over the last frame of the map it was in. Its dim walls, one colour each way, show
// that the player's keys still walk and turn it. The second start is walked to only when the
// player's URL names no class (a return to the entry by RECONNECT, whose URL is the entry's
// own): it names the engine's player pawn, which every game of the fixture has.
void WriteEntryMap(const std::filesystem::path& Path)
{
    FMapBuilder Map("Entry");
    BuildRoomWithStart(Map, nullptr);
    DressEntryRoom(Map);
    MakeWalkable(*Map.Info);
    ClearEachFrame(*Map.Info);
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart1", FVector(256.0f, 0.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = AZETH_PlayerPawn::StaticClass();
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

// The sample room's textures in the map's package, one palette shared by all.
class FSampleRoomTextures
{
public:
    // Specs' textures and, for SampleRoom's own, the checkerboard of two of them.
    explicit FSampleRoomTextures(FMapBuilder& Map, std::span<const FSampleRoomTexture> InSpecs = SAMPLE_ROOM_TEXTURES)
        : Palette(Map.Make<UPalette>("RoomPalette")), Specs(InSpecs)
    {
        Palette->Colors.AddZeroed(NUM_PAL_COLORS);
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Palette->Colors(i).A = 255;
        uint8_t Index = 1;
        for (const FSampleRoomTexture& Spec : Specs)
        {
            Palette->Colors(Index) = FColor(Spec.Red, Spec.Green, Spec.Blue, 255);
            Made.push_back(Make(Map, Spec.Name, [Index](int32_t, int32_t) { return Index; }));
            Index++;
        }
        if (Specs.data() != SAMPLE_ROOM_TEXTURES)
            return;
        const uint8_t Dark = IndexOf("CheckerDark"), Light = IndexOf("CheckerLight");
        Checker = Make(Map, SAMPLE_ROOM_CHECKER, [Dark, Light](int32_t U, int32_t V) {
            return ((U / SAMPLE_ROOM_CHECKER_TEXELS + V / SAMPLE_ROOM_CHECKER_TEXELS) & 1) ? Light : Dark;
        });
    }

    UTexture* Named(const char* Name) const { return Made[IndexOf(Name) - 1]; }
    // The texture of palette entry 0, black, that projected shadows are drawn with.
    UTexture* Black(FMapBuilder& Map) { return Make(Map, "Black", [](int32_t, int32_t) { return uint8_t(0); }); }

    UPalette* Palette;
    UTexture* Checker = nullptr;

private:
    uint8_t IndexOf(const char* Name) const
    {
        uint8_t Index = 1;
        for (const FSampleRoomTexture& Spec : Specs)
        {
            if (std::string(Spec.Name) == Name)
                return Index;
            Index++;
        }
        GError->Logf("the sample room has no texture %s", Name);
        return 0;
    }

    template<class F> UTexture* Make(FMapBuilder& Map, const char* Name, F Texel)
    {
        constexpr int32_t Bits = SAMPLE_ROOM_TEXTURE_BITS, Size = 1 << Bits;
        auto* Texture = Map.Make<UTexture>(Name);
        Texture->Format = TEXF_P8;
        Texture->Palette = Palette;
        Texture->USize = Texture->UClamp = Texture->VSize = Texture->VClamp = Size;
        Texture->UBits = Texture->VBits = static_cast<uint8_t>(Bits);
        FTextureMip* Mip = new (Texture->Mips) FTextureMip(static_cast<uint8_t>(Bits), static_cast<uint8_t>(Bits));
        for (int32_t V = 0; V < Size; V++)
            for (int32_t U = 0; U < Size; U++)
                Mip->Data(V * Size + U) = Texel(U, V);
        Texture->MipZero = Palette->Colors(Texel(0, 0));
        return Texture;
    }

    std::span<const FSampleRoomTexture> Specs;
    std::vector<UTexture*> Made;
};

// Two rooms of one height, zone 1 below X = -128 and zone 2 beyond 128, joined by a doorway
// whose middle (X = 0) is the portal; the first room's -Y wall holds the mirror.
FBspRoom SampleRoomShape(UTexture* Mirror)
{
    FBspRoom Room{{}, {{{-1024, -512, -256}, {-128, 512, 256}, 1},
                       {{-128, -64, -256}, {SAMPLE_ROOM_PORTAL_X, 64, 0}, 1},
                       {{SAMPLE_ROOM_PORTAL_X, -64, -256}, {128, 64, 0}, 2},
                       {{128, -512, -256}, {1024, 512, 256}, 2}}};
    Room.World.Max = FVector(WORLD_HALF_SIZE, WORLD_HALF_SIZE, WORLD_HALF_SIZE);
    Room.World.Min = Room.World.Max * -1.0f;
    Room.World.IsValid = 1;
    Room.Patches.push_back({{-896, -512, -192}, {-320, -512, 128}, Mirror, PF_Mirrored});
    Room.PortalFlags = PF_Portal | PF_Invisible;
    Room.VisibleFacesOnly = true;
    Room.ExactFaces = true;
    return Room;
}

// The texture of a wall, floor or ceiling by its zone and the way it faces.
UTexture* SampleRoomSurfaceTexture(const FSampleRoomTextures& Textures, bool SecondZone, const FVector& Normal)
{
    if (Normal.Z > 0.5f)
        return SecondZone ? Textures.Checker : Textures.Named("FloorA");
    if (Normal.Z < -0.5f)
        return Textures.Named(SecondZone ? "CeilingB" : "CeilingA");
    const bool FacesX = std::fabs(Normal.X) > 0.5f;
    if (SecondZone)
        return Textures.Named(FacesX ? "WallBX" : "WallBY");
    return Textures.Named(FacesX ? "WallAX" : "WallAY");
}

ALight* AddSampleLight(FMapBuilder& Map, const char* Name, const FVector& Location, uint8_t Hue, uint8_t Saturation)
{
    auto* Light = Map.AddActor<ALight>(Name, Location);
    Light->bStatic = 1;
    Light->bHidden = 1;
    Light->DrawType = 0;
    Light->LightType = 1; // steady
    Light->LightBrightness = 255;
    Light->LightHue = Hue;
    Light->LightSaturation = Saturation;
    Light->LightRadius = 40;
    // The pawns' bodies cast their shadows away from it.
    Light->bShadowCaster = 1;
    return Light;
}

// A light map over the node's polygon, lit by Light, whose shadow bits leave a square of
// lattice points dark when Shadowed.
void AddSampleLightMap(UModel& Model, const FBspNode& Node, ALight* Light, bool Shadowed)
{
    FBspSurf& Surf = Model.Surfs(Node.Surf);
    const FVector Base = Model.Points(Surf.BasePoint);
    const FVector U = Model.Vectors(Surf.TextureU), V = Model.Vectors(Surf.TextureV);
    float MinU = 1e9f, MaxU = -1e9f, MinV = 1e9f, MaxV = -1e9f;
    for (int32_t i = 0; i < Node.NumVertices; i++)
    {
        const FVector P = Model.Points(Model.Verts(Node.VertPool + i).PointIndex) - Base;
        const float u = P.X * U.X + P.Y * U.Y + P.Z * U.Z, v = P.X * V.X + P.Y * V.Y + P.Z * V.Z;
        MinU = std::min(MinU, u), MaxU = std::max(MaxU, u);
        MinV = std::min(MinV, v), MaxV = std::max(MaxV, v);
    }
    FSurfLightMap Record;
    Record.Pan = FVector(MinU, MinV, 0.0f);
    Record.UScale = Record.VScale = SAMPLE_ROOM_LIGHT_MAP_SCALE;
    Record.UClamp = static_cast<int32_t>(std::ceil((MaxU - MinU) / SAMPLE_ROOM_LIGHT_MAP_SCALE)) + 1;
    Record.VClamp = static_cast<int32_t>(std::ceil((MaxV - MinV) / SAMPLE_ROOM_LIGHT_MAP_SCALE)) + 1;
    Record.BitsOffset = Model.LightBits.Num();
    Record.FirstLight = Model.Lights.Num();
    Model.Lights.AddItem(Light);
    Model.Lights.AddItem(nullptr);
    const int32_t RowBytes = (Record.UClamp + 7) / 8;
    for (int32_t Row = 0; Row < Record.VClamp; Row++)
        for (int32_t Byte = 0; Byte < RowBytes; Byte++)
        {
            const bool Dark = Shadowed && Row >= Record.VClamp / 3 && Row < Record.VClamp / 2 && Byte == 1;
            Model.LightBits.AddItem(Dark ? 0x00 : 0xFF);
        }
    Surf.LightMap = Model.LightMaps.AddItem(Record);
}

// Textures and light maps on every drawn polygon of the room, by the zone its middle is in.
void DressSampleRoom(UModel& Model, const FSampleRoomTextures& Textures, ALight* FirstLight, ALight* SecondLight)
{
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FBspNode& Node = Model.Nodes(i);
        FBspSurf& Surf = Model.Surfs(Node.Surf);
        if (Node.NumVertices == 0 || (Surf.PolyFlags & PF_Portal))
            continue;
        FVector Middle(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < Node.NumVertices; k++)
            Middle = Middle + Model.Points(Model.Verts(Node.VertPool + k).PointIndex);
        Middle = Middle * (1.0f / Node.NumVertices);
        const bool SecondZone = Middle.X > SAMPLE_ROOM_PORTAL_X;
        if (!Surf.Texture)
            Surf.Texture = SampleRoomSurfaceTexture(Textures, SecondZone, Model.Vectors(Surf.Normal));
        const bool FirstFloor = !SecondZone && Model.Vectors(Surf.Normal).Z > 0.5f;
        AddSampleLightMap(Model, Node, SecondZone ? SecondLight : FirstLight, FirstFloor);
    }
}

// The entry room's surfaces: dim enough for yellow text to read on any of them, and a colour
// for each way a wall faces, so that a turn shows.
constexpr FSampleRoomTexture ENTRY_ROOM_TEXTURES[] = {
    {"EntryFloor", 90, 75, 60}, {"EntryCeiling", 45, 45, 60}, {"EntryWallX", 50, 70, 120}, {"EntryWallY", 120, 70, 50}};

// Every drawn polygon of the entry's room takes the texture of the way it faces, drawn as it
// is: the room has no lights.
void DressEntryRoom(FMapBuilder& Map)
{
    const FSampleRoomTextures Textures(Map, ENTRY_ROOM_TEXTURES);
    UModel& Model = *Map.Level->Model;
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        FBspSurf& Surf = Model.Surfs(Model.Nodes(i).Surf);
        const FVector Normal = Model.Vectors(Surf.Normal);
        const char* Name = Normal.Z > 0.5f    ? "EntryFloor"
                           : Normal.Z < -0.5f ? "EntryCeiling"
                           : std::fabs(Normal.X) > 0.5f ? "EntryWallX"
                                                        : "EntryWallY";
        Surf.Texture = Textures.Named(Name);
    }
}

// A cube of the given half size, its one skin the texture.
UMesh* SampleCubeMesh(FMapBuilder& Map, UTexture* Skin, int32_t Half)
{
    static constexpr uint16_t CUBE_TRIANGLES[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                       {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    auto* Mesh = Map.Make<UMesh>("SampleCube");
    Mesh->VertsPerFrame = 8;
    Mesh->FrameCount = 1;
    for (int32_t i = 0; i < 8; i++)
    {
        const int32_t X = i & 1 ? Half : -Half, Y = i & 2 ? Half : -Half, Z = i & 4 ? Half : -Half;
        Mesh->Vertices.AddItem(FMeshVert{(uint32_t(X) & 0x7FF) | (uint32_t(Y) & 0x7FF) << 11 | uint32_t(Z) << 22});
    }
    FBox Box;
    Box.Min = FVector(-Half, -Half, -Half);
    Box.Max = FVector(Half, Half, Half);
    Box.IsValid = 1;
    Mesh->FrameBoxes.AddItem(Box);
    Mesh->FrameSpheres.AddItem(FSphere());
    FMeshSequence& Still = *new (Mesh->Sequences) FMeshSequence;
    Still.SeqName = FName("Still");
    Still.SeqFrameCount = 1;
    for (const auto& Corners : CUBE_TRIANGLES)
    {
        FMeshTri Tri;
        for (int32_t k = 0; k < 3; k++)
        {
            Tri.VertexIndex[k] = Corners[k];
            Tri.Tex[k].U = static_cast<uint8_t>(k == 1 ? 63 : 0);
            Tri.Tex[k].V = static_cast<uint8_t>(k == 2 ? 63 : 0);
        }
        Mesh->Triangles.AddItem(Tri);
    }
    for (uint16_t v = 0; v < 8; v++)
    {
        FMeshVertConnect Connect;
        Connect.ConnectValueB = Mesh->VertexLinks.Num();
        for (int32_t t = 0; t < 12; t++)
            for (uint16_t Corner : CUBE_TRIANGLES[t])
                if (Corner == v)
                {
                    Mesh->VertexLinks.AddItem(t);
                    Connect.ConnectValueA++;
                }
        Mesh->Connections.AddItem(Connect);
    }
    Mesh->Skins.AddItem(Skin);
    return Mesh;
}

void WriteSampleRoomShots(const std::filesystem::path& Tests)
{
    std::filesystem::create_directories(Tests);
    std::FILE* Shots = std::fopen((Tests / "roomshots.txt").c_str(), "wb");
    for (const FSampleRoomCamera& Camera : SAMPLE_ROOM_CAMERAS)
        std::fprintf(Shots, "shot %d %s %g %g %g %d %d %d\r\n", Camera.Frame, Camera.Name, Camera.X, Camera.Y,
                     Camera.Z, Camera.Pitch, Camera.Yaw, Camera.Roll);
    std::fclose(Shots);
    std::FILE* Flat = std::fopen((Tests / "flat.txt").c_str(), "wb");
    std::fprintf(Flat, "RMODE 3\r\n");
    std::fclose(Flat);
}

void WriteSampleRoom(const std::filesystem::path& Game)
{
    FMapBuilder Map("SampleRoom");
    FSampleRoomTextures Textures(Map);
    BuildRoomModel(*Map.Level->Model, SampleRoomShape(Textures.Named("Mirror")));
    Map.Info->Brightness = 1.0f;
    MakeWalkable(*Map.Info);
    // A developer's sample: the renderer's commands (the STAT pages) work without a cheat word.
    Map.Level->bCheatsEnabled = 1;
    // A little white ambient light in both zones: an actor's side away from the lights is dim,
    // not black.
    Map.Info->AmbientBrightness = SAMPLE_ROOM_AMBIENT;
    Map.Info->AmbientSaturation = 255;
    Map.Info->BlackTexture = Textures.Black(Map);
    auto* Start = Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(-576.0f, 0.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ScriptClass("SamplePawn");
    AddSideStarts(Map, Start->Player, Start->Location);
    // The cameras see the first zone alone: its light is warm, so that light maps whose red and
    // blue were swapped on the way to the frame show in the lit shots.
    ALight* First = AddSampleLight(Map, "Light0", FVector(-576.0f, 0.0f, 160.0f), 20, 180);
    ALight* Second = AddSampleLight(Map, "Light1", FVector(576.0f, 0.0f, 96.0f), 150, 160);
    DressSampleRoom(*Map.Level->Model, Textures, First, Second);
    // Actors standing in a zone take its light.
    GiveLeavesZoneLights(*Map.Level->Model, {{}, {First}, {Second}});
    // The sprite shows its texture as it is (its colour filter white, its glow full); the mesh
    // takes its zone's light at full glow.
    auto* Sprite = Map.AddActor<AActor>("Sprite0", FVector(-448.0f, 224.0f, -128.0f));
    Sprite->DrawType = 1; // a sprite
    Sprite->Style = 1;
    Sprite->Texture = Textures.Named("Sprite");
    Sprite->DrawScale = Sprite->ScaleGlow = 1.0f;
    Sprite->ColorFilter = FVector(1.0f, 1.0f, 1.0f);
    Sprite->RenderDetail = SAMPLE_ROOM_ACTOR_DETAIL;
    auto* Decoration = Map.AddActor<ADecoration>("Decoration0", FVector(-512.0f, -256.0f, -ROOM_HALF_HEIGHT + 48.0f));
    Decoration->DrawType = 2; // its mesh
    Decoration->Style = 1;
    Decoration->Mesh = SampleCubeMesh(Map, Textures.Named("MeshSkin"), 48);
    Decoration->DrawScale = Decoration->ScaleGlow = 1.0f;
    Decoration->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    Decoration->RenderDetail = SAMPLE_ROOM_ACTOR_DETAIL;
    Map.Save(Game / "Maps" / "SampleRoom.vxm");
    WriteSampleRoomShots(Game / "Tests");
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

// A speaker of the dialog scene, standing on the floor with full health.
template<class T> T* AddSpeaker(FMapBuilder& Map, const char* Name, float X, float Y, const char* SpeakerCode)
{
    T* Speaker = Map.AddActor<T>(Name, FVector(X, Y, -ROOM_HALF_HEIGHT + 64.0f));
    Speaker->Speaker_Tag = FName(SpeakerCode);
    Speaker->Health = 100;
    return Speaker;
}

void WriteTalkMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("M01Talk");
    BuildRoomWithStart(Map, ATestPawn::StaticClass());
    // The speech sounds' package is the level name's first three letters with "_Dialogue".
    Map.Info->LevelName = "M01Talk";
    auto* Player = AddSpeaker<ATestTalkPlayer>(Map, "TestTalkPlayer0", -300.0f, -300.0f, "OPR");
    Player->bIsPlayer = 1;
    Player->myHUD = Map.AddActor<ATestTalkHud>("TestTalkHud0", FVector(0.0f, 0.0f, 0.0f));
    auto* Answering = AddSpeaker<ATestTalkPawn>(Map, "TestTalkPawn0", 100.0f, -300.0f, "SLK");
    auto* Dying = AddSpeaker<ATestTalkPawn>(Map, "TestTalkPawn1", -300.0f, 100.0f, "JAK");
    Map.Info->Player = Player;
    Map.Info->PawnList = Player;
    Player->nextPawn = Answering;
    Answering->nextPawn = Dying;
    // Before the dialog-input actor: the bark tick sees the death in the tick it happens.
    Map.AddActor<ATestKiller>("TestKiller0", FVector(0.0f, 128.0f, 0.0f))->Victim = Dying;
    Map.AddActor<ATestTalkInput>("TestTalkInput0", FVector(0.0f, 0.0f, 64.0f));
    Map.AddActor<ATestHailer>("TestHailer0", FVector(128.0f, 0.0f, 0.0f));
    Map.AddActor<ATestConversation>("TestConversation0", FVector(128.0f, 128.0f, 0.0f));
    Map.Save(Maps / "M01Talk.vxm");
}

void WriteRideMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map("RideMap");
    BuildRoomWithStart(Map, ATestPawn::StaticClass());
    SkeletalMesh<UMesh>(Map, "AltMesh", true);
    UMesh* Mesh = SkeletalMesh<UMesh>(Map, "AnimFixture", false);
    Mesh->SkeletalMesh->AltMeshes[0].Name = "RideMap.AltMesh";
    auto* Host = AddMeshActor<ATestAnimHost>(Map, "TestAnimHost0", FVector(0.0f, -128.0f, 0.0f), Mesh);
    auto* Rider = AddMeshActor<ATestAnimRider>(Map, "TestAnimRider0", FVector(0.0f, 128.0f, 0.0f), Mesh);
    Rider->Host = Host;
    Host->bMovable = Rider->bMovable = 1;
    Map.Save(Maps / "RideMap.vxm");
}
// One actor of a script class, named as the class with its index.
AActor* AddScriptActor(FMapBuilder& Map, const char* ClassName, const FVector& Location, int32_t Index = 0)
{
    const std::string Name = std::string(ClassName) + std::to_string(Index);
    auto* Actor = static_cast<AActor*>(
        UObject::ConstructObject(ScriptClass(ClassName), Map.Package, FName(Name.c_str()), RF_Public, nullptr, GError));
    Actor->Location = Location;
    return Map.Add(Actor);
}

void WriteArenaMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map(ARENA_MAP);
    BuildRoomWithStart(Map, ScriptClass("SamplePawn"));
    MakeWalkable(*Map.Info);
    const float Floor = -ROOM_HALF_HEIGHT;
    AddScriptActor(Map, "ArenaLauncher", FVector(0.0f, 160.0f, Floor + 56.0f));
    AddScriptActor(Map, "ArenaTarget", FVector(0.0f, 420.0f, Floor + 40.0f));
    AddScriptActor(Map, "ArenaTrigger", FVector(0.0f, ARENA_BEAT_Y, Floor + 48.0f));
    AddScriptActor(Map, "ArenaWalker", FVector(-ARENA_BEAT_X, ARENA_BEAT_Y, Floor + 40.0f));
    AddScriptActor(Map, "ArenaWalkerBack", FVector(ARENA_BEAT_X, ARENA_BEAT_Y, Floor + 40.0f))->Rotation.Yaw = 32768;
    Map.Save(Maps / (std::string(ARENA_MAP) + ".vxm"));
}

// A mover of a script class whose brush is a box of the half size (its model and its faces),
// at key 0 where it stands, key 1 Rise away.
AActor* AddBoxMover(FMapBuilder& Map, const char* ClassName, const FVector& Location, const float (&Half)[3],
                    const FVector& Rise)
{
    auto* Mover = static_cast<AMover*>(AddScriptActor(Map, ClassName, Location));
    const std::string Name = Mover->GetName();
    const FVector Size(Half[0], Half[1], Half[2]);
    Mover->Brush = Map.Make<UModel>((Name + "Brush").c_str());
    const FBspSolid Box = BoxSolid(Size * -1.0f, Size);
    BuildConvexSolidModel(*Mover->Brush, Box.Planes, Box.Box);
    Mover->Brush->Polys = Map.Make<UPolys>((Name + "Polys").c_str());
    for (const FMoverPolygon& Face : BoxPolygons(Size))
        AddBrushPolygon(*Mover->Brush->Polys, Face);
    Mover->MainScale = Mover->PostScale = FScale(FVector(1.0f, 1.0f, 1.0f), 0.0f, 0);
    Mover->BasePos = Location;
    Mover->KeyPos[1] = Rise;
    Mover->NumKeys = 2;
    return Mover;
}

void WriteMoverMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map(MOVER_MAP);
    BuildRoomWithStart(Map, ScriptClass("SamplePawn"));
    MakeWalkable(*Map.Info);
    const float Floor = MOVER_FLOOR;
    AddBoxMover(Map, "MoverDoor", FVector(MOVER_DOOR_X, MOVER_DOOR_Y, Floor + MOVER_DOOR_HALF[2]), MOVER_DOOR_HALF,
                FVector(0.0f, 0.0f, MOVER_DOOR_RISE));
    AddScriptActor(Map, "MoverWalker", FVector(-MOVER_WALKER_X, MOVER_DOOR_Y, Floor + 40.0f));
    const float LiftTop = Floor + 2.0f * MOVER_LIFT_HALF[2];
    AddBoxMover(Map, "MoverLift", FVector(MOVER_LIFT_X, MOVER_LIFT_Y, Floor + MOVER_LIFT_HALF[2]), MOVER_LIFT_HALF,
                FVector(0.0f, 0.0f, MOVER_LIFT_RISE));
    AddScriptActor(Map, "MoverRider", FVector(MOVER_LIFT_X, MOVER_LIFT_Y, LiftTop + 41.0f));
    AddBoxMover(Map, "MoverPusher", FVector(MOVER_PUSHER_X, MOVER_PUSHER_Y, Floor + MOVER_PUSHER_HALF[2]),
                MOVER_PUSHER_HALF, FVector(MOVER_PUSHER_TRAVEL, 0.0f, 0.0f));
    AddScriptActor(Map, "MoverStander", FVector(MOVER_STANDER_X, MOVER_STANDER_Y, Floor + 40.0f));
    for (int32_t i = 0; i < 2; i++)
        AddScriptActor(Map, "MoverCrate", FVector(MOVER_CRATE_X[i], MOVER_CRATE_Y, Floor + MOVER_CRATE_SIZE), i);
    AddBoxMover(Map, "MoverCrusher", FVector(MOVER_CRUSHER_X, MOVER_CRUSHER_Y, MOVER_CRUSHER_Z), MOVER_CRUSHER_HALF,
                FVector(0.0f, 0.0f, -MOVER_CRUSHER_DROP));
    AddScriptActor(Map, "MoverVictim", FVector(MOVER_VICTIM_X, MOVER_CRUSHER_Y, Floor + 40.0f));
    AddScriptActor(Map, "MoverCrate", FVector(MOVER_CRUSHED_CRATE_X, MOVER_CRUSHER_Y, Floor + MOVER_CRATE_SIZE), 2);
    Map.Save(Maps / (std::string(MOVER_MAP) + ".vxm"));
}

// A walkable room with its player start for SamplePawn and the actors Build adds, saved as Name.
template<class TBuild> void WriteTravelMap(const std::filesystem::path& Maps, const char* Name, TBuild Build)
{
    FMapBuilder Map(Name);
    BuildRoomWithStart(Map, ScriptClass("SamplePawn"));
    MakeWalkable(*Map.Info);
    Build(Map);
    Map.Save(Maps / (std::string(Name) + ".vxm"));
}

void WriteTravelMaps(const std::filesystem::path& Maps)
{
    const float Floor = -ROOM_HALF_HEIGHT;
    WriteTravelMap(Maps, TRAVEL_STATE_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelStateAsker", FVector(0.0f, 256.0f, 0.0f))->Event = FName(TRAVEL_TIMER_MAP);
    });
    WriteTravelMap(Maps, TRAVEL_TIMER_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelTimerAsker", FVector(0.0f, 256.0f, 0.0f))->Event = FName(TRAVEL_TOUCH_MAP);
    });
    WriteTravelMap(Maps, TRAVEL_TOUCH_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelGate", FVector(0.0f, 256.0f, Floor + 48.0f))->Event = FName(TRAVEL_STATE_MAP);
        AddScriptActor(Map, "TravelFaller", FVector(0.0f, 256.0f, Floor + 96.0f + TRAVEL_FALL_HEIGHT));
    });
    WriteTravelMap(Maps, TRAVEL_SAVE_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelSaver", FVector(0.0f, 256.0f, 0.0f));
    });
    WriteTravelMap(Maps, TRAVEL_BEGIN_SAVE_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelBeginSaver", FVector(0.0f, 256.0f, 0.0f));
        AddScriptActor(Map, "TravelWalker", FVector(-TRAVEL_WALK_X, TRAVEL_WALK_Y, Floor + 40.0f));
    });
    WriteTravelMap(Maps, TRAVEL_RESTART_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelRestarter", FVector(0.0f, 256.0f, 0.0f));
    });
    WriteTravelMap(Maps, TRAVEL_RECONNECT_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelReconnecter", FVector(0.0f, 256.0f, 0.0f));
    });
    WriteTravelMap(Maps, TRAVEL_SEND_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelSender", FVector(0.0f, 256.0f, 0.0f))->Event = FName(TRAVEL_ARRIVAL_MAP);
    });
    WriteTravelMap(Maps, TRAVEL_CHANGE_MAP, [&](FMapBuilder& Map) {
        AddScriptActor(Map, "TravelChanger", FVector(0.0f, 256.0f, 0.0f))->Event = FName(TRAVEL_ARRIVAL_MAP);
    });
    WriteTravelMap(Maps, TRAVEL_LATE_MAP,
                   [](FMapBuilder& Map) { Map.Info->DefaultGameType = ScriptClass("TravelLateGame"); });
    WriteTravelMap(Maps, TRAVEL_ARRIVAL_MAP, [](FMapBuilder&) {});
}

// The route map's room: the test room less the dividing wall, and the closet apart from it.
FBspRoom RouteRoom()
{
    FBspRoom Room = TestRoom();
    const float Floor = -ROOM_HALF_HEIGHT;
    Room.Boxes.push_back({FVector(ROUTE_CLOSET_MIN_X, -ROUTE_CLOSET_HALF_Y, Floor),
                          FVector(ROUTE_CLOSET_MAX_X, ROUTE_CLOSET_HALF_Y, 0.0f), 1});
    Room.Boxes.push_back({FVector(-ROUTE_WALL_HALF, -ROOM_HALF_WIDTH, -ROOM_HALF_HEIGHT),
                          FVector(ROUTE_WALL_HALF, ROUTE_WALL_END_Y, ROOM_HALF_HEIGHT), 0});
    return Room;
}

// A script class's actor of the given name at a spot of the route scene.
AActor* AddRouteActor(FMapBuilder& Map, const char* ClassName, const FRouteSpot& Spot)
{
    auto* Actor = static_cast<AActor*>(UObject::ConstructObject(ScriptClass(ClassName), Map.Package, FName(Spot.Name),
                                                                RF_Public, nullptr, GError));
    Actor->Location = FVector(Spot.X, Spot.Y, ROUTE_NODE_Z);
    return Map.Add(Actor);
}

// A walking link each way between two nodes, as wide as ROUTE_LINK_RADIUS.
void LinkBothWays(ULevel& Level, ANavigationPoint* A, ANavigationPoint* B)
{
    const int32_t Distance = appTrunc((B->Location - A->Location).Size());
    for (const auto& [From, To] : {std::pair{A, B}, std::pair{B, A}})
        AddReachLink(Level, {Distance, From, To, ROUTE_LINK_RADIUS, ROUTE_LINK_HEIGHT, REACH_Walk, 0});
}

void WriteRouteMap(const std::filesystem::path& Maps)
{
    FMapBuilder Map(ROUTE_MAP);
    BuildRoomModel(*Map.Level->Model, RouteRoom());
    auto* Start =
        Map.AddActor<AZETH_PlayerStart>("PlayerStart0", FVector(160.0f, -160.0f, -ROOM_HALF_HEIGHT + 64.0f));
    Start->bAnyPortal = 1;
    Start->Player = ScriptClass("SamplePawn");
    MakeWalkable(*Map.Info);
    // The path build's figures: the pawn sizes its links were made for.
    Map.Info->NormalRadius = Map.Info->LargestRadius = ROUTE_LINK_RADIUS;
    Map.Info->LargestHeight = ROUTE_LINK_HEIGHT;
    std::vector<ANavigationPoint*> Nodes;
    for (const FRouteSpot& Spot : ROUTE_PATH)
    {
        auto* Node = std::string_view(Spot.Name) == ROUTE_GATE.Name
                         ? static_cast<ANavigationPoint*>(AddRouteActor(Map, "RouteGate", Spot))
                         : Map.AddActor<APathNode>(Spot.Name, FVector(Spot.X, Spot.Y, ROUTE_NODE_Z));
        ClearLinkLists(*Node);
        if (!Nodes.empty())
            LinkBothWays(*Map.Level, Nodes.back(), Node);
        Nodes.push_back(Node);
    }
    // The pawn finds its goals by their tags.
    Nodes.back()->Tag = FName(ROUTE_FAR.Name);
    auto* Lost = Map.AddActor<APathNode>(ROUTE_LOST.Name, FVector(ROUTE_LOST.X, ROUTE_LOST.Y, ROUTE_NODE_Z));
    Lost->Tag = FName(ROUTE_LOST.Name);
    ClearLinkLists(*Lost);
    Nodes.push_back(Lost);
    for (size_t i = 0; i + 1 < Nodes.size(); i++)
        Nodes[i]->nextNavigationPoint = Nodes[i + 1];
    Map.Info->NavigationPointList = Nodes.front();
    AddRouteActor(Map, "RouteSwitch", ROUTE_SWITCH);
    AddRouteActor(Map, "RoutePawn", {"RoutePawn0", ROUTE_HOME.X, ROUTE_HOME.Y});
    Map.Save(Maps / (std::string(ROUTE_MAP) + ".vxm"));
}
}

int main(int argc, char** argv)
{
    GGarbageStress = false; // a step of the build, never a subject of the garbage stress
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
    WriteFirstMap(Game / "Maps" / "SampleMap.vxm", "SampleMap", ScriptClass("SamplePawn"), ScriptClass("SampleMover"),
                  true);
    WriteSampleRoom(Game);
    WriteSplineMap(Game / "Maps");
    WriteAnimMap(Game / "Maps");
    WriteGhostMap(Game / "Maps");
    WriteEffectMap(Game / "Maps");
    WriteSignMap(Game / "Maps");
    WriteNetMap(Game / "Maps");
    WriteTalkMap(Game / "Maps");
    WriteRideMap(Game / "Maps");
    WriteArenaMap(Game / "Maps");
    WriteMoverMap(Game / "Maps");
    WriteTravelMaps(Game / "Maps");
    WriteRouteMap(Game / "Maps");
    std::filesystem::remove_all(Folder);
    return 0;
}
