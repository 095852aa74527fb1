// Surface lighting through the light manager, in a lit room of 200 surfaces seen in a frame of
// 1920 x 1080: each surface a 32 x 32 light map lit by the same 8 static lights (each with its
// stored shadow bits), and, on the dynamic path, 4 dynamic lights as well.
// - SetupForSurface of every surface on the static path (its static map already cached) beside
//   one GCache lookup of each surface's map, the floor of a path that must find the map: once
//   with a master frame set up for each pass over the surfaces, once in a frame made before;
// - the dynamic maps of every surface (rebuilt each frame) in texels a second per dynamic light
//   beside memcpy of the same texels;
// - ExpandShadowBits of a 256 x 256 map beside memcpy of the bytes it writes.
// CPU time, five rounds on one processor (BenchSupport.h). A pass over the surfaces on the
// static path is a few microseconds, about what one read of the process's CPU clock costs here:
// each round of those two lines and of the lookups makes STATIC_PASSES passes, so that the
// clock's own cost does not count as lighting (or lookup) time.
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "BenchViewport.h"
#include "BspBuilder.h"
#include "DiscardingBackend.h"
#include "Light/VoLight.h"
#include "State/VoRenderMemory.h"
#include "VoCache.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t WIDTH = 1920;
constexpr int32_t HEIGHT = 1080;
constexpr int32_t SURFACES = 200;
constexpr int32_t MAP_SIZE = 32;
constexpr int32_t STATIC_LIGHTS = 8;
constexpr int32_t DYNAMIC_LIGHTS = 4;
constexpr int32_t SHADOW_SIZE = 256;
constexpr int32_t SHADOW_ROUNDS = 200;
constexpr int32_t STATIC_PASSES = 1000;

ALight* NewLight(ULevel* Level, ALevelInfo* Info, const FVector& Location, bool Static)
{
    auto* Light = NewTransientObject<ALight>();
    Light->Level = Info;
    Light->XLevel = Level;
    Light->Location = Location;
    Light->LightType = 1;
    Light->LightBrightness = 255;
    Light->LightSaturation = 255;
    Light->LightRadius = 32;
    Light->bStatic = Static ? 1 : 0;
    Level->Actors.AddItem(Light);
    return Light;
}

// The box room's floor surface copied SURFACES times, each copy with a light map of its own
// lit by one run of the static lights, every light's shadow bits all set.
std::vector<int32_t> LitSurfaces(UModel& Model, const std::vector<ALight*>& Lights)
{
    int32_t Floor = 0;
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        if (Model.Nodes(i).NumVertices && Model.Nodes(i).Plane.Z > 0.5f)
            Floor = Model.Nodes(i).Surf;
    }
    const int32_t FirstLight = Model.Lights.Num();
    for (ALight* Light : Lights)
        Model.Lights.AddItem(Light);
    Model.Lights.AddItem(nullptr);
    std::vector<int32_t> Surfaces;
    for (int32_t s = 0; s < SURFACES; s++)
    {
        FSurfLightMap Record;
        Record.BitsOffset = Model.LightBits.Num();
        Record.FirstLight = FirstLight;
        Record.UScale = Record.VScale = 16.0f;
        Record.UClamp = Record.VClamp = MAP_SIZE;
        for (int32_t k = 0; k < STATIC_LIGHTS * ShadowBlockBytes(Record); k++)
            Model.LightBits.AddItem(0xFF);
        const FBspSurf Copy = Model.Surfs(Floor);
        const int32_t Index = Model.Surfs.AddItem(Copy);
        Model.Surfs(Index).LightMap = Model.LightMaps.AddItem(Record);
        Surfaces.push_back(Index);
    }
    return Surfaces;
}

FCoords MapCoordsOf(const UModel& Model, int32_t SurfIndex)
{
    const FBspSurf& Surf = Model.Surfs(SurfIndex);
    return FCoords(Model.Points(Surf.BasePoint), Model.Vectors(Surf.TextureU), Model.Vectors(Surf.TextureV),
                   Model.Vectors(Surf.Normal));
}

// Every surface through SetupForSurface in a frame, each with its mapping frame; Merged maps
// are rebuilt each time.
void LightSurfaces(FSceneFrame* Frame, const std::vector<FCoords>& Coords, std::vector<FDrawListEntry>& Entries)
{
    for (size_t s = 0; s < Entries.size(); s++)
    {
        FMemoryMark Mark(GMem);
        FTextureInfo* LightMap = nullptr;
        FTextureInfo* FogMap = nullptr;
        GLightManager->SetupForSurface(Frame, Coords[s], &Entries[s], LightMap, FogMap, 1);
        benchmark::DoNotOptimize(LightMap);
        if (LightMap || FogMap)
            GLightManager->FinishSurface();
        Mark.Pop();
    }
}

