/*
 * Runs FFileManagerStd on real files in a temporary folder and checks the outcome mostly through
 * std::filesystem, so that an error in the manager isn't hidden by the manager itself. The
 * FileManager fixture opens archives that report to its own ErrorLog; tests that look at the
 * program's log or error device put FKeptGlobalDevices in place for their duration. Reading and
 * writing come first, then the spelling of names, deletion, copying and moving, folders and
 * wildcards. FileManagerCopy adds a record of progress reports and of the folder's entries, and
 * FileManagerFind a folder with prepared names. The last tests cover FFileManagerError, the
 * manager that GFileManager points to until another is set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <memory>
#include <typeinfo>

#include "FFileManagerStd.h"
#include "FileTestSupport.h"
#include "VoArchive.h"
#include "VoFile.h"
#include "VoMalloc.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace
{
// Some tests call SetDefaultDirectory, which changes the current folder of the whole process.
// TearDown runs before the members are destroyed, so the process has left Temp by the time Temp
// goes away. Files is the fixture's own manager; GFileManager isn't touched.
class FileManager : public testing::Test
{
protected:
    void SetUp() override { SavedDirectory = fs::current_path(); }
    void TearDown() override { fs::current_path(SavedDirectory); }

    // The pointer is empty when the file can't be opened, which many tests check. Flags are the
    // FILEREAD values, and the caller owns the archive.
    std::unique_ptr<FArchive> Reader(const std::string& Name, uint32_t Flags = 0)
    {
        return std::unique_ptr<FArchive>(Files.CreateFileReader(Name.c_str(), Flags, &ErrorLog));
    }
    std::unique_ptr<FArchive> Writer(const std::string& Name, uint32_t Flags = 0)
    {
        return std::unique_ptr<FArchive>(Files.CreateFileWriter(Name.c_str(), Flags, &ErrorLog));
    }
    // The result is Length bytes long even if the read falls short, so a test of a short read must
    // compare only the part that the file could deliver.
    static std::string Read(FArchive& Ar, int32_t Length)
    {
        std::string Bytes(Length, '\0');
        Ar.Serialize(Bytes.data(), Length);
        return Bytes;
    }
    static void Write(FArchive& Ar, std::string_view Bytes)
    {
        // Serialize takes one non-const pointer for loading and saving alike, hence the cast for
        // bytes that are only written out.
        Ar.Serialize(const_cast<char*>(Bytes.data()), static_cast<int32_t>(Bytes.size()));
    }
    static void MakeReadOnly(const fs::path& Path) { fs::permissions(Path, fs::perms(0444)); }
    static bool IsWritable(const fs::path& Path)
    {
        return (fs::status(Path).permissions() & fs::perms::owner_write) != fs::perms::none;
    }

    FFileTestFolder Temp;
    FFileManagerStd Files;
    FKeepingDevice ErrorLog; // the archives' error device
    fs::path SavedDirectory;
};

TEST_F(FileManager, ReaderDeliversEveryByteWhateverThePieces)
{
    const std::string Data = PatternBytes(5000);
    WriteFileBytes(Temp / "data.bin", Data);
    struct FCase
    {
        int32_t Start;
        std::vector<int32_t> Pieces;
    };
    // The pieces are laid around blocks of 1024 bytes. Those of the first case add up to 5000, so
    // it reads to the very end without an error: 1 + 1023 fill one block, 1 + 1024 cross into the
    // next. The last case seeks to the end and reads nothing, which is no error either.
    const FCase Cases[] = {
        {0, {1, 1023, 1, 1024, 2000, 951}}, // small and large reads, block by block
        {1020, {10}},                       // across the first block boundary
        {1023, {2, 1, 3000}},
        {3, {4000}},                        // large read into an empty buffer
        {0, {4, 1500, 7}},                  // large read with bytes still buffered
        {4990, {10}},
        {5000, {}},
    };
    for (const FCase& Case : Cases)
    {
        auto Ar = Reader(Temp / "data.bin");
        ASSERT_TRUE(Ar);
        Ar->Seek(Case.Start);
        int32_t Pos = Case.Start;
        for (int32_t Piece : Case.Pieces)
        {
            EXPECT_EQ(Read(*Ar, Piece), Data.substr(Pos, Piece)) << "piece of " << Piece << " at " << Pos;
            Pos += Piece;
            EXPECT_EQ(Ar->Tell(), Pos);
        }
        EXPECT_FALSE(Ar->IsError());
        EXPECT_TRUE(Ar->Close());
    }
    EXPECT_THAT(ErrorLog.Texts, IsEmpty());
}

// Seeks back and forth, near and far, as a package loader jumps between its objects.
TEST_F(FileManager, ReaderSeeksAnywhere)
{
    const std::string Data = PatternBytes(300000);
    WriteFileBytes(Temp / "data.bin", Data);
    // Each pair is a start and a length. 90 lies just before the previous read at 100, 131071 and
    // 2 cross a multiple of 65536, {300000, 0} stands at the end of the file and {12, 65536} is
    // far larger than a block.
    const std::pair<int32_t, int32_t> Reads[] = {
        {100, 8},   {90, 30},    {5000, 4},  {4990, 2000}, {70000, 16}, {69000, 1500}, {131072, 3},
        {131071, 2}, {299990, 10}, {0, 1024}, {65530, 12},  {300000, 0}, {12, 65536},  {200000, 4}};
    auto Ar = Reader(Temp / "data.bin");
    for (const auto& [Start, Length] : Reads)
    {
        Ar->Seek(Start);
        EXPECT_EQ(Read(*Ar, Length), Data.substr(Start, Length)) << Length << " bytes at " << Start;
        EXPECT_EQ(Ar->Tell(), Start + Length);
    }
    EXPECT_TRUE(Ar->Close());
}

// TotalSize and AtEnd let a loader stop by itself: AtEnd turns true once the position reaches the
// size, here after six bytes, without a failed read.
TEST_F(FileManager, ReaderIsAPersistentLoadingArchiveThatKnowsItsEnd)
{
    WriteFileBytes(Temp / "small.bin", "abcdef");
    auto Ar = Reader(Temp / "small.bin");
    ASSERT_TRUE(Ar);
    EXPECT_TRUE(Ar->IsLoading());
    EXPECT_FALSE(Ar->IsSaving());
    EXPECT_TRUE(Ar->Persistent);
    EXPECT_EQ(Ar->TotalSize(), 6);
    EXPECT_FALSE(Ar->AtEnd());
    EXPECT_EQ(Read(*Ar, 6), "abcdef");
    EXPECT_TRUE(Ar->AtEnd());
}

TEST_F(FileManager, ReadingPastTheEndIsAnError)
{
    const std::string Data = PatternBytes(2000);
    WriteFileBytes(Temp / "data.bin", Data);
    auto Ar = Reader(Temp / "data.bin");
    Ar->Seek(1995);
    // Five bytes are left after 1995, so only these are compared. The message gives the position
    // reached, the bytes still wanted and the file's size: 2000+5/2000.
    EXPECT_EQ(Read(*Ar, 10).substr(0, 5), Data.substr(1995));
    EXPECT_TRUE(Ar->IsError());
    EXPECT_THAT(ErrorLog.Texts, ElementsAre("ReadFile beyond EOF 2000+5/2000"));
    EXPECT_FALSE(Ar->Close());
}

TEST_F(FileManager, LargeReadPastTheEndReportsTheShortCount)
{
    WriteFileBytes(Temp / "data.bin", PatternBytes(2000));
    auto Ar = Reader(Temp / "data.bin");
    Ar->Seek(500);
    Read(*Ar, 2000);
    // From 500 the file has 1500 bytes left, which is the Count, against the 2000 asked for. A
    // read this large fails with another message than the small one above, so both ways of reading
    // are covered.
    EXPECT_THAT(ErrorLog.Texts, ElementsAre("ReadFile failed: Count=1500 Length=2000"));
    EXPECT_FALSE(Ar->Close());
}

// A precache from inside the buffer restarts the buffer at the current position; the bytes
// read afterwards must still be the file's.
TEST_F(FileManager, PrecacheFromInsideTheBufferKeepsPositions)
{
    const std::string Data = PatternBytes(3000);
    WriteFileBytes(Temp / "data.bin", Data);
    auto Ar = Reader(Temp / "data.bin");
    EXPECT_EQ(Read(*Ar, 4), Data.substr(0, 4));
    // The position is 4, inside the bytes buffered by the first read. The next read wants 200
    // bytes, more than the 100 precached, so it has to continue past them, and the 1200 after it
    // exceed a block.
    Ar->Precache(100);
    EXPECT_EQ(Read(*Ar, 200), Data.substr(4, 200));
    EXPECT_EQ(Read(*Ar, 1200), Data.substr(204, 1200));
    EXPECT_FALSE(Ar->IsError());
}

// A missing file is an ordinary answer for callers that probe for files, so neither the archive's
// device nor the program's error device gets a line. A folder counts as missing too, although the
// system itself would allow opening one for reading.
TEST_F(FileManager, ReaderOfAMissingFileOrAFolderIsNullWithoutMessage)
{
    FKeptGlobalDevices Kept;
    fs::create_directory(Temp.Path() / "folder");
    EXPECT_FALSE(Reader(Temp / "missing.bin"));
    EXPECT_FALSE(Reader(Temp / "folder"));
    EXPECT_THAT(ErrorLog.Texts, IsEmpty());
    EXPECT_THAT(Kept.Error.Texts, IsEmpty());

    // With FILEREAD_NoFail the program ends. EXPECT_EXIT runs the call in a child process and
    // matches the text it prints, so the test program itself goes on.
    EXPECT_EXIT(Reader(Temp / "missing.bin", FILEREAD_NoFail), testing::ExitedWithCode(1),
                "Failed to read file: " + Temp / "missing.bin");
}

TEST_F(FileManager, WriterKeepsTheLastPartOfABlockUntilClosed)
{
    const std::string Data = PatternBytes(5000);
    auto Ar = Writer(Temp / "out.bin");
    ASSERT_TRUE(Ar);
    Write(*Ar, Data);
    EXPECT_EQ(Ar->Tell(), 5000);
    EXPECT_EQ(fs::file_size(Temp.Path() / "out.bin"), 4096u); // 904 bytes wait in the buffer
    EXPECT_TRUE(Ar->Close());
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "out.bin"), Data);
}

// The unbuffered request (the log file's) is honoured: each write is on the file when it
// returns, whatever its size; any other writer keeps collecting whole blocks.
TEST_F(FileManager, AnUnbufferedWriterHandsEveryWriteToTheFile)
{
    struct FCase
    {
        uint32_t Flags;
        std::vector<uintmax_t> SizesOnFile; // after each of the pieces below
    };
    const std::vector<int32_t> Pieces = {10, 5000, 1};
    const std::string Data = PatternBytes(5011);
    // The pieces end at 10, 5010 and 5011. A buffered writer has nothing on the file after the
    // first, one block of 4096 after the second, and still 4096 after the third while 915 bytes
    // wait. An unbuffered writer shows the full sums, also when reading is allowed at the same
    // time.
    for (const FCase& Case : {FCase{0, {0, 4096, 4096}}, FCase{FILEWRITE_Unbuffered, {10, 5010, 5011}},
                              FCase{FILEWRITE_Unbuffered | FILEWRITE_AllowRead, {10, 5010, 5011}}})
    {
        SCOPED_TRACE(Case.Flags);
        auto Ar = Writer(Temp / "out.bin", Case.Flags);
        ASSERT_TRUE(Ar);
        int32_t Pos = 0;
        for (size_t i = 0; i < Pieces.size(); i++)
        {
            Write(*Ar, std::string_view(Data).substr(Pos, Pieces[i]));
            Pos += Pieces[i];
            EXPECT_EQ(fs::file_size(Temp.Path() / "out.bin"), Case.SizesOnFile[i]) << "after piece " << i;
        }
        EXPECT_TRUE(Ar->Close());
        EXPECT_EQ(ReadFileBytes(Temp.Path() / "out.bin"), Data);
    }
}

TEST_F(FileManager, WriterCollectsPiecesAcrossBlocks)
{
    // The pieces end just before, on and after the block limits. 4095 and 2 straddle the first one
    // at 4096, 4097 and 4096 are about a whole block each, and the empty piece must change
    // nothing. The sum of 12294 is three blocks and 6 bytes.
    const std::vector<int32_t> Pieces = {4095, 2, 4097, 1, 4096, 0, 3};
    const std::string Data = PatternBytes(4095 + 2 + 4097 + 1 + 4096 + 3);
    auto Ar = Writer(Temp / "out.bin");
    int32_t Pos = 0;
    for (int32_t Piece : Pieces)
    {
        Write(*Ar, std::string_view(Data).substr(Pos, Piece));
        Pos += Piece;
    }
    Ar.reset(); // deleting the writer closes the file
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "out.bin"), Data);
}

// The buffer is emptied when a byte no longer fits, not when it becomes full. 4096 bytes therefore
// leave the file empty, and the next byte sends them out and waits in the buffer itself.
TEST_F(FileManager, AFullBufferStaysUntilMoreComes)
{
    auto Ar = Writer(Temp / "out.bin");
    Write(*Ar, PatternBytes(4096));
    EXPECT_EQ(fs::file_size(Temp.Path() / "out.bin"), 0u);
    Write(*Ar, "x");
    EXPECT_EQ(fs::file_size(Temp.Path() / "out.bin"), 4096u);
}

// The writer reports neither loading nor saving, and code that serialises through it depends on
// that: it decides which form a value takes on the file.
TEST_F(FileManager, WriterIsAVisitingArchive)
{
    auto Ar = Writer(Temp / "out.bin");
    EXPECT_FALSE(Ar->IsLoading());
    EXPECT_FALSE(Ar->IsSaving());
    EXPECT_FALSE(Ar->Persistent);
    EXPECT_EQ(Ar->TotalSize(), INDEX_NONE);
    int32_t Index = 5;
    Ar->SerializePackedIndex(Index);
    Ar->Close();
    // Since the archive isn't saving, the index goes out as a plain four-byte integer, lowest byte
    // first, and not packed into one byte. The length is given because the string would otherwise
    // end at its first zero.
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "out.bin"), std::string("\x05\0\0\0", 4));
}

TEST_F(FileManager, WriterSeekWritesOverEarlierBytes)
{
    auto Ar = Writer(Temp / "out.bin");
    Write(*Ar, "0123456789");
    // A seek moves the position without cutting the file: "ab" replaces "23", the position becomes
    // 4, and "456789" stays.
    Ar->Seek(2);
    Write(*Ar, "ab");
    EXPECT_EQ(Ar->Tell(), 4);
    EXPECT_TRUE(Ar->Close());
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "out.bin"), "01ab456789");
}

TEST_F(FileManager, WriterReplacesOrAppends)
{
    WriteFileBytes(Temp.Path() / "replaced.txt", "abc");
    WriteFileBytes(Temp.Path() / "appended.txt", "abc");
    {
        // The writers live in this block so that all three are closed at its end; before that
        // their few bytes would still wait in the buffers and the files read below would lack
        // them.
        auto Replacing = Writer(Temp / "replaced.txt");
        EXPECT_EQ(Replacing->Tell(), 0);
        Write(*Replacing, "d");
        auto Appending = Writer(Temp / "appended.txt", FILEWRITE_Append);
        // An appending writer counts from the start of the file, so it begins at the three bytes
        // already there. A file that doesn't exist yet is created and begins at 0.
        EXPECT_EQ(Appending->Tell(), 3);
        Write(*Appending, "def");
        auto Created = Writer(Temp / "created.txt", FILEWRITE_Append);
        EXPECT_EQ(Created->Tell(), 0);
        Write(*Created, "new");
    }
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "replaced.txt"), "d");
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "appended.txt"), "abcdef");
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "created.txt"), "new");
}

TEST_F(FileManager, NoReplaceExistingLeavesTheFileAlone)
{
    WriteFileBytes(Temp.Path() / "kept.txt", "abc");
    // The open itself fails, before anything could empty the file. The flag concerns existing
    // files alone, so a new name is opened as usual.
    EXPECT_FALSE(Writer(Temp / "kept.txt", FILEWRITE_NoReplaceExisting));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "kept.txt"), "abc");
    EXPECT_TRUE(Writer(Temp / "fresh.txt", FILEWRITE_NoReplaceExisting));
    EXPECT_TRUE(fs::exists(Temp.Path() / "fresh.txt"));
}

TEST_F(FileManager, ReadOnlyFilesAreWrittenOnlyEvenIfReadOnly)
{
    const fs::path File = Temp.Path() / "locked.txt";
    WriteFileBytes(File, "abc");
    MakeReadOnly(File);
    EXPECT_FALSE(Writer(File.string()));
    EXPECT_FALSE(Writer(File.string(), FILEWRITE_Append));
    EXPECT_EQ(ReadFileBytes(File), "abc");

    auto Ar = Writer(File.string(), FILEWRITE_EvenIfReadOnly);
    ASSERT_TRUE(Ar);
    // The file is made writable when it is opened, not when the bytes are written, so the
    // permission already shows while the new text still waits in the buffer.
    EXPECT_TRUE(IsWritable(File));
    Write(*Ar, "xyz");
    EXPECT_TRUE(Ar->Close());
    EXPECT_EQ(ReadFileBytes(File), "xyz");
}

TEST_F(FileManager, WriterNoFailMakesAFailedOpenFatal)
{
    FKeptGlobalDevices Kept;
    // The folder "missing" doesn't exist, and opening a writer doesn't create it. Without the flag
    // the caller gets an empty pointer and the program's error device stays silent.
    EXPECT_FALSE(Writer(Temp / "missing/out.txt"));
    EXPECT_THAT(Kept.Error.Texts, IsEmpty());
    EXPECT_EXIT(Writer(Temp / "missing/out.txt", FILEWRITE_NoFail), testing::ExitedWithCode(1),
                "Failed to create file: " + Temp / "missing/out.txt");
}

TEST_F(FileManager, FailedWritesAreReportedByClose)
{
    // On Linux /dev/full can be opened, but a write to it fails as on a full disk. 5000 bytes are
    // more than the buffer holds, so the failure already happens in Write, and Close must still
    // report it.
    auto Ar = Writer("/dev/full");
    ASSERT_TRUE(Ar);
    Write(*Ar, PatternBytes(5000));
    EXPECT_TRUE(Ar->IsError());
    EXPECT_FALSE(Ar->Close());
    ASSERT_FALSE(ErrorLog.Texts.empty());
    // Only the first line is checked; closing may add others about the bytes still waiting.
    EXPECT_EQ(ErrorLog.Texts[0], "WriteFailed");
}

// Passes every call on and keeps the tags.
class FTagKeepingMalloc : public FMalloc
{
public:
    explicit FTagKeepingMalloc(FMalloc* InInner) : Inner(InInner) {}
    // The tag is kept before the inner allocator is asked, so Tags lists the allocations in the
    // order of the calls.
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Tags.emplace_back(Tag);
        return Inner->Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override { return Inner->Realloc(Ptr, NewCount, Tag); }
    void Free(void* Ptr) override { Inner->Free(Ptr); }
    void DumpAllocs() override {}
    void HeapCheck() override {}
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return 0; }

    FMalloc* Inner;
    std::vector<std::string> Tags;
};

TEST_F(FileManager, ArchivesAreAllocatedUnderTheirTags)
{
    WriteFileBytes(Temp.Path() / "in.txt", "abc");
    FTagKeepingMalloc Keeping(GMalloc);
    GMalloc = &Keeping;
    // Both archives are temporaries that die at the end of their statements. They are thus
    // allocated and freed while the keeping allocator is in place, before GMalloc is put back.
    // Other allocations may be recorded too, hence the superset check.
    Reader(Temp / "in.txt");
    Writer(Temp / "out.txt");
    GMalloc = Keeping.Inner;
    EXPECT_THAT(Keeping.Tags, testing::IsSupersetOf({"StdFileReader", "StdFileWriter"}));
}

// Swaps upper and lower case letter by letter: "Core.int" becomes "cORE.INT". Digits, dots and
// slashes stay as they are.
std::string FlipCase(std::string Text)
{
    for (char& C : Text)
        C = std::isupper(static_cast<unsigned char>(C)) ? static_cast<char>(std::tolower(C))
                                                         : static_cast<char>(std::toupper(C));
    return Text;
}

// Gives a path the separators that the program's own names use; the file manager has to accept
// both forms.
std::string ToWindowsForm(std::string Path)
{
    std::replace(Path.begin(), Path.end(), '/', '\\');
    return Path;
}

TEST_F(FileManager, WindowsPathsFindNamesSpelledInAnyCase)
{
    fs::create_directories(Temp.Path() / "System");
    fs::create_directories(Temp.Path() / "int");
    WriteFileBytes(Temp.Path() / "int/Core.int", "core");
    // The names below begin with "..", so they need a current folder beside "int". From System,
    // "..\Int\Core.INT" leads to int/Core.int, whose four bytes the size confirms.
    ASSERT_TRUE(Files.SetDefaultDirectory((Temp / "System").c_str()));

    EXPECT_EQ(Files.FileSize("..\\Int\\Core.INT"), 4);
    auto Ar = Reader("..\\INT\\core.int");
    ASSERT_TRUE(Ar);
    EXPECT_EQ(Read(*Ar, 4), "core");
    // Every component of the whole path in the other case, the folders of /tmp included.
    EXPECT_EQ(Files.FileSize(ToWindowsForm(FlipCase(Temp / "int/Core.int")).c_str()), 4);
}

TEST_F(FileManager, NewFilesAndFoldersTakeTheSpellingOfExistingFolders)
{
    fs::create_directories(Temp.Path() / "Maps/Sub");
    // The folders exist as Maps and Sub, so the file must land there and not in new folders
    // MAPS/sub. The last part has no counterpart on the disk and keeps the spelling asked for.
    EXPECT_TRUE(Writer(ToWindowsForm(Temp / "MAPS/sub/New.Vxm")));
    EXPECT_TRUE(fs::exists(Temp.Path() / "Maps/Sub/New.Vxm"));

    // Maps is matched again, while NEW and deeper are created as spelled, in one call because the
    // tree flag is set.
    EXPECT_TRUE(Files.MakeDirectory(ToWindowsForm(Temp / "maps/NEW/deeper").c_str(), 1));
    EXPECT_TRUE(fs::is_directory(Temp.Path() / "Maps/NEW/deeper"));
}

TEST_F(FileManager, AnExactSpellingWinsAndOtherwiseTheFirstInByteOrder)
{
    // The two files differ in length, so the size tells which of them was found.
    WriteFileBytes(Temp.Path() / "a.txt", "1");
    WriteFileBytes(Temp.Path() / "A.txt", "22");
    EXPECT_EQ(Files.FileSize((Temp / "a.txt").c_str()), 1);
    EXPECT_EQ(Files.FileSize((Temp / "A.txt").c_str()), 2);
    // "a.TXT" matches neither name exactly. "A.txt" comes first in byte order, 0x41 before 0x61,
    // so its size of 2 is expected.
    EXPECT_EQ(Files.FileSize((Temp / "a.TXT").c_str()), 2);
}

TEST_F(FileManager, NamesCrossBetweenTheCodePageAndUtf8)
{
    // The program's names are in Windows-1252, where E9 is the accented letter that UTF-8 stores
    // as C3 A9. Names are converted on the way to the disk and back on the way out, and a
    // character without a place in the code page comes back as a question mark.
    EXPECT_TRUE(Writer(Temp / "caf\xE9.txt"));
    EXPECT_TRUE(fs::exists(Temp.Path() / "caf\xC3\xA9.txt"));
    WriteFileBytes(Temp.Path() / "\xE6\x97\xA5.txt", "x"); // a character Windows-1252 lacks
    EXPECT_THAT(ToStrings(Files.FindFiles((Temp / "*").c_str(), 1, 0)), ElementsAre("?.txt", "caf\xE9.txt"));
}

TEST(FilePath, PathToUtf8CutsToTheBufferWithoutSplittingACharacter)
{
    struct FCase
    {
        const char* Path;
        int32_t Size;
        const char* Expected;
    };
    // A size of 8 leaves 7 bytes before the closing zero. "abcde" and a two-byte letter are
    // exactly 7 and fit; after "abcdef" the letter would need 8, so it is dropped whole. The byte
    // 80 is the euro sign, three bytes in UTF-8. Backslashes come through unchanged.
    const FCase Cases[] = {
        {"..\\Int\\Core.int", 64, "..\\Int\\Core.int"},
        {"abcde\xE9", 8, "abcde\xC3\xA9"},
        {"abcdef\xE9", 8, "abcdef"},
        {"abcdefghij", 8, "abcdefg"},
        {"\x80", 8, "\xE2\x82\xAC"},
    };
    for (const FCase& Case : Cases)
    {
        char Buffer[64];
        EXPECT_STREQ(appPathToUtf8(Case.Path, Buffer, Case.Size), Case.Expected);
    }
}

TEST_F(FileManager, FileSizeIsForFilesOnly)
{
    WriteFileBytes(Temp.Path() / "five.txt", "12345");
    WriteFileBytes(Temp.Path() / "empty.txt", "");
    fs::create_directory(Temp.Path() / "folder");
    // A link is followed, so it gives the size of its target. A folder gives -1 like a missing
    // file, which keeps it apart from an empty file with 0.
    fs::create_symlink(Temp.Path() / "five.txt", Temp.Path() / "link.txt");
    EXPECT_EQ(Files.FileSize((Temp / "five.txt").c_str()), 5);
    EXPECT_EQ(Files.FileSize((Temp / "empty.txt").c_str()), 0);
    EXPECT_EQ(Files.FileSize((Temp / "link.txt").c_str()), 5);
    EXPECT_EQ(Files.FileSize((Temp / "missing.txt").c_str()), -1);
    EXPECT_EQ(Files.FileSize((Temp / "folder").c_str()), -1);
}

TEST_F(FileManager, DeleteRemovesFilesAndLinksOnly)
{
    WriteFileBytes(Temp.Path() / "file.txt", "x");
    WriteFileBytes(Temp.Path() / "target.txt", "x");
    fs::create_symlink(Temp.Path() / "target.txt", Temp.Path() / "link.txt");
    fs::create_directory(Temp.Path() / "folder");

    // With the second argument 0, a file that is already missing counts as deleted; with 1 it is a
    // failure.
    EXPECT_TRUE(Files.Delete((Temp / "missing.txt").c_str(), 0, 0));
    EXPECT_FALSE(Files.Delete((Temp / "missing.txt").c_str(), 1, 0));
    EXPECT_FALSE(Files.Delete((Temp / "folder").c_str(), 0, 0));
    EXPECT_TRUE(fs::exists(Temp.Path() / "folder"));
    // The name is found although its case differs from the one on the disk.
    EXPECT_TRUE(Files.Delete((Temp / "FILE.txt").c_str(), 1, 0));
    EXPECT_FALSE(fs::exists(Temp.Path() / "file.txt"));
    EXPECT_TRUE(Files.Delete((Temp / "link.txt").c_str(), 1, 0));
    // symlink_status looks at the link itself. A plain exists would follow it and couldn't tell a
    // removed link from one whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Temp.Path() / "link.txt")));
    EXPECT_TRUE(fs::exists(Temp.Path() / "target.txt"));
}

// On Linux the right to remove a file comes from its folder and not from the file's own mode. The
// system would thus delete the locked file, and the refusal has to come from the manager looking
// at the mode.
TEST_F(FileManager, DeleteLeavesReadOnlyFilesUnlessEvenReadOnly)
{
    const fs::path File = Temp.Path() / "locked.txt";
    WriteFileBytes(File, "x");
    MakeReadOnly(File);
    EXPECT_FALSE(Files.Delete(File.c_str(), 1, 0));
    EXPECT_TRUE(fs::exists(File));
    EXPECT_TRUE(Files.Delete(File.c_str(), 1, 1));
    EXPECT_FALSE(fs::exists(File));
}

// The progress each call of the copy reported, and a hook that runs on the first report
// after a chunk.
std::vector<float> GProgress;
// A plain function pointer in a global, because the progress function receives nothing but the
// fraction and has no other way to reach a test's data.
void (*GOnFirstChunk)() = nullptr;

void KeepProgress(float Fraction)
{
    GProgress.push_back(Fraction);
    // The first report comes before any bytes are copied, so the second is the earliest at which
    // the hook can interfere with a copy under way.
    if (GProgress.size() == 2 && GOnFirstChunk)
        GOnFirstChunk();
}

class FileManagerCopy : public FileManager
{
protected:
    // The record and the hook are globals that outlive a test; a hook left from an earlier one
    // would change files during the next copy.
    void SetUp() override
    {
        FileManager::SetUp();
        GProgress.clear();
        GOnFirstChunk = nullptr;
    }
    // The defaults give a plain copy that respects read-only files. With no progress function the
    // manager may copy in a different way, so several tests run both forms.
    bool Copy(const fs::path& Dest, const fs::path& Src, UBOOL Replace, UBOOL EvenIfReadOnly = 0,
              UBOOL Attributes = 0, FCopyProgress Progress = nullptr)
    {
        return Files.Copy(Dest.c_str(), Src.c_str(), Replace, EvenIfReadOnly, Attributes, Progress);
    }
    // Nothing but the named entries in the folder: no temporary copy left behind.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Temp.Path()))
            Names.push_back(Entry.path().filename().string());
        // A directory iterator gives its entries in no particular order, so they are sorted before
        // being compared.
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

TEST_F(FileManagerCopy, CopiesTheBytesWithOrWithoutProgress)
{
    const std::string Data = PatternBytes(10000);
    WriteFileBytes(Temp.Path() / "src.bin", Data);
    EXPECT_TRUE(Copy(Temp.Path() / "plain.bin", Temp.Path() / "src.bin", 0));
    EXPECT_TRUE(Copy(Temp.Path() / "progress.bin", Temp.Path() / "src.bin", 0, 0, 0, KeepProgress));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "plain.bin"), Data);
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "progress.bin"), Data);
    // 10000 bytes go in three chunks of 4096, 4096 and 1808. The first 0 marks the start, each
    // chunk reports the part that was done before it, namely 0, 4096 and 8192 bytes, and 1 marks
    // the end.
    EXPECT_THAT(GProgress, ElementsAre(0.0f, 0.0f, 4096.0f / 10000.0f, 8192.0f / 10000.0f, 1.0f));
    EXPECT_THAT(Entries(), ElementsAre("plain.bin", "progress.bin", "src.bin"));
}

TEST_F(FileManagerCopy, ReplacesOnlyWhenAskedAndReadOnlyOnlyEvenIfReadOnly)
{
    WriteFileBytes(Temp.Path() / "src.txt", "new");
    WriteFileBytes(Temp.Path() / "dest.txt", "old");
    EXPECT_FALSE(Copy(Temp.Path() / "dest.txt", Temp.Path() / "src.txt", 0));
    EXPECT_FALSE(Copy(Temp.Path() / "dest.txt", Temp.Path() / "src.txt", 0, 0, 0, KeepProgress));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.txt"), "old");
    EXPECT_EQ(GProgress.back(), 1.0f); // the end is reported even for a failure

    MakeReadOnly(Temp.Path() / "dest.txt");
    // Leave to replace isn't enough for a read-only destination; the next argument must allow that
    // as well, as in the copy after this one.
    EXPECT_FALSE(Copy(Temp.Path() / "dest.txt", Temp.Path() / "src.txt", 1));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.txt"), "old");
    EXPECT_TRUE(Copy(Temp.Path() / "dest.txt", Temp.Path() / "src.txt", 1, 1));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.txt"), "new");
    EXPECT_THAT(Entries(), ElementsAre("dest.txt", "src.txt"));
}

TEST_F(FileManagerCopy, KeepingAttributesKeepsTheModeBits)
{
    WriteFileBytes(Temp.Path() / "src.txt", "x");
    // The source has no write permission for anybody. The copy with attributes must take over 0440
    // exactly, the one without must still be writable. In the second pass kept.txt is already
    // there and read-only, so both permissions to overwrite are given.
    fs::permissions(Temp.Path() / "src.txt", fs::perms(0440));
    for (FCopyProgress Progress : {FCopyProgress(nullptr), FCopyProgress(KeepProgress)})
    {
        EXPECT_TRUE(Copy(Temp.Path() / "kept.txt", Temp.Path() / "src.txt", 1, 1, 1, Progress));
        EXPECT_EQ(fs::status(Temp.Path() / "kept.txt").permissions(), fs::perms(0440));
        EXPECT_TRUE(Copy(Temp.Path() / "plain.txt", Temp.Path() / "src.txt", 1, 1, 0, Progress));
        EXPECT_TRUE(IsWritable(Temp.Path() / "plain.txt"));
    }
}

TEST_F(FileManagerCopy, AFailedCopyLeavesTheDestinationAsItWas)
{
    WriteFileBytes(Temp.Path() / "dest.bin", "old");
    EXPECT_FALSE(Copy(Temp.Path() / "dest.bin", Temp.Path() / "missing.bin", 1));
    EXPECT_FALSE(Copy(Temp.Path() / "dest.bin", Temp.Path() / "missing.bin", 1, 0, 0, KeepProgress));
    // Here the source exists and the destination's folder doesn't. The copy must fail without
    // creating that folder or leaving anything beside the source.
    EXPECT_FALSE(Copy(Temp.Path() / "nowhere/dest.bin", Temp.Path() / "dest.bin", 1));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.bin"), "old");
    EXPECT_THAT(Entries(), ElementsAre("dest.bin"));
}

// The source shrinks under the copy after its first chunk: the read fails part way.
TEST_F(FileManagerCopy, ASourceThatFailsMidwayLeavesNoPartialDestination)
{
    // The hook is a plain function pointer, so its lambda can't capture a local variable; a static
    // one needs no capture. It is assigned in a separate statement because an initialiser would
    // run once only, and a repeated test would keep the old folder's path.
    static fs::path Source;
    Source = Temp.Path() / "src.bin";
    WriteFileBytes(Source, PatternBytes(300000));
    WriteFileBytes(Temp.Path() / "dest.bin", "old");
    // The copy has begun with a source of 300000 bytes, and 4096 are left after the cut, so later
    // reads find nothing. The old destination must survive, and the entries show that no
    // half-written file remains.
    GOnFirstChunk = [] { fs::resize_file(Source, 4096); };
    EXPECT_FALSE(Copy(Temp.Path() / "dest.bin", Source, 1, 0, 0, KeepProgress));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.bin"), "old");
    EXPECT_THAT(Entries(), ElementsAre("dest.bin", "src.bin"));
}

TEST_F(FileManagerCopy, MoveReplacesTheDestinationWhateverTheFlags)
{
    WriteFileBytes(Temp.Path() / "src.txt", "new");
    WriteFileBytes(Temp.Path() / "dest.txt", "old");
    MakeReadOnly(Temp.Path() / "dest.txt");
    // The flags ask neither to replace nor to override read-only, and the move does both all the
    // same. "DEST.txt" is matched to the existing dest.txt, so the result carries that name and no
    // second file appears.
    EXPECT_TRUE(Files.Move((Temp / "DEST.txt").c_str(), (Temp / "src.txt").c_str(), 0, 0, 0));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.txt"), "new");
    EXPECT_THAT(Entries(), ElementsAre("dest.txt"));
}

TEST_F(FileManagerCopy, MovingAFileOntoItselfKeepsIt)
{
    WriteFileBytes(Temp.Path() / "save.usa", "game");
    // Both names lead to the same file once case is ignored. A move that removed its destination
    // first would delete the very file it is meant to keep.
    EXPECT_TRUE(Files.Move((Temp / "save.usa").c_str(), (Temp / "SAVE.usa").c_str(), 1, 0, 0));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "save.usa"), "game");
}

TEST_F(FileManagerCopy, AFailedMoveKeepsBothFilesAndWarns)
{
    FKeptGlobalDevices Kept;
    WriteFileBytes(Temp.Path() / "dest.txt", "old");
    const std::string Missing = Temp / "missing.txt";
    const std::string Dest = Temp / "dest.txt";
    EXPECT_FALSE(Files.Move(Dest.c_str(), Missing.c_str(), 1, 0, 0));
    EXPECT_EQ(ReadFileBytes(Dest), "old");
    // The message names the source first and the destination second, the reverse of the order in
    // which Move takes them.
    EXPECT_THAT(Kept.Log.Texts, ElementsAre("Error moving file '" + Missing + "' to '" + Dest + "'"));
    EXPECT_THAT(Kept.Log.Events, ElementsAre(NAME_Warning));

    // A folder in the way: neither the rename nor the copy can replace it.
    fs::create_directories(Temp.Path() / "folder/inside");
    WriteFileBytes(Temp.Path() / "src.txt", "new");
    EXPECT_FALSE(Files.Move((Temp / "folder").c_str(), (Temp / "src.txt").c_str(), 1, 1, 0));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "src.txt"), "new");
    EXPECT_TRUE(fs::is_directory(Temp.Path() / "folder/inside"));
    // The failed attempt to copy must clean up after itself too: nothing beside the prepared
    // entries may be left.
    EXPECT_THAT(Entries(), ElementsAre("dest.txt", "folder", "src.txt"));
}

TEST_F(FileManagerCopy, MoveCopiesAcrossFileSystems)
{
    struct stat Shm, Tmp;
    // Two paths are on different file systems when their device numbers differ. If /dev/shm is
    // missing or on the same device, a rename would succeed and the test would prove nothing, so
    // it is skipped.
    if (stat("/dev/shm", &Shm) != 0 || stat(Temp.Path().c_str(), &Tmp) != 0 || Shm.st_dev == Tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // An array and not a pointer to a literal, because mkdtemp writes the chosen letters over the
    // six X.
    char Template[] = "/dev/shm/VoFileTest-XXXXXX";
    const fs::path Other = mkdtemp(Template);
    WriteFileBytes(Other / "src.bin", PatternBytes(10000));
    WriteFileBytes(Temp.Path() / "dest.bin", "old");
    // A rename can't cross file systems, so the move has to copy the file and then remove the
    // source; the checks below look at both halves.
    EXPECT_TRUE(Files.Move((Temp / "dest.bin").c_str(), (Other / "src.bin").c_str(), 1, 0, 0));
    EXPECT_EQ(ReadFileBytes(Temp.Path() / "dest.bin"), PatternBytes(10000));
    EXPECT_FALSE(fs::exists(Other / "src.bin"));
    // This folder lies outside Temp, so the fixture doesn't remove it.
    fs::remove_all(Other);
}

TEST_F(FileManager, MakeDirectoryMakesOneFolderOrATree)
{
    EXPECT_TRUE(Files.MakeDirectory((Temp / "one").c_str(), 0));
    EXPECT_TRUE(Files.MakeDirectory((Temp / "one").c_str(), 0)); // already there
    // Without the tree flag only the last part of the path is made, and its parent a/b doesn't
    // exist yet. With the flag the missing parents are made first.
    EXPECT_FALSE(Files.MakeDirectory((Temp / "a/b/c").c_str(), 0));
    EXPECT_TRUE(Files.MakeDirectory(ToWindowsForm(Temp / "a/b/c").c_str(), 1));
    EXPECT_TRUE(fs::is_directory(Temp.Path() / "a/b/c"));
    WriteFileBytes(Temp.Path() / "file", "x");
    // A file of that name is in the way. An existing folder counts as success, an existing file
    // doesn't, even with the tree flag.
    EXPECT_FALSE(Files.MakeDirectory((Temp / "file").c_str(), 1));
}

TEST_F(FileManager, DeleteDirectoryRemovesOnlyEmptyFoldersWithoutTree)
{
    fs::create_directories(Temp.Path() / "empty");
    fs::create_directories(Temp.Path() / "full");
    WriteFileBytes(Temp.Path() / "full/file", "x");
    EXPECT_TRUE(Files.DeleteDirectory((Temp / "EMPTY").c_str(), 1, 0));
    EXPECT_FALSE(fs::exists(Temp.Path() / "empty"));
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "full").c_str(), 1, 0));
    // The path leads to a file, which this call must refuse to delete; the last check confirms
    // that it is still there.
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "full/file").c_str(), 1, 0));
    EXPECT_TRUE(Files.DeleteDirectory((Temp / "missing").c_str(), 0, 0));
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "missing").c_str(), 1, 0));
    EXPECT_TRUE(fs::exists(Temp.Path() / "full/file"));
}

TEST_F(FileManager, DeleteDirectoryTreeRemovesEverythingBelow)
{
    fs::create_directories(Temp.Path() / "Tree/Sub/Deeper");
    fs::create_directories(Temp.Path() / "Tree/Empty");
    WriteFileBytes(Temp.Path() / "Tree/a.txt", "x");
    WriteFileBytes(Temp.Path() / "Tree/Sub/locked.txt", "x");
    // A read-only file below the tree doesn't stop its removal: the call offers no flag for such
    // files and deletes them along with the rest.
    MakeReadOnly(Temp.Path() / "Tree/Sub/locked.txt");
    WriteFileBytes(Temp.Path() / "Tree/Sub/Deeper/c.txt", "x");
    EXPECT_TRUE(Files.DeleteDirectory(ToWindowsForm(Temp / "tree").c_str(), 1, 1));
    EXPECT_FALSE(fs::exists(Temp.Path() / "Tree"));
    // A missing folder counts as success when the second argument is 0, yet an empty name must
    // fail. It names no folder, and removing a tree from there could reach files nobody meant.
    EXPECT_FALSE(Files.DeleteDirectory("", 0, 1));
}

TEST_F(FileManager, DeleteDirectoryNeverReachesThroughALink)
{
    fs::create_directories(Temp.Path() / "Outside");
    WriteFileBytes(Temp.Path() / "Outside/keep.txt", "x");
    fs::create_directories(Temp.Path() / "Tree");
    fs::create_directory_symlink(Temp.Path() / "Outside", Temp.Path() / "Tree/Link");
    // The link is refused with and without the tree flag, since following it would empty a folder
    // that lies elsewhere.
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "Tree/Link").c_str(), 1, 0));
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "Tree/Link").c_str(), 1, 1));
    // The tree can't be removed completely while the link inside is left alone, so the call
    // reports a failure, and the file behind the link survives.
    EXPECT_FALSE(Files.DeleteDirectory((Temp / "Tree").c_str(), 1, 1));
    EXPECT_TRUE(fs::exists(Temp.Path() / "Outside/keep.txt"));
}

TEST_F(FileManager, DefaultDirectoryIsTheCurrentFolder)
{
    fs::create_directories(Temp.Path() / "Here");
    EXPECT_TRUE(Files.SetDefaultDirectory(ToWindowsForm(Temp / "HERE").c_str()));
    // The folder is reported as it is spelled on the disk, Here, and not as it was asked for. The
    // failed change after it leaves the current folder as it was.
    EXPECT_EQ(std::string(*Files.GetDefaultDirectory()), Temp / "Here");
    EXPECT_FALSE(Files.SetDefaultDirectory((Temp / "missing").c_str()));
    EXPECT_EQ(std::string(*Files.GetDefaultDirectory()), Temp / "Here");
}

class FileManagerFind : public FileManager
{
protected:
    // The names mix upper and lower case, have an extension or none, and include one with accented
    // letters, given here in UTF-8. The folder dir.txt looks like a file, so a search that sorted
    // entries by extension instead of kind would be caught.
    void SetUp() override
    {
        FileManager::SetUp();
        fs::create_directories(Temp.Path() / "Find");
        for (const char* Name : {"b.txt", "A.TXT", "c.dat", "readme", "ac", "abc", "B.dat", "\xC3\x89t\xC3\xA9.txt"})
            WriteFileBytes(Temp.Path() / "Find" / Name, "x");
        fs::create_directories(Temp.Path() / "Find/Sub");
        fs::create_directories(Temp.Path() / "Find/dir.txt");
    }
    // The folder is spelled FIND although it is called Find, so each search also depends on
    // matching without case. The parameter Files_ has its underscore because Files is the
    // fixture's manager.
    std::vector<std::string> Find(const std::string& Pattern, UBOOL Files_, UBOOL Directories)
    {
        return ToStrings(Files.FindFiles((ToWindowsForm(Temp / "FIND/") + Pattern).c_str(), Files_, Directories));
    }
};

TEST_F(FileManagerFind, NamesOnlySortedWithoutCase)
{
    struct FCase
    {
        const char* Pattern;
        UBOOL Files;
        UBOOL Directories;
        std::vector<std::string> Expected;
    };
    // "*.*" also takes names without a dot, such as readme, as Windows does, while "*.*.*" really
    // asks for two dots. A star may stand for nothing, so "a*c" finds ac, but a question mark
    // needs one character. The accented name sorts last, since its first byte C9 lies beyond the
    // ASCII letters.
    const FCase Cases[] = {
        {"*.*", 1, 1, {"A.TXT", "abc", "ac", "B.dat", "b.txt", "c.dat", "dir.txt", "readme", "Sub", "\xC9t\xE9.txt"}},
        {"*", 1, 0, {"A.TXT", "abc", "ac", "B.dat", "b.txt", "c.dat", "readme", "\xC9t\xE9.txt"}},
        {"*", 0, 1, {"dir.txt", "Sub"}},
        {"*", 0, 0, {}},
        {"*.txt", 1, 1, {"A.TXT", "b.txt", "dir.txt", "\xC9t\xE9.txt"}},
        {"*.TXT", 1, 0, {"A.TXT", "b.txt", "\xC9t\xE9.txt"}},
        {"a?c", 1, 0, {"abc"}},
        {"a*c", 1, 0, {"abc", "ac"}},
        {"*e*", 1, 0, {"readme"}},
        {"?", 1, 1, {}},
        {"README", 1, 0, {"readme"}},
        {"*.*.*", 1, 1, {}},
        {"\xE9t\xE9.txt", 1, 0, {}}, // letters beyond ASCII keep their case
        {"?t\xE9.TXT", 1, 0, {"\xC9t\xE9.txt"}},
        {"", 1, 1, {}},
    };
    for (const FCase& Case : Cases)
        EXPECT_THAT(Find(Case.Pattern, Case.Files, Case.Directories), ElementsAreArray(Case.Expected))
            << "pattern " << Case.Pattern;
}

TEST_F(FileManagerFind, FoldersOfTheWildcard)
{
    // A folder that doesn't exist gives an empty list and no error.
    EXPECT_THAT(ToStrings(Files.FindFiles((Temp / "missing/*").c_str(), 1, 1)), IsEmpty());
    ASSERT_TRUE(Files.SetDefaultDirectory((Temp / "Find").c_str()));
    EXPECT_THAT(ToStrings(Files.FindFiles("*.dat", 1, 0)), ElementsAre("B.dat", "c.dat"));
    // The folder part here is the root itself, the slash before the pattern. It must not be lost
    // and turned into the current folder.
    EXPECT_THAT(ToStrings(Files.FindFiles("/tm?", 0, 1)), ElementsAre("tmp"));
}

// The order by time is checked against ls -t, whose ties go by name as ours do for these
// lower-case names.
TEST_F(FileManager, FindFilesSortedPutsTheNewestFirstAndKeepsTiesInNameOrder)
{
    // bravo and charlie have the same time on purpose, to test the order of ties; the others are
    // listed out of order so that neither the names nor the order of creation gives the right
    // result.
    const std::pair<const char*, const char*> Stamps[] = {
        {"alpha", "2020-01-01 10:00:00"}, {"bravo", "2021-06-01 12:00:00"}, {"charlie", "2021-06-01 12:00:00"},
        {"delta", "2019-03-04 05:06:07"}, {"echo", "2022-02-02 02:02:02"},
    };
    for (const auto& [Name, Stamp] : Stamps)
    {
        WriteFileBytes(Temp.Path() / Name, "x");
        RunTool("touch -d '" + std::string(Stamp) + "' " + (Temp / Name));
    }
    const std::string Listed = RunTool("LC_ALL=C ls -t " + Temp.Path().string());
    std::vector<std::string> ByLs;
    // Splits the listing at its line ends. End is set in the condition, and the loop stops when no
    // further line end is found; the last line has one too, so none is lost.
    for (size_t Start = 0, End; (End = Listed.find('\n', Start)) != std::string::npos; Start = End + 1)
        ByLs.push_back(Listed.substr(Start, End - Start));
    // The tool's own answer is checked first, so that a failed touch or listing isn't mistaken for
    // an error of the manager.
    ASSERT_THAT(ByLs, ElementsAre("echo", "bravo", "charlie", "alpha", "delta"));
    EXPECT_THAT(ToStrings(Files.FindFilesSorted((Temp / "*").c_str(), 1, 0)), ElementsAreArray(ByLs));

    // Equal times keep the order without case; folders count only when asked for.
    WriteFileBytes(Temp.Path() / "Zulu", "x");
    WriteFileBytes(Temp.Path() / "yankee", "x");
    fs::create_directory(Temp.Path() / "folder");
    RunTool("touch -d '2018-01-01 00:00:00' " + (Temp / "Zulu") + " " + (Temp / "yankee"));
    // Zulu and yankee share the oldest time. In byte order the capital Z would come first; without
    // case yankee does. The folder is newer than all of them but isn't listed, as only files were
    // asked for.
    EXPECT_THAT(ToStrings(Files.FindFilesSorted((Temp / "*").c_str(), 1, 0)),
                ElementsAre("echo", "bravo", "charlie", "alpha", "delta", "yankee", "Zulu"));
    EXPECT_THAT(ToStrings(Files.FindFilesSorted((Temp / "*").c_str(), 0, 1)), ElementsAre("folder"));
}

TEST(FileManagerError, OpeningIsFatalAndTheRestFailsQuietly)
{
    // The two opening calls end the program, so each runs in a child process of its own. The
    // remaining calls answer as if nothing existed or could be done: -1, false, or an empty list
    // or text.
    FKeptGlobalDevices Kept;
    FFileManagerError Placeholder;
    EXPECT_EXIT(Placeholder.CreateFileReader("a", 0, GNull), testing::ExitedWithCode(1),
                "Called FFileManagerError::CreateFileReader");
    EXPECT_EXIT(Placeholder.CreateFileWriter("a", 0, GNull), testing::ExitedWithCode(1),
                "Called FFileManagerError::CreateFileWriter");
    EXPECT_EQ(Placeholder.FileSize("a"), -1);
    EXPECT_FALSE(Placeholder.Delete("a", 0, 0));
    EXPECT_FALSE(Placeholder.Copy("a", "b", 1, 1, 1, nullptr));
    EXPECT_FALSE(Placeholder.Move("a", "b", 1, 1, 1));
    EXPECT_FALSE(Placeholder.MakeDirectory("a", 1));
    EXPECT_FALSE(Placeholder.DeleteDirectory("a", 0, 1));
    EXPECT_FALSE(Placeholder.SetDefaultDirectory("a"));
    EXPECT_EQ(Placeholder.FindFiles("*", 1, 1).Num(), 0);
    EXPECT_EQ(Placeholder.FindFilesSorted("*", 1, 1).Num(), 0);
    EXPECT_EQ(Placeholder.GetDefaultDirectory().Len(), 0);
}

TEST(FileManagerError, IsTheFileManagerFromLoad)
{
    // typeid of the dereferenced pointer gives the class of the object itself, not of the
    // pointer's declared type. This holds only if tests that ran before in the same program have
    // put GFileManager back.
    EXPECT_EQ(typeid(*GFileManager), typeid(FFileManagerError));
}
}
