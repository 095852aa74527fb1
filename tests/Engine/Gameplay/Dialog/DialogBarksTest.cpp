// Barks: the dialog-input actor's tick, called from bytecode as the game's script calls it, over
// pawns of the hall near the player. The level's clock is moved by hand and nothing else ticks,
// so the bark tick's draws are the only ones of the generator.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../../Actor/ActorNativeScene.h"
#include "DialogSceneSupport.h"
#include "ToolSupport.h"
#include "VoModel.h"
#include "VoNavigationClasses.h"
#include "VoText.h"

namespace
{
const std::string BARK_LISTS = "Missions\tM01 G01 L01 O01 N01\n"
                               "Types\t2 HAL TTP 3 LED SUR AMB BAT INT REP PAN DIE FSE LSE KIL FHE GPI\n"
                               "Speakers\tDRV SLK JAK BOB\n"
                               "Faces\tSMILE FROWN\n";
// Every timed type's bit: blocks the random and proximity barks of a test about events.
constexpr int32_t TIMED_BITS = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40;

std::string Bark(const char* Id, const char* Type, const char* Speaker = "DRV", const char* Number = "001",
                 const std::vector<std::string>& More = {})
{
    return DialogRecord(Id, "G01", Type, Speaker, "", Number, More);
}

// A line of every event type for DRV.
std::string EventLines()
{
    return Bark("AAA001", "DIE") + Bark("AAA002", "PAN") + Bark("AAA003", "FSE") + Bark("AAA004", "LSE") +
           Bark("AAA005", "KIL") + Bark("AAA006", "FHE") + Bark("AAA007", "GPI");
}

class FBarkScene : public FDialogScene
{
public:
    FBarkScene(FDialogTest& InT, const std::string& Records) : FDialogScene(InT, Records, BARK_LISTS)
    {
        Player->Health = 100;
        Player->bIsPlayer = 1;
        Player->Rotation = FRotator();
        Now(10.0);
        Silence(); // the lines of an earlier scene of the test's hall
    }

    FScriptBuilder Builder{UObject::GetTransientPackage()};
    std::set<int32_t> SeenThreads;

    // A pawn of the code at Location, alive, facing the player at the origin, no lines said.
    ARecordingZethPawn* Barker(const FVector& Location, const char* Code = "DRV")
    {
        auto* Pawn = AddPawn(Code, Location);
        Pawn->Health = 100;
        Pawn->DLG_OldHealth = 100;
        Pawn->DLG_LastSpokenTTP = -1;
        Pawn->Rotation = (Player->Location - Location).Rotation();
        return Pawn;
    }

    // The level's game clock at Seconds, every zone seen then.
    void Now(double Seconds)
    {
        Hall.Level->TimeSeconds = Seconds;
        for (FZoneRecord& Zone : Hall.Level->Model->Zones)
            Zone.LastSeenTime = static_cast<float>(Seconds);
    }

    // One bark tick of the frame time, as the dialog-input actor's script calls it.
    void Tick(float DeltaTime = 0.05f)
    {
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AZETH_DialogInput_DialogTick).FloatConst(DeltaTime).EndParms();
        CallAs<int32_t>(Builder, T.Input->GetClass(), T.Input, Code);
    }

    // The types of the lines started since the last call, in thread order.
    std::vector<std::string> Said()
    {
        std::vector<std::string> Types;
        for (int32_t i = 0; i < Engine.Threads.Num(); i++)
        {
            const FDialogThread& Thread = Engine.Threads(i);
            if (SeenThreads.insert(Thread.Id).second)
                Types.emplace_back(*Engine.Entries(Thread.Entry).Key.Left(3));
        }
        return Types;
    }
    // Ends every line, so that the next one of the same pawn starts at once.
    void Silence()
    {
        for (int32_t i = 0; i < Engine.Threads.Num(); i++)
            Engine.StopThread(i);
        Engine.Threads.Empty();
        Engine.PendingLines.Empty();
    }
    // One tick, and what it said.
    std::vector<std::string> TickSaid(float DeltaTime = 0.05f)
    {
        Tick(DeltaTime);
        return Said();
    }
};

using FSaid = std::vector<std::string>;
}

