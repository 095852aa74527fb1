// AActor: the base of everything placed in a level, and the point region it stands in.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoPointRegion.h"

#define VO_PROPERTIES_AActor(V, B, BOOLS)                                   \
    BOOLS(                                                                  \
        B(bStatic, 0)                                                       \
        B(bHidden, 0)                                                       \
        B(bNoDelete, 0)                                                     \
        B(bAnimEnded, 0)                                                    \
        B(bAnimLooping, 0)                                                  \
        B(bAnimReverse, 0)                                                  \
        B(bAnimNotify, 0)                                                   \
        B(bAnimByOwner, 0) /* chosen */                                     \
        B(bDeleteMe, 0)                                                     \
        B(bPendingBrushUpdate, 0)                                           \
        B(bTickMark, 0)                                                     \
        B(bLightingDirty, 0)                                                \
        B(bMovingLight, 0)                                                  \
        B(bTimerRepeats, 0)                                                 \
        B(bPlacementCheck, 0) /* chosen: its bit */                         \
        B(bActorBit15, 0) /* chosen */                                      \
        B(bActorBit16, 0) /* chosen */                                      \
        B(bActorBit17, 0) /* chosen */                                      \
        B(bNeedsFreeSpot, 0)                                                \
        B(bTravel, 0)                                                       \
        B(bMovable, 0) /* lighting reads it as bSkipLightOcclusion */         \
        B(bDetailGhost, 0)                                                  \
        B(bActorBit22, 0) /* chosen */                                      \
        B(bDormant, 0) /* rendering and dialogs read it as bInactive */       \
        B(bPawnActor, 0)                                                    \
        B(bReplicateOnce, 0)                                                \
        B(bNetLowPriority, 0)                                               \
        B(bSendInstigator, 0)                                               \
        B(bTrailOwnerRotation, 0)                                           \
        B(bTrailOwnerPrePivot, 0)                                           \
        B(bOwnerSideAnim, 0)                                                \
        B(bSendMovement, 0)                                                 \
    )                                                                       \
    V(Byte, _, Physics, 1, 0, T)                                            \
    V(Byte, _, Role, 1, 0, T)                                               \
    V(Byte, _, RemoteRole, 1, 0, T)                                         \
    V(Object, AActor, Owner, 1, 0, T)                                       \
    V(Name, _, InitialState, 1, 0, T) /* chosen */                          \
    V(Name, _, Group, 1, 0, T) /* chosen */                                 \
    V(Float, _, TimerRate, 1, 0, T) /* chosen */                            \
    V(Float, _, TimerCounter, 1, 0, T) /* chosen */                         \
    V(Float, _, LifeSpan, 1, 0, T)                                          \
    V(Name, _, AnimSequence, 1, 0, T)                                       \
    V(Float, _, AnimFrame, 1, 0, T)                                         \
    V(Float, _, AnimRate, 1, 0, T)                                          \
    V(Float, _, TweenRate, 1, 0, T)                                         \
    V(Float, _, TweenAnimFrame, 1, 0, T)                                    \
    V(Object, ALevelInfo, Level, 1, 0, T)                                   \
    V(Object, ULevel, XLevel, 1, 0, T)                                      \
    V(Name, _, Tag, 1, 0, T) /* chosen */                                   \
    V(Name, _, Event, 1, 0, T) /* chosen */                                 \
    V(Object, AActor, Target, 1, 0, T)                                      \
    V(Object, APawn, Instigator, 1, 0, T)                                   \
    V(Object, AInventory, Inventory, 1, 0, T)                               \
    V(Object, AActor, Base, 1, 0, T)                                        \
    V(Struct, FPointRegion, Region, 1, 0, T)                                \
    V(Name, _, AttachTag, 1, 0, T) /* chosen */                             \
    V(Byte, _, StandingCount, 1, 0, T)                                      \
    V(Byte, _, MiscNumber, 1, 0, T) /* chosen */                            \
    V(Byte, _, LatentByte, 1, 0, T) /* chosen */                            \
    V(Int, _, LatentInt, 1, 0, T) /* chosen */                              \
    V(Float, _, LatentFloat, 1, 0, T)                                       \
    V(Object, AActor, LatentActor, 1, 0, T) /* chosen */                    \
    V(Object, AActor, Touching, 4, 0, T)                                    \
    V(Object, AActor, Deleted, 1, 0, T) /* chosen */                        \
    V(Int, _, CollisionTag, 1, 0, T) /* chosen */                           \
    V(Int, _, LightingTag, 1, 0, T)                                         \
    V(Int, _, NetTag, 1, 0, T) /* chosen */                                 \
    V(Int, _, OtherTag, 1, 0, T) /* chosen */                               \
    V(Int, _, ExtraTag, 1, 0, T) /* chosen */                               \
    V(Int, _, SpecialTag, 1, 0, T) /* chosen */                             \
    V(Struct, FVector, Location, 1, 0, T)                                   \
    V(Struct, FRotator, Rotation, 1, 0, T)                                  \
    V(Struct, FVector, OldLocation, 1, 0, T)                                \
    V(Struct, FVector, ColLocation, 1, 0, T) /* chosen */                   \
    V(Struct, FVector, Velocity, 1, 0, T)                                   \
    V(Struct, FVector, Acceleration, 1, 0, T)                               \
    BOOLS(                                                                  \
        B(bHiddenEd, 0) /* chosen */                                        \
        B(bEditorBit1, 0) /* chosen */                                      \
        B(bEdSelected, 0)                                                   \
    )                                                                       \
    V(Float, _, OddsOfAppearing, 1, 0, T) /* chosen */                      \
    V(Byte, _, DrawType, 1, 0, T)                                           \
    V(Byte, _, Style, 1, 0, T)                                              \
    V(Object, UTexture, Sprite, 1, 0, T)                                    \
    V(Object, UTexture, Texture, 1, 0, T)                                   \
    V(Object, UTexture, Skin, 1, 0, T)                                      \
    V(Object, UMesh, Mesh, 1, 0, T)                                         \
    V(Object, UModel, Brush, 1, 0, T)                                       \
    V(Float, _, DrawScale, 1, 0, T)                                         \
    V(Struct, FVector, AxisScale, 1, 0, T)                                  \
    V(Struct, FVector, PrePivot, 1, 0, T)                                   \
    V(Float, _, ScaleGlow, 1, 0, T)                                         \
    V(Byte, _, AmbientGlow, 1, 0, T)                                        \
    V(Byte, _, Fatness, 1, 0, T)                                            \
    BOOLS(                                                                  \
        B(bUnlit, 0)                                                        \
        B(bDisplayBit1, 0) /* chosen */                                     \
        B(bMeshParticles, 0)                                                \
        B(bParticleSkinByAge, 0)                                            \
        B(bMeshEnviroMap, 0)                                                \
        B(bDisplayBit5, 0) /* chosen */                                     \
    )                                                                       \
    V(Float, _, ActorVisibilityRadius, 1, 0, T) /* chosen */                \
    BOOLS(                                                                  \
        B(bOwnerNoSee, 0) /* chosen */                                      \
        B(bOnlyOwnerSee, 0)                                                 \
        B(bAlwaysSendVelocity, 0)                                           \
        B(bRelevantToAll, 0)                                                \
        B(bTickWhenPaused, 0)                                               \
        B(bRelevanceBit5, 0) /* chosen */                                   \
        B(bRelevanceBit6, 0) /* chosen */                                   \
        B(bNeverSendPlacement, 0)                                           \
    )                                                                       \
    V(Object, UTexture, MultiSkins, 8, 0, T)                                \
    BOOLS(                                                                  \
        B(bNoMeshLod, 0)                                                    \
    )                                                                       \
    V(Byte, _, SoundRadius, 1, 0, T)                                        \
    V(Byte, _, SoundVolume, 1, 0, T)                                        \
    V(Byte, _, SoundPitch, 1, 0, T)                                         \
    V(Object, USound, AmbientSound, 1, 0, T)                                \
    V(Float, _, LowPass, 1, 0, T) /* chosen */                              \
    V(Float, _, HighPass, 1, 0, T) /* chosen */                             \
    V(Float, _, ObstructionFactor, 1, 0, T) /* chosen */                    \
    V(Float, _, StartTimeOffset, 1, 0, T) /* chosen */                      \
    V(Float, _, TransientSoundVolume, 1, 0, T) /* chosen */                 \
    V(Float, _, TransientSoundRadius, 1, 0, T) /* chosen */                 \
    V(Float, _, TransientSoundPitch, 1, 0, T) /* chosen */                  \
    V(Float, _, CollisionRadius, 1, 0, T)                                   \
    V(Float, _, CollisionHeight, 1, 0, T)                                   \
    BOOLS(                                                                  \
        B(bCollideActors, 0)                                                \
        B(bCollideWorld, 0)                                                 \
        B(bBlockActors, 0)                                                  \
        B(bBlockPlayers, 0)                                                 \
        B(bPickableTarget, 0)                                               \
    )                                                                       \
    V(Byte, _, LightType, 1, 0, T)                                          \
    V(Byte, _, LightEffect, 1, 0, T)                                        \
    V(Byte, _, LightBrightness, 1, 0, T)                                    \
    V(Byte, _, LightHue, 1, 0, T)                                           \
    V(Byte, _, LightSaturation, 1, 0, T)                                    \
    V(Byte, _, LightRadius, 1, 0, T)                                        \
    V(Byte, _, LightPeriod, 1, 0, T)                                        \
    V(Byte, _, LightPhase, 1, 0, T)                                         \
    V(Byte, _, LightCone, 1, 0, T)                                          \
    V(Byte, _, VolumeBrightness, 1, 0, T)                                   \
    V(Byte, _, VolumeRadius, 1, 0, T)                                       \
    V(Byte, _, VolumeFog, 1, 0, T) /* chosen */                             \
    BOOLS(                                                                  \
        B(bSpecialLit, 0)                                                   \
        B(bShadowCaster, 0)                                                 \
        B(bCorona, 0) /* chosen */                                          \
        B(bLightBit3, 0) /* chosen */                                       \
        B(bBounce, 0)                                                       \
        B(bFixedRotationDir, 0)                                             \
        B(bRotateToDesired, 0)                                              \
        B(bInterpolating, 0)                                                \
        B(bJustFarMoved, 0)                                                 \
    )                                                                       \
    V(Byte, _, DodgeDir, 1, 0, T) /* chosen */                              \
    V(Float, _, Mass, 1, 0, T)                                              \
    V(Float, _, Buoyancy, 1, 0, T)                                          \
    V(Struct, FRotator, RotationRate, 1, 0, T)                              \
    V(Struct, FRotator, DesiredRotation, 1, 0, T)                           \
    V(Float, _, PhysAlpha, 1, 0, T)                                         \
    V(Float, _, PhysRate, 1, 0, T)                                          \
    V(Object, AActor, PendingTouch, 1, 0, T)                                \
    V(Float, _, AnimLast, 1, 0, T)                                          \
    V(Float, _, AnimMinRate, 1, 0, T)                                       \
    V(Float, _, OldAnimRate, 1, 0, T) /* chosen */                          \
    V(Struct, FPlane, SimAnim, 1, 0, T)                                     \
    V(Float, _, NetPriority, 1, 0, T)                                       \
    V(Float, _, NetUpdateFrequency, 1, 0, T) /* chosen */                   \
    BOOLS(                                                                  \
        B(bNetFirstUpdate, 0)                                               \
        B(bNetOwner, 0)                                                     \
        B(bNetBit2, 0) /* chosen */                                         \
        B(bNetBit3, 0) /* chosen */                                         \
        B(bNetBit4, 0) /* chosen */                                         \
        B(bNetBit5, 0) /* chosen */                                         \
        B(bNetPawnProxy, 0)                                                 \
        B(bDemoRecording, 0)                                                \
    )                                                                       \
    V(Struct, FRotator, PreRotate, 1, 0, T) /* chosen */                    \
    V(Name, _, Speaker_Tag, 1, 0, T) /* chosen */                           \
    V(Name, _, Dialogue_Tag, 1, 0, T) /* chosen */                          \
    BOOLS(                                                                  \
        B(bNotInChildFrames, 0) /* chosen */                                \
    )                                                                       \
    V(Byte, _, RenderDetail, 1, 0, T) /* chosen */                          \
    V(Float, _, Specular, 1, 0, T) /* chosen */                             \
    V(Int, _, bubbles, 1, 0, T) /* chosen */                                \
    V(Str, _, TextInfo, 1, 0, T)                                            \
    V(Str, _, FileName, 1, 0, T)                                            \
    V(Name, _, PreferredExitFrozenState, 1, 0, T) /* chosen */              \
    V(Float, _, LastRenderTime, 1, 0, T) /* chosen */                       \
    BOOLS(                                                                  \
        B(bSpawnedActor, 0)                                                 \
        B(bNeverDormant, 0)                                                 \
        B(bDormantCheckSight, 0)                                            \
        B(bDormantByZone, 0)                                                \
        B(bDestroyWhenDormant, 0)                                           \
        B(bAskBeforeDormant, 0)                                             \
        B(bSpawnInitDone, 0)                                                \
        B(bIsGhost, 0) /* rendering names it bGhost */                      \
    )                                                                       \
    V(Int, _, AnimType, 1, 0, T)                                            \
    V(Object, UY3DMESHSTATE, Y3DOurMeshState, 1, 0, T)                      \
    BOOLS(                                                                  \
        B(bY3DPreRender, 0) /* chosen */                                    \
    )                                                                       \
    V(Int, _, ManagedIndex, 1, 0, T) /* chosen */                           \
    V(Float, _, ScriptCycles, 1, 0, T)                                      \
    V(Float, _, AveScriptCycles, 1, 0, T)                                   \
    V(Int, _, NumWarnings, 1, 0, T)                                         \
    V(Int, _, NumLogs, 1, 0, T)                                             \
    BOOLS(                                                                  \
        B(bDemoRecordingOnClient, 0)                                        \
        B(bNetCallReceived, 0) /* remote calls name it bReceivedNetCall */  \
    )                                                                       \
    V(Object, UTexture, FloorShadow, 1, 0, T) /* chosen */                  \
    V(Object, AActor, FloorShadowActor, 1, 0, T) /* chosen */               \
    V(Object, AActor, ShadowLightActor, 1, 0, T) /* chosen */               \
    V(Float, _, ShadowBrightness, 1, 0, T) /* chosen */                     \
    BOOLS(                                                                  \
        B(bCastMeshShadow, 0)                                               \
    )                                                                       \
    V(Int, _, HitSurface, 1, 0, T) /* chosen */                             \
    V(Object, UTexture, HitTexture, 1, 0, T) /* chosen */                   \
    V(Object, UTexture, FloorTexture, 1, 0, T)                              \
    V(Object, UZETH_MultiMesh, MultiMesh, 1, 0, T)                          \
    BOOLS(                                                                  \
        B(bPoolBit0, 0) /* chosen */                                        \
        B(bSingleAlphaPass, 0)                                              \
    )                                                                       \
    V(Struct, FVector, ColorFilter, 1, 0, T)                                \
    V(Float, _, MotionBlur, 1, 0, T) /* chosen */                           \
    BOOLS(                                                                  \
        B(bMultiTexture, 0)                                                 \
        B(bMultiTextureTwoEnviro, 0)                                        \
    )                                                                       \
    V(Object, UTexture, MultiTextureTwo, 1, 0, T) /* chosen */              \
    V(Byte, _, MultiTextureOneStyle, 1, 0, T) /* chosen */                  \
    V(Byte, _, MultiTextureTwoStyle, 1, 0, T) /* chosen */                  \
    V(Float, _, MultiTextureOneScaleGlow, 1, 0, T) /* chosen */             \
    V(Float, _, MultiTextureTwoScaleGlow, 1, 0, T) /* chosen */             \
    BOOLS(                                                                  \
        B(bMultiTextureOneUnlit, 0)                                         \
        B(bMultiTextureTwoUnlit, 0)                                         \
    )                                                                       \
    V(Byte, _, MultiTextureTwoFatness, 1, 0, T) /* chosen */                \
    V(Object, AZETH_Commander, AnimCommander, 1, 0, T) /* chosen */         \
    V(Object, AZETH_Commander, MoveCommander, 1, 0, T) /* chosen */         \
    V(Object, AActor, ActorList, 1, 0, T) /* chosen */                      \
    V(Object, AActor, EnemyList, 1, 0, T) /* chosen */                      \
    V(Class, URenderIterator, RenderIteratorClass, 1, 0, T) /* chosen */    \
    V(Object, URenderIterator, RenderInterface, 1, 0, T)                    \
    BOOLS(                                                                  \
        B(bDrawnFromCanvas, 0) /* chosen */                                 \
    )

