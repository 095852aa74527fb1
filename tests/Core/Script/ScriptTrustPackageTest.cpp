// Packages whose code is well typed but whose other parts a load used to take on trust: a
// function that claims a compiled-in native's number, a native function without a handler,
// a state function that overrides with other parameters, replication condition offsets. Each
// package is written by the package writer from classes the script builder makes in memory
// (package HostileSource) and loaded from the file as a download is (package Hostile): a
// refusal is a load error naming the file and the object, never the end of the program.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HostilePackageTest.h"
#include "Script/VoScriptCode.h"
#include "ScriptAssembler.h"
#include "VoNativeTable.h"
#include "VoRegistration.h"

namespace
{
class ScriptTrustPackage : public FHostilePackageTest
{
protected:
    // The classes Build makes in a package of their own, written as Hostile.u of the search path.
    void Write(const std::function<void(FScriptBuilder&)>& Build)
    {
        const std::string Name = "HostileSource" + std::to_string(Written++);
        UPackage* Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, Name.c_str()));
        FScriptBuilder Builder(Source);
        Build(Builder);
        MakeSaveable(Source);
        ASSERT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, (Folder / "Hostile.u").c_str(), GError, nullptr));
    }

    std::string LoadError()
    {
        const std::string Error =
            ThrownBy([] { UObject::LoadPackage(nullptr, "Hostile", LOAD_Throw | LOAD_NoWarnDevice); });
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
        return Error;
    }

    // Hostile.u loads, and so does the package the writer saves of what it loaded.
    void ExpectLoadsAndLoadsAgainOnceSaved()
    {
        UObject* Loaded = nullptr;
        EXPECT_EQ(ThrownBy([&Loaded] { Loaded = UObject::LoadPackage(nullptr, "Hostile", LOAD_Throw | LOAD_NoWarnDevice); }),
                  "");
        ASSERT_NE(Loaded, nullptr);
        UObject::AddRootObject(Loaded); // a stress build collects within the save
        EXPECT_TRUE(UObject::SavePackage(Loaded, nullptr, RF_Public, (Folder / "Again.u").c_str(), GError, nullptr));
        UObject::RemoveRootObject(Loaded);
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(ThrownBy([] { UObject::LoadPackage(nullptr, "Again", LOAD_Throw | LOAD_NoWarnDevice); }), "");
        CloseReaders();
        UObject::GarbageCollect(RF_Native);
    }

    int32_t Written = 0;
};

// A function Name of Outer that returns.
UFunction* EmptyRun(FScriptBuilder& B, UStruct* Outer, const char* Name = "Run")
{
    UFunction* Run = B.Function(Outer, Name);
    FScriptAssembler Code;
    Code.Return().Nothing();
    B.Finish(Run, Code);
    return Run;
}

// A function of Outer with one parameter of property class T, flags Flags, and an empty body.
template<class T> UFunction* OneParm(FScriptBuilder& B, UStruct* Outer, const char* Name, uint32_t Flags = 0)
{
    UFunction* Function = B.Function(Outer, Name);
    B.Parm<T>(Function, "A", Flags);
    FScriptAssembler Code;
    Code.Return().Nothing();
    B.Finish(Function, Code);
    return Function;
}

