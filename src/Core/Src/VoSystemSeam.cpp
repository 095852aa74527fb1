/*
 * Reads the system settings from the configuration cache and hands them to their users: search
 * paths and cache names go to the shared package search settings, suppressed names are flagged,
 * and the purge age stays here for its getter. GConfig must exist before the settings are read,
 * and the getter gives 0 until then.
 */
#include "VoSystemSeam.h"

#include "VoConfig.h"
#include "VoLocalizeSeam.h"
#include "VoName.h"
#include "VoText.h"

namespace
{
int32_t PurgeCacheDays = 0;

// Every value of the key in the section, in file order.
TArray<FString> ReadArraySetting(const FConfigSection& Section, const char* Key)
{
    TArray<FString> Values;
    // Repeated keys are how a list is written, so each match adds an item and duplicates stay.
    for (int32_t Index = 0; Index < Section.Num(); Index++)
        if (!appStricmp(*Section.KeyAt(Index), Key))
            Values.AddItem(Section.ValueAt(Index));
    return Values;
}
}

void Seam::CreateSystemObject()
{
    static const char SystemSection[] = "Core.System";
    Seam::FPackageSearchSettings& Search = Seam::PackageSearchSettings();
    PurgeCacheDays = 0;
    GConfig->GetInt(SystemSection, "PurgeCacheDays", PurgeCacheDays);
    GConfig->GetString(SystemSection, "CachePath", Search.CachePath);
    GConfig->GetString(SystemSection, "CacheExt", Search.CacheExt);
    const FConfigSection* Section = GConfig->FindSection(SystemSection, 0, 1);
    // Without the section, the search paths keep their previous contents and no name is flagged.
    if (!Section)
        return;
    Search.Paths = ReadArraySetting(*Section, "Paths");
    const TArray<FString> Suppress = ReadArraySetting(*Section, "Suppress");
    for (int32_t Index = 0; Index < Suppress.Num(); Index++)
        FName(*Suppress(Index)).SetFlags(RF_Suppress);
}

int32_t Seam::SystemPurgeCacheDays()
{
    return PurgeCacheDays;
}