// The seven probe-wand texts with which four classes (decorations, inventory, pawns and the
// game's probe-wand info) begin their own properties; each declares them itself.
#define VO_PROBEWAND_TEXTS(V)                                                                                  \
    V(Str, _, ProbewandName, 1, 0, T)                                                                          \
    V(Str, _, ProbewandBig1, 1, 0, T)                                                                          \
    V(Str, _, ProbewandBig2, 1, 0, T)                                                                          \
    V(Str, _, ProbewandSub1, 1, 0, T)                                                                          \
    V(Str, _, ProbewandSub2, 1, 0, T)                                                                          \
    V(Str, _, ProbewandSub3, 1, 0, T)                                                                          \
    V(Str, _, ScanString, 1, 0, T)

class FCollisionHashBase;
class UPackageMap;
struct FPropertyRetirement;
struct FCollisionHit;

// What a level tick runs: the clocks only, the actors driven by players, or everything.
enum ELevelTickType : int32_t
{
    TICKTYPE_TimeOnly = 0,
    TICKTYPE_PlayersOnly = 1,
    TICKTYPE_All = 2,
};

// Net roles (Role, RemoteRole): who holds the real actor. Native code compares them by number.
enum ENetRole : uint8_t
{
    ROLE_None = 0,
    ROLE_DumbProxy = 1,
    ROLE_SimulatedProxy = 2,
    ROLE_AutonomousProxy = 3, // a client's own pawn
    ROLE_Authority = 4,
};

