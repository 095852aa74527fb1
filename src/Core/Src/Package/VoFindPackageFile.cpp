// appFindPackageFile: where a package's file lies, after the system's search settings and
// the current language.
#include "Config/VoLocalize.h"
#include "VoArchive.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoSystemClass.h"
#include "VoTemplate.h"

namespace
{
// One place to look: a folder, the name to look for there and the extension of the folder's
// search pattern (with its dot; empty when the pattern has none).
struct FSearchLocation
{
    FString Folder;
    FString Name;
    FString PatternExt;
    bool IsCache;
};

// Every "Paths" entry ("folder*extension", or a bare folder), then the package cache when
// the package's GUID is known.
TArray<FSearchLocation> GetSearchLocations(const char* In, const FGuid* Guid)
{
    TArray<FSearchLocation> Locations;
    if (!GSys)
        return Locations;
    for (int32_t i = 0; i < GSys->Paths.Num(); i++)
    {
        const FString& Path = GSys->Paths(i);
        const char* Star = appStrchr(*Path, '*');
        int32_t FolderLength = Star ? static_cast<int32_t>(Star - *Path) : Path.Len();
        Locations.AddItem({Path.Left(FolderLength), FString(In), FString(Star ? Star + 1 : ""), false});
    }
    if (Guid)
    {
        FString GuidText = FString::Printf("%08X%08X%08X%08X", Guid->A, Guid->B, Guid->C, Guid->D);
        Locations.AddItem({GSys->CachePath + "\\", GuidText, GSys->CacheExt, true});
    }
    return Locations;
}

// Tries candidate paths in the caller's buffer, which always holds the last one tried. A
// path that does not fit the buffer is cut there and never counts as found.
class FPathProbe
{
public:
    FPathProbe(char* InOut, int32_t InOutSize) : Out(InOut), OutSize(InOutSize) {}

    bool Exists(const FString& Path)
    {
        appStrncpy(Out, *Path, OutSize);
        return Path.Len() < OutSize && GFileManager->FileSize(Out) >= 0;
    }

    // A file found in the cache is opened for appending and closed, which marks it as used.
    void Touch(const FSearchLocation& Location)
    {
        if (Location.IsCache)
            delete GFileManager->CreateFileWriter(Out, FILEWRITE_Append, GNull);
    }

    const char* GetPath() const { return Out; }

private:
    char* Out;
    int32_t OutSize;
};

// The name as given, then its language variant (before the plain one, unless the language
// is "int") and the plain name with the location's pattern extension.
bool FindExact(const FSearchLocation& Location, bool HasExtension, const char* Language, FPathProbe& Probe)
{
    FString Base = Location.Folder + Location.Name;
    if (HasExtension && Probe.Exists(Base))
        return true;
    if (!Location.PatternExt.Len())
        return false;
    FString Ext = Location.PatternExt.Mid(1, Location.PatternExt.Len());
    if (appStricmp(Language, "int") != 0 && Probe.Exists(Base + "." + Language + "_" + Ext))
        return true;
    return Probe.Exists(Base + "." + Ext);
}

// A listed file whose name equals In, or In with the pattern extension, without case. When
// several match, the last one listed decides.
bool FindWithoutCase(const FSearchLocation& Location, const char* In, FPathProbe& Probe)
{
    TArray<FString> Files = GFileManager->FindFiles(*(Location.Folder + "*" + Location.PatternExt), 1, 0);
    FString InWithExt = FString(In) + Location.PatternExt;
    bool Found = false;
    for (int32_t i = 0; i < Files.Num(); i++)
    {
        if (appStricmp(*Files(i), In) == 0 || appStricmp(*Files(i), *InWithExt) == 0)
            Found = Probe.Exists(Location.Folder + Files(i));
    }
    return Found;
}

// Whether the file name part (behind the last '\' or '/') holds a '.'.
bool HasExtension(const char* Path)
{
    const char* Name = Path;
    for (const char* C = Path; *C; C++)
    {
        if (*C == '\\' || *C == '/')
            Name = C + 1;
    }
    return appStrchr(Name, '.') != nullptr;
}

bool IsLibraryName(const char* Name)
{
    int32_t Length = appStrlen(Name);
    return Length > 4 && appStricmp(Name + Length - 4, ".dll") == 0;
}
}

UBOOL appFindPackageFile(const char* In, const FGuid* Guid, char* Out, int32_t OutSize)
{
    if (IsLibraryName(In))
        return 0;
    const char* Language = UObject::GetLanguage();
    const bool InHasExtension = HasExtension(In);
    FPathProbe Probe(Out, OutSize);
    if (InHasExtension && Probe.Exists(FString(In)))
        return 1;

    TArray<FSearchLocation> Locations = GetSearchLocations(In, Guid);
    for (int32_t i = 0; i < Locations.Num(); i++)
    {
        if (FindExact(Locations(i), InHasExtension, Language, Probe))
        {
            Probe.Touch(Locations(i));
            return 1;
        }
    }
    for (int32_t i = 0; i < Locations.Num(); i++)
    {
        if (FindWithoutCase(Locations(i), In, Probe))
        {
            GLog->Logf("Case-insensitive search: %s -> %s", In, Probe.GetPath());
            Probe.Touch(Locations(i));
            return 1;
        }
    }
    return 0;
}
