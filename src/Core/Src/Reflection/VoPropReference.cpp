// The check of what outside data puts into an object or class property. Code that reads the
// property trusts its class: a member access reads the referenced object as one of
// PropertyClass, a class property's value is used as a class of MetaClass. A package, a peer or
// a line of text can name any object, so every reference they give passes here, and one of
// another kind becomes None.
#include "VoProp.h"

#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"

namespace
{
// What the property wants, for the warning: "an object of class X", "a class derived from X".
const char* DescribeWanted(UObjectProperty* Property, char* Text)
{
    if (const UClassProperty* ClassProperty = Cast<UClassProperty>(Property))
        appSprintf(Text, "a class derived from %s", ClassProperty->MetaClass->GetName());
    else
        appSprintf(Text, "an object of class %s",
                   Property->PropertyClass ? Property->PropertyClass->GetName() : "None");
    return Text;
}

[[gnu::cold]] [[gnu::noinline]] void WarnWrongReference(UObjectProperty* Property, const UObject* Object,
                                                        const char* Source)
{
    char PropertyName[1024];
    char ObjectName[1024];
    char Wanted[1024];
    GLog->Logf(NAME_Warning, "%s: %s holds %s of class %s, where %s belongs; it is None", Source,
               Property->GetPathText(nullptr, PropertyName, sizeof(PropertyName)),
               Object->GetPathText(nullptr, ObjectName, sizeof(ObjectName)), Object->GetClass()->GetName(),
               DescribeWanted(Property, Wanted));
}

// Where loaded data comes from: the package and the export its reader reads.
[[gnu::cold]] const char* DescribeLoadSource(FArchive& Ar, char* Text)
{
    const ULinkerLoad* Linker = Ar.GetPackageReader();
    const UObject* Export = Linker ? appExportBeingRead() : nullptr;
    if (!Linker)
        appSprintf(Text, "Loaded data");
    else if (!Export)
        appSprintf(Text, "Package %s", Linker->LinkerRoot->GetName());
    else
    {
        char ExportName[1024];
        appSprintf(Text, "Package %s, %s", Linker->LinkerRoot->GetName(),
                   Export->GetPathText(Linker->LinkerRoot, ExportName, sizeof(ExportName)));
    }
    return Text;
}
}

UBOOL UObjectProperty::Accepts(const UObject* Object)
{
    if (!Object)
        return 1;
    // A class property's value is used as a class whatever PropertyClass a package gave it.
    if (const UClassProperty* ClassProperty = Cast<UClassProperty>(this))
        return Object->GetClass() == UClass::StaticClass() &&
               static_cast<const UClass*>(Object)->IsChildOf(ClassProperty->MetaClass);
    return Object->IsA(PropertyClass);
}

void UObjectProperty::CheckReference(UObject*& Value, const char* Source)
{
    if (!Accepts(Value))
    {
        WarnWrongReference(this, Value, Source);
        Value = nullptr;
    }
}

void UObjectProperty::CheckLoadedReference(FArchive& Ar, UObject*& Value)
{
    if (!Accepts(Value))
    {
        char Source[1024];
        WarnWrongReference(this, Value, DescribeLoadSource(Ar, Source));
        Value = nullptr;
    }
}
