// Reflection: fields, structures, states, functions, classes, constants and enumerations.
//
// Everything that script and package files declare is an object of these classes. A
// structure's `Children` list its own fields in declaration order (a function's parameters
// first); field iteration walks them and then the super structure's, up the chain. Loaded
// structures are linked at the end of their `Serialize` and bound in `PostLoad`; compiled-in
// classes are static objects that register once the object system is up, supers first.
//
// The records are laid out exactly as package files and compiled-in code expect, on 64-bit:
// UField 96 bytes, UStruct 192, UFunction 216, UState 2264, UClass 2432, UConst and UEnum
// 112 (checked below). The function hash, the property chains and the replication tables
// are derived data: rebuilt by every link, never stored.
#pragma once

#include "VoObjBas.h"
#include "VoParse.h"

class UEnum;
class UObjectProperty;
class UProperty;
class UStructProperty;

// Class flags (`UClass::ClassFlags`).
inline constexpr uint32_t CLASS_Abstract        = 0x00000001; // objects cannot be allocated
inline constexpr uint32_t CLASS_Config          = 0x00000004; // has configuration properties
inline constexpr uint32_t CLASS_NeverSaved      = 0x00000008; // objects carry RF_NeverSaved
inline constexpr uint32_t CLASS_Localized       = 0x00000020; // has localised properties
inline constexpr uint32_t CLASS_TolerateMissing = 0x00000040; // a missing import of such an object is tolerated
inline constexpr uint32_t CLASS_NoLinkerCheck   = 0x00000080; // exempt from the export checks at loader detach
inline constexpr uint32_t CLASS_PerObjectConfig = 0x00000400; // one configuration section per object
inline constexpr uint32_t CLASS_ReplicationList = 0x00000800; // lists its replicated properties natively
// The flags a compiled-in class takes over from its super class when it registers.
inline constexpr uint32_t CLASS_Inherit = 0x000004EC;
// Set on every compiled-in class by its constructor; nothing tests them.
inline constexpr uint32_t CLASS_CompiledIn = 0x00000012;

// Function flags (`UFunction::FunctionFlags`).
inline constexpr uint32_t FUNC_Singular = 0x00000020; // not re-entered on the same object
inline constexpr uint32_t FUNC_Net      = 0x00000040; // replicated: RepOffset is stored
inline constexpr uint32_t FUNC_NetReliable = 0x00000080; // a remote call goes reliably, even when saturated
inline constexpr uint32_t FUNC_Simulated = 0x00000100; // also runs on a simulated proxy
inline constexpr uint32_t FUNC_Exec     = 0x00000200; // callable as a console command
inline constexpr uint32_t FUNC_Native   = 0x00000400; // bound to compiled-in code
inline constexpr uint32_t FUNC_Static   = 0x00002000; // no object: never sent or recorded

// `UState::StateFlags`: the automatic state of a class.
inline constexpr uint32_t STATE_Auto = 0x00000002;

inline constexpr int32_t FUNCTION_HASH_SIZE = 256;
// LabelTableOffset and ReturnValueOffset of "none".
inline constexpr uint16_t NO_OFFSET16 = 0xFFFF;

class UField : public UObject
{
    DECLARE_CLASS(UField, UObject)

public:
    UField() {}
    UField(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
           UField* InSuperField);

    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
    void Register() override;

    // A compiled-in property joins the field; only structures take one.
    virtual void AddCppProperty(UProperty* Property);
    // Whether consecutive bool properties share one 32-bit word.
    virtual UBOOL PacksBools();
    // Binds to compiled-in code; plain fields have none.
    virtual void Bind();
    // The first outer, beginning with the field itself, that is a class object.
    virtual UClass* OwningClass();
    virtual int32_t GetPropertiesSize();

    UField* SuperField;    // the base: super class, parent state, overridden function, base structure
    UField* Next;          // next field of the outer structure's Children
    UField* FieldHashNext; // next field in a function hash bucket
};

class UStruct : public UField
{
    DECLARE_CLASS(UStruct, UField)

public:
    UStruct() {}
    // A structure that starts where its super structure ends.
    explicit UStruct(UStruct* InSuperStruct);
    UStruct(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
            UStruct* InSuperStruct);

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void Register() override;
    void AddCppProperty(UProperty* Property) override;
    int32_t GetPropertiesSize() override;

    // The base structure; functions have none, so that field walks stay inside them.
    virtual UStruct* GetSuperStruct();
    // Lays the structure out (Relink) or keeps compiled-in offsets, and builds the chains.
    virtual void Link(FArchive& Ar, UBOOL Relink);
    virtual void SerializeValuesUntagged(FArchive& Ar, uint8_t* Data);
    virtual void SerializeTaggedValues(FArchive& Ar, uint8_t* Data, UClass* DefaultsClass);
    // Nulls every reference in a value block of this layout to an object being deleted.
    virtual void ClearDeletedReferences(uint8_t* Data);
    // Transfers one expression of Script at iCode and advances iCode past it.
    virtual uint8_t SerializeScriptToken(int32_t& iCode, FArchive& Ar);
    // "F" and the name ("U" or "A" for classes), in a rotating static buffer.
    virtual const char* GetCppName();

