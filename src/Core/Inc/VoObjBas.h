// Objects: the base of everything that script can see, and the tables that own every object.
//
// Rules of the object system:
// - An object is made only by `AllocateObject` or `ConstructObject` (or a package reader) and
//   goes away only through `RouteDestroy` and the object system's deletion; its memory comes
//   from `GMalloc` with the object's name as tag. Compiled-in objects live in static storage
//   and wait on `GAutoRegister` until `RegisterPending` gives them a name, an outer and a slot.
// - `AllocateObject` writes the header (the fields of `UObject`) and the property values
//   (copied from the class's defaults) before the class constructor builds the C++ object in
//   place (`ConstructInPlace`). `UObject`'s default constructor touches nothing, and the
//   constructors of every class must leave the script-visible values alone.
// - Every object sits at its `Index` in `GObjObjects`; free slots are reused last-in
//   first-out, so an index is stable for the object's life. `GObjHash` chains objects by
//   name and outer, newest first, in bins that double as the objects grow in number.
// - Overrides of `Destroy`, `PostLoad`, `Serialize` and `ShutdownAfterError` call their base;
//   callers use the route wrappers, which run each once and report a missing base call as a
//   fatal error naming the object.
// - The layout of `UObject` is part of the package format: 72 bytes, which script class
//   Object lays out as ObjectInternal (48 bytes), Outer, ObjectFlags, Name and Class.
// Main thread only: the tables take no locks.
#pragma once

#include <concepts>
#include <initializer_list>
#include <new>
#include <utility>

#include "CoreTypes.h"
#include "VoArchive.h"
#include "VoName.h"
#include "VoObjectFlags.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"

class UClass;
class UFunction;
class ULinkerLoad;
class UObject;
class UPackage;
class UPackageMap;
class UState;
struct FFrame;
struct FGuid;
struct FPublicObjectEntry;
struct FStateFrame;

// Builds an object of a class in place, over memory that AllocateObject prepared.
using FClassConstructor = void (*)(void* Memory);
// Runs once on a compiled-in class's default object when the class registers.
using FStaticConstructor = void (*)(UObject* DefaultObject);
// What the interpreter calls: a native function, or the executor of script functions.
using FNativeHandler = void (*)(UObject* Context, FFrame& Stack, void* Result);

// Selects the constructors of compiled-in objects, which run during static initialisation.
enum ENativeConstructor
{
    EC_NativeConstructor
};

inline constexpr int32_t OBJECT_HASH_BINS = 4096;

// The outer that means "in any outer" to FindObject.
#define OUTER_ANY (reinterpret_cast<UObject*>(intptr_t(-1)))

// The first three operations of every object: interface queries and reference counts.
class FUnknown
{
public:
    virtual uint32_t QueryInterface(const FGuid& RefIID, void** InterfacePtr) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~FUnknown() = default;
};

// What every class but UObject declares first: its class object, its base and the
// destructor that routes the class's own Destroy while its operations are still its own.
#define DECLARE_CLASS(TClass, TSuperClass)                                                                     \
public:                                                                                                        \
    using Super = TSuperClass;                                                                                 \
    static UClass* StaticClass();                                                                              \
    ~TClass() noexcept(false) override { RouteDestroy(); }

class UObject : public FUnknown
{
public:
    static UClass* StaticClass();

    // Builds nothing: AllocateObject has written the header and the values.
    UObject() {}
    // A compiled-in object: its name and package stay texts until it registers.
    UObject(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags);
    UObject(const UObject&) = delete;
    UObject& operator=(const UObject&) = delete;

    // Objects are made by AllocateObject only; deleting one gives its memory back to GMalloc.
    static void* operator new(size_t) = delete;
    static void operator delete(void* Object) { appFree(Object); }

    // The class constructor of class Object, and the static constructor of classes without one.
    static void ClassConstructor(void* Memory);
    static void StaticConstructor(UObject* DefaultObject);

    // The 25 operations of every class, in table order.
    uint32_t QueryInterface(const FGuid& RefIID, void** InterfacePtr) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Unhashes the object and frees its slot; a fatal error inside may unwind through it.
    virtual ~UObject() noexcept(false);
    virtual void CallEvent(UFunction* Function, void* Parms);
    virtual void RunStateCode(float DeltaSeconds);
    virtual int32_t TryRemoteCall(UFunction* Function, void* Parms, FFrame* Stack);
    virtual void RecordChange();
    virtual void PostLoad();
    virtual void Destroy();
    virtual void Serialize(FArchive& Ar);
    virtual UBOOL IsBeingDeleted();
    virtual int32_t GotoState(FName NewState);
    virtual int32_t GotoLabel(FName Label);
    virtual void CreateStateFrame();
    virtual void ShutdownAfterError();
    virtual void PostEditChange();
    virtual void CallFunctionFromStack(FFrame& Stack, void* Result, UFunction* Function);
    virtual UBOOL ExecScriptCommand(const char* Cmd, FOutputDevice& Ar, UObject* Executor);
    virtual void Register();
    virtual void OnLanguageChanged();
    virtual void TraceScriptf(int32_t IndentChange, const char* Fmt, ...) VO_PRINTF(3, 4);
    virtual FName GetStateName();
    virtual void NoteScriptWarning(const char* Text, FName Event);
    virtual void NoteScriptLog(const char* Text, FName Event);

