// The natives through which menus step through lists: the map files of the package search
// paths, the public objects of a meta-class and the public skins, each found from the current
// entry in a direction.
#include "FPublicObjectEntry.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoFile.h"
#include "VoSystemClass.h"
#include "VoTexture.h"
#include "VoTravelURL.h"

namespace
{
// The longest search pattern of a map listing: the listing's buffer holds 255 characters.
constexpr int32_t MAX_MAP_PATTERN = 255;

// Whether the list holds the name, ignoring case.
bool HoldsName(const TArray<FString>& Names, const FString& Name)
{
    for (int32_t i = 0; i < Names.Num(); i++)
    {
        if (appStricmp(*Names(i), *Name) == 0)
            return true;
    }
    return false;
}

// The map files of every search path that lists map files, whose names begin with Prefix, each
// once whatever its case, in the order of the paths and of each folder's listing.
TArray<FString> ListMapFiles(const FString& Prefix)
{
    const FString Wildcard = FString::Printf("*.%s", *FTravelURL::DefaultMapExt);
    TArray<FString> MapNames;
    for (int32_t i = 0; i < GSys->Paths.Num(); i++)
    {
        const FString& Path = GSys->Paths(i);
        const char* WildcardAt = appStrstr(*Path, *Wildcard);
        if (!WildcardAt)
            continue;
        const FString Pattern = Path.Left(static_cast<int32_t>(WildcardAt - *Path)) + Prefix + Wildcard;
        if (Pattern.Len() > MAX_MAP_PATTERN)
            continue;
        const TArray<FString> Files = GFileManager->FindFiles(*Pattern, 1, 0);
        for (int32_t j = 0; j < Files.Num(); j++)
        {
            if (!HoldsName(MapNames, Files(j)))
                MapNames.AddItem(Files(j));
        }
    }
    return MapNames;
}

// The public class object at Index of those whose meta-class is the class of that name, which
// must exist; an empty entry for an Index outside the list.
FPublicObjectEntry PublicClassAt(const FString& MetaClassName, int32_t Index)
{
    auto* MetaClass =
        static_cast<UClass*>(UObject::FindObjectOrFail(UClass::StaticClass(), OUTER_ANY, *MetaClassName));
    TArray<FPublicObjectEntry> List;
    UObject::ListPublicObjects(List, UClass::StaticClass(), MetaClass, 0);
    return Index >= 0 && Index < List.Num() ? List(Index) : FPublicObjectEntry();
}

// The skin of the prefix a step from Current in Direction: -1 the one before (none before the
// first), 0 Current itself, any other the one after (the first after the last); for a Current
// that is no skin of the prefix, the last one. None is an empty entry.
FPublicObjectEntry StepThroughSkins(const FString& Prefix, const FString& Current, int32_t Direction)
{
    TArray<FPublicObjectEntry> List;
    UObject::ListPublicObjects(List, UTexture::StaticClass(), nullptr, 0);
    const FPublicObjectEntry* First = nullptr;
    const FPublicObjectEntry* Last = nullptr;
    bool bFound = false;
    for (int32_t i = 0; i < List.Num(); i++)
    {
        const FPublicObjectEntry& Entry = List(i);
        if (appStrnicmp(*Entry.Name, *Prefix, Prefix.Len()) != 0)
            continue;
        if (!First)
            First = &Entry;
        if (bFound)
            return Entry;
        if (appStricmp(*Entry.Name, *Current) == 0)
        {
            if (Direction == -1)
                return Last ? *Last : FPublicObjectEntry();
            if (Direction == 0)
                return Entry;
            bFound = true;
        }
        Last = &Entry;
    }
    const FPublicObjectEntry* Answer = bFound ? First : Last;
    return Answer ? *Answer : FPublicObjectEntry();
}
}

// The map a step from CurrentMap in Direction, wrapping at both ends; the first map for a
// CurrentMap not listed, "" when no map is.
VO_ENGINE_NATIVE(AActor, GetMapName)
{
    P_GET_STR(Prefix);
    P_GET_STR(CurrentMap);
    P_GET_INT(Direction);
    P_FINISH;
    const TArray<FString> MapNames = ListMapFiles(Prefix);
    FString& Answer = *static_cast<FString*>(Result);
    if (MapNames.Num() == 0)
    {
        Answer = FString();
        return;
    }
    for (int32_t i = 0; i < MapNames.Num(); i++)
    {
        if (appStrcmp(*MapNames(i), *CurrentMap) == 0)
        {
            const int32_t Next = i + Direction;
            Answer = MapNames(Next < 0 ? MapNames.Num() - 1 : Next >= MapNames.Num() ? 0 : Next);
            return;
        }
    }
    Answer = MapNames(0);
}

VO_ENGINE_NATIVE(AActor, GetNextInt)
{
    P_GET_STR(ClassName);
    P_GET_INT(Index);
    P_FINISH;
    *static_cast<FString*>(Result) = PublicClassAt(ClassName, Index).Name;
}

VO_ENGINE_NATIVE(AActor, GetNextIntDesc)
{
    P_GET_STR(ClassName);
    P_GET_INT(Index);
    P_GET_STR_REF(Entry);
    P_GET_STR_REF(Description);
    P_FINISH;
    const FPublicObjectEntry Found = PublicClassAt(ClassName, Index);
    *Entry = Found.Name;
    *Description = Found.Description;
}

VO_ENGINE_NATIVE(AActor, GetNextSkin)
{
    P_GET_STR(Prefix);
    P_GET_STR(CurrentSkin);
    P_GET_INT(Direction);
    P_GET_STR_REF(SkinName);
    P_GET_STR_REF(SkinDesc);
    P_FINISH;
    const FPublicObjectEntry Answer = StepThroughSkins(Prefix, CurrentSkin, Direction);
    *SkinName = Answer.Name;
    *SkinDesc = Answer.Description;
}
