// The traced scene's CPU work, into a backend that discards what it gets.
//
// A traced frame: 50 meshes of 2,000 vertices (4,000 triangles each) lit by 4 lights, each
// mesh added with AddTraceMesh, its lights chosen with SetTraceLights, its record made and the
// light shares of every vertex computed, between Lock and Unlock. The reference, timed alike in
// the same run, is a plain loop of the same vertex-light products: for every vertex and light
// the offset, distance, facing and fade the shares are made of.
//
// The bounce light: a room whose floor holds 10,000 triangles lit by 50 lights in front of all
// of them, recomputed once a round. The reference is the same number of UModel::LineClear
// calls (one a triangle and light) alone.
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "BspBuilder.h"
#include "DiscardingBackend.h"
#include "VoHardwareRenderDevice.h"
#include "VoZoneClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoSceneFrame.h"
#include "VoTracedScene.h"
#include "VoTransformedPoint.h"

namespace
{
constexpr int32_t MESHES = 50;
constexpr int32_t MESH_VERTICES = 2000;
constexpr int32_t MESH_TRIANGLES = 4000;
constexpr int32_t MESH_LIGHTS = 4;
constexpr int32_t FLOOR_TRIANGLES = 10000;
constexpr int32_t BOUNCE_LIGHTS = 50;
constexpr float FLOOR_Z = -127.0f;

struct FMeshFixture
{
    AActor* Actor = nullptr;
    std::vector<FVector> World;
    std::vector<FTraceTriangle> Triangles;
    std::vector<FTransVertex> Points; // view space, as the renderer lights them
};

float Wobble(int32_t i, float Scale)
{
    return std::sin(static_cast<float>(i) * 0.7f) * Scale;
}

std::vector<FMeshFixture> MakeMeshes()
{
    std::vector<FMeshFixture> Meshes(MESHES);
    for (int32_t m = 0; m < MESHES; m++)
    {
        FMeshFixture& Mesh = Meshes[size_t(m)];
        Mesh.Actor = static_cast<AActor*>(
            UObject::ConstructObject(AActor::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        Mesh.Actor->Location = FVector(static_cast<float>(m * 40 - 1000), 0, 0);
        for (int32_t v = 0; v < MESH_VERTICES; v++)
        {
            const FVector P(Mesh.Actor->Location.X + Wobble(v, 30), Wobble(v + 1, 30), Wobble(v + 2, 60));
            Mesh.World.push_back(P);
            FTransVertex T = {};
            T.ViewPoint = FVector(P.Y, P.Z, P.X + 1200.0f);
            const FVector N(Wobble(v + 3, 1), Wobble(v + 4, 1), 0.5f);
            T.Normal = FPlane(N.X, N.Y, N.Z, N.X * T.ViewPoint.X + N.Y * T.ViewPoint.Y + N.Z * T.ViewPoint.Z);
            T.Light = FPlane(0.2f, 0.3f, 0.4f, 0);
            Mesh.Points.push_back(T);
        }
        for (int32_t t = 0; t < MESH_TRIANGLES; t++)
        {
            FTraceTriangle Triangle = {};
            Triangle.Indices[0] = t % MESH_VERTICES;
            Triangle.Indices[1] = (t * 7 + 1) % MESH_VERTICES;
            Triangle.Indices[2] = (t * 13 + 2) % MESH_VERTICES;
            Mesh.Triangles.push_back(Triangle);
        }
    }
    return Meshes;
}

struct FLightFixture
{
    std::vector<FTraceLightInfo> Frame;
    std::vector<FTraceMeshLight> Entries; // view space, as the renderer hands them over
};

FLightFixture MakeLights(int32_t Count, float Height)
{
    FLightFixture Lights;
    for (int32_t i = 0; i < Count; i++)
    {
        FTraceLightInfo Light = {};
        Light.Actor = static_cast<AActor*>(
            UObject::ConstructObject(AActor::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        Light.Location = FVector(Wobble(i, 200), Wobble(i + 5, 200), Height);
        Light.Color = FPlane(1.0f, 0.8f, 0.6f, 0);
        Light.Radius = 2000.0f;
        Lights.Frame.push_back(Light);
        FTraceMeshLight Entry = {};
        Entry.Actor = Light.Actor;
        Entry.Location = FVector(Light.Location.Y, Light.Location.Z, Light.Location.X + 1200.0f);
        Entry.Color = FVector(1.0f, 0.8f, 0.6f);
        Entry.Radius = Light.Radius;
        Lights.Entries.push_back(Entry);
    }
    return Lights;
}

void LockFrame(UDiscardingBackend* Device)
{
    const FPlane None(0, 0, 0, 0);
    Device->Lock(FPlane(0.5f, 0.5f, 0.5f, 0.0f), None, None, 0, nullptr, nullptr);
}

void TracedFrame(UDiscardingBackend* Device, FSceneFrame& Frame, FLightFixture& Lights,
                 std::vector<FMeshFixture>& Meshes, std::vector<FHardwareVertex>& Out)
{
    LockFrame(Device);
    Device->SetTraceLevel(&Frame, Lights.Frame.data(), MESH_LIGHTS);
    for (FMeshFixture& Mesh : Meshes)
        Device->AddTraceMesh(&Frame, Mesh.Actor, Mesh.World.data(), MESH_VERTICES, Mesh.Triangles.data(),
                             MESH_TRIANGLES);
    for (FMeshFixture& Mesh : Meshes)
    {
        FTraceMeshLighting Lighting = {};
        Lighting.Actor = Mesh.Actor;
        Lighting.Ambient = FVector(0.1f, 0.1f, 0.1f);
        Lighting.Scale = 1.4f;
        Lighting.Specular = 0.5f;
        Lighting.Lights = Lights.Entries.data();
        Lighting.NumLights = MESH_LIGHTS;
        Device->SetTraceLights(&Frame, &Lighting);
        if (!Device->MeshTraceData(0))
            continue;
        for (int32_t v = 0; v < MESH_VERTICES; v++)
            Device->SetVertexShares(Out[size_t(v)], Mesh.Points[size_t(v)]);
        benchmark::DoNotOptimize(Out.data());
    }
    Device->Unlock(0);
}

// The same vertex-light products in a plain loop.
void PlainProducts(const FLightFixture& Lights, const std::vector<FMeshFixture>& Meshes, std::vector<float>& Out)
{
    for (const FMeshFixture& Mesh : Meshes)
    {
        for (int32_t v = 0; v < MESH_VERTICES; v++)
        {
            const FTransVertex& T = Mesh.Points[size_t(v)];
            float Sum = 0.0f;
            for (int32_t l = 0; l < MESH_LIGHTS; l++)
            {
                const FTraceMeshLight& L = Lights.Entries[size_t(l)];
                const FVector D = L.Location - T.ViewPoint;
                const float R = std::sqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
                const float Facing = (D.X * T.Normal.X + D.Y * T.Normal.Y + D.Z * T.Normal.Z) / R + 1.0f;
                Sum += std::max(Facing * Facing - 1.5f, 0.0f) * (1.0f - R / L.Radius);
            }
            Out[size_t(v)] = Sum;
        }
        benchmark::DoNotOptimize(Out.data());
    }
}

// A box room whose floor is tiled with FLOOR_TRIANGLES triangles just above it: nodes outside
// the tree, which the line checks never visit and the bounce light walks.
void TileFloor(UModel& Model)
{
    FBspSurf Floor = {};
    Floor.Normal = Model.Vectors.AddItem(FVector(0, 0, 1));
    Floor.TextureU = Model.Vectors.AddItem(FVector(1, 0, 0));
    Floor.TextureV = Model.Vectors.AddItem(FVector(0, 1, 0));
    Floor.BasePoint = Model.Points.AddItem(FVector(0, 0, FLOOR_Z));
    const int32_t Surf = Model.Surfs.AddItem(Floor);
    constexpr int32_t Side = 100; // 100 x 50 squares of 4 units, two triangles each
    for (int32_t t = 0; t < FLOOR_TRIANGLES; t++)
    {
        const int32_t Square = t / 2;
        const float X = -200.0f + 4.0f * static_cast<float>(Square % Side);
        const float Y = -100.0f + 4.0f * static_cast<float>(Square / Side);
        const FVector Corners[2][3] = {{FVector(X, Y, FLOOR_Z), FVector(X + 4, Y, FLOOR_Z), FVector(X + 4, Y + 4, FLOOR_Z)},
                                       {FVector(X, Y, FLOOR_Z), FVector(X + 4, Y + 4, FLOOR_Z), FVector(X, Y + 4, FLOOR_Z)}};
        FBspNode Node = {};
        Node.Plane = FPlane(0, 0, 1, FLOOR_Z);
        Node.Surf = Surf;
        Node.VertPool = Model.Verts.Num();
        Node.NumVertices = 3;
        Node.FrontZone = 1;
        for (const FVector& Corner : Corners[t % 2])
            Model.Verts.AddItem(FVert{Model.Points.AddItem(Corner), 0});
        Model.Nodes.AddItem(Node);
    }
}

// The segments the bounce light checks: from each light to each triangle's middle, lifted by
// the floor's normal.
std::vector<std::pair<FVector, FVector>> BounceSegments(const UModel& Model, int32_t FirstNode,
                                                        const FLightFixture& Lights)
{
    std::vector<std::pair<FVector, FVector>> Segments;
    for (int32_t n = FirstNode; n < Model.Nodes.Num(); n++)
    {
        const FBspNode& Node = Model.Nodes(n);
        FVector Middle;
        for (int32_t k = 0; k < 3; k++)
            Middle = Middle + Model.Points(Model.Verts(Node.VertPool + k).PointIndex);
        Middle = Middle * (1.0f / 3.0f) + FVector(0, 0, 1);
        for (const FTraceLightInfo& Light : Lights.Frame)
            Segments.emplace_back(Light.Location, Middle);
    }
    return Segments;
}
}

int main()
{
    std::printf("no peer: the traced scene's records are this device's own; the yardsticks are plain loops of "
                "the same products and line checks.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    UDiscardingBackend* Device = MakeDiscardingBackend();
    FHardwareTexture White;
    Device->WhiteTexture = &White;
    Device->TracedActive = 1;

    auto* Level = static_cast<ULevel*>(
        UObject::ConstructObject(ULevel::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    auto* Model = static_cast<UModel*>(
        UObject::ConstructObject(UModel::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    FBspRoom Room = BoxRoom();
    Room.VisibleFacesOnly = true;
    BuildRoomModel(*Model, Room);
    const int32_t FirstTile = Model->Nodes.Num();
    TileFloor(*Model);
    Level->Model = Model;
    Level->Actors.AddItem(static_cast<AActor*>(UObject::ConstructObject(
        ALevelInfo::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
    FSceneFrame Frame;
    Frame.X = 640;
    Frame.Y = 480;
    Frame.Level = Level;

    // A traced frame and its plain loop.
    Device->RayTracedBounce = 0.0f;
    FLightFixture MeshLights = MakeLights(MESH_LIGHTS, 0.0f);
    std::vector<FMeshFixture> Meshes = MakeMeshes();
    std::vector<FHardwareVertex> Shares(MESH_VERTICES);
    std::vector<float> Products(MESH_VERTICES);
    TracedFrame(Device, Frame, MeshLights, Meshes, Shares); // builds the level part once
    const FSpread Traced = CpuSpread([&] { TracedFrame(Device, Frame, MeshLights, Meshes, Shares); });
    const FSpread Plain = CpuSpread([&] { PlainProducts(MeshLights, Meshes, Products); });

    // The bounce light and its line checks.
    Device->RayTracedBounce = 2.0f;
    FLightFixture BounceLights = MakeLights(BOUNCE_LIGHTS, 60.0f);
    const auto Bounce = [&] {
        Device->Trace->BounceLevel = nullptr;
        LockFrame(Device);
        Device->SetTraceLevel(&Frame, BounceLights.Frame.data(), BOUNCE_LIGHTS);
        Device->Unlock(0);
    };
    Bounce();
    const std::vector<std::pair<FVector, FVector>> Segments = BounceSegments(*Model, FirstTile, BounceLights);
    int32_t Clear = 0;
    const FSpread Bounced = CpuSpread(Bounce);
    const FSpread Checks = CpuSpread([&] {
        for (const auto& Segment : Segments)
            Clear += Model->LineClear(Segment.first, Segment.second);
        benchmark::DoNotOptimize(Clear);
    });

    std::printf("traced frame: %d meshes of %d vertices and %d triangles, %d lights, %d rounds (CPU time)\n", MESHES,
                MESH_VERTICES, MESH_TRIANGLES, MESH_LIGHTS, COMPARISON_ROUNDS);
    PrintComparison("selection, AddTraceMesh and vertex shares", Traced, "plain vertex-light loop", Plain, 1e3, "ms");
    std::printf("bounce light: %d triangles, %d lights, %zu line checks a round (%d clear in all)\n", FLOOR_TRIANGLES,
                BOUNCE_LIGHTS, Segments.size(), Clear);
    PrintComparison("bounce computation", Bounced, "LineClear calls alone", Checks, 1e3, "ms");
    std::printf("bounce colour of zone 1: %.4f %.4f %.4f\n", Device->Trace->BounceColors[1].X,
                Device->Trace->BounceColors[1].Y, Device->Trace->BounceColors[1].Z);
    Device->WhiteTexture = nullptr;
    Device->Exit();
    return 0;
}
