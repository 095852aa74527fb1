// Helpers of the installer tests: temporary folders, whole files, external tools, and folder
// listings of disc images as `isoinfo` gives them.
#pragma once

#include "Sources/VoInstallSource.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class FTempFolder
{
public:
    FTempFolder();
    ~FTempFolder();
    FTempFolder(const FTempFolder&) = delete;
    FTempFolder& operator=(const FTempFolder&) = delete;

    const std::filesystem::path& Path() const { return Folder; }

private:
    std::filesystem::path Folder;
};

std::string ReadWholeFile(const std::filesystem::path& Path);
void WriteWholeFile(const std::filesystem::path& Path, std::string_view Bytes);

// Every file and folder under Root, relative to it, sorted; a folder ends with "/".
std::vector<std::string> ListTree(const std::filesystem::path& Root);

// Deterministic bytes of every value, so that misplaced reads show.
std::string RandomBytes(size_t Count, uint32_t Seed);

// Runs a shell command line and returns its standard output; ExitCode gets the exit status.
std::string RunTool(const std::string& CommandLine, int* ExitCode = nullptr);
bool HasTool(const char* Name);
std::string ShellQuote(std::string_view Text);

// Runs an image tool's command line in which IMAGE and SOURCE stand for the image to make
// and the folder to make it of; false (with a test failure) when the tool fails.
bool MakeImageWithTool(std::string CommandLine, const std::filesystem::path& Source, const std::filesystem::path& Image);

// The whole file as a source reads it, in pieces of ChunkSize bytes; empty when it can't be
// opened or a read stops short.
std::string ReadSourceFile(FInstallSource& Source, const std::string& Path, uint64_t ChunkSize = 65536);

struct FIsoinfoEntry
{
    std::string Name; // as recorded, with its version
    bool bDirectory = false;
    uint64_t Size = 0;
    uint32_t Sector = 0;
};

// Folder path (components joined by "/", "" for the root) to its records in directory
// order, without "." and ".."; a file in several extents keeps one entry per record. With
// bJoliet the Joliet tree, else the primary one.
using FIsoinfoListing = std::map<std::string, std::vector<FIsoinfoEntry>>;
FIsoinfoListing ListWithIsoinfo(const std::filesystem::path& Image, bool bJoliet);

// Folder path to the sector of the folder's own record (its "." entry) as isoinfo lists it.
std::map<std::string, uint32_t> IsoinfoFolderSectors(const std::filesystem::path& Image, bool bJoliet);