// The level info's NetMode: what the program is to the network game. Compared by number too.
enum ENetMode : uint8_t
{
    NM_Standalone = 0,
    NM_DedicatedServer = 1,
    NM_ListenServer = 2,
    NM_Client = 3,
};

// The actor's physics byte: the physics mode. A value above PHYS_Swarm has no routine and acts
// as PHYS_None.
enum EPhysicsMode : uint8_t
{
    PHYS_None = 0,
    PHYS_Walking = 1,
    PHYS_Falling = 2,
    PHYS_Swimming = 3,
    PHYS_Flying = 4,
    PHYS_Rotating = 5,
    PHYS_Projectile = 6,
    PHYS_FrictionSlide = 7,
    PHYS_Interpolating = 8,
    PHYS_PathInterpolating = 9,
    PHYS_MoverKeys = 10,
    PHYS_SurfaceWalking = 11,
    PHYS_Trailing = 12,
    PHYS_Clamber = 13,
    PHYS_Ladder = 14,
    PHYS_Hanging = 15,
    PHYS_GeneratorParticles = 16,
    PHYS_FrictionlessFlying = 17,
    PHYS_Weather = 18,
    PHYS_Bubbles = 19,
    PHYS_Pulse = 20,
    PHYS_ChainSpark = 21,
    PHYS_Arc = 22,
    PHYS_RotatingYaw = 23,
    PHYS_RotatingPitch = 24,
    PHYS_Burst = 25,
    PHYS_Darting = 26,
    PHYS_ColourShift = 27,
    PHYS_BouncingStream = 28,
    PHYS_GlowGrow = 29,
    PHYS_Glow = 30,
    PHYS_Vortex = 31,
    PHYS_RunAlongFacing = 32,
    PHYS_FrameAnimation = 33,
    PHYS_LinearFade = 34,
    PHYS_SwimToDestination = 35,
    PHYS_GeneratorForces = 36,
    PHYS_SettleOnFloor = 37,
    PHYS_Game38 = 38,
    PHYS_Game39 = 39,
    PHYS_Game40 = 40,
    PHYS_Game41 = 41,
    PHYS_Flicker = 42,
    PHYS_SwirlTrail = 43,
    PHYS_Game44 = 44,
    PHYS_Game45 = 45,
    PHYS_SmokePullback = 46,
    PHYS_SwirlKick = 47,
    PHYS_Swirl = 48,
    PHYS_Smoke = 49,
    PHYS_Fire = 50,
    PHYS_Helix = 51,
    PHYS_Sink = 52,
    PHYS_Sparks = 53,
    PHYS_Swarm = 54,
};