    // The object system's own operations. Error devices are required; refusals of
    // AllocateObject go to them and give null.
    static UObject* AllocateObject(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags,
                                   UObject* InTemplate, FOutputDevice* Error, UObject* Ptr = nullptr);
    static UObject* ConstructObject(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags,
                                    UObject* InTemplate, FOutputDevice* Error);
    static UPackage* GetTransientPackage();
    static void AddRootObject(UObject* Object);
    static void RemoveRootObject(UObject* Object);
    static void RegisterPending();
    // Fills a value block from a source block (or the class's defaults) and zeroes the rest.
    static void InitPropertyValues(uint8_t* Data, int32_t DataCount, UClass* Class, const uint8_t* DefaultData,
                                   int32_t DefaultsCount);
    // Makes Block a class's default object: header, then a copy of the super class's defaults.
    static void InitClassDefaults(uint8_t* Block, UClass* Class);
    // The class name without trailing digits, then the class's next free counter value.
    static FName MakeUniqueObjectName(UObject* Outer, UClass* Class);
    // Lets every object release what it holds after a fatal error; runs once.
    static void StaticShutdownAfterError();

    // The script interpreter (VoScript*.cpp): the Func of every function with a script body,
    // the reset of the runaway limits, and whether a probe event may reach script.
    static void ExecScriptFunction(UObject* Context, FFrame& Stack, void* Result);
    static void ResetScriptLimits();
    UBOOL IsProbeEnabled(FName ProbeName) const;

    // Finding objects (VoObjFind). A dotted name ("Engine.Actor", "ini:Section.Key") is
    // resolved first; OUTER_ANY searches every outer, top-level objects first.
    static UObject* FindObject(UClass* Class, UObject* InOuter, const char* InName, UBOOL ExactClass = 0);
    static UObject* FindObjectOrFail(UClass* Class, UObject* InOuter, const char* InName, UBOOL ExactClass = 0);
    static UPackage* FindOrCreatePackage(UObject* InOuter, const char* PackageName);
    // Turns InName's leading dotted parts into InOuter; 0 when a part cannot be resolved.
    static UBOOL ResolvePath(UObject*& InOuter, const char*& InName, UBOOL Create, UBOOL Throw);

    // Loading from package files (VoLoad*). Objects made inside a load bracket are read and
    // post-loaded when the outermost bracket ends. LoadFlags are the LOAD_ bits (VoLinker.h).
    static void BeginLoad();
    static void EndLoad();
    static ULinkerLoad* GetLoader(int32_t i);
    // The reader of a package, opened when missing; null after a reported failure.
    static ULinkerLoad* OpenPackageLinker(UObject* InOuter, const char* InFilename, uint32_t LoadFlags,
                                          UPackageMap* Sandbox, const FGuid* CompatibleGuid);
    static UObject* LoadPackage(UObject* InOuter, const char* Filename, uint32_t LoadFlags);
    // InName may be a dotted path below InOuter.
    static UObject* LoadObject(UClass* ObjectClass, UObject* InOuter, const char* InName, const char* Filename,
                               uint32_t LoadFlags, UPackageMap* Sandbox);
    static UClass* LoadClass(UClass* BaseClass, UObject* InOuter, const char* InName, const char* Filename,
                             uint32_t LoadFlags, UPackageMap* Sandbox);
    // Destroys the readers of InOuter (all when null), or only detaches their objects.
    static void DetachLoaders(UObject* InOuter, UBOOL DetachExportsOnly, UBOOL ForceLazyLoad);
    // Saving to a package file (VoSave*): Base (or null) and the objects of InOuter that carry
    // one of TopLevelFlags, with everything they reference inside InOuter. Conform, the reader
    // of an earlier version (of another package object: InOuter's readers are closed first),
    // keeps that version's indices. 1 on success; a failure goes to Error and leaves Filename
    // as it was.
    static UBOOL SavePackage(UObject* InOuter, UObject* Base, uint32_t TopLevelFlags, const char* Filename,
                             FOutputDevice* Error, ULinkerLoad* Conform);
    // Reports a caught load error as LoadFlags ask: the localised Format filled with Args.
    static void ReportLoadFailure(uint32_t LoadFlags, const char* Error, const char* Format,
                                  std::initializer_list<const char*> Args);
    // Moves the compiled-in objects of a package that start-up set aside back to the end of
    // GAutoRegister, in their order (VoPackage: a package object binding its code).
    static void UndeferRegistrants(const char* PackageName);

