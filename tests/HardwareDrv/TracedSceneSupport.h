// What the traced scene's tests share: RB with traced shadows on and a frame locked, levels
// written node by node, lights and mesh triangles as the renderer hands them over, and
// textures that lock as a package's do.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "HardwareSceneSupport.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"

inline bool HasLine(const FFixtureGame& Game, const std::string& Text)
{
    const auto& Texts = Game.Run.Log.Texts;
    return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
}

// A level whose model is written node by node: each node's corners get points of their own
// unless it names the points of an earlier node.
struct FTraceLevel
{
    ULevel* Level;
    UModel* Model;

    FTraceLevel(const std::string& Name, ALevelInfo* Info)
    {
        Level = MakeFixtureObject<ULevel>(Name.c_str());
        Model = MakeFixtureObject<UModel>((Name + "Model").c_str());
        Level->Model = Model;
        Level->Actors.AddItem(Info);
    }

    // A floor surface facing up, its texture axes X and Y.
    int32_t Surface(uint32_t PolyFlags, UTexture* Texture = nullptr)
    {
        FBspSurf Surf;
        Surf.PolyFlags = PolyFlags;
        Surf.Texture = Texture;
        Surf.BasePoint = Model->Points.AddItem(FVector(0, 0, 0));
        Surf.Normal = Model->Vectors.AddItem(FVector(0, 0, 1));
        Surf.TextureU = Model->Vectors.AddItem(FVector(1, 0, 0));
        Surf.TextureV = Model->Vectors.AddItem(FVector(0, 1, 0));
        return Model->Surfs.AddItem(Surf);
    }

    std::vector<int32_t> Points(const std::vector<FVector>& Corners)
    {
        std::vector<int32_t> Indices;
        for (const FVector& Corner : Corners)
            Indices.push_back(Model->Points.AddItem(Corner));
        return Indices;
    }

    void Node(int32_t Surf, const std::vector<int32_t>& PointIndices, uint8_t Zone = 1)
    {
        FBspNode Node;
        Node.Plane = FPlane(0, 0, 1, 0);
        Node.Surf = Surf;
        Node.VertPool = Model->Verts.Num();
        Node.NumVertices = static_cast<uint8_t>(PointIndices.size());
        Node.FrontZone = Zone;
        for (int32_t Point : PointIndices)
            Model->Verts.AddItem(FVert{Point, 0});
        Model->Nodes.AddItem(Node);
    }
};

inline std::vector<FVector> Square(float X, float Y, float Side)
{
    return {FVector(X, Y, 0), FVector(X + Side, Y, 0), FVector(X + Side, Y + Side, 0), FVector(X, Y + Side, 0)};
}

inline std::vector<FVector> Circle(int32_t Count)
{
    std::vector<FVector> Corners;
    for (int32_t i = 0; i < Count; i++)
        Corners.emplace_back(1000.0f + std::cos(i * 0.2f) * 100.0f, std::sin(i * 0.2f) * 100.0f, 0.0f);
    return Corners;
}

// RB started, traced shadows on as a tracing backend turns them on, a frame locked.
struct FTracingBackend : FStartedBackend
{
    FSceneFrame Frame;

    FTracingBackend()
    {
        Device->TracedActive = 1;
        Device->RayTracedBounce = 0.0f;
        Frame.X = 640;
        Frame.Y = 480;
        Frame.FloatX = 640.0f;
        Frame.FloatY = 480.0f;
        Frame.Level = Viewport.Scene.Level;
        Frame.WorldToView = Frame.ViewToWorld = GMath.UnitCoords; // the eye at the origin, looking along X
        Lock();
    }

    void Begin(ULevel* Level, std::vector<FTraceLightInfo> Lights = {})
    {
        Frame.Level = Level;
        Device->SetTraceLevel(&Frame, Lights.data(), static_cast<int32_t>(Lights.size()));
    }

    void NextFrame()
    {
        Device->Unlock(0);
        Lock();
    }
};

inline AActor* MakeLight(const char* Name)
{
    return MakeFixtureObject<AActor>(Name);
}

inline FTraceLightInfo LightInfo(AActor* Actor, FVector Location, float Radius, FPlane Color = FPlane(1, 1, 1, 0))
{
    FTraceLightInfo Light;
    Light.Actor = Actor;
    Light.Location = Location;
    Light.Radius = Radius;
    Light.Color = Color;
    return Light;
}

inline FTraceTriangle Triangle(int32_t A, int32_t B, int32_t C, uint32_t PolyFlags = 0)
{
    FTraceTriangle T;
    T.Indices[0] = A;
    T.Indices[1] = B;
    T.Indices[2] = C;
    T.PolyFlags = PolyFlags;
    return T;
}

// A texture of the format whose mips are the byte strings given (sizes in texels), as a package
// holds it; a palette of the colours given for format 0.
inline UTexture* MakeTracedTexture(const char* Name, uint8_t Format, const std::vector<std::pair<int32_t, int32_t>>& Sizes,
                                   const std::vector<std::vector<uint8_t>>& Bytes,
                                   const std::vector<FColor>& Colors = {})
{
    UTexture* Texture = MakeFixtureObject<UTexture>(Name);
    Texture->Format = Format;
    Texture->TextureScale = 1.0f;
    Texture->USize = Texture->UClamp = Sizes.empty() ? 0 : Sizes[0].first;
    Texture->VSize = Texture->VClamp = Sizes.empty() ? 0 : Sizes[0].second;
    for (size_t m = 0; m < Sizes.size(); m++)
    {
        FTextureMip& Mip = *new (Texture->Mips) FTextureMip();
        Mip.USize = Sizes[m].first;
        Mip.VSize = Sizes[m].second;
        for (uint8_t Byte : Bytes[m])
            Mip.Data.AddItem(Byte);
    }
    if (!Colors.empty())
    {
        Texture->Palette = MakeFixtureObject<UPalette>((std::string(Name) + "Palette").c_str());
        for (const FColor& Color : Colors)
            Texture->Palette->Colors.AddItem(Color);
    }
    return Texture;
}