// Health from 10 to 0: "DIE" in that tick, never "PAN", and nothing in the next one.
DIALOG_TEST(DialogBarks, DeathIsSaidInItsTickOnly)
{
    FBarkScene S(T, EventLines());
    auto* Drv = S.Barker(FVector(300.0f, 0.0f, 100.0f));
    Drv->DLG_Flags = TIMED_BITS;
    Drv->Health = 10;
    Drv->DLG_OldHealth = 10;
    EXPECT_EQ(S.TickSaid(), FSaid{});
    S.Now(11.0);
    Drv->Health = 0;
    EXPECT_EQ(S.TickSaid(), FSaid{"DIE"});
    EXPECT_EQ(Drv->DLG_LastSpeakTime, 11.0f);
    EXPECT_EQ(Drv->DLG_LastSpokenLine, S.Entry("DIEDRV___001G01"));
    S.Now(12.0);
    EXPECT_EQ(S.TickSaid(), FSaid{}) << "the old health is 0 now";
    EXPECT_EQ(Drv->DLG_OldHealth, 0);
}

// A hurt pawn says "PAN" exactly when the tick's first draw is above 0.3, else grunts through
// PlayFoleySound with the byte 15 and says nothing.
DIALOG_TEST(DialogBarks, PainIsALineOrAGruntByTheDraw)
{
    FBarkScene S(T, EventLines());
    auto* Drv = S.Barker(FVector(300.0f, 0.0f, 100.0f));
    Drv->DLG_Flags = TIMED_BITS;
    int32_t Lines = 0;
    int32_t Grunts = 0;
    for (int32_t Round = 1; Round <= 12; Round++)
    {
        const int32_t Seed = Round * 7919 * 65536; // the first draw follows the seed's high half
        appRandSeed(Seed);
        const bool bLine = appRandFloat() > 0.3f;
        appRandSeed(Seed);
        S.Now(20.0 * Round);
        S.Silence();
        GTestEvents.Reset();
        Drv->DLG_OldHealth = 100;
        Drv->Health = 90;
        EXPECT_EQ(S.TickSaid(), bLine ? FSaid{"PAN"} : FSaid{}) << "seed " << Seed;
        const std::vector<FRecordedEvent> Foley = GTestEvents.Of(FName("PlayFoleySound"), Drv);
        ASSERT_EQ(Foley.size(), bLine ? 0u : 1u) << "seed " << Seed;
        if (!bLine)
        {
            EXPECT_EQ(Foley[0].Parm<uint8_t>("Kind"), 15);
        }
        (bLine ? Lines : Grunts)++;
    }
    EXPECT_GT(Lines, 0);
    EXPECT_GT(Grunts, 0);
}

// Each event type fires in the one tick where its change is seen, then not again.
DIALOG_TEST(DialogBarks, EventTypesFireInExactlyOneTick)
{
    FBarkScene S(T, EventLines());
    auto* Drv = S.Barker(FVector(300.0f, 0.0f, 100.0f));
    auto* Enemy = S.Barker(FVector(600.0f, 0.0f, 100.0f), "SLK");
    Drv->DLG_Flags = TIMED_BITS;
    Enemy->DLG_Flags = -1;
    GTestEvents.Answer(FName("IsActorAnEnemy"), FEventAnswer{1});
    struct FStep
    {
        const char* What;
        std::function<void()> Change;
        FSaid Expected;
    };
    const FStep Steps[] = {
        {"a new living enemy", [&] { Drv->Enemy = Enemy; }, {"FSE"}},
        {"the same enemy", [] {}, {}},
        {"the enemy lost, still alive", [&] { Drv->Enemy = nullptr; }, {"LSE"}},
        {"still lost", [] {}, {}},
        {"the player killed, fighting the pawn", [&] { S.Player->Health = 0; S.Player->Enemy = Drv; }, {"KIL"}},
        {"the command stays KIL", [] {}, {}},
        {"the player back", [&] { S.Player->Health = 100; S.Player->Enemy = nullptr; }, {}},
        {"the command FHE", [&] { Drv->DLG_Command = "FHE"; }, {"FHE"}},
        {"still FHE", [] {}, {}},
        {"the command gpi, any case", [&] { Drv->DLG_Command = "gpi"; }, {"GPI"}},
        {"still GPI", [] {}, {}},
    };
    double Clock = 10.0;
    for (const FStep& Step : Steps)
    {
        Clock += 1.0;
        S.Now(Clock);
        S.Silence();
        Step.Change();
        EXPECT_EQ(S.TickSaid(), Step.Expected) << Step.What;
    }
    EXPECT_EQ(std::string(*Drv->DLG_OldCommand), "gpi");
}