    // Configuration and localised values of the object (or of a class's default object).
    void LoadConfig(UBOOL Propagate = 0, UClass* InClass = nullptr, const char* Filename = nullptr);
    void LoadLocalizedValues(UBOOL Propagate = 0, UClass* InClass = nullptr);
    // Writes every property carrying all of RequiredFlags (CPF_Config by default), flushes the
    // configuration and reloads the defaults of the whole configuration family.
    void SaveConfig(uint32_t RequiredFlags = 0x00004000, const char* Filename = nullptr);
    // Copies the class's section from its template ini and reloads defaults and instances.
    static void ResetConfig(UClass* Class);
    // The current language's file extension ("int" at start), at most 63 characters.
    static const char* GetLanguage();
    // Switches the language, refills the localised words and re-reads every localised value.
    static void SetLanguage(const char* LanguageExt);

    // The object subsystem (VoObjSubsystem): start-up after the name table, the per-tick
    // check, shutdown, and the console commands of the object system (1 when handled).
    static void InitObjectSubsystem();
    static void ObjectSubsystemTick();
    static void ExitObjectSubsystem();
    static UBOOL ExecObjectCommand(const char* Cmd, FOutputDevice& Ar);

    // Garbage collection (VoGarbage): keeps what the roots and the objects carrying one of
    // KeepFlags reach, and destroys the rest.
    static void GarbageCollect(uint32_t KeepFlags);
    // Passes the roots, then every object sharing a bit with KeepFlags and carrying all of
    // RequiredFlags, through the archive as object references.
    static void SerializeRoots(FArchive& Ar, uint32_t KeepFlags, uint32_t RequiredFlags);
    // Destroys and frees every object still flagged RF_Unreachable and deletes unused names.
    static void PurgeGarbage();

    // Public objects of the localisation files (VoPublicObjects): builds the lists unless they
    // are for the current language already, and copies the entries of a class (and, for class
    // objects, of a meta-class) into Results.
    static void CachePublicObjects(UBOOL ForceRefresh);
    static void ListPublicObjects(TArray<FPublicObjectEntry>& Results, UClass* Class, UClass* MetaClass,
                                  UBOOL ForceRefresh);

    // Whether the class is the object's class or one of its bases; a null class is. The object's
    // own class, which most casts name, is compared in line before the bases are walked.
    UBOOL IsA(const UClass* SomeBase) const { return Class == SomeBase || IsAmongBases(SomeBase); }
    // Whether the object sits in its own slot; otherwise logs why under Warning.
    UBOOL IsValid() const;
    static UBOOL IsValidObject(const UObject* Object);
    void SetLinker(ULinkerLoad* Linker, int32_t LinkerIndex);

    // The route wrappers around the operations that overrides must pass on to their base.
    UBOOL RouteDestroy();
    void RoutePostLoad();
    void RouteRegister();
    void RouteShutdownAfterError();

    // Names as text (VoObjFind). Without a buffer, the text lies in a rotating static buffer.
    const char* GetName() const { return *Name; }
    FName GetFName() const { return Name; }
    const char* GetQualifiedName() const;
    const char* GetQualifiedName(char* Buffer, int32_t BufferSize) const;
    static const char* QualifiedNameOf(const UObject* Object); // "None" for null
    const char* GetPathText(const UObject* StopOuter = nullptr) const;
    const char* GetPathText(const UObject* StopOuter, char* Buffer, int32_t BufferSize) const;

    // Functions and states visible to the object, by their function hashes.
    UFunction* FindFunction(FName InName, UBOOL Global = 0) const;
    UFunction* FindFunctionOrFail(FName InName, UBOOL Global = 0) const;
    UState* FindState(FName InName) const;

    int32_t GetIndex() const { return Index; }
    UClass* GetClass() const { return Class; }
    UObject* GetOuter() const { return Outer; }
    uint32_t GetFlags() const { return ObjectFlags; }
    void SetFlags(uint32_t NewFlags) { ObjectFlags |= NewFlags; }
    void ClearFlags(uint32_t OldFlags) { ObjectFlags &= ~OldFlags; }
    ULinkerLoad* GetLinker() const { return _Linker; }
    int32_t GetLinkerIndex() const { return _LinkerIndex; }
    FStateFrame* GetStateFrame() const { return StateFrame; }

private:
    friend struct FObjectLayout;
    friend class FObjectHash;
    friend class FArchiveTagUsed; // walks the header of an object without its Serialize

