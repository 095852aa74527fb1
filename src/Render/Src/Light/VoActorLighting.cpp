// Choosing the lights of an actor: candidates from its cache item, its leaf and the dynamic
// lights filed into that leaf, up to three accepted a class by strength and line of sight,
// faded in and out over time, remembered per actor in GCache from frame to frame; and what
// the device's traced shadows and the projected shadow take from that choice.
#include <algorithm>
#include <cmath>
#include <new>

#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoCollisionHit.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

int32_t GRenderTraceOff = 0;

namespace
{
constexpr uint32_t PF_VolumetricLit = 0x40000000;
constexpr uint8_t EFFECT_MODULATE = 20;
constexpr int32_t REN_DynLight = 5;
constexpr int32_t ACTOR_LIGHTS_TAG = 48;
constexpr int32_t MAX_CACHED_LIGHTS = 16;
constexpr int32_t MAX_ACCEPTED = 3;

// The per-actor cache item: the count, then from byte 16 up to 16 remembered lights.
struct FCachedLight
{
    AActor* Light;
    uint8_t Fade;
    uint8_t Pad[3];
    int32_t Index; // the light's object index, to tell a reused slot
};
struct FActorLightItem
{
    int32_t Count;
    int32_t Pad[3];
    FCachedLight Lights[MAX_CACHED_LIGHTS];
};
static_assert(sizeof(FCachedLight) == 16 && sizeof(FActorLightItem) == 272);

// Whether the light the record names still lives in its slot: compared by address before the
// light is touched, since a destroyed light's memory may be gone.
bool IsLiveRecord(const FCachedLight& Record)
{
    return Record.Index >= 0 && Record.Index < GObjObjects.Num() && GObjObjects(Record.Index) == Record.Light &&
           !Record.Light->bDeleteMe;
}

// The actor's cache item, its records of destroyed lights dropped; New is set when it was made.
FActorLightItem* ActorLightItem(AActor& Actor, UBOOL& New)
{
    const uint64_t Id = (static_cast<uint64_t>(Actor.GetIndex()) << 8) + ACTOR_LIGHTS_TAG;
    FResourceItem* Item = nullptr;
    auto* Lights = reinterpret_cast<FActorLightItem*>(GCache.Get(Id, Item, 8));
    New = Lights == nullptr;
    if (New)
    {
        Lights = new (GCache.Create(Id, Item, sizeof(FActorLightItem), 8, 0)) FActorLightItem{};
        Lights->Count = 0;
    }
    GLight.LockStack.Push(Item);
    int32_t Kept = 0;
    for (int32_t i = 0; i < std::clamp(Lights->Count, 0, MAX_CACHED_LIGHTS); i++)
    {
        if (IsLiveRecord(Lights->Lights[i]))
            Lights->Lights[Kept++] = Lights->Lights[i];
    }
    Lights->Count = Kept;
    return Lights;
}

void RememberLights(FActorLightItem& Lights)
{
    Lights.Count = 0;
    for (int32_t i = 0; i < GLight.NumCandidates && Lights.Count < MAX_CACHED_LIGHTS; i++)
    {
        AActor* Light = GLight.CandidateLights[i];
        if (Light->SpecialTag > 1)
            Lights.Lights[Lights.Count++] = {Light, static_cast<uint8_t>(Light->SpecialTag), {}, Light->GetIndex()};
    }
}

// How much a light fades a frame: 768 steps a second of viewport time, at most 255.
int32_t FadeStep(const UViewport& Viewport)
{
    const double Step = (Viewport.CurrentTime - Viewport.LastUpdateTime) * 768.0;
    if (!(Step > 0.0))
        return 0;
    return Step >= 255.0 ? 255 : static_cast<int32_t>(Step);
}

FPlane AmbientOf(const AZoneInfo& Zone, const AActor& Actor, const UViewport& Viewport)
{
    float Glow;
    if (Actor.AmbientGlow == 255)
        Glow = static_cast<float>(std::sin(Viewport.CurrentTime * 8.0) * 0.2 + 0.25);
    else if (Actor.AmbientGlow == 254)
        Glow = 0.0f;
    else
        Glow = Actor.AmbientGlow / 255.0f;
    const FPlane Color = MakeHueSatColor(Zone.AmbientHue, Zone.AmbientSaturation, Zone.AmbientBrightness);
    return FPlane(Color.X + Glow, Color.Y + Glow, Color.Z + Glow, 0.0f);
}

// Whether the actor is lit by lights at all, or by its ambient light alone.
bool TakesLights(const FSceneFrame& Frame, const AActor& Actor)
{
    const UModel& Model = *Frame.Level->Model;
    const auto* Client = Cast<UClient>(Frame.Viewport->GetOuter());
    return !Actor.bUnlit && Actor.Region.iLeaf >= 0 && Actor.Region.iLeaf < Model.Leaves.Num() &&
           Frame.Viewport->Actor->RendMap == REN_DynLight && !(Client && Client->NoLighting);
}

// The lights stored for the actor's leaf: a run of the model's Lights up to a null entry.
void AddLeafLights(AActor& Actor, const UModel& Model)
{
    const int32_t Start = Model.Leaves(Actor.Region.iLeaf).ActorLights;
    for (int32_t i = Start; i >= 0 && i < Model.Lights.Num() && Model.Lights(i) &&
                            GLight.NumCandidates < FLightState::MAX_CANDIDATES;
         i++)
        FLightManager::AddCandidateLight(&Actor, Model.Lights(i), 0);
}

FLightEntry* FindEntry(const AActor* Light)
{
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
        if (Entry->Actor == Light)
            return Entry;
    return nullptr;
}

// The light list entry just appended, marked to be left to the device's traced shadows.
void MarkShadowed()
{
    (GLight.LastLight - 1)->Shadowed = 1;
}

// Picks up to three static and three lights in all from the sorted candidates, fading each
// chosen light in and each dropped one out.
void SelectLights(AActor& Actor, UBOOL CacheNew, UBOOL Trace)
{
    const UViewport& Viewport = *GLight.Frame->Viewport;
    UModel& Model = *GLight.Level->Model;
    const int32_t Fade = FadeStep(Viewport);
    int32_t Floor = -1, Accepted = 0, AcceptedStatic = 0;
    for (int32_t i = 0; i < GLight.NumCandidates; i++)
    {
        AActor* Light = GLight.CandidateLights[i];
        bool Visible = false, Occluded = false, Accept = false;
        if (Light->LightingTag < Floor || (Light->bStatic ? AcceptedStatic : Accepted) >= MAX_ACCEPTED)
            Accept = false;
        else if (!Light->bStatic && Light->bMovable)
            Accept = true;
        else
        {
            if (!CacheNew && ((Viewport.FrameCount ^ Light->GetIndex()) & 15) != 0)
                Visible = (Light->SpecialTag & 1) != 0;
            else
            {
                FCollisionHit Hit;
                Visible = Model.LineCheck(Hit, nullptr, Actor.Location, Light->Location, FVector(0, 0, 0), 0) != 0;
                if (Visible && CacheNew)
                    Light->SpecialTag = 255;
            }
            Occluded = !Visible;
            Accept = Visible || Light->LightEffect == EFFECT_MODULATE;
        }
        if (Accept)
        {
            Accepted++;
            AcceptedStatic += Light->bStatic;
            if (Floor == -1)
                Floor = Light->LightingTag / 8;
            FLightManager::AddLight(&Actor, Light);
            Light->SpecialTag = std::min(255, Light->SpecialTag + Fade) | 1;
            continue;
        }
        Light->SpecialTag = std::max(0, Light->SpecialTag - Fade) & ~1;
        bool Added = Light->SpecialTag > 0 && FLightManager::AddLight(&Actor, Light);
        if (Occluded && Trace && Light->LightEffect != EFFECT_MODULATE)
        {
            if (!Added)
                Added = FLightManager::AddLight(&Actor, Light);
            if (Added)
                MarkShadowed();
        }
    }
}

// The lights whose volumes the actor's visible pieces lie in; PF_VolumetricLit when any.
uint32_t AddVolumetricLights(FLightLink* Volumetrics)
{
    uint32_t Flags = 0;
    for (FLightLink* Link = Volumetrics; Link && GLight.LastLight < GLight.LightList + FLightState::MAX_LIGHTS;
         Link = Link->Next)
    {
        Flags |= PF_VolumetricLit;
        if (FLightEntry* Entry = FindEntry(Link->Light))
        {
            Entry->IsVolumetric = 1;
            continue;
        }
        FLightEntry& Entry = *GLight.LastLight++;
        Entry.Actor = Link->Light;
        Entry.Opt = 3;
        Entry.IsVolumetric = 1;
        Entry.Shadowed = 0;
        Entry.ShadowBits = nullptr;
        GRenderStats.MeshVtrics++;
    }
    return Flags;
}

// Fills every entry from its light, faded, and lists the volumetric ones, farthest first.
void ComputeEntries()
{
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        Entry->ComputeFromActor(nullptr, GLight.Frame);
        const double Fade = Entry->Shadowed ? 1.0 : Entry->Actor->SpecialTag / 255.0;
        Entry->Color = FPlane(static_cast<float>(Entry->Color.X * Fade), static_cast<float>(Entry->Color.Y * Fade),
                              static_cast<float>(Entry->Color.Z * Fade), Entry->Color.W);
        if (Entry->IsVolumetric)
            *GLight.LastVolumetric++ = Entry;
    }
    std::stable_sort(GLight.VolumetricList, GLight.LastVolumetric,
                     [](const FLightEntry* A, const FLightEntry* B) { return A->Location.Z > B->Location.Z; });
}
}

