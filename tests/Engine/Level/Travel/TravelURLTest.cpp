/*
 * Checks how a travel URL is parsed, combined with a base URL, printed, edited option by option,
 * and stored in ini files and archives. The fixture writes two ini files, opens the config cache
 * on them and loads the static defaults from the "URL" section, and most expected values follow
 * from that section. Tests parse a text, usually without a base, and compare the fields and the
 * printed form in one step through ExpectURL. The defaults are static state shared by all URLs, so
 * they are loaded before each test and released after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "VoTravelURL.h"

namespace
{
// The "URL" section the tests run with: no default host or portal, as a shipped ini has.
constexpr const char* URLSection = "[URL]\r\nProtocol=tarvex\r\nProtocolDescription=Tarvex Protocol\r\n"
                                   "Name=Player\r\nMap=Index.vxm\r\nLocalMap=Entry.vxm\r\nHost=\r\n"
                                   "Portal=\r\nMapExt=vxm\r\nSaveExt=vxs\r\nPort=7777\r\n";

// Copies the options in their stored order, which the tests rely on: a replaced option keeps its
// place and a new one goes to the end.
std::vector<std::string> OptionsOf(const FTravelURL& URL)
{
    std::vector<std::string> Result;
    for (int32_t i = 0; i < URL.Options.Num(); i++)
        Result.emplace_back(*URL.Options(i));
    return Result;
}

// Every field that a parse sets, and the text the record prints back.
struct FExpectedURL
{
    std::string Protocol, Host;
    int32_t Port;
    std::string Map;
    std::vector<std::string> Options;
    std::string Portal;
    int32_t Valid;
    std::string Text;
};

// The std::string on the expected side makes each text comparison go by content and case, not by
// pointer. The checks are non-fatal, so one run reports every field that differs.
void ExpectURL(const FTravelURL& URL, const FExpectedURL& Expected)
{
    EXPECT_EQ(*URL.Protocol, Expected.Protocol);
    EXPECT_EQ(*URL.Host, Expected.Host);
    EXPECT_EQ(URL.Port, Expected.Port);
    EXPECT_EQ(*URL.Map, Expected.Map);
    EXPECT_EQ(OptionsOf(URL), Expected.Options);
    EXPECT_EQ(*URL.Portal, Expected.Portal);
    EXPECT_EQ(URL.Valid, Expected.Valid);
    EXPECT_EQ(*URL.ToString(), Expected.Text);
}

// Fatal errors unwind with their text, as the real error device unwinds to main.
class FThrowingError : public FOutputDeviceError
{
public:
    // Throwing keeps a failed assertion from returning into the code that raised it, and hands its
    // text to the catch in FailureOf.
    void Serialize(const char* V, FName) override { throw std::string(V); }
    void HandleError() override {}
};
} // namespace

class TravelURLTest : public FConfigTestBase
{
protected:
    void SetUp() override
    {
        FConfigTestBase::SetUp();
        // The order matters: both files must be there before the cache opens, and the cache must
        // be open before StaticInit reads the defaults through it.
        WriteFileBytes(PathOf("Main.ini"), URLSection);
        WriteFileBytes(PathOf("User.ini"), "[DefaultPlayer]\r\nName=Ann\r\nTeam=2\r\n");
        OpenConfigCache(true);
        FTravelURL::StaticInit();
    }

    void TearDown() override
    {
        // The defaults are released while the config fixture is still up.
        FTravelURL::StaticExit();
        FConfigTestBase::TearDown();
    }

    // With no base there is nothing to inherit, so the result comes from the text and the defaults
    // alone.
    static FTravelURL Parse(const char* Text) { return FTravelURL(nullptr, Text, TRAVEL_Fresh); }
};

TEST_F(TravelURLTest, DefaultsComeFromTheIni)
{
    EXPECT_EQ(*FTravelURL::DefaultProtocol, std::string("tarvex"));
    EXPECT_EQ(*FTravelURL::DefaultProtocolDescription, std::string("Tarvex Protocol"));
    EXPECT_EQ(*FTravelURL::DefaultName, std::string("Player"));
    EXPECT_EQ(*FTravelURL::DefaultLocalMap, std::string("Entry.vxm"));
    EXPECT_EQ(*FTravelURL::DefaultMapExt, std::string("vxm"));
    EXPECT_EQ(*FTravelURL::DefaultSaveExt, std::string("vxs"));
    EXPECT_EQ(FTravelURL::DefaultPort, 7777);
    ExpectURL(FTravelURL(), {"tarvex", "", 7777, "Index.vxm", {}, "", 1, "Index.vxm"});
    ExpectURL(FTravelURL("Town"), {"tarvex", "", 7777, "Town", {}, "", 1, "Town"});

    // Exit empties the texts and keeps the port; a missing section reads as empty and 0.
    FTravelURL::StaticExit();
    // Lengths are not negative, so a sum of 0 means that all three texts are empty.
    EXPECT_EQ(FTravelURL::DefaultProtocol.Len() + FTravelURL::DefaultMap.Len() + FTravelURL::DefaultSaveExt.Len(), 0);
    EXPECT_EQ(FTravelURL::DefaultPort, 7777);
    WriteFileBytes(PathOf("Main.ini"), "[Other]\r\nPort=1\r\n");
    // The flush makes the cache let go of what it read before, so that StaticInit sees the new
    // file. The Port=1 in "Other" must not be picked up: the port comes out as 0.
    Cache->Flush(1, nullptr);
    FTravelURL::StaticInit();
    EXPECT_EQ(FTravelURL::DefaultPort, 0);
    EXPECT_EQ(FTravelURL::DefaultMap.Len(), 0);
}

TEST_F(TravelURLTest, ParsesEveryFormOfText)
{
    struct FCase
    {
        const char* Text;
        FExpectedURL Expected;
    };
    // A rejected text leaves nothing of itself behind: "Index?Name=Ann Lee" gives the default map
    // Index.vxm, not Index, and no options, with Valid at 0.
    const FExpectedURL Invalid = {"tarvex", "", 7777, "Index.vxm", {}, "", 0, "Index.vxm"};
    // Some rules the cases pin down: keys match without regard to case, so name=Bob replaces
    // Name=Ann. A blank is refused in an option or portal but accepted in a map name, while a tab
    // passes. A name with a dot is a host unless the map or save extension ends there: Town.vxm-1
    // is a map, Town.vxmx a host. After a map, a slash introduces the portal, and one more slash
    // may close it but nothing may follow. A drive path is taken whole as the map and loses its
    // portal.
    const FCase Cases[] = {
        {"", Invalid},
        {"   Town", {"tarvex", "", 7777, "Town", {}, "", 1, "Town"}},
        {"Index?Name=Ann?Team=1#East", {"tarvex", "", 7777, "Index", {"Name=Ann", "Team=1"}, "East", 1,
                                        "Index?Name=Ann?Team=1#East"}},
        {"Index?Name=Ann?name=Bob", {"tarvex", "", 7777, "Index", {"name=Bob"}, "", 1, "Index?name=Bob"}},
        {"Index?PUSH?push", {"tarvex", "", 7777, "Index", {"push"}, "", 1, "Index?push"}},
        {"Index#East#West", {"tarvex", "", 7777, "Index", {}, "West", 1, "Index#West"}},
        {"Index?Name=Ann Lee", Invalid},
        {"Index#East Gate", Invalid},
        {"Index?Name=Ann\tLee", {"tarvex", "", 7777, "Index", {"Name=Ann\tLee"}, "", 1, "Index?Name=Ann\tLee"}},
        {"C:\\Maps\\My Town.vxm#East", {"tarvex", "", 7777, "C:\\Maps\\My Town.vxm", {}, "", 1,
                                        "C:\\Maps\\My Town.vxm"}},
        {"10.0.0.5:7778/Town", {"tarvex", "10.0.0.5", 7778, "Town", {}, "", 1, "10.0.0.5:7778/Town"}},
        {"10.0.0.5", {"tarvex", "10.0.0.5", 7777, "Index.vxm", {}, "", 1, "10.0.0.5/Index.vxm"}},
        {"Town.vxm", {"tarvex", "", 7777, "Town.vxm", {}, "", 1, "Town.vxm"}},
        {"Town.VXM/East", {"tarvex", "", 7777, "Town.VXM", {}, "East", 1, "Town.VXM#East"}},
        {"Town.vxm-1", {"tarvex", "", 7777, "Town.vxm-1", {}, "", 1, "Town.vxm-1"}},
        {"Game1.vxs", {"tarvex", "", 7777, "Game1.vxs", {}, "", 1, "Game1.vxs"}},
        {"Town.vxmx", {"tarvex", "Town.vxmx", 7777, "Index.vxm", {}, "", 1, "Town.vxmx/Index.vxm"}},
        {".hidden", {"tarvex", "", 7777, ".hidden", {}, "", 1, ".hidden"}},
        {"/Town", Invalid},
        {"Town/East/", {"tarvex", "", 7777, "Town", {}, "East", 1, "Town#East"}},
        {"Town/East/x", Invalid},
        {"tarvex://10.0.0.5/Town", {"tarvex", "10.0.0.5", 7777, "Town", {}, "", 1, "10.0.0.5/Town"}},
        {"tarvex:Town", {"tarvex", "", 7777, "Town", {}, "", 1, "Town"}},
        {"tarvex:/Town", Invalid},
        {"http://www.example.com/a/b.html", {"http", "www.example.com", 7777, "a/b.html", {}, "", 1,
                                             "http://www.example.com/a/b.html"}},
        {"Name with blank", {"tarvex", "", 7777, "Name with blank", {}, "", 1, "Name with blank"}},
        {"?Game=X", {"tarvex", "", 7777, "Index.vxm", {"Game=X"}, "", 1, "Index.vxm?Game=X"}},
    };
    for (const FCase& Case : Cases)
    {
        // Names the text being parsed in each failure, since all cases share the same check lines.
        SCOPED_TRACE(Case.Text);
        ExpectURL(Parse(Case.Text), Case.Expected);
    }
}

TEST_F(TravelURLTest, TravelTypesTakeWhatTheyNeedOfTheBase)
{
    // The base differs from the defaults in host, port, map and portal and mixes travel commands
    // with ordinary options, so each expected result shows which parts were inherited.
    const FTravelURL Base = Parse("10.0.0.5:7778/Town?PUSH?Load?Name=Ann?Game=X#East");
    ASSERT_EQ(Base.Valid, 1);

    // Kept options leave the travel commands behind; an empty text with options is valid.
    ExpectURL(FTravelURL(&Base, "", TRAVEL_KeepOptions),
              {"tarvex", "", 7777, "Index.vxm", {"Name=Ann", "Game=X"}, "", 1, "Index.vxm?Name=Ann?Game=X"});
    // The new text's name=Bob takes the slot of the inherited Name=Ann, ahead of Game=X. Host,
    // port and portal are not inherited by this type: they fall back to the defaults.
    ExpectURL(FTravelURL(&Base, "Other?name=Bob", TRAVEL_KeepOptions),
              {"tarvex", "", 7777, "Other", {"name=Bob", "Game=X"}, "", 1, "Other?name=Bob?Game=X"});
    // This type also inherits host, port and portal; only the map is replaced here.
    ExpectURL(FTravelURL(&Base, "Other", TRAVEL_FromBase), {"tarvex", "10.0.0.5", 7778, "Other",
                                                            {"Name=Ann", "Game=X"}, "East", 1,
                                                            "10.0.0.5:7778/Other?Name=Ann?Game=X#East"});

    // A fresh local URL carries the player's options only, and only those it lacks.
    Log().Texts.clear();
    ExpectURL(FTravelURL(&Base, "Town", TRAVEL_Fresh), {"tarvex", "", 7777, "Town", {"Name=Ann"}, "", 1,
                                                        "Town?Name=Ann"});
    // A single message: Name is a player option and is carried over, Game=X is not.
    EXPECT_EQ(Log().Texts, std::vector<std::string>{"URL: Adding default option Name=Ann"});
    ExpectURL(FTravelURL(&Base, "Town?Name=Bob", TRAVEL_Fresh),
              {"tarvex", "", 7777, "Town", {"Name=Bob"}, "", 1, "Town?Name=Bob"});
    // A bare Name is a different option from the key "Name=", so it does not stop Name=Ann from
    // being added after it.
    ExpectURL(FTravelURL(&Base, "Town?Name", TRAVEL_Fresh),
              {"tarvex", "", 7777, "Town", {"Name", "Name=Ann"}, "", 1, "Town?Name?Name=Ann"});
    // With a remote host the URL is not local, and no player option is carried over.
    ExpectURL(FTravelURL(&Base, "http://www.example.com/Town", TRAVEL_Fresh),
              {"http", "www.example.com", 7777, "Town", {}, "", 1, "http://www.example.com/Town"});
}

TEST_F(TravelURLTest, LongTextIsCutBeforeParsing)
{
    const std::string Text = "Town?Game=" + std::string(2000, 'x');
    const FTravelURL URL = Parse(Text.c_str());
    ASSERT_EQ(URL.Options.Num(), 1);
    // The parser keeps 1023 characters. "Town?" takes 5 of them, which leaves 1018 for the option,
    // its "Game=" included.
    EXPECT_EQ(URL.Options(0).Len(), 1023 - 5);
}

TEST_F(TravelURLTest, PrintsOnlyWhatDiffersFromTheDefaults)
{
    FTravelURL URL("Town");
    // Only the port differs from the defaults, yet it cannot be printed alone: the slash has to
    // separate it from the map even with an empty host.
    URL.Port = 7778;
    EXPECT_EQ(*URL.ToString(), std::string(":7778/Town"));
    // The argument forces the protocol out although it is the default one. The double slash
    // appears only with a host, hence two colons in a row here: one ends the protocol, one starts
    // the port.
    EXPECT_EQ(*URL.ToString(1), std::string("tarvex::7778/Town"));
    URL.Host = "host";
    EXPECT_EQ(*URL.ToString(1), std::string("tarvex://host:7778/Town"));
    EXPECT_EQ(*FTravelURL("Town").ToString(1), std::string("tarvex:Town"));
}

TEST_F(TravelURLTest, OptionsMatchByKeyOrWholeWord)
{
    FTravelURL URL("Town");
    URL.AddOption("Name=Ann");
    URL.AddOption("PUSH");
    URL.AddOption("PUSHY");
    URL.AddOption("NAME=Bob");
    URL.AddOption("push");
    // NAME=Bob replaced Name=Ann in the first slot and push replaced PUSH in the second. PUSHY
    // merely begins with the same letters, so it stays an option of its own.
    EXPECT_EQ(OptionsOf(URL), (std::vector<std::string>{"NAME=Bob", "push", "PUSHY"}));
    EXPECT_EQ(std::string(URL.GetOption("name=", "none")), "Bob");
    EXPECT_EQ(std::string(URL.GetOption("Team=", "none")), "none");
    // The result points into the stored option, just past the matched text. For "push" that is its
    // terminator, 4 characters in: an empty text, which tells a present option from the null
    // default.
    EXPECT_EQ(URL.GetOption("PUSH", nullptr), *URL.Options(1) + 4);
    EXPECT_TRUE(URL.HasOption("Push"));
    // HasOption wants the whole option: neither a part of a word nor the key of NAME=Bob is
    // enough.
    EXPECT_FALSE(URL.HasOption("PUS"));
    EXPECT_FALSE(URL.HasOption("Name"));
}

TEST_F(TravelURLTest, ProtocolTests)
{
    FTravelURL URL("Town");
    EXPECT_TRUE(URL.IsDefaultProtocol() && URL.IsDefaultProtocolLocal());
    URL.Protocol = "TARVEX";
    // The protocol still matches, without regard to case, but a host alone makes the URL no longer
    // local.
    URL.Host = "10.0.0.5";
    EXPECT_TRUE(URL.IsDefaultProtocol());
    EXPECT_FALSE(URL.IsDefaultProtocolLocal());
    URL.Protocol = "http";
    EXPECT_FALSE(URL.IsDefaultProtocol());
}

TEST_F(TravelURLTest, OptionsComeFromAndGoToIniSections)
{
    FTravelURL URL = Parse("Town?Name=Bob?Game=X");
    URL.LoadOptions("DefaultPlayer", "User");
    // The section's Name=Ann replaces Name=Bob in place, Game=X is untouched because the section
    // has no such key, and Team=2 is appended.
    EXPECT_EQ(OptionsOf(URL), (std::vector<std::string>{"Name=Ann", "Game=X", "Team=2"}));

    URL.AddOption("name=Cleo");
    // With its key this option has 1105 characters; the value read back below has 1018, which is
    // 1023 less the 5 of "Skin=".
    URL.AddOption(("Skin=" + std::string(1100, 's')).c_str());
    URL.SaveOption("DefaultPlayer", "NAME", "User");
    URL.SaveOption("DefaultPlayer", "Skin", "User");
    // SaveOption takes a bare key. "Game=X" is not one, so nothing is stored under Game.
    URL.SaveOption("DefaultPlayer", "Game=X", "User");
    EXPECT_EQ(std::string(GConfig->GetStr("DefaultPlayer", "Name", "User")), "Cleo");
    EXPECT_EQ(std::string(GConfig->GetStr("DefaultPlayer", "Skin", "User")), std::string(1023 - 5, 's'));
    EXPECT_EQ(std::string(GConfig->GetStr("DefaultPlayer", "Game", "User")), "");
}

TEST_F(TravelURLTest, MissingTextOrBaseIsAnAssertion)
{
    FThrowingError Thrower;
    FOutputDeviceError* Saved = GError;
    // Thrower lives on this test's stack, so GError must be set back before the test returns. The
    // checks in between are non-fatal for that reason: an ASSERT would leave early.
    GError = &Thrower;
    auto FailureOf = [](const FTravelURL* Base, const char* Text, ETravelType Type) -> std::string
    {
        try
        {
            FTravelURL URL(Base, Text, Type);
        }
        catch (const std::string& Failure)
        {
            return Failure;
        }
        // Reached when the constructor raises no error; the empty text then fails the search for
        // the assertion.
        return "";
    };
    // The blank after each name ends the asserted expression, so a longer expression that starts
    // alike does not match.
    EXPECT_NE(FailureOf(nullptr, nullptr, TRAVEL_Fresh).find("Assertion failed: TextURL "), std::string::npos);
    EXPECT_NE(FailureOf(nullptr, "Town", TRAVEL_KeepOptions).find("Assertion failed: Base "), std::string::npos);
    EXPECT_NE(FailureOf(nullptr, "Town", TRAVEL_FromBase).find("Assertion failed: Base "), std::string::npos);
    GError = Saved;
}

// Collects what a saving archive is given; package savers write the same bytes.
class FSavingArchive : public FArchive
{
public:
    // Marks the archive as saving, so that the stream operator writes the URL out instead of
    // reading into it.
    FSavingArchive() { Saving = 1; }
    void Serialize(void* V, int32_t Length) override { Bytes.append(static_cast<const char*>(V), Length); }
    std::string Bytes;
};

// The archive form, read back by the program's own file reader and by the independent
// package tool.
TEST_F(TravelURLTest, ArchiveFormReadsBackHereAndInThePackageTool)
{
    FTravelURL URL = Parse("10.0.0.5:7778/Town?Name=Ann?PUSH#East");
    FSavingArchive Saver;
    Saver << URL;
    const std::string Path = PathOf("url.bin");
    WriteFileBytes(Path, Saver.Bytes);

    FTravelURL Read("Other");
    // Starts out unlike the saved URL, so the expected 1 must have come from the archive.
    Read.Valid = 0;
    {
        std::unique_ptr<FArchive> Reader(GFileManager->CreateFileReader(Path.c_str(), 0, GNull));
        ASSERT_TRUE(Reader);
        *Reader << Read;
        // No error and the end reached together show that reading takes exactly the bytes that
        // saving wrote. The block then closes the file before the tool opens it.
        EXPECT_FALSE(Reader->IsError());
        EXPECT_TRUE(Reader->AtEnd());
    }
    ExpectURL(Read, {"tarvex", "10.0.0.5", 7778, "Town", {"Name=Ann", "PUSH"}, "East", 1,
                     "10.0.0.5:7778/Town?Name=Ann?PUSH#East"});

    // The tool is found through the environment, so the test fails with this message, rather than
    // being skipped, where the variable is not set.
    const char* Tools = std::getenv("TARVEX_TOOLS");
    ASSERT_NE(Tools, nullptr) << "TARVEX_TOOLS names the folder of the test tools";
    EXPECT_EQ(RunTool("python3 \"" + std::string(Tools) + "/vopackage.py\" url \"" + Path + "\""),
              "{\"protocol\": \"tarvex\", \"host\": \"10.0.0.5\", \"map\": \"Town\", \"portal\": \"East\", "
              "\"options\": [\"Name=Ann\", \"PUSH\"], \"port\": 7778, \"valid\": 1}\n");
}
