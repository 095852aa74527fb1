// Linking: laying structures out, building their chains and function hashes and a class's
// replication tables, and checking a compiled-in class's layout against the script's.
// Binding: connecting a loaded class to its compiled-in constructor, and a function to the
// code that runs it (the script executor, a numbered native or a native exported by name).
#include <algorithm>
#include <cstdarg>
#include <map>
#include <unordered_set>
#include <vector>

#include "CoreGlobals.h"
#include "Script/VoScriptCode.h"
#include "Package/VoLinkerPrivate.h"
#include "VoReferenceLayout.h"
#include "VoCmdLine.h"
#include "VoNativeSignature.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoProp.h"
#include "VoRegistration.h"
#include "VoScript.h"

namespace
{
int32_t RoundUp(int32_t Value, int32_t Multiple)
{
    return (Value + Multiple - 1) / Multiple * Multiple;
}

// Calls Visit on every property of the structure and its supers, in field iteration order.
template<class TVisit> void ForEachProperty(UStruct* Struct, TVisit Visit)
{
    FPropertyIterator It{Struct, Struct->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
        Visit(static_cast<UProperty*>(It.Field));
}

// Where a placed property ends. Its element count and size are package data, so their
// product is taken wide and bounded before any block of that size can be asked for.
int32_t PropertyEnd(UStruct* Struct, UProperty* Property, FArchive& Ar)
{
    // A property of no elements would still be built, copied and destroyed at its offset, which
    // lies at the block's end.
    if (Property->ArrayDim < 1)
        appRefuseObjectData(Struct, Ar, "property %s has %i elements", Property->GetName(), Property->ArrayDim);
    const int64_t End = int64_t{Property->Offset} + int64_t{Property->ArrayDim} * Property->ElementSize;
    if (Property->ElementSize < 0 || End > PACKAGE_MAX_OBJECT_SIZE)
        appRefuseObjectData(Struct, Ar, "property %s of %i elements of %i bytes ends past the %i bytes allowed",
                            Property->GetName(), Property->ArrayDim, Property->ElementSize, PACKAGE_MAX_OBJECT_SIZE);
    return static_cast<int32_t>(End);
}

// Lays out the structure's own fields, read as they come. The chain of a loaded structure
// is package data: it ends at the first field of another outer (which is cut off, so that no
// walk of the structure's fields or chains ever reaches a field it did not lay out), and a
// field met twice is a load error, as is a chain of supers that comes back on itself.
void LayOutProperties(UStruct* Struct, FArchive& Ar)
{
    if (!SupersEnd(Struct))
        appThrowCorruptObject(Struct, "its supers form a cycle");
    Struct->PropertiesSize = 0;
    Struct->MinAlignment = 1;
    if (UStruct* SuperStruct = Struct->GetSuperStruct())
    {
        Ar.Preload(SuperStruct);
        Struct->PropertiesSize = RoundUp(SuperStruct->GetPropertiesSize(), 4);
        Struct->MinAlignment = std::max(Struct->MinAlignment, SuperStruct->MinAlignment);
    }
    std::unordered_set<const UField*> Seen;
    UProperty* Prev = nullptr;
    // The walk steps on from the field it read, not from the link it came by: reading a
    // damaged package's field can lay out this structure again inside, which may cut the
    // chain at that very link.
    UField* Field = nullptr;
    for (UField** Link = &Struct->Children; (Field = *Link) != nullptr; Link = &Field->Next)
    {
        if (!Seen.insert(Field).second)
            appThrowCorruptObject(Struct, "its fields form a cycle at %s", Field->GetName());
        Ar.Preload(Field);
        if (Field->GetOuter() != Struct)
        {
            *Link = nullptr;
            break;
        }
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property)
            continue;
        Property->Link(Ar, Prev);
        Struct->PropertiesSize = PropertyEnd(Struct, Property, Ar);
        Struct->MinAlignment = std::max(Struct->MinAlignment, Property->Alignment);
        Prev = Property;
    }
    Struct->PropertiesSize = RoundUp(Struct->PropertiesSize, std::max(Struct->MinAlignment, 4));
}

// Compiled-in classes keep their offsets: Link only sizes the properties and packs bools. A
// bool that follows another in the list but has a word of its own holds bit 0 of it.
void KeepCompiledOffsets(UStruct* Struct, FArchive& Ar)
{
    UProperty* Prev = nullptr;
    for (UField* Field = Struct->Children; Field; Field = Field->Next)
    {
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property || Property->GetOuter() != Struct)
            continue;
        const int32_t SavedOffset = Property->Offset;
        Property->Link(Ar, Prev);
        if (auto* Bool = Cast<UBoolProperty>(Property); Bool && Bool->Offset != SavedOffset)
            Bool->BitMask = 1;
        Property->Offset = SavedOffset;
        Prev = Property;
    }
}

