// Barks: the short lines that pawns near the player say by themselves. Each frame the game's
// script hands the dialog-input actor the frame time; every speaking pawn of the level then
// chooses at most one three-letter line type for what just happened to it (it died, was hurt,
// saw or lost an enemy, stands close to the player, or, at random, has nothing to do), and says
// a line of that type when the player can hear it.
//
// A pawn keeps what the tick needs in its DLG_ fields: the health, enemy and command of the
// previous tick, so that every change is seen in exactly one tick, and a bit per line type the
// database has nothing for, so that type is never asked for again.
#include "CoreGlobals.h"
#include "VoDialogEvents.h"
#include "VoDialogPrivate.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"
#include "Actor/Lists/VoPawnList.h"
#include "Geometry/VoVectorOps.h"
#include "Actor/Natives/VoNativeTrace.h"

namespace
{
// A line type with its bit in a pawn's DLG_Flags, which blocks it.
struct FBark
{
    const char* Code;
    int32_t Bit;
};
constexpr FBark BARK_NONE{nullptr, 0};
constexpr FBark BARK_LED{"LED", 0x1};
constexpr FBark BARK_SUR{"SUR", 0x2};
constexpr FBark BARK_TTP{"TTP", 0x4};
constexpr FBark BARK_AMB{"AMB", 0x8};
constexpr FBark BARK_BAT{"BAT", 0x10};
constexpr FBark BARK_INT{"INT", 0x20};
constexpr FBark BARK_REP{"REP", 0x40};
constexpr FBark BARK_PAN{"PAN", 0x80};
constexpr FBark BARK_DIE{"DIE", 0x100};
constexpr FBark BARK_FSE{"FSE", 0x200};
constexpr FBark BARK_LSE{"LSE", 0x400};
constexpr FBark BARK_KIL{"KIL", 0x800};
constexpr FBark BARK_FHE{"FHE", 0x1000};
constexpr FBark BARK_GPI{"GPI", 0x2000};
// With the level's dialog bit only "TTP" stays open.
constexpr int32_t LEVEL_BIT_BLOCKS = ~BARK_TTP.Bit;

constexpr double SPOKE_RECENTLY = 0.5;  // seconds since a pawn's last line that skip it
constexpr double ZONE_UNSEEN = 5.0;     // seconds since its zone was drawn that skip it
constexpr float HEARING_RANGE = 800.0f;
constexpr double RETRY_AFTER = 4.0;     // seconds between a pawn's tries of the timed types
constexpr float LEADER_RANGE = 300.0f;  // "LED" and "SUR"
constexpr float TALK_TO_PLAYER_RANGE = 200.0f;
constexpr float TALK_TO_PLAYER_CLOSE = 75.0f;
constexpr float PAIN_FOLEY_CHANCE = 0.3f;
constexpr float HEARING_OBSTRUCTION_BASE = 1.2f;
constexpr const char* INTERROGATION = "InterrogateVellan";
// While one of these types holds the level's current line, no "TTP" line starts.
constexpr const char* HAIL_TYPES[] = {"HAL", "HOP", "HBO", "HCL"};

bool HasBit(const AZETH_Pawn* Pawn, const FBark& Bark)
{
    return (Pawn->DLG_Flags & Bark.Bit) != 0;
}

bool IsCommand(const FString& Command, const char* Code)
{
    return appStricmp(*Command, Code) == 0;
}

// Never spoken (0), or longer ago than Seconds.
bool SpokeLongerAgo(float When, double Now, double Seconds)
{
    return When == 0.0f || Now - When > Seconds;
}

FVector FacingAxis(const FRotator& Rotation)
{
    return (GMath.UnitCoords / Rotation).XAxis;
}

// A pawn takes part in barks when it is a game pawn, not a player, with a speaker code.
AZETH_Pawn* BarkingPawn(APawn* Pawn)
{
    auto* GamePawn = Cast<AZETH_Pawn>(Pawn);
    return GamePawn && !GamePawn->bIsPlayer && GamePawn->Speaker_Tag != NAME_None ? GamePawn : nullptr;
}

bool IsHailPlaying(const ALevelInfo* Info)
{
    for (const char* Type : HAIL_TYPES)
    {
        if (Info->CurrentLineType == FName(Type))
            return true;
    }
    return false;
}

class FBarkTick
{
public:
    FBarkTick(AZETH_DialogInput* InInput, float InDeltaTime)
        : Input(InInput), Level(InInput->XLevel), Info(InInput->Level), Player(Info->Player),
          Now(Level->TimeSeconds), DeltaTime(InDeltaTime), bLevelBit(Info->bNoClamber)
    {
    }

