// Real images patched by hand. Disc images are outside input: damaged ones must fail to open
// with a clear error and never crash, loop or read outside the image. A few patches make
// what the tools never write.
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace
{
constexpr uint64_t SectorSize = 2048;
constexpr uint64_t PrimaryDescriptor = 16 * SectorSize;
constexpr uint64_t RootRecord = PrimaryDescriptor + 156;
constexpr uint64_t RecordSector = 2;
constexpr uint64_t RecordSize = 10;
constexpr uint64_t RecordNameLength = 32;
const std::string DamagedDirectory = " has a damaged directory";
const std::string NotAnImage = " is not an ISO 9660 image (a .bin, .mdf or .nrg image has to be made into a .iso first)";

// The bytes of an image with a few ways to change the numbers of its records.
struct FImageBytes
{
    std::string Bytes;

    uint8_t& At(uint64_t Offset) { return reinterpret_cast<uint8_t&>(Bytes.at(Offset)); }

    uint32_t Get32(uint64_t Offset)
    {
        return uint32_t(At(Offset)) | (uint32_t(At(Offset + 1)) << 8) | (uint32_t(At(Offset + 2)) << 16) | (uint32_t(At(Offset + 3)) << 24);
    }

    // Both halves of a both-byte-order field: little-endian, then big-endian.
    void PutBoth32(uint64_t Offset, uint32_t Value)
    {
        for (int Index = 0; Index < 4; Index++)
        {
            At(Offset + Index) = uint8_t(Value >> (8 * Index));
            At(Offset + 7 - Index) = uint8_t(Value >> (8 * Index));
        }
    }

    // Where the record of a name (as recorded) starts in the first sector of a folder.
    uint64_t RecordOffset(uint32_t FolderSector, std::string_view Name)
    {
        uint64_t Start = FolderSector * SectorSize;
        for (uint64_t Offset = Start; Offset < Start + SectorSize && At(Offset) != 0; Offset += At(Offset))
            if (Bytes.compare(Offset + 33, At(Offset + RecordNameLength), Name) == 0 && At(Offset + RecordNameLength) == Name.size())
                return Offset;
        ADD_FAILURE() << "no record " << Name << " in the folder at sector " << FolderSector;
        return 0;
    }

    uint32_t SectorCount() const { return uint32_t(Bytes.size() / SectorSize); }
};

class IsoImageDamageTest : public testing::Test
{
protected:
    FTempFolder Temp;

    void SetUp() override
    {
        if (!HasTool("genisoimage") || !HasTool("xorriso") || !HasTool("isoinfo"))
            GTEST_SKIP() << "genisoimage, xorriso or isoinfo is not installed";
    }

    std::filesystem::path MakeImage(const char* Name, const std::string& CommandLine)
    {
        std::filesystem::path Image = Temp.Path() / Name;
        MakeImageWithTool(CommandLine, Temp.Path() / "Source", Image);
        return Image;
    }

    // A small image of FILE.TXT and SUB/INNER.TXT.
    std::filesystem::path MakeSmallImage(bool bJoliet = false)
    {
        WriteWholeFile(Temp.Path() / "Source" / "FILE.TXT", RandomBytes(3000, 1));
        WriteWholeFile(Temp.Path() / "Source" / "SUB" / "INNER.TXT", "inner");
        return MakeImage(bJoliet ? "joliet.iso" : "small.iso", std::string("genisoimage -quiet -no-pad ") + (bJoliet ? "-J " : "") + "-o IMAGE SOURCE");
    }

    // The error of opening the bytes as an image; empty when it opens.
    std::string OpenError(const FImageBytes& Image, std::unique_ptr<FInstallSource>* Opened = nullptr)
    {
        const std::filesystem::path Path = Temp.Path() / "damaged.iso";
        WriteWholeFile(Path, Image.Bytes);
        std::string ErrorText;
        std::unique_ptr<FInstallSource> Source = OpenInstallSource(Path, ErrorText);
        if (Source)
            ErrorText.clear();
        else
            EXPECT_EQ(ErrorText.rfind(PathToUtf8(Path) + " ", 0), 0u) << ErrorText;
        if (Opened)
            *Opened = std::move(Source);
        return ErrorText.empty() ? ErrorText : ErrorText.substr(PathToUtf8(Path).size());
    }
};

TEST_F(IsoImageDamageTest, MalformedRecordsAndExtentsDamageTheDirectory)
{
    const std::filesystem::path Image = MakeSmallImage();
    const FImageBytes Original{ReadWholeFile(Image)};
    const auto FolderSectors = IsoinfoFolderSectors(Image, false);
    const uint32_t RootSector = FolderSectors.at("");
    const uint32_t SubSector = FolderSectors.at("SUB");
    struct FDamage
    {
        const char* What;
        std::function<void(FImageBytes&)> Apply;
    };
    const auto Record = [RootSector](FImageBytes& Bytes, const char* Name) { return Bytes.RecordOffset(RootSector, Name); };
    const FDamage Damages[] = {
        {"a folder record whose length reads 20", [&](FImageBytes& Bytes) { Bytes.At(Record(Bytes, "SUB")) = 20; }},
        {"a record of 33 bytes, no room for a name", [&](FImageBytes& Bytes) { Bytes.At(Record(Bytes, "FILE.TXT;1")) = 33; }},
        {"a name longer than its record", [&](FImageBytes& Bytes) { Bytes.At(Record(Bytes, "FILE.TXT;1") + RecordNameLength) = 200; }},
        {"a record running past the end of its folder", [&](FImageBytes& Bytes) { Bytes.PutBoth32(RootRecord + RecordSize, 100); }},
        {"a folder record pointing back at the root", [&](FImageBytes& Bytes) { Bytes.PutBoth32(Record(Bytes, "SUB") + RecordSector, RootSector); }},
        {"a folder beyond the end of the image", [&](FImageBytes& Bytes) { Bytes.PutBoth32(Record(Bytes, "SUB") + RecordSector, 0x7FFFFFFF); }},
        {"a folder larger than the image", [&](FImageBytes& Bytes) { Bytes.PutBoth32(Record(Bytes, "SUB") + RecordSize, 1 << 20); }},
        {"a root folder larger than 16 MiB", [&](FImageBytes& Bytes) { Bytes.PutBoth32(RootRecord + RecordSize, (1 << 24) + 2048); }},
        {"a root folder of 4 GiB", [&](FImageBytes& Bytes) { Bytes.PutBoth32(RootRecord + RecordSize, 0xFFFFFFFF); }},
        {"a file beyond the end of the image",
            [&](FImageBytes& Bytes) { Bytes.PutBoth32(Record(Bytes, "FILE.TXT;1") + RecordSector, Bytes.SectorCount() + 1); }},
        {"a file running one byte over the end of the image",
            [&](FImageBytes& Bytes) {
                uint64_t FileRecord = Record(Bytes, "FILE.TXT;1");
                Bytes.PutBoth32(FileRecord + RecordSize, uint32_t(Bytes.Bytes.size() - Bytes.Get32(FileRecord + RecordSector) * SectorSize + 1));
            }},
        // Sector times 2048 in 32 bits would land on the very sector the record had.
        {"a file sector that wraps onto its own sector in 32 bits",
            [&](FImageBytes& Bytes) {
                uint64_t FileRecord = Record(Bytes, "FILE.TXT;1");
                Bytes.PutBoth32(FileRecord + RecordSector, Bytes.Get32(FileRecord + RecordSector) + 0x200000);
            }},
        {"a folder sector that wraps onto its own sector in 32 bits",
            [&](FImageBytes& Bytes) { Bytes.PutBoth32(Record(Bytes, "SUB") + RecordSector, SubSector + 0x200000); }},
    };

    EXPECT_EQ(OpenError(Original), "");
    for (const FDamage& Damage : Damages)
    {
        FImageBytes Damaged = Original;
        Damage.Apply(Damaged);
        EXPECT_EQ(OpenError(Damaged), DamagedDirectory) << Damage.What;
    }
}

// A download or copy that stopped early: the directory points past the end, and the text
// says how much of what the volume claims is there. A volume that claims more than an intact
// image holds still opens: only the records decide whether anything is missing.
TEST_F(IsoImageDamageTest, ImagesCutShortSayHowMuchIsThere)
{
    const std::filesystem::path Image = MakeSmallImage();
    FImageBytes Original{ReadWholeFile(Image)};
    const uint64_t Claimed = uint64_t(Original.Get32(PrimaryDescriptor + 80)) * (Original.At(PrimaryDescriptor + 128) | (Original.At(PrimaryDescriptor + 129) << 8));
    ASSERT_EQ(Claimed, Original.Bytes.size()) << "genisoimage -no-pad writes exactly the volume";
    const auto FolderSectors = IsoinfoFolderSectors(Image, false);
    const uint64_t RootStart = FolderSectors.at("") * SectorSize;
    const uint64_t FileStart = Original.Get32(Original.RecordOffset(FolderSectors.at(""), "FILE.TXT;1") + RecordSector) * SectorSize;
    const struct
    {
        const char* What;
        uint64_t Size;
    } Cuts[] = {
        {"inside the root folder", RootStart + 100},
        {"after the root folder", RootStart + SectorSize},
        {"inside a file", FileStart + 1000},
        {"before a file's last byte", FileStart + 2999},
    };
    for (const auto& Cut : Cuts)
    {
        FImageBytes Short = Original;
        Short.Bytes.resize(Cut.Size);
        EXPECT_EQ(OpenError(Short), " is shorter than its volume claims (" + std::to_string(Cut.Size) + " of " + std::to_string(Claimed)
                                        + " bytes): it was cut short, so copy or download it again")
            << Cut.What;
    }

    FImageBytes Overclaimed = Original;
    Overclaimed.PutBoth32(PrimaryDescriptor + 80, Original.SectorCount() + 100);
    EXPECT_EQ(OpenError(Overclaimed), "");
}

TEST_F(IsoImageDamageTest, MoreThan100000RecordsDamageTheDirectory)
{
    const std::filesystem::path Image = MakeSmallImage();
    const FImageBytes Original{ReadWholeFile(Image)};
    // A root folder of records of 34 bytes, 60 to a sector, all for one empty file "A".
    const auto WithRootRecords = [&Original](uint32_t Sectors) {
        FImageBytes Bytes = Original;
        const uint32_t FirstSector = Bytes.SectorCount();
        std::string Sector(SectorSize, '\0');
        for (int Index = 0; Index < 60; Index++)
        {
            Sector[Index * 34] = 34;
            Sector[Index * 34 + RecordNameLength] = 1;
            Sector[Index * 34 + 33] = 'A';
        }
        for (uint32_t Index = 0; Index < Sectors; Index++)
            Bytes.Bytes += Sector;
        Bytes.PutBoth32(RootRecord + RecordSector, FirstSector);
        Bytes.PutBoth32(RootRecord + RecordSize, Sectors * SectorSize);
        return Bytes;
    };

    std::unique_ptr<FInstallSource> Source;
    EXPECT_EQ(OpenError(WithRootRecords(1666), &Source), ""); // 99960 records
    std::vector<FSourceEntry> Entries;
    ASSERT_NE(Source, nullptr);
    EXPECT_TRUE(Source->ListFiles("", Entries));
    EXPECT_EQ(Entries.size(), 99960u);
    Source.reset();
    EXPECT_EQ(OpenError(WithRootRecords(1667)), DamagedDirectory); // 100020 records
}

// Folder records that point at the same few large folders from many places make a tree of
// countless 4 MiB folders out of an image of 4 MiB; reading it would never end.
TEST_F(IsoImageDamageTest, FoldersReachedFromManyPlacesDamageTheDirectory)
{
    constexpr int Levels = 20;
    constexpr uint32_t LargeFolder = 1 << 22;
    std::filesystem::path Folder = Temp.Path() / "Source";
    std::vector<std::string> Paths = {""};
    for (int Level = 1; Level <= Levels; Level++)
    {
        std::string Name = "D" + std::to_string(Level);
        std::filesystem::create_directories(Folder / "E");
        Folder /= Name;
        Paths.push_back(Paths.back().empty() ? Name : Paths.back() + "/" + Name);
    }
    std::filesystem::create_directories(Folder);
    const std::filesystem::path Image = MakeImage("chain.iso", "xorriso -no_rc -outdev IMAGE -- -joliet off -rockridge off -map SOURCE /");

    FImageBytes Bytes{ReadWholeFile(Image)};
    const auto FolderSectors = IsoinfoFolderSectors(Image, false);
    for (int Level = 0; Level < Levels; Level++)
    {
        const uint32_t FolderSector = FolderSectors.at(Paths[Level]);
        const uint32_t NextSector = FolderSectors.at(Paths[Level + 1]);
        const uint64_t Next = Bytes.RecordOffset(FolderSector, "D" + std::to_string(Level + 1));
        Bytes.PutBoth32(Next + RecordSize, LargeFolder);
        if (Level > 0)
        {
            const uint64_t Sibling = Bytes.RecordOffset(FolderSector, "E");
            Bytes.PutBoth32(Sibling + RecordSector, NextSector);
            Bytes.PutBoth32(Sibling + RecordSize, LargeFolder);
        }
    }
    // The large folders overlap the folders after them; what follows the last folder (the
    // path tables, which nothing reads) is cleared so that it reads as padding.
    uint32_t LastFolderSector = 0;
    for (const auto& [Path, Sector] : FolderSectors)
        LastFolderSector = std::max(LastFolderSector, Sector);
    Bytes.Bytes.resize((LastFolderSector + 1) * SectorSize);
    Bytes.Bytes.resize(Bytes.Bytes.size() + LargeFolder);
    EXPECT_EQ(OpenError(Bytes), DamagedDirectory);
}

TEST_F(IsoImageDamageTest, DescriptorsDecideWhetherItIsAnImageAndWhichNames)
{
    const std::filesystem::path Image = MakeSmallImage(true);
    const FImageBytes Original{ReadWholeFile(Image)};
    uint64_t Joliet = 0;
    for (uint64_t Offset = PrimaryDescriptor; Offset < Original.Bytes.size() && !Joliet; Offset += SectorSize)
        Joliet = Original.Bytes[Offset] == 2 ? Offset : 0;
    ASSERT_NE(Joliet, 0u);

    FImageBytes Terminated = Original;
    Terminated.At(PrimaryDescriptor) = 255;
    EXPECT_EQ(OpenError(Terminated), NotAnImage) << "a terminator before the primary descriptor";

    FImageBytes OnlyJoliet = Original;
    OnlyJoliet.At(PrimaryDescriptor) = 0; // a boot record, passed over
    EXPECT_EQ(OpenError(OnlyJoliet), NotAnImage) << "a Joliet descriptor without a primary one";

    FImageBytes NoMagic = Original;
    NoMagic.At(PrimaryDescriptor + 3) = 'X';
    EXPECT_EQ(OpenError(NoMagic), NotAnImage) << "no CD001";

    FImageBytes OtherEscape = Original;
    OtherEscape.At(Joliet + 88 + 2) = 0x41;
    std::unique_ptr<FInstallSource> Source;
    ASSERT_EQ(OpenError(OtherEscape, &Source), "");
    EXPECT_EQ(Source->Describe(), PathToUtf8(Temp.Path() / "damaged.iso") + " (ISO 9660 image)");
    EXPECT_EQ(ReadSourceFile(*Source, "sub/inner.txt"), "inner");
}

// The tools write no Joliet name outside UCS-2; a surrogate pair patched into one comes out
// as two three-byte sequences, and the file is found under that spelling.
TEST_F(IsoImageDamageTest, JolietSurrogatesAreWrittenOneByOne)
{
    const std::filesystem::path Image = MakeSmallImage(true);
    FImageBytes Bytes{ReadWholeFile(Image)};
    const uint32_t JolietRoot = IsoinfoFolderSectors(Image, true).at("");
    const std::string Recorded("\0F\0I\0L\0E\0.\0T\0X\0T", 16);
    const uint64_t Record = Bytes.RecordOffset(JolietRoot, Recorded);
    ASSERT_NE(Record, 0u);
    const uint8_t Clef[] = {0xD8, 0x34, 0xDD, 0x1E}; // U+1D11E in place of "FI"
    for (uint64_t Index = 0; Index < 4; Index++)
        Bytes.At(Record + 33 + Index) = Clef[Index];

    std::unique_ptr<FInstallSource> Source;
    ASSERT_EQ(OpenError(Bytes, &Source), "");
    const std::string Name = "\xED\xA0\xB4\xED\xB4\x9E" "LE.TXT";
    std::vector<FSourceEntry> Entries;
    ASSERT_TRUE(Source->ListFiles("", Entries));
    EXPECT_TRUE(std::any_of(Entries.begin(), Entries.end(), [&Name](const FSourceEntry& Entry) { return Entry.Name == Name; }));
    EXPECT_EQ(ReadSourceFile(*Source, Name), RandomBytes(3000, 1));
}

// Random bytes of the descriptors and directories: the image opens or fails, and every file
// of what opens reads without going outside the image.
TEST_F(IsoImageDamageTest, RandomDamageNeverCrashes)
{
    const std::filesystem::path Image = MakeSmallImage(true);
    const FImageBytes Original{ReadWholeFile(Image)};
    // The root records of the primary and the Joliet descriptor, and the folders of both trees.
    std::vector<uint64_t> Targets;
    for (uint64_t Descriptor : {PrimaryDescriptor, PrimaryDescriptor + SectorSize})
        for (uint64_t Offset = 0; Offset < 34; Offset++)
            Targets.push_back(Descriptor + 156 + Offset);
    for (bool bJoliet : {false, true})
        for (const auto& [Path, Sector] : IsoinfoFolderSectors(Image, bJoliet))
            for (uint64_t Offset = 0; Offset < 200; Offset++)
                Targets.push_back(Sector * SectorSize + Offset);
    std::mt19937 Random(1234);
    const uint8_t Values[] = {0, 1, 2, 0x21, 0x22, 0x7F, 0x80, 0x82, 0xFF};
    for (int Round = 0; Round < 300; Round++)
    {
        FImageBytes Damaged = Original;
        for (int Change = 0; Change < 3; Change++)
            Damaged.At(Targets[Random() % Targets.size()]) = Random() % 2 ? Values[Random() % std::size(Values)] : uint8_t(Random());
        std::unique_ptr<FInstallSource> Source;
        if (!OpenError(Damaged, &Source).empty())
            continue;
        std::vector<std::string> Folders = {""};
        for (size_t Index = 0; Index < Folders.size(); Index++)
        {
            std::vector<FSourceEntry> Entries;
            Source->ListFiles(Folders[Index], Entries);
            for (const FSourceEntry& Entry : Entries)
            {
                std::string Path = Folders[Index] + "/" + Entry.Name;
                if (Entry.bDirectory)
                    Folders.push_back(Path);
                else if (std::unique_ptr<FSourceFile> File = Source->OpenFile(Path))
                    ReadSourceFile(*Source, Path);
            }
        }
    }
}
}
