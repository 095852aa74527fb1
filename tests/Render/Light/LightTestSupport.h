// What the lighting tests share: the box room with the renderer started on it (which builds the
// light manager's tables), light actors of the room's level, and a light map's lattice set up
// for an effect routine without the surface code.
#pragma once

#include <gtest/gtest.h>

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
