#include "Object/VoObjPrivate.h"
#include "ObjectTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CoreGlobals.h"

namespace
{
const bool RefusalsFailTheTest = [] {
    GReportRefusedBytecode = [](const std::string& Refusal) { ADD_FAILURE() << "bytecode refused: " << Refusal; };
    return true;
}();

// The names that registration added, by index. Registered objects keep their name indices
// for the whole process, but the name table may be restarted between tests, which keeps only
// the hard-coded names; these are then put back at the same indices.
std::vector<std::pair<int32_t, std::string>>& RegisteredNames()
{
    static std::vector<std::pair<int32_t, std::string>> Names;
    return Names;
}

void RecordRegisteredNames()
{
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
    {
        const FNameEntry* Entry = FName::GetEntry(i);
        if (Entry && !(Entry->Flags & RF_Native))
            RegisteredNames().emplace_back(i, Entry->Name);
    }
}

// In a restarted table new names take the next index; filler names occupy the indices in
// between and go again afterwards. A slot that is taken already is left as it is.
void RestoreRegisteredNames()
{
    std::vector<int32_t> Fillers;
    for (const auto& [Index, Text] : RegisteredNames())
    {
        if (FName::GetEntry(Index))
            continue;
        // A new name fills a freed slot first: then the table is not a restarted one.
        bool Growing = true;
        while (Growing && FName::GetMaxNames() < Index)
        {
            const int32_t Before = FName::GetMaxNames();
            Fillers.push_back(FName(("RegisteredNameFiller" + std::to_string(Fillers.size())).c_str()).GetIndex());
            Growing = FName::GetMaxNames() > Before;
        }
        if (Growing && FName::GetMaxNames() == Index)
            FName(Text.c_str());
    }
    for (int32_t Filler : Fillers)
        FName::DeleteEntry(Filler);
}
}

// What start-up does for the object system, minus what later parts add to it. Compiled-in
// objects register once per process; the transient package stays with them.
void RegisterObjectsOnce()
{
    static bool Registered = false;
    if (Registered)
    {
        RestoreRegisteredNames();
        return;
    }
    Registered = true;
    GObjNoRegister = 1;
    UObject::RegisterPending();
    GTransientPackage = static_cast<UPackage*>(
        UObject::ConstructObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError));
    UObject::AddRootObject(GTransientPackage);
    RecordRegisteredNames();
}

std::string FatalErrorOf(const std::function<void()>& Call)
{
    try
    {
        Call();
    }
    catch (const std::string& Text)
    {
        return Text;
    }
    return "";
}

FObjectArchive::FObjectArchive(int32_t Version)
{
    Saving = 1;
    PackageVersion = Version;
}

void FObjectArchive::Serialize(void* V, int32_t Length)
{
    auto* Data = static_cast<uint8_t*>(V);
    if (Saving)
    {
        Bytes.insert(Bytes.end(), Data, Data + Length);
        return;
    }
    if (Position + Length > Bytes.size())
    {
        Error = 1;
        std::memset(Data, 0, Length);
        return;
    }
    std::memcpy(Data, Bytes.data() + Position, Length);
    Position += Length;
}

FArchive& FObjectArchive::operator<<(UObject*& Object)
{
    Serialize(&Object, sizeof(Object));
    return *this;
}

FArchive& FObjectArchive::operator<<(FName& Name)
{
    int32_t Index = Name.GetIndex();
    Serialize(&Index, sizeof(Index));
    Name = FName(static_cast<EName>(Index));
    return *this;
}

void FObjectArchive::StartLoading()
{
    Saving = 0;
    Loading = 1;
    Position = 0;
}

void FObjectTest::SetUp()
{
    GLog = &Log;
    GNull = &Null;
    GError = &Error;
    if (!NameTableWasUp)
        FName::StaticInit();
    GObjInitialized = 1;
    RegisterObjectsOnce();
    ObjectsBefore.assign(GObjObjects.GetData(), GObjObjects.GetData() + GObjObjects.Num());
    TestPackage = KeepForTest(UObject::FindOrCreatePackage(nullptr, "ObjTest"));
    Log.Texts.clear();
    Log.Events.clear();
}

// Every object the test made goes, as the collector would take it: all are destroyed while
// all are still in memory, then each is deleted (compiled-in ones only destructed).
void FObjectTest::TearDown()
{
    std::vector<UObject*> Made;
    for (FObjectIterator It; It; ++It)
    {
        if (std::find(ObjectsBefore.begin(), ObjectsBefore.end(), *It) == ObjectsBefore.end())
            Made.push_back(*It);
    }
    for (UObject* Object : Made)
    {
        UObject::RemoveRootObject(Object);
        Object->RouteDestroy();
    }
    for (UObject* Object : Made)
    {
        if (Object->GetFlags() & RF_Native)
            Object->~UObject();
        else
            delete Object;
    }
    GObjInitialized = ObjectSystemWasUp;
    if (!NameTableWasUp)
        FName::StaticExit();
    GLog = SavedLog;
    GNull = SavedNull;
    GError = SavedError;
}

UClass* FObjectTest::MakeClass(const char* Name, FClassConstructor Constructor, int32_t Size, UClass* Super,
                               uint32_t ClassFlags)
{
    auto* Class = static_cast<UClass*>(Make(UClass::StaticClass(), Name));
    Class->SuperField = Super ? Super : UObject::StaticClass();
    Class->ClassConstructor = Constructor;
    Class->PropertiesSize = Size;
    Class->ClassFlags = ClassFlags;
    return Class;
}

// Whoever makes a structure in the program names it (registration, the loader, the script
// builder), and the collector's walk of a structure checks that it has a name.
UObject* FObjectTest::Make(UClass* Class, const char* Name, UObject* Outer)
{
    UObject* Object = KeepForTest(UObject::ConstructObject(Class, Outer ? Outer : TestPackage,
                                                           Name ? FName(Name) : FName(), 0, nullptr, GError));
    if (auto* Struct = Cast<UStruct>(Object))
        Struct->FriendlyName = Struct->GetFName();
    return Object;
}