// Strength by distance: the table's square root, the product in double.
void FLightManager::AddCandidateLight(AActor* Actor, AActor* Light, uint8_t Fade)
{
    if (Light->ExtraTag == GLight.LightStamp || Light->bSpecialLit != Actor->bSpecialLit)
        return;
    const FVector D = Light->Location - Actor->Location;
    const float DistSquared = D.X * D.X + D.Y * D.Y + D.Z * D.Z;
    const float Radius = Light->LightRadiusInUnits();
    if (!(Radius * Radius > DistSquared) || GLight.NumCandidates >= FLightState::MAX_CANDIDATES)
        return;
    const float Near = 1.0f - FastSqrt(DistSquared) / Radius;
    Light->LightingTag = appRoundHalfEven(static_cast<double>(Near) * Light->LightBrightness * 1024.0);
    Light->ExtraTag = GLight.LightStamp;
    Light->SpecialTag = Fade;
    GLight.CandidateLights[GLight.NumCandidates++] = Light;
}

void FLightManager::SortCandidateLights(AActor** Candidates, int32_t Count)
{
    std::stable_sort(Candidates, Candidates + Count,
                     [](const AActor* A, const AActor* B) { return A->LightingTag > B->LightingTag; });
}

uint32_t FLightManager::SetupForActor(FSceneFrame* Frame, AActor* Actor, FVolumetricLink* LeafLights,
                                      FLightLink* Volumetrics)
{
    GLight.Frame = Frame;
    GLight.Level = Frame->Level;
    GLight.LevelInfo = Frame->Level->GetLevelInfo();
    MarkLightMemory();
    URenderDevice* Device = Frame->Viewport->RenDev;
    GLight.Unclamped = Device->UnclampedLightMaps();
    GLight.Actor = Actor;
    GLight.ActorScaleGlow = Actor->ScaleGlow;
    GLight.LastLight = GLight.LightList;
    GLight.LastVolumetric = GLight.VolumetricList;
    GLight.NumCandidates = 0;
    GLight.Zone = Actor->Region.Zone ? Actor->Region.Zone : GLight.LevelInfo;
    if (Actor->Region.ZoneNumber == 0)
        GLight.Level->UpdateActorZone(Actor, 1, 0);
    GLight.AmbientColor = AmbientOf(*GLight.Zone, *Actor, *Frame->Viewport);
    if (!TakesLights(*Frame, *Actor) || GLight.Level->Model->Leaves.Num() == 0)
        return 0;

    UBOOL CacheNew = 0;
    FActorLightItem& Cached = *ActorLightItem(*Actor, CacheNew);
    GLight.LightStamp++;
    for (int32_t i = 0; i < Cached.Count; i++)
        AddCandidateLight(Actor, Cached.Lights[i].Light, Cached.Lights[i].Fade);
    AddLeafLights(*Actor, *GLight.Level->Model);
    for (FVolumetricLink* Link = LeafLights; Link && GLight.NumCandidates < FLightState::MAX_CANDIDATES;
         Link = Link->Next)
        AddCandidateLight(Actor, Link->Light, 255);
    SortCandidateLights(GLight.CandidateLights, GLight.NumCandidates);

    const UBOOL Trace = Device->TracedShadowsActive() != 0 && !GRenderTraceOff;
    SelectLights(*Actor, CacheNew, Trace);
    RememberLights(Cached);
    const uint32_t Flags = AddVolumetricLights(Volumetrics);
    ComputeEntries();
    GRenderStats.MeshLights += static_cast<int32_t>(GLight.LastLight - GLight.LightList);
    return Flags;
}

