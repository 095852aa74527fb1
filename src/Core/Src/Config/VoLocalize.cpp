/*
 * Finds display texts by package, section and key, trying the requested language's file, then the
 * "int" file, then a linked list of registered fallback records. The section wrappers and the
 * class caption lookup all go through one function, which copies its answer into a static buffer.
 */
#include "VoLocalize.h"

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoObjBas.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"

namespace
{
// Must stay 1024: appSprintf takes no size and assumes that many characters.
constexpr int32_t LocalizeBufferSize = 1024;

// The fallback records, newest first; constant-initialised, so registration works from
// any static initialiser.
constinit FLocalizeFallback* GLocalizeFallbacks = nullptr;

// The key's text in the localisation file Package.LangExt, into Result.
UBOOL LookUpLocalized(const char* Section, const char* Key, const char* Package, const char* LangExt, char* Result)
{
    char Filename[LocalizeBufferSize];
    // "Core" and "int" give "Core.int", whose dot is fourth from the end, so FConfigCacheIni adds
    // no ".ini".
    appSprintf(Filename, "%s.%s", Package, LangExt);
    return GConfig->GetString(Section, Key, Result, LocalizeBufferSize, Filename);
}

// The first record for the key decides; a record without a value means "no text".
const FLocalizeFallback* FindFallback(const char* Section, const char* Key, const char* Package)
{
    for (const FLocalizeFallback* Record = GLocalizeFallbacks; Record; Record = Record->Next)
    {
        if (appStricmp(Record->Package, Package) == 0 && appStricmp(Record->Section, Section) == 0
            && appStricmp(Record->Key, Key) == 0)
            return Record->Value ? Record : nullptr;
    }
    return nullptr;
}
}

const char* Localize(const char* Section, const char* Key, const char* Package, const char* LangExt, UBOOL Optional)
{
    char* Result = appStaticString1024();
    // Without a configuration no file can be read, so the key itself stands in for the text.
    if (!GIsStarted || !GConfig)
    {
        appStrncpy(Result, Key, LocalizeBufferSize);
        return Result;
    }
    if (!LangExt)
        LangExt = UObject::GetLanguage();
    // An entry that exists but is empty counts as found and stops the search here.
    if (LookUpLocalized(Section, Key, Package, LangExt, Result))
        return Result;
    if (appStricmp(LangExt, "int") != 0)
    {
        // Overwriting LangExt also makes the warning and the placeholder below name "int", not the
        // language first asked for.
        LangExt = "int";
        if (LookUpLocalized(Section, Key, Package, LangExt, Result))
            return Result;
    }
    if (const FLocalizeFallback* Record = FindFallback(Section, Key, Package))
    {
        appStrncpy(Result, Record->Value, LocalizeBufferSize);
        return Result;
    }
    if (!Optional)
    {
        GLog->Logf(NAME_Localization, "No localization: %s.%s.%s (%s)", Package, Section, Key, LangExt);
        appSprintf(Result, "<?%s?%s.%s.%s?>", LangExt, Package, Section, Key);
    }
    // For an optional text this is empty, since the failed GetString cleared the buffer.
    return Result;
}

const char* LocalizeError(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Errors", Key, Package, LangExt);
}

const char* LocalizeGeneral(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("General", Key, Package, LangExt);
}

const char* LocalizeProgress(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Progress", Key, Package, LangExt);
}

const char* LocalizeQuery(const char* Key, const char* Package, const char* LangExt)
{
    return Localize("Query", Key, Package, LangExt);
}

// Links the caller's record itself, so it and its texts must outlive every lookup; registering the
// newest record again would make it its own successor.
FLocalizeFallback* RegisterLocalizeFallback(FLocalizeFallback* Record, const char* Package, const char* Section,
                                            const char* Key, const char* Value)
{
    *Record = {Package, Section, Key, Value, GLocalizeFallbacks};
    GLocalizeFallbacks = Record;
    return Record;
}

const char* GetClassCaption(const char* ClassPath)
{
    // "Core.Object" reads key "ClassCaption" in section "Object" of package "Core"; a path without
    // a dot comes back unchanged.
    const char* Dot = appStrchr(ClassPath, '.');
    if (!Dot)
        return ClassPath;
    FString Package(static_cast<int32_t>(Dot - ClassPath), ClassPath);
    return Localize(Dot + 1, "ClassCaption", *Package);
}
