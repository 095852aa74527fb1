// Choosing a line: scores, the player character's variant of a line, request patterns and
// the request's errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DialogSceneSupport.h"
#include "ToolSupport.h"

namespace
{
// These tests build small sets of dialog records and check which entry the engine picks for them.
// Each test hands its records to a scene, adds pawns where the speaker or listener matters, and
// then calls either the bare choice or a full request. The scoring tests change tags, event
// answers and play counts between choices, so their steps depend on the order they stand in. The
// later tests compare player variants, built patterns, log lines and started threads with fixed
// expectations.
const std::string CHOICE_LISTS = "Missions\tM01 G01 L01 O01 N01\n"
                                 "Types\tHAL HOP HBO HCL AMB PAN CIN\n"
                                 "Speakers\tDRV SLK JAK BOB LEN\n"
                                 "Faces\tSMILE\n";

// A record of mission G01 with the tag and condition columns.
std::string Line(const char* Id, const char* Key9, const char* Number, const std::string& Tag = "",
                 const std::string& Condition = "", const char* Mission = "G01")
{
    // Key9 is three codes of three characters, and "___" in the last place becomes an empty code:
    // "AMBDRV___" gives "AMB", "DRV" and "". A key shorter than six characters would make substr
    // throw.
    const std::string Codes = Key9;
    return DialogRecord(Id, Mission, Codes.substr(0, 3), Codes.substr(3, 3),
                        Codes.substr(6, 3) == "___" ? "" : Codes.substr(6, 3), Number,
                        {"", "", "", "", Tag, "", Condition});
}

// A dialog scene with the fixed code lists above. A new record has to draw its type, speaker,
// listener and mission codes from those lists, as the present ones do.
class FChoiceScene : public FDialogScene
{
public:
    FChoiceScene(FDialogTest& InT, const std::string& Records) : FDialogScene(InT, Records, CHOICE_LISTS) {}

    // The key chosen for Pattern, "" for none, and the number of candidates.
    std::string Choose(AActor* Actor, const char* Pattern, FName Tag = NAME_None, int32_t* Count = nullptr)
    {
        // Starts negative, so a call that leaves Chosen alone reads as "no line" and never indexes
        // Entries.
        int32_t Chosen = -2;
        const int32_t Candidates = Engine.ChooseLine(Actor, Pattern, Tag, 0, Chosen);
        if (Count)
            *Count = Candidates;
        return Chosen >= 0 ? std::string(*Engine.Entries(Chosen).Key) : "";
    }
};
}