    // Frees what the values of a block own, along ConstructorLink.
    void DestroyValues(uint8_t* Data);
    // The first property of this structure or a super structure with the name, without case.
    UProperty* FindPropertyByName(const char* PropertyName);

    UObject* ScriptText;        // the text buffer of the script source, or null
    UField* Children;           // own fields in declaration order
    int32_t PropertiesSize;     // bytes of a value of the structure
    FName FriendlyName;         // the name as declared
    TArray<uint8_t> Script;     // compiled bytecode
    int32_t TextPos;            // stored and loaded, not used
    int32_t Line;               // stored and loaded, not used
    int32_t MinAlignment;       // the largest alignment a property needs
    UObjectProperty* RefLink;   // every object-reference property, with the supers'
    UStructProperty* StructLink; // every structure property, with the supers'
    UProperty* PropertyLink;    // every property in field iteration order
    UProperty* ConfigLink;      // those with CPF_Config
    UProperty* ConstructorLink; // those whose values own memory
};

class UState : public UStruct
{
    DECLARE_CLASS(UState, UStruct)

public:
    UState() {}
    UState(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
           UState* InSuperState);

    void Serialize(FArchive& Ar) override;
    void Link(FArchive& Ar, UBOOL Relink) override;

    uint64_t ProbeMask;        // bit n: the probe event of hard-coded name 300 + n is enabled
    uint64_t IgnoreMask;       // probe bits script may enable while the state is current
    uint32_t StateFlags;       // STATE_Auto
    uint16_t LabelTableOffset; // in Script, NO_OFFSET16 for none
    // Every function and state visible here, by the low 8 bits of the name index.
    UField* FunctionHash[FUNCTION_HASH_SIZE];
};

// One element of a replicated property.
struct FRepRecord
{
    UProperty* Property;
    int32_t Index;
};

// Stored and loaded with a class, not otherwise used.
struct FClassDependency
{
    UClass* Class = nullptr;
    uint32_t Word1 = 0;
    uint32_t Word2 = 0;
};

FArchive& operator<<(FArchive& Ar, FClassDependency& Dependency);

class UClass : public UState
{
    DECLARE_CLASS(UClass, UState)

public:
    UClass();
    // A compiled-in class: a static object, waiting for registration.
    UClass(ENativeConstructor, uint32_t InSize, uint32_t InClassFlags, UClass* InSuperClass, UClass* InWithinClass,
           const FGuid& InGuid, const char* InNameText, const char* InPackageName, const char* InConfigName,
           uint32_t InFlags, FClassConstructor InClassConstructor, FStaticConstructor InStaticConstructor);

    void Destroy() override;
    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
    void Register() override;
    const char* GetCppName() override;
    void Link(FArchive& Ar, UBOOL Relink) override;
    void Bind() override;

    UClass* GetSuperClass() const { return static_cast<UClass*>(SuperField); }
    UBOOL IsChildOf(const UClass* SomeBase) const;
    // The defaults block, which is laid out like an object of the class.
    UObject* GetDefaultObject() { return reinterpret_cast<UObject*>(Defaults.GetData()); }

    uint32_t ClassFlags;
    int32_t ClassUnique;                   // counter for generated object names
    FGuid ClassGuid;
    UClass* ClassWithin;                   // class every object of this class must lie inside
    FName ClassConfigName;                 // base name of the class's ini file
    TArray<FRepRecord> ClassReps;
    TArray<UField*> NetFields;
    TArray<FClassDependency> Dependencies;
    TArray<FName> PackageImports;
    TArray<uint8_t> Defaults;              // the default object
    FClassConstructor ClassConstructor;    // builds an object of the class in place
    FStaticConstructor ClassStaticConstructor;
    FString DefaultPropText;               // always empty here
    const char* ConfigNameText;            // a compiled-in class's config name until it registers
    int32_t NativeSize;                    // compiled size of a compiled-in class, else 0
    // Script lays a derived record out from 2432; g++ would use these bytes for it.
    uint32_t TailPadding;
};

// The default object of a class, asserting that the defaults block has the class's layout
// ("Defaults.Num()==GetPropertiesSize()", fatal).
UObject* CheckedDefaultObject(UClass* Class);

class UFunction : public UStruct
{
    DECLARE_CLASS(UFunction, UStruct)

public:
    UFunction() {}

