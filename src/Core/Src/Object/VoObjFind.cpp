// Finding objects: the hash lookup, dotted and configuration paths, packages, the text forms
// of object names, and functions and states by name.
#include <cstring>

#include "CoreGlobals.h"
#include "Foundation/VoNameBatch.h"
#include "VoClass.h"
#include "VoConfig.h"
#include "VoObjPrivate.h"
#include "VoPackage.h"
#include "VoStack.h"

namespace
{
// Path texts are worked on in buffers of this size: longer texts are not resolved.
constexpr int32_t PATH_BUFFER = 256;

UBOOL HasFittingClass(const UObject* Object, const UClass* Class, UBOOL ExactClass)
{
    return !Class || (ExactClass ? Object->GetClass() == Class : Object->IsA(Class));
}

// "ini:" or "usr:" followed by a section and a key: the name stands for the value of that
// key in the main or the user ini. Returns 0 when it has no value; otherwise InName becomes
// the value, in a rotating static buffer.
UBOOL ResolveConfigReference(const char*& InName, UBOOL Throw)
{
    const char* Reference = InName + 4;
    if (appStrlen(Reference) >= PATH_BUFFER)
        return 0;
    char Section[PATH_BUFFER];
    appStrncpy(Section, Reference, PATH_BUFFER);
    char* Key = Section;
    for (char* C = Section; *C; C++)
    {
        if (*C == '.')
            Key = C;
    }
    check(Key!=Section);
    *Key++ = 0;
    char* Value = appStaticString1024();
    const char* Filename = appStrnicmp(InName, "ini:", 4) == 0 ? "System" : "User";
    if (!GConfig || !GConfig->GetString(Section, Key, Value, 1024, Filename))
    {
        if (Throw)
            appThrowf("%s", LocalizeCoreError("ConfigNotFound", {InName}));
        return 0;
    }
    InName = Value;
    return 1;
}

// A path's outers resolved (UObject::ResolvePath) and Hash made its last part's. The last
// part's name bin is asked for before the outers are looked up, which takes long enough for it
// to come, where asked for after them its wait came on top. Only a configuration reference
// names another last part, its value's, which is hashed once it is known.
UBOOL ResolvePathAndHashLastPart(UObject*& Scope, const char*& InName, const char* FirstDot, uint32_t& Hash)
{
    const char* LastPart = std::strrchr(FirstDot, '.') + 1;
    Hash = appStrCrcCaps(LastPart);
    PrefetchNameBin(Hash);
    if (!UObject::ResolvePath(Scope, InName, 0, 0))
        return 0;
    if (InName != LastPart)
        Hash = appStrCrcCaps(InName);
    return 1;
}

// The function or state of that name in a state's or class's function hash.
template<class T> T* FindInFunctionHash(const UState* Scope, FName InName)
{
    for (UField* Field = Scope->FunctionHash[InName.GetIndex() & (FUNCTION_HASH_SIZE - 1)]; Field;
         Field = Field->FieldHashNext)
    {
        if (Field->GetFName() == InName)
        {
            if (T* Found = Cast<T>(Field))
                return Found;
        }
    }
    return nullptr;
}

// The dotted path of Object's outers below StopOuter, then Object's name.
void AppendPath(const UObject* Object, const UObject* StopOuter, char* Buffer, int32_t BufferSize)
{
    if (Object->GetOuter() && Object->GetOuter() != StopOuter)
    {
        AppendPath(Object->GetOuter(), StopOuter, Buffer, BufferSize);
        appStrncat(Buffer, ".", BufferSize);
    }
    appStrncat(Buffer, Object->GetName(), BufferSize);
}
}

UObject* UObject::FindInHash(UClass* InClass, UObject* InOuter, FName InName, UBOOL ExactClass)
{
    return FObjectHash::FindInChain(GObjHash.Head(InName, InOuter ? InOuter->Index : 0), InName, InOuter,
                                    [&](const UObject* Object) { return HasFittingClass(Object, InClass, ExactClass); });
}

// The name's bin of the name table, the object's bin and the bin's first object are each a
// wait on memory: the text's hash gives both bins at once, and the first object is asked for
// while the name table compares the name's entry. The hash's pass over the text also tells a
// path, so a plain name, what nearly every lookup is given, needs no search for a dot; a path
// is resolved first, its last part's bin asked for on the way.
UObject* UObject::FindObject(UClass* InClass, UObject* InOuter, const char* InName, UBOOL ExactClass)
{
    UObject* Scope = InOuter == OUTER_ANY ? nullptr : InOuter;
    check(InName);
    const char* FirstPartEnd = nullptr;
    uint32_t Hash = appStrCrcCapsBeforeDot(InName, FirstPartEnd);
    if (*FirstPartEnd == '.' && !ResolvePathAndHashLastPart(Scope, InName, FirstPartEnd, Hash))
        return nullptr;
    PrefetchNameBin(Hash);
    UObject* Head = GObjHash.HeadOf(Hash, Scope ? Scope->Index : 0);
    __builtin_prefetch(Head);
    const FName Wanted = FindHashedName(InName, Hash);
    if (Wanted == NAME_None)
        return nullptr;
    if (UObject* Found = FObjectHash::FindInChain(Head, Wanted, Scope, [&](const UObject* Object) {
            return HasFittingClass(Object, InClass, ExactClass);
        }))
        return Found;
    if (InOuter == OUTER_ANY)
    {
        for (int32_t i = 0; i < GObjObjects.Num(); i++)
        {
            UObject* Object = GObjObjects(i);
            if (Object && Object->Name == Wanted && HasFittingClass(Object, InClass, ExactClass))
                return Object;
        }
    }
    return nullptr;
}

