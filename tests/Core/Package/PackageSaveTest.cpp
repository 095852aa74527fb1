#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "LoaderTestSupport.h"
#include "ScriptAssembler.h"
#include "VoCommandlet.h"
#include "VoFile.h"

namespace
{
std::string ToolPath()
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    const std::filesystem::path Folder =
        Tools ? std::filesystem::path(Tools) : std::filesystem::path(__FILE__).parent_path().parent_path() / "tools";
    return (Folder / "vopackage.py").string();
}

// What the independent package tool says of a file: "valid", or its faults and notes (a note
// tells why it could not decide whether the tables are ordered by use).
std::string CheckPackage(const std::string& Path)
{
    const std::string Output = RunTool("python3 '" + ToolPath() + "' check --use-order '" + Path + "' 2>&1");
    return Output.empty() ? "valid" : Output;
}

const char* const ExportNames = R"(" ".join(e["name"] for e in d["exports"]))";
// Imports used equally often may come in any order.
const char* const ImportNames = R"(" ".join(sorted(e["name"] for e in d["imports"])))";
const char* const NameTexts = R"(" ".join(n["text"] for n in d["names"]))";

// The file manager whose moves always fail.
class FFailingMoveFiles : public FFileManagerStd
{
public:
    UBOOL Move(const char*, const char*, UBOOL, UBOOL, UBOOL) override { return 0; }
};

// The file manager whose new files take no bytes, as on a full disk: each write fails.
class FFullDiskFiles : public FFileManagerStd
{
public:
    class FWriter : public FArchive
    {
    public:
        explicit FWriter(FOutputDevice* InErrorDevice) : ErrorDevice(InErrorDevice) { Saving = 1; }
        void Serialize(void*, int32_t) override
        {
            Error = 1;
            ErrorDevice->Log("Disk full");
        }
        int32_t Tell() override { return 0; }

    private:
        FOutputDevice* ErrorDevice;
    };

    FArchive* CreateFileWriter(const char* Filename, uint32_t, FOutputDevice* Error) override
    {
        WriteFileBytes(Filename, "");
        return new FWriter(Error);
    }
};

class PackageSave : public FLoaderTest
{
protected:
    void SetUp() override
    {
        FLoaderTest::SetUp();
        // The saved packages import from the test package, which must be public for that.
        TestPackage->SetFlags(RF_Public);
        Node = ImportableClass("SaveNode", UObject::ClassConstructor, sizeof(UObject));
        Value = Add<UIntProperty>(Node, "Value");
        Link = Add<UObjectProperty>(Node, "Link");
        Link->PropertyClass = UObject::StaticClass();
        Label = Add<UNameProperty>(Node, "Label");
        Finish(Node);
        Package = KeepForTest(UObject::FindOrCreatePackage(nullptr, "SaveSrc"));
        Target = Folder / "SaveSrc.u";
    }

    // A node of the saved package (or Outer) with a value, a link and flags.
    UObject* MakeNode(const char* Name, int32_t InValue, UObject* InLink = nullptr, uint32_t Flags = RF_Public,
                      UObject* Outer = nullptr)
    {
        UObject* Object = Make(Node, Name, Outer ? Outer : Package);
        Object->SetFlags(Flags);
        ValueOf(Object) = InValue;
        LinkOf(Object) = InLink;
        return Object;
    }

