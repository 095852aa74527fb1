// Factories and the import of objects from files.
#include "VoFactory.h"

#include <algorithm>

#include "Object/VoObjPrivate.h"
#include "VoFile.h"
#include "VoPackage.h"
#include "VoProp.h"
#include "VoTextBuffer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The build stops when a field moves from the offset stated here.
VO_ASSERT_OFFSET(UFactory, SupportedClass, 72);
VO_ASSERT_OFFSET(UFactory, ContextClass, 80);
VO_ASSERT_OFFSET(UFactory, Description, 88);
VO_ASSERT_OFFSET(UFactory, Formats, 136);
VO_ASSERT_OFFSET(UFactory, FactoryFlags, 152);
VO_ASSERT_OFFSET(UFactory, AutoPriority, 156);
// A class's default object carries the class object's table of operations, so its fields
// are reached by offset, never through a UFactory pointer.
constexpr size_t SUPPORTED_CLASS_OFFSET = __builtin_offsetof(UFactory, SupportedClass);
constexpr size_t FORMATS_OFFSET = __builtin_offsetof(UFactory, Formats);
constexpr size_t FACTORY_FLAGS_OFFSET = __builtin_offsetof(UFactory, FactoryFlags);
constexpr size_t AUTO_PRIORITY_OFFSET = __builtin_offsetof(UFactory, AutoPriority);
#pragma GCC diagnostic pop

namespace
{
constexpr int32_t PARM_VALUE_SIZE = 4096;

// Nothing checks T against the field, so it must be the type declared at that offset.
template<class T> T& DefaultField(UObject* DefaultObject, size_t Offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(DefaultObject) + Offset);
}

