#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VoArchive.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"
#include "VoText.h"

using testing::HasSubstr;

namespace
{

// Fatal errors unwind like the real error device's, carrying their text, so that a test can
// look at a failure and the table is left as the failing call left it.
class FThrowingError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override { throw std::string(V); }
    void HandleError() override {}
};

class FRecordingLog : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override { Lines.emplace_back(Event.GetIndex(), V); }
    std::vector<std::pair<int32_t, std::string>> Lines;
};

std::string FailureOf(const std::function<void()>& Call)
{
    try
    {
        Call();
    }
    catch (const std::string& Text)
    {
        return Text;
    }
    return "";
}

int32_t CountEntries(uint32_t WithFlags)
{
    int32_t Count = 0;
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
        if (const FNameEntry* Entry = FName::GetEntry(i); Entry && (Entry->Flags & WithFlags) == WithFlags)
            Count++;
    return Count;
}

// Starts every test without a name table and with recording devices, and leaves the
// process as it found it.
class NameTableDown : public testing::Test
{
protected:
    void SetUp() override
    {
        GLog = &Log;
        GError = &Error;
        if (HadTable)
            FName::StaticExit();
    }

    void TearDown() override
    {
        if (FName::GetInitialized())
            FName::StaticExit();
        if (HadTable)
            FName::StaticInit();
        GLog = SavedLog;
        GError = SavedError;
    }

    FOutputDevice* SavedLog = GLog;
    FOutputDeviceError* SavedError = GError;
    bool HadTable = FName::GetInitialized();
    FRecordingLog Log;
    FThrowingError Error;
};

// A fresh table for every test.
class NameTable : public NameTableDown
{
protected:
    void SetUp() override
    {
        NameTableDown::SetUp();
        FName::StaticInit();
    }
};

TEST_F(NameTable, HardcodedNamesSitAtTheirIndices)
{
    const std::pair<int32_t, const char*> Cases[] = {
        {0, "None"}, {1, "ByteProperty"}, {15, "FixedArrayProperty"}, {20, "Core"}, {24, "TarvexShare"},
        {80, "Byte"}, {91, "Plane"}, {100, "Begin"}, {122, "Always"}, {162, "Camera"}, {300, "Spawned"},
        {334, "Probe34"}, {335, "Die"}, {363, "All"}, {401, "Y3DAnimEnd"}, {448, "Y3DSpeechEvent"},
        {600, "Vect"}, {667, "Class"}, {722, "Map"}, {740, "Tag"}, {745, "User"}, {760, "Log"},
        {788, "Title"}, {794, "UserPrompt"}, {808, "DefaultColor"}, {820, "KeyType"}, {836, "SendBinary"},
    };
    for (const auto& [Index, Text] : Cases)
    {
        SCOPED_TRACE(Text);
        ASSERT_NE(FName::GetEntry(Index), nullptr);
        EXPECT_STREQ(FName::GetEntry(Index)->Name, Text);
        EXPECT_EQ(FName::GetEntry(Index)->Index, Index);
        EXPECT_EQ(FName(Text).GetIndex(), Index);
    }
    EXPECT_EQ(NAME_SendBinary, 836);
    EXPECT_EQ(NAME_Y3DSpeechEvent, 448);

    EXPECT_EQ(FName::GetMaxNames(), 837);
    for (int32_t Empty : {16, 89, 101, 299, 364, 400, 837})
        EXPECT_EQ(FName::GetEntry(Empty), nullptr) << Empty;

    EXPECT_EQ(CountEntries(0), 265);
    EXPECT_EQ(CountEntries(RF_Native), 265);
    EXPECT_EQ(CountEntries(RF_Native | RF_Keyword), 96);
    EXPECT_TRUE(FName(NAME_None).GetFlags() & RF_Keyword);
    EXPECT_TRUE(FName(NAME_Byte).GetFlags() & RF_Keyword);
    EXPECT_FALSE(FName(NAME_Begin).GetFlags() & RF_Keyword);
    EXPECT_FALSE(FName(NAME_Log).GetFlags() & RF_Keyword);
}

