/*
 * Decides at start-up whether the game's data is in place and installs it if not. A valid marker
 * without an "-install=" argument passes at once; otherwise a source is chosen, the run is made
 * behind the progress window and the marker is written, all while the log is open. The old marker
 * goes before the run and a new one comes only after success, so a run cut short is not taken for
 * a finished install. The context carries the folder, the manifest and the message box, which the
 * SDL overload fills in.
 */
#include "VoInstallEntry.h"

#include "VoInstall.h"
#include "VoInstallLog.h"
#include "VoProgressWindow.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cstdio>

namespace
{
const char InstallOption[] = "-install=";
// sizeof counts the terminating null too: 10 - 1 = 9 characters to skip before the value.
constexpr size_t InstallOptionLength = sizeof(InstallOption) - 1;

void ShowSdlMessageBox(uint32_t Flags, const std::string& Text)
{
    SDL_ShowSimpleMessageBox(Flags, "Orvane: Kessiril - The Umbrine", Text.c_str(), nullptr);
}

// The value of the last "-install=" argument, the program's own path not counted.
std::string InstallPathOption(int ArgC, char** ArgV)
{
    std::string Path;
    // A later match replaces an earlier one, and a bare "-install=" gives an empty path, which the
    // callers treat like no option at all.
    for (int Index = 1; Index < ArgC; Index++)
        if (SDL_strncasecmp(ArgV[Index], InstallOption, InstallOptionLength) == 0)
            Path = ArgV[Index] + InstallOptionLength;
    return Path;
}

// The disc images in the game folder, in code-unit order of their names.
std::vector<std::filesystem::path> ImagesIn(const std::filesystem::path& GameDir)
{
    std::vector<std::filesystem::path> Images;
    std::error_code Error;
    // With the error_code forms an unreadable folder gives an empty list instead of an exception,
    // and a failure midway keeps the images found so far.
    for (std::filesystem::directory_iterator Entry(GameDir, Error), End; !Error && Entry != End; Entry.increment(Error))
    {
        std::error_code KindError;
        // KindError is separate from Error so that one entry whose kind can't be read is skipped
        // without ending the listing.
        if (Entry->is_regular_file(KindError) && EqualsIgnoreCase(PathToUtf8(Entry->path().extension()), ".iso"))
            Images.push_back(Entry->path());
    }
    // A directory listing has no fixed order; sorting makes the first image tried the same on
    // every start.
    std::sort(Images.begin(), Images.end());
    return Images;
}

std::vector<std::filesystem::path> InstallCandidates(std::string InstallPath, const std::filesystem::path& GameDir)
{
    if (InstallPath.empty())
        return ImagesIn(GameDir);
    // Takes off one pair of enclosing quotes: nine characters "D:\disc" with quotes become the
    // seven between them. The size test keeps a single quote from counting as both ends.
    if (InstallPath.size() > 1 && InstallPath.front() == '"' && InstallPath.back() == '"')
        InstallPath = InstallPath.substr(1, InstallPath.size() - 2);
    // A path the user named is the only candidate; the images in the game folder are no fallback
    // for it.
    return {Utf8ToPath(InstallPath)};
}

// A refusal ends the program, so its text goes to standard error as a fatal error's does.
void Report(const FInstallEntryContext& Context, uint32_t Flags, const std::string& Text)
{
    InstallLogFailure(Text);
    Context.ShowMessageBox(Flags, Text);
}

void LogInstallTime(double Seconds)
{
    char Took[64];
    std::snprintf(Took, sizeof(Took), "The install took %f seconds", Seconds);
    InstallLog(Took);
}

// The first candidate that opens; the error texts of those that don't, a line each.
std::unique_ptr<FInstallSource> OpenFirstSource(const std::vector<std::filesystem::path>& Candidates, std::string& Errors)
{
    for (const std::filesystem::path& Candidate : Candidates)
    {
        std::string ErrorText;
        if (std::unique_ptr<FInstallSource> Source = OpenInstallSource(Candidate, ErrorText))
            return Source;
        Errors += ErrorText + "\n";
    }
    return nullptr;
}

// Everything from finding the source to writing the marker; the log is open throughout.
bool InstallGameData(const FInstallEntryContext& Context, const std::string& InstallPath, const std::filesystem::path& MarkerPath)
{
    // Tested before the search for a source, so that a user isn't asked for a disc that this build
    // could not use.
    if (!ManifestListsFiles(Context.ManifestText))
    {
        Report(Context, SDL_MESSAGEBOX_ERROR, std::string("The game's data can't be installed.\n\n") + InstallNoManifestText);
        return false;
    }
    // Relies on BaseDir having no trailing separator: "Game/Bin" gives "Game", but "Game/Bin/"
    // would give "Game/Bin".
    const std::filesystem::path GameDir = Context.BaseDir.parent_path();
    const std::vector<std::filesystem::path> Candidates = InstallCandidates(InstallPath, GameDir);
    if (Candidates.empty())
    {
        Report(Context, SDL_MESSAGEBOX_INFORMATION,
               "The game's data has to be installed from your retail CD-ROM first.\n\nPut an image of the disc (a .iso file) in " + PathToUtf8(GameDir) +
                   " and start the game again, or start it with -install=<path>, the path of the image, of the disc's drive, or of a copy of its files.");
        return false;
    }
    std::string Errors;
    std::unique_ptr<FInstallSource> Source = OpenFirstSource(Candidates, Errors);
    if (!Source)
    {
        Report(Context, SDL_MESSAGEBOX_ERROR, "The game's data can't be installed:\n\n" + Errors);
        return false;
    }

    std::error_code Ignored; // a missing marker is what we want
    // Done only after a source has opened, so a mistyped -install path leaves an existing
    // install's marker alone.
    std::filesystem::remove(MarkerPath, Ignored);
    FInstall Install(Source.get(), GameDir, Context.ManifestText);
    const double Seconds = RunInstallWithProgress(Install);
    // A marker that can't be written counts as a failed install, since the next start would not
    // recognise the data.
    if (Install.bResult && WriteInstallMarker(MarkerPath, Install.StampLines))
    {
        LogInstallTime(Seconds);
        return true;
    }
    Install.RemoveWhatWasMade();
    // InstallWorker gives every failed run a text, a cancel included, so an empty Error here means
    // that the marker was what failed.
    const std::string Reason = !Install.Error.empty() ? Install.Error : "Can't write " + PathToUtf8(MarkerPath) + ".";
    Report(Context, SDL_MESSAGEBOX_ERROR, "The game's data could not be installed.\n\n" + Reason);
    return false;
}
} // namespace

bool EnsureGameDataInstalled(const FInstallEntryContext& Context, int ArgC, char** ArgV)
{
    const std::filesystem::path MarkerPath = Context.BaseDir / "Installed.sha1";
    const std::string InstallPath = InstallPathOption(ArgC, ArgV);
    // An explicit -install path installs again even when the marker is valid.
    if (InstallPath.empty() && IsGameDataInstalled(MarkerPath))
        return true;
    OpenInstallLog(Context.BaseDir / "Install.log");
    const bool bInstalled = InstallGameData(Context, InstallPath, MarkerPath);
    CloseInstallLog();
    return bInstalled;
}

bool EnsureGameDataInstalled(int ArgC, char** ArgV)
{
    const char* BasePath = SDL_GetBasePath();
    if (!BasePath)
        return true;
    std::filesystem::path BaseDir = Utf8ToPath(BasePath);
    // SDL's base path ends in a separator, so its last component is empty; parent_path then only
    // drops the separator, as the step up to the game folder needs.
    if (!BaseDir.has_filename())
        BaseDir = BaseDir.parent_path();
    return EnsureGameDataInstalled(FInstallEntryContext{BaseDir, InstallManifestText(), ShowSdlMessageBox}, ArgC, ArgV);
}
