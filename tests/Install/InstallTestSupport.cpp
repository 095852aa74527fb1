/*
 * Gives the install tests temporary folders, file helpers and shell commands, and reads ISO images
 * through isoinfo to have listings to compare with. Commands go through RunTool, with paths quoted
 * by ShellQuote. A folder, file or image that can't be made is reported as a test failure. The two
 * isoinfo functions at the end share one parser and differ in the records they keep.
 */
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <sys/wait.h>

FTempFolder::FTempFolder()
{
    std::string Template = (std::filesystem::temp_directory_path() / "tarvex-install-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so it needs a buffer of its own to change,
    // and Folder is set afterwards.
    if (!mkdtemp(Template.data()))
        ADD_FAILURE() << "can't make a temporary folder from " << Template;
    Folder = Template;
}

FTempFolder::~FTempFolder()
{
    std::error_code Error;
    // The form with an error code, because an exception leaving a destructor would end the
    // program.
    std::filesystem::remove_all(Folder, Error);
}

std::string ReadWholeFile(const std::filesystem::path& Path)
{
    // A file that can't be opened reads as an empty string.
    std::ifstream Stream(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

std::vector<std::string> ListTree(const std::filesystem::path& Root)
{
    std::vector<std::string> Entries;
    // The slash after folders tells them from files, and empty folders are listed too.
    for (const std::filesystem::directory_entry& Entry : std::filesystem::recursive_directory_iterator(Root))
        Entries.push_back(Entry.path().lexically_relative(Root).string() + (Entry.is_directory() ? "/" : ""));
    std::sort(Entries.begin(), Entries.end());
    return Entries;
}

void WriteWholeFile(const std::filesystem::path& Path, std::string_view Bytes)
{
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    Stream.write(Bytes.data(), std::streamsize(Bytes.size()));
    if (!Stream)
        ADD_FAILURE() << "can't write " << Path;
}

std::string RandomBytes(size_t Count, uint32_t Seed)
{
    // The standard fixes the numbers of mt19937, so a seed gives the same bytes on each run. The
    // cast keeps the low 8 bits.
    std::mt19937 Generator(Seed);
    std::string Bytes(Count, '\0');
    for (char& Byte : Bytes)
        Byte = char(Generator());
    return Bytes;
}

std::string RunTool(const std::string& CommandLine, int* ExitCode)
{
    std::string Output;
    FILE* Pipe = popen(CommandLine.c_str(), "r");
    if (!Pipe)
    {
        if (ExitCode)
            *ExitCode = -1;
        return Output;
    }
    char Buffer[65536];
    // Reads until the tool closes its output, and only then waits for it. Appending by count keeps
    // zero bytes.
    for (size_t Count; (Count = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0;)
        Output.append(Buffer, Count);
    int Status = pclose(Pipe);
    // A tool ended by a signal has no exit code and gives -1, like one that couldn't be started.
    if (ExitCode)
        *ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Output;
}

bool HasTool(const char* Name)
{
    int ExitCode = 0;
    // "command -v" looks the tool up without running it.
    RunTool(std::string("command -v ") + Name + " >/dev/null 2>&1", &ExitCode);
    return ExitCode == 0;
}

std::string ShellQuote(std::string_view Text)
{
    std::string Quoted = "'";
    // A quote can't stand inside single quotes, so it closes them, adds an escaped one and opens
    // them again: it's becomes 'it'\''s'.
    for (char Character : Text)
        Quoted += Character == '\'' ? std::string("'\\''") : std::string(1, Character);
    return Quoted + "'";
}

bool MakeImageWithTool(std::string CommandLine, const std::filesystem::path& Source, const std::filesystem::path& Image)
{
    // CommandLine has to contain the words IMAGE and SOURCE, since replace throws if find has no
    // match.
    CommandLine.replace(CommandLine.find("IMAGE"), 5, ShellQuote(Image.string()));
    CommandLine.replace(CommandLine.find("SOURCE"), 6, ShellQuote(Source.string()));
    int ExitCode = 0;
    RunTool(CommandLine + " >/dev/null 2>&1", &ExitCode);
    EXPECT_EQ(ExitCode, 0) << CommandLine;
    return ExitCode == 0;
}

std::string ReadSourceFile(FInstallSource& Source, const std::string& Path, uint64_t ChunkSize)
{
    std::unique_ptr<FSourceFile> File = Source.OpenFile(Path);
    if (!File)
        return {};
    std::string Bytes(File->Size(), '\0');
    for (uint64_t Offset = 0; Offset < Bytes.size();)
    {
        // Short reads are accepted and continued from where they ended. A read of 0 bytes before
        // the end gives an empty string, the same as a missing file.
        uint64_t Got = File->Read(Offset, Bytes.data() + Offset, std::min<uint64_t>(ChunkSize, Bytes.size() - Offset));
        if (Got == 0)
            return {};
        Offset += Got;
    }
    return Bytes;
}

// isoinfo's lines: "Directory listing of /A/B/" starts a folder, then one line per record:
// "d---------   0    0    0            2048 Dec 14 2024 [     28 02]  NAME;1 ".
static std::string IsoinfoListingText(const std::filesystem::path& Image, bool bJoliet)
{
    int ExitCode = 0;
    std::string Text = RunTool(std::string("isoinfo ") + (bJoliet ? "-J " : "") + "-l -i " + ShellQuote(Image.string()) + " 2>/dev/null", &ExitCode);
    EXPECT_EQ(ExitCode, 0) << "isoinfo failed on " << Image;
    return Text;
}

static void ForEachIsoinfoRecord(const std::string& Text, auto&& Visit)
{
    static const std::regex FolderLine("^Directory listing of /(.*)$");
    // The groups are the type, the size, the first sector and the name without the blanks after
    // it. The sample line above gives d, 2048, 28 and "NAME;1".
    static const std::regex RecordLine(R"(^([d-])\S*\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\[\s*(\d+)\s+\S+\s+(.*\S)\s*$)");
    std::string Folder;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);)
    {
        std::smatch Match;
        if (std::regex_match(Line, Match, FolderLine))
        {
            Folder = Match[1];
            // "/A/B/" becomes "A/B", and the root becomes an empty string.
            if (!Folder.empty() && Folder.back() == '/')
                Folder.pop_back();
        }
        else if (std::regex_match(Line, Match, RecordLine))
            Visit(Folder, FIsoinfoEntry{Match[4], Match[1] == "d", std::stoull(Match[2]), uint32_t(std::stoul(Match[3]))});
    }
}

FIsoinfoListing ListWithIsoinfo(const std::filesystem::path& Image, bool bJoliet)
{
    FIsoinfoListing Listing;
    ForEachIsoinfoRecord(IsoinfoListingText(Image, bJoliet), [&Listing](const std::string& Folder, FIsoinfoEntry Entry) {
        // Taken before the names are checked, so a folder with nothing but "." and ".." still gets
        // an empty list.
        std::vector<FIsoinfoEntry>& Entries = Listing[Folder];
        if (Entry.Name != "." && Entry.Name != "..")
            Entries.push_back(std::move(Entry));
    });
    return Listing;
}

std::map<std::string, uint32_t> IsoinfoFolderSectors(const std::filesystem::path& Image, bool bJoliet)
{
    std::map<std::string, uint32_t> Sectors;
    ForEachIsoinfoRecord(IsoinfoListingText(Image, bJoliet), [&Sectors](const std::string& Folder, const FIsoinfoEntry& Entry) {
        // The "." record of a folder describes the folder itself, so its sector is where the
        // folder starts.
        if (Entry.Name == ".")
            Sectors[Folder] = Entry.Sector;
    });
    return Sectors;
}
