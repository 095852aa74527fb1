// The Engine package's classes: every class name, and the list of the classes declared so far
// with their registration records.
//
// VO_ENGINE_CLASSES lists each declared class once: C(Class, Super, ClassFlags, Within,
// Config, StaticConstructor), where StaticConstructor is Default (the empty one of UObject),
// Own (the class's own) or Empty (an empty one of the class's own). A class joins the package by a line here and its declaration with
// its property list (VoClassSchema.h) in the header of its family.
#pragma once

#include <cstdint>

// Names the classes of the Engine package and describes it in three macro lists: classes, mirrored
// script structures, and script functions with their parameter structs. Each list takes another
// macro and applies it to every row, so one list can yield declarations, records or registration
// code without the rows being written twice. The extern tables at the end carry the resulting
// records as plain arrays, each paired with a count. Registration works from those arrays, while
// other headers need just the forward declarations to hold pointers to classes whose definitions
// they have not seen.
class UClass;
// An incomplete type is enough here, because the header only declares pointers to it and an extern
// array of unknown bound. Code that indexes GEngineClassSchemas or reads a record needs the full
// definition first; the same holds for FFunctionSchema below.
struct FClassSchema;
struct FFunctionSchema;

// Every class of the package, so that property lists can refer to classes declared later.
class AActor;
class ABrush;
class AButtonMarker;
// Derives from APlayerPawn, so its chain is ACamera, APlayerPawn, APawn, AActor. A test for player
// pawns by class therefore accepts a camera too; code that wants real players must tell the two
// apart.
class ACamera;
// Sits under ADecoration and not under APawn, so a pawn pointer can't refer to a carcass, and the
// events bound on APawn don't exist for it.
class ACarcass;
class ADecal;
class ADecoration;
class AEffects;
// Owns six rows of the function list: InitGame, PreLogin, Login, PostLogin, AcceptInventory and
// DetailChange. The game engine's SpawnGameInfo chooses which subclass a server's level gets, so
// native code should rely on what is declared at this level.
class AGameInfo;
// Its row writes CLASS_ReplicationList and CLASS_Config although its superclass AReplicationInfo
// has 0. Each row states the flags of its own class, so a flag needed on a subclass has to be
// written there.
class AGameReplicationInfo;
class AHUD;
class AInfo;
// One of two actor classes whose rows carry CLASS_NeverSaved; the other is AZETH_Tangent. The
// remaining actor rows leave the flag out.
class AInternetInfo;
// AZETH_InterpolationPoint is a sibling of this class, not a subclass: both derive directly from
// AKeypoint. A search for one kind doesn't find the other, and a cast between them is invalid.
class AInterpolationPoint;
// The function list spells its event BotDesireability. The row names a script function, so that
// spelling is part of the binding and can't be tidied on the native side alone.
class AInventory;
class AInventorySpot;
class AKeypoint;
// Derives from AZoneInfo, so a pointer to a zone may in fact point to the level info. Code that
// must treat real zones differently has to check for this case. ServerTravel is bound here and not
// on AZoneInfo.
class ALevelInfo;
class ALiftCenter;
class ALiftExit;
class ALight;
class AMenu;
// Extends ABrush and carries CLASS_ReplicationList in its row, which ABrush does not. Code that
// handles brushes through an ABrush pointer meets movers as well.
class AMover;
class AMutator;
// Ten classes in the list derive directly from it, and AZETH_PlayerStart follows through
// APlayerStart. SpecialCost is the one event bound at this level; Touch and the other general
// events come from AActor.
class ANavigationPoint;
class APathNode;
// Base of both the player and the non-player branch. Events bound here, such as HearNoise,
// LongFall and PainTimer, hold for each branch, while PlayerTick and PlayerInput start at
// APlayerPawn, so calling those needs the narrower type.
class APawn;
// Has PostRender in common with UConsole: the function list holds one row for each, both with
// FCanvasEventParms. A function is therefore identified by its class together with its name, not
// by the name alone.
class APlayerPawn;
class APlayerReplicationInfo;
class APlayerStart;
class AProjectile;
class AReplicationInfo;
class ASavedMove;
class AScout;
class ASkyZoneInfo;
class ASpecialEvent;
class AStatLog;
class AStatLogFile;
class ATeleporter;
class ATimeDemo;
class ATrigger;
// A light, not a trigger: it derives from ALight, and a loop over ATriggers actors passes it by.
class ATriggerLight;
// Belongs to the navigation points, like AButtonMarker, and not to the ATriggers family, so
// trigger code can't reach it by class.
class ATriggerMarker;
// The plural name is the base and the singular ATrigger is derived from it, beside ASpecialEvent.
// Taking ATrigger where the whole family is meant leaves ASpecialEvent out.
class ATriggers;
class AWarpZoneInfo;
// Shares no base below AActor with AWarpZoneInfo: the marker is a navigation point, the info is a
// zone. The two can't stand in for each other.
class AWarpZoneMarker;
class AWeapon;
// Derives from AProjectile although its name suggests an effect. Code that visits projectiles
// meets it, and code that visits AEffects does not.
class AZETH_BeamFX;
// Derives directly from AActor, unlike ACamera, which is a player pawn. It has none of the pawn or
// player events, so the two camera classes are not interchangeable.
class AZETH_Camera;
class AZETH_ChainSpark;
class AZETH_Commander;
class AZETH_Dialog;
// Its superclass is AZETH_Engine, not AZETH_Dialog, so it inherits nothing from the dialog class
// and can't be passed where one is expected.
class AZETH_DialogInput;
// Derives from AZETH_Spline, so anything that accepts a spline accepts a director too.
class AZETH_Director;
class AZETH_Document;
class AZETH_EXP_Smoke;
// An actor, with no relation to UEngine or UGameEngine. It is the base of AZETH_DialogInput,
// AZETH_RenderConstraint and AZETH_Tangent, so a field added here changes the layout of all three.
class AZETH_Engine;
class AZETH_Generator;
class AZETH_Hud;
class AZETH_InterpolationPoint;
class AZETH_NavigationAssist;
// Reaches AEffects through AZETH_Sprite, as AZETH_EXP_Smoke does. A change to AZETH_Sprite's
// fields moves the fields of both.
class AZETH_Particle;
class AZETH_Pawn;
// Derives from APlayerPawn and not from AZETH_Pawn, so the nearest class the two share is APawn. A
// member wanted by both has to live there or be declared twice. ChestZoneChange is bound here,
// whereas the head and foot zone events are bound on APawn.
class AZETH_PlayerPawn;
class AZETH_PlayerStart;
class AZETH_ProbewandInfo;
class AZETH_RenderConstraint;
class AZETH_Sparks;
class AZETH_Spline;
class AZETH_Sprite;
class AZETH_Tangent;
// Declares the script structure that FWeatherBlock mirrors, which is why VO_ENGINE_STRUCTS names
// it as that structure's owner.
class AZETH_Weather;
class AZoneInfo;
// The lower-case letters belong to the name. C++ compares identifiers by case, so this
// declaration, the class list row and the definition must all keep the same spelling.
class Alocationid;
// Like UControlChannel and UFileChannel it has Own in its row, while their abstract base UChannel
// has Default. Each of the three must therefore define its own StaticConstructor.
class UActorChannel;
// Abstract, so InitAudio has to create a concrete subclass, the one that the configuration names.
// Its row lacks CLASS_NeverSaved, which URenderBase and UNetDriver carry.
class UAudioSubsystem;
class UBitmap;
// One of five classes with CLASS_NoLinkerCheck, together with UBspSurfs, UPolys, UVectors and
// UVerts. The flag stands on each row separately, so a further class of this kind must state it
// too.
class UBspNodes;
class UBspSurfs;
class UCanvas;
class UChannel;
// Its row comes before UViewport's, whose Within column refers to it. Keep that order when moving
// rows.
class UClient;
// Six functions are bound on it, among them KeyEvent and KeyType, through which the engine offers
// input to the console first. Its Tick row is separate from AActor's, because a console is a
// UObject and inherits no actor events.
class UConsole;
class UControlChannel;
class UDemoPlayPendingLevel;
// Marked Empty, so it supplies an empty StaticConstructor of its own. Without that, the name would
// resolve to an inherited one.
class UDemoRecConnection;
class UDemoRecDriver;
class UEngine;
class UFileChannel;
class UFliTexture;
class UFont;
class UGameEngine;
// The one row whose Config column is User; all the others have System. Its settings are thus kept
// apart from the rest of the engine's configuration, and its row is also one of the two marked
// Empty.
class UInput;
// The game engine holds two of these at once, GLevel for the current level and GEntry for the
// entry level. Code given a ULevel can't assume that it is the one being played.
class ULevel;
class ULevelBase;
class ULevelSummary;
class ULodMesh;
class UMesh;
class UModel;
class UMusic;
// Derives from UPlayer, as UViewport does. A UPlayer pointer may therefore be a network connection
// without a window, and code must check the class before treating it as a viewport.
class UNetConnection;
class UNetDriver;
class UNetPendingLevel;
// Its superclass UPackageMap is not a class of this package, so it has no row here and must be
// declared before this class is defined. UServerCommandlet stands in the same position with
// UCommandlet.
class UPackageMapLevel;
class UPalette;
// Abstract: what GPendingLevel points to is an object of a subclass, for which the list offers
// UNetPendingLevel and UDemoPlayPendingLevel. Those two rows carry CLASS_NeverSaved, this one does
// not.
class UPendingLevel;
class UPlayer;
class UPolys;
// Base of UMesh and UModel, and through UMesh of ULodMesh. Its row has no CLASS_Abstract, unlike
// UBitmap's or ULevelBase's.
class UPrimitive;
class URenderBase;
class URenderDevice;
class URenderIterator;
// Its row has flags 0, while its superclass UTexture and its sibling UFliTexture both have
// CLASS_TolerateMissing. Don't take the texture family to be uniform in this.
class UScriptedTexture;
class UServerCommandlet;
class USound;
class UTexture;
class UVectors;
class UVerts;
// The one row whose Within column is not UObject: it names UClient, so a viewport belongs inside a
// client. Creating one needs the client to exist already.
class UViewport;
class UY3DFLIC;
class UY3DMESHSTATE;
// Derives from UObject, although its row and that of UZETH_MultiMesh stand in the middle of the
// actor rows. Position in the list says nothing about the branch a class belongs to.
class UZETH_DllObject;
class UZETH_MultiMesh;