    // Whether barks are off this tick: no player, a letterbox, or a start that silences them.
    bool IsSilenced() const
    {
        if (!Player || IsLetterBoxOn(Info))
            return true;
        const auto* GamePlayer = Cast<AZETH_PlayerPawn>(Player);
        const auto* Start = GamePlayer ? Cast<AZETH_PlayerStart>(GamePlayer->PlayerStart) : nullptr;
        return Start && Start->PlayerStartDialogBit;
    }

    void Visit(AZETH_Pawn* Pawn)
    {
        const float Distance = (Pawn->Location - Player->Location).Size();
        if (!IsSkipped(Pawn, Distance))
        {
            if (bLevelBit)
                Pawn->DLG_Flags |= LEVEL_BIT_BLOCKS;
            const FBark Bark = Choose(Pawn, Distance);
            if (Bark.Code && !(CanHear(Pawn, Distance) && TrySpeak(Pawn, Bark)) && !HasBit(Pawn, Bark))
                Pawn->DLG_LastAttemptedSpeakTime = static_cast<float>(Now);
        }
        Pawn->DLG_OldHealth = Pawn->Health;
        Pawn->DLG_OldEnemy = Pawn->Enemy;
        Pawn->DLG_OldCommand = Pawn->DLG_Command;
    }

private:
    AZETH_DialogInput* Input;
    ULevel* Level;
    ALevelInfo* Info;
    APlayerPawn* Player;
    double Now;
    float DeltaTime;
    bool bLevelBit;

    float ZoneSeenTime(const AZETH_Pawn* Pawn) const
    {
        const int32_t Zone = Pawn->Region.ZoneNumber;
        return Level->Model && Zone < MAX_ZONES ? Level->Model->Zones[Zone].LastSeenTime : 0.0f;
    }

    bool IsSkipped(const AZETH_Pawn* Pawn, float Distance) const
    {
        return Now - Pawn->DLG_LastSpeakTime <= SPOKE_RECENTLY || Pawn->bDormant ||
               Now - ZoneSeenTime(Pawn) >= ZONE_UNSEEN || Distance >= HEARING_RANGE;
    }

    bool CanHear(AZETH_Pawn* Pawn, float Distance) const
    {
        return Distance < (HEARING_OBSTRUCTION_BASE - Pawn->ObstructionFactor) * HEARING_RANGE ||
               Pawn->IsSeenByPlayer(Player);
    }

    // A fresh draw of the generator against the chance of once in Seconds at this frame time.
    bool Chance(float Seconds) const { return appRandFloat() * Seconds < DeltaTime; }

    static bool IsAtPeace(const AZETH_Pawn* Pawn)
    {
        const APawn* Enemy = Pawn->Enemy;
        return !Enemy || Enemy->Health < 1 || (Pawn->PawnDialogBitA && Enemy->Enemy != Pawn);
    }

    static bool IgnoresPlayer(const AZETH_Pawn* Pawn, const APawn* Other)
    {
        return Other->bIsPlayer && Pawn->PawnDialogBitA;
    }

    bool IsActorAnEnemy(AZETH_Pawn* Pawn, APawn* Other) const
    {
        FDialogAskActorParms Parms{};
        Parms.Other = Other;
        SendDialogEvent(Pawn, "IsActorAnEnemy", Parms);
        return Parms.ReturnValue;
    }

    // The grunt of a pawn hurt without a line: the event's first parameter is the kind, the
    // rest of whatever the game's class declares zero.
    static void PlayPainFoley(AZETH_Pawn* Pawn)
    {
        UFunction* Function = Pawn->FindFunctionOrFail(FName("PlayFoleySound"));
        TArray<uint8_t> Parms;
        Parms.AddZeroed(Function->ParmsSize > 0 ? Function->ParmsSize : 1);
        Parms(0) = DIALOG_PAIN_FOLEY;
        Pawn->CallEvent(Function, &Parms(0));
    }