UObject* UObject::FindObjectOrFail(UClass* InClass, UObject* InOuter, const char* InName, UBOOL ExactClass)
{
    UObject* Result = FindObject(InClass, InOuter, InName, ExactClass);
    if (!Result)
    {
        const char* OuterText = InOuter == OUTER_ANY ? "Any" : InOuter ? InOuter->GetName() : "None";
        appError(LocalizeCoreError("ObjectNotFound", {InClass ? InClass->GetName() : "None", OuterText, InName}));
    }
    return Result;
}

UPackage* UObject::FindOrCreatePackage(UObject* InOuter, const char* PackageName)
{
    if (!ResolvePath(InOuter, PackageName, 1, 0))
        return nullptr;
    if (UObject* Found = FindObject(UPackage::StaticClass(), InOuter, PackageName))
        return static_cast<UPackage*>(Found);
    return static_cast<UPackage*>(
        ConstructObject(UPackage::StaticClass(), InOuter, FName(PackageName), RF_Public, nullptr, GError));
}

UBOOL UObject::ResolvePath(UObject*& InOuter, const char*& InName, UBOOL Create, UBOOL Throw)
{
    check(InName);
    // Both prefixes end in the fourth character: a name without a colon there, every name a
    // lookup meets but these, is told without comparing either.
    const bool ConfigPrefix = InName[0] && InName[1] && InName[2] && InName[3] == ':'
                              && (appStrnicmp(InName, "ini:", 4) == 0 || appStrnicmp(InName, "usr:", 4) == 0);
    const bool ConfigReference = ConfigPrefix && appStrlen(InName) < 1024 && appStrchr(InName, '.');
    if (ConfigReference && !ResolveConfigReference(InName, Throw))
        return 0;
    while (const char* Dot = appStrchr(InName, '.'))
    {
        if (appStrlen(InName) >= PATH_BUFFER)
            return 0;
        char Part[PATH_BUFFER];
        appStrncpy(Part, InName, static_cast<int32_t>(Dot - InName) + 1);
        if (Create)
            InOuter = FindOrCreatePackage(InOuter, Part);
        else
        {
            UObject* Found = FindObject(UPackage::StaticClass(), InOuter, Part);
            if (!Found)
                Found = FindObject(UObject::StaticClass(), InOuter, Part);
            if (!Found)
                return 0;
            InOuter = Found;
        }
        InName = Dot + 1;
    }
    return 1;
}

const char* UObject::GetPathText(const UObject* StopOuter) const
{
    return GetPathText(StopOuter, appStaticString1024(), 1024);
}

const char* UObject::GetPathText(const UObject* StopOuter, char* Buffer, int32_t BufferSize) const
{
    if (BufferSize <= 0)
        return Buffer;
    if (this == StopOuter)
    {
        appStrncpy(Buffer, "None", BufferSize);
        return Buffer;
    }
    Buffer[0] = 0;
    AppendPath(this, StopOuter, Buffer, BufferSize);
    return Buffer;
}

const char* UObject::GetQualifiedName() const
{
    return GetQualifiedName(appStaticString1024(), 1024);
}

const char* UObject::GetQualifiedName(char* Buffer, int32_t BufferSize) const
{
    if (BufferSize <= 0)
        return Buffer;
    char Path[1024];
    appStrncpy(Buffer, Class->GetName(), BufferSize);
    appStrncat(Buffer, " ", BufferSize);
    appStrncat(Buffer, GetPathText(nullptr, Path, sizeof(Path)), BufferSize);
    return Buffer;
}

const char* UObject::QualifiedNameOf(const UObject* Object)
{
    return Object ? Object->GetQualifiedName() : "None";
}

UFunction* FindFunctionInHash(const UState* Scope, FName Name)
{
    return FindInFunctionHash<UFunction>(Scope, Name);
}

UFunction* UObject::FindFunction(FName InName, UBOOL Global) const
{
    if (!Global && StateFrame && StateFrame->StateNode)
    {
        if (UFunction* Function = FindInFunctionHash<UFunction>(StateFrame->StateNode, InName))
            return Function;
    }
    return FindInFunctionHash<UFunction>(Class, InName);
}

UFunction* UObject::FindFunctionOrFail(FName InName, UBOOL Global) const
{
    if (!GIsScriptable)
        return nullptr;
    UFunction* Function = FindFunction(InName, Global);
    if (!Function)
        appErrorf("Failed to find function %s in %s", *InName, GetQualifiedName());
    return Function;
}

UState* UObject::FindState(FName InName) const
{
    return FindInFunctionHash<UState>(Class, InName);
}

FObjectIterator::FObjectIterator(UClass* InClass) : Class(InClass)
{
    check(Class);
    ++*this;
}

void FObjectIterator::operator++()
{
    Index = NextObjectSlot(Index + 1);
    while (Index < GObjObjects.Num() && !GObjObjects(Index)->IsA(Class))
        Index = NextObjectSlot(Index + 1);
}

UObject* FObjectIterator::operator*() const
{
    return GObjObjects(Index);
}

FObjectIterator::operator bool() const
{
    return Index < GObjObjects.Num();
}
