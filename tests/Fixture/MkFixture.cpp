// mkfixture: writes the script packages of the tests, Core.u, Engine.u and TestGame.u, with the
// program's own package writer, from the schemas of the registered native classes.
//
//   mkfixture <System folder>
//
// The Core starts in a temporary folder; script data is built onto the registered classes and
// linked, so the linker's layout check runs on every class before anything is written.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "FMallocAnsi.h"
#include "VoClassRegistration.h"
#include "VoCmdLine.h"
#include "VoFixtureScript.h"
#include "VoPackage.h"
#include "VoTestGameClasses.h"

namespace
{
class FQuietLog : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

// A fatal error ends the tool with its text.
class FExitingError : public FOutputDeviceError
{
public:
    [[noreturn]] void Serialize(const char* V, FName) override
    {
        std::fprintf(stderr, "mkfixture: %s\n", V);
        std::fflush(stderr);
        std::_Exit(1);
    }
    void HandleError() override {}
};

[[noreturn]] void Usage(const char* Text)
{
    std::fprintf(stderr, "mkfixture: %s\nusage: mkfixture <System folder>\n", Text);
    std::exit(2);
}

// The object system over a configuration in a temporary folder.
class FCoreRun
{
public:
    FCoreRun()
    {
        GLog = &Log;
        GNull = &Log;
        GError = &Error;
        GFileManager = &FileManager;
        appStoreCmdLine("mkfixture");
        char Pattern[] = "/tmp/mkfixture.XXXXXX";
        if (!mkdtemp(Pattern))
            Usage("cannot make a temporary folder");
        Folder = Pattern;
        FName::StaticInit();
        Config.Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        GConfig = &Config;
        UObject::InitObjectSubsystem();
    }