// A function "Result Name(int A, int B)" that claims native 146 (the int +), Result's class R.
template<class R> void ClaimIntAdd(FScriptBuilder& B, UClass* Thing, const char* Name, uint32_t SecondFlags = 0)
{
    UFunction* Claim = B.Function(Thing, Name, FUNC_Native, 146);
    B.Parm<UIntProperty>(Claim, "A");
    B.Parm<UIntProperty>(Claim, "B", SecondFlags);
    B.Parm<R>(Claim, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
    FScriptAssembler None;
    B.Finish(Claim, None);
}

// Thing's class code: a statement "Pad = 5", so that offset 0 starts a statement and offset
// 1 lies inside it; a replicated Pad whose condition lies at Condition once Thing is linked
// (a link in memory takes an offset outside the code for the program's own fault).
void ReplicatedAt(FScriptBuilder& B, UClass* Thing, int32_t Condition)
{
    auto* Pad = B.Property<UIntProperty>(Thing, "Pad", CPF_Net);
    Pad->RepOffset = 0;
    FScriptAssembler Code;
    Code.Let().Instance(Pad).IntConst(5);
    Code.InstallInto(Thing);
    B.LinkUnverified(Thing);
    Pad->RepOffset = static_cast<uint16_t>(Condition);
}

struct FTrustCase
{
    const char* Form;
    std::function<void(FScriptBuilder&)> Build;
    const char* Error; // empty for a package that loads
};

const std::vector<FTrustCase>& TrustCases()
{
    static const std::vector<FTrustCase> Cases = {
        {"a package function declares string for the int + it claims",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             ClaimIntAdd<UStrProperty>(B, Thing, "Poison");
             EmptyRun(B, Thing);
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.Poison: bytecode refused at offset 0: native Poison returns string, its handler "
         "writes int"},
        {"a package function declares a byte operand for the int + it claims",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             UFunction* Claim = B.Function(Thing, "Narrow", FUNC_Native, 146);
             B.Parm<UByteProperty>(Claim, "A");
             B.Parm<UIntProperty>(Claim, "B");
             B.Parm<UIntProperty>(Claim, "ReturnValue", CPF_OutParm | CPF_ReturnParm);
             B.Finish(Claim, FScriptAssembler());
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.Narrow: bytecode refused at offset 0: parameter 1 of native Narrow is byte, its "
         "handler reads int"},
        {"a package function declares an out operand the int + does not write",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             ClaimIntAdd<UIntProperty>(B, Thing, "Writes", CPF_OutParm);
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.Writes: bytecode refused at offset 0: parameter 2 of native Writes is out int, its "
         "handler reads int"},
        {"a package function declares the int + exactly",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             ClaimIntAdd<UIntProperty>(B, Thing, "Plus");
             B.LinkUnverified(Thing);
         },
         ""},
        {"a function calls a function whose native number lies past the table",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             UFunction* Far = EmptyRun(B, Thing, "Far");
             UFunction* Run = B.Function(Thing, "Run");
             FScriptAssembler Code;
             Code.FinalFunction(Far).EndParms().Return().Nothing();
             B.Finish(Run, Code);
             B.LinkUnverified(Thing);
             Far->iNative = 32768;
         },
         "Hostile.HostileThing.Run: bytecode refused at offset 0: native 32768 lies past the 4096 natives"},
        {"a package function is native without a number or a handler",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             EmptyRun(B, Thing)->FunctionFlags |= FUNC_Native;
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.Run: a native function without a handler"},
        {"a replication condition lies past the end of the class's code",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             ReplicatedAt(B, Thing, 400);
         },
         "Hostile.HostileThing.Pad: its replication condition at 400 lies outside the code of HostileThing"},
        {"a replication condition lies inside an operand",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             ReplicatedAt(B, Thing, 1);
         },
         "Hostile.HostileThing: bytecode refused at offset 1: the replication condition of Pad at 1 starts no "
         "statement of the code"},
        {"a replication condition starts a statement",
         [](FScriptBuilder& B) {
             UClass* Thing = B.Class("HostileThing");
             auto* Pad = B.Property<UIntProperty>(Thing, "Pad", CPF_Net);
             Pad->RepOffset = 0;
             FScriptAssembler Code;
             Code.Native(OBJECT_NATIVE_Less_IntInt).Instance(Pad).IntConst(5).EndParms();
             Code.InstallInto(Thing);
             B.LinkUnverified(Thing);
         },
         ""},
        {"a replicated function overrides one that is not",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             UFunction* First = EmptyRun(B, Base, "F");
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             UFunction* Override = EmptyRun(B, Thing, "F");
             Override->FunctionFlags |= FUNC_Net;
             Override->SuperField = First;
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.F: bytecode refused at offset 0: it is replicated, but Hostile.HostileBase.F, whose "
         "condition its calls go by, is not"},
        {"a replicated function's override keeps an offset that no call reads",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             auto* Pad = B.Property<UIntProperty>(Base, "Pad");
             UFunction* First = EmptyRun(B, Base, "F");
             First->FunctionFlags |= FUNC_Net;
             First->RepOffset = 0;
             FScriptAssembler Condition;
             Condition.Native(OBJECT_NATIVE_Less_IntInt).Instance(Pad).IntConst(5).EndParms();
             Condition.InstallInto(Base);
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             UFunction* Override = EmptyRun(B, Thing, "F");
             Override->FunctionFlags |= FUNC_Net;
             Override->SuperField = First;
             Override->RepOffset = 1;
             B.LinkUnverified(Thing);
         },
         ""},
        {"a state extends a state of a class its class does not derive from",
         [](FScriptBuilder& B) {
             UClass* Other = B.Class("HostileOther");
             UState* Far = B.State(Other, "T");
             EmptyRun(B, Far, "F");
             B.LinkUnverified(Other);
             UClass* Thing = B.Class("HostileThing");
             B.State(Thing, "S", Far);
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.S: bytecode refused at offset 0: its base Hostile.HostileOther.T belongs to "
         "HostileOther, which HostileThing does not derive from"},
        {"a function's base is a function of a class its class does not derive from",
         [](FScriptBuilder& B) {
             UClass* Other = B.Class("HostileOther");
             UFunction* Far = EmptyRun(B, Other, "F");
             B.LinkUnverified(Other);
             UClass* Thing = B.Class("HostileThing");
             EmptyRun(B, Thing, "F")->SuperField = Far;
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.F: bytecode refused at offset 0: its base Hostile.HostileOther.F belongs to "
         "HostileOther, which HostileThing does not derive from"},
        {"a state function overrides its super state's with another parameter",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             UState* BaseState = B.State(Base, "S");
             OneParm<UIntProperty>(B, BaseState, "F");
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             UState* State = B.State(Thing, "S", BaseState);
             OneParm<UStrProperty>(B, State, "F");
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.S.F: bytecode refused at offset 0: its parameters differ from those of "
         "Hostile.HostileBase.S.F"},
        {"a state function overrides a function of the super class with another parameter",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             OneParm<UIntProperty>(B, Base, "F");
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             UState* State = B.State(Thing, "S");
             OneParm<UStrProperty>(B, State, "F");
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.S.F: bytecode refused at offset 0: its parameters differ from those of "
         "Hostile.HostileBase.F"},
        {"a class function overrides with an optional parameter",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             OneParm<UIntProperty>(B, Base, "F");
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             OneParm<UIntProperty>(B, Thing, "F", CPF_OptionalParm);
             B.LinkUnverified(Thing);
         },
         "Hostile.HostileThing.F: bytecode refused at offset 0: its parameters differ from those of "
         "Hostile.HostileBase.F"},
        {"a state function overrides its super state's and the class's with the same parameters",
         [](FScriptBuilder& B) {
             UClass* Base = B.Class("HostileBase");
             OneParm<UIntProperty>(B, Base, "F");
             UState* BaseState = B.State(Base, "S");
             OneParm<UIntProperty>(B, BaseState, "F");
             B.LinkUnverified(Base);
             UClass* Thing = B.Class("HostileThing", Base);
             UState* State = B.State(Thing, "S", BaseState);
             OneParm<UIntProperty>(B, State, "F");
             B.LinkUnverified(Thing);
         },
         ""},
    };
    return Cases;
}