// The parameter records of the events that native code sends to actors: none, or the other
// actor of a touch, bump, base or owner change.
struct FNoEventParms
{
};
VO_CLASS_SCHEMA_OF(FNoEventParms, VO_NO_PROPERTIES)

struct FActorEventParms
{
#define VO_PROPERTIES_FActorEventParms(V, B, BOOLS) V(Object, AActor, Other, 1, CPF_Parm, N)
    VO_PROPERTIES_FActorEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FActorEventParms)

// The events that carry the frame's time ("Tick", "PlayerInput", ...), and those that answer yes or no.
struct FDeltaEventParms
{
#define VO_PROPERTIES_FDeltaEventParms(V, B, BOOLS) V(Float, _, DeltaSeconds, 1, CPF_Parm, N)
    VO_PROPERTIES_FDeltaEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDeltaEventParms)

struct FBoolResultParms
{
#define VO_PROPERTIES_FBoolResultParms(V, B, BOOLS) BOOLS(B(ReturnValue, CPF_Parm | CPF_OutParm | CPF_ReturnParm))
    VO_PROPERTIES_FBoolResultParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FBoolResultParms)

// The events of the moving modes: a wall met, a landing, and a mode asked for, whose nonzero
// result says that the script changed the mode.
struct FHitWallParms
{
#define VO_PROPERTIES_FHitWallParms(V, B, BOOLS)                                                               \
    V(Struct, FVector, HitNormal, 1, CPF_Parm, N) V(Object, AActor, Wall, 1, CPF_Parm, N)
    VO_PROPERTIES_FHitWallParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FHitWallParms)