    template<class T> static T& ValueAt(UObject* Object, const UProperty* Property)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset);
    }
    int32_t& ValueOf(UObject* Object) { return ValueAt<int32_t>(Object, Value); }
    UObject*& LinkOf(UObject* Object) { return ValueAt<UObject*>(Object, Link); }
    FName& LabelOf(UObject* Object) { return ValueAt<FName>(Object, Label); }

    UBOOL Save(UObject* Base, uint32_t TopLevelFlags, const std::string& Filename, ULinkerLoad* Conform = nullptr)
    {
        return UObject::SavePackage(Package, Base, TopLevelFlags, Filename.c_str(), &SaveErrors, Conform);
    }

    // Loads the file into a package of another name, beside the objects it was saved from.
    UObject* LoadCopy(const char* CopyName, const std::string& Filename)
    {
        // The packages imported from are in memory; their readers need files, empty ones.
        if (!Exists(Folder / "Core.u"))
        {
            EmptyPackage("Core");
            EmptyPackage("ObjTest");
        }
        UPackage* Copy = KeepForTest(UObject::FindOrCreatePackage(nullptr, CopyName));
        UObject* Loaded = UObject::LoadPackage(Copy, Filename.c_str(), LOAD_None);
        if (!Loaded)
        {
            for (const std::string& Line : Log.Texts)
                ADD_FAILURE() << Line;
        }
        return Loaded;
    }

    // Python expressions over the tool's dump of the file (as d), one answer each.
    std::vector<std::string> Query(const std::string& Path, std::initializer_list<std::string> Expressions)
    {
        std::string Program = "import json, sys\nd = json.load(sys.stdin)\n";
        for (const std::string& Expression : Expressions)
            Program += "print(" + Expression + ")\n";
        WriteFileBytes(Folder.Path() / "query.py", Program);
        std::istringstream Output(
            RunTool("python3 '" + ToolPath() + "' dump '" + Path + "' | python3 '" + Folder / "query.py" + "'"));
        std::vector<std::string> Answers;
        for (std::string Line; std::getline(Output, Line);)
            Answers.push_back(Line);
        EXPECT_EQ(Answers.size(), Expressions.size()) << "no dump of " << Path;
        Answers.resize(Expressions.size());
        return Answers;
    }

    UObject* Find(const char* Name, UObject* Outer) { return UObject::FindObject(Node, Outer, Name); }

    bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }

    FKeepingDevice SaveErrors;
    UClass* Node = nullptr;
    UIntProperty* Value = nullptr;
    UObjectProperty* Link = nullptr;
    UNameProperty* Label = nullptr;
    UPackage* Package = nullptr;
    std::string Target;
};

TEST_F(PackageSave, WritesExactlyWhatTheBaseReferences)
{
    UObject* Hidden = MakeNode("Hidden", 9, nullptr, RF_NeverSaved);
    UObject* Leaf = MakeNode("Leaf", 2, Hidden);
    UObject* Root = MakeNode("Root", 1, Leaf);
    MakeNode("Unreferenced", 3);
    LabelOf(Leaf) = FName("LeafLabel");

    ASSERT_TRUE(Save(Root, 0, Target)) << (SaveErrors.Texts.empty() ? "" : SaveErrors.Texts[0]);
    EXPECT_FALSE(Exists(Folder / "Save.tmp"));
    EXPECT_EQ(CheckPackage(Target), "valid");
    const std::vector<std::string> Answers =
        Query(Target, {ExportNames, ImportNames,
                       R"([(p["name"], p["value"]) for p in d["exports"][0]["data"][0]["properties"]])",
                       R"(d["package_flags"] & 1)"});
    EXPECT_EQ(Answers[0], "Leaf Root"); // Root refers to Leaf once
    EXPECT_EQ(Answers[1], "ObjTest SaveNode");
    // The never-saved private object's reference is written as 0.
    EXPECT_EQ(Answers[2], "[('Value', 2), ('Link', 0), ('Label', 'LeafLabel')]");
    EXPECT_EQ(Answers[3], "1");
    EXPECT_TRUE(Package->PackageFlags & PKG_Downloadable);

    UObject* Copy = LoadCopy("SaveCopy", Target);
    ASSERT_TRUE(Copy);
    UObject* LoadedRoot = Find("Root", Copy);
    UObject* LoadedLeaf = Find("Leaf", Copy);
    ASSERT_TRUE(LoadedRoot && LoadedLeaf);
    EXPECT_EQ(ValueOf(LoadedRoot), 1);
    EXPECT_EQ(LinkOf(LoadedRoot), LoadedLeaf);
    EXPECT_EQ(ValueOf(LoadedLeaf), 2);
    EXPECT_EQ(LinkOf(LoadedLeaf), nullptr);
    EXPECT_EQ(LabelOf(LoadedLeaf), FName("LeafLabel"));
    EXPECT_FALSE(Find("Unreferenced", Copy));
    EXPECT_FALSE(Find("Hidden", Copy));
}