TEST_F(ScriptTrustPackage, WhatTheLoadTrustedIsALoadErrorAndWellFormedPackagesLoad)
{
    for (const FTrustCase& Case : TrustCases())
    {
        SCOPED_TRACE(Case.Form);
        Write(Case.Build);
        if (!*Case.Error)
        {
            ExpectLoadsAndLoadsAgainOnceSaved();
            continue;
        }
        const std::string Error = LoadError();
        EXPECT_NE(Error.find(Case.Error), std::string::npos) << Error;
        EXPECT_NE(Error.find("Hostile.u"), std::string::npos) << Error;
        EXPECT_EQ(UObject::FindObject(UClass::StaticClass(), nullptr, "Hostile.HostileThing"), nullptr);
    }
}

// A package's claim of a native's number, refused or bound, leaves what the number means to the
// native's registered entry: a statement of the int + in the engine's own code still leaves an
// int in the scratch, which must not be freed as a string.
TEST_F(ScriptTrustPackage, AClaimOfANativeNumberChangesNothingProgramWide)
{
    for (const bool Refused : {true, false})
    {
        SCOPED_TRACE(Refused ? "refused" : "bound");
        Write([Refused](FScriptBuilder& B) {
            UClass* Thing = B.Class("HostileThing");
            if (Refused)
                ClaimIntAdd<UStrProperty>(B, Thing, "Poison");
            else
                ClaimIntAdd<UIntProperty>(B, Thing, "Plus");
            B.LinkUnverified(Thing);
        });
        LoadError();
        const uint8_t Statement[] = {146};
        EXPECT_FALSE(IsStringNativeCall(Statement));
    }
}
}