// Scores: a tag of the asking actor 100000, a true condition 1000000, the hundreds of the
// number 10000 each, less the play count; equal scores go to the later key; a single
// candidate is taken untested.
DIALOG_TEST(DialogChoice, ScoresDecideBetweenCandidates)
{
    // Each speaker code is a separate contest, because the patterns below name type and speaker
    // and so keep the groups apart.
    FChoiceScene S(T, Line("AAA001", "AMBDRV___", "101", "Guard1") + Line("AAA002", "AMBDRV___", "103") +
                          Line("AAA003", "AMBJAK___", "101", "", "ALARMTRIGGERED") + Line("AAA004", "AMBJAK___", "901") +
                          Line("AAA005", "AMBBOB___", "150") + Line("AAA006", "AMBBOB___", "210") +
                          Line("AAA007", "AMBBOB___", "260") + Line("AAA008", "AMBSLK___", "001", "", "POISONED"));
    auto* Guard = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    Guard->Dialogue_Tag = FName("Guard1");
    auto* Other = S.AddPawn("DRV", FVector(-100.0f, 0.0f, 100.0f));
    Other->Dialogue_Tag = FName("Guard2");
    EXPECT_EQ(S.Choose(Guard, "AMBDRV"), "AMBDRV___101G01") << "its own tag wins";
    EXPECT_EQ(S.Choose(Other, "AMBDRV"), "AMBDRV___103G01") << "another's tag leaves the line out";
    EXPECT_EQ(S.Choose(nullptr, "AMBDRV"), "AMBDRV___103G01");
    EXPECT_EQ(S.Choose(nullptr, "AMBDRV", FName("Guard1")), "AMBDRV___101G01") << "a named tag keeps only its lines";

    GTestEvents.Answer(FName("AlarmTriggered"), FEventAnswer{1});
    EXPECT_EQ(S.Choose(nullptr, "AMBJAK"), "AMBJAK___101G01") << "a true condition outweighs 8 hundreds";
    GTestEvents.Answer(FName("AlarmTriggered"), FEventAnswer{0});
    EXPECT_EQ(S.Choose(nullptr, "AMBJAK"), "AMBJAK___901G01");

    EXPECT_EQ(S.Choose(nullptr, "AMBBOB"), "AMBBOB___260G01") << "equal hundreds: the later key";
    S.Engine.Entries(S.Entry("AMBBOB___260G01")).PlayCount = 1;
    // 260 has dropped to 19999, so 210 leads with 20000.
    EXPECT_EQ(S.Choose(nullptr, "AMBBOB"), "AMBBOB___210G01") << "the less played line";
    S.Engine.Entries(S.Entry("AMBBOB___210G01")).PlayCount = 10001;
    S.Engine.Entries(S.Entry("AMBBOB___260G01")).PlayCount = 10001;
    EXPECT_EQ(S.Choose(nullptr, "AMBBOB"), "AMBBOB___150G01") << "a hundred counts 10000";
    S.Engine.Entries(S.Entry("AMBBOB___150G01")).PlayCount = 2;
    // 150 falls to 9998, and the tie at 9999 goes to the later key again.
    EXPECT_EQ(S.Choose(nullptr, "AMBBOB"), "AMBBOB___260G01");

    // Drops the events of the earlier choices, so the check for "Poisoned" below speaks of this
    // choice alone.
    GTestEvents.Records.clear();
    int32_t Count = 0;
    EXPECT_EQ(S.Choose(nullptr, "AMBSLK", NAME_None, &Count), "AMBSLK___001G01") << "one candidate, untested";
    EXPECT_EQ(Count, 1);
    EXPECT_TRUE(GTestEvents.Of(FName("Poisoned")).empty());
    EXPECT_EQ(S.Choose(nullptr, "AMBXXX", NAME_None, &Count), "");
    EXPECT_EQ(Count, 0);
}

// "PAN" lines lose a random 0 to 14 instead of their play count: the choice follows the
// generator's draws as python3 models them.
DIALOG_TEST(DialogChoice, PanicLinesFollowTheGenerator)
{
    // All three numbers have the same hundreds, which leaves the random loss as the only
    // difference between them.
    FChoiceScene S(T, Line("AAA001", "PANDRV___", "101") + Line("AAA002", "PANDRV___", "103") +
                          Line("AAA003", "PANDRV___", "105"));
    constexpr int32_t ROUNDS = 12;
    std::string Draws;
    // One draw per candidate per round, 36 in all. The model holds only while the engine draws
    // once for each candidate, in key order.
    ASSERT_EQ(RunTool("dialog_oracle.py", "pan 4242 " + std::to_string(3 * ROUNDS), &Draws), "");
    std::istringstream Stream(Draws);
    // The same seed as the tool's, set after the scene is built. Anything else that draws between
    // here and the last choice would shift the sequence.
    appRandSeed(4242);
    for (int32_t Round = 0; Round < ROUNDS; Round++)
    {
        int32_t Best = -1;
        int32_t Choice = -1;
        for (int32_t k = 0; k < 3; k++)
        {
            int32_t Draw = 0;
            Stream >> Draw;
            if (-Draw >= Best || Choice < 0)
            {
                Best = -Draw;
                Choice = k;
            }
        }
        // 50 is more than the largest random loss of 14, so if play counts were used this entry
        // could not win a round.
        S.Engine.Entries(0).PlayCount = 50; // play counts do not count for "PAN"
        EXPECT_EQ(S.Choose(nullptr, "PANDRV"), "PANDRV___10" + std::to_string(1 + 2 * Choice) + "G01") << Round;
    }
}

