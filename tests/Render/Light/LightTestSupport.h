// What the lighting tests share: the box room with the renderer started on it (which builds the
// light manager's tables), light actors of the room's level, and a light map's lattice set up
// for an effect routine without the surface code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../Renderer/RenderSceneSupport.h"
#include "Light/VoLight.h"
#include "VoMarkerClasses.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

// A steady white light of full brightness in the scene's level, listed among its actors.
template <class T = ALight> T* NewSceneLight(FRenderScene& Scene, const char* Name, const FVector& Location)
{
    T* Light = MakeFixtureObject<T>(Name);
    Light->Level = Scene.Scene.Info;
    Light->XLevel = Scene.Scene.Level;
    Light->Location = Location;
    Light->LightType = 1;
    Light->LightBrightness = 255;
    Light->LightSaturation = 255;
    Light->LightRadius = 10;
    Scene.Scene.Level->Actors.AddItem(Light);
    return Light;
}

class FLightScene
{
public:
    explicit FLightScene(const FFixtureGame& Game) : Scene(Game, RoomMap("LightBox", BoxRoom()), FVector(0, 0, 0))
    {
        Scene.Scene.Info->Brightness = 1.0f;
    }

    // A steady white light of full brightness in the room's level, listed among its actors.
    template <class T = ALight> T* NewLight(const char* Name, const FVector& Location = FVector(0, 0, 0))
    {
        return NewSceneLight<T>(Scene, Name, Location);
    }

    void SetTime(float Seconds) { Scene.Scene.Info->TimeSeconds = Seconds; }

    FRenderScene Scene;
};

// A light map lattice of UClamp x VClamp points one unit apart along X and Y at height Z, with
// the shadow bytes of every point at Shadow, and the light's entry over the whole lattice.
struct FTestLattice
{
    FTestLattice(AActor* Light, int32_t UClamp, int32_t VClamp, float Spacing = 16.0f, float Z = 0.0f,
                 uint8_t Shadow = 127)
        : Shadows(8 * ((UClamp + 7) / 8) * VClamp, Shadow), Lattice(UClamp * VClamp, 0xEE)
    {
        Map.UClamp = Map.USize = UClamp;
        Map.VClamp = Map.VSize = VClamp;
        GLight.LatticeBase = FVector(-Spacing * (UClamp - 1) / 2, -Spacing * (VClamp - 1) / 2, Z);
        GLight.LatticeStepU = FVector(Spacing, 0, 0);
        GLight.LatticeStepV = FVector(0, Spacing, 0);
        Entry.Actor = Light;
        Entry.Radius = Light->LightRadiusInUnits();
        Entry.RRadius = static_cast<float>(1.0 / std::max(1.0f, Entry.Radius));
        Entry.RRadiusMult = static_cast<float>(static_cast<double>(Entry.RRadius) * Entry.RRadius * 4093.0);
        Entry.PlaneDistance = 0.5f;
        Entry.MinU = Entry.MinV = 0;
        Entry.MaxU = UClamp;
        Entry.MaxV = VClamp;
        Entry.Lattice = Lattice.data();
    }

    uint8_t& Shadow(int32_t u, int32_t v) { return Shadows[v * 8 * ((Map.UClamp + 7) / 8) + u]; }
    uint8_t At(int32_t u, int32_t v) const { return Lattice[v * Map.UClamp + u]; }

    void Run(uint8_t Effect) { LightEffectOf(Effect).Routine(Map, Entry, Shadows.data(), Lattice.data()); }

    FTextureInfo Map;
    FLightEntry Entry;
    std::vector<uint8_t> Shadows;
    std::vector<uint8_t> Lattice;
};

// The four lights the vertex-light tests list, from Lights[0 .. 3] in view space: two that add
// (the second of the option given), a third that adds or darkens as its actor's effect says and a
// volume of fog without light of its own; the actor's glow and ambient light set beside them.
inline void ListFourVertexLights(ALight* const* Lights, int32_t SecondOpt)
{
    auto Fill = [](FLightEntry& E, AActor* Light, int32_t Opt, const FVector& L, float Radius, const FPlane& Color) {
        E = FLightEntry{};
        E.Actor = Light;
        E.Opt = Opt;
        E.Location = L;
        E.Radius = Radius;
        E.RRadius = static_cast<float>(1.0 / std::max(1.0f, Radius));
        E.Color = Color;
    };
    GLight.ActorScaleGlow = 0.8f;
    GLight.Unclamped = 0;
    GLight.AmbientColor = FPlane(0.05f, 0.1f, 0.15f, 0.0f);
    Fill(GLight.LightList[0], Lights[0], 2, FVector(40, -30, 200), 300, FPlane(0.9f, 0.8f, 0.6f, 0));
    Fill(GLight.LightList[1], Lights[1], SecondOpt, FVector(-120, 50, 320), 250, FPlane(0.2f, 0.4f, 0.9f, 0));
    Fill(GLight.LightList[2], Lights[2], 2, FVector(0, 0, 260), 400, FPlane(0.5f, 0.5f, 0.5f, 0));
    Fill(GLight.LightList[3], Lights[3], 3, FVector(0, 20, 500), 100, FPlane(0.7f, 0.3f, 0.2f, 0));
    FLightEntry& Vol = GLight.LightList[3];
    Vol.IsVolumetric = 1;
    Vol.VolRadius = 150.0f;
    Vol.RVolRadius = 1.0f / Vol.VolRadius;
    Vol.VolRadiusSquared = Vol.VolRadius * Vol.VolRadius;
    Vol.RVolRadiusSquared = Vol.RVolRadius * Vol.RVolRadius;
    Vol.LocationSizeSquared = 20.0f * 20.0f + 500.0f * 500.0f;
    Vol.VolBrightness = 0.6f;
    Vol.VolColor = FPlane(0.7f, 0.3f, 0.2f, 0.8f);
    GLight.LastLight = GLight.LightList + 4;
    GLight.VolumetricList[0] = &Vol;
    GLight.LastVolumetric = GLight.VolumetricList + 1;
}