FSceneFrame* NewFrame(URender& Render, UBenchViewport& Viewport, const FVector& Eye)
{
    return Render.CreateMasterFrame(&Viewport, Eye, FRotator(-8000, 0, 0), nullptr);
}

// Every surface in a master frame of its own: the frame's set-up (span lines for 1,080 rows)
// and each surface's mapping frame are counted with the surfaces.
void LightEverySurface(URender& Render, UBenchViewport& Viewport, const UModel& Model,
                       std::vector<FDrawListEntry>& Entries, const FVector& Eye)
{
    FSceneFrame* Frame = NewFrame(Render, Viewport, Eye);
    std::vector<FCoords> Coords;
    for (const FDrawListEntry& Entry : Entries)
        Coords.push_back(MapCoordsOf(Model, Entry.SurfIndex));
    LightSurfaces(Frame, Coords, Entries);
    Render.FinishMasterFrame();
}

void CompareShadowBits()
{
    FTextureInfo Map;
    Map.UClamp = Map.USize = Map.VClamp = Map.VSize = SHADOW_SIZE;
    const int32_t RowBytes = (SHADOW_SIZE + 7) / 8;
    std::vector<uint8_t> Bits(static_cast<size_t>(RowBytes) * SHADOW_SIZE);
    for (size_t i = 0; i < Bits.size(); i++)
        Bits[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
    const size_t OutBytes = static_cast<size_t>(8 * RowBytes) * SHADOW_SIZE;
    std::vector<uint8_t> Out(OutBytes), Source(OutBytes, 7), Copy(OutBytes);
    const FSpread Expanded = CpuSpread([&] {
        for (int32_t r = 0; r < SHADOW_ROUNDS; r++)
        {
            ExpandShadowBits(Map, Bits.data(), Out.data());
            benchmark::DoNotOptimize(Out.data());
        }
    });
    const FSpread Copied = CpuSpread([&] {
        for (int32_t r = 0; r < SHADOW_ROUNDS; r++)
        {
            std::memcpy(Copy.data(), Source.data(), OutBytes);
            benchmark::DoNotOptimize(Copy.data());
        }
    });
    std::printf("shadow bits: %d x %d, %zu bytes written a call\n", SHADOW_SIZE, SHADOW_SIZE, OutBytes);
    // Nanoseconds a byte written.
    PrintComparison("ExpandShadowBits", Expanded, "memcpy of the bytes", Copied,
                    1e9 / (static_cast<double>(OutBytes) * SHADOW_ROUNDS), "ns a byte");
}
}