// The player character's variant of a line, by the player's letter (L, O, N, another) and the
// line's mission letter (G, L, O, N, M), with and without substitution; "CIN" lines are
// anyone's.
DIALOG_TEST(DialogChoice, PlayerVariants)
{
    std::string Records;
    // The order of these letters is also the index into the Plain and Substituted strings below.
    const char Missions[] = "GLONM";
    // Five records with the same codes and number that differ in mission alone, so the variants of
    // one line are all present.
    for (int32_t i = 0; i < 5; i++)
        Records += Line(("AAA00" + std::to_string(i)).c_str(), "AMBDRV___", "001", "", "",
                        (std::string(1, Missions[i]) + "01").c_str());
    Records += Line("CCC001", "CINDRV___", "001", "", "", "N01");
    FChoiceScene S(T, Records);
    const struct
    {
        const char* Tag;
        const char* Plain;       // by mission letter G L O N M; '-' none
        // For "LEN", substitution turns the O, N and M lines into the L line, while a G line stays
        // itself. "ollo" shows that the letter's case does not matter, and "ZED", with an unknown
        // letter, gets each line back unchanged.
        const char* Substituted;
    } Cases[] = {{"LEN", "GL---", "GLLLL"}, {"ollo", "G-O-M", "GOOOM"}, {"NED", "G--NM", "GNNNM"},
                 {"ZED", "GLONM", "GLONM"}};
    for (const auto& Case : Cases)
    {
        S.Player->Speaker_Tag = FName(Case.Tag);
        for (int32_t i = 0; i < 5; i++)
        {
            const int32_t Entry = S.Entry((std::string("AMBDRV___001") + Missions[i] + "01").c_str());
            for (const bool bSubstitute : {false, true})
            {
                const char Expected = (bSubstitute ? Case.Substituted : Case.Plain)[i];
                const int32_t Found = S.Engine.FindPlayerVariant(Entry, bSubstitute);
                // Nine characters of codes and three of number put the mission letter at index 12:
                // "AMBDRV___001L01" gives 'L'.
                const std::string Got = Found < 0 ? "-" : std::string(1, (*S.Engine.Entries(Found).Key)[12]);
                EXPECT_EQ(Got, std::string(1, Expected)) << Case.Tag << " " << Missions[i] << " " << bSubstitute;
            }
        }
        // Taken before the "CIN" call below, so the count covers just the ten calls of the loops.
        const std::vector<std::string> Log = T.TakeLog();
        const bool bInvalid = std::string(Case.Tag) == "ZED";
        EXPECT_EQ(Log.size(), bInvalid ? 8u : 0u) << Case.Tag;
        // EXPECT_EQ does not stop the test, so an empty log must be kept from Log[0].
        if (bInvalid && !Log.empty())
        {
            EXPECT_EQ(Log[0], std::string("ERROR: DIALOG ENGINE - Invalid speaker_tag 'ZED' defined for player "
                                          "character '") +
                                  S.Player->GetName() + "'");
        }
        EXPECT_EQ(S.Engine.FindPlayerVariant(S.Entry("CINDRV___001N01"), false), S.Entry("CINDRV___001N01"));
    }
    // Without a player there is no letter to match, and the line comes back as it is. This stands
    // last because it changes the level for whatever follows.
    S.Info->Player = nullptr;
    EXPECT_EQ(S.Engine.FindPlayerVariant(S.Entry("AMBDRV___001N01"), false), S.Entry("AMBDRV___001N01"));
}

// Request patterns: type and speaker upper-cased, "?" over the codes left out, a number only
// of three characters.
DIALOG_TEST(DialogChoice, QueryKeys)
{
    FChoiceScene S(T, Line("AAA001", "AMBDRV___", "001"));
    // The lower-case tag shows that a speaker taken from the actor is upper-cased too.
    auto* Drv = S.AddPawn("drv", FVector(100.0f, 0.0f, 100.0f));
    const struct
    {
        // Supplies the speaker code when Speaker is empty; a named Speaker goes first, as "jak"
        // does over this pawn's "drv".
        AActor* Actor;
        const char* Type;
        const char* Listener;
        const char* Speaker;
        const char* Number;
        const char* Pattern;
    } Cases[] = {
        {nullptr, "hop", "", "", "", "HOP"},
        {Drv, "AMB", "slk", "", "", "AMBDRVSLK"},
        {nullptr, "AMB", "SLK", "", "", "AMB???SLK"},
        {Drv, "AMB", "", "jak", "005", "AMBJAK???005"},
        {nullptr, "AMB", "", "", "005", "AMB??????005"},
        {Drv, "AMB", "SLK", "BOB", "05", "AMBBOBSLK"},
        {Drv, "AMB", "SLK", "", "005", "AMBDRVSLK005"},
    };
    for (const auto& Case : Cases)
    {
        const FString Pattern = FDialogEngine::BuildQueryKey(Case.Actor, Case.Type, FName(Case.Listener),
                                                             FName(Case.Speaker), Case.Number);
        EXPECT_STREQ(*Pattern, Case.Pattern);
    }
}

