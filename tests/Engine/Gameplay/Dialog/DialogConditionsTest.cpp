// Dialog conditions and line events against the test package's dialog-input actor, whose
// events record their parameters and answer as each case sets them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "VoPawnClasses.h"

namespace
{
using FLines = std::vector<std::string>;

// Sets the answers (event name, 0 or 1) and forgets earlier records.
void Answer(const std::map<std::string, int32_t>& Answers)
{
    GTestEvents.Reset();
    for (const auto& [Event, Value] : Answers)
        GTestEvents.Answer(FName(Event.c_str()), FEventAnswer{Value});
}

int32_t Test(FDialogEngine& Engine, AActor* Actor, const char* Expression)
{
    FString Text = Expression;
    return Engine.TestConditional(Actor, Text);
}
}

// Conditions join left to right without precedence and stop as soon as the result is known:
// the events after that are never called.
DIALOG_TEST(DialogConditions, AndAndOrStopEarlyFromTheLeft)
{
    T.Engine.Level = T.Level().Level;
    const struct
    {
        const char* Expression;
        std::map<std::string, int32_t> Answers;
        int32_t Result;
        FLines Events;
    } Cases[] = {
        {"HASITEM(Key) AND !TIMEPASSED(1,2)", {{"HasItem", 0}}, 0, {"HasItem"}},
        {"HASITEM(Key) AND !TIMEPASSED(1,2)", {{"HasItem", 1}, {"TimePassed", 1}}, 0, {"HasItem", "TimePassed"}},
        {"HASITEM(Key) AND !TIMEPASSED(1,2)", {{"HasItem", 1}, {"TimePassed", 0}}, 1, {"HasItem", "TimePassed"}},
        {"ALARMTRIGGERED OR POISONED", {{"AlarmTriggered", 1}}, 1, {"AlarmTriggered"}},
        {"ALARMTRIGGERED OR POISONED", {}, 0, {"AlarmTriggered", "Poisoned"}},
        {"ALARMTRIGGERED AND POISONED OR TURRETTRIGGERED", {}, 0, {"AlarmTriggered"}},
        {"ALARMTRIGGERED AND POISONED OR TURRETTRIGGERED",
         {{"AlarmTriggered", 1}, {"TurretTriggered", 1}},
         1,
         {"AlarmTriggered", "Poisoned", "TurretTriggered"}},
        {"alarmtriggered and poisoned", {{"AlarmTriggered", 1}, {"Poisoned", 1}}, 1, {"AlarmTriggered", "Poisoned"}},
        {"ALARMTRIGGERED AND", {{"AlarmTriggered", 1}}, 1, {"AlarmTriggered"}},
        {"BOGUS OR ALARMTRIGGERED", {}, -1, {}},
        {"ALARMTRIGGERED OR BOGUS", {}, -1, {"AlarmTriggered"}},
        {"ALARMTRIGGERED AND OR POISONED", {{"AlarmTriggered", 1}}, -1, {"AlarmTriggered"}},
        {"", {}, -1, {}},
    };
    for (const auto& Case : Cases)
    {
        Answer(Case.Answers);
        EXPECT_EQ(Test(T.Engine, nullptr, Case.Expression), Case.Result) << Case.Expression;
        EXPECT_EQ(FDialogTest::Events(), Case.Events) << Case.Expression;
    }
    EXPECT_EQ(T.TakeLog(), FLines{}) << "a dialog-input actor was there throughout";
}

