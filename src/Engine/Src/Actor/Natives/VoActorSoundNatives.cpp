// The sound natives of actors. They play nothing themselves: they decide who hears a sound and
// hand it to each hearer's script event "ClientHearSound"; a local player's pawn answers with
// the native ClientHearSound, which gives the sound to the audio subsystem. PlaySound also
// tells the AI pawns that hear the noise through their event "HearNoise".
//
// A sound names its actor's slot by an id (object index x 16 + slot x 2 + no-override flag)
// and reaches its hearers with a parameters vector: X = volume x 100, Y = the radius as given
// (0 for the default of 1600 units), Z = pitch x 100.
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"
#include "Actor/Lists/VoPawnList.h"

#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngineEvents.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"
#include "Geometry/VoVectorOps.h"

namespace
{
constexpr float DEFAULT_SOUND_RADIUS = 1600.f;
// The start time that lets the audio subsystem start a sound at the level's present time.
constexpr float PLAY_AT_LEVEL_TIME = -1.f;

// A maker outside a level plays as in a standalone game.
ENetMode NetModeOf(const AActor* Maker)
{
    return Maker->Level ? static_cast<ENetMode>(Maker->Level->NetMode) : NM_Standalone;
}

// The parameters of a play call, with what they give the hearers.
struct FSoundCall
{
    USound* Sound = nullptr;
    uint8_t Slot = 1;
    float Volume = 0.f;
    UBOOL bNoOverride = 0;
    float Radius = 0.f;
    float Pitch = 0.f;

