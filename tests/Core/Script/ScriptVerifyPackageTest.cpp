// Packages whose code hands a token an operand of another type, loaded as a download is:
// each is a load error that names the file, the function and the token's offset, the program
// goes on, and the next collection frees what the load left. The packages (Hostile/, with a
// README of what each did before it was refused) hold one class HostileThing whose Run is
// well formed token by token; the control package's Run is well typed and runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HostilePackageTest.h"
#include "Script/VoScriptCode.h"

namespace
{
class ScriptVerifyPackage : public FHostilePackageTest
{
protected:
    // The hostile package File as Hostile.u of the search path.
    void Place(const char* File)
    {
        const char* Tools = std::getenv("TARVEX_TOOLS");
        ASSERT_NE(Tools, nullptr) << "TARVEX_TOOLS names the folder of the test tools";
        const std::filesystem::path Source = std::filesystem::path(Tools) / ".." / "Core" / "Script" / "Hostile" / File;
        std::filesystem::copy_file(Source, Folder / "Hostile.u", std::filesystem::copy_options::overwrite_existing);
    }

    std::string LoadError()
    {
        return ThrownBy([] { UObject::LoadPackage(nullptr, "Hostile", LOAD_Throw | LOAD_NoWarnDevice); });
    }
};

struct FRefusedPackage
{
    const char* File;
    int32_t Offset;
    const char* Reason;
};

constexpr FRefusedPackage REFUSED[] = {
    {"let-string-into-int.u", 6, "the value assigned is string, not int"},
    {"let-vector-into-byte.u", 6, "the value assigned is struct Vec3, not byte"},
    {"structmember-of-byte.u", 1, "struct member W of Plane4 read from byte"},
    {"outparm-string-on-int.u", 5, "out operand 1 of Callee is int, not a variable of string"},
    {"intadd-on-string.u", 20, "operand 1 of native 146 (Object.Add_IntInt) is string, not int"},
    {"bytetoint-of-int-walks.u", 6, "conversion 3A of int, not byte"},
    {"concat-on-int-member.u", 18, "operand 1 of native 112 (Object.Concat_StringString) is int, not string"},
    {"context-on-int.u", 11, "a context of int"},
    {"dynarray-of-int.u", 1, "a dynamic array element of int"},
    {"boolvariable-on-int.u", 1, "a bool variable token on int"},
};

TEST_F(ScriptVerifyPackage, EveryHostileFormIsALoadErrorNamingFunctionAndOffset)
{
    for (const FRefusedPackage& Case : REFUSED)
    {
        SCOPED_TRACE(Case.File);
        Place(Case.File);
        const std::string Error = LoadError();
        const std::string Expected = "Hostile.HostileThing.Run: bytecode refused at offset " +
                                     std::to_string(Case.Offset) + ": " + Case.Reason;
        EXPECT_NE(Error.find(Expected), std::string::npos) << Error;
        EXPECT_NE(Error.find("Hostile.u"), std::string::npos) << Error;
        // Nothing of the failed load stays: the collection frees it, and the next load of
        // the same file is refused the same way.
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(UObject::FindObject(UClass::StaticClass(), nullptr, "Hostile.HostileThing"), nullptr);
        const std::string Again = LoadError();
        EXPECT_NE(Again.find(Expected), std::string::npos) << Again;
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
    }
}

TEST_F(ScriptVerifyPackage, TheControlPackageLoadsAndItsRunConcatenates)
{
    Place("control-concat-strings.u");
    UObject* Package = UObject::LoadPackage(nullptr, "Hostile", LOAD_NoWarnDevice);
    ASSERT_NE(Package, nullptr);
    auto* Class = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Package, "HostileThing"));
    ASSERT_NE(Class, nullptr);
    auto* Run = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), Class, "Run"));
    ASSERT_NE(Run, nullptr);
    auto* Str = static_cast<UStrProperty*>(UObject::FindObject(UStrProperty::StaticClass(), Class, "Str"));
    ASSERT_NE(Str, nullptr);
    UObject* Thing = UObject::ConstructObject(Class, Package, FName("Thing"), 0, nullptr, GError);
    for (const bool Translated : {true, false})
    {
        GScriptTranslation = Translated;
        uint8_t Parms[64] = {};
        Thing->CallEvent(Run, Parms);
    }
    GScriptTranslation = true;
    EXPECT_STREQ(**reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Thing) + Str->Offset), "abcd");
    CloseReaders();
    UObject::GarbageCollect(RF_Native);
}
}