// Each keyword reads its arguments in its own way and hands them to its event in order.
DIALOG_TEST(DialogConditions, KeywordsPassTheirArguments)
{
    T.Engine.Level = T.Level().Level;
    const FName None = NAME_None;
    const struct
    {
        const char* Condition;
        int32_t Result;
        const char* Event;
        std::vector<std::pair<const char*, int32_t>> Ints;
        std::vector<std::pair<const char*, float>> Floats;
        std::vector<std::pair<const char*, const char*>> Names;
        FLines Texts;
    } Cases[] = {
        {"OBJECTIVECOMPLETED 0", -1, nullptr, {}, {}, {}, {}},
        {"OBJECTIVECOMPLETED 10", -1, nullptr, {}, {}, {}, {}},
        {"OBJECTIVECOMPLETED", -1, nullptr, {}, {}, {}, {}},
        {"OBJECTIVECOMPLETED 9", 0, "ObjectiveCompleted", {{"Number", 9}}, {}, {}, {}},
        {"LOWAMMO 25", 0, "LowAmmo", {}, {{"Amount", 25.0f}}, {{"AmmoName", ""}}, {}},
        {"LOWAMMO Cells 25", 0, "LowAmmo", {}, {{"Amount", 25.0f}}, {{"AmmoName", "Cells"}}, {}},
        {"LOWAMMO Cells 2.5", 0, "LowAmmo", {}, {{"Amount", 2.0f}}, {{"AmmoName", "Cells"}}, {}},
        {"LOWAMMO Cells", -1, nullptr, {}, {}, {}, {}},
        {"LOWAMMO", -1, nullptr, {}, {}, {}, {}},
        {"VX3PHASE 3", 0, "OpsLevel", {{"Phase", 3}}, {}, {}, {""}},
        {"VX3PHASE Alpha 3", 0, "OpsLevel", {{"Phase", 3}}, {}, {}, {"Alpha"}},
        {"VX3PHASE", -1, nullptr, {}, {}, {}, {}},
        {"TIMEPASSED 5", -1, nullptr, {}, {}, {}, {}},
        {"TIMEPASSED 5 7", 0, "TimePassed", {{"First", 5}, {"Second", 7}}, {}, {}, {}},
        {"LOWHEALTH 40", 0, "LowHealth", {{"Number", 40}}, {}, {}, {}},
        {"LOWSHIELD", -1, nullptr, {}, {}, {}, {}},
        {"RESCUEDMORETHAN x", 0, "RescuedMoreThan", {{"Number", 0}}, {}, {}, {}},
        {"PLAYERIS \"Selka Dorvek\"", 0, "IsPlayer", {}, {}, {}, {"Selka Dorvek"}},
        {"SPECIALCONDITION Flood", 0, "SpecialCondition", {}, {}, {}, {"Flood"}},
        {"INPLACE Bridge", 0, "PlayerInPlace", {}, {}, {}, {"Bridge"}},
        {"TAGEXISTS Door1", 0, "TagExists", {}, {}, {{"Item", "Door1"}}, {}},
        {"ITEMREADY Probe", 0, "ItemReady", {}, {}, {{"Item", "Probe"}}, {}},
        {"USINGITEM Probe", 0, "UsingItem", {}, {}, {{"Item", "Probe"}}, {}},
        {"COMMUNICATIONBLOCKED", 0, "CommunicationBlocked", {}, {}, {}, {}},
        {"CLOSETOVELLANSURVIVOR", 0, "CloseToVellanSurvivor", {}, {}, {}, {}},
        {"INBEAMDOWNZONE", 0, "InBeamDownZone", {}, {}, {}, {}},
        {"CANBEAMDOWNITEMS", 0, "CanBeamDownItems", {}, {}, {}, {}},
        {"PLAYERHOLDINGWEAPON", 0, "PlayerHoldingWeapon", {}, {}, {}, {}},
    };
    for (const auto& Case : Cases)
    {
        Answer({});
        char Condition[256];
        std::snprintf(Condition, sizeof(Condition), "%s", Case.Condition);
        EXPECT_EQ(T.Engine.EventConditional(nullptr, Condition), Case.Result) << Case.Condition;
        const auto& Records = GTestEvents.Records;
        ASSERT_EQ(Records.size(), Case.Event ? 1u : 0u) << Case.Condition;
        if (!Case.Event)
            continue;
        const FRecordedEvent& Record = Records[0];
        EXPECT_STREQ(*Record.Event, Case.Event);
        for (const auto& [Name, Value] : Case.Ints)
            EXPECT_EQ(Record.Parm<int32_t>(Name), Value) << Case.Condition << " " << Name;
        for (const auto& [Name, Value] : Case.Floats)
            EXPECT_EQ(Record.Parm<float>(Name), Value) << Case.Condition << " " << Name;
        for (const auto& [Name, Value] : Case.Names)
            EXPECT_EQ(Record.Parm<FName>(Name), *Value ? FName(Value) : None) << Case.Condition << " " << Name;
        EXPECT_EQ(Record.Texts, Case.Texts) << Case.Condition;
    }
}