// An enemy the pawn does not count as one, and the player as enemy of a pawn that ignores it,
// give no "FSE".
DIALOG_TEST(DialogBarks, EnemiesThePawnIgnoresAreNotSeen)
{
    FBarkScene S(T, EventLines());
    auto* Drv = S.Barker(FVector(300.0f, 0.0f, 100.0f));
    auto* Other = S.Barker(FVector(600.0f, 0.0f, 100.0f), "SLK");
    Drv->DLG_Flags = TIMED_BITS;
    Other->DLG_Flags = -1;
    GTestEvents.Answer(FName("IsActorAnEnemy"), FEventAnswer{0});
    Drv->Enemy = Other;
    EXPECT_EQ(S.TickSaid(), FSaid{}) << "not an enemy by its script";
    EXPECT_EQ(GTestEvents.Of(FName("IsActorAnEnemy"), Drv).size(), 1u);
    Drv->Enemy = nullptr;
    S.Now(11.0);
    EXPECT_EQ(S.TickSaid(), FSaid{"LSE"}) << "lost, though never seen as an enemy";
    S.Silence();
    GTestEvents.Answer(FName("IsActorAnEnemy"), FEventAnswer{1});
    Drv->PawnDialogBitA = 1;
    Drv->Enemy = S.Player;
    S.Now(12.0);
    EXPECT_EQ(S.TickSaid(), FSaid{}) << "the player, for a pawn that ignores it";
}

// A type without any line for the pawn sets its bit at the first try and is never asked again;
// a type with lines that all fail is tried again.
DIALOG_TEST(DialogBarks, ATypeWithoutLinesIsBlockedForGood)
{
    FBarkScene S(T, Bark("AAA001", "REP"));
    auto* Drv = S.Barker(FVector(500.0f, 0.0f, 100.0f));
    S.Tick(100.0f); // every draw succeeds
    EXPECT_EQ(Drv->DLG_Flags & 0x8, 0x8) << "no AMB line";
    EXPECT_EQ(S.Said(), FSaid{});
    EXPECT_EQ(Drv->DLG_LastAttemptedSpeakTime, 0.0f) << "a blocked try is no attempt";
    S.Now(11.0);
    EXPECT_EQ(S.TickSaid(100.0f), FSaid{"REP"}) << "AMB is not asked for again";
    EXPECT_EQ(Drv->DLG_Flags, 0x8);
}

// The draws of the random types: a python3 model of the generator gives the tick at which
// each one starts for the seed, drawing AMB, then BAT or INT, then REP, each only when reached.
DIALOG_TEST(DialogBarks, RandomTypesStartWhereTheGeneratorSays)
{
    struct FCase
    {
        const char* Type;
        const char* Plan; // per tick: the chance of each draw, "+" on the one that can fire
        bool bDialogueTag, bInterrogating, bFighting;
        int32_t Flags; // TTP blocked, and the types that must only draw
    };
    const FCase Cases[] = {
        {"AMB", "+15,4,5", false, false, false, 0x4 | 0x40},
        {"AMB", "+5,4,5", true, false, false, 0x4 | 0x40},
        {"INT", "15,+4,5", false, true, false, 0x4 | 0x8 | 0x40},
        {"BAT", "15,+4,5", false, false, true, 0x4 | 0x8 | 0x40},
        {"REP", "15,4,+5", false, false, false, 0x4 | 0x8},
    };
    FBarkScene S(T, Bark("AAA001", "AMB") + Bark("AAA002", "BAT") + Bark("AAA003", "INT") + Bark("AAA004", "REP"));
    for (const FCase& Case : Cases)
    {
        const int32_t Seed = 4242;
        const float DeltaTime = 0.25f;
        std::string Expected;
        ASSERT_EQ(RunTool("dialog_oracle.py", "barks " + std::to_string(Seed) + " 0.25 " + Case.Plan, &Expected), "");

        S.Silence();
        auto* Drv = S.Barker(FVector(500.0f, 0.0f, 100.0f));
        auto* Enemy = S.Barker(FVector(700.0f, 0.0f, 100.0f), "SLK");
        Enemy->Speaker_Tag = NAME_None; // takes no part, and draws nothing
        // A blocked type still draws; BAT and INT draw and find their conditions unmet.
        Drv->Dialogue_Tag = Case.bDialogueTag ? FName("Chatty") : NAME_None;
        Drv->AnimSequence = Case.bInterrogating ? FName("InterrogateVellan") : NAME_None;
        Drv->PawnDialogBitB = Case.bFighting;
        Drv->Enemy = Case.bFighting ? Enemy : nullptr;
        Drv->DLG_OldEnemy = Drv->Enemy;
        Drv->DLG_Flags = Case.Flags;
        appRandSeed(Seed);
        int32_t Started = 0;
        for (int32_t Tick = 1; Tick <= 200 && !Started; Tick++)
        {
            S.Now(10.0 + 0.25 * Tick);
            if (!S.TickSaid(DeltaTime).empty())
                Started = Tick;
        }
        EXPECT_EQ(std::to_string(Started) + "\n", Expected) << Case.Type << " " << Case.Plan;
        EXPECT_EQ(S.Engine.Entries(Drv->DLG_LastSpokenLine).Key.Left(3), FString(Case.Type));
        Drv->Speaker_Tag = NAME_None; // out of the next case's way
    }
}