namespace
{
// A load that fails within a function's code (an operand that names no export) leaves no half
// read code behind: the collector walks the code of every struct it reaches, and a walk of the
// zeroes past the point the load stopped (five-byte tokens, here in 21 bytes) would run off the
// code, the end of the program.
TEST_F(ScriptTrustPackage, ALoadThatFailsWithinCodeLeavesNoCodeToWalk)
{
    Write([](FScriptBuilder& B) {
        UClass* Thing = B.Class("HostileThing");
        auto* Pad = B.Property<UIntProperty>(Thing, "Pad");
        UFunction* Run = B.Function(Thing, "Run");
        FScriptAssembler Code;
        Code.Instance(Pad).StringConst("TrustMarker!").Return().Nothing(); // 21 bytes
        B.Finish(Run, Code);
        B.LinkUnverified(Thing);
    });
    // The operand before the marker's token is Pad's export, one byte of a packed index.
    std::string Bytes = ReadFileBytes(Folder / "Hostile.u");
    const size_t Marker = Bytes.find(std::string("\x1fTrustMarker!", 13));
    ASSERT_NE(Marker, std::string::npos);
    ASSERT_GE(Marker, 2u);
    ASSERT_EQ(Bytes[Marker - 2], char(EX_InstanceVariable));
    Bytes[Marker - 1] = 0x3F; // export 62, past the end of the table
    WriteFileBytes(Folder / "Hostile.u", Bytes);

    const std::string Error =
        ThrownBy([] { UObject::LoadPackage(nullptr, "Hostile", LOAD_Throw | LOAD_NoWarnDevice); });
    EXPECT_NE(Error.find("Hostile.u"), std::string::npos) << Error;
    auto* Run = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), nullptr, "Hostile.HostileThing.Run"));
    ASSERT_NE(Run, nullptr);
    EXPECT_EQ(Run->Script.Num(), 0);
    // Reached, the struct's code is walked as the collector walks it.
    UObject::AddRootObject(Run);
    CloseReaders();
    UObject::GarbageCollect(RF_Native);
    UObject::RemoveRootObject(Run);
    UObject::GarbageCollect(RF_Native);
}
}

namespace
{
// Package TrustPkg binds to compiled-in code: its symbol for class Impostor names another class.
UClass* ImpostorCell = nullptr;
FNativeExportEntry ImpostorEntry;
const FNativeExportEntry* const ImpostorRecord =
    RegisterNativeExport(&ImpostorEntry, "TrustPkg", "autoclassUImpostor", &ImpostorCell);

// A class of a package's file that is flagged native and takes the symbol of a compiled-in class
// it is not: a load error, not the assertion that a class made in memory meets.
TEST_F(ScriptTrustPackage, ANativeClassWhoseSymbolNamesAnotherIsALoadError)
{
    ImpostorCell = UObject::StaticClass();
    UPackage* Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, "TrustSource"));
    FScriptBuilder Builder(Source);
    UClass* Impostor = Builder.Class("Impostor");
    Builder.LinkUnverified(Impostor);
    Impostor->SetFlags(RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit);
    const std::string Saved = Folder / "TrustSource.u";
    ASSERT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, Saved.c_str(), GError, nullptr));
    // A compiled-in object is never saved as an export: the flag goes into the file's entry.
    const std::string Flag = "python3 -c 'import json, sys; d = json.load(sys.stdin); "
                             "[e.update(flags=e[\"flags\"] | 0x04000000) for e in d[\"exports\"] "
                             "if e[\"name\"] == \"Impostor\"]; json.dump(d, sys.stdout)'";
    const std::string Output = RunTool(PackageToolCommand("dump \"" + Saved + "\"") + " | " + Flag + " | " +
                                       PackageToolCommand("generate - \"" + (Folder / "TrustPkg.u") + "\"") +
                                       " 2>&1");
    ASSERT_TRUE(std::filesystem::exists(Folder / "TrustPkg.u")) << Output;

    const std::string Error =
        ThrownBy([] { UObject::LoadPackage(nullptr, "TrustPkg", LOAD_Throw | LOAD_NoWarnDevice); });
    EXPECT_NE(Error.find("TrustPkg.Impostor: a native class whose symbol names Class Core.Object"), std::string::npos)
        << Error;
    ImpostorCell = nullptr;
}
}