// A request's errors, the hail opened by the player, and the hail that nobody answers as
// asked opened by the player instead.
DIALOG_TEST(DialogChoice, RequestsAndHails)
{
    // The two "HAL" records matter as a pair: a single candidate would be taken without testing
    // POISONED, and the hail would never fall back to its opening.
    FChoiceScene S(T, Line("AAA001", "AMBDRV___", "001") + Line("AAA002", "AMBDRV___", "003") +
                          Line("AAA003", "HOPLENSLK", "001") + Line("AAA004", "HALDRVSLK", "001", "", "POISONED") +
                          Line("AAA005", "HALDRVSLK", "003", "", "POISONED") + Line("AAA006", "HOPDRVSLK", "001"));
    auto* Drv = S.AddPawn("DRV", FVector(100.0f, 0.0f, 100.0f));
    S.AddPawn("SLK", FVector(-100.0f, 0.0f, 100.0f));
    const std::string Name = Drv->GetName();
    // Each of these five calls returns 0 and logs one line, and the log is compared in call order.
    // The listener "SL" counts as none because it is not a three-character code.
    EXPECT_EQ(S.Engine.RequestDialog(nullptr, "AMBX", NAME_None, NAME_None, NAME_None, ""), 0);
    EXPECT_EQ(S.Engine.RequestDialog(Drv, "HAL", NAME_None, FName("SL"), NAME_None, ""), 0);
    EXPECT_EQ(S.Engine.RequestDialog(nullptr, "AMB", NAME_None, NAME_None, NAME_None, ""), 0);
    EXPECT_EQ(S.Engine.PlayMatchingLine(nullptr, "ZZZ", NAME_None, 0, -1), 0);
    EXPECT_EQ(S.Engine.PlayMatchingLine(nullptr, "AMBDRV", FName("Nobody"), 0, -1), 0);
    EXPECT_EQ(T.TakeLog(),
              (std::vector<std::string>{
                  "ERROR: DIALOG ENGINE - Invalid 'Type' specified ['AMBX'] when actor 'NULL' trying to play dialog",
                  "ERROR: DIALOG ENGINE - No listener specified when actor '" + Name +
                      "' trying to play hailing dialog",
                  "ERROR: DIALOG ENGINE - Actor NULL could not play dialog, could not determine enough information "
                  "to query database. ['AMB']",
                  "ERROR: DIALOG ENGINE - Could not find any matching dialog lines ['ZZZ']",
                  "ERROR: DIALOG ENGINE - Matching lines found ['AMBDRV'] but could not match conditionals or "
                  "specific tag ['Nobody']"}));

    const int32_t Hail = S.Engine.RequestDialog(Drv, "hal", NAME_None, FName("SLK"), NAME_None, "");
    // An assertion, since the checks below read Threads(0).
    ASSERT_NE(Hail, 0);
    ASSERT_EQ(S.Engine.Threads.Num(), 1);
    EXPECT_STREQ(*S.Engine.Entries(S.Engine.Threads(0).Entry).Key, "HOPLENSLK001G01");
    EXPECT_EQ(S.Engine.Threads(0).Speaker, S.Player) << "the player opens the hail";

    // Clears the first hail's thread, so index 0 is the one started next.
    S.Engine.Threads.Empty();
    const int32_t Retried = S.Engine.PlayMatchingLine(nullptr, "HALDRVSLK", NAME_None, 0, -1);
    ASSERT_NE(Retried, 0) << "no hail line's condition holds: the opening is played";
    // Only the type changed from "HAL" to "HOP"; speaker and listener codes were kept, so the DRV
    // pawn speaks although no actor was passed.
    EXPECT_STREQ(*S.Engine.Entries(S.Engine.Threads(0).Entry).Key, "HOPDRVSLK001G01");
    EXPECT_EQ(S.Engine.Threads(0).Speaker, Drv);
}