TEST_F(NameTable, StartAndShutdownAreLogged)
{
    FRecordingLog Hash;
    FName::DisplayHash(Hash);
    ASSERT_EQ(Hash.Lines.size(), 1u);
    EXPECT_THAT(Hash.Lines[0].second, testing::MatchesRegex("Hash: 265 names, [0-9]+/4096 hash bins"));

    FName::StaticExit();
    using FLine = std::pair<int32_t, std::string>;
    EXPECT_EQ(Log.Lines, (std::vector<FLine>{{NAME_Init, "Name subsystem initialized"},
                                            {NAME_Exit, "Name subsystem shut down"}}));
    EXPECT_FALSE(FName::GetInitialized());
}

TEST_F(NameTable, LookupIgnoresCaseAndKeepsTheFirstSpelling)
{
    const std::pair<const char*, int32_t> Cases[] = {
        {"None", 0}, {"none", 0}, {"NONE", 0}, {"", 0}, {"core", 20}, {"LOG", 760}, {"y3dspeechevent", 448},
    };
    for (const auto& [Text, Index] : Cases)
        EXPECT_EQ(FName(Text, FNAME_Find).GetIndex(), Index) << Text;
    EXPECT_STREQ(*FName("core"), "Core");
    EXPECT_STREQ(*FName("NONE"), "None");

    const FName Added("MixedCase");
    EXPECT_EQ(Added.GetIndex(), 837);
    EXPECT_EQ(FName("MIXEDCASE"), Added);
    EXPECT_EQ(FName("mixedcase", FNAME_Native), Added);
    EXPECT_STREQ(*FName("MIXEDCASE"), "MixedCase");
    EXPECT_EQ(FName::GetMaxNames(), 838);
}

// Names made together are those made one at a time, new ones added in order: the batch walks
// long bins (thousands of names), spans more than one round of lookups, and holds a new text
// twice in different case, the empty text and hard-coded names.
TEST_F(NameTable, NamesMadeTogetherAreThoseMadeOneAtATime)
{
    for (int32_t i = 0; i < 20000; i++)
        FName(("Crowd" + std::to_string(i)).c_str());
    const int32_t FirstNew = FName::GetMaxNames();
    std::vector<std::string> Texts = {"core", "", "Fresh", "CROWD17", "fresh", "NONE", "Crowd19999", "Another"};
    for (int32_t i = 0; i < 300; i++)
        Texts.push_back("crowd" + std::to_string(i * 61));
    Texts.push_back("ANOTHER");
    std::vector<const char*> Pointers;
    for (const std::string& Text : Texts)
        Pointers.push_back(Text.c_str());
    std::vector<FName> Names(Texts.size());
    FName::MakeNames(Pointers.data(), int32_t(Pointers.size()), Names.data());

    EXPECT_EQ(FName::GetMaxNames(), FirstNew + 2);
    EXPECT_EQ(Names[2].GetIndex(), FirstNew);
    EXPECT_EQ(Names[7].GetIndex(), FirstNew + 1);
    EXPECT_EQ(Names.back(), Names[7]);
    EXPECT_STREQ(*Names[4], "Fresh");
    EXPECT_STREQ(*Names.back(), "Another");
    for (size_t i = 0; i < Texts.size(); i++)
        EXPECT_EQ(Names[i], FName(Texts[i].c_str(), FNAME_Find)) << Texts[i];
    EXPECT_EQ(FName::GetMaxNames(), FirstNew + 2);
}

// Texts of one hash share a bin and pass its hash test; only their texts tell them apart. In
// a batch, a text whose hash matches an entry of another text walks on past it, to its own
// entry deeper in the bin or to the bin's end.
TEST_F(NameTable, TextsOfOneHashAreToldApartInABatch)
{
    const char* const First = "CrowdEUJVPK2U";
    const char* const Second = "CrowdT396N4UH";
    ASSERT_EQ(appStrCrcCaps(First), appStrCrcCaps(Second));
    const FName FirstName(First);
    auto MakeTogether = [](std::vector<const char*> Texts) {
        std::vector<FName> Names(Texts.size());
        FName::MakeNames(Texts.data(), int32_t(Texts.size()), Names.data());
        return Names;
    };
    // The second is not in the table yet: added once, found by its other spelling.
    const std::vector<FName> Made = MakeTogether({"CROWDT396N4UH", "crowdeujvpk2u", "crowdt396n4uh"});
    EXPECT_EQ(Made[0].GetIndex(), FirstName.GetIndex() + 1);
    EXPECT_EQ(Made[1], FirstName);
    EXPECT_EQ(Made[2], Made[0]);
    EXPECT_STREQ(*Made[0], "CROWDT396N4UH");
    // Now the second's entry comes first in the bin: the first is found behind it.
    const std::vector<FName> Found = MakeTogether({First, Second});
    EXPECT_EQ(Found[0], FirstName);
    EXPECT_EQ(Found[1], Made[0]);
    EXPECT_EQ(FName::GetMaxNames(), FirstName.GetIndex() + 2);
}