// A new object of every factory class whose default object supports exactly Class and
// takes part in the automatic choice, lowest AutoPriority first.
TArray<UFactory*> MakeAutomaticFactories(UClass* Class)
{
    TArray<UFactory*> Factories;
    for (TObjectIterator<UClass> It; It; ++It)
    {
        UClass* FactoryClass = *It;
        if (!FactoryClass->IsChildOf(UFactory::StaticClass()))
            continue;
        // The defaults block must have its full size before fields are read from it by offset.
        check(FactoryClass->Defaults.Num()==FactoryClass->GetPropertiesSize());
        UObject* Default = FactoryClass->GetDefaultObject();
        // A subclass of the wanted class does not count, and a negative AutoPriority keeps a
        // factory out of the choice.
        if (DefaultField<UClass*>(Default, SUPPORTED_CLASS_OFFSET) != Class
            || DefaultField<int32_t>(Default, AUTO_PRIORITY_OFFSET) < 0)
            continue;
        // The new objects belong to the caller, and ImportObjectFromFile deletes them after use.
        Factories.AddItem(static_cast<UFactory*>(UObject::ConstructObject(
            FactoryClass, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
    }
    // Equal priorities keep the order in which the classes were found: 10, 0, 10 becomes 0 and
    // then the two tens as they stood.
    std::stable_sort(Factories.GetData(), Factories.GetData() + Factories.Num(),
                     [](const UFactory* A, const UFactory* B) { return A->AutoPriority < B->AutoPriority; });
    return Factories;
}

// One factory's attempt, as its kind of input and the file name allow.
UObject* TryFactory(UFactory* Factory, UClass* Class, UObject* InOuter, FName Name, uint32_t Flags,
                    const char* Filename, UObject* Context, const char* Parms, FFeedbackContext* Warn)
{
    const bool CreateNew = Factory->FactoryFlags & FACTORY_CreateNew;
    const bool Text = Factory->FactoryFlags & FACTORY_Text;
    // A factory that creates anew runs only with an empty file name, the other kinds only with a
    // file. Filename itself must not be null.
    if (CreateNew != !*Filename)
        return nullptr;
    const char* Kind = CreateNew ? "FactoryCreateNew" : Text ? "FactoryCreateText" : "FactoryCreateBinary";
    GLog->Logf("%s: %s with %s (%i %i %s)", Kind, Class->GetName(), Factory->GetClass()->GetName(), CreateNew, Text,
               Filename);
    if (CreateNew)
    {
        Factory->ParseParms(Parms);
        return Factory->FactoryCreateNew(Class, InOuter, Name, Flags, Context, Warn);
    }
    if (Text)
    {
        FString Contents;
        if (!appLoadFileToString(Contents, Filename, GFileManager))
            return nullptr;
        // The parameters are applied after loading, so a file that cannot be read leaves the
        // factory's fields as they were.
        Factory->ParseParms(Parms);
        const char* Buffer = *Contents;
        // Buffer points into Contents, which dies on return, so the factory must not keep the
        // pointer. The text ends at its first zero character.
        return Factory->FactoryCreateText(Class, InOuter, Name, Flags, Context, appFileExtension(Filename), Buffer,
                                          Buffer + appStrlen(Buffer), Warn);
    }
    TArray<uint8_t> Bytes;
    if (!appLoadFileToArray(Bytes, Filename, GFileManager))
        return nullptr;
    // The added zero ends the data for code that reads it as a string, while the end pointer
    // leaves it out: a file of 10 bytes gives 11 in the array and an end at Buffer + 10. For an
    // empty file the end equals Buffer.
    Bytes.AddItem(0);
    Factory->ParseParms(Parms);
    const uint8_t* Buffer = Bytes.GetData();
    return Factory->FactoryCreateBinary(Class, InOuter, Name, Flags, Context, appFileExtension(Filename), Buffer,
                                        Bytes.GetData() + Bytes.Num() - 1, Warn);
}
}

void DeclareFormatsProperty(UClass* Class, int32_t Offset)
{
    auto* Formats = DeclareCppProperty<UArrayProperty>(Class, FName("Formats"), Offset, "", 0);
    // The string property is declared inside the array property and describes one element, hence
    // offset 0.
    DeclareCppProperty<UStrProperty>(Formats, FName("StrProperty0"), 0, "", 0);
}

void UFactory::StaticConstructor(UObject* DefaultObject)
{
    DeclareFormatsProperty(DefaultObject->GetClass(), FORMATS_OFFSET);
}

void UFactory::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Only an archive that neither loads nor saves, such as one that gathers references, is shown
    // the two classes here.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        Ar << SupportedClass << ContextClass;
}

// The three base versions create nothing. A subclass overrides the one that its FactoryFlags
// select in TryFactory, and a null result lets the import try the next factory.
UObject* UFactory::FactoryCreateText(UClass*, UObject*, FName, uint32_t, UObject*, const char*, const char*&,
                                     const char*, FFeedbackContext*)
{
    return nullptr;
}

UObject* UFactory::FactoryCreateBinary(UClass*, UObject*, FName, uint32_t, UObject*, const char*, const uint8_t*&,
                                       const uint8_t*, FFeedbackContext*)
{
    return nullptr;
}

UObject* UFactory::FactoryCreateNew(UClass*, UObject*, FName, uint32_t, UObject*, FFeedbackContext*)
{
    return nullptr;
}

// Sets this factory's properties from text of the form Name=Value, looking up each property's name
// in Parms. Properties that are not named, or all of them when Parms is null, keep their values.
void UFactory::ParseParms(const char* Parms)
{
    if (!Parms)
        return;
    FPropertyIterator It{GetClass(), GetClass()->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        // The properties UObject itself declares are left out, so an import's parameters cannot
        // overwrite them.
        if (Property->GetOuter() == UObject::StaticClass())
            continue;
        char Match[NAME_SIZE + 1];
        // The buffer has one character more than a name needs, for the equals sign.
        appSprintf(Match, "%s=", Property->GetName());
        char Value[PARM_VALUE_SIZE];
        if (Parse(Parms, Match, Value, sizeof(Value)))
            Property->ImportText(Value, reinterpret_cast<uint8_t*>(this) + Property->Offset, PPF_Localized);
    }
}

// Tries the given factory, or else the automatic ones in order of priority, until one returns an
// object. When none does, the result is null and a warning goes to Warn if there is one.
UObject* UFactory::ImportObjectFromFile(UClass* Class, UObject* InOuter, FName Name, uint32_t Flags,
                                        const char* Filename, UObject* Context, UFactory* InFactory,
                                        const char* Parms, FFeedbackContext* Warn)
{
    check(Class);
    TArray<UFactory*> Factories;
    if (InFactory)
    {
        // A given factory may make a subclass of Class, unlike the automatic ones, which must
        // match it exactly.
        check(InFactory->SupportedClass->IsChildOf(Class));
        Factories.AddItem(InFactory);
    }
    else
        Factories = MakeAutomaticFactories(Class);
    UObject* Result = nullptr;
    for (int32_t i = 0; i < Factories.Num() && !Result; i++)
    {
        Result = TryFactory(Factories(i), Class, InOuter, Name, Flags, Filename, Context, Parms, Warn);
        if (Result)
            check(Result->IsA(Class));
    }
    // Only the factories made here are deleted; one passed in stays the caller's.
    if (!InFactory)
    {
        for (int32_t i = 0; i < Factories.Num(); i++)
            delete Factories(i);
    }
    if (!Result && Warn)
        Warn->Log(LocalizeCoreError("NoFindImport", {Filename}));
    return Result;
}

// Writes into the class's default object, from which MakeAutomaticFactories reads the supported
// class.
void UTextBufferFactory::StaticConstructor(UObject* DefaultObject)
{
    DefaultField<UClass*>(DefaultObject, SUPPORTED_CLASS_OFFSET) = UTextBuffer::StaticClass();
    DefaultField<uint32_t>(DefaultObject, FACTORY_FLAGS_OFFSET) = FACTORY_Text;
    // Placement new on the array appends an element and constructs the string in it.
    new (DefaultField<TArray<FString>>(DefaultObject, FORMATS_OFFSET)) FString("txt;Text files");
}

UObject* UTextBufferFactory::FactoryCreateText(UClass*, UObject* InParent, FName Name, uint32_t Flags, UObject*,
                                               const char*, const char*& Buffer, const char*, FFeedbackContext*)
{
    // Allocation and construction are separate steps, and a failed allocation returns before
    // anything is constructed.
    UObject* Memory = AllocateObject(UTextBuffer::StaticClass(), InParent, Name, Flags, nullptr, GError);
    if (!Memory)
        return nullptr;
    UTextBuffer* Result = ConstructInPlace<UTextBuffer>(Memory);
    Result->Text = Buffer;
    return Result;
}