// Rows stand so that a superclass of this package comes before its subclasses, for example UPlayer
// before UViewport; a new row should keep to that. Every row but the last ends in a backslash, so
// appending a class means adding one to the row that was last. A line comment inside the list
// would swallow the rows after it, since lines are joined before comments are removed. Flags
// joined with | pass as one argument because they contain no comma.
#define VO_ENGINE_CLASSES(C)                                                                                     \
    C(AActor, UObject, CLASS_ReplicationList, UObject, System, Default)                                          \
    C(AInfo, AActor, 0, UObject, System, Default)                                                                \
    C(AGameInfo, AInfo, CLASS_Config, UObject, System, Default)                                                  \
    C(AMutator, AInfo, 0, UObject, System, Default)                                                              \
    C(AReplicationInfo, AInfo, 0, UObject, System, Default)                                                      \
    C(AGameReplicationInfo, AReplicationInfo, CLASS_ReplicationList | CLASS_Config, UObject, System, Default)    \
    C(APlayerReplicationInfo, AReplicationInfo, CLASS_ReplicationList, UObject, System, Default)                 \
    C(ASavedMove, AInfo, 0, UObject, System, Default)                                                            \
    C(AStatLog, AInfo, CLASS_Config, UObject, System, Default)                                                   \
    C(AStatLogFile, AStatLog, CLASS_Config, UObject, System, Default)                                            \
    C(ATimeDemo, AInfo, 0, UObject, System, Default)                                                             \
    C(AZoneInfo, AInfo, CLASS_ReplicationList, UObject, System, Default)                                         \
    C(ALevelInfo, AZoneInfo, 0, UObject, System, Default)                                                        \
    C(AWarpZoneInfo, AZoneInfo, 0, UObject, System, Default)                                                     \
    C(ULevelSummary, UObject, 0, UObject, System, Default)                                                       \
    C(ABrush, AActor, 0, UObject, System, Default)                                                               \
    C(AMover, ABrush, CLASS_ReplicationList, UObject, System, Default)                                           \
    C(APawn, AActor, CLASS_ReplicationList | CLASS_Config, UObject, System, Default)                             \
    C(APlayerPawn, APawn, CLASS_ReplicationList | CLASS_Config, UObject, System, Default)                        \
    C(AZETH_Pawn, APawn, CLASS_Config, UObject, System, Default)                                                 \
    C(AZETH_PlayerPawn, APlayerPawn, CLASS_Config, UObject, System, Default)                                     \
    C(ANavigationPoint, AActor, 0, UObject, System, Default)                                                     \
    C(AInventorySpot, ANavigationPoint, 0, UObject, System, Default)                                             \
    C(ALiftCenter, ANavigationPoint, 0, UObject, System, Default)                                                \
    C(ALiftExit, ANavigationPoint, 0, UObject, System, Default)                                                  \
    C(APlayerStart, ANavigationPoint, 0, UObject, System, Default)                                               \
    C(AZETH_PlayerStart, APlayerStart, 0, UObject, System, Default)                                              \
    C(ATeleporter, ANavigationPoint, 0, UObject, System, Default)                                                \
    C(AWarpZoneMarker, ANavigationPoint, 0, UObject, System, Default)                                            \
    C(AZETH_NavigationAssist, ANavigationPoint, 0, UObject, System, Default)                                     \
    C(AInventory, AActor, CLASS_ReplicationList, UObject, System, Default)                                       \
    C(AWeapon, AInventory, 0, UObject, System, Default)                                                          \
    C(ADecoration, AActor, 0, UObject, System, Default)                                                          \
    C(ACarcass, ADecoration, 0, UObject, System, Default)                                                        \
    C(AProjectile, AActor, 0, UObject, System, Default)                                                          \
    C(AZETH_BeamFX, AProjectile, 0, UObject, System, Default)                                                    \
    C(AEffects, AActor, 0, UObject, System, Default)                                                             \
    C(AZETH_ChainSpark, AEffects, 0, UObject, System, Default)                                                   \
    C(AZETH_Generator, AEffects, 0, UObject, System, Default)                                                    \
    C(AZETH_Sparks, AEffects, 0, UObject, System, Default)                                                       \
    C(AZETH_Sprite, AEffects, 0, UObject, System, Default)                                                       \
    C(AZETH_EXP_Smoke, AZETH_Sprite, 0, UObject, System, Default)                                                \
    C(AZETH_Weather, AEffects, 0, UObject, System, Default)                                                      \
    C(ADecal, AActor, 0, UObject, System, Default)                                                               \
    C(UZETH_DllObject, UObject, 0, UObject, System, Default)                                                     \
    C(UZETH_MultiMesh, UZETH_DllObject, 0, UObject, System, Default)                                             \
    C(AKeypoint, AActor, 0, UObject, System, Default)                                                            \
    C(AInterpolationPoint, AKeypoint, 0, UObject, System, Default)                                               \
    C(AZETH_InterpolationPoint, AKeypoint, 0, UObject, System, Default)                                          \
    C(Alocationid, AKeypoint, 0, UObject, System, Default)                                                       \
    C(ALight, AActor, 0, UObject, System, Default)                                                               \
    C(ATriggerLight, ALight, 0, UObject, System, Default)                                                        \
    C(ATriggers, AActor, 0, UObject, System, Default)                                                            \
    C(ATrigger, ATriggers, 0, UObject, System, Default)                                                          \
    C(ASpecialEvent, ATriggers, 0, UObject, System, Default)                                                     \
    C(AHUD, AActor, CLASS_Config, UObject, System, Default)                                                      \
    C(AZETH_Hud, AHUD, CLASS_Config, UObject, System, Default)                                                   \
    C(AMenu, AActor, 0, UObject, System, Default)                                                                \
    C(AZETH_Camera, AActor, 0, UObject, System, Default)                                                         \
    C(AZETH_Commander, AActor, 0, UObject, System, Default)                                                      \
    C(AZETH_Spline, AActor, 0, UObject, System, Default)                                                         \
    C(AZETH_Director, AZETH_Spline, 0, UObject, System, Default)                                                 \
    C(AZETH_Dialog, AActor, 0, UObject, System, Default)                                                         \
    C(AZETH_Engine, AActor, 0, UObject, System, Default)                                                         \
    C(AZETH_DialogInput, AZETH_Engine, 0, UObject, System, Default)                                              \
    C(AZETH_Document, AActor, 0, UObject, System, Default)                                                       \
    C(AZETH_ProbewandInfo, AActor, 0, UObject, System, Default)                                                  \
    C(AButtonMarker, ANavigationPoint, 0, UObject, System, Default)                                              \
    C(APathNode, ANavigationPoint, 0, UObject, System, Default)                                                  \
    C(ATriggerMarker, ANavigationPoint, 0, UObject, System, Default)                                             \
    C(ACamera, APlayerPawn, CLASS_Config, UObject, System, Default)                                              \
    C(AScout, APawn, CLASS_Config, UObject, System, Default)                                                     \
    C(AInternetInfo, AInfo, CLASS_NeverSaved, UObject, System, Default)                                          \
    C(ASkyZoneInfo, AZoneInfo, 0, UObject, System, Default)                                                      \
    C(AZETH_Particle, AZETH_Sprite, 0, UObject, System, Default)                                                 \
    C(AZETH_RenderConstraint, AZETH_Engine, 0, UObject, System, Default)                                         \
    C(AZETH_Tangent, AZETH_Engine, CLASS_NeverSaved, UObject, System, Default)                                   \
    C(UBitmap, UObject, CLASS_Abstract, UObject, System, Default)                                                \
    C(UTexture, UBitmap, CLASS_TolerateMissing, UObject, System, Default)                                        \
    C(UFliTexture, UTexture, CLASS_TolerateMissing, UObject, System, Default)                                    \
    C(UScriptedTexture, UTexture, 0, UObject, System, Default)                                                   \
    C(UPalette, UObject, CLASS_TolerateMissing, UObject, System, Default)                                        \
    C(UFont, UObject, 0, UObject, System, Default)                                                               \
    C(USound, UObject, CLASS_TolerateMissing, UObject, System, Default)                                          \
    C(UMusic, UObject, CLASS_TolerateMissing, UObject, System, Default)                                          \
    C(UPrimitive, UObject, 0, UObject, System, Default)                                                          \
    C(UMesh, UPrimitive, 0, UObject, System, Default)                                                            \
    C(ULodMesh, UMesh, 0, UObject, System, Default)                                                              \
    C(UModel, UPrimitive, 0, UObject, System, Default)                                                           \
    C(UBspNodes, UObject, CLASS_NoLinkerCheck, UObject, System, Default)                                         \
    C(UBspSurfs, UObject, CLASS_NoLinkerCheck, UObject, System, Default)                                         \
    C(UPolys, UObject, CLASS_NoLinkerCheck, UObject, System, Default)                                            \
    C(UVectors, UObject, CLASS_NoLinkerCheck, UObject, System, Default)                                          \
    C(UVerts, UObject, CLASS_NoLinkerCheck, UObject, System, Default)                                            \
    C(UY3DFLIC, UObject, 0, UObject, System, Default)                                                            \
    C(UY3DMESHSTATE, UObject, 0, UObject, System, Default)                                                       \
    C(URenderIterator, UObject, 0, UObject, System, Default)                                                     \
    C(ULevelBase, UObject, CLASS_Abstract, UObject, System, Default)                                             \
    C(ULevel, ULevelBase, 0, UObject, System, Default)                                                           \
    C(UEngine, USubsystem, CLASS_Abstract | CLASS_Config | CLASS_NeverSaved, UObject, System, Own)               \
    C(UGameEngine, UEngine, CLASS_Config | CLASS_NeverSaved, UObject, System, Own)                               \
    C(UAudioSubsystem, USubsystem, CLASS_Abstract | CLASS_Config, UObject, System, Default)                      \
    C(UInput, USubsystem, CLASS_Config | CLASS_NeverSaved, UObject, User, Empty)                                 \
    C(URenderBase, USubsystem, CLASS_Abstract | CLASS_Config | CLASS_NeverSaved, UObject, System, Default)       \
    C(URenderDevice, USubsystem, CLASS_Abstract | CLASS_Config, UObject, System, Own)                            \
    C(UClient, UObject, CLASS_Abstract | CLASS_Config, UObject, System, Own)                                     \
    C(UPlayer, UObject, CLASS_Abstract | CLASS_Config | CLASS_NeverSaved, UObject, System, Default)              \
    C(UViewport, UPlayer, CLASS_Abstract | CLASS_NeverSaved, UClient, System, Default)                           \
    C(UCanvas, UObject, CLASS_NeverSaved, UObject, System, Default)                                              \
    C(UConsole, UObject, CLASS_NeverSaved, UObject, System, Default)                                             \
    C(UChannel, UObject, CLASS_Abstract | CLASS_NeverSaved, UObject, System, Default)                            \
    C(UActorChannel, UChannel, CLASS_NeverSaved, UObject, System, Own)                                           \
    C(UControlChannel, UChannel, CLASS_NeverSaved, UObject, System, Own)                                         \
    C(UFileChannel, UChannel, CLASS_NeverSaved, UObject, System, Own)                                            \
    C(UPendingLevel, UObject, CLASS_Abstract, UObject, System, Default)                                          \
    C(UDemoPlayPendingLevel, UPendingLevel, CLASS_NeverSaved, UObject, System, Default)                          \
    C(UNetPendingLevel, UPendingLevel, CLASS_NeverSaved, UObject, System, Default)                               \
    C(UNetConnection, UPlayer, CLASS_Abstract | CLASS_Config | CLASS_NeverSaved, UObject, System, Default)       \
    C(UDemoRecConnection, UNetConnection, CLASS_Config | CLASS_NeverSaved, UObject, System, Empty)               \
    C(UNetDriver, USubsystem, CLASS_Abstract | CLASS_Config | CLASS_NeverSaved, UObject, System, Own)            \
    C(UDemoRecDriver, UNetDriver, CLASS_Config | CLASS_NeverSaved, UObject, System, Own)                         \
    C(UPackageMapLevel, UPackageMap, CLASS_NeverSaved, UObject, System, Default)                                 \
    C(UServerCommandlet, UCommandlet, CLASS_NeverSaved, UObject, System, Own)

