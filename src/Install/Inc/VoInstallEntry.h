// The installer's entry: main asks it, before the engine exists, whether the game's data is
// in place, and it installs the data when it is not (or when "-install=<path>" asks for it).
//
// The executable's folder (BaseDir) holds the install marker "Installed.sha1" and the log
// "Install.log"; its parent, the game folder, receives the data and is searched for disc
// images. The marker's first line is the version tag of the installed disc; the lines after
// it are sha1sum's lines of the installed files, relative to the game folder. It is deleted
// when an installation starts and written only when one has succeeded, so a failed or
// cancelled run leaves the data counted as not installed.
//
// A build without a manifest says so before anything else. Every failure is written to the log
// and standard error and shown in a message box, then returned as false: the installer never
// ends the process itself. A failed run takes away the files and folders it made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// True when the data counts as installed (or has just been installed); main returns 1 on
// false. ArgV is the UTF-8 argument vector of SDL3's application runner.
bool EnsureGameDataInstalled(int ArgC, char** ArgV);

// Whether the marker's first line is the version tag; trailing carriage returns and blanks
// don't count.
bool IsGameDataInstalled(const std::filesystem::path& MarkerPath);

// Writes the marker: the version tag, then the stamp lines, each ending with a line feed.
bool WriteInstallMarker(const std::filesystem::path& MarkerPath, const std::vector<std::string>& StampLines);

// What the entry takes from its surroundings: the program's are SDL3's base path, the
// built-in manifest and SDL3's message boxes.
struct FInstallEntryContext
{
    std::filesystem::path BaseDir; // without a trailing separator
    std::string ManifestText;
    std::function<void(uint32_t Flags, const std::string& Text)> ShowMessageBox; // SDL3's box flags, UTF-8 text
};

bool EnsureGameDataInstalled(const FInstallEntryContext& Context, int ArgC, char** ArgV);