TEST_F(PackageSave, TablesAreOrderedByUse)
{
    UObject* Shared = MakeNode("Shared", 7);
    UObject* Other = KeepForTest(UObject::FindOrCreatePackage(nullptr, "SaveOther"));
    Other->SetFlags(RF_Public);
    UObject* Foreign = MakeNode("Foreign", 5, nullptr, RF_Public, Other);
    for (const char* Name : {"One", "Two", "Three"})
        LabelOf(MakeNode(Name, 1, Shared)) = FName("Often");
    MakeNode("Outward", 1, Foreign);

    ASSERT_TRUE(Save(nullptr, RF_Public, Target));
    EXPECT_EQ(CheckPackage(Target), "valid");
    const std::vector<std::string> Answers = Query(Target, {R"(d["exports"][0]["name"])", ImportNames});
    EXPECT_EQ(Answers[0], "Shared");
    EXPECT_EQ(Answers[1], "Foreign ObjTest SaveNode SaveOther");
}

// Names take the run modes of the exports whose data uses them; the tables' names all modes.
TEST_F(PackageSave, NamesCarryTheRunModesOfTheirUsers)
{
    UObject* ClientOnly = MakeNode("ClientOnly", 1, nullptr, RF_Public | RF_SkipServer | RF_SkipEdit);
    LabelOf(ClientOnly) = FName("ClientWord");
    ASSERT_TRUE(Save(nullptr, RF_Public, Target));

    const std::vector<std::string> Answers =
        Query(Target, {R"([n["flags"] for n in d["names"] if n["text"] == "ClientWord"])",
                       R"([n["flags"] for n in d["names"] if n["text"] == "ClientOnly"])",
                       R"([e["flags"] & 0x70000 for e in d["exports"]])"});
    EXPECT_EQ(Answers[0], "[65552]"); // 0x10 | RF_LoadForClient
    EXPECT_EQ(Answers[1], "[458768]"); // 0x10 and all three run modes
    EXPECT_EQ(Answers[2], "[65536]");
}

TEST_F(PackageSave, TwoSavesDifferOnlyInTheGuid)
{
    UObject* Leaf = MakeNode("Leaf", 2);
    MakeNode("Root", 1, Leaf);
    const std::string Second = Folder / "Second.u";
    ASSERT_TRUE(Save(nullptr, RF_Public, Target));
    ASSERT_TRUE(Save(nullptr, RF_Public, Second));

    std::string First = ReadFileBytes(Target);
    std::string Again = ReadFileBytes(Second);
    ASSERT_EQ(First.size(), Again.size());
    constexpr size_t GuidOffset = 36;
    EXPECT_NE(First.substr(GuidOffset, 16), Again.substr(GuidOffset, 16));
    First.replace(GuidOffset, 16, 16, '\0');
    Again.replace(GuidOffset, 16, 16, '\0');
    EXPECT_EQ(First, Again);
}

// A reference to a private object of another package fails before anything replaces the
// target, and the temporary file is gone.
TEST_F(PackageSave, PrivateForeignReferenceFailsAndKeepsTheTarget)
{
    UObject* Other = KeepForTest(UObject::FindOrCreatePackage(nullptr, "SaveOther"));
    Other->SetFlags(RF_Public);
    UObject* Secret = MakeNode("Secret", 5, nullptr, 0, Other);
    UObject* Root = MakeNode("Root", 1, Secret);
    WriteFileBytes(Target, "previous package");

    EXPECT_FALSE(Save(Root, 0, Target));
    ASSERT_EQ(SaveErrors.Texts.size(), 1u);
    EXPECT_EQ(SaveErrors.Texts[0],
              "Can't save " + Target + ": Graph is linked to external private object SaveNode SaveOther.Secret");
    EXPECT_EQ(SaveErrors.Events[0], NAME_Warning);
    EXPECT_EQ(ReadFileBytes(Target), "previous package");
    EXPECT_FALSE(Exists(Folder / "Save.tmp"));
    EXPECT_EQ(ValueOf(Secret), 5);
}