// The end of a property's replication condition in its owning class's script. The offset is
// a package's: one outside the code, or a condition that runs past its end, is a load error.
int32_t ConditionEnd(UProperty* Property)
{
    UClass* Owner = Property->OwningClass();
    const int32_t End = Owner ? MeasureScriptExpression(Owner, Property->RepOffset) : INDEX_NONE;
    if (End == INDEX_NONE && Property->GetLinker())
        appThrowCorruptObject(Property, "its replication condition at %i lies outside the code of %s",
                              Property->RepOffset, Owner ? Owner->GetName() : "no class");
    if (End == INDEX_NONE)
        appErrorf("%s: replication condition at %i lies outside the code", Property->GetPathText(), Property->RepOffset);
    return End;
}

bool SameCondition(UProperty* A, int32_t EndA, UProperty* B, int32_t EndB)
{
    const int32_t Length = EndA - A->RepOffset;
    if (Length != EndB - B->RepOffset)
        return false;
    const uint8_t* CodeA = A->OwningClass()->Script.GetData() + A->RepOffset;
    const uint8_t* CodeB = B->OwningClass()->Script.GetData() + B->RepOffset;
    return appMemcmp(CodeA, CodeB, Length) == 0;
}

// Builds the reference, structure, constructor, config and property chains, and shares
// replication owners among properties with byte-identical conditions.
void BuildChains(UStruct* Struct)
{
    UObjectProperty** RefTail = &Struct->RefLink;
    UStructProperty** StructTail = &Struct->StructLink;
    UProperty** ConstructorTail = &Struct->ConstructorLink;
    UProperty** ConfigTail = &Struct->ConfigLink;
    UProperty** PropertyTail = &Struct->PropertyLink;
    std::map<UProperty*, int32_t> ConditionEnds;
    std::vector<UProperty*> Replicated;
    ForEachProperty(Struct, [&](UProperty* Property) {
        if (UObjectProperty* Reference = Cast<UObjectProperty>(Property))
        {
            *RefTail = Reference;
            RefTail = &Reference->NextReference;
        }
        if (UStructProperty* Value = Cast<UStructProperty>(Property))
        {
            *StructTail = Value;
            StructTail = &Value->NextStruct;
        }
    });
    ForEachProperty(Struct, [&](UProperty* Property) {
        if ((Property->PropertyFlags & CPF_Net) && !GIsEditor)
        {
            Property->RepOwner = Property;
            const int32_t End = ConditionEnd(Property);
            ConditionEnds[Property] = End;
            for (UProperty* Earlier : Replicated)
            {
                const auto Found = ConditionEnds.find(Earlier);
                check(Found != ConditionEnds.end());
                if (SameCondition(Earlier, Found->second, Property, End))
                    Earlier->RepOwner = Property->RepOwner;
            }
            Replicated.push_back(Property);
        }
        if (Property->PropertyFlags & CPF_NeedCtorLink)
        {
            *ConstructorTail = Property;
            ConstructorTail = &Property->ConstructorLinkNext;
        }
        if (Property->PropertyFlags & CPF_Config)
        {
            *ConfigTail = Property;
            ConfigTail = &Property->ConfigLinkNext;
        }
        *PropertyTail = Property;
        PropertyTail = &Property->PropertyLinkNext;
    });
    *RefTail = nullptr;
    *StructTail = nullptr;
    *ConstructorTail = nullptr;
    *ConfigTail = nullptr;
    *PropertyTail = nullptr;
}

// A copy of the super's hash, then own structures at the heads of their buckets.
void BuildFunctionHash(UState* State, UState* SuperState)
{
    for (int32_t i = 0; i < FUNCTION_HASH_SIZE; i++)
        State->FunctionHash[i] = SuperState ? SuperState->FunctionHash[i] : nullptr;
    for (UField* Field = State->Children; Field; Field = Field->Next)
    {
        if (!Cast<UStruct>(Field))
            continue;
        if (Field->GetOuter() != State)
            break;
        const int32_t Bucket = Field->GetFName().GetIndex() & (FUNCTION_HASH_SIZE - 1);
        Field->FieldHashNext = State->FunctionHash[Bucket];
        State->FunctionHash[Bucket] = Field;
    }
}

