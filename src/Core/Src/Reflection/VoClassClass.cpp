// States and classes.
#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"
#include "VoClass.h"

// Starts a compiled-in state with no probes, flags or functions, and with NO_OFFSET16 for a label
// table that does not exist.
UState::UState(ENativeConstructor, UClass* InClass, const char* InName, const char* InPackageName, uint32_t InFlags,
               UState* InSuperState)
    : UStruct(EC_NativeConstructor, InClass, InName, InPackageName, InFlags, InSuperState)
    , ProbeMask(0)
    , IgnoreMask(0)
    , StateFlags(0)
    , LabelTableOffset(NO_OFFSET16)
    , FunctionHash{}
{
}

void UState::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // This order is the layout in the package: LabelTableOffset comes before StateFlags, and
    // swapping them would misread existing files.
    Ar << ProbeMask << IgnoreMask << LabelTableOffset << StateFlags;
}

FArchive& operator<<(FArchive& Ar, FClassDependency& Dependency)
{
    return Ar << Dependency.Class << Dependency.Word1 << Dependency.Word2;
}

// ClassFlags, ClassConstructor and NativeSize are left as they are: AllocateObject restores
// them when a class replaces a compiled-in class of the same name.
UClass::UClass() : ClassWithin(UObject::StaticClass())
{
}

// The root class is passed itself as its super. That becomes null here, since the walks along the
// supers end only at null. The config name is kept as text until Register makes an FName of it;
// until then ClassConfigName is None.
UClass::UClass(ENativeConstructor, uint32_t InSize, uint32_t InClassFlags, UClass* InSuperClass,
               UClass* InWithinClass, const FGuid& InGuid, const char* InNameText, const char* InPackageName,
               const char* InConfigName, uint32_t InFlags, FClassConstructor InClassConstructor,
               FStaticConstructor InStaticConstructor)
    : UState(EC_NativeConstructor, UClass::StaticClass(), InNameText, InPackageName, InFlags,
             InSuperClass == this ? nullptr : InSuperClass)
    , ClassFlags(InClassFlags | CLASS_CompiledIn)
    , ClassUnique(0)
    , ClassGuid(InGuid)
    , ClassWithin(InWithinClass)
    , ClassConfigName(NAME_None)
    , ClassConstructor(InClassConstructor)
    , ClassStaticConstructor(InStaticConstructor)
    , ConfigNameText(InConfigName)
    , NativeSize(static_cast<int32_t>(InSize))
{
    PropertiesSize = static_cast<int32_t>(InSize);
    MinAlignment = 8;
}

void UClass::Destroy()
{
    NetFields.Empty();
    Dependencies.Empty();
    PackageImports.Empty();
    // The values are destroyed while their block still exists, as DestroyValues finds each one by
    // its property's offset. A class that was never laid out has no block and skips this.
    if (Defaults.Num())
        DestroyValues(Defaults.GetData());
    Defaults.Empty();
    DefaultPropText.Empty();
    Script.Empty();
    UObject::Destroy();
}

