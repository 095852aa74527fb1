// Registration of compiled-in objects: built in static storage before main, they wait on
// GAutoRegister until the object system gives them a name, a package and a slot.
#include "VoClass.h"
#include "VoObjPrivate.h"
#include "VoPackage.h"

UObject::UObject(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags)
    : Index(INDEX_NONE)
    , HashNext(nullptr)
    , StateFrame(nullptr)
    , PendingName(InName)
    , _LinkerIndex(INDEX_NONE)
    , PendingPackage(InPackageName)
    , ObjectFlags(InFlags | RF_Native)
    , Name(NAME_None)
    , Class(InClass)
{
    check(!GObjNoRegister);
    // Registering at once leaves the waiting list alone: Register clears HashNext.
    if (GObjInitialized && GetClass() == UObject::StaticClass())
    {
        Register();
        return;
    }
    HashNext = GAutoRegister;
    GAutoRegister = this;
}

void UObject::Register()
{
    check(GObjInitialized);
    const char* NameText = PendingName;
    const char* PackageText = PendingPackage;
    _Linker = nullptr;
    HashNext = nullptr;
    Outer = FindOrCreatePackage(nullptr, PackageText);
    Name = FName(NameText);
    _LinkerIndex = INDEX_NONE;
    if (!Outer)
        appErrorf("Autoregistered object %s is unpackaged", GetQualifiedName());
    if (Name == NAME_None)
        appErrorf("Autoregistered object %s has invalid name", GetQualifiedName());
    if (FindInHash(nullptr, Outer, Name, 0))
        appErrorf("Autoregistered object %s already exists", GetQualifiedName());
    AddToTable(INDEX_NONE);
}

void UObject::MoveAutoRegistrants()
{
    while (GAutoRegister)
    {
        UObject* Next = GAutoRegister->HashNext;
        GObjRegistrants.AddItem(GAutoRegister);
        GAutoRegister = Next;
    }
}

void UObject::RegisterPending()
{
    if (++GObjRegisterDepth > 1)
    {
        GObjRegisterDepth--;
        return;
    }
    MoveAutoRegistrants();
    // Registering may construct more waiting objects (a package binding its code).
    for (int32_t i = 0; i < GObjRegistrants.Num(); i++)
    {
        GObjRegistrants(i)->RouteRegister();
        MoveAutoRegistrants();
    }
    GObjRegistrants.Empty();
    check(!GAutoRegister);
    GObjRegisterDepth--;
}

namespace
{
int32_t RegistrantIndex(const UObject* Object)
{
    int32_t i = 0;
    while (i < GObjRegistrants.Num() && GObjRegistrants(i) != Object)
        i++;
    return i;
}
} // namespace

// An object that is not waiting belongs to a package nothing has created yet (a super class
// of a class in another package, whose package loaded first): creating its package brings
// that package's objects onto the list.
void UObject::RouteRegister()
{
    if (Index != INDEX_NONE)
        return;
    if (RegistrantIndex(this) == GObjRegistrants.Num())
    {
        FindOrCreatePackage(nullptr, PendingPackage);
        MoveAutoRegistrants();
    }
    check(RegistrantIndex(this)!=GObjRegistrants.Num());
    Register();
}