struct FLandedParms
{
#define VO_PROPERTIES_FLandedParms(V, B, BOOLS) V(Struct, FVector, HitNormal, 1, CPF_Parm, N)
    VO_PROPERTIES_FLandedParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FLandedParms)

struct FChangePhysicsParms
{
#define VO_PROPERTIES_FChangePhysicsParms(V, B, BOOLS)                                                         \
    V(Byte, _, NewPhysics, 1, CPF_Parm, N) V(Int, _, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FChangePhysicsParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FChangePhysicsParms)

// The events the route search asks of nodes and items, the pawn that searches as the argument:
// a node's extra cost, where a node sends the pawn instead, and how much an item is worth.
struct FSpecialCostParms
{
#define VO_PROPERTIES_FSpecialCostParms(V, B, BOOLS)                                                           \
    V(Object, APawn, Pawn, 1, CPF_Parm, N) V(Int, _, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FSpecialCostParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FSpecialCostParms)

struct FSpecialHandlingParms
{
#define VO_PROPERTIES_FSpecialHandlingParms(V, B, BOOLS)                                                       \
    V(Object, APawn, Pawn, 1, CPF_Parm, N)                                                                     \
    V(Object, AActor, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FSpecialHandlingParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FSpecialHandlingParms)

struct FBotDesireabilityParms
{
#define VO_PROPERTIES_FBotDesireabilityParms(V, B, BOOLS)                                                      \
    V(Object, APawn, Pawn, 1, CPF_Parm, N) V(Float, _, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FBotDesireabilityParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FBotDesireabilityParms)

// "EncroachingOn": whether the actor that is placed or moved refuses the place the other holds.
struct FEncroachingOnParms
{
#define VO_PROPERTIES_FEncroachingOnParms(V, B, BOOLS)                                                         \
    V(Object, AActor, Other, 1, CPF_Parm, N) BOOLS(B(ReturnValue, CPF_Parm | CPF_OutParm | CPF_ReturnParm))
    VO_PROPERTIES_FEncroachingOnParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FEncroachingOnParms)

// "Bump2": the actor run into, where, and the normal that faces the receiver.
struct FBump2Parms
{
#define VO_PROPERTIES_FBump2Parms(V, B, BOOLS)                                                                 \
    V(Object, AActor, Other, 1, CPF_Parm, N) V(Struct, FVector, HitLocation, 1, CPF_Parm, N)                   \
    V(Struct, FVector, HitNormal, 1, CPF_Parm, N)
    VO_PROPERTIES_FBump2Parms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FBump2Parms)

// The sound events: a sound played for a demo's viewers, one a client hears, a noise a pawn hears.
struct FDemoPlaySoundParms
{
#define VO_PROPERTIES_FDemoPlaySoundParms(V, B, BOOLS)                                                         \
    V(Object, USound, Sound, 1, CPF_Parm, N) V(Byte, _, Slot, 1, CPF_Parm, N) V(Float, _, Volume, 1, CPF_Parm, N) \
    BOOLS(B(bNoOverride, CPF_Parm)) V(Float, _, Radius, 1, CPF_Parm, N) V(Float, _, Pitch, 1, CPF_Parm, N)
    VO_PROPERTIES_FDemoPlaySoundParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FDemoPlaySoundParms)

struct FClientHearSoundParms
{
#define VO_PROPERTIES_FClientHearSoundParms(V, B, BOOLS)                                                       \
    V(Object, AActor, Actor, 1, CPF_Parm, N) V(Int, _, Id, 1, CPF_Parm, N) V(Object, USound, Sound, 1, CPF_Parm, N) \
    V(Struct, FVector, SoundLocation, 1, CPF_Parm, N) V(Struct, FVector, Parameters, 1, CPF_Parm, N)
    VO_PROPERTIES_FClientHearSoundParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FClientHearSoundParms)

struct FHearNoiseParms
{
#define VO_PROPERTIES_FHearNoiseParms(V, B, BOOLS)                                                             \
    V(Float, _, Loudness, 1, CPF_Parm, N) V(Object, AActor, NoiseMaker, 1, CPF_Parm, N)
    VO_PROPERTIES_FHearNoiseParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FHearNoiseParms)

// "Y3DAnimEnd": the animation group whose animation ended; "Y3DSpeechEvent": the mouth shape
// that lip sync sends a speaking actor.
struct FY3DAnimEndParms
{
#define VO_PROPERTIES_FY3DAnimEndParms(V, B, BOOLS) V(Name, _, GroupName, 1, CPF_Parm, N)
    VO_PROPERTIES_FY3DAnimEndParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FY3DAnimEndParms)

struct FY3DSpeechEventParms
{
#define VO_PROPERTIES_FY3DSpeechEventParms(V, B, BOOLS) V(Int, _, Shape, 1, CPF_Parm, N) V(Float, _, Weight, 1, CPF_Parm, N)
    VO_PROPERTIES_FY3DSpeechEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FY3DSpeechEventParms)

// "LogGameSpecial" of the stat log: an identifier and its value.
struct FLogGameSpecialParms
{
#define VO_PROPERTIES_FLogGameSpecialParms(V, B, BOOLS) V(Str, _, Identifier, 1, CPF_Parm, N) V(Str, _, Value, 1, CPF_Parm, N)
    VO_PROPERTIES_FLogGameSpecialParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FLogGameSpecialParms)

// An actor's class constructor keeps every field as the object system wrote it from the class
// defaults (VoClassSchema.h). No script of an actor runs before its level has begun play: every
// event native code sends goes through CallEvent, which drops it until then.
class AActor : public UObject
{
    DECLARE_CLASS(AActor, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AActor)

