// The set-up of a projected shadow while its actor's mesh is drawn: the floor below the
// caster, the light it is cast from with its fading, and copies of the posed vertices that
// the shadow draw projects after the mesh draw has released its memory.
#include <algorithm>
#include <cstring>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "Mesh/VoMeshShadow.h"
#include "State/VoRenderMemory.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoCollisionHit.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "Dynamic/VoDynamic.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

// Decides whether a drawn actor throws a shadow and leaves what the shadow draw needs in its
// sprite. SetupActorShadow traces down from the caster, rejects a floor out of reach, moves the
// caster's stored light and strength on by one step, and only then copies the vertices. Each
// failed test returns with ShadowVertCount at 0, so no half-made shadow is left behind. GShadow
// carries the floor plane and the flags from one set-up to the next.
FShadowState GShadow;

namespace
{
constexpr uint32_t TRACE_Floor = 6;
// For a unit normal this is a slope of about 45.6 degrees.
constexpr float STEEPEST_FLOOR = 0.7f;
constexpr float FADE_RATE = 1.3f;
constexpr float FADED = 0.05f;

bool FloorHit(ULevel& Level, FCollisionHit& Hit, const FVector& Start, const FVector& End)
{
    return !Level.SingleLineCheck(Hit, nullptr, End, Start, TRACE_Floor, FVector()) && IsShadowFloor(Hit);
}

// The highest floor under four points around the player, 0.7 of its radius out.
bool FindShadowFloor(ULevel& Level, FCollisionHit& Hit, const FVector& Start, const FVector& End, AActor& Actor)
{
    // The offset applies on both axes: with a radius of 20 the probes stand at 14 and 14, about
    // 19.8 from the centre and almost on the rim.
    const float a = 0.7f * Actor.CollisionRadius;
    const FVector Offsets[4] = {FVector(a, -a, 0), FVector(-a, -a, 0), FVector(-a, a, 0), FVector(a, a, 0)};
    bool Found = false;
    for (const FVector& Offset : Offsets)
    {
        FCollisionHit Probe;
        if (FloorHit(Level, Probe, Start + Offset, End + Offset) && (!Found || Probe.Location.Z > Hit.Location.Z))
        {
            Hit = Probe;
            Found = true;
        }
    }
    return Found;
}

bool IsCarriedWeapon(const AActor& Actor)
{
    const auto* Weapon = Cast<AWeapon>(const_cast<AActor*>(&Actor));
    return Weapon && Weapon->bCarried && Weapon->Owner;
}

// The caster's shadow light and strength, fading when the light changes.
void FadeShadow(AActor& Caster, const FVector& FloorPoint, float Reach, double Now)
{
    AActor* Light = Caster.ShadowLightActor;
    const float Target = std::min(1.0f, GLightManager->PickShadowLight(FloorPoint, Light) * Reach);
    const double dt = Now - Caster.LastRenderTime;
    const auto* Player = Cast<AZETH_PlayerPawn>(&Caster);
    // A player standing still gets a step of 0, which holds both fades below until it moves; the
    // Frozen state is exempt.
    const bool Standing = Player && Caster.Velocity.X == 0.0f && Caster.Velocity.Y == 0.0f &&
                          Caster.Velocity.Z == 0.0f && appStricmp(*Caster.GetStateName(), "Frozen") != 0;
    const float Step = Standing ? 0.0f : static_cast<float>(std::clamp(dt * FADE_RATE, 0.0, 1.0));
    AActor* Old = Caster.ShadowLightActor;
    // With no usable previous strength, or with a light that is not static on either side of the
    // change, the target is taken at once instead of faded to.
    if (GShadow.WereOff || dt > 3.0 || (Old && !Old->bStatic) || (Light && !Light->bStatic))
    {
        Caster.ShadowBrightness = Target;
        Caster.ShadowLightActor = Light;
    }
    else if (Light == Old)
        Caster.ShadowBrightness = std::min(Target, Caster.ShadowBrightness + Step);
    else
    {
        // The old light stays until its strength has run down, then the new one takes over and
        // rises through the branch above. From 1.0 at 1.3 per second, the change comes after about
        // 0.73 seconds.
        Caster.ShadowBrightness = std::max(0.0f, Caster.ShadowBrightness - Step);
        if (Caster.ShadowBrightness < FADED)
            Caster.ShadowLightActor = Light;
    }
}

template <class T>
T* CopyToItemStack(const T* Source, int32_t Count)
{
    auto* Copy = reinterpret_cast<T*>(GRenderItemStack.PushBytes(static_cast<int32_t>(sizeof(T)) * Count, alignof(T)));
    std::memcpy(static_cast<void*>(Copy), Source, sizeof(T) * Count);
    return Copy;
}
} // namespace