// The tokens of one condition are joined into at most 255 characters: the text is cut where
// they end, so a token that does not fit ends the condition and no later token joins it.
// ("SPECIALCONDITION " is 17 characters; a token is read up to 255 characters.)
DIALOG_TEST(DialogConditions, AConditionEndsAfter255Characters)
{
    T.Engine.Level = T.Level().Level;
    const std::string Long(300, 'x');
    const struct
    {
        std::string Expression;
        int32_t Result;
        std::string Text; // what SpecialCondition receives
        FLines Events;
    } Cases[] = {
        {"SPECIALCONDITION " + Long + " Key", 1, std::string(238, 'x'), {"SpecialCondition"}},
        {"SPECIALCONDITION " + std::string(238, 'y') + " Key", 1, std::string(238, 'y'), {"SpecialCondition"}},
        {"SPECIALCONDITION " + std::string(237, 'z') + " Key", 1, std::string(237, 'z'), {"SpecialCondition"}},
        {"SPECIALCONDITION " + Long + " Key AND POISONED", 0, std::string(238, 'x'), {"SpecialCondition", "Poisoned"}},
    };
    for (const auto& Case : Cases)
    {
        Answer({{"SpecialCondition", 1}});
        EXPECT_EQ(Test(T.Engine, nullptr, Case.Expression.c_str()), Case.Result) << Case.Expression.size();
        EXPECT_EQ(FDialogTest::Events(), Case.Events) << Case.Expression.size();
        ASSERT_FALSE(GTestEvents.Records.empty());
        EXPECT_EQ(GTestEvents.Records[0].Texts, FLines{Case.Text}) << Case.Expression.size();
    }

    // The item is the cut token's start, never the word after it.
    Answer({});
    EXPECT_EQ(Test(T.Engine, nullptr, ("HASITEM " + Long + " Key").c_str()), 0);
    ASSERT_EQ(FDialogTest::Events(), FLines{"HasItem"});
    const std::string Item = *GTestEvents.Records[0].Parm<FName>("Item");
    EXPECT_FALSE(Item.empty());
    EXPECT_EQ(Item.find_first_not_of('x'), std::string::npos) << Item;
}

// "!" turns an answer round, but never the early answers: no dialog-input actor, a missing
// argument, or a "PLAYERFACEENEMY" without a pawn that faces an enemy.
DIALOG_TEST(DialogConditions, NegationNeverTurnsTheEarlyAnswers)
{
    FPhysicsLevel& Hall = T.Level();
    T.Engine.Level = Hall.Level;
    auto* Guard = Hall.Spawn<ARecordingPawn>(FVector(0.0f, 200.0f, 100.0f));
    auto* Intruder = Hall.Spawn<ARecordingPawn>(FVector(0.0f, -200.0f, 100.0f));
    ASSERT_NE(Guard, nullptr);
    ASSERT_NE(Intruder, nullptr);
    AActor* Thing = T.Input;
    const struct
    {
        AActor* Actor;
        const char* Condition;
        std::map<std::string, int32_t> Answers;
        int32_t Result;
        FLines Events;
    } Cases[] = {
        {Thing, "!PLAYERFACEENEMY", {{"PlayerFaceEnemy", 1}}, 0, {}},
        {Guard, "!PLAYERFACEENEMY", {{"PlayerFaceEnemy", 1}}, 0, {}},
        {nullptr, "ENEMYISA Pawn", {{"EnemyIsA", 1}}, 0, {}},
        {nullptr, "!ENEMYISA Pawn", {{"EnemyIsA", 1}}, 1, {}},
        {nullptr, "!ENEMYISINTELLIGENT", {}, 1, {}},
        {nullptr, "!FRIENDCLOSE 300", {}, 1, {}},
        {Guard, "!ENEMYISA Pawn", {{"EnemyIsA", 1}}, 0, {"EnemyIsA"}},
        {Guard, "!FRIENDCLOSE 300", {{"FriendClose", 0}}, 1, {"FriendClose"}},
        {nullptr, "!LOWHEALTH", {}, -1, {}},
        {nullptr, "!BOGUS", {}, -1, {}},
        {nullptr, "!POISONED", {{"Poisoned", 1}}, 0, {"Poisoned"}},
        {nullptr, "!POISONED", {}, 1, {"Poisoned"}},
    };
    for (const auto& Case : Cases)
    {
        Answer(Case.Answers);
        char Condition[64];
        std::snprintf(Condition, sizeof(Condition), "%s", Case.Condition);
        EXPECT_EQ(T.Engine.EventConditional(Case.Actor, Condition), Case.Result) << Case.Condition;
        EXPECT_EQ(FDialogTest::Events(), Case.Events) << Case.Condition;
        EXPECT_EQ(Condition[0], Case.Condition[0] == '!' ? ' ' : Case.Condition[0]) << "'!' is blanked in place";
    }

    // A pawn that faces an enemy, not a player: the event is asked for the pawn.
    Guard->Enemy = Intruder;
    Answer({{"PlayerFaceEnemy", 1}});
    char Faces[] = "!PLAYERFACEENEMY";
    EXPECT_EQ(T.Engine.EventConditional(Guard, Faces), 0);
    ASSERT_EQ(GTestEvents.Records.size(), 1u);
    EXPECT_EQ(GTestEvents.Records[0].Parm<AActor*>("Other"), Guard);
    Intruder->bIsPlayer = 1;
    Answer({{"PlayerFaceEnemy", 1}});
    char FacesPlayer[] = "PLAYERFACEENEMY";
    EXPECT_EQ(T.Engine.EventConditional(Guard, FacesPlayer), 0) << "an enemy that is a player: 0 at once";
    EXPECT_EQ(FDialogTest::Events(), FLines{});
}

