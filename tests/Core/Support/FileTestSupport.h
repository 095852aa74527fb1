// What the file manager, checksum and log file tests share: a fresh temporary folder, whole
// files written and read behind the file manager's back, external tools, and devices that
// keep what they are given.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "VoOutputDevice.h"
#include "VoTemplate.h"

// A fresh folder under /tmp, removed with everything in it.
class FFileTestFolder
{
public:
    FFileTestFolder()
    {
        char Template[] = "/tmp/VoFileTest-XXXXXX";
        Folder = mkdtemp(Template);
    }
    ~FFileTestFolder()
    {
        std::error_code Error;
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, Error);
        std::filesystem::remove_all(Folder, Error);
    }
    FFileTestFolder(const FFileTestFolder&) = delete;
    FFileTestFolder& operator=(const FFileTestFolder&) = delete;

    const std::filesystem::path& Path() const { return Folder; }
    // A path inside the folder as program text.
    std::string operator/(std::string_view Name) const { return (Folder / Name).string(); }

private:
    std::filesystem::path Folder;
};

inline std::string ReadFileBytes(const std::filesystem::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& Path, std::string_view Bytes)
{
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// Bytes that differ from position to position, so a misplaced read shows.
inline std::string PatternBytes(size_t Count)
{
    std::string Bytes(Count, '\0');
    for (size_t i = 0; i < Count; i++)
        Bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return Bytes;
}

// Runs a shell command line and returns what it printed.
inline std::string RunTool(const std::string& CommandLine)
{
    std::string Output;
    if (FILE* Pipe = popen(CommandLine.c_str(), "r"))
    {
        char Chunk[4096];
        for (size_t Read; (Read = fread(Chunk, 1, sizeof(Chunk), Pipe)) > 0;)
            Output.append(Chunk, Read);
        pclose(Pipe);
    }
    return Output;
}

inline std::vector<std::string> ToStrings(const TArray<FString>& Names)
{
    std::vector<std::string> Result;
    for (int32_t i = 0; i < Names.Num(); i++)
        Result.emplace_back(*Names(i));
    return Result;
}

// Keeps every text with its category.
class FKeepingDevice : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override
    {
        Texts.emplace_back(V);
        Events.push_back(Event.GetIndex());
    }
    std::vector<std::string> Texts;
    std::vector<int32_t> Events;
};

// The texts the log received while Run ran; the log is back in place however Run ends.
template<class F> std::vector<std::string> LogTextsOf(F&& Run)
{
    struct FSwap
    {
        FKeepingDevice Log;
        FOutputDevice* const Saved = GLog;
        FSwap() { GLog = &Log; }
        ~FSwap() { GLog = Saved; }
    } Swap;
    Run();
    return Swap.Log.Texts;
}

// An error device that only keeps the texts, in place of the fatal one.
class FKeepingErrorDevice : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName) override { Texts.emplace_back(V); }
    void HandleError() override {}
    std::vector<std::string> Texts;
};

// Installs a keeping GError and GLog for the life of the object.
class FKeptGlobalDevices
{
public:
    FKeptGlobalDevices() : SavedError(GError), SavedLog(GLog)
    {
        GError = &Error;
        GLog = &Log;
    }
    ~FKeptGlobalDevices()
    {
        GError = SavedError;
        GLog = SavedLog;
    }
    FKeptGlobalDevices(const FKeptGlobalDevices&) = delete;
    FKeptGlobalDevices& operator=(const FKeptGlobalDevices&) = delete;

    FKeepingErrorDevice Error;
    FKeepingDevice Log;

private:
    FOutputDeviceError* SavedError;
    FOutputDevice* SavedLog;
};