bool IsShadowFloor(const FCollisionHit& Hit)
{
    return Hit.Item != -1 && Hit.Normal.Z >= STEEPEST_FLOOR;
}

bool ShadowFloorInReach(const FVector& PlaneNormal, const FVector& PlanePoint, float& Reach)
{
    // Strength falls with view depth: 1800 gives 0.5, 18000 gives the limit of 0.05, and depths
    // under about 257 are capped at 3.5. A floor point behind the eye gives a negative reach and
    // is refused.
    Reach = std::min(3.5f, 900.0f / PlanePoint.Z);
    // The eye is the origin of view space, so a positive dot product means it is below the floor
    // plane.
    return !(Reach < 0.05f) && !(Dot(PlaneNormal, PlanePoint) > 0.0f);
}

void SetupActorShadow(FDynamicSprite* Sprite, FSceneFrame* Frame, FTransVertex* Vertices, uint32_t* Wedges)
{
    if (GShadow.Drawn)
    {
        GShadow.PlayerLifted = false;
        GShadow.SetUp = GShadow.Drawn = 0;
    }
    Sprite->ShadowVertCount = 0;
    AActor* Actor = Sprite->Actor;
    if (!Actor)
        return;
    URenderDevice* Device = Frame->Viewport->RenDev;
    if (Device->CapabilityWords[0] || (Actor->MultiMesh && !Actor->Texture))
        return;
    const UClient* Client = Cast<UClient>(Frame->Viewport->GetOuter());
    if (Device->TracedShadowsActive() || (Client && !Client->ProjectedShadows))
    {
        GShadow.WereOff = true;
        return;
    }
    // A carried weapon uses its owner's floor, light and strength. It skips FadeShadow, or the
    // owner's fade would be stepped by the weapon as well.
    const bool Borrowed = IsCarriedWeapon(*Actor);
    AActor& Caster = Borrowed ? *Actor->Owner : *Actor;
    const FVector Start = Caster.Location;
    const FVector End = Start - FVector(0.0f, 0.0f, 4.0f * Caster.CollisionHeight);
    FCollisionHit Hit;
    const bool IsPlayer = Cast<AZETH_PlayerPawn>(&Caster) != nullptr;
    if (!(IsPlayer ? FindShadowFloor(*Frame->Level, Hit, Start, End, Caster) : FloorHit(*Frame->Level, Hit, Start, End)))
        return;
    GShadow.PlaneNormal = Hit.Normal.TransformVectorBy(Frame->WorldToView);
    GShadow.PlanePoint = Hit.Location.TransformPointBy(Frame->WorldToView);
    const float s = Clamp(0.5f - GShadow.PlaneNormal.Z, 0.1f, 1.0f);
    // The first player lifts its shadow by more than later casters: with a view normal Z of -0.3,
    // s is 0.8 and the lift is 2.0, then 0.4 once PlayerLifted is set.
    const float Lift = (0.5f + (GShadow.PlayerLifted ? 0.0f : 2.0f)) * s;
    const FVector FloorPoint = Hit.Location + Hit.Normal * Lift;
    if (IsPlayer)
        GShadow.PlayerLifted = true;
    float Reach = 0.0f;
    if (!ShadowFloorInReach(GShadow.PlaneNormal, GShadow.PlanePoint, Reach))
        return;
    if (!Borrowed)
        FadeShadow(Caster, FloorPoint, Reach, Frame->Level->TimeSeconds);
    if (!Caster.ShadowLightActor || !(Caster.ShadowBrightness >= FADED))
        return;
    GShadow.SetUp++;
    // Without wedges the 1 only marks the shadow as present; the copy below still takes
    // VertsPerFrame vertices.
    Sprite->ShadowVertCount = Wedges ? GMeshDraw.LodVertCount : 1;
    Sprite->ShadowFloorPoint = FloorPoint;
    Sprite->ShadowFloorNormal = Hit.Normal;
    Sprite->ShadowVerts = CopyToItemStack(Vertices, Wedges ? GMeshDraw.LodVertCount : Actor->Mesh->VertsPerFrame);
    if (Wedges)
        Sprite->ShadowWedges = CopyToItemStack(Wedges, static_cast<ULodMesh*>(Actor->Mesh)->Wedges.Num());
}

void FreeActorShadow(FDynamicSprite* Sprite)
{
    // The copies live on the item stack and go with the frame.
    Sprite->ShadowVertCount = 0;
    Sprite->ShadowVerts = nullptr;
    Sprite->ShadowWedges = nullptr;
}