TEST_F(PackageSave, UnwritableFolderFailsWithoutAFile)
{
    MakeNode("Root", 1);
    const std::string Missing = Folder / "NoSuchFolder/SaveSrc.u";
    EXPECT_FALSE(Save(nullptr, RF_Public, Missing));
    ASSERT_EQ(SaveErrors.Texts.size(), 1u);
    EXPECT_EQ(SaveErrors.Texts[0], "Failed to open file");
    EXPECT_FALSE(Exists(Missing));
}

TEST_F(PackageSave, FailedWriteKeepsTheTargetAndRemovesTheTemporaryFile)
{
    FFullDiskFiles FullDisk;
    GFileManager = &FullDisk;
    MakeNode("Root", 1);
    WriteFileBytes(Target, "previous package");

    EXPECT_FALSE(Save(nullptr, RF_Public, Target));
    EXPECT_EQ(SaveErrors.Texts, std::vector<std::string>{"Disk full"});
    EXPECT_EQ(ReadFileBytes(Target), "previous package");
    EXPECT_FALSE(Exists(Folder / "Save.tmp"));
    GFileManager = &FileManager;
}

// A failed move keeps the old package and the complete temporary file, and says so.
TEST_F(PackageSave, FailedMoveKeepsBothFiles)
{
    FFailingMoveFiles FailingMoves;
    GFileManager = &FailingMoves;
    MakeNode("Root", 1);
    WriteFileBytes(Target, "previous package");

    EXPECT_FALSE(Save(nullptr, RF_Public, Target));
    ASSERT_EQ(SaveErrors.Texts.size(), 1u);
    EXPECT_EQ(SaveErrors.Texts[0], "Error saving '" + Target + "'");
    EXPECT_EQ(ReadFileBytes(Target), "previous package");
    EXPECT_TRUE(Exists(Folder / "Save.tmp"));
    EXPECT_EQ(CheckPackage(Folder / "Save.tmp"), "valid");
    GFileManager = &FileManager;
}

// The temporary file's path has room for 255 characters.
TEST_F(PackageSave, OverlongTargetFolderFailsCleanly)
{
    MakeNode("Root", 1);
    const std::string FolderPart = Folder / "" + std::string(255 - (Folder / "").size() - 8, 'f') + "/";
    ASSERT_EQ(FolderPart.size() + 8, 256u);
    EXPECT_FALSE(Save(nullptr, RF_Public, FolderPart + "SaveSrc.u"));
    ASSERT_EQ(SaveErrors.Texts.size(), 1u);
    EXPECT_EQ(SaveErrors.Texts[0],
              "Can't save '" + FolderPart + "SaveSrc.u': the path of its temporary file would be too long");

    const std::string Fits = Folder / "" + std::string(255 - (Folder / "").size() - 9, 'g');
    std::filesystem::create_directory(Fits);
    EXPECT_TRUE(Save(nullptr, RF_Public, Fits + "/SaveSrc.u"));
}