// A bool's stored tag keeps its value where other tags keep the element index, so a bool
// property of several elements could be saved as its first element only. Such a property is
// refused when its class or structure links, before any of its values can be lost; compiled
// (native) properties are never saved, and a function's locals neither. In a package this is
// a load error; a compiled-in class that declares one is the program's fault.
void RefuseBoolArrays(UStruct* Struct, FArchive& Ar)
{
    if (Struct->IsA(UFunction::StaticClass()))
        return;
    for (UField* Field = Struct->Children; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        if (Property && Property->GetClass() == UBoolProperty::StaticClass() && Property->ArrayDim > 1 &&
            !(Property->PropertyFlags & CPF_Native))
            appRefuseObjectData(Struct, Ar, "bool property %s has %i elements, but a package stores a bool only whole",
                                Property->GetName(), Property->ArrayDim);
    }
}

// A compiled-in class whose script layout disagrees with its compiled code: a load error
// where the layout came from its package's file, the program's own fault where it was made
// in memory.
[[noreturn]] void RefuseLayout(UClass* Class, const char* Fmt, ...) VO_PRINTF(2, 3);
void RefuseLayout(UClass* Class, const char* Fmt, ...)
{
    char Reason[512];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Reason, sizeof(Reason), Fmt, Args);
    va_end(Args);
    if (Class->GetLinker())
        appThrowCorruptObject(Class, "%s", Reason);
    appErrorf("Class %s: %s", Class->GetPathText(), Reason);
}

// Refused when script and compiled code disagree on the class's size or on an offset that
// the class's registered offset table names. Only a compiled-in class has a compiled layout:
// a package's own class may bear a compiled class's name (tables go by name) and owes its
// table nothing.
void CheckCompiledLayout(UClass* Class)
{
    if (Class->NativeSize == 0)
        return;
    if (Class->NativeSize != Class->PropertiesSize)
        RefuseLayout(Class, "script lays it out in %i bytes, C++ in %i", Class->PropertiesSize, Class->NativeSize);
    const FCppOffsetTable* Table = GCppOffsetTables;
    while (Table && appStricmp(Table->ClassName, Class->GetName()) != 0)
        Table = Table->Next;
    if (!Table)
        return;
    for (int32_t i = 0; i < Table->Count; i++)
    {
        const FCppOffsetEntry& Entry = Table->Entries[i];
        UProperty* Property = Class->FindPropertyByName(Entry.PropertyName);
        if (!Property || Property->GetOuter() != Class)
            RefuseLayout(Class, "script has no variable %s", Entry.PropertyName);
        const int32_t CompiledOffset = static_cast<int32_t>(static_cast<uint32_t>(Entry.Offset));
        if (Property->Offset != CompiledOffset)
            RefuseLayout(Class, "%s is at %i in script, %i in C++", Entry.PropertyName, Property->Offset,
                         CompiledOffset);
    }
}

int32_t ExportIndexOf(UField* Field)
{
    return Field->GetLinker() ? Field->GetLinkerIndex() : INDEX_NONE;
}

void BuildReplicationTables(UClass* Class)
{
    Class->NetFields.Empty();
    Class->ClassReps = Class->GetSuperClass() ? Class->GetSuperClass()->ClassReps : TArray<FRepRecord>();
    for (UStruct* Level = Class; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            if (Field->OwningClass() != Class)
                return;
            if (UProperty* Property = Cast<UProperty>(Field); Property && (Property->PropertyFlags & CPF_Net))
            {
                Class->NetFields.AddItem(Property);
                if (Property->GetOuter() == Class)
                {
                    Property->RepIndex = static_cast<uint16_t>(Class->ClassReps.Num());
                    for (int32_t i = 0; i < Property->ArrayDim; i++)
                        Class->ClassReps.AddItem(FRepRecord{Property, i});
                }
            }
            else if (UFunction* Function = Cast<UFunction>(Field);
                     Function && (Function->FunctionFlags & FUNC_Net) && !Function->SuperField)
                Class->NetFields.AddItem(Function);
        }
    }
}

void SortNetFields(UClass* Class)
{
    Class->NetFields.Shrink();
    UField** First = Class->NetFields.GetData();
    std::stable_sort(First, First + Class->NetFields.Num(), [](UField* A, UField* B) {
        const int32_t IndexA = ExportIndexOf(A);
        const int32_t IndexB = ExportIndexOf(B);
        return IndexA != INDEX_NONE && IndexB != INDEX_NONE && IndexA < IndexB;
    });
}

UPackage* PackageOf(UObject* Object)
{
    while (Object->GetOuter())
        Object = Object->GetOuter();
    return Cast<UPackage>(Object);
}
}