// Skipped pawns say nothing and still take their old values; a letterbox silences every pawn
// and takes none.
DIALOG_TEST(DialogBarks, SkippedPawnsAndTheLetterbox)
{
    FBarkScene S(T, EventLines());
    auto* Drv = S.Barker(FVector(300.0f, 0.0f, 100.0f));
    Drv->DLG_Flags = TIMED_BITS;
    struct FCase
    {
        const char* What;
        std::function<void()> Set, Undo;
    };
    const FCase Cases[] = {
        {"spoke 0.3 s ago", [&] { Drv->DLG_LastSpeakTime = 10.7f; }, [&] { Drv->DLG_LastSpeakTime = 0.0f; }},
        {"900 units away", [&] { Drv->Location = FVector(900.0f, 0.0f, 100.0f); },
         [&] { Drv->Location = FVector(300.0f, 0.0f, 100.0f); }},
        {"dormant", [&] { Drv->bDormant = 1; }, [&] { Drv->bDormant = 0; }},
        {"its zone unseen for 5 s", [&] { S.Hall.Level->Model->Zones[Drv->Region.ZoneNumber].LastSeenTime = 6.0f; },
         [] {}},
    };
    for (const FCase& Case : Cases)
    {
        S.Now(11.0);
        Case.Set();
        Drv->DLG_OldHealth = 10;
        Drv->Health = 0;
        EXPECT_EQ(S.TickSaid(), FSaid{}) << Case.What;
        EXPECT_EQ(Drv->DLG_OldHealth, 0) << Case.What << ": the old values are taken";
        Case.Undo();
    }
    GTestEvents.Answer(FName("IsLetterBoxOn"), FEventAnswer{1});
    Drv->DLG_OldHealth = 10;
    EXPECT_EQ(S.TickSaid(), FSaid{}) << "letterbox";
    EXPECT_EQ(Drv->DLG_OldHealth, 10) << "letterbox: no old values taken";
}

// Heard within (1.2 - ObstructionFactor) x 800 units, beyond only when the player sees the
// pawn; a line not heard counts as an attempt.
DIALOG_TEST(DialogBarks, HearingFollowsObstructionAndSight)
{
    FBarkScene S(T, EventLines());
    S.Player->Camera = nullptr; // the player sees through its eyes, 60 degrees about its view axis
    auto* Drv = S.Barker(FVector(0.0f, -300.0f, 100.0f)); // beside the player, unseen
    Drv->DLG_Flags = TIMED_BITS;
    Drv->ObstructionFactor = 0.9f; // heard within 240 units
    Drv->DLG_OldHealth = 10;
    Drv->Health = 0;
    EXPECT_EQ(S.TickSaid(), FSaid{});
    EXPECT_EQ(Drv->DLG_LastAttemptedSpeakTime, 10.0f);
    Drv->ObstructionFactor = 0.8f; // 320
    Drv->DLG_OldHealth = 10;
    S.Now(11.0);
    EXPECT_EQ(S.TickSaid(), FSaid{"DIE"});
}

