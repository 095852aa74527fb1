// What the world draw's tests share: the box room with a texture on every surface, the client's
// settings set for a lit game view, draw entries made by hand for a surface, light maps and runs
// of lights added to the room's model, and the surfaces the recording device is handed, copied
// while the call lasts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../Light/LightTestSupport.h"
#include "../Renderer/RenderSceneSupport.h"
#include "Light/VoLight.h"
#include "State/VoRenderMemory.h"
#include "VoCache.h"
#include "VoDrawList.h"
#include "VoMarkerClasses.h"
#include "VoSurfaceInfo.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"
#include "World/VoWorld.h"

// A texture of one 8-bit mip, 2^Bits square, whose average colour is Average.
inline UTexture* MakeWorldTexture(const char* Name, int32_t Bits = 4, FColor Average = FColor(200, 100, 50, 255))
{
    UTexture* Texture = MakeFixtureObject<UTexture>(Name);
    Texture->USize = Texture->UClamp = Texture->VSize = Texture->VClamp = 1 << Bits;
    Texture->UBits = Texture->VBits = static_cast<uint8_t>(Bits);
    Texture->MipZero = Average;
    new (Texture->Mips) FTextureMip(static_cast<uint8_t>(Bits), static_cast<uint8_t>(Bits), 1 << (2 * Bits));
    return Texture;
}

// One DrawSurface as the test sees it.
struct FDrawnSurface
{
    const FSpanBuffer* Span = nullptr;
    uint32_t PolyFlags = 0;
    FColor FlatColor;
    FVector TexturePan;
    bool Detail = false;
    bool Macro = false;
    bool Lit = false;
    bool Fogged = false;
    FTextureInfo LightMap; // a copy; its texels are copied into Texels
    std::vector<FColor> Texels; // UClamp x VClamp, row by row
    FCoords MapCoords;
};

// The resource cache for one test: the light maps and the corona table live in it.
class FWorldCache
{
public:
    FWorldCache() { GCache.Init(4 << 20, 1024, nullptr, 0); }
    ~FWorldCache() { GCache.Exit(1); }
    FWorldCache(const FWorldCache&) = delete;
    FWorldCache& operator=(const FWorldCache&) = delete;
};

class FWorldScene
{
public:
    explicit FWorldScene(const FFixtureGame& Game, const FBspRoom& Room = BoxRoom())
        : Scene(Game, RoomMap("WorldBox", Room), FVector(0, 0, 64))
    {
        Scene.Scene.Info->Brightness = 1.0f;
        Texture = MakeWorldTexture("WallTexture");
        for (int32_t i = 0; i < Model().Surfs.Num(); i++)
            Model().Surfs(i).Texture = Texture;
        Scene.Client->Decals = 1;
        Scene.Client->TextureDetail = 0;
        Scene.Client->NoLighting = 0;
        Scene.Player->RendMap = 5;
        Scene.Device->OnDrawSurface = [this](FSceneFrame*, FSurfaceInfo& Info, FSurfaceFacet& Facet) {
            Drawn.push_back(Copy(Info, Facet));
        };
        ItemMark.emplace(GRenderItemStack);
    }
    // The entries go with the scene, so that the next scene's renderer finds its stacks empty.
    ~FWorldScene() { ItemMark->Pop(); }
    FWorldScene(const FWorldScene&) = delete;
    FWorldScene& operator=(const FWorldScene&) = delete;

    UModel& Model() { return Scene.Model(); }
    AZoneInfo* Zone() { return Scene.Scene.Info; }

    // An entry for the surface of the model's first node that has one, in list order.
    FDrawListEntry* Entry(int32_t SurfIndex = -1, uint32_t PolyFlags = 0)
    {
        auto* Made = new (GRenderItemStack.PushBytes(sizeof(FDrawListEntry), 8)) FDrawListEntry{};
        Made->NodeIndex = NodeOfSurface(SurfIndex);
        Made->SurfIndex = SurfIndex >= 0 ? SurfIndex : Model().Nodes(Made->NodeIndex).Surf;
        Made->PolyFlags = PolyFlags;
        Made->ZoneInfo = Zone();
        return Made;
    }

    int32_t NodeOfSurface(int32_t SurfIndex)
    {
        for (int32_t i = 0; i < Model().Nodes.Num(); i++)
            if (SurfIndex < 0 ? Model().Nodes(i).NumVertices > 0 : Model().Nodes(i).Surf == SurfIndex)
                return i;
        return 0;
    }