TEST_F(NameTable, FindOfAMissingNameAddsNothing)
{
    EXPECT_EQ(FName("NotThere", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName::GetMaxNames(), 837);
    EXPECT_EQ(FName("NotThere").GetIndex(), 837);
    EXPECT_EQ(FName("NOTTHERE", FNAME_Find).GetIndex(), 837);
}

TEST_F(NameTable, OnlyANewNativeNameBecomesNative)
{
    const FName Plain("Plain");
    EXPECT_EQ(Plain.GetFlags(), 0u);
    EXPECT_EQ(FName("Plain", FNAME_Native), Plain);
    EXPECT_EQ(Plain.GetFlags(), 0u);
    EXPECT_EQ(FName("Pinned", FNAME_Native).GetFlags(), uint32_t(RF_Native));
}

TEST_F(NameTable, FlagsAreSetAndClearedOnTheEntry)
{
    const FName DevNet(NAME_DevNet);
    DevNet.SetFlags(RF_Suppress);
    EXPECT_EQ(FName("devnet").GetFlags(), uint32_t(RF_Native | RF_Suppress));
    DevNet.ClearFlags(RF_Suppress);
    EXPECT_EQ(DevNet.GetFlags(), uint32_t(RF_Native));
}

TEST_F(NameTable, FreedIndicesAreReusedLastInFirstOut)
{
    EXPECT_EQ(FName("First").GetIndex(), 837);
    EXPECT_EQ(FName("Second").GetIndex(), 838);
    EXPECT_EQ(FName("Third").GetIndex(), 839);
    FName::DeleteEntry(837);
    FName::DeleteEntry(839);
    EXPECT_EQ(FName::GetEntry(837), nullptr);
    EXPECT_EQ(FName("First", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName("Third", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName("Second", FNAME_Find).GetIndex(), 838);

    EXPECT_EQ(FName("Fourth").GetIndex(), 839);
    EXPECT_EQ(FName("Fifth").GetIndex(), 837);
    EXPECT_EQ(FName("Sixth").GetIndex(), 840);
    EXPECT_STREQ(*FName("fifth"), "Fifth");
}

// Deleting from the head, the middle or the end of a bin's chain leaves the others findable.
TEST_F(NameTable, DeletingUnlinksOnlyTheDeletedName)
{
    std::vector<std::string> SameBin;
    const uint32_t Bin = appStrCrcCaps("Shared0") & 0xFFF;
    for (int32_t i = 0; SameBin.size() < 3; i++)
    {
        const std::string Text = "Shared" + std::to_string(i);
        if ((appStrCrcCaps(Text.c_str()) & 0xFFF) == Bin)
            SameBin.push_back(Text);
    }
    for (size_t Deleted = 0; Deleted < SameBin.size(); Deleted++)
    {
        for (const std::string& Text : SameBin)
            FName(Text.c_str());
        FName::DeleteEntry(FName(SameBin[Deleted].c_str(), FNAME_Find).GetIndex());
        for (size_t i = 0; i < SameBin.size(); i++)
        {
            const FName Found(SameBin[i].c_str(), FNAME_Find);
            EXPECT_EQ(Found == FName(NAME_None), i == Deleted) << SameBin[i];
            if (i != Deleted)
                FName::DeleteEntry(Found.GetIndex());
        }
    }
    EXPECT_EQ(CountEntries(0), 265);
}

// The table grows past its first 4096 bins as names come. Every name stays findable in any
// case and can be deleted, and the statistics still count the names and the first 4096 bins
// in use: a bin of those is in use when some name's hash has its low 12 bits.
TEST_F(NameTable, ManyNamesStayFindableAndCountedAsIn4096Bins)
{
    constexpr int32_t Count = 20000;
    for (int32_t i = 0; i < Count; i++)
        FName(("Many" + std::to_string(i)).c_str());
    for (int32_t i = 0; i < Count; i += 7)
    {
        const FName Found(("MANY" + std::to_string(i)).c_str(), FNAME_Find);
        ASSERT_NE(Found, FName(NAME_None)) << i;
        EXPECT_EQ(std::string(*Found), "Many" + std::to_string(i));
    }
    for (int32_t i = 0; i < Count; i += 2)
        FName::DeleteEntry(FName(("Many" + std::to_string(i)).c_str(), FNAME_Find).GetIndex());
    for (int32_t i = 0; i < 40; i++)
        EXPECT_EQ(FName(("many" + std::to_string(i)).c_str(), FNAME_Find) == FName(NAME_None), i % 2 == 0) << i;

    std::vector<bool> Used(4096, false);
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
        if (const FNameEntry* Entry = FName::GetEntry(i))
            Used[appStrCrcCaps(Entry->Name) & 0xFFF] = true;
    const std::string Expected = "Hash: " + std::to_string(265 + Count / 2) + " names, "
                                 + std::to_string(std::count(Used.begin(), Used.end(), true)) + "/4096 hash bins";
    FRecordingLog Hash;
    FName::DisplayHash(Hash);
    ASSERT_EQ(Hash.Lines.size(), 1u);
    EXPECT_EQ(Hash.Lines[0].second, Expected);
}

TEST_F(NameTable, MisuseIsAFailureOfTheNameTable)
{
    const auto ExpectAssertion = [](const std::function<void()>& Call, const char* Expression) {
        const std::string Failure = FailureOf(Call);
        EXPECT_THAT(Failure, HasSubstr(std::string("Assertion failed: ") + Expression + " [File:VoName]"));
    };
    ExpectAssertion([] { FName::DeleteEntry(NAME_Core); }, "!(NameEntry->Flags & RF_Native)");
    ExpectAssertion([] { FName::DeleteEntry(16); }, "NameEntry");
    ExpectAssertion([] { FName::DeleteEntry(5000); }, "NameEntry");
    ExpectAssertion([] { FName::StaticInit(); }, "Initialized==0");
    ExpectAssertion([] { FName(static_cast<const char*>(nullptr)); }, "Name");
    EXPECT_STREQ(*FName(NAME_Core), "Core");

    FNameEntry Duplicate{20, RF_Native, nullptr, 0, "Duplicate"};
    EXPECT_EQ(FailureOf([&] { FName::Hardcode(&Duplicate); }), "Hardcoded name 20 was duplicated");
    EXPECT_STREQ(*FName(NAME_Core), "Core");
    EXPECT_EQ(FName("Duplicate", FNAME_Find), FName(NAME_None));
}

TEST_F(NameTableDown, NamesNeedTheTable)
{
    EXPECT_FALSE(FName::GetInitialized());
    EXPECT_STREQ(*FName(NAME_Log), "Uninitialized");
    EXPECT_EQ(FailureOf([] { FName("Early"); }), "FName constructed before FName::StaticInit");
    EXPECT_THAT(FailureOf([] { FName::StaticExit(); }), HasSubstr("Assertion failed: Initialized [File:VoName]"));

    FName::StaticInit();
    EXPECT_STREQ(*FName(NAME_Log), "Log");
    FName("Ephemeral");
    FName::StaticExit();
    FName::StaticInit();
    EXPECT_EQ(FName("Ephemeral", FNAME_Find), FName(NAME_None));
    EXPECT_EQ(FName::GetMaxNames(), 837);
}

// Writes what it is given; reads from a byte block and fails (reading zeros) past its end.
class FBytesArchive : public FArchive
{
public:
    FBytesArchive(int32_t Version, std::vector<uint8_t> In = {}, bool Load = false) : Bytes(std::move(In))
    {
        PackageVersion = Version;
        Loading = Load;
        Saving = !Load;
    }

    void Serialize(void* V, int32_t Length) override
    {
        if (Saving)
        {
            const auto* In = static_cast<const uint8_t*>(V);
            Bytes.insert(Bytes.end(), In, In + Length);
            return;
        }
        if (Position + Length > Bytes.size())
        {
            Error = 1;
            memset(V, 0, Length);
            Position = Bytes.size();
            return;
        }
        memcpy(V, Bytes.data() + Position, Length);
        Position += Length;
    }
    int32_t Tell() override { return int32_t(Position); }
    int32_t TotalSize() override { return int32_t(Bytes.size()); }

    std::vector<uint8_t> Bytes;
    size_t Position = 0;
};

std::vector<uint8_t> BytesOf(const std::string& Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

FNameEntry LoadEntry(FBytesArchive& Ar)
{
    FNameEntry Entry{};
    memset(Entry.Name, 'x', sizeof(Entry.Name));
    Ar << Entry;
    return Entry;
}

TEST_F(NameTable, EntryRoundTripsAtVersion73)
{
    FNameEntry Saved{};
    strcpy(Saved.Name, "Hello");
    Saved.Flags = 0x00070010;
    FBytesArchive Writer(73);
    Writer << Saved;
    // Packed count 6 (terminator included), the characters, the flags little-endian.
    EXPECT_EQ(Writer.Bytes, BytesOf(std::string("\x06Hello\0\x10\x00\x07\x00", 11)));

    FBytesArchive Reader(73, Writer.Bytes, true);
    const FNameEntry Loaded = LoadEntry(Reader);
    EXPECT_STREQ(Loaded.Name, "Hello");
    EXPECT_EQ(Loaded.Flags, 0x00070010u);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.AtEnd());

    // A table entry holds only its own text's room; saving reads no further.
    FBytesArchive TableWriter(73);
    TableWriter << *FName::GetEntry(NAME_Core);
    EXPECT_EQ(TableWriter.Bytes, BytesOf(std::string("\x05" "Core\0\x00\x00\x00\x04", 10)));
}

TEST_F(NameTable, EntryReadsAtVersion63AsBytesUpToTheZero)
{
    FBytesArchive Reader(63, BytesOf(std::string("Hello\0\x02\x00\x00\x04", 10)), true);
    const FNameEntry Loaded = LoadEntry(Reader);
    EXPECT_STREQ(Loaded.Name, "Hello");
    EXPECT_EQ(Loaded.Flags, 0x04000002u);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.AtEnd());

    FBytesArchive Writer(63);
    FNameEntry Entry{};
    EXPECT_THAT(FailureOf([&] { Writer << Entry; }), HasSubstr("Assertion failed: Ar.IsLoading() [File:VoName]"));
    EXPECT_TRUE(Writer.Bytes.empty());
}

// A package's name longer than the entry's 63 characters fails the load and is cut to them;
// the flags behind it are still read in step.
TEST_F(NameTable, OverlongStoredNamesFailTheLoadWithoutOverflow)
{
    const std::string Longest(63, 'a');
    const std::string Overlong = std::string(63, 'b') + "cdefghij";
    const std::string Flags("\x01\x00\x00\x00", 4);
    const auto Stored = [&](const std::string& Text) {
        FBytesArchive Writer(73);
        FString String(Text.c_str());
        Writer << String;
        return std::string(Writer.Bytes.begin(), Writer.Bytes.end()) + Flags;
    };
    struct FCase
    {
        int32_t Version;
        std::string Bytes;
        std::string Expected;
        bool Error;
    };
    const FCase Cases[] = {
        {73, Stored(Longest), Longest, false},
        {73, Stored(Overlong), Overlong.substr(0, 63), true},
        {63, Longest + '\0' + Flags, Longest, false},
        {63, Overlong + '\0' + Flags, Overlong.substr(0, 63), true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << Case.Version << ", stored " << Case.Bytes.size() << " bytes");
        FBytesArchive Reader(Case.Version, BytesOf(Case.Bytes), true);
        const FNameEntry Loaded = LoadEntry(Reader);
        EXPECT_EQ(std::string(Loaded.Name), Case.Expected);
        EXPECT_EQ(Loaded.Flags, 1u);
        EXPECT_EQ(Reader.IsError() != 0, Case.Error);
        EXPECT_TRUE(Reader.AtEnd());
    }

    // A zero-terminated text that never ends stops at the end of the data.
    FBytesArchive Unterminated(63, BytesOf(std::string(200, 'z')), true);
    const FNameEntry Loaded = LoadEntry(Unterminated);
    EXPECT_EQ(std::string(Loaded.Name), std::string(63, 'z'));
    EXPECT_TRUE(Unterminated.IsError());
}

} // namespace
