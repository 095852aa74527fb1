// The engine's script event names: registered as permanent names when the engine starts, in
// this order, each index kept in a global `ENGINE_<Name>`, by which native code calls the events
// of actors, levels and the game engine.
#pragma once

#include "VoName.h"

// Each name is written once and handed to whatever one-argument macro N is passed, so declaring
// the globals and any other per-name work run over the same list. Here the expansion yields only
// extern declarations. Position in the list matters, because registration follows it: a name
// inserted in the middle moves every later one. A name added or removed must also be reflected in
// ENGINE_EVENT_COUNT, a plain literal that matches the 167 entries. Every line but the last ends
// in a backslash, so a line comment inside the list would swallow the rest of it.
#define VO_ENGINE_EVENTS(N)                                                                                          \
    N(Spawned) N(Destroyed) N(GainedChild) N(LostChild) N(Trigger) N(UnTrigger) N(Timer) N(HitWall) N(Falling)       \
    N(Landed) N(ZoneChange) N(Touch) N(UnTouch) N(Bump) N(BaseChange) N(Attach) N(Detach) N(ActorEntered)            \
    N(ActorLeaving) N(KillCredit) N(AnimEnd) N(EndedRotation) N(InterpolateEnd) N(EncroachingOn) N(EncroachedBy)     \
    N(FootZoneChange) N(HeadZoneChange) N(PainTimer) N(SpeechTimer) N(MayFall) N(Tick) N(PlayerTick) N(Expired)      \
    N(SeePlayer) N(EnemyNotVisible) N(HearNoise) N(UpdateEyeHeight) N(SpecialHandling) N(BotDesireability)           \
    N(Y3DAnimEnd) N(Y3DPreRender) N(ChangePhysics) N(ChestZoneChange) N(Y3DSpeechEvent) N(Generate)                  \
    N(PlayerCalcView) N(PlayerInput) N(PlayerTimeout) N(Possess) N(UnPossess) N(PreTeleport) N(PostTeleport)         \
    N(Login) N(AcceptInventory) N(ClientHearSound) N(ClientMessage) N(LongFall) N(BeginEvent) N(EndEvent)            \
    N(KilledBy) N(TakeDamage) N(BeginPlay) N(PreBeginPlay) N(PostBeginPlay) N(TravelPreAccept) N(TravelPostAccept)   \
    N(PreRender) N(PostRender) N(ForceGenerate) N(InitGame) N(Accept) N(GetBeaconText) N(SetInitialState)            \
    N(PreLogin) N(DetailChange) N(ClientTravel) N(ShowUpgradeMenu) N(TeamMessage) N(FellOutOfWorld) N(SpecialCost)   \
    N(RenderOverlays) N(RenderTexture) N(GameEnding) N(WalkTexture) N(BroadcastMessage) N(ServerTravel)              \
    N(PostLogin) N(DemoPlaySound) N(PreClientTravel) N(BroadcastLocalizedMessage) N(ReceiveLocalizedMessage)         \
    N(LogGameSpecial) N(PostTouch) N(Update) N(AlterDestination) N(Bump2) N(ProxyTick) N(ProxyAnimEnd)               \
    N(UnderWaterSounds) N(CanIShutYouDown) N(CanIEnterMovementConstraint) N(CanIExitMovementConstraint)              \
    N(FoundDocument) N(LoadText) N(DefineImage) N(DrawLoadGameFile) N(HudLoadFile) N(SetTitle) N(PlayDialog)         \
    N(Pause) N(TimePassed) N(ObjectiveCompleted) N(PawnPlayerEnemy) N(PawnSurrenderOrPray) N(SendEvent)              \
    N(DisplayText) N(TalkSound) N(DialogCompleted) N(SwitchSection) N(BeamDown) N(HasItem) N(HasAmmo)                \
    N(TouchingClass) N(SetPauseDelay) N(SetSpeaker) N(HudText) N(GetSpeakerActor) N(IsCommunicationActive)           \
    N(HudMessage) N(PlaySound) N(PlaySpeech) N(IsActorAnEnemy) N(UpdateHeadAnimation) N(IsLetterBoxOn)               \
    N(PlayDialogAnim) N(ProxyY3DAnimEnd) N(PlayDummySound) N(HudEvent) N(ItemReady) N(DoEvent) N(DoSpecialEvent)     \
    N(IsPlayer) N(PlayerHoldingWeapon) N(CanBeamDownItems) N(PlayerFaceEnemy) N(EnemyIsIntelligent) N(FriendClose)   \
    N(EnemyIsA) N(CommunicationBlocked) N(AlarmTriggered) N(TurretTriggered) N(TagExists) N(LowAmmo) N(UsingItem)    \
    N(InBeamDownZone) N(PlayerInPlace) N(CloseToVellanSurvivor) N(RescuedMoreThan) N(OpsLevel) N(LowShield)          \
    N(LowHealth) N(Poisoned) N(SpecialCondition) N(PlayFoleySound) N(SetColor) N(SetFontSize) N(SetFontJust)

// Pastes the prefix onto the bare name, so N(Spawned) becomes `extern FName ENGINE_Spawned;`. An
// operand of ## is not macro-expanded first, so an event whose name is also a macro elsewhere, as
// PlaySound is in the Windows headers, keeps its spelling.
#define VO_DECLARE_ENGINE_EVENT(Name) extern FName ENGINE_##Name;
// No semicolon follows, since each expansion brings its own. These are declarations without
// storage, so each global needs exactly one definition in the program. A name listed twice would
// pass here, because C++ allows an extern declaration to be repeated.
VO_ENGINE_EVENTS(VO_DECLARE_ENGINE_EVENT)
#undef VO_DECLARE_ENGINE_EVENT

// The number of engine event names.
inline constexpr int32_t ENGINE_EVENT_COUNT = 167;

// Finds or adds each name as a permanent one and keeps its index.
void RegisterEngineEventNames();