    // IsA past the object's own class: whether SomeBase is a base of it, or null.
    UBOOL IsAmongBases(const UClass* SomeBase) const;
    void WriteHeader(UClass* InClass, UObject* InOuter, FName InName, uint32_t InFlags);
    // Puts the object in a slot (a kept one, the last freed one, or a new one) and the hash.
    void AddToTable(int32_t InIndex);
    void HashObject();
    // Unhashes by the outer index that Destroy saved: the outer may be gone by now.
    void RemoveFromHash();
    void SerializeStateFrame(FArchive& Ar);
    void FreeStateFrame();
    // The hash walk behind FindObject, for a name already resolved.
    static UObject* FindInHash(UClass* InClass, UObject* InOuter, FName InName, UBOOL ExactClass);
    static void ReportConflicts(UClass* InClass, UObject* InOuter, FName InName);
    static void MoveAutoRegistrants();
    // Moves the waiting objects of packages other than Core and Engine to GDeferredRegistrants.
    static void DeferOtherPackages();

    int32_t Index;
    UObject* HashNext;
    FStateFrame* StateFrame;
    // While a compiled-in object waits for registration these hold its name and package texts.
    union
    {
        ULinkerLoad* _Linker;
        const char* PendingName;
    };
    int32_t _LinkerIndex; // after Destroy: the former outer's index, for unhashing
    union
    {
        UObject* Outer;
        const char* PendingPackage;
    };
    uint32_t ObjectFlags;
    // In a union so that the default constructor leaves it as AllocateObject wrote it.
    union
    {
        FName Name;
    };
    UClass* Class;
};

// Layout checks of records whose offsets are fixed by package files and compiled-in code.
// offsetof on a class with virtual operations is conditionally supported: g++ supports it
// for single inheritance, which every such record uses.
#define VO_ASSERT_OFFSET(Class, Member, Offset)                                                                \
    static_assert(__builtin_offsetof(Class, Member) == (Offset), #Class "::" #Member " must lie at " #Offset)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct FObjectLayout
{
    VO_ASSERT_OFFSET(UObject, Index, 8);
    VO_ASSERT_OFFSET(UObject, HashNext, 16);
    VO_ASSERT_OFFSET(UObject, StateFrame, 24);
    VO_ASSERT_OFFSET(UObject, _Linker, 32);
    VO_ASSERT_OFFSET(UObject, _LinkerIndex, 40);
    VO_ASSERT_OFFSET(UObject, Outer, 48);
    VO_ASSERT_OFFSET(UObject, ObjectFlags, 56);
    VO_ASSERT_OFFSET(UObject, Name, 60);
    VO_ASSERT_OFFSET(UObject, Class, 64);
    static_assert(sizeof(UObject) == 72);
};
#pragma GCC diagnostic pop

// Builds an object of class T over memory that AllocateObject prepared. Without arguments
// T is default-initialised, never value-initialised: that would zero the header and values.
template<class T, class... TArgs> T* ConstructInPlace(void* Memory, TArgs&&... Args)
{
    if constexpr (sizeof...(TArgs) == 0)
        return ::new (Memory) T;
    else
        return ::new (Memory) T(std::forward<TArgs>(Args)...);
}

// The class constructor of a class whose C++ record is T.
template<class T> void InternalConstructor(void* Memory)
{
    ConstructInPlace<T>(Memory);
}

// The object as T when its class is T's class or derives from it, else null.
template<class T> T* Cast(UObject* Object)
{
    return Object && Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}

template<class T> const T* Cast(const UObject* Object)
{
    return Object && Object->IsA(T::StaticClass()) ? static_cast<const T*>(Object) : nullptr;
}

// A typed object reference through an archive. What the archive puts in its place must be
// of the reference's class: anything else (damaged package data) reads as null.
template<class T>
    requires std::derived_from<T, UObject> && (!std::same_as<T, UObject>)
FArchive& operator<<(FArchive& Ar, T*& Object)
{
    UObject* Passed = Object;
    Ar << Passed;
    if (Passed != Object)
        Object = Cast<T>(Passed);
    return Ar;
}

// Walks GObjObjects from slot 0 upward, yielding every object of a class. The table is
// read afresh at each step, so objects added behind the cursor are visited too.
class FObjectIterator
{
public:
    explicit FObjectIterator(UClass* InClass = UObject::StaticClass());

    void operator++();
    UObject* operator*() const;
    UObject* operator->() const { return **this; }
    explicit operator bool() const;

private:
    UClass* Class;
    int32_t Index = -1;
};

template<class T> class TObjectIterator : public FObjectIterator
{
public:
    TObjectIterator() : FObjectIterator(T::StaticClass()) {}

    T* operator*() const { return static_cast<T*>(FObjectIterator::operator*()); }
    T* operator->() const { return **this; }
};

// The object table: a process-lifetime static, emptied by the object subsystem's shutdown.
extern TArray<UObject*> GObjObjects;    // every object at its Index; empty slots are null
