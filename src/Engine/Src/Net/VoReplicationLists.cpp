// The native replication lists of the busiest classes and the actor's net priority.
//
// Each list is the class's replication conditions compiled in: tests of the actor's own fields
// in a fixed order, each property listed when its condition holds and its value changed since
// the recent block. A subclass's list runs its base's first.
#include "Net/VoReplicationList.h"
#include "VoBrushClasses.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint8_t DRAW_Sprite = 1;
constexpr uint8_t DRAW_Mesh = 2;
constexpr uint8_t DRAW_Brush = 3;

// Placement goes on the first update, to a pawn proxy, and to actors the client does not
// simulate; never for an actor that keeps its placement to itself.
bool SendsPlacement(const AActor& A)
{
    return !A.bNeverSendPlacement && (A.bNetFirstUpdate || A.bNetPawnProxy || A.RemoteRole < ROLE_SimulatedProxy);
}

// The list of a class that adds one group, always, after the actor's own list.
int32_t* ListAlwaysAfterActor(AActor* Actor, UClass* Class, const FListedGroup& Always, uint8_t* Recent,
                              FPropertyRetirement* Retire, int32_t* Out, UPackageMap* Map)
{
    // The qualified name matters: a virtual call would land in the override that called this
    // helper and never end. It also goes straight to the actor's list, so a list added to a class
    // between the two would have to be called here as well.
    Out = Actor->AActor::ListReplicatedProperties(Recent, Retire, Out, Map);
    // What the actor's list wrote stays valid when this class adds nothing, so the advanced cursor
    // is returned, not the one passed in.
    if (!ListsNatively(Class, Actor))
        return Out;
    FReplicationLister List(Actor, Recent, Out, Map);
    List.Add(Always);
    return List.End();
}
}

// Returns the cursor past the last index written; the same cursor back means nothing changed. The
// groups are tested independently, and their order here is the order of the indices in the output.
int32_t* AActor::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement*, int32_t* Out, UPackageMap* Map)
{
    UClass* Class = AActor::StaticClass();
    if (!ListsNatively(Class, this))
        return Out;
    // The groups are built together on the first call that gets this far, whatever the actor's own
    // state. A name the class lacks therefore fails at once, not when its group's condition first
    // holds.
    static const FListedGroup Always(Class, {"Owner", "Role", "RemoteRole", "bCollideActors", "bCollideWorld",
                                             "LightType", "bHidden", "bOnlyOwnerSee", "Texture", "DrawScale",
                                             "PrePivot", "DrawType", "AmbientGlow", "Fatness", "ScaleGlow", "bUnlit",
                                             "Style"});
    static const FListedGroup Owned(Class, {"bNetOwner", "Inventory"});
    static const FListedGroup Instigated(Class, {"Instigator"});
    static const FListedGroup Ambient(Class, {"AmbientSound"});
    static const FListedGroup AmbientShape(Class, {"SoundRadius", "SoundVolume", "SoundPitch"});
    static const FListedGroup Blocking(Class, {"bBlockActors", "bBlockPlayers", "CollisionRadius", "CollisionHeight"});
    static const FListedGroup Placed(Class, {"Location"});
    static const FListedGroup Turned(Class, {"Rotation"});
    static const FListedGroup MeshLook(Class, {"Mesh", "bMeshEnviroMap", "Skin", "MultiSkins"});
    static const FListedGroup Animation(Class, {"AnimSequence", "SimAnim", "AnimMinRate", "bAnimNotify"});
    static const FListedGroup SpriteLook(Class, {"Sprite"});
    static const FListedGroup BrushLook(Class, {"Brush"});
    static const FListedGroup Light(Class, {"LightEffect", "LightBrightness", "LightHue", "LightSaturation",
                                            "LightRadius", "LightPeriod", "LightPhase", "VolumeBrightness",
                                            "VolumeRadius", "bSpecialLit"});
    static const FListedGroup Based(Class, {"Base"});
    static const FListedGroup Movement(Class, {"Physics", "Acceleration", "bBounce"});
    static const FListedGroup Rotating(Class, {"bFixedRotationDir", "bRotateToDesired", "RotationRate",
                                               "DesiredRotation"});
    static const FListedGroup Moving(Class, {"Velocity"});

    const bool Simulated = RemoteRole == ROLE_SimulatedProxy;
    // An owner that animates the actor itself gets neither its ambient sound nor, outside a demo
    // recording, its animation. For an actor with bNetOwner clear, bOwnerSideAnim changes nothing.
    const bool OwnerAnimates = bNetOwner && bOwnerSideAnim;
    FReplicationLister List(this, Recent, Out, Map);
    List.Add(Always);
    if (bNetOwner)
        List.Add(Owned);
    // Relies on the order of the roles: a simulated proxy and the roles above it get the
    // instigator, lower ones do not.
    if (bSendInstigator && RemoteRole >= ROLE_SimulatedProxy)
        List.Add(Instigated);
    if (!OwnerAnimates)
        List.Add(Ambient);
    // When the sound is cleared, the group before this one still lists AmbientSound turning to
    // none; its radius, volume and pitch are left out from then on.
    if (AmbientSound && !OwnerAnimates)
        List.Add(AmbientShape);
    // With both flags off, a new collision size waits. The recent block keeps the size last sent,
    // so the difference is found when a flag is set again; the flags themselves are listed
    // unconditionally above.
    if (bCollideActors || bCollideWorld)
        List.Add(Blocking);
    if (SendsPlacement(*this))
    {
        List.Add(Placed);
        // Rotation needs both conditions: placement must be due and the actor drawn as a mesh or
        // brush. Any other draw type gets its Location alone.
        if (DrawType == DRAW_Mesh || DrawType == DRAW_Brush)
            List.Add(Turned);
    }
    if (DrawType == DRAW_Mesh)
    {
        List.Add(MeshLook);
        // A remote role above simulated proxy gets no animation from here, unless a demo is being
        // recorded, which overrides both the role and the owner test.
        if ((RemoteRole <= ROLE_SimulatedProxy && !OwnerAnimates) || bDemoRecording)
            List.Add(Animation);
    }
    if (DrawType == DRAW_Sprite && !bHidden && (!bOnlyOwnerSee || bNetOwner))
        List.Add(SpriteLook);
    if (DrawType == DRAW_Brush)
        List.Add(BrushLook);
    if (LightType != 0)
        List.Add(Light);
    // Base is tied to the simulated role alone, not to the first update, so a later change of base
    // is listed too.
    if (Simulated)
        List.Add(Based);
    // The two cases exclude each other. A simulated proxy gets this group on its first update
    // only, and not as a pawn proxy; bSendMovement does not bring it back later. Other roles get
    // it whenever bSendMovement is set.
    if ((Simulated && bNetFirstUpdate && !bNetPawnProxy) || (!Simulated && bSendMovement))
        List.Add(Movement);
    // Later changes to the rotation settings are not listed for a simulated proxy, even though
    // they differ from the recent block.
    if (Simulated && bNetFirstUpdate && Physics == PHYS_Rotating)
        List.Add(Rotating);
    // Wider than the movement test: bSendMovement counts for a simulated proxy here, and so does
    // bNetPawnProxy. A simulated pawn proxy past its first update thus gets Velocity but not
    // Physics or Acceleration.
    if (bSendMovement || bAlwaysSendVelocity || (Simulated && (bNetFirstUpdate || bNetPawnProxy)))
        List.Add(Moving);
    return List.End();
}

