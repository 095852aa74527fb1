// Spawning actors into a level: the checks that refuse a spawn, the new actor's place in the
// level and its birth events in their fixed order; the default brush and the viewport cameras.
#include "CoreGlobals.h"
#include "Geometry/VoVectorOps.h"
#include "Actor/VoActorEvents.h"
#include "Actor/Life/VoSpawnRefusal.h"
#include "Y3DEngine.h"
#include "VoBrushClasses.h"
#include "Actor/VoClassDefaults.h"
#include "VoClientClasses.h"
#include "VoCollisionHash.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoMesh.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

namespace
{
// Where a viewport's new camera stands.
const FVector VIEW_ACTOR_LOCATION(-500.0f, -300.0f, 300.0f);
// A viewport camera's display: its show flags and its rendering map.
constexpr int32_t VIEW_ACTOR_SHOW_FLAGS = 0x18449;
constexpr int32_t VIEW_ACTOR_REND_MAP = 5;

// What spawning reads of a class's default actor or of a template.
struct FSpawnDefaults
{
    bool bStaticOrNoDelete;
    bool bCollideWorld;
    bool bNeedsFreeSpot;
    FVector Extent; // of its collision cylinder
};

// Template is a class's default actor or a live actor given as the template: both read alike.
FSpawnDefaults SpawnDefaultsOf(const AActor* Template)
{
    return VO_READ_CLASS_DEFAULTS(
        AActor, Template,
        FSpawnDefaults{Defaults.bStatic || Defaults.bNoDelete, static_cast<bool>(Defaults.bCollideWorld),
                       static_cast<bool>(Defaults.bNeedsFreeSpot),
                       FVector(Defaults.CollisionRadius, Defaults.CollisionRadius, Defaults.CollisionHeight)});
}

AActor* DefaultActorOf(UClass* Class)
{
    return reinterpret_cast<AActor*>(Class->GetDefaultObject());
}

} // namespace

const char* SpawnRefusalOf(UClass* Class)
{
    if (!Class)
        return "SpawnActor failed because no class was specified";
    if (Class->ClassFlags & CLASS_Abstract)
        return "SpawnActor failed because class %s is abstract";
    if (!Class->IsChildOf(AActor::StaticClass()))
        return "SpawnActor failed because %s is not an actor class";
    if (!GIsEditor && SpawnDefaultsOf(DefaultActorOf(Class)).bStaticOrNoDelete)
        return "SpawnActor failed because class %s has bStatic or bNoDelete";
    return nullptr;
}

namespace
{

// A new actor whose mesh has a skeletal model gets a mesh state of its own rather than the
// template's.
void GiveOwnMeshState(AActor* Actor)
{
    if (!Actor->Mesh || !Actor->Mesh->SkeletalMesh)
        return;
    Actor->Y3DOurMeshState = nullptr;
    check(Actor->Y3DOurMeshState==NULL);
    Actor->Y3DOurMeshState = static_cast<UY3DMESHSTATE*>(UObject::ConstructObject(
        UY3DMESHSTATE::StaticClass(), Actor, NAME_None, 0, nullptr, GError));
    Y3DActorInit(Actor);
}

// An editor copy keeps none of the template's links of the cinematic path.
void DropCopiedPathLinks(AActor* Actor)
{
    if (auto* Spline = Cast<AZETH_Spline>(Actor))
    {
        Spline->Prev = Spline->TangentActor = Spline->Commander = nullptr;
        Spline->Next = nullptr;
    }
    else if (auto* Commander = Cast<AZETH_Commander>(Actor))
    {
        Commander->Refs = Commander->Closest = Commander->Spline = Commander->Commander = Commander->Next = nullptr;
    }
}

bool StandsOnFloorWhenSpawned(AActor* Actor)
{
    return !Actor->Base && Actor->bCollideWorld &&
           (Actor->IsA(ADecoration::StaticClass()) || Actor->IsA(AInventory::StaticClass()) ||
            Actor->IsA(APawn::StaticClass())) &&
           (Actor->Physics == PHYS_None || Actor->Physics == PHYS_Rotating);
}
}

