/*
 * Makes cabinet sets for tests by running a Python script through the shell, then finds and
 * damages bytes inside them. A test builds a set with MakeCabinetSet, asks FindStoredBytes for the
 * volume and offset of known content, and can pass that pair to FlipByte. A failed tool run,
 * search or write is recorded as a failure of the running test.
 */
#include "CabinetTestSupport.h"

#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// The test runner names the tools folder; a test program started by hand finds it beside its
// own sources.
static std::filesystem::path ToolsFolder()
{
    if (const char* Tools = std::getenv("TARVEX_TOOLS"))
        return Tools;
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tools";
}

void MakeCabinetSet(const std::filesystem::path& Folder, const std::vector<FCabinetFixtureFile>& Files, const std::string& Options)
{
    FTempFolder Work;
    std::string CommandLine = "python3 " + ShellQuote((ToolsFolder() / "make_cabinet.py").string()) + " " + ShellQuote(Folder.string()) + " " + Options;
    for (size_t Index = 0; Index < Files.size(); Index++)
    {
        const FCabinetFixtureFile& File = Files[Index];
        // Numbered names keep files apart that share a Name in different folders or groups.
        std::filesystem::path Bytes = Work.Path() / std::to_string(Index);
        WriteWholeFile(Bytes, File.Bytes);
        CommandLine += " --file " + ShellQuote(File.Group) + " " + ShellQuote(File.Directory) + " " + ShellQuote(File.Name) + " " + ShellQuote(Bytes.string());
    }
    int ExitCode = 0;
    std::string Output = RunTool(CommandLine + " 2>&1", &ExitCode);
    // ASSERT_EQ leaves only this function; the calling test goes on.
    ASSERT_EQ(ExitCode, 0) << CommandLine << "\n" << Output;
}

FStoredBytes FindStoredBytes(const std::filesystem::path& Folder, const std::string& Bytes)
{
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
    {
        if (Entry.path().extension() != ".cab")
            continue;
        size_t Offset = ReadWholeFile(Entry.path()).find(Bytes);
        if (Offset != std::string::npos)
            return {Entry.path(), Offset};
    }
    ADD_FAILURE() << "no volume in " << Folder << " holds the bytes";
    return {};
}

void FlipByte(const std::filesystem::path& Path, size_t Offset)
{
    // Opening for both reading and writing keeps the file's other bytes and doesn't create a
    // missing file.
    std::fstream Stream(Path, std::ios::binary | std::ios::in | std::ios::out);
    Stream.seekg(std::streamoff(Offset));
    char Byte = 0;
    Stream.get(Byte);
    // The read moved the position on by one, so it has to go back.
    Stream.seekp(std::streamoff(Offset));
    Stream.put(char(~Byte));
    if (!Stream)
        ADD_FAILURE() << "can't change " << Path;
}