    // Drops the event until the level info has bPlayBegun.
    void CallEvent(UFunction* Function, void* Parms) override;
    void PostLoad() override;
    // Releases the rendering object first.
    void Destroy() override;
    UBOOL IsBeingDeleted() override;
    // One tick of the actor's state code: the latent action's poll, then statements until
    // the code stops, waits again or the actor is destroyed (VoActorStateCode.cpp).
    void RunStateCode(float DeltaSeconds) override;
    // 1 when a replicated call is sent to the other side (or recorded for a demo, or dropped)
    // instead of running here (Net/VoActorRemoteCall.cpp).
    int32_t TryRemoteCall(UFunction* Function, void* Parms, FFrame* Stack) override;
    // The object's frame, then the checks that the actor stands in its level.
    void CreateStateFrame() override;
    // In the editor, the actor's lighting must be rebuilt.
    void PostEditChange() override;
    void NoteScriptWarning(const char* Text, FName Event) override;
    void NoteScriptLog(const char* Text, FName Event) override;
    // The actor's answer to "SpecialHandling" for the pawn: where the pawn should go instead
    // of here (None before play begins).
    AActor* CallSpecialHandling(APawn* Pawn);

    // The actor's own operations, in the order of its virtual table.
    // The net field indices of the replicated properties that changed since Recent was sent,
    // written at Out; the end of what was written.
    virtual int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                              UPackageMap* Map);
    // How urgently the actor is sent, Time seconds after its last update.
    virtual float ComputeNetPriority(uint8_t* Recent, float Time, float Lag);
    // The light's reach: 25 units per step of LightRadius, plus one step.
    virtual float LightRadiusInUnits();
    // One frame of the actor; 0 when it waits for its owner to tick first.
    virtual int32_t Tick(float DeltaSeconds, ELevelTickType TickType);
    // The key-frame operations of movers; an actor has no keys.
    virtual void EditorMoved();
    virtual void ClearSavedKeyState();
    virtual void ReturnToCurrentKey();
    virtual void RememberBasePosition();
    // Around the store of replicated values that arrived from the server.
    virtual void SnapshotForNetReceive();
    virtual void ApplyNetReceive();
    // MultiSkins[Index], or null for an index outside 0..7.
    virtual UTexture* GetSkin(int32_t Index);
    // The frame that takes world coordinates into the actor's own, and the one back.
    virtual FCoords WorldToLocalCoords();
    virtual FCoords LocalToWorldCoords();
    // One tick of physics: the routine of the mode, the rotation of the turning modes, then
    // one pending touch (Physics/Modes/VoActorPhysics.cpp).
    virtual void PerformPhysics(float DeltaSeconds);

