// Fields, structures, constants and enumerations.
#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"
#include "Script/VoScriptCode.h"
#include "VoClass.h"
#include "VoProp.h"
#include "VoScript.h"
#include "VoReferenceLayout.h"

UField::UField(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
               UField* InSuperField)
    : UObject(EC_NativeConstructor, InClass, InName, InPackageName, InFlags)
    , SuperField(InSuperField)
    , Next(nullptr)
    , FieldHashNext(nullptr)
{
}

namespace
{
// A structure's super from its data is checked before it is stored: reading the next field may
// create and bind a class, whose name lookup walks the supers of what it derives from.
void LoadSuperField(UField* Field, FArchive& Ar)
{
    UField* Loaded = nullptr;
    Ar << Loaded;
    auto* Struct = Cast<UStruct>(Field);
    if (Struct && !IsSuperOfKind(Struct, Loaded))
        appThrowCorruptObject(Field, "its super %s is no %s", Loaded->GetPathText(), Field->GetClass()->GetName());
    Field->SuperField = Loaded;
    if (Struct && !SupersEnd(Struct))
    {
        Field->SuperField = nullptr;
        appThrowCorruptObject(Field, "its supers form a cycle");
    }
}
}

void UField::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    if (Ar.IsLoading())
        LoadSuperField(this, Ar);
    else
        Ar << SuperField;
    Ar << Next;
    if (Ar.IsLoading())
        FieldHashNext = nullptr;
}

void UField::PostLoad()
{
    Super::PostLoad();
    Bind();
}

void UField::Register()
{
    Super::Register();
    if (SuperField)
        SuperField->RouteRegister();
}

void UField::AddCppProperty(UProperty*)
{
    appErrorf("UField::AddCppProperty");
}

UBOOL UField::PacksBools()
{
    return 1;
}

void UField::Bind()
{
}

UClass* UField::OwningClass()
{
    for (UObject* Object = this; Object; Object = Object->GetOuter())
    {
        if (Object->GetClass() == UClass::StaticClass())
            return static_cast<UClass*>(Object);
    }
    return nullptr;
}

int32_t UField::GetPropertiesSize()
{
    return 0;
}

UStruct::UStruct(UStruct* InSuperStruct)
{
    PropertiesSize = InSuperStruct ? InSuperStruct->GetPropertiesSize() : 0;
    MinAlignment = InSuperStruct ? InSuperStruct->MinAlignment : 1;
    FriendlyName = GetFName();
    SuperField = InSuperStruct;
}

UStruct::UStruct(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
                 UStruct* InSuperStruct)
    : UField(EC_NativeConstructor, InClass, InName, InPackageName, InFlags, InSuperStruct)
    , ScriptText(nullptr)
    , Children(nullptr)
    , PropertiesSize(0)
    , FriendlyName(NAME_None)
    , TextPos(0)
    , Line(0)
    , MinAlignment(1)
    , RefLink(nullptr)
    , StructLink(nullptr)
    , PropertyLink(nullptr)
    , ConfigLink(nullptr)
    , ConstructorLink(nullptr)
{
}

void UStruct::Destroy()
{
    Script.Empty();
    ScriptCodeChanged();
    // Its memory may come back as another structure, which must not inherit its list.
    ForgetReferenceLayouts();
    Super::Destroy();
}

// Every call reserves a function's block of parameters and locals on the machine stack, and
// a structure's member expression a copy of the whole structure, so a damaged package must
// not declare one that would overflow it. Classes and states lay out objects, not blocks. A
// negative size comes from arithmetic that overflowed on the way.
static void CheckStackBlockSize(UStruct& Struct, FArchive& Ar)
{
    const bool IsFunction = Struct.IsA(UFunction::StaticClass());
    if (!IsFunction && Struct.GetClass() != UStruct::StaticClass())
        return;
    if (Struct.PropertiesSize < 0 || Struct.PropertiesSize > SCRIPT_MAX_LOCALS_SIZE)
        appRefuseObjectData(&Struct, Ar, "%s take %i bytes, more than the %i allowed",
                            IsFunction ? "parameters and locals" : "members", Struct.PropertiesSize,
                            SCRIPT_MAX_LOCALS_SIZE);
}