    FBark Choose(AZETH_Pawn* Pawn, float Distance) const
    {
        if (Pawn->Health < 1)
            return Pawn->DLG_OldHealth > 0 && !HasBit(Pawn, BARK_DIE) ? BARK_DIE : BARK_NONE;
        if (!HasBit(Pawn, BARK_PAN) && Pawn->Health < Pawn->DLG_OldHealth)
        {
            if (appRandFloat() > PAIN_FOLEY_CHANCE)
                return BARK_PAN;
            PlayPainFoley(Pawn);
            return BARK_NONE;
        }
        APawn* Enemy = Pawn->Enemy;
        if (!HasBit(Pawn, BARK_FSE) && Enemy && Enemy != Pawn->DLG_OldEnemy && Enemy->Health > 0 &&
            IsActorAnEnemy(Pawn, Enemy) && !IgnoresPlayer(Pawn, Enemy))
            return BARK_FSE;
        const APawn* OldEnemy = Pawn->DLG_OldEnemy;
        if (!HasBit(Pawn, BARK_LSE) && !Enemy && OldEnemy && OldEnemy->Health > 0 && !IgnoresPlayer(Pawn, OldEnemy))
            return BARK_LSE;
        if (!HasBit(Pawn, BARK_KIL) && !IsCommand(Pawn->DLG_OldCommand, "KIL") && Player->Health < 1 &&
            Player->Enemy == Pawn && !Pawn->PawnDialogBitA)
        {
            Pawn->DLG_Command = "KIL";
            return BARK_KIL;
        }
        for (const FBark& Ordered : {BARK_FHE, BARK_GPI})
        {
            if (!HasBit(Pawn, Ordered) && IsCommand(Pawn->DLG_Command, Ordered.Code) &&
                !IsCommand(Pawn->DLG_OldCommand, Ordered.Code))
                return Ordered;
        }
        if (!SpokeLongerAgo(Pawn->DLG_LastAttemptedSpeakTime, Now, RETRY_AFTER))
            return BARK_NONE;
        return ChooseTimed(Pawn, Distance);
    }

    // "LED" or "SUR": close to the player, and first words or a pause drawn at random.
    FBark Lead(const AZETH_Pawn* Pawn, float Distance, const FBark& Bark) const
    {
        const bool bDue = Pawn->DLG_LastSpeakTime == 0.0f ||
                          (Now - Pawn->DLG_LastSpeakTime > RETRY_AFTER && Chance(RETRY_AFTER));
        return !HasBit(Pawn, Bark) && Distance < LEADER_RANGE && bDue ? Bark : BARK_NONE;
    }

    FBark ChooseTimed(AZETH_Pawn* Pawn, float Distance) const
    {
        if (Pawn->PawnDialogBitC && Player->Health > 0)
            return Lead(Pawn, Distance, BARK_LED);
        FDialogAskPawnParms Parms{};
        Parms.Other = Pawn;
        SendDialogEvent(Input, "PawnSurrenderOrPray", Parms);
        if (Parms.ReturnValue)
            return Lead(Pawn, Distance, BARK_SUR);
        if (TalksToPlayer(Pawn, Distance))
            return BARK_TTP;
        return bLevelBit ? BARK_NONE : ChooseIdle(Pawn);
    }

    // "TTP": the player stands close in front of the pawn and hardly moves; with the level's
    // dialog bit the player must face the pawn too.
    bool TalksToPlayer(const AZETH_Pawn* Pawn, float Distance) const
    {
        if (HasBit(Pawn, BARK_TTP) || Pawn->Enemy || Player->Health <= 0 || Distance > TALK_TO_PLAYER_RANGE ||
            Player->Velocity.Size() > TALK_TO_PLAYER_RANGE)
            return false;
        const FVector ToPawn = (Pawn->Location - Player->Location).SafeNormal();
        const float Facing = DotOf(ToPawn, FacingAxis(Pawn->Rotation));
        if (!bLevelBit)
            return Facing < -0.7f || (Distance < TALK_TO_PLAYER_CLOSE && Facing < -0.3f);
        if (DotOf(ToPawn, FacingAxis(Player->Rotation)) < 0.7f)
            return false;
        return Facing < -0.7f || (Distance < TALK_TO_PLAYER_CLOSE && Facing < 0.7f);
    }