// A conforming save keeps the earlier version's export and name indices; an export gone
// since leaves an empty entry that no reader creates.
TEST_F(PackageSave, ConformingSaveKeepsOldIndices)
{
    UObject* Alpha = MakeNode("Alpha", 1);
    UObject* Beta = MakeNode("Beta", 2, Alpha);
    MakeNode("Gamma", 3, Beta);
    ASSERT_TRUE(Save(nullptr, RF_Public, Target));
    const std::vector<std::string> Old = Query(Target, {ExportNames, NameTexts, R"(d["guid"])", R"(len(d["names"]))"});

    // The earlier version, read for another package object: the save closes its own readers.
    UObject::BeginLoad();
    ULinkerLoad* Conform = KeepForTest(UObject::OpenPackageLinker(UObject::FindOrCreatePackage(nullptr, "SaveOld"),
                                                                  Target.c_str(), LOAD_NoVerify, nullptr, nullptr));
    UObject::EndLoad();
    ASSERT_TRUE(Conform);
    Beta->ClearFlags(RF_Public);
    LinkOf(Find("Gamma", Package)) = nullptr;
    MakeNode("Delta", 4, Alpha);
    const std::string Conformed = Folder / "Conformed.u";
    ASSERT_TRUE(Save(nullptr, RF_Public, Conformed, Conform));

    EXPECT_EQ(CheckPackage(Conformed),
              Conformed + ": note: use order not decided: the package has 2 generations (conforming save)\n");
    const char* const EmptyEntries =
        R"([(e["class"], e["flags"], e["serial_size"]) for e in d["exports"] if e["name"] == "None"])";
    const std::vector<std::string> New =
        Query(Conformed, {ExportNames, NameTexts, R"(d["guid"])", R"(len(d["names"]))", R"(d["generations"])",
                          EmptyEntries});
    std::string Expected = Old[0];
    Expected.replace(Expected.find("Beta"), 4, "None");
    EXPECT_EQ(New[0], Expected + " Delta");
    EXPECT_EQ(New[1].substr(0, Old[1].size()), Old[1]);
    EXPECT_EQ(New[2], Old[2]);
    EXPECT_EQ(New[4], "[[3, " + Old[3] + "], [4, " + New[3] + "]]");
    EXPECT_EQ(New[5], "[(0, 0, 0)]");

    UObject* Copy = LoadCopy("SaveCopy", Conformed);
    ASSERT_TRUE(Copy);
    EXPECT_TRUE(Find("Alpha", Copy));
    EXPECT_TRUE(Find("Gamma", Copy));
    ASSERT_TRUE(Find("Delta", Copy));
    EXPECT_EQ(LinkOf(Find("Delta", Copy)), Find("Alpha", Copy));
    EXPECT_FALSE(Find("Beta", Copy));
}

// A script class is saved by one process and loaded and run by another: each is the test
// program itself, started again with only the step test below and, in its environment, the
// step to take and the package's path. A process of its own also gives each step the object
// system as a program has it, with every compiled-in object's name in the name table.
constexpr char STEP_ENVIRONMENT[] = "TARVEX_SAVED_SCRIPT_STEP";
constexpr char PACKAGE_ENVIRONMENT[] = "TARVEX_SAVED_SCRIPT_PACKAGE";

class PackageSaveScript : public FLoaderTest
{
protected:
    void TearDown() override
    {
        GIsScriptable = SavedScriptable;
        FLoaderTest::TearDown();
    }