void UStruct::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << ScriptText << Children;
    Ar << FriendlyName;
    if (FriendlyName == NAME_None && Ar.IsLoading())
        appThrowCorruptObject(this, "its friendly name is None");
    // A struct whose load stopped before its name was read has none, and the collector still
    // walks it; only a file must never get a struct without one.
    check(FriendlyName!=NAME_None || !Ar.IsSaving());
    Ar << Line << TextPos;
    int32_t ScriptSize = Script.Num();
    Ar << ScriptSize;
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(ScriptSize, 1))
            ScriptSize = 0;
        Script.Empty();
        Script.AddZeroed(ScriptSize);
    }
    int32_t iCode = 0;
    try
    {
        while (iCode < ScriptSize)
            SerializeScriptToken(iCode, Ar);
    }
    catch (...)
    {
        // A load that fails within the code (an operand naming an object that cannot be
        // made) must not leave the code half read: the collector walks a struct's code again.
        if (Ar.IsLoading())
            Script.Empty();
        throw;
    }
    if (iCode != ScriptSize && Ar.IsLoading())
        appThrowCorruptObject(this, "Script serialization mismatch: Got %i, expected %i", iCode, ScriptSize);
    if (iCode != ScriptSize)
        appErrorf("Script serialization mismatch: Got %i, expected %i", iCode, ScriptSize);
    if (Ar.IsLoading())
    {
        ScriptCodeChanged();
        Link(Ar, 1);
        CheckStackBlockSize(*this, Ar);
    }
}

void UStruct::Register()
{
    Super::Register();
    FriendlyName = GetFName();
}

void UStruct::AddCppProperty(UProperty* Property)
{
    Property->Next = Children;
    Children = Property;
}

int32_t UStruct::GetPropertiesSize()
{
    return PropertiesSize;
}

UStruct* UStruct::GetSuperStruct()
{
    return static_cast<UStruct*>(SuperField);
}

namespace
{
// Clears the references of an object property's elements to objects being deleted; the
// editor also records the change on each such object.
void ClearDeletedElements(UObjectProperty* Property, uint8_t* Data, UBOOL RecordChanges)
{
    UObject** LinkedObjects = reinterpret_cast<UObject**>(Data + Property->Offset);
    for (int32_t k = 0; k < Property->ArrayDim; k++)
    {
        if (!LinkedObjects[k])
            continue;
        check(LinkedObjects[k]->IsValid());
        if (LinkedObjects[k]->IsBeingDeleted())
        {
            if (RecordChanges)
                LinkedObjects[k]->RecordChange();
            LinkedObjects[k] = nullptr;
        }
    }
}

void ClearDeletedInStructs(UStructProperty* Property, uint8_t* Data)
{
    for (int32_t i = 0; i < Property->ArrayDim; i++)
        Property->Struct->ClearDeletedReferences(Data + Property->Offset + i * Property->ElementSize);
}
}

void UStruct::ClearDeletedReferences(uint8_t* Data)
{
    if (!GIsEditor)
    {
        for (UObjectProperty* Property = RefLink; Property; Property = Property->NextReference)
            ClearDeletedElements(Property, Data, 0);
        for (UStructProperty* Property = StructLink; Property; Property = Property->NextStruct)
            ClearDeletedInStructs(Property, Data);
        return;
    }
    // The editor walks the fields themselves: its structures may not be linked.
    for (UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            if (UObjectProperty* Property = Cast<UObjectProperty>(Field))
                ClearDeletedElements(Property, Data, 1);
            else if (Field->GetClass() == UStructProperty::StaticClass())
                ClearDeletedInStructs(static_cast<UStructProperty*>(Field), Data);
        }
    }
}

const char* UStruct::GetCppName()
{
    char* Result = appStaticString1024();
    appSprintf(Result, "F%s", GetName());
    return Result;
}

void UStruct::DestroyValues(uint8_t* Data)
{
    for (UProperty* Property = ConstructorLink; Property; Property = Property->ConstructorLinkNext)
        Property->DestroyValue(Data + Property->Offset);
}

UProperty* UStruct::FindPropertyByName(const char* PropertyName)
{
    for (UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            if (Property && appStricmp(Property->GetName(), PropertyName) == 0)
                return Property;
        }
    }
    return nullptr;
}

void UConst::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Value;
}

void UEnum::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Names;
}
