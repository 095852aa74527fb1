// Vertex meshes and level-of-detail meshes as a package stores them: the input's first byte
// chooses the package version, the kind and lazy loading, the second a level-of-detail
// request; the rest is the mesh's native record, read through an archive that lazy arrays
// attach to as they attach to a package reader. A mesh that loads is then posed for an owner
// at a frame, while tweening and on its first pose, asked for its render box and skins, and
// drawn once by the renderer's RenderMeshActor into the null device (as a mesh, and as
// particles). A damaged record must be a load error (a thrown text) or a mesh the draw
// refuses, never a crash or a fatal error.
#include "FuzzSupport.h"

#include <vector>

#include "Client/VoSDLClient.h"
#include "Light/VoLight.h"
#include "CoreGlobals.h"
#include "LazyMemoryArchive.h"
#include "Viewport/VoSDLViewport.h"
#include "VoConfig.h"
#include "VoActor.h"
#include "VoCache.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoModel.h"
#include "VoNullRenderDevice.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "Dynamic/VoDynamic.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t VERSIONS[8] = {60, 61, 62, 65, 66, 73, 64, 70};
constexpr size_t HEADER = 2;

AActor* GOwner = nullptr;
URender* GFuzzRender = nullptr;
UViewport* GFuzzViewport = nullptr;
ULevel* GFuzzLevel = nullptr;

// A viewport of the null device whose player looks along +X from the origin, a renderer, and a
// texture for the owner to show: what RenderMeshActor reads of its world.
void StartDrawing()
{
    GFuzzRender = MakeRooted<URender>("FuzzRender");
    GLightManager->Init(); // the fast square-root tables that normals are scaled by
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
    // Neither started nor opened: no display, no window.
    GFuzzViewport = MakeRooted<UWindowsViewport>("FuzzViewport", MakeRooted<UWindowsClient>("FuzzClient"));
    GFuzzViewport->RenDev = MakeRooted<UNullRenderDevice>("FuzzDevice");
    APlayerPawn* Player = MakeRooted<APlayerPawn>("FuzzPlayer");
    Player->FovAngle = 90.0f;
    Player->RendMap = 5;
    GFuzzViewport->Actor = Player;
    UTexture* Texture = MakeRooted<UTexture>("FuzzSkin");
    Texture->Init(16, 16);
    GOwner->Texture = Texture;
    GOwner->ScaleGlow = 1.0f;
    GOwner->Fatness = 100;
    // An empty level around the owner, whose level info the actor lighting reads.
    GFuzzLevel = MakeRooted<ULevel>("FuzzLevel");
    auto* Info = MakeRooted<ALevelInfo>("FuzzInfo");
    Info->Level = Info;
    Info->XLevel = GFuzzLevel;
    GFuzzLevel->Actors.AddItem(Info);
    GFuzzLevel->Model = MakeRooted<UModel>("FuzzModel");
    GOwner->Level = Info;
    GOwner->XLevel = GFuzzLevel;
}

// The mesh drawn at some distance in front of the eye, then as particles.
void Draw(UMesh* Mesh)
{
    FSceneFrame Frame;
    Frame.X = 320;
    Frame.Y = 240;
    FSceneViewSettings View;
    View.ViewportSizeX = Frame.X;
    View.ViewportSizeY = Frame.Y;
    Frame.SetupCoords(FVector(), FRotator(), View);
    Frame.Viewport = GFuzzViewport;
    Frame.Level = GFuzzLevel;
    GOwner->Mesh = Mesh;
    GOwner->Location = FVector(200.0f, 0.0f, 0.0f);
    GOwner->AnimFrame = 0.3f;
    for (const uint32_t Particles : {0u, 1u})
    {
        GOwner->bMeshParticles = Particles;
        FDynamicSprite Sprite;
        Sprite.Actor = GOwner;
        FMemoryMark Mark(GMem);
        GFuzzRender->RenderMeshActor(&Sprite, &Frame, GOwner, nullptr, &Frame.WorldToView, nullptr, nullptr, 0x4000);
        Mark.Pop();
    }
    GOwner->bMeshParticles = 0;
    GOwner->Mesh = nullptr;
}

bool Load(UMesh* Mesh, FLazyMemoryArchive& Ar)
{
    try
    {
        Mesh->Serialize(Ar);
    }
    catch (const char*)
    {
        return false; // a load error, as the package reader reports it
    }
    return true;
}

void Pose(UMesh* Mesh, int32_t Request, float Frame)
{
    std::vector<FVector> Result(Mesh->VertsPerFrame + 1);
    GOwner->AnimFrame = Frame;
    FCoords Coords = GMath.UnitCoords;
    if (auto* Lod = Cast<ULodMesh>(Mesh))
        Lod->GetCachedFrame(Result.data(), sizeof(FVector), Coords, GOwner, Request);
    else
        Mesh->GetFrameVerts(Result.data(), sizeof(FVector), Coords, GOwner);
}

void Exercise(UMesh* Mesh, int32_t Request)
{
    // Skeletal meshes pose through their owner's mesh state, which the Y3DMeshState target reaches.
    if (Mesh->SkeletalFlag)
        return;
    for (const float Frame : {0.3f, -0.5f, -0.25f, 1.0f, 7.5f})
        Pose(Mesh, Request, Frame);
    GCache.Flush();
    Pose(Mesh, Request, -0.5f);
    GOwner->AnimFrame = 0.6f;
    Mesh->GetRenderBoundingBox(GOwner, 0);
    for (const int32_t Skin : {-1, 0, 1, Mesh->Skins.Num()})
        Mesh->GetSkinTexture(Skin, GOwner);
    Draw(Mesh);
    Mesh->SetScale(FVector(1.0f, -2.0f, 0.5f));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GCache.Init(16 << 20, 4096, nullptr, 0);
    GOwner = MakeRooted<AActor>("FuzzOwner");
    GOwner->DrawScale = 1.0f;
    GOwner->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    StartDrawing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < HEADER)
        return 0;
    const int32_t Version = VERSIONS[Data[0] & 7];
    UClass* Class = Data[0] & 8 ? ULodMesh::StaticClass() : UMesh::StaticClass();
    GLazyLoad = (Data[0] >> 4) & 1;
    const FFuzzLeftovers Leftovers;
    auto* Mesh = static_cast<UMesh*>(ConstructForInput(Class, UObject::GetTransientPackage()));
    {
        FLazyMemoryArchive Ar(Data + HEADER, Size - HEADER, Version);
        if (Load(Mesh, Ar))
            Exercise(Mesh, Data[1] - 2);
    }
    GLazyLoad = 0;
    GCache.Flush();
    // The mesh is destroyed and freed as a collection would; the collection itself runs only
    // for what else the input left.
    delete Mesh;
    Leftovers.CollectIfAny();
    return 0;
}