AActor* ULevel::SpawnActor(UClass* Class, FName InName, AActor* Owner, APawn* Instigator, const FVector& Location,
                           const FRotator& Rotation, AActor* Template, UBOOL bNoCollisionFail, UBOOL bRemoteOwned,
                           AActor* ExistingActor)
{
    if (!IsFinitePlace(Location))
    {
        GLog->Logf(NAME_Warning, "SpawnActor failed because the location of %s is not a number",
                   Class ? Class->GetName() : "");
        return nullptr;
    }
    FVector NewLocation = Location;
    if (!ExistingActor)
    {
        if (const char* Refusal = SpawnRefusalOf(Class))
        {
            GLog->Logf(NAME_Warning, Refusal, Class ? Class->GetName() : "");
            return nullptr;
        }
        if (!Template)
            Template = DefaultActorOf(Class);
        check(Template!=NULL);
        if (!bNoCollisionFail && !FindRoomToSpawn(Template, NewLocation))
        {
            GLog->Logf(NAME_Warning, "SpawnActor failed because actor %s cannot fit at location", Class->GetName());
            return nullptr;
        }
    }

    // The slot is empty until the actor is made: constructing it may collect garbage (in a
    // stress build at every construction), and the collector walks this list.
    const int32_t iActor = Actors.AddZeroed();
    AActor* Actor = ExistingActor;
    if (!Actor)
    {
        Actor = static_cast<AActor*>(ConstructObject(Class, GetOuter(), InName, 0, Template, GError));
        Actor->bIsGhost = 0;
    }
    Actors(iActor) = Actor;
    Actor->SetFlags(RF_Transactional);
    if (!ExistingActor)
        GiveOwnMeshState(Actor);
    if (GIsEditor && Template)
        DropCopiedPathLinks(Actor);
    if (!ExistingActor)
        Actor->Tag = Class->GetFName();
    PlaceSpawnedActor(Actor, NewLocation, Rotation, bRemoteOwned);
    Actor->SetOwner(Owner);
    Actor->Instigator = Instigator;

    const bool bFirstSpawn = !Actor->bSpawnInitDone;
    if (bFirstSpawn)
    {
        Actor->LocalizeClassProperties();
        Actor->LocalizeOwnProperties();
        Actor->CreateStateFrame();
        Actor->RememberBasePosition();
        for (FName Event : {ENGINE_SetInitialState, ENGINE_Spawned, ENGINE_PreBeginPlay, ENGINE_BeginPlay})
            SendActorEvent(Actor, Event);
    }
    if (Actor->bDeleteMe)
    {
        GLog->Logf(NAME_Warning, "SpawnActor failed because actor '%s' was immediately marked for deletion",
                   Actor->GetClass()->GetName());
        return nullptr;
    }
    UpdateActorZone(Actor, iActor == 0, 1);
    if (bFirstSpawn)
    {
        SendActorEvent(Actor, ENGINE_PostBeginPlay);
        if (!GIsEditor)
            Actor->bSpawnInitDone = 1;
    }
    if (!bNoCollisionFail && CheckEncroachment(Actor, Actor->Location, Actor->Rotation, 0))
    {
        GLog->Logf(NAME_Warning, "SpawnActor failed because %s actor encroached on another", Actor->GetName());
        DestroyActor(Actor);
        return nullptr;
    }
    if (StandsOnFloorWhenSpawned(Actor))
        Actor->FindBaseBelow();
    if (bTicking)
    {
        auto* Node = reinterpret_cast<FPendingTickActor*>(
            GEngineMem.PushBytes(sizeof(FPendingTickActor), alignof(FPendingTickActor)));
        *Node = {Actor, PendingTickActors};
        PendingTickActors = Node;
    }
    return Actor;
}

// A template that collides with the world, or needs a free spot where that is decided here (not
// on a network client), is moved to the nearest place its cylinder fits.
UBOOL ULevel::FindRoomToSpawn(const AActor* Template, FVector& Location)
{
    const FSpawnDefaults Defaults = SpawnDefaultsOf(Template);
    if (!Defaults.bCollideWorld && !(Defaults.bNeedsFreeSpot && GetLevelInfo()->NetMode != NM_Client))
        return 1;
    return FindFreeSpot(Defaults.Extent, Location, 0, 1);
}

// The new actor's links to the level, its roles, its place and its hashing.
void ULevel::PlaceSpawnedActor(AActor* Actor, const FVector& Location, const FRotator& Rotation,
                               UBOOL bRemoteOwned)
{
    ALevelInfo* Info = GetLevelInfo();
    Actor->Region = OutsideRegion(Info);
    Actor->Level = Info;
    Actor->XLevel = this;
    // An actor spawned while the level ticks is still ticked in that tick.
    Actor->bTickMark = !TickParity;
    check(Actor->Role==ROLE_Authority);
    if (bRemoteOwned)
        std::swap(Actor->Role, Actor->RemoteRole);
    Actor->Brush = nullptr;
    Actor->Location = Actor->OldLocation = Location;
    Actor->Rotation = Rotation;
    if (Actor->bCollideActors && Hash)
        Hash->HashActor(Actor);
    Actor->Region = OutsideRegion(Info);
    if (auto* Pawn = Cast<APawn>(Actor))
        Pawn->HeadRegion = Pawn->FootRegion = OutsideRegion(Info);
}

ABrush* ULevel::SpawnBrush()
{
    auto* Result = static_cast<ABrush*>(SpawnActor(ABrush::StaticClass()));
    check(Result);
    return Result;
}

void ULevel::SpawnViewActor(UViewport* Viewport)
{
    check(Engine->Client);
    check(Viewport->Actor==NULL);
    for (int32_t i = 0; i < Actors.Num() && !Viewport->Actor; i++)
    {
        auto* Camera = Cast<ACamera>(Actors(i));
        if (Camera && !Camera->Player && Camera->Tag == Viewport->GetFName())
            Viewport->Actor = Camera;
    }
    if (!Viewport->Actor)
    {
        Viewport->Actor = static_cast<APlayerPawn*>(
            SpawnActor(ACamera::StaticClass(), NAME_None, nullptr, nullptr, VIEW_ACTOR_LOCATION, FRotator(), nullptr, 1));
        check(Viewport->Actor);
        Viewport->Actor->Tag = Viewport->GetFName();
    }
    APlayerPawn* Camera = Viewport->Actor;
    Camera->SetFlags(RF_SkipClient | RF_SkipServer);
    Camera->ClearFlags(RF_Transactional);
    Camera->Player = Viewport;
    Camera->ShowFlags = VIEW_ACTOR_SHOW_FLAGS;
    Camera->RendMap = VIEW_ACTOR_REND_MAP;
    Camera->bAdmin = 1;
    UpdateActorZone(Camera, 0, 1);
}