// "TTP": the player close, slow and in front of the pawn, by the facing thresholds; with the
// level's dialog bit every other type is blocked and the player must face the pawn.
DIALOG_TEST(DialogBarks, TalkToPlayerByFacingAndTheLevelBit)
{
    struct FCase
    {
        const char* What;
        float Distance;  // along +X from the player
        float PawnAngle; // the pawn's facing, degrees from facing the player
        float PlayerYaw; // degrees
        float Speed;
        bool bLevelBit;
        bool bTalks;
    };
    const FCase Cases[] = {
        {"facing the player", 150.0f, 0.0f, 0.0f, 0.0f, false, true},
        {"f = -0.64 at 150", 150.0f, 50.0f, 0.0f, 0.0f, false, false},
        {"f = -0.64 at 70", 70.0f, 50.0f, 0.0f, 0.0f, false, true},
        {"f = -0.26 at 70", 70.0f, 75.0f, 0.0f, 0.0f, false, false},
        {"too far", 201.0f, 0.0f, 0.0f, 0.0f, false, false},
        {"the player running", 150.0f, 0.0f, 0.0f, 201.0f, false, false},
        {"level bit, player facing the pawn", 150.0f, 0.0f, 0.0f, 0.0f, true, true},
        {"level bit, player turned away", 150.0f, 0.0f, 90.0f, 0.0f, true, false},
        {"level bit, f = 0.5 at 70", 70.0f, 120.0f, 0.0f, 0.0f, true, true},
    };
    for (const FCase& Case : Cases)
    {
        FBarkScene S(T, Bark("AAA001", "TTP"));
        auto* Drv = S.Barker(FVector(Case.Distance, 0.0f, 100.0f));
        Drv->Rotation.Yaw += static_cast<int32_t>(Case.PawnAngle * 65536.0f / 360.0f);
        S.Player->Rotation.Yaw = static_cast<int32_t>(Case.PlayerYaw * 65536.0f / 360.0f);
        S.Player->Velocity = FVector(Case.Speed, 0.0f, 0.0f);
        S.Info->bNoClamber = Case.bLevelBit;
        Drv->DLG_Flags = 0x1 | 0x2; // no LED or SUR
        appRandSeed(1);
        const FSaid Said = S.TickSaid(0.0f);
        EXPECT_EQ(Said, Case.bTalks ? FSaid{"TTP"} : FSaid{}) << Case.What;
        if (Case.bLevelBit)
        {
            EXPECT_EQ(Drv->DLG_Flags & ~0x4, ~0x4) << Case.What << ": every other type blocked";
        }
        Drv->Speaker_Tag = NAME_None; // out of the next case's way
    }
}

// The same "TTP" line is put off and tried again a second later; another one that is nothing
// special after any earlier "TTP" too; none starts while a hail holds the level's line.
DIALOG_TEST(DialogBarks, TalkToPlayerIsNotRepeated)
{
    FBarkScene S(T, Bark("AAA001", "TTP"));
    auto* Drv = S.Barker(FVector(150.0f, 0.0f, 100.0f));
    Drv->DLG_Flags = 0x1 | 0x2 | 0x8 | 0x10 | 0x20 | 0x40;
    EXPECT_EQ(S.TickSaid(0.0f), FSaid{"TTP"});
    EXPECT_EQ(Drv->DLG_LastSpokenTTP, S.Entry("TTPDRV___001G01"));
    S.Silence();
    S.Now(20.0);
    EXPECT_EQ(S.TickSaid(0.0f), FSaid{}) << "the line it said last";
    EXPECT_EQ(Drv->DLG_LastAttemptedSpeakTime, 17.0f) << "the next try one second later";
    S.Now(20.5);
    EXPECT_EQ(S.TickSaid(0.0f), FSaid{});
    EXPECT_EQ(Drv->DLG_LastAttemptedSpeakTime, 17.0f) << "not yet";

    Drv->DLG_LastSpokenTTP = -1;
    S.Info->CurrentLineType = FName("HAL");
    S.Now(21.5);
    EXPECT_EQ(S.TickSaid(0.0f), FSaid{}) << "a hail holds the level's line";
    EXPECT_EQ(Drv->DLG_LastAttemptedSpeakTime, 18.5f);
}