int main()
{
    std::printf("no peer: the light manager is this renderer's own; the yardsticks are a cache lookup and a "
                "memcpy floor.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    GMem.Init(65536);
    GCache.Init(32 << 20, 8192, nullptr, 0);
    UDiscardingBackend* Device = MakeDiscardingBackend();

    auto* Level = NewTransientObject<ULevel>();
    Level->Model = NewTransientObject<UModel>();
    FBspRoom Room = BoxRoom();
    Room.VisibleFacesOnly = true;
    BuildRoomModel(*Level->Model, Room);
    auto* Info = NewTransientObject<ALevelInfo>();
    Info->Level = Info;
    Info->XLevel = Level;
    Info->Brightness = 1.0f;
    Level->Actors.AddItem(Info);
    UModel& Model = *Level->Model;

    std::vector<ALight*> Static, Dynamic;
    for (int32_t i = 0; i < STATIC_LIGHTS; i++)
        Static.push_back(NewLight(Level, Info, FVector(-200.0f + 56.0f * i, 40.0f * (i % 3) - 40.0f, 0.0f), true));
    for (int32_t i = 0; i < DYNAMIC_LIGHTS; i++)
        Dynamic.push_back(NewLight(Level, Info, FVector(-150.0f + 100.0f * i, 0.0f, -60.0f), false));
    const std::vector<int32_t> Surfaces = LitSurfaces(Model, Static);

    auto* Player = NewTransientObject<APlayerPawn>();
    Player->XLevel = Level;
    Player->Level = Info;
    Player->FovAngle = 90.0f;
    Player->Region.Zone = Info;
    Player->RendMap = 5;
    UBenchViewport* Viewport = MakeBenchViewport(WIDTH, HEIGHT);
    Viewport->Actor = Player;
    Viewport->RenDev = Device;
    // The renderer's start makes its memory stacks and tables and starts the light manager.
    auto* Render = NewTransientObject<URender>();
    Render->Init(nullptr);
    const FVector Eye(0.0f, 0.0f, 64.0f);

    std::vector<FDrawListEntry> StaticEntries(SURFACES), DynamicEntries(SURFACES);
    std::vector<FLightLink> Links(DYNAMIC_LIGHTS);
    for (int32_t i = 0; i < DYNAMIC_LIGHTS; i++)
        Links[size_t(i)] = FLightLink{Dynamic[size_t(i)], i + 1 < DYNAMIC_LIGHTS ? &Links[size_t(i) + 1] : nullptr};
    for (int32_t s = 0; s < SURFACES; s++)
    {
        for (FDrawListEntry* Entry : {&StaticEntries[size_t(s)], &DynamicEntries[size_t(s)]})
        {
            Entry->SurfIndex = Surfaces[size_t(s)];
            Entry->ZoneInfo = Info;
            Entry->ZoneNumber = 1;
        }
        DynamicEntries[size_t(s)].DynamicLights = &Links[0];
    }

    // The static path: the maps are built by the first frame and found by the next ones. Once
    // with a frame set up each pass, as a game's frame is, and once in one frame made beforehand
    // (SetupForSurface alone, as the lookups are).
    LightEverySurface(*Render, *Viewport, Model, StaticEntries, Eye);
    const FSpread StaticPathFramed = CpuSpread([&] {
        for (int32_t p = 0; p < STATIC_PASSES; p++)
            LightEverySurface(*Render, *Viewport, Model, StaticEntries, Eye);
    });
    std::vector<FCoords> StaticCoords;
    for (const FDrawListEntry& Entry : StaticEntries)
        StaticCoords.push_back(MapCoordsOf(Model, Entry.SurfIndex));
    FSceneFrame* Frame = NewFrame(*Render, *Viewport, Eye);
    const FSpread StaticPath = CpuSpread([&] {
        for (int32_t p = 0; p < STATIC_PASSES; p++)
            LightSurfaces(Frame, StaticCoords, StaticEntries);
    });
    Render->FinishMasterFrame();
    std::vector<uint64_t> Ids;
    for (const FDrawListEntry& Entry : StaticEntries)
    {
        FSurfaceLightCall Call;
        Call.Entry = const_cast<FDrawListEntry*>(&Entry);
        Call.Model = &Model;
        Call.LightMapIndex = Model.Surfs(Entry.SurfIndex).LightMap;
        Call.Record = &Model.LightMaps(Call.LightMapIndex);
        Ids.push_back(LightMapCacheID(Call, 0x18));
    }
    int32_t Found = 0;
    const FSpread Lookups = CpuSpread([&] {
        for (int32_t p = 0; p < STATIC_PASSES; p++)
        {
            for (const uint64_t Id : Ids)
            {
                FResourceItem* Item = nullptr;
                if (GCache.Get(Id, Item, 8))
                {
                    Found++;
                    Item->Unlock();
                }
            }
            benchmark::DoNotOptimize(Found);
        }
    });
    std::printf("lit room: %d surfaces of %d x %d light maps, %d static lights with shadow bits, frame %d x %d, "
                "%d rounds of %d passes (CPU time); %d of %d static maps found in the cache\n",
                SURFACES, MAP_SIZE, MAP_SIZE, STATIC_LIGHTS, WIDTH, HEIGHT, COMPARISON_ROUNDS, STATIC_PASSES,
                Found / (COMPARISON_ROUNDS * STATIC_PASSES), SURFACES);
    const double PerSurface = 1e9 / (static_cast<double>(SURFACES) * STATIC_PASSES);
    PrintComparison("SetupForSurface, static path, a frame set up each pass", StaticPathFramed, "one GCache lookup",
                    Lookups, PerSurface, "ns a surface");
    PrintComparison("SetupForSurface, static path", StaticPath, "one GCache lookup", Lookups, PerSurface,
                    "ns a surface");

    // The dynamic path: every map rebuilt with the 4 dynamic lights; texels a second per light.
    LightEverySurface(*Render, *Viewport, Model, DynamicEntries, Eye);
    const FSpread DynamicPath =
        CpuSpread([&] { LightEverySurface(*Render, *Viewport, Model, DynamicEntries, Eye); });
    const size_t Texels = static_cast<size_t>(SURFACES) * MAP_SIZE * MAP_SIZE;
    std::vector<FColor> From(Texels), To(Texels);
    const FSpread Copies = CpuSpread([&] {
        for (int32_t l = 0; l < DYNAMIC_LIGHTS; l++)
        {
            std::memcpy(To.data(), From.data(), Texels * sizeof(FColor));
            benchmark::DoNotOptimize(To.data());
        }
    });
    std::printf("dynamic maps: %zu texels, %d dynamic lights\n", Texels, DYNAMIC_LIGHTS);
    PrintComparison("dynamic light maps", DynamicPath, "memcpy of the texels", Copies,
                    1e9 / (static_cast<double>(Texels) * DYNAMIC_LIGHTS), "ns a texel and light");

    CompareShadowBits();
    Viewport->RenDev = nullptr;
    Render->Destroy();
    Device->Exit();
    return 0;
}