    void Serialize(FArchive& Ar) override;
    UBOOL PacksBools() override;
    UStruct* GetSuperStruct() override;
    // Func: the script executor, the native of iNative, or the native exported by name.
    void Bind() override;

    uint32_t FunctionFlags;
    uint16_t iNative;           // native number, 0 for none
    uint16_t RepOffset;         // the replication condition in the owning class's Script
    uint8_t OperPrecedence;
    uint8_t NumParms;           // parameters, return value included
    uint16_t ParmsSize;         // bytes of the parameter block
    uint16_t ReturnValueOffset; // NO_OFFSET16 without a return value
    FNativeHandler Func;        // set by Bind
};

class UConst : public UField
{
    DECLARE_CLASS(UConst, UField)

public:
    UConst() {}

    void Serialize(FArchive& Ar) override;

    FString Value; // the constant as text
};

class UEnum : public UField
{
    DECLARE_CLASS(UEnum, UField)

public:
    UEnum() {}

    void Serialize(FArchive& Ar) override;

    TArray<FName> Names; // a name's value is its index
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UField, SuperField, 72);
VO_ASSERT_OFFSET(UField, Next, 80);
VO_ASSERT_OFFSET(UField, FieldHashNext, 88);
static_assert(sizeof(UField) == 96);

VO_ASSERT_OFFSET(UStruct, ScriptText, 96);
VO_ASSERT_OFFSET(UStruct, Children, 104);
VO_ASSERT_OFFSET(UStruct, PropertiesSize, 112);
VO_ASSERT_OFFSET(UStruct, FriendlyName, 116);
VO_ASSERT_OFFSET(UStruct, Script, 120);
VO_ASSERT_OFFSET(UStruct, TextPos, 136);
VO_ASSERT_OFFSET(UStruct, Line, 140);
VO_ASSERT_OFFSET(UStruct, MinAlignment, 144);
VO_ASSERT_OFFSET(UStruct, RefLink, 152);
VO_ASSERT_OFFSET(UStruct, StructLink, 160);
VO_ASSERT_OFFSET(UStruct, PropertyLink, 168);
VO_ASSERT_OFFSET(UStruct, ConfigLink, 176);
VO_ASSERT_OFFSET(UStruct, ConstructorLink, 184);
static_assert(sizeof(UStruct) == 192);

VO_ASSERT_OFFSET(UState, ProbeMask, 192);
VO_ASSERT_OFFSET(UState, IgnoreMask, 200);
VO_ASSERT_OFFSET(UState, StateFlags, 208);
VO_ASSERT_OFFSET(UState, LabelTableOffset, 212);
VO_ASSERT_OFFSET(UState, FunctionHash, 216);
static_assert(sizeof(UState) == 2264);

VO_ASSERT_OFFSET(UClass, ClassFlags, 2264);
VO_ASSERT_OFFSET(UClass, ClassUnique, 2268);
VO_ASSERT_OFFSET(UClass, ClassGuid, 2272);
VO_ASSERT_OFFSET(UClass, ClassWithin, 2288);
VO_ASSERT_OFFSET(UClass, ClassConfigName, 2296);
VO_ASSERT_OFFSET(UClass, ClassReps, 2304);
VO_ASSERT_OFFSET(UClass, NetFields, 2320);
VO_ASSERT_OFFSET(UClass, Dependencies, 2336);
VO_ASSERT_OFFSET(UClass, PackageImports, 2352);
VO_ASSERT_OFFSET(UClass, Defaults, 2368);
VO_ASSERT_OFFSET(UClass, ClassConstructor, 2384);
VO_ASSERT_OFFSET(UClass, ClassStaticConstructor, 2392);
VO_ASSERT_OFFSET(UClass, DefaultPropText, 2400);
VO_ASSERT_OFFSET(UClass, ConfigNameText, 2416);
VO_ASSERT_OFFSET(UClass, NativeSize, 2424);
static_assert(sizeof(UClass) == 2432);

VO_ASSERT_OFFSET(UFunction, FunctionFlags, 192);
VO_ASSERT_OFFSET(UFunction, iNative, 196);
VO_ASSERT_OFFSET(UFunction, RepOffset, 198);
VO_ASSERT_OFFSET(UFunction, OperPrecedence, 200);
VO_ASSERT_OFFSET(UFunction, NumParms, 201);
VO_ASSERT_OFFSET(UFunction, ParmsSize, 202);
VO_ASSERT_OFFSET(UFunction, ReturnValueOffset, 204);
VO_ASSERT_OFFSET(UFunction, Func, 208);
static_assert(sizeof(UFunction) == 216);

VO_ASSERT_OFFSET(UConst, Value, 96);
static_assert(sizeof(UConst) == 112);
VO_ASSERT_OFFSET(UEnum, Names, 96);
static_assert(sizeof(UEnum) == 112);
#pragma GCC diagnostic pop