// Grows in proportion to Time, so a low NetPriority can catch up: Time 3 at priority 1 gives 3, as
// does Time 1 at priority 3.
float AActor::ComputeNetPriority(uint8_t*, float Time, float)
{
    return Time * NetPriority;
}

int32_t* AGameReplicationInfo::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                                        UPackageMap* Map)
{
    // The base writes first and hands back its cursor, where this class goes on. Dropping the
    // returned value would overwrite the base's indices.
    Out = AActor::ListReplicatedProperties(Recent, Retire, Out, Map);
    UClass* Class = StaticClass();
    if (!ListsNatively(Class, this))
        return Out;
    static const FListedGroup Always(Class, {"GameName", "NumPlayers", "SumFrags", "ServerName", "ShortName",
                                             "AdminName", "AdminEmail", "XRegion", "MOTDLine1", "MOTDLine2",
                                             "MOTDLine3", "MOTDLine4", "RemainingMinute", "GameEndedComments"});
    static const FListedGroup First(Class, {"RemainingTime", "ElapsedTime"});
    FReplicationLister List(this, Recent, Out, Map);
    List.Add(Always);
    // After the first update these two are not listed however far they drift from the recent
    // block; RemainingMinute, in the other group, still is when it changes.
    if (bNetFirstUpdate)
        List.Add(First);
    return List.End();
}

int32_t* AInventory::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                              UPackageMap* Map)
{
    Out = AActor::ListReplicatedProperties(Recent, Retire, Out, Map);
    UClass* Class = StaticClass();
    if (!ListsNatively(Class, this))
        return Out;
    static const FListedGroup Owned(Class, {"Charge", "PlayerViewOffset", "PlayerViewMesh", "PlayerViewScale"});
    static const FListedGroup Always(Class, {"FlashCount", "ThirdPersonMesh", "ThirdPersonScale"});
    FReplicationLister List(this, Recent, Out, Map);
    // The owner's group comes before the common one, so the first index this class writes depends
    // on bNetOwner. Others never get the charge or the first-person view settings from this list.
    if (bNetOwner)
        List.Add(Owned);
    List.Add(Always);
    return List.End();
}