    int32_t IdOf(const AActor* Maker) const { return Maker->GetIndex() * 16 + Slot * 2 + (bNoOverride ? 1 : 0); }
    float RadiusSquared() const
    {
        const float Heard = Radius != 0.f ? Radius : DEFAULT_SOUND_RADIUS;
        return Heard * Heard;
    }
    FVector Parameters() const { return FVector(Volume * 100.f, Radius, Pitch * 100.f); }
};

// Reads the six sound parameters, their defaults the maker's transient sound settings.
FSoundCall ReadSoundCall(FFrame& Stack, const AActor* Maker)
{
    FSoundCall Call;
    Stack.Step(Stack.Object, &Call.Sound);
    Stack.Step(Stack.Object, &Call.Slot);
    Call.Volume = Maker->TransientSoundVolume;
    Stack.Step(Stack.Object, &Call.Volume);
    Stack.Step(Stack.Object, &Call.bNoOverride);
    Call.Radius = Maker->TransientSoundRadius;
    Stack.Step(Stack.Object, &Call.Radius);
    Call.Pitch = Maker->TransientSoundPitch;
    Stack.Step(Stack.Object, &Call.Pitch);
    return Call;
}

UEngine* EngineOf(const AActor* Actor)
{
    return Actor->XLevel ? Actor->XLevel->Engine : nullptr;
}

bool IsLocalPlayer(const AActor* Actor)
{
    const auto* Player = Cast<APlayerPawn>(Actor);
    return Player && Player->Player && Player->Player->IsA(UViewport::StaticClass());
}

// A demo is being recorded: a demo driver that plays a demo back (it has a server connection)
// records nothing.
bool IsRecordingDemo(const AActor* Maker)
{
    return Maker->XLevel && Maker->XLevel->DemoRecDriver && !Maker->XLevel->DemoRecDriver->ServerConnection;
}

void SendDemoPlaySound(AActor* Maker, const FSoundCall& Call)
{
    FDemoPlaySoundParms Parms{};
    Parms.Sound = Call.Sound;
    Parms.Slot = Call.Slot;
    Parms.Volume = Call.Volume;
    Parms.bNoOverride = Call.bNoOverride != 0;
    Parms.Radius = Call.Radius;
    Parms.Pitch = Call.Pitch;
    Maker->CallEvent(Maker->FindFunctionOrFail(ENGINE_DemoPlaySound), &Parms);
}

void SendClientHearSound(AActor* Hearer, AActor* Maker, int32_t Id, USound* Sound, const FVector& Parameters)
{
    FClientHearSoundParms Parms{Maker, Id, Sound, Maker->Location, Parameters};
    Hearer->CallEvent(Hearer->FindFunctionOrFail(ENGINE_ClientHearSound), &Parms);
}

void SendHearNoise(APawn* Hearer, float Loudness, AActor* NoiseMaker)
{
    FHearNoiseParms Parms{Loudness, NoiseMaker};
    Hearer->CallEvent(Hearer->FindFunctionOrFail(ENGINE_HearNoise), &Parms);
}

// Whether nothing of the world stands between the two points.
bool IsLineClear(const AActor* Actor, const FVector& A, const FVector& B)
{
    return !Actor->XLevel || !Actor->XLevel->Model || Actor->XLevel->Model->LineClear(A, B);
}

// Where Hearer hears: a player of the game hears through its view target, else its camera
// unless the audio device centres sound on the player; everybody else at its own place.
FVector HearingPoint(const AActor* Hearer, bool& bSpecial)
{
    const auto* Player = Cast<AZETH_PlayerPawn>(Hearer);
    bSpecial = Player != nullptr;
    if (!Player)
        return Hearer->Location;
    if (Player->ViewTarget)
        return Player->ViewTarget->Location;
    const UEngine* Engine = EngineOf(Hearer);
    if (Player->Camera && Engine && Engine->Audio && !Engine->Audio->IsAudioCenteredOnPlayer())
        return Player->Camera->Location;
    return Hearer->Location;
}

// The hearing test of one hearer: within the radius (its square over 1.3), and behind a wall
// at 0.35 of the volume within 0.6 of that, unless the hearer made the sound's maker.
void OfferSoundToHearer(AActor* Maker, AActor* Hearer, int32_t Id, USound* Sound, FVector Parameters,
                        float RadiusSquared)
{
    bool bSpecial = false;
    const FVector Point = HearingPoint(Hearer, bSpecial);
    RadiusSquared *= 0.7692308f;
    const float DistSquared = SizeSquaredOf(Point - Maker->Location);
    if (DistSquared >= RadiusSquared)
        return;
    const bool bOccludes = !bSpecial || Maker->IsA(ASpecialEvent::StaticClass()) || Maker->IsA(AKeypoint::StaticClass());
    if (bOccludes && !IsLineClear(Maker, Point, Maker->Location))
    {
        if (Maker->Instigator != Hearer)
            RadiusSquared *= 0.6f;
        Parameters.X *= 0.35f;
        if (DistSquared > RadiusSquared)
            return;
    }
    SendClientHearSound(Hearer, Maker, Id, Sound, Parameters);
}

// Every local viewport's player in the maker's level hears.
void OfferToLocalPlayers(AActor* Maker, const FSoundCall& Call)
{
    const UEngine* Engine = EngineOf(Maker);
    if (!Engine || !Engine->Client)
        return;
    for (int32_t i = 0; i < Engine->Client->Viewports.Num(); i++)
    {
        APlayerPawn* Player = Engine->Client->Viewports(i)->Actor;
        if (Player && Player->XLevel == Maker->XLevel)
            OfferSoundToHearer(Maker, Player, Call.IdOf(Maker), Call.Sound, Call.Parameters(), Call.RadiusSquared());
    }
}

bool IsNoisyClass(const AActor* Actor)
{
    return Actor->IsA(APlayerPawn::StaticClass()) || Actor->IsA(AWeapon::StaticClass()) ||
           Actor->IsA(AProjectile::StaticClass());
}

// Whether the pawn hears a noise the maker makes, and how loud: not the maker nor its owner,
// only while its state listens, only a maker that has an owner, within the noise's reach and
// the pawn's hearing threshold; a wall between adds 0.65 to how far the noise seems.
bool HearsNoise(AActor* Maker, APawn* Pawn, float RadiusSquared, float& Loudness)
{
    if (Pawn == Maker || !Maker->Owner || Maker->Owner == Pawn || !Pawn->IsProbeEnabled(NAME_HearNoise))
        return false;
    const float DistSquared = SizeSquaredOf(Maker->Location - Pawn->Location);
    float Distance = DistSquared / RadiusSquared;
    if (DistSquared >= RadiusSquared || Pawn->HearingThreshold <= Distance)
        return false;
    if (!IsLineClear(Maker, Pawn->Location, Maker->Location))
        Distance += 0.65f;
    Loudness = 1.f - Distance;
    return Distance < 1.f;
}

// An AI pawn hears the noise of a player, a weapon or a projectile (or of what one owns).
void OfferNoiseToPawn(AActor* Maker, APawn* Pawn, float RadiusSquared, UBOOL bNoAIHearing)
{
    float Loudness = 0.f;
    if (!Maker->Owner || !(IsNoisyClass(Maker) || IsNoisyClass(Maker->Owner)) || bNoAIHearing ||
        !HearsNoise(Maker, Pawn, RadiusSquared, Loudness))
        return;
    auto* GamePawn = Cast<AZETH_Pawn>(Pawn);
    if (GamePawn && GamePawn->Enemy != Maker)
        GamePawn->DLG_Command = "FHE";
    SendHearNoise(Pawn, Loudness, Maker);
}
}