// The script structures of the package that native structs mirror: S(Struct, OwnerClass).
#define VO_ENGINE_STRUCTS(S) S(FPointRegion, AActor) S(FTravelURL, UGameEngine) S(FWeatherBlock, AZETH_Weather)

// The package's script functions that native code binds or calls (see FFunctionSchema).
#define VO_ENGINE_FUNCTIONS(F)                                                                                   \
    F(AActor, Touch, 0, 0, FActorEventParms)                                                                     \
    F(AActor, UnTouch, 0, 0, FActorEventParms)                                                                   \
    F(AActor, Bump, 0, 0, FActorEventParms)                                                                      \
    F(AActor, Attach, 0, 0, FActorEventParms)                                                                    \
    F(AActor, Detach, 0, 0, FActorEventParms)                                                                    \
    F(AActor, BaseChange, 0, 0, FNoEventParms)                                                                   \
    F(AActor, LostChild, 0, 0, FActorEventParms)                                                                 \
    F(AActor, GainedChild, 0, 0, FActorEventParms)                                                               \
    F(APlayerPawn, Possess, 0, 0, FNoEventParms)                                                                 \
    F(AActor, SetInitialState, 0, 0, FNoEventParms)                                                             \
    F(AActor, Spawned, 0, 0, FNoEventParms)                                                                      \
    F(AActor, PreBeginPlay, 0, 0, FNoEventParms)                                                                 \
    F(AActor, BeginPlay, 0, 0, FNoEventParms)                                                                    \
    F(AActor, PostBeginPlay, 0, 0, FNoEventParms)                                                                \
    F(AActor, Destroyed, 0, 0, FNoEventParms)                                                                    \
    F(AActor, TravelPreAccept, 0, 0, FNoEventParms)                                                              \
    F(AActor, TravelPostAccept, 0, 0, FNoEventParms)                                                             \
    F(AGameInfo, Login, 0, 0, FGameLoginParms)                                                                   \
    F(AGameInfo, PreLogin, 0, 0, FGamePreLoginParms)                                                             \
    F(AGameInfo, AcceptInventory, 0, 0, FActorEventParms)                                                        \
    F(AGameInfo, PostLogin, 0, 0, FActorEventParms)                                                              \
    F(AGameInfo, DetailChange, 0, 0, FNoEventParms)                                                              \
    F(AActor, Tick, 0, 0, FDeltaEventParms)                                                                      \
    F(AActor, Timer, 0, 0, FNoEventParms)                                                                        \
    F(AActor, AnimEnd, 0, 0, FNoEventParms)                                                                      \
    F(AActor, Expired, 0, 0, FNoEventParms)                                                                      \
    F(AActor, CanIShutYouDown, 0, 0, FBoolResultParms)                                                           \
    F(AActor, ZoneChange, 0, 0, FActorEventParms)                                                                \
    F(AActor, ActorEntered, 0, 0, FActorEventParms)                                                              \
    F(AActor, ActorLeaving, 0, 0, FActorEventParms)                                                              \
    F(APawn, HeadZoneChange, 0, 0, FActorEventParms)                                                             \
    F(APawn, FootZoneChange, 0, 0, FActorEventParms)                                                             \
    F(AZETH_PlayerPawn, ChestZoneChange, 0, 0, FActorEventParms)                                                 \
    F(APawn, UpdateEyeHeight, 0, 0, FDeltaEventParms)                                                            \
    F(APawn, PainTimer, 0, 0, FNoEventParms)                                                                     \
    F(APlayerPawn, PlayerInput, 0, 0, FDeltaEventParms)                                                          \
    F(APlayerPawn, PlayerTick, 0, 0, FDeltaEventParms)                                                           \
    F(APlayerPawn, PlayerCalcView, 0, 0, FPlayerCalcViewParms)                                                   \
    F(APlayerPawn, PreRender, 0, 0, FCanvasEventParms)                                                           \
    F(APlayerPawn, PostRender, 0, 0, FCanvasEventParms)                                                          \
    F(APlayerPawn, ShowUpgradeMenu, 0, 0, FNoEventParms)                                                         \
    F(AGameInfo, InitGame, 0, 0, FInitGameParms)                                                                 \
    F(ALevelInfo, ServerTravel, 0, 0, FServerTravelParms)                                                        \
    F(AActor, BroadcastMessage, 0, 0, FBroadcastMessageParms)                                                    \
    F(APlayerPawn, PreClientTravel, 0, 0, FNoEventParms)                                                         \
    F(APlayerPawn, UnderWaterSounds, 0, 0, FIntResultParms)                                                      \
    F(AHUD, HudEvent, 0, 0, FHudEventParms)                                                                      \
    F(UConsole, PostRender, 0, 0, FCanvasEventParms)                                                             \
    F(UConsole, Tick, 0, 0, FDeltaEventParms)                                                                    \
    F(UConsole, KeyType, 0, 0, FConsoleKeyTypeParms)                                                             \
    F(UConsole, KeyEvent, 0, 0, FConsoleKeyEventParms)                                                           \
    F(UConsole, Message, 0, 0, FConsoleMessageParms)                                                             \
    F(UConsole, NotifyLevelChange, 0, 0, FNoEventParms)                                                          \
    F(UCanvas, Reset, 0, 0, FNoEventParms)                                                                       \
    F(AActor, InterpolateEnd, 0, 0, FActorEventParms)                                                            \
    F(AActor, HitWall, 0, 0, FHitWallParms)                                                                      \
    F(AActor, Falling, 0, 0, FNoEventParms)                                                                      \
    F(AActor, Landed, 0, 0, FLandedParms)                                                                        \
    F(AActor, FellOutOfWorld, 0, 0, FNoEventParms)                                                               \
    F(AActor, ChangePhysics, 0, 0, FChangePhysicsParms)                                                          \
    F(APawn, MayFall, 0, 0, FNoEventParms)                                                                      \
    F(AActor, EncroachingOn, 0, 0, FEncroachingOnParms)                                                        \
    F(AActor, EncroachedBy, 0, 0, FActorEventParms)                                                            \
    F(AActor, Bump2, 0, 0, FBump2Parms)                                                                        \
    F(AActor, PostTouch, 0, 0, FActorEventParms)                                                               \
    F(AActor, EndedRotation, 0, 0, FNoEventParms)                                                              \
    F(AActor, SpecialHandling, 0, 0, FSpecialHandlingParms)                                                    \
    F(AActor, Y3DAnimEnd, 0, 0, FY3DAnimEndParms)                                                              \
    F(AActor, Y3DSpeechEvent, 0, 0, FY3DSpeechEventParms)                                                      \
    F(ANavigationPoint, SpecialCost, 0, 0, FSpecialCostParms)                                                  \
    F(AInventory, BotDesireability, 0, 0, FBotDesireabilityParms)                                              \
    F(APawn, AlterDestination, 0, 0, FNoEventParms)                                                            \
    F(APawn, LongFall, 0, 0, FNoEventParms)                                                                    \
    F(APawn, UpdateHeadAnimation, 0, 0, FNoEventParms)                                                         \
    F(APawn, HearNoise, 0, 0, FHearNoiseParms)                                                                 \
    F(APawn, CanIEnterMovementConstraint, 0, 0, FBoolResultParms)                                              \
    F(APawn, CanIExitMovementConstraint, 0, 0, FBoolResultParms)                                               \
    F(APlayerPawn, ClientMessage, 0, 0, FClientMessageParms)                                                   \
    F(AStatLog, LogGameSpecial, 0, 0, FLogGameSpecialParms)

