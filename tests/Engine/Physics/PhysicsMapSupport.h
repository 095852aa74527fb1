// Maps for the physics tests, built with the BSP builder, saved as map packages and loaded back
// as levels ready for play: the zone infos in their zones, the level's collision hash, every
// actor in play, so that tests spawn actors (the recording classes of TestGame) and move them.
// Used inside a PHYSICS_TEST, which runs its body in a fresh process over the fixture game with
// Engine and TestGame loaded, the game at hand as Game.
//
// Every map is a hall whose floor is at Z 0 (FLOOR_Z), 2048 units along X, 1024 along Y and
// 512 high (HALL_*), in zone 1 unless the kind says otherwise, in a solid world of 8192 units.
// What each kind adds is told beside its maker.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureGameSupport.h"
#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoZoneClasses.h"

inline constexpr float FLOOR_Z = 0.0f;
inline constexpr float HALL_HALF_X = 1024.0f;
inline constexpr float HALL_HALF_Y = 512.0f;
inline constexpr float HALL_HEIGHT = 512.0f;

// The physical settings of a zone's info (and of the level info, which is zone 0's).
struct FPhysicsZone
{
    uint8_t Number = 0;
    UClass* (*Class)() = nullptr; // of the zone's info: AZoneInfo when none (ASkyZoneInfo, AWarpZoneInfo)
    bool bWater = false;
    bool bPain = false;
    bool bLaunch = false;
    const char* DamageType = "";
    FVector Gravity = FVector(0.0f, 0.0f, -950.0f);
    FVector Velocity;
    float GroundFriction = 8.0f;
    float FluidFriction = 1.2f;
    float TerminalVelocity = 2500.0f;
};

// A mover whose brush is a box of half-size Half around its Location, with its keys (offsets
// from its base position and rotations). Its polygon list holds Polygons, or the box's faces
// when there are none.
struct FPhysicsMover
{
    FVector Location;
    FVector Half;
    std::vector<FVector> KeyPos;
    std::vector<FRotator> KeyRot;
    std::vector<FMoverPolygon> Polygons = {};
};

// A navigation point of a test network, of Class (a path node when null), at Location; with
// ItemClass, an item of that class waits at it (the node should be an inventory spot).
struct FNavNode
{
    FVector Location;
    UClass* Class = nullptr;
    int32_t ExtraCost = 0;
    bool bOnlyForPlayers = false;
    bool bHasSpecialCost = false;
    UClass* ItemClass = nullptr;
};

// A link of a test network from node Start to node End (indices of the map's Nodes), listed in
// the Paths (or, pruned, the PrunedPaths) of its start and in the upstreamPaths of its end.
// No path builder runs: sizes, flags and the distance are the test's own (a negative distance
// is the nodes' distance apart, truncated).
struct FNavLink
{
    int32_t Start = 0;
    int32_t End = 0;
    int32_t Distance = -1;
    int32_t Radius = 60;
    int32_t Height = 60;
    int32_t Flags = 1; // walking
    bool bPruned = false;
};

struct FPhysicsMap
{
    std::string Name;                  // the map file's name without extension
    FBspRoom Room;                     // its patches take the ladder texture
    std::vector<FPhysicsZone> Zones;   // zone 0 is the level info's
    std::vector<FPhysicsMover> Movers;
    std::vector<FNavNode> Nodes;       // chained in the level info's NavigationPointList in order
    std::vector<FNavLink> Links;       // the level's ReachLinks in order
};

// Adds a grid of Columns x Rows path nodes to the map, Spacing apart from Corner along +X and
// +Y, row by row, each linked both ways to its neighbours along X and Y; the index of its first node.
int32_t AddNavGrid(FPhysicsMap& Map, const FVector& Corner, int32_t Columns, int32_t Rows, float Spacing);
// Adds a link each way between two nodes.
void AddNavLinks(FPhysicsMap& Map, int32_t A, int32_t B, int32_t Flags = 1);

// The hall alone, in zone 1.
FPhysicsMap HallMap(const char* Name);
// The hall with a step of the height, its riser at X 0 facing -X, its top from X 0 to 256,
// across the hall.
FPhysicsMap StepMap(float StepHeight);
// The hall whose floor beyond X 0 lies Drop lower (a ledge at X 0, its edge facing +X).
FPhysicsMap LedgeMap(float Drop);
// The hall with a ramp from X 0 to 512 across the hall, rising toward +X from the floor at X 0
// (its slope's normal leans back toward -X), as high as the hall allows.
FPhysicsMap RampMap(const FVector& SlopeNormal);
// The hall in zone 1 beside three pools sunk 256 below the floor, each 512 along X: water
// (zone 2, X -768 to -256), pain (zone 3, X -256 to 256, DamageType "Burned") and launch (zone 4,
// X 256 to 768, ZoneVelocity (0, 0, 800)), their own gravity, frictions and terminal velocity.
FPhysicsMap ZoneMap();
// The hall with a shaft from its floor down into space outside every zone (zone 0): X and Y
// within ±128, to 1024 below the floor.
FPhysicsMap OutsideMap();
// The hall with a ladder on its +X wall (X 1024, facing -X): Y within ±64, Z 0 to 384.
FPhysicsMap LadderMap();
// The hall with a mover: a 128 x 128 x 32 lift at (512, 0, 16) whose key 1 lies 256 higher.
FPhysicsMap MoverMap();
// The hall with a pillar from floor to ceiling in its middle: X and Y within ±64.
FPhysicsMap PillarMap();
// Every kind once, with their tests' own values.
std::vector<FPhysicsMap> EveryPhysicsMap();

// The map's level in a new package of the given name: the level info, the default brush, the
// zone infos, the movers and the model.
ULevel* BuildPhysicsMap(const FPhysicsMap& Map, const char* PackageName);
// Saves the map's package (as BuildPhysicsMap made it) into Maps/<Name>.vxm of the game; the file.
std::filesystem::path SavePhysicsMap(const FFixtureGame& Game, ULevel* Level, const std::string& Name);
// The level of a saved map.
ULevel* LoadPhysicsMap(const std::filesystem::path& File);

// Loads the packages whose classes physics tests use: Engine and TestGame.
void LoadPhysicsPackages(FFixtureGame& Game);

// A map built, saved, loaded and brought into play, with its moving-brush tracker as map loading
// gives it one.
class FPhysicsLevel
{
public:
    FPhysicsLevel(const FFixtureGame& Game, const FPhysicsMap& Map);
    ~FPhysicsLevel();

    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;

    // The zone info of a zone number (the level info for 0).
    AZoneInfo* Zone(uint8_t Number) const;
    // The level's movers, in the map's order.
    AMover* Mover(int32_t Index) const;
    // The navigation point of the map's node, by its index in the map's Nodes.
    ANavigationPoint* Node(int32_t Index) const;
    // A new actor of the class, placed as the level places spawned actors (null when refused).
    template<class T> T* Spawn(const FVector& Location, const FRotator& Rotation = FRotator())
    {
        return static_cast<T*>(Level->SpawnActor(T::StaticClass(), NAME_None, nullptr, nullptr, Location, Rotation));
    }
};

// A test whose body runs in a fresh process over the fixture game (Game) with Engine and
// TestGame loaded.
#define PHYSICS_TEST(Suite, Name)                                                                              \
    void Suite##Name##Body(FFixtureGame& Game);                                                                \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FFixtureGame Game("Game");                                                                         \
            LoadPhysicsPackages(Game);                                                                         \
            if (!::testing::Test::HasFatalFailure())                                                           \
                Suite##Name##Body(Game);                                                                       \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body([[maybe_unused]] FFixtureGame& Game)