VO_ENGINE_NATIVE(AActor, PlaySound)
{
    auto* Maker = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Maker);
    const FSoundCall Call = ReadSoundCall(Stack, Maker);
    P_GET_UBOOL_OPTX(bNoAIHearing, 0);
    P_FINISH;
    if (!Call.Sound)
        return;
    const ENetMode NetMode = NetModeOf(Maker);
    if (IsRecordingDemo(Maker) && NetMode != NM_Client)
        SendDemoPlaySound(Maker, Call);
    const auto* Function = Cast<UFunction>(Stack.Node);
    if (NetMode == NM_Client || (Function && (Function->FunctionFlags & FUNC_Simulated)))
        OfferToLocalPlayers(Maker, Call);
    else
        ForEachPawn(Maker, [&](APawn* Pawn) {
            if (Pawn->bIsPlayer)
                OfferSoundToHearer(Maker, Pawn, Call.IdOf(Maker), Call.Sound, Call.Parameters(), Call.RadiusSquared());
            else
                OfferNoiseToPawn(Maker, Pawn, Call.RadiusSquared(), bNoAIHearing);
        });
    Trace.Finish("execPlaySound", Call.Sound->GetName());
}

// Heard by every player but the local one that made the sound (or owns its maker).
VO_ENGINE_NATIVE(AActor, PlayOwnedSound)
{
    auto* Maker = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Maker);
    const FSoundCall Call = ReadSoundCall(Stack, Maker);
    P_FINISH;
    if (!Call.Sound)
        return;
    if (IsRecordingDemo(Maker))
        SendDemoPlaySound(Maker, Call);
    const ENetMode NetMode = NetModeOf(Maker);
    if (NetMode == NM_Client)
        OfferToLocalPlayers(Maker, Call);
    else
    {
        const AActor* Excluded = nullptr;
        if (NetMode != NM_Standalone)
            Excluded = IsLocalPlayer(Maker) ? Maker : Maker->Owner && IsLocalPlayer(Maker->Owner) ? Maker->Owner : nullptr;
        ForEachPawn(Maker, [&](APawn* Pawn) {
            if (Pawn->bIsPlayer && Pawn != Excluded)
                OfferSoundToHearer(Maker, Pawn, Call.IdOf(Maker), Call.Sound, Call.Parameters(), Call.RadiusSquared());
        });
    }
    Trace.Finish("execPlayOwnedSound", Call.Sound->GetName());
}

VO_ENGINE_NATIVE(AActor, DemoPlaySound)
{
    auto* Maker = static_cast<AActor*>(Context);
    const FSoundCall Call = ReadSoundCall(Stack, Maker);
    P_FINISH;
    if (Call.Sound)
        OfferToLocalPlayers(Maker, Call);
}

// A local player's pawn gives the sound it hears to the audio subsystem.
VO_ENGINE_NATIVE(APawn, ClientHearSound)
{
    auto* Pawn = static_cast<APawn*>(Context);
    const FNativeTrace Trace(Pawn);
    P_GET_OBJECT(AActor, Maker);
    P_GET_INT(Id);
    P_GET_OBJECT(USound, Sound);
    P_GET_VECTOR(SoundLocation);
    P_GET_VECTOR(Parameters);
    P_FINISH;
    UEngine* Engine = EngineOf(Pawn);
    if (IsLocalPlayer(Pawn) && Engine && Engine->Audio)
    {
        if (Maker && Maker->bDeleteMe)
            Maker = nullptr;
        Engine->Audio->PlaySound(Maker, Id, Sound, SoundLocation, Parameters.X * 0.01f,
                                 Parameters.Y != 0.f ? Parameters.Y : DEFAULT_SOUND_RADIUS, Parameters.Z * 0.01f,
                                 PLAY_AT_LEVEL_TIME);
    }
    Trace.Finish("execClientHearSound", "0");
}

// A noise without a sound: every pawn that hears it, whatever the maker's class, is told.
// The volume is read and not used.
VO_ENGINE_NATIVE(AActor, PlayDummySound)
{
    auto* Maker = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Maker);
    P_GET_FLOAT_OPTX(Volume, Maker->TransientSoundVolume);
    P_GET_FLOAT_OPTX(NoiseRadius, Maker->TransientSoundRadius);
    P_FINISH;
    (void)Volume;
    const float Radius = NoiseRadius != 0.f ? NoiseRadius : DEFAULT_SOUND_RADIUS;
    if (Maker->Owner)
        ForEachPawn(Maker, [&](APawn* Pawn) {
            float Loudness = 0.f;
            if (HearsNoise(Maker, Pawn, Radius * Radius, Loudness))
                SendHearNoise(Pawn, Loudness, Maker);
        });
    Trace.Finish("execPlayDummySound", "0");
}

// The sound's length in seconds, worked out once; None has none (0).
VO_ENGINE_NATIVE(AActor, GetSoundDuration)
{
    const FNativeTrace Trace(static_cast<AActor*>(Context));
    P_GET_OBJECT(USound, Sound);
    P_FINISH;
    *static_cast<float*>(Result) = Sound ? Sound->GetDurationCached() : 0.f;
    Trace.Finish("execGetSoundDuration", "0");
}