void UStruct::Link(FArchive& Ar, UBOOL Relink)
{
    if (Relink)
        LayOutProperties(this, Ar);
    else
        KeepCompiledOffsets(this, Ar);
    RefuseBoolArrays(this, Ar);
    BuildChains(this);
    // Translated code holds offsets and copy kinds of properties; reference lists hold offsets
    // and the lists of member structures, which this one may be.
    ScriptCodeChanged();
    ForgetReferenceLayouts();
}

void UState::Link(FArchive& Ar, UBOOL Relink)
{
    Super::Link(Ar, Relink);
    BuildFunctionHash(this, Cast<UState>(GetSuperStruct()));
}

void UClass::Link(FArchive& Ar, UBOOL Relink)
{
    Super::Link(Ar, Relink);
    if (Relink)
        CheckCompiledLayout(this);
    if (GIsEditor)
        return;
    BuildReplicationTables(this);
    SortNetFields(this);
}

namespace
{
// What a developer's run without binding (-nobind) leaves in place of a missing handler: a
// call of it is a script error, never a jump through nothing.
void UnboundNative(UObject*, FFrame& Stack, void*)
{
    Stack.Fatalf("a native function without a handler was called");
}

// A package's native function whose handler is not linked in is a load error: a class of the
// package's own has no natives, and a compiled-in class's file names one this program lacks.
// Only a developer's run without binding keeps a compiled-in class's function, unrunnable.
void BindLoadedWithoutHandler(UFunction* Function, UClass* Owner)
{
    if (!Owner->NativeSize || !ParseParam(appCmdLine(), "nobind"))
        appThrowCorruptObject(Function, "a native function without a handler");
    Function->Func = &UnboundNative;
}
}

void UClass::Bind()
{
    Super::Bind();
    if (GetLinker() && !GIsEditor && !GetSuperClass() && this != UObject::StaticClass())
        appThrowCorruptObject(this, "a class without a super");
    check(GIsEditor || GetSuperClass() || this==UObject::StaticClass());
    if (!ClassConstructor && (GetFlags() & RF_Native))
    {
        char Symbol[NAME_SIZE + 16];
        appSprintf(Symbol, "autoclass%s", GetCppName());
        UPackage* Package = PackageOf(this);
        UClass** ClassPtr = Package ? static_cast<UClass**>(FindNativeExport(Package, Symbol, 0)) : nullptr;
        // A package's class that takes the symbol of a compiled-in class it is not (another
        // outer, another object of the name) would be made with that class's constructor.
        if (ClassPtr && *ClassPtr != this && GetLinker())
            appThrowCorruptObject(this, "a native class whose symbol names %s", UObject::QualifiedNameOf(*ClassPtr));
        if (ClassPtr)
        {
            check(*ClassPtr);
            check(*ClassPtr==this);
            ClassConstructor = (*ClassPtr)->ClassConstructor;
        }
        else if (!GIsEditor && GetLinker())
            appThrowf("Can't bind to native class %s", GetPathText());
        else if (!GIsEditor)
            appErrorf("Can't bind to native class %s", GetPathText());
    }
    if (!ClassConstructor && GetSuperClass())
    {
        GetSuperClass()->Bind();
        ClassConstructor = GetSuperClass()->ClassConstructor;
    }
    check(GIsEditor || ClassConstructor);
}

void UFunction::Bind()
{
    Super::Bind();
    ScriptCodeChanged();
    const bool Loaded = GetLinker() != nullptr;
    if (!(FunctionFlags & FUNC_Native))
    {
        if (iNative != 0 && Loaded)
            appThrowCorruptObject(this, "a function of script with the native index %i", iNative);
        check(iNative==0);
        Func = &UObject::ExecScriptFunction;
        return;
    }
    if (iNative)
    {
        if ((iNative >= EX_Max || !GNatives[iNative]) && Loaded)
            appThrowCorruptObject(this, "no native has the index %i", iNative);
        check(iNative<EX_Max);
        check(GNatives[iNative]!=0);
        Func = GNatives[iNative];
        // A registered native's value is its entry's; only a declaration made in memory (a
        // test's or a tool's) that registers none tells what its own native yields.
        if (!Loaded && !FindNativeSignature(iNative))
            GStringNatives[iNative] = Cast<UStrProperty>(FindReturnParm(this)) != nullptr;
        return;
    }
    UClass* Owner = OwningClass();
    UPackage* Package = Owner ? PackageOf(Owner) : nullptr;
    if (!Package)
        return;
    char Symbol[NAME_SIZE * 2 + 16];
    appSprintf(Symbol, "int%sexec%s", Owner->GetCppName(), GetName());
    if (auto* Cell = static_cast<FNativeHandler*>(FindNativeExport(Package, Symbol, !Loaded)))
        Func = *Cell;
    else if (Loaded)
        BindLoadedWithoutHandler(this, Owner);
}