    // Whether the pawn Player sees this actor as a player sees: through its camera, else within
    // its view cone and sight distance (Physics/AI/VoPawnSight.cpp).
    UBOOL IsSeenByPlayer(APawn* Player);

    // Records a replicated call into the level's demo when its condition holds.
    void RecordRemoteCallInDemo(UFunction* Function, void* Parms, FFrame* Stack);

    // The localised properties of the actor's class chain, and those its own texts name.
    void LocalizeClassProperties();
    void LocalizeOwnProperties();

    // The shape the actor collides with: its brush, else its mesh, else the default primitive of
    // its level's engine; null when it has none of them (no level, or a level without an engine,
    // as in tools and tests), and such an actor collides with nothing.
    UPrimitive* GetPrimitive();
    // A brush that may move: it has a brush model and is not static.
    UBOOL IsMovingBrush() const;
    // The collision hash of the actor's level; null without a level or while its actor
    // collision is off.
    FCollisionHashBase* GetLevelHash();

    // Touching (VoActorTouch.cpp). Other joins this actor's four slots and gets "Touch";
    // false when the event's script ended the touch again. A full list that cannot be pruned
    // leaves Other out and still answers true.
    UBOOL AddTouching(AActor* Other);
    // Both directions; the second only when the first answered true.
    void TouchEachOther(AActor* Other);
    // Ends the touch both ways; SuppressFirstEvent spares this actor its "UnTouch".
    void SeparateTouching(AActor* Other, UBOOL SuppressFirstEvent);
    // Strict overlap of the two cylinders; never for a brush with a model, nor with the level.
    UBOOL CollisionCylindersOverlap(const AActor* Other) const;
    void EventBump(AActor* Other);
    // Whether Other stops this actor's moves (VoActorBlocking.cpp).
    UBOOL IsBlockedBy(const AActor* Other) const;
    // Moves by Delta, sliding along up to two walls; the first move's result (VoActorMoveSmooth.cpp).
    int32_t MoveSmooth(FVector Delta);
    // Changes the physics mode and, for the floor modes, the base: NewFloor, or what stands
    // within 8 units below (VoActorPhysicsMode.cpp).
    void SetPhysics(uint8_t NewPhysics, AActor* NewFloor = nullptr);
    // Takes as base whatever stands within 8 units below, or none.
    void FindBaseBelow();
    // Rewrites Delta for a slide after a second wall.
    static void AdjustForSecondWall(const FVector& DesiredDir, FVector& Delta, const FVector& HitNormal,
                                    const FVector& OldHitNormal, float HitTime);

    // What the moving modes share (Physics/Modes/VoPhysicsWalls.cpp, VoPhysicsLanding.cpp,
    // VoPhysicsEvents.cpp, VoRefineHitNode.cpp). "HitWall" when a wall matters to this actor;
    // a walking pawn's HitNormal loses its Z.
    void NotifyHitWall(FVector& HitNormal, AActor* Wall);
    // The end of a fall on a floor: launched, nudged off an edge, slid off, or landed.
    void HandleLanding(const FVector& HitNormal, AActor* HitActor, float RemainingTime, int32_t Iterations);
    // The BSP node of a hit narrowed to the one whose polygon reaches the box around Center.
    void RefineHitNode(FCollisionHit& Hit, const FVector& Center, float HalfWidth, float HalfHeight);
    // Whether the node's polygon reaches into the box given in Frame's axes around Center.
    UBOOL NodeOverlapsBox(int32_t Node, const FCoords& Frame, const FVector& Center, float HalfY, float HalfZ,
                          float Behind);
    // The events of mode changes; "ChangePhysics" answers nonzero when the script changed the mode.
    int32_t EventChangePhysics(uint8_t NewPhysics);
    void EventFalling();
    void EventLanded(const FVector& HitNormal);

