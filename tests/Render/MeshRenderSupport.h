// What the mesh and actor drawing tests share: meshes made in memory (a cube, a tetrahedron and
// a level-of-detail grid whose vertices collapse in chains), an actor of the box room that
// shows one, and the gouraud polygons the recording device is handed, copied while the call
// lasts. Used inside RENDER_TEST.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "../Engine/Anim/MeshTestSupport.h"
#include "Mesh/VoMeshDraw.h"
#include "World/WorldTestSupport.h"
#include "VoActor.h"
#include "VoMesh.h"
#include "Dynamic/VoDynamic.h"

struct FMeshShape
{
    std::vector<FVector> Verts; // mesh units; whole numbers
    std::vector<std::array<uint16_t, 3>> Tris;
};

// A cube of half size S around the mesh origin, its faces wound alike.
inline FMeshShape CubeShape(int32_t S = 16)
{
    FMeshShape Shape;
    for (int32_t i = 0; i < 8; i++)
        Shape.Verts.push_back(FVector(i & 1 ? S : -S, i & 2 ? S : -S, i & 4 ? S : -S));
    Shape.Tris = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return Shape;
}

inline FMeshShape TetrahedronShape()
{
    FMeshShape Shape;
    Shape.Verts = {FVector(16, 16, 16), FVector(16, -16, -16), FVector(-16, 16, -16), FVector(-16, -16, 16)};
    Shape.Tris = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    return Shape;
}

// One frame of the mesh shape's vertices, sequence "Still", its triangles with texture coordinates
// from the corner number, and the links from each vertex to its triangles.
inline void FillShapeMesh(UMesh& Mesh, const FMeshShape& Shape, UTexture* Skin)
{
    Mesh.VertsPerFrame = static_cast<int32_t>(Shape.Verts.size());
    Mesh.FrameCount = 1;
    FBox Box;
    for (const FVector& V : Shape.Verts)
    {
        Mesh.Vertices.AddItem(PackVert(int32_t(V.X), int32_t(V.Y), int32_t(V.Z)));
        Box.Min = FVector(std::min(Box.Min.X, V.X), std::min(Box.Min.Y, V.Y), std::min(Box.Min.Z, V.Z));
        Box.Max = FVector(std::max(Box.Max.X, V.X), std::max(Box.Max.Y, V.Y), std::max(Box.Max.Z, V.Z));
    }
    Box.IsValid = 1;
    Mesh.FrameBoxes.AddItem(Box);
    Mesh.FrameSpheres.AddItem(FSphere());
    FMeshSequence& Seq = *new (Mesh.Sequences) FMeshSequence;
    Seq.SeqName = FName("Still");
    Seq.SeqFrameCount = 1;
    for (size_t t = 0; t < Shape.Tris.size(); t++)
    {
        FMeshTri Tri;
        for (int32_t k = 0; k < 3; k++)
        {
            Tri.VertexIndex[k] = Shape.Tris[t][k];
            Tri.Tex[k].U = static_cast<uint8_t>(40 * k + 7 * t);
            Tri.Tex[k].V = static_cast<uint8_t>(200 - 60 * k + 3 * t);
        }
        Mesh.Triangles.AddItem(Tri);
    }
    for (int32_t v = 0; v < Mesh.VertsPerFrame; v++)
    {
        FMeshVertConnect Connect;
        Connect.ConnectValueB = Mesh.VertexLinks.Num();
        for (size_t t = 0; t < Shape.Tris.size(); t++)
            for (uint16_t c : Shape.Tris[t])
                if (c == v)
                {
                    Mesh.VertexLinks.AddItem(static_cast<int32_t>(t));
                    Connect.ConnectValueA++;
                }
        Mesh.Connections.AddItem(Connect);
    }
    Mesh.Skins.AddItem(Skin);
}

// A 3 x 3 grid of vertices across the view (mesh Y, Z), faces of every cell, vertex i > 0
// collapsing into Collapse[i]; one wedge per vertex, wedge chains following the vertices'.
inline const uint16_t LOD_COLLAPSE[9] = {0, 0, 1, 0, 1, 2, 3, 4, 5};

// The turn of the actor that shows the grid's faces to the eye.
inline constexpr FRotator LOD_FACING_EYE(0, 0, 0);

inline void FillLodMesh(ULodMesh& Mesh, UTexture* Skin)
{
    FMeshShape Shape;
    for (int32_t i = 0; i < 9; i++)
        Shape.Verts.push_back(FVector(0.0f, float(24 * (i % 3) - 24), float(24 * (i / 3) - 24)));
    FillShapeMesh(Mesh, Shape, Skin);
    Mesh.Triangles.Empty();
    Mesh.VertexLinks.Empty();
    Mesh.Connections.Empty();
    Mesh.ModelVertCount = 9;
    for (int32_t i = 0; i < 9; i++)
    {
        Mesh.CollapsePoints.AddItem(LOD_COLLAPSE[i]);
        FLodWedge Wedge;
        Wedge.VertexIndex = static_cast<uint16_t>(i);
        Wedge.Tex.U = static_cast<uint8_t>(100 * (i % 3));
        Wedge.Tex.V = static_cast<uint8_t>(100 * (i / 3) + i);
        Mesh.Wedges.AddItem(Wedge);
        Mesh.CollapseWedges.AddItem(LOD_COLLAPSE[i]);
    }
    for (int32_t Cell = 0; Cell < 4; Cell++)
    {
        const uint16_t a = static_cast<uint16_t>(Cell % 2 + 3 * (Cell / 2));
        const uint16_t Faces[2][3] = {{a, uint16_t(a + 3), uint16_t(a + 1)}, {uint16_t(a + 1), uint16_t(a + 3),
                                                                             uint16_t(a + 4)}};
        for (const auto& Corners : Faces)
        {
            FLodFace Face;
            for (int32_t k = 0; k < 3; k++)
                Face.WedgeIndex[k] = Corners[k];
            Face.MaterialIndex = 0;
            Mesh.Faces.AddItem(Face);
            Mesh.FaceLevels.AddItem(3);
        }
    }
    FLodMaterial Material;
    Mesh.Materials.AddItem(Material);
    Mesh.LodRadius = 1.0f;
    Mesh.LodFactor = 1.0f;
    Mesh.LodMinVerts = 1;
}