    // Gives the surface a light map of UClamp x VClamp lattice points 16 units apart, lit by the
    // run of Lights (null-ended), each with its block of Bits when Bits is not empty.
    void AddLightMap(int32_t SurfIndex, int32_t UClamp, int32_t VClamp, const std::vector<AActor*>& Lights,
                     const std::vector<uint8_t>& Bits = {})
    {
        FSurfLightMap Record;
        Record.BitsOffset = Model().LightBits.Num();
        Record.FirstLight = Lights.empty() ? -1 : Model().Lights.Num();
        Record.UScale = Record.VScale = 16.0f;
        Record.UClamp = UClamp;
        Record.VClamp = VClamp;
        for (AActor* Light : Lights)
            Model().Lights.AddItem(Light);
        if (!Lights.empty())
            Model().Lights.AddItem(nullptr);
        for (uint8_t Byte : Bits)
            Model().LightBits.AddItem(Byte);
        Model().Surfs(SurfIndex).LightMap = Model().LightMaps.Num();
        Model().LightMaps.AddItem(Record);
    }

    // A steady static white light of full brightness in the level, listed among its actors.
    ALight* NewLight(const char* Name, const FVector& Location)
    {
        ALight* Light = NewSceneLight(Scene, Name, Location);
        Light->bStatic = 1;
        return Light;
    }

    // The world draw of a master frame whose lists the test filled; GMem is given back after.
    void DrawLists(const std::vector<std::vector<FDrawListEntry*>>& Lists)
    {
        FSceneFrame* Frame = Scene.Master();
        for (size_t List = 0; List < Lists.size(); List++)
        {
            FDrawListEntry** Link = &Frame->DrawLists[List];
            for (FDrawListEntry* Entry : Lists[List])
            {
                *Link = Entry;
                Link = &Entry->Next;
            }
            *Link = nullptr;
        }
        FMemoryMark Mark(GMem);
        Scene.Render->DrawFrameWorld(Frame);
        Mark.Pop();
        Scene.Render->FinishMasterFrame();
    }

    // The surface lit alone through the light manager in a master frame of its own, as the
    // first pass lights it.
    FDrawnSurface Light(FDrawListEntry* Entry, UBOOL Merged = 1)
    {
        FSceneFrame* Frame = Scene.Master();
        FDrawnSurface Seen = LightInFrame(Frame, Entry, Merged);
        Scene.Render->FinishMasterFrame();
        return Seen;
    }

    // The surface lit through the light manager in a frame the test made and finishes.
    FDrawnSurface LightInFrame(FSceneFrame* Frame, FDrawListEntry* Entry, UBOOL Merged = 1)
    {
        const FBspSurf& Surf = Model().Surfs(Entry->SurfIndex);
        const FCoords Map(Model().Points(Surf.BasePoint), Model().Vectors(Surf.TextureU),
                          Model().Vectors(Surf.TextureV), Model().Vectors(Surf.Normal));
        FSurfaceInfo Info;
        FSurfaceFacet Facet;
        FMemoryMark Mark(GMem);
        GLightManager->SetupForSurface(Frame, Map, Entry, Info.LightMap, Info.FogMap, Merged);
        FDrawnSurface Seen = Copy(Info, Facet);
        if (Info.LightMap || Info.FogMap)
            GLightManager->FinishSurface();
        Mark.Pop();
        return Seen;
    }

    static FDrawnSurface Copy(const FSurfaceInfo& Info, const FSurfaceFacet& Facet)
    {
        FDrawnSurface Seen;
        Seen.Span = Facet.Span;
        Seen.PolyFlags = Info.PolyFlags;
        Seen.FlatColor = Info.FlatColor;
        Seen.TexturePan = Info.Texture ? Info.Texture->Pan : FVector();
        Seen.Detail = Info.DetailTexture != nullptr;
        Seen.Macro = Info.MacroTexture != nullptr;
        Seen.Lit = Info.LightMap != nullptr;
        Seen.Fogged = Info.FogMap != nullptr;
        Seen.MapCoords = Facet.MapCoords;
        if (Info.LightMap)
        {
            Seen.LightMap = *Info.LightMap;
            const auto* Texels = reinterpret_cast<const FColor*>(Info.LightMap->Mips[0]->DataPtr);
            for (int32_t v = 0; v < Info.LightMap->VClamp; v++)
                for (int32_t u = 0; u < Info.LightMap->UClamp; u++)
                    Seen.Texels.push_back(Texels[v * Info.LightMap->USize + u]);
        }
        return Seen;
    }

    FWorldCache Cache;
    FRenderScene Scene;
    UTexture* Texture = nullptr;
    std::vector<FDrawnSurface> Drawn;
    std::optional<FMemoryMark> ItemMark;
};

inline bool operator==(const FColor& A, const FColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.A == B.A;
}