// Loading builds the default object anew, saving writes it as tagged values against the super, and
// other archives visit the values untagged. The fields before that are common to all three, and
// their order is the package format.
void UClass::Serialize(FArchive& Ar)
{
    // A loaded class was bound to the super its export names, and took its constructor from
    // it; the object's own data names the super its layout follows. Were they to differ, the
    // constructor would build objects larger than the class allocates.
    const UField* BoundSuper = SuperField;
    // This also reads the fields and links them, so the size of the properties is known before
    // Defaults is allocated below.
    Super::Serialize(Ar);
    if (Ar.IsLoading() && BoundSuper && SuperField != BoundSuper)
        appThrowCorruptObject(this, "its super %s is not %s, the super its export names",
                              SuperField ? SuperField->GetPathText() : "None", BoundSuper->GetPathText());
    // Packages up to version 61 hold one more integer here. It is read only to keep the position
    // right, and such classes get their flags set instead.
    if (Ar.PackageVersion <= 61)
    {
        int32_t Dropped = 0;
        Ar << Dropped;
        if (Ar.IsLoading())
            SetFlags(RF_Public | RF_EditorKeep);
    }
    Ar << ClassFlags << ClassGuid.A << ClassGuid.B << ClassGuid.C << ClassGuid.D;
    Ar << Dependencies << PackageImports;
    // Versions from 62 on store both names. For older ones the config name is set here and
    // ClassWithin at the end of loading.
    if (Ar.PackageVersion >= 62)
        Ar << ClassWithin << ClassConfigName;
    else if (Ar.IsLoading())
        ClassConfigName = NAME_System;

    if (Ar.IsLoading())
    {
        // Without a super the properties would be laid out over the object's own header.
        if (!GetSuperClass() && this != UObject::StaticClass())
            appThrowCorruptObject(this, "a class without a super");
        if (GetPropertiesSize() < static_cast<int32_t>(sizeof(UObject)))
            appThrowCorruptObject(this, "the class is %i bytes, smaller than an object", GetPropertiesSize());
        if (!ClassWithin)
            appThrowCorruptObject(this, "a class within no class");
        // The super's values are the base that the tagged values below are read against, so it
        // must have finished loading.
        check(!GetSuperClass() || !(GetSuperClass()->GetFlags()&RF_NeedLoad));
        // The order decides which value wins: the zeroed block is initialized first, then overlaid
        // by the package's tagged values, then by the configuration and last by the localized
        // texts.
        Defaults.Empty(GetPropertiesSize());
        Defaults.AddZeroed(GetPropertiesSize());
        InitClassDefaults(Defaults.GetData(), this);
        SerializeTaggedValues(Ar, Defaults.GetData(), GetSuperClass());
        GetDefaultObject()->LoadConfig();
        GetDefaultObject()->LoadLocalizedValues();
        ClassUnique = 0;
        if (Ar.PackageVersion <= 61)
            ClassWithin = UObject::StaticClass();
    }
    else if (Ar.IsSaving())
    {
        check(Defaults.Num()==GetPropertiesSize());
        SerializeTaggedValues(Ar, Defaults.GetData(), GetSuperClass());
    }
    // A class still being built, not yet laid out, has no default values to visit: its
    // properties' offsets point into a block that does not exist yet.
    else if (Defaults.Num())
    {
        check(Defaults.Num()==GetPropertiesSize());
        Defaults.CountBytes(Ar);
        SerializeValuesUntagged(Ar, Defaults.GetData());
    }
}

// The super is routed through its own PostLoad as well, so loading a class also completes the
// classes it derives from.
void UClass::PostLoad()
{
    check(ClassWithin);
    Super::PostLoad();
    if (GetSuperClass())
        GetSuperClass()->RoutePostLoad();
}

// Does for a compiled-in class what loading does for one from a package. Super::Register comes
// first because it routes the super class through registration, and the flags taken from the super
// below must be final by then.
void UClass::Register()
{
    Super::Register();
    ClassConfigName = FName(ConfigNameText);
    ConfigNameText = nullptr;
    Defaults.Empty(GetPropertiesSize());
    Defaults.AddZeroed(GetPropertiesSize());
    InitClassDefaults(Defaults.GetData(), this);
    UClass* SuperClass = GetSuperClass();
    // A class that declares no static constructor of its own carries its super's pointer.
    // Comparing the two keeps that function from running again for the derived class.
    if (!SuperClass || ClassStaticConstructor != SuperClass->ClassStaticConstructor)
        ClassStaticConstructor(GetDefaultObject());
    if (SuperClass)
        ClassFlags |= SuperClass->ClassFlags & CLASS_Inherit;
    FArchive PlainArchive;
    // Properties get their places here, after the static constructor has had its chance to add
    // some and before the configuration is read into them. Nothing is loaded, so the archive is a
    // plain one.
    Link(PlainArchive, 0);
    GetDefaultObject()->LoadConfig();
    GetDefaultObject()->LoadLocalizedValues();
}

// The prefix is "A" for Actor and whatever derives from it, else "U": a class Pawn below Actor
// gives "APawn". The comparison ignores case.
const char* UClass::GetCppName()
{
    const char* Prefix = "U";
    for (const UClass* Base = this; Base; Base = Base->GetSuperClass())
    {
        if (appStricmp(Base->GetName(), "Actor") == 0)
            Prefix = "A";
    }
    char* Result = appStaticString1024();
    appSprintf(Result, "%s%s", Prefix, GetName());
    return Result;
}

// A class counts as a child of itself. The walk goes up one super at a time, so its cost grows
// with the depth of the class.
UBOOL UClass::IsChildOf(const UClass* SomeBase) const
{
    for (const UClass* Base = this; Base; Base = Base->GetSuperClass())
    {
        if (Base == SomeBase)
            return 1;
    }
    // Reached once the walk has passed the root: a null base matches every class, any other was
    // not found.
    return SomeBase == nullptr;
}