// An actor of the scene's level in zone 1 (whose info is Zone) that shows its mesh, sequence
// "Still", at full scale and glow.
inline AActor* MakeMeshActor(const char* Name, FRenderScene& Scene, AZoneInfo* Zone, const FVector& Location)
{
    AActor* Actor = MakeFixtureObject<AActor>(Name);
    Actor->Level = Scene.Scene.Info;
    Actor->XLevel = Scene.Scene.Level;
    Actor->Region.Zone = Zone;
    Actor->Region.ZoneNumber = 1;
    Actor->Location = Location;
    Actor->DrawType = 2;
    Actor->DrawScale = 1.0f;
    Actor->ScaleGlow = 1.0f;
    Actor->Fatness = 128;
    Actor->AxisScale = FVector(1, 1, 1);
    Actor->ColorFilter = FVector(1, 1, 1);
    Actor->AnimSequence = FName("Still");
    return Actor;
}

// The box room with an actor showing a mesh in front of the eye (eye at the room's centre
// looking along +X), the renderer's per-frame state ready for one mesh draw at a time.
class FMeshScene
{
public:
    explicit FMeshScene(const FFixtureGame& Game) : World(Game)
    {
        Skin = MakeWorldTexture("MeshSkin", 6);
        Actor = MakeMeshActor("MeshActor", Scene(), Scene().Scene.Info, FVector(160.0f, 0.0f, 64.0f));
        Scene().Scene.Level->Actors.AddItem(Actor);
        Scene().Device->OnDrawGouraudPolygon = [this](FTextureInfo& Info, FTransVertex** Pts, int32_t NumPts,
                                                      uint32_t PolyFlags, FSpanBuffer* Span) {
            FDrawnPolygon& P = Drawn.emplace_back();
            P.Texture = Info.Texture;
            P.PolyFlags = PolyFlags;
            P.Span = Span;
            for (int32_t i = 0; i < NumPts; i++)
                P.Corners.push_back(*Pts[i]);
        };
    }

    FRenderScene& Scene() { return World.Scene; }

    UMesh* Mesh(const FMeshShape& Shape)
    {
        UMesh* Made = MakeFixtureObject<UMesh>("ShapeMesh");
        FillShapeMesh(*Made, Shape, Skin);
        Actor->Mesh = Made;
        return Made;
    }
    ULodMesh* LodMesh()
    {
        ULodMesh* Made = MakeFixtureObject<ULodMesh>("GridMesh");
        FillLodMesh(*Made, Skin);
        Actor->Mesh = Made;
        return Made;
    }

    // A master frame at the eye, drawn into by Body, then finished.
    template <class TBody> void InFrame(TBody Body)
    {
        FSceneFrame* Frame = Scene().Master();
        UCanvas* Canvas = Scene().Viewport->Canvas;
        Canvas->FramePtr = Frame; // as the game engine's draw sets it
        FMemoryMark Mark(GMem);
        Body(*Frame);
        Mark.Pop();
        Canvas->FramePtr = nullptr;
        Scene().Render->FinishMasterFrame();
    }

    // The actor's mesh drawn through RenderMeshActor with the actor draw's flags for a lit view.
    void Draw(uint32_t ExtraFlags = 0x4000, FDynamicSprite* Sprite = nullptr)
    {
        InFrame([&](FSceneFrame& Frame) {
            FDynamicSprite Local;
            Local.Actor = Actor;
            FDynamicSprite* Used = Sprite ? Sprite : &Local;
            Scene().Render->RenderMeshActor(Used, &Frame, Actor, nullptr, &Frame.WorldToView, nullptr, nullptr,
                                            ExtraFlags);
        });
    }

    // The actor's vertices posed in the frame's view space, as the mesh draw poses them.
    std::vector<FVector> Posed(FSceneFrame& Frame)
    {
        std::vector<FVector> Out(Actor->Mesh->VertsPerFrame);
        FCoords Coords = Frame.WorldToView;
        Actor->Mesh->GetFrameVerts(Out.data(), sizeof(FVector), Coords, Actor);
        return Out;
    }

    struct FDrawnPolygon
    {
        UTexture* Texture = nullptr;
        uint32_t PolyFlags = 0;
        FSpanBuffer* Span = nullptr;
        std::vector<FTransVertex> Corners;
    };

    FWorldScene World;
    UTexture* Skin = nullptr;
    AActor* Actor = nullptr;
    std::vector<FDrawnPolygon> Drawn;
};