void FLightManager::SetupActorTrace(AActor* Actor)
{
    const int32_t Count = static_cast<int32_t>(GLight.LastLight - GLight.LightList);
    auto* Lights = reinterpret_cast<FTraceMeshLight*>(
        GMem.PushBytes(std::max(1, Count) * static_cast<int32_t>(sizeof(FTraceMeshLight)), 8));
    int32_t Listed = 0;
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (Entry->Opt == 3 || Entry->Actor->LightEffect == EFFECT_MODULATE)
            continue;
        new (&Lights[Listed++]) FTraceMeshLight{Entry->Actor, Entry->Location,
                                                FVector(Entry->Color.X, Entry->Color.Y, Entry->Color.Z),
                                                Entry->Radius, Entry->Shadowed};
    }
    auto* Lighting = new (GMem.PushBytes(sizeof(FTraceMeshLighting), 8)) FTraceMeshLighting{
        Actor, FVector(GLight.AmbientColor.X, GLight.AmbientColor.Y, GLight.AmbientColor.Z),
        static_cast<float>(GLight.ActorScaleGlow * 1.4), GLight.Actor->Specular, Lights, Listed};
    GLight.Frame->Viewport->RenDev->SetTraceLights(GLight.Frame, Lighting);
    GLight.bTraceLightsSet = 1;
}

// The brightest shadow-casting light at Point, with some hysteresis in favour of the current
// one so that a shadow does not flip between two lights of nearly equal strength.
float FLightManager::PickShadowLight(const FVector& Point, AActor*& ShadowLightActor)
{
    float Best = 0.01f, Current = 0.01f;
    AActor* BestLight = nullptr;
    const double Ambient = GLight.Zone->AmbientBrightness / 255.0 + 1.0;
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (Entry->Opt == 3 || !Entry->Actor->bShadowCaster)
            continue;
        const FVector D = Entry->Actor->Location - Point;
        const float Distance = FastSqrt(D.X * D.X + D.Y * D.Y + D.Z * D.Z);
        const float Strength =
            static_cast<float>((1.0 - static_cast<double>(Distance) * Entry->RRadius) * Entry->Brightness / Ambient);
        if (Strength > Best)
        {
            Best = Strength;
            BestLight = Entry->Actor;
        }
        if (Entry->Actor == ShadowLightActor)
            Current = Strength;
    }
    if (ShadowLightActor && BestLight != ShadowLightActor && static_cast<double>(Best) - Current < 0.02)
        return Current;
    ShadowLightActor = BestLight;
    return Best;
}
