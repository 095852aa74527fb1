#include <algorithm>
#include <climits>
#include <vector>

#include "FFileManagerStd.h"
#include "FFileManagerStdNative.h"

namespace fs = std::filesystem;

namespace
{
struct FFindFileRecord
{
    FString Name;
    int64_t LastWrite; // file-time units; INT64_MIN when unknown
};

char FoldAsciiCase(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// '*' matches any run, the empty one included; '?' any one character; other characters
// themselves, ASCII letters without case. A dot is an ordinary character. On a mismatch the
// last '*' takes one more character, which tries every split the recursive definition does.
bool MatchesWildcard(const char* Pattern, const char* Name)
{
    const char* StarPattern = nullptr;
    const char* StarName = nullptr;
    while (*Name)
    {
        if (*Pattern == '*')
        {
            StarPattern = ++Pattern;
            StarName = Name;
        }
        else if (*Pattern && (*Pattern == '?' || FoldAsciiCase(*Pattern) == FoldAsciiCase(*Name)))
        {
            Pattern++;
            Name++;
        }
        else if (StarPattern)
        {
            Pattern = StarPattern;
            Name = ++StarName;
        }
        else
            return false;
    }
    while (*Pattern == '*')
        Pattern++;
    return !*Pattern;
}

// The folder and the pattern of a wildcard path, split at its last '/' or '\'.
void SplitWildcard(const char* Wildcard, FString& Folder, FString& Pattern)
{
    const char* Separator = nullptr;
    for (const char* C = Wildcard; *C; C++)
        if (*C == '/' || *C == '\\')
            Separator = C;
    if (!Separator)
        Folder = ".";
    else if (Separator == Wildcard)
        Folder = "/";
    else
        Folder = FString(static_cast<int32_t>(Separator - Wildcard), Wildcard);
    Pattern = Separator ? Separator + 1 : Wildcard;
    if (appStricmp(*Pattern, "*.*") == 0)
        Pattern = "*";
}

int64_t LastWriteTime(const fs::directory_entry& Entry)
{
    std::error_code Error;
    const fs::file_time_type Time = Entry.last_write_time(Error);
    return Error ? INT64_MIN : static_cast<int64_t>(Time.time_since_epoch().count());
}

// Matching entries by name without case; names equal without case fall back to their bytes,
// so the order never depends on how the folder lists them.
std::vector<FFindFileRecord> FindRecords(const char* Wildcard, UBOOL Files, UBOOL Directories)
{
    FString Folder, Pattern;
    SplitWildcard(Wildcard, Folder, Pattern);
    std::vector<FFindFileRecord> Records;
    std::error_code Error;
    for (fs::directory_iterator It(appNativePath(*Folder), Error), End; !Error && It != End; It.increment(Error))
    {
        std::error_code TypeError;
        const bool Directory = It->is_directory(TypeError);
        FString Name = appNativeToAnsi(It->path().filename());
        if ((Directory ? Directories : Files) && MatchesWildcard(*Pattern, *Name))
            Records.push_back({Name, LastWriteTime(*It)});
    }
    std::sort(Records.begin(), Records.end(), [](const FFindFileRecord& A, const FFindFileRecord& B) {
        const int32_t Order = appStricmp(*A.Name, *B.Name);
        return Order ? Order < 0 : appStrcmp(*A.Name, *B.Name) < 0;
    });
    return Records;
}

TArray<FString> Names(const std::vector<FFindFileRecord>& Records)
{
    TArray<FString> Result;
    for (const FFindFileRecord& Record : Records)
        Result.AddItem(Record.Name);
    return Result;
}
}

TArray<FString> FFileManagerStd::FindFiles(const char* Filename, UBOOL Files, UBOOL Directories)
{
    return Names(FindRecords(Filename, Files, Directories));
}

TArray<FString> FFileManagerStd::FindFilesSorted(const char* Filename, UBOOL Files, UBOOL Directories)
{
    std::vector<FFindFileRecord> Records = FindRecords(Filename, Files, Directories);
    std::stable_sort(Records.begin(), Records.end(), [](const FFindFileRecord& A, const FFindFileRecord& B) {
        return A.LastWrite > B.LastWrite;
    });
    return Names(Records);
}