namespace
{
// A variable of a class without compiled code that its package flags native: only compiled code
// owns a native variable's value, so the flag would leave the string it holds unfreed (and the
// objects another holds unwalked by the collector). The load drops it: the string that Run
// assigns is freed with the object.
TEST_F(ScriptTrustPackage, ANativeFlagOnAScriptClassVariableIsDropped)
{
    Write([](FScriptBuilder& B) {
        UClass* Thing = B.Class("HostileThing");
        auto* Str = B.Property<UStrProperty>(Thing, "Str");
        UFunction* Run = B.Function(Thing, "Run");
        FScriptAssembler Code;
        Code.Let().Instance(Str).Native(OBJECT_NATIVE_Concat_StringString).StringConst("ab").StringConst("cd");
        Code.EndParms().Return().Nothing();
        B.Finish(Run, Code);
        B.LinkClass(Thing);
        Str->PropertyFlags |= CPF_Native;
    });
    UObject* Package = UObject::LoadPackage(nullptr, "Hostile", LOAD_NoWarnDevice);
    ASSERT_NE(Package, nullptr);
    auto* Class = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Package, "HostileThing"));
    ASSERT_NE(Class, nullptr);
    auto* Str = static_cast<UStrProperty*>(UObject::FindObject(UStrProperty::StaticClass(), Class, "Str"));
    ASSERT_NE(Str, nullptr);
    EXPECT_EQ(Str->PropertyFlags & CPF_Native, 0u);
    UObject* Thing = UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError);
    // A stress build collects at every call: the object and its package stay until the end.
    UObject::AddRootObject(Thing);
    UObject::AddRootObject(Package);
    for (const bool Translated : {true, false})
    {
        GScriptTranslation = Translated;
        uint8_t Parms[16] = {};
        Thing->CallEvent(Thing->FindFunctionOrFail(FName("Run")), Parms);
    }
    GScriptTranslation = true;
    EXPECT_STREQ(**reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Thing) + Str->Offset), "abcd");
    UObject::RemoveRootObject(Thing);
    UObject::RemoveRootObject(Package);
    CloseReaders();
    // The object goes with its string; the process's leak check finds nothing left of it.
    UObject::GarbageCollect(RF_Native);
}
}

namespace
{
// A class whose data names a function as its super (its export entry names none), and whose
// next field is a class derived from it that nothing has made yet: reading that field makes the
// derived class and binds it, and the bind walks the supers. The super is a load error before
// the field is read, never a function taken as a class.
TEST_F(ScriptTrustPackage, AStructuresSuperIsCheckedBeforeItsNextFieldIsRead)
{
    Write([](FScriptBuilder& B) {
        UClass* Other = B.Class("HostileOther");
        EmptyRun(B, Other, "F");
        B.LinkUnverified(Other);
        UClass* Thing = B.Class("HostileThing");
        B.LinkClass(Thing);
        // Its export comes before the derived class's (the writer keeps the order of objects
        // used alike), so that making it reads its class's data while the derived class is unmade.
        KeepForTest(UObject::ConstructObject(Thing, Thing->GetOuter(), FName("Inst"), 0, nullptr, GError));
        B.LinkUnverified(B.Class("HostileDerived", Thing));
    });
    // A class's data starts with its super and its next field, here Core's Object and None,
    // each in one byte: they become function F and the derived class.
    const std::string Saved = Folder / "Hostile.u";
    const std::string Rewrite =
        "python3 -c 'import json, sys; d = json.load(sys.stdin); e = d[\"exports\"]; "
        "at = lambda n: [i for i, x in enumerate(e) if x[\"name\"] == n][0] + 1; "
        "r = [x[\"data\"][0] for x in e if x[\"name\"] == \"HostileThing\"][0]; "
        "assert r[\"raw\"][:4] == \"8200\" and at(\"F\") < 64 and at(\"HostileDerived\") < 64; "
        "assert at(\"Inst\") < at(\"HostileDerived\"); "
        "r[\"raw\"] = \"%02x%02x\" % (at(\"F\"), at(\"HostileDerived\")) + r[\"raw\"][4:]; json.dump(d, sys.stdout)'";
    const std::string Moved = Folder / "Moved.u";
    const std::string Output = RunTool(PackageToolCommand("dump \"" + Saved + "\"") + " | " + Rewrite + " | " +
                                       PackageToolCommand("generate - \"" + Moved + "\"") + " 2>&1");
    ASSERT_TRUE(std::filesystem::exists(Moved)) << Output;
    std::filesystem::rename(Moved, Saved);

    const std::string Error = LoadError();
    EXPECT_NE(Error.find("Hostile.HostileThing: its super Hostile.HostileOther.F is no Class"), std::string::npos)
        << Error;
}
}