    ~FCoreRun()
    {
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    std::filesystem::path Folder;

private:
    FQuietLog Log;
    FExitingError Error;
    FFileManagerStd FileManager;
    FConfigCacheIni Config;
};

void MarkForSave(UObject* Object)
{
    MakeSaveable(Object);
    Object->SetFlags(RF_ListMark);
}

void Save(UObject* Package, const std::filesystem::path& File)
{
    if (!UObject::SavePackage(Package, nullptr, RF_ListMark, File.c_str(), GError, nullptr))
        Usage(("cannot write " + File.string()).c_str());
    for (FObjectIterator It; It; ++It)
        It->ClearFlags(RF_ListMark);
}

void WriteCore(const std::filesystem::path& System)
{
    FFixtureScript Script(UObject::StaticClass()->GetOuter());
    BuildCoreStructs(Script);
    BuildObjectProperties(Script);
    Script.Link(UObject::StaticClass());
    MarkForSave(UObject::StaticClass());
    Save(UObject::StaticClass()->GetOuter(), System / "Core.u");
}

// The layout that the native classes give, for an independent reader to compare with the
// packages: each class's native size, each property's offset (a bool's word and mask), and
// every script slot size record.
void WriteLayout(const std::filesystem::path& File)
{
    std::FILE* Out = std::fopen(File.c_str(), "w");
    if (!Out)
        Usage(("cannot write " + File.string()).c_str());
    std::vector<FClassSchema> Schemas(GEngineClassSchemas, GEngineClassSchemas + GEngineClassCount);
    Schemas.insert(Schemas.end(), {VO_TESTGAME_CLASSES(VO_CLASS_SCHEMA_ENTRY)});
    for (const FClassSchema& Schema : Schemas)
    {
        const char* Name = Schema.StaticClass()->GetName();
        std::fprintf(Out, "size %s %d\n", Name, Schema.NativeSize);
        for (int32_t j = 0; j < Schema.Count; j++)
        {
            const FPropertySchema& Property = Schema.Properties[j];
            if (Property.Kind == EScriptKind::Bool)
            {
                const FBoolBit Bit = BoolBit(Schema, Property);
                std::fprintf(Out, "bool %s %s %d %u\n", Name, Property.Name, Bit.Offset, Bit.Mask);
            }
            else
                std::fprintf(Out, "prop %s %s %u\n", Name, Property.Name, Property.Offset);
        }
    }
    for (const FScriptSlotSize* Slot = GScriptSlotSizes; Slot; Slot = Slot->Next)
        std::fprintf(Out, "slot %s %s %d %d\n", Slot->ClassName, Slot->PropertyName, Slot->Size, Slot->Alignment);
    std::fclose(Out);
}

void WriteEngine(const std::filesystem::path& System)
{
    UPackage* Engine = UObject::FindOrCreatePackage(nullptr, GEnginePackage);
    FFixtureScript Script(Engine);
    for (int32_t i = 0; i < GEngineStructCount; i++)
        Script.Struct(GEngineStructSchemas[i].Owner(), GEngineStructSchemas[i].Name, *GEngineStructSchemas[i].Schema);
    for (int32_t i = 0; i < GEngineClassCount; i++)
        MarkForSave(Script.Class(GEngineClassSchemas[i]));
    Save(Engine, System / "Engine.u");
}

template<class T> T& DefaultOf(UClass* Class, const char* Name)
{
    UProperty* Property = Class->FindPropertyByName(Name);
    return *reinterpret_cast<T*>(Class->Defaults.GetData() + Property->Offset);
}

// The enumeration of TestLayout's Mode.
void BuildModeEnum(UClass* Layout)
{
    auto* Modes = static_cast<UEnum*>(
        UObject::ConstructObject(UEnum::StaticClass(), Layout, FName("ETestMode"), RF_Public, nullptr, GError));
    for (const char* Name : {"Off", "On", "Blink"})
        Modes->Names.AddItem(FName(Name));
    Modes->Next = Layout->Children;
    Layout->Children = Modes;
    static_cast<UByteProperty*>(Layout->FindPropertyByName("Mode"))->Enum = Modes;
}

void BuildFunctions(FFixtureScript& Script)
{
#define VO_FIXTURE_FUNCTION(TClass, Name, Number, Flags, TParms)                                               \
    {                                                                                                          \
        UFunction* Function = Script.Builder.Function(TClass::StaticClass(), #Name, Flags, Number);            \
        Script.Properties(Function, MakeStructSchema<TParms>());                                               \
        FScriptAssembler Code;                                                                                 \
        if (!((Flags) & FUNC_Native))                                                                          \
            Code.Return().Nothing();                                                                           \
        Script.Builder.Finish(Function, Code);                                                                 \
    }
    VO_TESTGAME_FUNCTIONS(VO_FIXTURE_FUNCTION)
#undef VO_FIXTURE_FUNCTION
}

void BuildTestClass(FFixtureScript& Script, const FClassSchema& Schema)
{
    UClass* Class = Schema.StaticClass();
    Script.Properties(Class, Schema);
    if (Class == UTestLayout::StaticClass())
    {
        BuildModeEnum(Class);
        BuildFunctions(Script);
    }
    Script.Link(Class);
    MarkForSave(Class);
}

void WriteTestGame(const std::filesystem::path& System)
{
    UPackage* TestGame = UObject::FindOrCreatePackage(nullptr, GTestGamePackage);
    FFixtureScript Script(TestGame);
#define VO_FIXTURE_TEST_CLASS(TClass, ...) BuildTestClass(Script, MakeClassSchema<TClass>());
    VO_TESTGAME_CLASSES(VO_FIXTURE_TEST_CLASS)
#undef VO_FIXTURE_TEST_CLASS
    UClass* Layout = UTestLayout::StaticClass();
    DefaultOf<int32_t>(Layout, "Count") = 7;
    DefaultOf<float>(Layout, "Scale") = 1.5f;
    DefaultOf<FString>(Layout, "Text") = "seven";
    DefaultOf<FName>(Layout, "Label") = FName("Seventh");
    DefaultOf<uint8_t>(Layout, "Mode") = 2;

    // A class that script declares without native code: no slot record widens its ints.
    UClass* Plain = Script.Builder.Class("TestPlain");
    Script.Builder.Property<UIntProperty>(Plain, "Pair", 0, 2);
    Script.Link(Plain);
    MarkForSave(Plain);
    Save(TestGame, System / "TestGame.u");
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
        Usage("wrong arguments");
    const std::filesystem::path System = std::filesystem::absolute(argv[1]);
    std::error_code Error;
    std::filesystem::create_directories(System, Error);
    // The plain allocator, as in the test programs.
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    FCoreRun Run;
    WriteCore(System);
    WriteEngine(System);
    WriteTestGame(System);
    WriteLayout(System.parent_path() / "Layout.txt");
    return 0;
}