// The package name text of every record of the Engine package.
extern char GEnginePackage[];

// The descriptor tables of the declared classes, in list order.
extern const FClassSchema GEngineClassSchemas[];
// The table is declared without a bound, so sizeof can't give its length in code that sees only
// this header; loops over it take their limit from here.
extern const int32_t GEngineClassCount;

// A script structure that a native struct mirrors, and the class that declares it.
struct FStructSchema
{
    // A bare pointer, so the text must live as long as the record does; a string literal meets
    // that.
    const char* Name; // the script name
    // A function and not a class pointer: its address is a constant, so a record can be
    // initialised before the class object exists, and the class is fetched when the function is
    // called. For FTravelURL the listed owner is UGameEngine.
    UClass* (*Owner)();
    // Structures use the same descriptor type as classes, so one property list format serves both.
    // FTravelURL, for instance, has a VO_PROPERTIES list and a VO_CLASS_SCHEMA line just as
    // UEngine does. The record refers to the descriptor and does not contain it.
    const FClassSchema* Schema;
};
// FStructSchema is complete at this point, so these records can be read with this header alone,
// though following Schema needs the definition of FClassSchema.
extern const FStructSchema GEngineStructSchemas[];
extern const int32_t GEngineStructCount;
// Names repeat across classes, as Tick does for AActor and UConsole, so a look-up in this table
// has to compare the class as well as the name.
extern const FFunctionSchema GEngineFunctionSchemas[];
// Limit for loops over the function table. It is separate from the class and structure counts, and
// one can't be used for another's table.
extern const int32_t GEngineFunctionCount;