// Without a dialog-input actor every condition is false, never invalid, and events go nowhere;
// each attempt is one line.
DIALOG_TEST(DialogConditions, WithoutADialogInputConditionsAreFalse)
{
    const char* Message = "FDialogEngine::EventConditional() failed to find Dialog Input Engine.";
    EXPECT_EQ(Test(T.Engine, nullptr, "HASITEM Key"), 0);
    EXPECT_EQ(Test(T.Engine, nullptr, "!HASITEM Key"), 0);
    EXPECT_EQ(Test(T.Engine, nullptr, "BOGUS"), 0);
    EXPECT_EQ(Test(T.Engine, nullptr, "Pawn Health < .5"), 0);
    T.Engine.FireLineEvents("Alarm");
    T.Engine.FireLineEvents("");
    EXPECT_EQ(T.TakeLog(), FLines(6, Message)) << "empty events too";
    T.Engine.Level = T.Level().Level;
    T.Level().Info->DialogInput = nullptr;
    EXPECT_EQ(Test(T.Engine, nullptr, "POISONED"), 0);
    EXPECT_EQ(T.TakeLog(), FLines{Message}) << "a level without one";
}

// A line's events go out in order: a token beginning with "-" as a special event's text, any
// other as an event's name.
DIALOG_TEST(DialogConditions, LineEventsGoOutInOrder)
{
    T.Engine.Level = T.Level().Level;
    T.Engine.FireLineEvents("Alarm -Open_Door  Close -");
    EXPECT_EQ(FDialogTest::Events(), (FLines{"DoEvent", "DoSpecialEvent", "DoEvent", "DoSpecialEvent"}));
    const auto& Records = GTestEvents.Records;
    ASSERT_EQ(Records.size(), 4u);
    EXPECT_EQ(Records[0].Parm<FName>("EventName"), FName("Alarm"));
    EXPECT_EQ(Records[1].Texts, FLines{"Open_Door"});
    EXPECT_EQ(Records[2].Parm<FName>("EventName"), FName("Close"));
    EXPECT_EQ(Records[3].Texts, FLines{""});
    GTestEvents.Reset();
    T.Engine.FireLineEvents("  ");
    EXPECT_EQ(FDialogTest::Events(), FLines{});
}

// A property term names a class, a property of it or of a super, an operator and a value;
// "!=" compares texts on every kind, so a float's "1.000000" differs from "1".
DIALOG_TEST(DialogConditions, PropertyTermsCompareTheActorsProperties)
{
    FPhysicsLevel& Hall = T.Level();
    T.Engine.Level = Hall.Level;
    auto* Guard = Hall.Spawn<ARecordingPawn>(FVector(0.0f, 200.0f, 100.0f));
    ASSERT_NE(Guard, nullptr);
    Guard->Health = 100;
    Guard->DrawScale = 1.0f;
    Guard->bHidden = 0;
    const struct
    {
        AActor* Actor;
        const char* Term;
        int32_t Result;
    } Cases[] = {
        {Guard, "Pawn Health == 100", 1},
        {Guard, "Engine.Pawn Health = 100", 1},
        {Guard, "RecordingPawn health >= 50", 1},
        {Guard, "Pawn Health < 50", 0},
        {Guard, "Pawn Health != 100", 0},
        {Guard, "Actor DrawScale != 1", 1},
        {Guard, "Actor DrawScale == 1", 1},
        {Guard, "Actor DrawScale = 1.0", 1},
        {Guard, "Actor DrawScale > 0.5", 1},
        {Guard, "Actor DrawScale <= 0.5", 0},
        {Guard, "Actor bHidden == false", 1},
        {Guard, "Actor DrawScale ~ 1", -1},
        {Guard, "NoSuchClass Health == 1", -1},
        {Guard, "Pawn NoSuchProperty == 1", -1},
        {Guard, "Pawn Health", -1},
        {Guard, "Pawn Health ==", -1},
        {Guard, "", -1},
        {nullptr, "Pawn Health == 100", 0},
        {T.Input, "Pawn Health == 100", -1},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(T.Input->TestProperty(Case.Actor, Case.Term), Case.Result) << Case.Term;
    EXPECT_EQ(T.TakeLog(), FLines{"ZETH_DialogInput: Actor Does Not Match Class."});

    // A word that begins with "." makes a term a property comparison; one inside a word does not.
    EXPECT_EQ(Test(T.Engine, Guard, "Pawn Health >= .5"), 1);
    EXPECT_EQ(Test(T.Engine, Guard, "(Actor DrawScale < .5) OR Pawn Health < .5"), 0);
    EXPECT_EQ(FDialogTest::Events(), FLines{});
    EXPECT_EQ(Test(T.Engine, Guard, "HASITEM Engine.Pawn"), 0);
    EXPECT_EQ(FDialogTest::Events(), FLines{"HasItem"});
}