int32_t* AMover::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out, UPackageMap* Map)
{
    // Built before the helper tests the class, so the names must exist even when the class does
    // not list natively.
    static const FListedGroup Always(StaticClass(), {"SimOldPos", "SimOldRotPitch", "SimOldRotYaw", "SimOldRotRoll",
                                                     "SimInterpolate", "RealPosition", "RealRotation"});
    return ListAlwaysAfterActor(this, StaticClass(), Always, Recent, Retire, Out, Map);
}

int32_t* APawn::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out, UPackageMap* Map)
{
    Out = AActor::ListReplicatedProperties(Recent, Retire, Out, Map);
    UClass* Class = StaticClass();
    // The role is not required here because a demo recording lists the view without authority; the
    // groups that need authority test it themselves below.
    if (!ListsNatively(Class, this, false))
        return Out;
    static const FListedGroup Always(Class, {"Weapon", "PlayerReplicationInfo", "Health", "bCanFly"});
    static const FListedGroup Owned(Class, {"bIsPlayer", "carriedDecoration", "SelectedItem", "GroundSpeed",
                                            "WaterSpeed", "AirSpeed", "AccelRate", "JumpZ", "AirControl", "bBehindView",
                                            "MoveTarget"});
    static const FListedGroup View(Class, {"ViewRotation"});
    static const FListedGroup Eyes(Class, {"EyeHeight"});
    const bool Authority = Role == ROLE_Authority;
    FReplicationLister List(this, Recent, Out, Map);
    if (Authority)
    {
        List.Add(Always);
        if (bNetOwner)
            List.Add(Owned);
    }
    // The owner gets ViewRotation with the first update only, and only as a player. A demo
    // recording needs none of that: without authority, ViewRotation and EyeHeight are the only
    // pawn properties compared.
    if ((bNetOwner && bIsPlayer && bNetFirstUpdate && Authority) || bDemoRecording)
        List.Add(View);
    if (bDemoRecording)
        List.Add(Eyes);
    return List.End();
}

int32_t* APlayerPawn::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                               UPackageMap* Map)
{
    Out = APawn::ListReplicatedProperties(Recent, Retire, Out, Map);
    UClass* Class = StaticClass();
    // Runs without authority as well, since one property travels from the client to the server.
    if (!ListsNatively(Class, this, false))
        return Out;
    static const FListedGroup FromClient(Class, {"Password"});
    static const FListedGroup Owned(Class, {"ViewTarget", "ScoringType", "HUDType", "GameReplicationInfo",
                                            "TargetViewRotation", "TargetEyeHeight", "TargetWeaponViewOffset"});
    static const FListedGroup Demo(Class, {"DemoViewPitch", "DemoViewYaw"});
    FReplicationLister List(this, Recent, Out, Map);
    // Without authority the list ends here, so a client never offers the server's properties back.
    // Outside a demo recording the base lists add nothing on this side, which leaves Password as
    // the only candidate.
    if (Role != ROLE_Authority)
    {
        List.Add(FromClient);
        return List.End();
    }
    if (bNetOwner)
        List.Add(Owned);
    // Reached with authority only; recording on the other side has already returned above.
    if (bDemoRecording)
        List.Add(Demo);
    return List.End();
}

int32_t* APlayerReplicationInfo::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                                          UPackageMap* Map)
{
    // These go to every connection alike: neither ownership nor the first update is tested, only
    // authority and whether the value changed.
    static const FListedGroup Always(StaticClass(), {"PlayerName", "OldName", "PlayerID", "TeamName", "Team", "TeamID",
                                                     "Score", "Deaths", "Spree", "VoiceType", "HasFlag", "Ping",
                                                     "PacketLoss", "TalkTexture", "PlayerZone", "PlayerLocation",
                                                     "SuicideType", "Rank", "Lead", "Time", "FPH"});
    return ListAlwaysAfterActor(this, StaticClass(), Always, Recent, Retire, Out, Map);
}

int32_t* AZoneInfo::ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                             UPackageMap* Map)
{
    // A zone has no condition of its own either, so a property added here is compared on every
    // call made with authority.
    static const FListedGroup Always(StaticClass(), {"ZoneGravity", "ZoneVelocity", "AmbientBrightness", "AmbientHue",
                                                     "AmbientSaturation", "TexUPanSpeed", "TexVPanSpeed", "FogColor"});
    return ListAlwaysAfterActor(this, StaticClass(), Always, Recent, Retire, Out, Map);
}
