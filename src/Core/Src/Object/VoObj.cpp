// Objects and their life cycle: the tables, allocation and construction, destruction and the
// route wrappers.
#include <algorithm>
#include <cstring>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "VoObjPrivate.h"
#include "VoPackage.h"
#include "VoProp.h"
#include "VoStack.h"

TArray<UObject*> GObjObjects;
FOccupiedSlots GObjOccupied;
FObjectSlotList GObjAvailable;
TArray<UObject*> GObjRoots;
constinit UObject* GAutoRegister = nullptr;
UObject* GDeferredRegistrants = nullptr;
TArray<UObject*> GObjRegistrants;
TArray<UObject*> GObjLoaded;
TArray<UObject*> GObjLoaders;
int32_t GObjBeginLoadCount = 0;
int32_t GObjInitialized = 0;
constinit int32_t GObjNoRegister = 0;
int32_t GObjRegisterDepth = 0;
UPackage* GTransientPackage = nullptr;
int32_t GReportConflicts = 0;
int32_t GShutdownAfterErrorDone = 0;

namespace
{
// What a replaced class keeps of the class it replaces.
struct FKeptClass
{
    FClassConstructor Constructor;
    uint32_t AbstractFlag;
    UClass* Within;
    int32_t NativeSize;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The memory holds a plain UObject until the class constructor runs, so the kept fields go
// in as bytes at their places in UClass.
void RestoreKeptClass(UObject* Object, const FKeptClass& Kept)
{
    uint8_t* Raw = reinterpret_cast<uint8_t*>(Object);
    uint32_t ClassFlags;
    appMemcpy(&ClassFlags, Raw + offsetof(UClass, ClassFlags), sizeof(ClassFlags));
    ClassFlags |= Kept.AbstractFlag;
    appMemcpy(Raw + offsetof(UClass, ClassFlags), &ClassFlags, sizeof(ClassFlags));
    appMemcpy(Raw + offsetof(UClass, ClassWithin), &Kept.Within, sizeof(Kept.Within));
    appMemcpy(Raw + offsetof(UClass, ClassConstructor), &Kept.Constructor, sizeof(Kept.Constructor));
    appMemcpy(Raw + offsetof(UClass, NativeSize), &Kept.NativeSize, sizeof(Kept.NativeSize));
}
#pragma GCC diagnostic pop

// A word at a time: this runs for every value that owns memory in every object made, and
// such a value (a string, an array) is two words, with no bytes left over for the plain loop
// at the end.
bool IsZero(const uint8_t* Bytes, int32_t Count)
{
    int32_t i = 0;
    for (; i + 8 <= Count; i += 8)
    {
        uint64_t Word;
        std::memcpy(&Word, Bytes + i, sizeof(Word));
        if (Word)
            return false;
    }
    for (; i < Count; i++)
    {
        if (Bytes[i])
            return false;
    }
    return true;
}
}

void UObject::ClassConstructor(void* Memory)
{
    InternalConstructor<UObject>(Memory);
}

void UObject::StaticConstructor(UObject*)
{
}

uint32_t UObject::QueryInterface(const FGuid&, void** InterfacePtr)
{
    *InterfacePtr = nullptr;
    return 0;
}

uint32_t UObject::AddRef()
{
    return 0;
}

uint32_t UObject::Release()
{
    return 0;
}

UObject::~UObject() noexcept(false)
{
    if (Index != INDEX_NONE && GObjInitialized && !GIsCriticalError)
    {
        check(IsValid());
        RouteDestroy();
        RemoveFromHash();
        GObjObjects(Index) = nullptr;
        GObjOccupied.Vacate(Index);
        GObjAvailable.AddItem(Index);
    }
    FreeStateFrame();
}

void UObject::RunStateCode(float)
{
}

int32_t UObject::TryRemoteCall(UFunction*, void*, FFrame*)
{
    return 0;
}

void UObject::RecordChange()
{
}

void UObject::PostLoad()
{
    SetFlags(RF_PostLoadReached);
}

void UObject::Destroy()
{
    SetFlags(RF_DestroyReached);
    for (UProperty* Property = Class->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
        Property->DestroyValue(reinterpret_cast<uint8_t*>(this) + Property->Offset);
    if (GObjInitialized && !GIsCriticalError && appIsLogHeard(GNull, NAME_DevKill))
        GNull->Logf(NAME_DevKill, "Destroying %s", GetQualifiedName());
    SetLinker(nullptr, INDEX_NONE);
    _LinkerIndex = Outer ? Outer->Index : 0;
}

UBOOL UObject::IsBeingDeleted()
{
    return 0;
}

void UObject::ShutdownAfterError()
{
}

void UObject::PostEditChange()
{
    RecordChange();
}

void UObject::OnLanguageChanged()
{
    LoadLocalizedValues();
}

FName UObject::GetStateName()
{
    if (!StateFrame || !StateFrame->StateNode || StateFrame->StateNode == Class)
        return NAME_None;
    return StateFrame->StateNode->GetFName();
}

void UObject::NoteScriptWarning(const char*, FName)
{
}

void UObject::NoteScriptLog(const char*, FName)
{
}

void UObject::WriteHeader(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags)
{
    Index = INDEX_NONE;
    _LinkerIndex = INDEX_NONE;
    Outer = InOuter;
    HashNext = nullptr;
    StateFrame = nullptr;
    _Linker = nullptr;
    ObjectFlags = InFlags | ((InClass->ClassFlags & CLASS_NeverSaved) ? RF_NeverSaved : 0);
    Name = InName;
    Class = InClass;
}

UObject* UObject::AllocateObject(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags,
                                 UObject* InTemplate, FOutputDevice* Error, UObject* Ptr)
{
    check(Error);
    if (!InClass)
    {
        Error->Logf("Empty class for object %s", *InName);
        return nullptr;
    }
    // A class a damaged package names before it is bound (from inside its own making, or
    // after that making failed) has nothing yet to make its objects with.
    if (!InClass->ClassWithin || !InClass->ClassConstructor)
    {
        Error->Logf("Class %s is not bound", InClass->GetName());
        return nullptr;
    }
    if (InClass->GetIndex() == INDEX_NONE && GObjRegisterDepth == 0)
    {
        Error->Logf("Unregistered class for %s", *InName);
        return nullptr;
    }
    if (InClass->ClassFlags & CLASS_Abstract)
    {
        Error->Log(LocalizeCoreError("Abstract", {*InName, InClass->GetName()}));
        return nullptr;
    }
    // A class a damaged package left unread has no layout: its objects would be smaller than
    // their own header.
    if (InClass->GetPropertiesSize() < static_cast<int32_t>(sizeof(UObject)))
    {
        Error->Logf("Class %s is too small for an object (%i bytes)", InClass->GetName(),
                    InClass->GetPropertiesSize());
        return nullptr;
    }
    if (!InOuter && InClass != UPackage::StaticClass())
    {
        GLog->Logf("ERROR: Trying to Allocate object '%s' that has no owner. Attaching to transient package.",
                   InClass->GetName());
        InOuter = GTransientPackage;
    }
    if (InOuter && !InOuter->IsA(InClass->ClassWithin))
    {
        Error->Log(LocalizeCoreError("NotWithin", {InClass->GetName(), *InName, InOuter->GetClass()->GetName(),
                                                   InClass->ClassWithin->GetName()}));
        return nullptr;
    }
    if (InName == NAME_None)
        InName = MakeUniqueObjectName(InOuter, InClass);
    if (GReportConflicts)
        ReportConflicts(InClass, InOuter, InName);

    UObject* Obj = FindInHash(InClass, InOuter, InName, 0);
    int32_t KeptIndex = INDEX_NONE;
    FKeptClass Kept{};
    const bool KeepClass = Obj && Obj->IsA(UClass::StaticClass());
    if (!Obj)
    {
        if (!Ptr)
            Ptr = static_cast<UObject*>(appMalloc(InClass->GetPropertiesSize(), *InName));
    }
    else
    {
        check(!Ptr || Ptr==Obj);
        GNull->Logf(NAME_DevReplace, "Replacing %s", *InName);
        // An object its linker is still reading sits in its Serialize: destroying it there
        // leaves that call working on freed members. Only a damaged package asks for this (an
        // object named inside the data of another export of its own name, outer and class).
        // One whose load was abandoned has no linker and is made afresh.
        if ((Obj->GetFlags() & RF_Preloading) && Obj->GetLinker())
        {
            Error->Logf("Cannot replace %s while it is being read", Obj->GetQualifiedName());
            return nullptr;
        }
        // A loader making an export over an object a linker still holds means two exports
        // name one object: the first one's object, perhaps already read and linked into its
        // class, would be reset under everything that refers to it.
        if ((InFlags & RF_NeedLoad) && Obj->GetLinker())
        {
            Error->Logf("Cannot replace %s: another export already made it", Obj->GetQualifiedName());
            return nullptr;
        }
        if (Obj->GetClass() != InClass)
        {
            Error->Log(LocalizeCoreError("NoReplace", {Obj->GetQualifiedName(), InClass->GetName()}));
            return nullptr;
        }
        const int32_t Index = Obj->Index;
        if (KeepClass)
        {
            const UClass* OldClass = static_cast<UClass*>(Obj);
            Kept = {OldClass->ClassConstructor, OldClass->ClassFlags & CLASS_Abstract, OldClass->ClassWithin,
                    OldClass->NativeSize};
        }
        InFlags |= Obj->ObjectFlags & (RF_Native | RF_ListMark);
        Obj->~UObject();
        check(GObjAvailable.Num() && GObjAvailable.Last()==Index);
        GObjAvailable.Pop();
        KeptIndex = Index;
        Ptr = Obj;
    }

    Obj = ConstructInPlace<UObject>(Ptr);
    Obj->WriteHeader(InClass, InOuter, InName, InFlags);
    const int32_t Size = InClass->GetPropertiesSize();
    // A template smaller than the object gives only what it has.
    const int32_t DefaultsCount = InTemplate ? std::min(Size, InTemplate->GetClass()->GetPropertiesSize()) : Size;
    InitPropertyValues(reinterpret_cast<uint8_t*>(Obj), Size, InClass, reinterpret_cast<const uint8_t*>(InTemplate),
                       DefaultsCount);
    Obj->AddToTable(KeptIndex);
    check(Obj->IsValid());
    if (InClass->ClassFlags & CLASS_PerObjectConfig)
    {
        Obj->LoadConfig();
        Obj->LoadLocalizedValues();
    }
    if (KeepClass)
        RestoreKeptClass(Obj, Kept);
    return Obj;
}

UObject* UObject::ConstructObject(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags,
                                  UObject* InTemplate, FOutputDevice* Error)
{
    check(Error);
    if (GGarbageStress)
        CollectGarbageUnderStress({InClass, InOuter, InTemplate});
    UObject* Result = AllocateObject(InClass, InOuter, InName, InFlags, InTemplate, Error);
    if (Result)
        InClass->ClassConstructor(Result);
    return Result;
}

void UObject::ReportConflicts(UClass* InClass, UObject* InOuter, FName InName)
{
    for (UObject* Hash = GObjHash.Head(InName, InOuter ? InOuter->Index : 0); Hash; Hash = Hash->HashNext)
    {
        if (Hash->Name == InName && Hash->Outer == InOuter && Hash->Class != InClass)
            GLog->Logf("CONFLICT: %s - %s", Hash->GetQualifiedName(), InClass->GetName());
    }
}

FName UObject::MakeUniqueObjectName(UObject* InOuter, UClass* Class)
{
    check(Class);
    const char* ClassName = Class->GetName();
    int32_t StemLength = appStrlen(ClassName);
    while (StemLength > 0 && ClassName[StemLength - 1] >= '0' && ClassName[StemLength - 1] <= '9')
        StemLength--;
    char Result[NAME_SIZE];
    for (;;)
    {
        char Number[1024];
        const int32_t NumberLength = appSprintf(Number, "%i", Class->ClassUnique++);
        const int32_t Cut = std::min(StemLength, NAME_SIZE - 1 - NumberLength);
        appMemcpy(Result, ClassName, Cut);
        appStrcpy(Result + Cut, Number);
        const FName Existing(Result, FNAME_Find);
        if (Existing == NAME_None || !FindInHash(nullptr, InOuter, Existing, 0))
        {
            const FName Made(Result);
            if (Existing == NAME_None)
                NoteGeneratedName(Made);
            return Made;
        }
    }
}

UPackage* UObject::GetTransientPackage()
{
    return GTransientPackage;
}

void UObject::AddRootObject(UObject* Object)
{
    GObjRoots.AddItem(Object);
}

void UObject::RemoveRootObject(UObject* Object)
{
    GObjRoots.RemoveItem(Object);
}

void UObject::InitPropertyValues(uint8_t* Data, int32_t InDataCount, UClass* InClass, const uint8_t* DefaultData,
                                 int32_t DefaultsCount)
{
    const size_t DataCount = static_cast<size_t>(std::max(InDataCount, 0));
    check(DataCount>=sizeof(UObject));
    const uint8_t* Source = DefaultData;
    if (!Source && InClass && InClass->Defaults.Num())
    {
        Source = InClass->Defaults.GetData();
        DefaultsCount = InClass->Defaults.Num();
    }
    // Never past the block, whatever the source holds.
    DefaultsCount = std::min(DefaultsCount, InDataCount);
    int32_t Filled = sizeof(UObject);
    if (Source && DefaultsCount > Filled)
    {
        appMemcpy(Data + Filled, Source + Filled, DefaultsCount - Filled);
        Filled = DefaultsCount;
    }
    // Defaults most often cover the whole object: a call to clear nothing costs as much as
    // the copy.
    if (InDataCount > Filled)
        appMemset(Data + Filled, 0, InDataCount - Filled);
    if (!InClass)
        return;
    // Values that own memory get copies of their own, never the source's storage. A source
    // value of zero bytes (an empty string or array, the commonest default) owns nothing: the
    // block copy above already gave the zeros its copy would make.
    for (UProperty* Property = InClass->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
    {
        if (Property->Offset >= DefaultsCount)
            continue;
        const int32_t Bytes = Property->ArrayDim * Property->ElementSize;
        if (Source && Property->Offset + Bytes <= DefaultsCount && IsZero(Source + Property->Offset, Bytes))
            continue;
        appMemset(Data + Property->Offset, 0, Bytes);
        if (Source)
            Property->CopyCompleteValue(Data + Property->Offset, Source + Property->Offset);
    }
}

void UObject::InitClassDefaults(uint8_t* Block, UClass* InClass)
{
    appMemset(Block, 0, sizeof(UObject));
    appMemcpy(Block, InClass, sizeof(void*)); // the class object's own table of operations
    UObject* Default = reinterpret_cast<UObject*>(Block);
    Default->Class = InClass;
    Default->Index = INDEX_NONE;
    InitPropertyValues(Block, InClass->GetPropertiesSize(), InClass->GetSuperClass(), nullptr, 0);
}

void UObject::AddToTable(int32_t InIndex)
{
    if (InIndex == INDEX_NONE)
    {
        if (GObjAvailable.Num())
        {
            InIndex = GObjAvailable.TakeLast();
            check(GObjObjects(InIndex)==NULL);
        }
        else
            InIndex = GObjObjects.AddItem(nullptr);
    }
    GObjObjects(InIndex) = this;
    GObjOccupied.Occupy(InIndex);
    Index = InIndex;
    HashObject();
}

void UObject::HashObject()
{
    GObjHash.AddOne();
    UObject*& Head = GObjHash.Head(Name, Outer ? Outer->Index : 0);
    HashNext = Head;
    Head = this;
}

void UObject::RemoveFromHash()
{
    int32_t Removed = 0;
    for (UObject** Link = &GObjHash.Head(Name, _LinkerIndex); *Link;)
    {
        if (*Link == this)
        {
            *Link = HashNext;
            Removed++;
        }
        else
            Link = &(*Link)->HashNext;
    }
    check(Removed!=0);
    check(Removed==1);
    GObjHash.RemoveOne();
}

UBOOL UObject::IsAmongBases(const UClass* SomeBase) const
{
    return Class->IsChildOf(SomeBase);
}

UBOOL UObject::IsValid() const
{
    return IsValidObject(this);
}

namespace
{
// IsValidObject with the warnings that say why an object is not valid.
[[gnu::cold]] UBOOL CheckObjectAndReport(const UObject* Object)
{
    if (!Object)
    {
        GLog->Logf(NAME_Warning, "NULL object");
        return 0;
    }
    if (!GObjObjects.IsValidIndex(Object->GetIndex()))
    {
        GLog->Logf(NAME_Warning, "Invalid object index %i", Object->GetIndex());
        GLog->Logf(NAME_Warning, "This is: %s", Object->GetQualifiedName());
        return 0;
    }
    const UObject* Occupant = GObjObjects(Object->GetIndex());
    if (!Occupant)
    {
        GLog->Logf(NAME_Warning, "Empty slot");
        GLog->Logf(NAME_Warning, "This is: %s", Object->GetQualifiedName());
        return 0;
    }
    if (Occupant != Object)
    {
        GLog->Logf(NAME_Warning, "Other object in slot");
        GLog->Logf(NAME_Warning, "This is: %s", Object->GetQualifiedName());
        GLog->Logf(NAME_Warning, "Other is: %s", Occupant->GetQualifiedName());
        return 0;
    }
    return 1;
}
}

// Every object made and every object read is checked: the test of a sound object stays small
// enough to sit in line in IsValid, the reports of an unsound one out of the way.
UBOOL UObject::IsValidObject(const UObject* Object)
{
    if (Object && GObjObjects.IsValidIndex(Object->Index) && GObjObjects(Object->Index) == Object)
        return 1;
    return CheckObjectAndReport(Object);
}

void UObject::SetLinker(ULinkerLoad* Linker, int32_t LinkerIndex)
{
    if (_Linker)
    {
        FExportEntry& Export = _Linker->ExportMap(_LinkerIndex);
        check(_Linker->ExportMap(_LinkerIndex)._Object!=NULL);
        check(_Linker->ExportMap(_LinkerIndex)._Object==this);
        Export._Object = nullptr;
    }
    _Linker = Linker;
    _LinkerIndex = LinkerIndex;
}

UBOOL UObject::RouteDestroy()
{
    if (Index == INDEX_NONE || (ObjectFlags & RF_DestroyStarted))
        return 0;
    SetFlags(RF_DestroyStarted);
    ClearFlags(RF_DestroyReached);
    Destroy();
    if (!(ObjectFlags & RF_DestroyReached))
        appErrorf("%s failed to route Destroy", GetQualifiedName());
    return 1;
}

void UObject::RoutePostLoad()
{
    if (!(ObjectFlags & RF_NeedPostLoad))
        return;
    ClearFlags(RF_NeedPostLoad | RF_PostLoadReached);
    PostLoad();
    if (!(ObjectFlags & RF_PostLoadReached))
        appErrorf("%s failed to route PostLoad", GetQualifiedName());
}

void UObject::RouteShutdownAfterError()
{
    if (ObjectFlags & RF_ErrorShutdown)
        return;
    SetFlags(RF_ErrorShutdown);
    try
    {
        ShutdownAfterError();
    }
    catch (...)
    {
        GLog->Logf(NAME_Exit, "Double fault in object ShutdownAfterError");
    }
}

void UObject::StaticShutdownAfterError()
{
    if (!GObjInitialized || GShutdownAfterErrorDone)
        return;
    GShutdownAfterErrorDone = 1;
    GLog->Logf(NAME_Exit, "Executing UObject::StaticShutdownAfterError");
    try
    {
        for (int32_t i = 0; i < GObjObjects.Num(); i++)
        {
            if (GObjObjects(i))
                GObjObjects(i)->RouteShutdownAfterError();
        }
    }
    catch (...)
    {
        GLog->Logf(NAME_Exit, "Double fault in object manager ShutdownAfterError");
    }
}