    // The lines of a pawn with time on its hands, each drawn at random at its own rate.
    FBark ChooseIdle(const AZETH_Pawn* Pawn) const
    {
        const float AmbientEvery = Pawn->Dialogue_Tag != NAME_None ? 5.0f : 15.0f;
        if (SpokeLongerAgo(Pawn->DLG_LastSpeakTime, Now, 15.0) && Chance(AmbientEvery) && !HasBit(Pawn, BARK_AMB) &&
            IsAtPeace(Pawn))
            return BARK_AMB;
        if (SpokeLongerAgo(Pawn->DLG_LastSpeakTime, Now, 4.0) && Chance(4.0f))
        {
            const APawn* Enemy = Pawn->Enemy;
            if (!HasBit(Pawn, BARK_BAT) && Pawn->PawnDialogBitB && Enemy && Enemy->Health > 0 && !Pawn->PawnDialogBitA)
                return BARK_BAT;
            if (!HasBit(Pawn, BARK_INT) && Pawn->AnimSequence == FName(INTERROGATION))
                return BARK_INT;
        }
        if (SpokeLongerAgo(Pawn->DLG_LastSpeakTime, Now, 5.0) && Chance(5.0f) && !HasBit(Pawn, BARK_REP) &&
            IsAtPeace(Pawn))
            return BARK_REP;
        return BARK_NONE;
    }

    // A "TTP" line waits while another plays, while a hail holds the level's line, and when
    // the pawn said it last time or has said one and this one is nothing special.
    bool IsTalkSuppressed(const AZETH_Pawn* Pawn, int32_t Line) const
    {
        const FDialogEngine& Engine = Level->DialogEngine;
        const int32_t Last = Pawn->DLG_LastSpokenTTP;
        return Engine.IsTypePlaying(BARK_TTP.Code) || IsHailPlaying(Info) ||
               (Last != -1 && (Last == Line || !Engine.IsLineSpecial(Line)));
    }

    // Says a line of the type; true when the try is over for this tick (a line started or a
    // "TTP" put off), false when nothing was said.
    bool TrySpeak(AZETH_Pawn* Pawn, const FBark& Bark)
    {
        FDialogEngine& Engine = Level->DialogEngine;
        const FString Key = FDialogEngine::BuildQueryKey(Pawn, Bark.Code, NAME_None, NAME_None, "");
        if (Key.Len() <= DIALOG_CODE_LENGTH)
            return false;
        int32_t Line = -1;
        const int32_t Count = Engine.ChooseLine(Pawn, *Key, NAME_None, DEF_Continuation, Line);
        if (Line < 0)
        {
            if (Count == 0)
                Pawn->DLG_Flags |= Bark.Bit;
            return false;
        }
        const bool bTalk = Bark.Bit == BARK_TTP.Bit;
        if (bTalk && IsTalkSuppressed(Pawn, Line))
        {
            Pawn->DLG_LastAttemptedSpeakTime = static_cast<float>(Now - RETRY_AFTER + 1.0);
            return true;
        }
        Engine.PlayLine(Pawn, Line, -1, 0);
        Pawn->DLG_LastSpeakTime = static_cast<float>(Now);
        Pawn->DLG_LastSpokenLine = Line;
        if (bTalk)
            Pawn->DLG_LastSpokenTTP = Line;
        return true;
    }
};
}

VO_ENGINE_NATIVE(AZETH_DialogInput, DialogTick)
{
    auto* Input = static_cast<AZETH_DialogInput*>(Context);
    const FNativeTrace Trace(Input);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    if (!Input->XLevel || !Input->Level)
        return;
    FBarkTick Tick(Input, DeltaTime);
    if (Tick.IsSilenced())
        return;
    FindInPawnList(Input->Level, [&](APawn* Pawn) {
        if (AZETH_Pawn* Barking = BarkingPawn(Pawn))
            Tick.Visit(Barking);
        return false;
    });
    Trace.Finish("execDialogTick", "0");
}
