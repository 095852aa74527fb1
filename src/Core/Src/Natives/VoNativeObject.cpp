// Object natives of script: comparisons of objects and names, script logging, class tests,
// localised texts, a named property as text, configuration, enumerations and loading
// objects by name.
//
// "The object" is the context object the handler runs on; operands are evaluated in the
// frame's own context. Messages meant for the script's author go to the frame, which makes
// them script warnings with the object, function and code offset.
#include "VoNative.h"

#include "Config/VoLocalize.h"
#include "VoLinker.h"
#include "VoProp.h"
#include "VoSystemClass.h"

UObject* CheckedDefaultObject(UClass* Class)
{
    if (Class->Defaults.Num() != Class->GetPropertiesSize())
        appFailAssert("Defaults.Num()==GetPropertiesSize()", __FILE__, __LINE__);
    return Class->GetDefaultObject();
}

namespace
{
// Whether a debug filter drops a script log line: the line begins with one of the
// filters, byte for byte (an empty filter drops every line).
bool IsFilteredScriptLog(const FString& Line)
{
    if (!GSys)
        return false;
    for (int32_t i = 0; i < GSys->DebugFilters.Num(); i++)
    {
        const FString& Filter = GSys->DebugFilters(i);
        if (appStrncmp(*Line, *Filter, Filter.Len()) == 0)
            return true;
    }
    return false;
}

// The property that the object's own class declares under the name (without case), when it
// is public, and unless Writable excludes it, not const. Inherited properties are not
// searched: the first field of that name ends the search.
UProperty* FindTextProperty(UObject* Object, const char* Name, bool Writable)
{
    for (UField* Field = Object->GetClass()->Children; Field; Field = Field->Next)
    {
        if (appStricmp(Field->GetName(), Name) != 0)
            continue;
        UProperty* Property = Cast<UProperty>(Field);
        if (!Property || !(Property->GetFlags() & RF_Public) || (Writable && (Property->PropertyFlags & CPF_Const)))
            return nullptr;
        return Property;
    }
    return nullptr;
}
}

VO_OBJECT_NATIVE(EqualEqual_ObjectObject)
{
    P_GET_OBJECT(UObject, A);
    P_GET_OBJECT(UObject, B);
    P_FINISH;
    SetBoolResult(Result, A == B);
}

VO_OBJECT_NATIVE(NotEqual_ObjectObject)
{
    P_GET_OBJECT(UObject, A);
    P_GET_OBJECT(UObject, B);
    P_FINISH;
    SetBoolResult(Result, A != B);
}

VO_OBJECT_NATIVE(EqualEqual_NameName)
{
    P_GET_NAME(A);
    P_GET_NAME(B);
    P_FINISH;
    SetBoolResult(Result, A == B);
}

VO_OBJECT_NATIVE(NotEqual_NameName)
{
    P_GET_NAME(A);
    P_GET_NAME(B);
    P_FINISH;
    SetBoolResult(Result, A != B);
}

// A line under the tag (ScriptLog by default), unless a debug filter drops it; the object
// hears of the line either way.
VO_OBJECT_NATIVE(Log)
{
    P_GET_STR(Line);
    P_GET_NAME_OPTX(Tag, NAME_ScriptLog);
    P_FINISH;
    const bool Filtered = IsFilteredScriptLog(Line);
    Context->NoteScriptLog(*Line, Tag);
    if (!Filtered)
        GLog->Log(Tag, *Line);
}

// A script warning with the object, function and code offset; fatal under "STRICT".
VO_OBJECT_NATIVE(Warn)
{
    P_GET_STR(Line);
    P_FINISH;
    Stack.Logf("%s", *Line);
}

// Whether Parent is Child or one of its bases; None on either side is not.
VO_OBJECT_NATIVE(ClassIsChildOf)
{
    P_GET_OBJECT(UClass, Child);
    P_GET_OBJECT(UClass, Parent);
    P_FINISH;
    SetBoolResult(Result, Child && Parent && Child->IsChildOf(Parent));
}

// Whether the object's class or a base has the name; packages are not compared.
VO_OBJECT_NATIVE(IsA)
{
    P_GET_NAME(ClassName);
    P_FINISH;
    bool Found = false;
    for (const UClass* Class = Context->GetClass(); Class && !Found; Class = Class->GetSuperClass())
        Found = Class->GetFName() == ClassName;
    SetBoolResult(Result, Found);
}

// Not optional: a missing key logs and yields the placeholder text.
VO_OBJECT_NATIVE(Localize)
{
    P_GET_STR(Section);
    P_GET_STR(Key);
    P_GET_STR(Package);
    P_FINISH;
    *static_cast<FString*>(Result) = ::Localize(*Section, *Key, *Package);
}

// Element 0 of the named property as text (a string without quotes, a bool as the localised
// word), cut to 1023 characters; the empty string when no such property qualifies.
VO_OBJECT_NATIVE(GetPropertyText)
{
    P_GET_STR(PropertyName);
    P_FINISH;
    char Text[1024] = "";
    if (UProperty* Property = FindTextProperty(Context, *PropertyName, false))
    {
        const uint8_t* Data = reinterpret_cast<const uint8_t*>(Context);
        Property->ExportText(0, Text, sizeof(Text), Data, Data, PPF_Localized);
    }
    *static_cast<FString*>(Result) = Text;
}

// Imports the text into element 0 of the named property, unless it is const or not public.
VO_OBJECT_NATIVE(SetPropertyText)
{
    P_GET_STR(PropertyName);
    P_GET_STR(Value);
    P_FINISH;
    if (UProperty* Property = FindTextProperty(Context, *PropertyName, true))
        Property->ImportText(*Value, reinterpret_cast<uint8_t*>(Context) + Property->Offset, PPF_Localized);
}

VO_OBJECT_NATIVE(SaveConfig)
{
    P_FINISH;
    Context->SaveConfig(CPF_Config, nullptr);
}

VO_OBJECT_NATIVE(StaticSaveConfig)
{
    P_FINISH;
    CheckedDefaultObject(Context->GetClass())->SaveConfig(CPF_Config, nullptr);
}

VO_OBJECT_NATIVE(ResetConfig)
{
    P_FINISH;
    UObject::ResetConfig(Context->GetClass());
}

// Name i of an enumeration; None for any other object or an index out of range.
VO_OBJECT_NATIVE(GetEnum)
{
    P_GET_OBJECT(UObject, Object);
    P_GET_INT(Index);
    P_FINISH;
    const UEnum* Enum = Cast<UEnum>(Object);
    *static_cast<FName*>(Result) = Enum && Index >= 0 && Index < Enum->Names.Num() ? Enum->Names(Index)
                                                                                 : FName(NAME_None);
}

// Loads by path name. Never shown on the warning device; with MayFail nothing is logged
// either. A None class loads nothing (the loader requires a class) and gives None.
VO_OBJECT_NATIVE(DynamicLoadObject)
{
    P_GET_STR(Name);
    P_GET_OBJECT(UClass, Class);
    P_GET_UBOOL(MayFail);
    P_FINISH;
    const uint32_t LoadFlags = LOAD_NoWarnDevice | (MayFail ? LOAD_NoLog : 0);
    *static_cast<UObject**>(Result) =
        Class ? UObject::LoadObject(Class, nullptr, *Name, nullptr, LoadFlags, nullptr) : nullptr;
}