    // Rotation (Physics/Modes/VoActorRotation.cpp). One axis turned from Current toward Desired by
    // Step as bFixedRotationDir and bRotateToDesired say; in 0..65535.
    int32_t RotateAxis(int32_t Current, int32_t Desired, int32_t Step) const;
    // The turn of PHYS_Rotating: every axis at its RotationRate.
    void UpdateRotation(float DeltaTime);
    void EventEndedRotation();

    // The routines of the physics modes; Iterations counts the moves already made this tick.
    void PhysicsFalling(float DeltaTime, int32_t Iterations);
    void PhysicsProjectile(float DeltaTime, int32_t Iterations);
    void PhysicsFrictionSlide(float DeltaTime, int32_t Iterations);
    // Travel along a chain of points (Physics/Movers/VoPhysicsInterpolating.cpp): mode 8 follows
    // AInterpolationPoint actors, mode 9 AZETH_InterpolationPoint actors.
    void PhysicsInterpolating(float DeltaTime);
    void PhysicsPathInterpolating(float DeltaTime);
    // A mover's travel to its key (Physics/Movers/VoPhysicsMoverKeys.cpp); other actors stay put.
    void PhysicsMoverKeys(float DeltaTime);
    void PhysicsTrailing();
    void PhysicsFrictionlessFlying(float DeltaTime, int32_t Iterations);
    // The effects' modes: they move the elements of the actor's MultiMesh pool, or the actor.
    void PhysicsGeneratorParticles(float DeltaTime);
    void PhysicsWeather(float DeltaTime);
    void PhysicsBubbles(float DeltaTime);
    void PhysicsPulse(float DeltaTime);
    void PhysicsChainSpark(float DeltaTime);
    void PhysicsArc(float DeltaTime);
    void PhysicsBurst(float DeltaTime);
    void PhysicsDarting(float DeltaTime);
    void PhysicsColourShift(float DeltaTime);
    void PhysicsBouncingStream(float DeltaTime);
    void PhysicsGlowGrow(float DeltaTime);
    void PhysicsGlow(float DeltaTime);
    void PhysicsVortex(float DeltaTime);
    void PhysicsFrameAnimation(float DeltaTime);
    void PhysicsLinearFade(float DeltaTime);
    void PhysicsGeneratorForces(float DeltaTime);
    void PhysicsSettleOnFloor(float DeltaTime);
    void PhysicsGame38(float DeltaTime);
    void PhysicsGame40(float DeltaTime);
    void PhysicsGame41(float DeltaTime);
    void PhysicsFlicker(float DeltaTime);
    void PhysicsSwirlTrail(float DeltaTime);
    void PhysicsGame44(float DeltaTime);
    void PhysicsGame45(float DeltaTime);
    void PhysicsSmokePullback(float DeltaTime);
    void PhysicsSwirlKick(float DeltaTime);
    void PhysicsSwirl(float DeltaTime);
    void PhysicsSmoke(float DeltaTime);
    void PhysicsFire(float DeltaTime);
    void PhysicsHelix(float DeltaTime);
    void PhysicsSink(float DeltaTime);
    void PhysicsSparks(float DeltaTime);
    void PhysicsSwarm(float DeltaTime);

    // Bases and owners (VoActorBase.cpp). A base that would close a loop is refused.
    // Whether Target is met walking from Start along Link (&AActor::Owner or &AActor::Base);
    // a loop in the chain (from a package, or made by SetOwner) ends the walk with a warning.
    static UBOOL ChainReaches(AActor* Start, const AActor* Target, AActor* AActor::*Link, const char* ChainName);
    void SetBase(AActor* NewBase, UBOOL bNotifyActor);
    void SetOwner(AActor* NewOwner);
    // Collision changes that keep the level's hash in step (VoActorCollision.cpp).
    void SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers);
    void SetCollisionSize(float NewRadius, float NewHeight);
    // A new cylinder that must fit where the actor stands, for actors that collide with the
    // world: 1 when the actor has the new size, else 0 with the old one. bKeepBottom raises the
    // actor by its growth, bKeepTop lowers it; with bFindSpot the level may move it to room
    // nearby. A static actor is never resized.
    UBOOL ResizeCollision(float NewRadius, float NewHeight, UBOOL bKeepBottom, UBOOL bFindSpot, UBOOL bKeepTop);
};
VO_CLASS_SCHEMA(AActor)