    // Script's "int Main(string Parms)" returns its text as a number plus one.
    static void SaveIncrement(const char* Path)
    {
        UPackage* Package = KeepForTest(UObject::FindOrCreatePackage(nullptr, "SavedScript"));
        FScriptBuilder Builder(Package);
        UClass* Class = Builder.Class("Increment", UCommandlet::StaticClass());
        Class->ClassConstructor = InternalConstructor<UCommandlet>;
        Class->SetFlags(RF_Public);
        UFunction* Main = Builder.Function(Class, "Main");
        UStrProperty* Parms = Builder.Parm<UStrProperty>(Main, "Parms");
        Builder.Parm<UIntProperty>(Main, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
        FScriptAssembler Body;
        Body.Return().Native(146).Op(EX_StringToInt).Local(Parms).IntOne().EndParms();
        Builder.Finish(Main, Body);
        BuildVerifiedForms(Builder, Class);
        Builder.LinkClass(Class);
        FKeepingDevice Errors;
        EXPECT_TRUE(UObject::SavePackage(Package, nullptr, RF_Public, Path, &Errors, nullptr))
            << (Errors.Texts.empty() ? "" : Errors.Texts[0]);
    }

    // A function of the class with the forms of well-typed code whose operands a package
    // stores as objects, names, texts, offsets and skips: the verifier passes it once the
    // saved package is loaded again, as it passed it when the class was linked.
    static void BuildVerifiedForms(FScriptBuilder& Builder, UClass* Class)
    {
        auto* Count = Builder.Property<UIntProperty>(Class, "Count");
        auto* Flag = Builder.Property<UBoolProperty>(Class, "Flag");
        auto* Self = Builder.Property<UObjectProperty>(Class, "Self");
        Self->PropertyClass = Class;
        UFunction* Forms = Builder.Function(Class, "Forms");
        auto* Text = Builder.Parm<UStrProperty>(Forms, "Text", CPF_OutParm);
        auto* Small = Builder.Property<UByteProperty>(Forms, "Small");
        FScriptAssembler Code;
        auto Next = Code.NewLabel(), End = Code.NewLabel(), Over = Code.NewLabel();
        Code.Let().Instance(Self).Self();
        Code.Let().Local(Small).ByteConst(3);
        Code.Let().Instance(Count).Native(146).Op(EX_ByteToInt).Local(Small).IntConst(1).EndParms();
        Code.LetBool().BoolVariable().Instance(Flag).Native(150).Instance(Count).IntConstByte(9).EndParms();
        Code.Let().Local(Text).Native(112).Local(Text).Op(EX_NameToString).NameConst(FName("Saved")).EndParms();
        Code.Native(161).Instance(Count).IntOne().EndParms();
        Code.Context().Instance(Self);
        auto Member = Code.ContextMember(4);
        Code.Instance(Count).EndSkip(Member);
        Code.Switch(4).Instance(Count).Case(Next).IntConst(5).Jump(End);
        Code.Mark(Next).DefaultCase();
        Code.JumpIfNot(Over).BoolVariable().Instance(Flag).Nothing().Mark(Over);
        Code.Mark(End).Return().Nothing();
        Builder.Finish(Forms, Code);
    }

    static void LoadAndRunIncrement(const char* Path)
    {
        GSys->Paths.AddItem(FString((std::filesystem::path(Path).parent_path() / "*.u").c_str()));
        GIsScriptable = 1;
        UObject* Package = UObject::LoadPackage(nullptr, Path, LOAD_None);
        ASSERT_TRUE(Package);
        auto* Class = KeepForTest(static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Package, "Increment")));
        ASSERT_TRUE(Class);
        auto* Forms = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Class, "Forms"));
        ASSERT_TRUE(Forms);
        EXPECT_GT(Forms->Script.Num(), 0);
        auto* Commandlet = KeepForTest(static_cast<UCommandlet*>(
            UObject::ConstructObject(Class, UObject::GetTransientPackage(), FName("Run"), 0, nullptr, GError)));
        ASSERT_TRUE(Commandlet && Commandlet->IsA(UCommandlet::StaticClass()));
        EXPECT_EQ(Commandlet->CallMain("41"), 42);
    }

    // What the test program says when started for one step.
    static std::string RunStep(const char* Step, const std::string& Path)
    {
        const std::string Program = std::filesystem::read_symlink("/proc/self/exe").string();
        return RunTool(std::string(STEP_ENVIRONMENT) + "=" + Step + " " + PACKAGE_ENVIRONMENT + "='" + Path + "' '"
                       + Program + "' --gtest_filter=PackageSaveScript.Step 2>&1");
    }

    static bool Passed(const std::string& Output)
    {
        return Output.find("[  PASSED  ] 1 test.") != std::string::npos && Output.find("SKIPPED") == std::string::npos;
    }

    const UBOOL SavedScriptable = GIsScriptable;
};

TEST_F(PackageSaveScript, SavedMainRunsInAnotherProcess)
{
    const std::string Path = Folder / "SavedScript.u";
    const std::string Saving = RunStep("save", Path);
    ASSERT_TRUE(Passed(Saving)) << Saving;
    // The tool cannot decode a class's own data, so it checks the rest and leaves a note.
    std::istringstream Check(CheckPackage(Path));
    for (std::string Line; std::getline(Check, Line);)
        EXPECT_NE(Line.find(": note: "), std::string::npos) << Line;
    EmptyPackage("Core");
    const std::string Running = RunStep("load", Path);
    EXPECT_TRUE(Passed(Running)) << Running;
}

TEST_F(PackageSaveScript, Step)
{
    const char* Step = std::getenv(STEP_ENVIRONMENT);
    const char* Path = std::getenv(PACKAGE_ENVIRONMENT);
    if (!Step || !Path)
        GTEST_SKIP() << "a step of SavedMainRunsInAnotherProcess";
    if (std::string(Step) == "save")
        SaveIncrement(Path);
    else
        LoadAndRunIncrement(Path);
}
}
