/*
 * Turns program paths into paths that exist on a case-sensitive file system, and answers questions
 * about size and write permission. Lookups use the error-code forms of the file system calls, so a
 * failure becomes a plain result such as -1 or false.
 */
#include "FFileManagerStdNative.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>

#include "VoText.h"

namespace fs = std::filesystem;

namespace
{
std::string ToUtf8WithSlashes(const char* Path)
{
    std::string Utf8(static_cast<size_t>(appStrlen(Path)) * 3 + 1, '\0'); // 3 bytes at most per character
    appAnsiToUtf8(Path, Utf8.data(), static_cast<int32_t>(Utf8.size()));
    Utf8.resize(std::char_traits<char>::length(Utf8.c_str()));
    std::replace(Utf8.begin(), Utf8.end(), '\\', '/');
    return Utf8;
}

std::optional<std::string> FindWithoutCase(const fs::path& Folder, const std::string& Name)
{
    std::optional<std::string> Found;
    std::error_code Error;
    for (fs::directory_iterator It(Folder.empty() ? fs::path(".") : Folder, Error), End; !Error && It != End;
         It.increment(Error))
    {
        std::string Entry = It->path().filename().string();
        // Several entries may differ only in case; the smallest by bytes wins, so the result does
        // not depend on the order of the listing.
        if (appStricmp(Entry.c_str(), Name.c_str()) == 0 && (!Found || Entry < *Found))
            Found = std::move(Entry);
    }
    return Found;
}

bool IsSpecialComponent(const std::string& Name)
{
    // These are kept as they are; a path ending in a slash yields an empty last component.
    return Name.empty() || Name == "." || Name == "..";
}
}

bool appNativeExists(const fs::path& Path)
{
    std::error_code Error;
    return fs::exists(fs::symlink_status(Path, Error));
}

int32_t appNativeFileSize(const fs::path& Path)
{
    std::error_code Error;
    if (!fs::is_regular_file(fs::status(Path, Error)))
        return -1;
    const uintmax_t Size = fs::file_size(Path, Error);
    return !Error && Size <= INT32_MAX ? static_cast<int32_t>(Size) : -1;
}

fs::path appNativePath(const char* Path)
{
    fs::path Exact = ToUtf8WithSlashes(Path);
    // An exact match wins and spares the folder listings below.
    if (Exact.empty() || appNativeExists(Exact))
        return Exact;
    fs::path Resolved = Exact.root_path();
    bool FolderExists = true;
    for (const fs::path& Component : Exact.relative_path())
    {
        std::string Name = Component.string();
        // Once a component is not found, the rest keep their given spelling. If only "Data"
        // exists, "data\New\a.txt" becomes "Data/New/a.txt", so a file about to be created still
        // gets a usable path.
        if (FolderExists && !IsSpecialComponent(Name) && !appNativeExists(Resolved / Name))
        {
            if (std::optional<std::string> Found = FindWithoutCase(Resolved, Name))
                Name = *Found;
        }
        Resolved /= Name;
        FolderExists = FolderExists && appNativeExists(Resolved);
    }
    return Resolved;
}

FString appNativeToAnsi(const fs::path& Name)
{
    const std::string Utf8 = Name.string();
    TArray<char> Ansi;
    Ansi.Add(static_cast<int32_t>(Utf8.size()) + 1);
    appUtf8ToAnsi(Utf8.c_str(), Ansi.GetData(), Ansi.Num());
    return FString(Ansi.GetData());
}

bool appNativeIsReadOnly(const fs::path& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    return !Error && fs::exists(Status) && (Status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

void appNativeClearReadOnly(const fs::path& Path)
{
    std::error_code Error;
    // Adding the bit leaves the other permissions unchanged.
    if (appNativeIsReadOnly(Path))
        fs::permissions(Path, fs::perms::owner_write, fs::perm_options::add, Error);
}
