/*
 * Clears old files out of the package cache folder. Temporary files go whatever their age, then
 * cache files whose last write lies too many days back. Both passes list the matching names, join
 * each to the folder's path and delete through GFileManager, with folder, extension and day limit
 * taken from GSys, which must exist by then.
 */
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_time.h>

#include "Files/FFileManagerStdNative.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoSystem.h"
#include "VoSystemClass.h"

namespace
{
constexpr int64_t NanosecondsPerDay = 86400LL * 1000000000LL;

// Whole days since the file was last written; 0 when a time is unknown.
int32_t AgeInDays(const char* Path)
{
    SDL_PathInfo Info;
    SDL_Time Now;
    if (!SDL_GetPathInfo(appNativePath(Path).c_str(), &Info) || !SDL_GetCurrentTime(&Now))
        return 0;
    // The division drops part days: 47 hours count as 1 day, so with a limit of 1 a file goes from
    // 48 hours on.
    return static_cast<int32_t>((Now - Info.modify_time) / NanosecondsPerDay);
}

void DeleteTemporaryFiles(const FString& CachePath)
{
    const TArray<FString> Files = GFileManager->FindFiles(*FString::Printf("%s\\*.tmp", *CachePath), 1, 0);
    for (int32_t Index = 0; Index < Files.Num(); Index++)
    {
        const FString Path = FString::Printf("%s\\%s", *CachePath, *Files(Index));
        GLog->Logf("Deleting temporary file: %s", *Path);
        GFileManager->Delete(*Path, 0, 0);
    }
}

void PurgeOutdatedFiles(const FString& CachePath, const FString& CacheExt, int32_t MaxDays)
{
    const TArray<FString> Files = GFileManager->FindFiles(*(CachePath.JoinPath("*") + CacheExt), 1, 0);
    for (int32_t Index = 0; Index < Files.Num(); Index++)
    {
        const FString Path = FString::Printf("%s\\%s", *CachePath, *Files(Index));
        const int32_t Age = AgeInDays(*Path);
        if (Age > MaxDays)
        {
            GLog->Logf("Purging outdated file from cache: %s (%i days old)", *Path, Age);
            GFileManager->Delete(*Path, 0, 0);
        }
    }
}
}

void appPurgeCache()
{
    DeleteTemporaryFiles(GSys->CachePath);
    // A limit of 0 turns off just this pass.
    if (GSys->PurgeCacheDays)
        PurgeOutdatedFiles(GSys->CachePath, GSys->CacheExt, GSys->PurgeCacheDays);
}
