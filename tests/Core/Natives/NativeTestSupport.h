// What the tests of the base object class's natives share: a script class whose function
// holds one local of every operand type, an object to run on, and Eval, which installs an
// assembled expression as the function's code and steps it once on the object, the way the
// interpreter runs an operand. Expected numbers can come from tests/tools/native_expect.py,
// which computes them in python3 independently of the engine.
#pragma once

#include <bit>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "ScriptAssembler.h"
#include "VoMath.h"
#include "VoNativeTable.h"

class FNativeTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        Builder = FScriptBuilder(TestPackage);
        HostClass = Builder.Class("NativeHost");
        Host = Builder.Function(HostClass, "Run");
        I = Builder.Property<UIntProperty>(Host, "I");
        B = Builder.Property<UByteProperty>(Host, "B");
        F = Builder.Property<UFloatProperty>(Host, "F");
        S = Builder.Property<UStrProperty>(Host, "S");
        // A vector and a rotator as three-element arrays: the same 12 bytes, copied whole.
        V = Builder.Property<UFloatProperty>(Host, "V", 0, 3);
        V2 = Builder.Property<UFloatProperty>(Host, "V2", 0, 3);
        V3 = Builder.Property<UFloatProperty>(Host, "V3", 0, 3);
        R = Builder.Property<UIntProperty>(Host, "R", 0, 3);
        Builder.Finish(Host, FScriptAssembler());
        Builder.LinkClass(HostClass);
        Object = Builder.Object(HostClass, "Runner");
        Locals.assign(Host->PropertiesSize, 0);
        Log.Texts.clear();
        Log.Events.clear();
    }

    void TearDown() override
    {
        Host->DestroyValues(Locals.data());
        FObjectTest::TearDown();
    }

    // Steps the expression once on Object with a value-initialised result of type T; the
    // expression must consume exactly its own bytes.
    template<class T> T Eval(const FScriptAssembler& Code, UObject* Context = nullptr)
    {
        T Result{};
        Run(Code, &Result, Context);
        return Result;
    }

    // Steps the expression once into Result (null for none). A Nothing token follows the
    // expression, as more code always follows one in a function.
    void Run(const FScriptAssembler& Code, void* Result, UObject* Context = nullptr)
    {
        FScriptAssembler Padded = Code;
        Padded.Nothing().InstallInto(Host);
        FFrame Stack(Object, Host, Host->Script.GetData(), Locals.data());
        Stack.Step(Context ? Context : Object, Result);
        EXPECT_EQ(Stack.Code - Host->Script.GetData(), Host->Script.Num() - 1) << "operands not consumed exactly";
    }

    // A function of the base object class bound by name, as binding a loaded package binds a
    // native without a number (to "intUObjectexec" and the name); a FinalFunction token calls it.
    UFunction* BoundByName(const char* Name)
    {
        auto* Function = static_cast<UFunction*>(Make(UFunction::StaticClass(), Name, UObject::StaticClass()));
        Function->FunctionFlags = FUNC_Native;
        Function->Bind();
        EXPECT_TRUE(Function->Func) << Name;
        return Function;
    }

    template<class T> T& Local(UProperty* Property) { return *reinterpret_cast<T*>(Locals.data() + Property->Offset); }
    FVector& LocalVector(UProperty* Property = nullptr) { return Local<FVector>(Property ? Property : V); }
    FRotator& LocalRotator() { return Local<FRotator>(R); }

    FScriptBuilder Builder{nullptr};
    UClass* HostClass = nullptr;
    UFunction* Host = nullptr;
    UObject* Object = nullptr;
    UIntProperty* I = nullptr;
    UByteProperty* B = nullptr;
    UFloatProperty* F = nullptr;
    UStrProperty* S = nullptr;
    UFloatProperty* V = nullptr;
    UFloatProperty* V2 = nullptr;
    UFloatProperty* V3 = nullptr;
    UIntProperty* R = nullptr;
    std::vector<uint8_t> Locals;
};

// Float operands and results travel to and from the python tool as their IEEE bits.
inline std::string FloatBits(float Value)
{
    char Text[16];
    std::snprintf(Text, sizeof(Text), "%08X", std::bit_cast<uint32_t>(Value));
    return Text;
}

inline float FloatFromBits(const std::string& Text)
{
    return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(Text, nullptr, 16)));
}

// Equal bits, or both NaN (the sign of a NaN that the runtime library makes is not fixed).
inline bool SameFloat(float A, float Expected)
{
    return std::bit_cast<uint32_t>(A) == std::bit_cast<uint32_t>(Expected) || (std::isnan(A) && std::isnan(Expected));
}

// The python3 interpreter that PATH names, resolved once: a version manager's shim in front of
// it can take seconds per start.
inline const std::string& PythonExecutable()
{
    static const std::string Path = [] {
        const std::string Found = RunTool("python3 -c 'import sys; sys.stdout.write(sys.executable)'");
        return Found.empty() ? std::string("python3") : Found;
    }();
    return Path;
}

// Runs tests/tools/native_expect.py on the cases (one "operation operands..." line each) and
// returns its answer to each, in order.
inline std::vector<std::string> PythonExpectations(const std::vector<std::string>& Cases)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    const std::string Tool = (Tools ? std::filesystem::path(Tools)
                                    : std::filesystem::path(__FILE__).parent_path().parent_path() / "tools") /
                             "native_expect.py";
    FFileTestFolder Folder;
    std::string CaseText;
    for (const std::string& Case : Cases)
        CaseText += Case + "\n";
    WriteFileBytes(Folder.Path() / "cases.txt", CaseText);
    std::istringstream Output(RunTool("'" + PythonExecutable() + "' '" + Tool + "' '" + Folder / "cases.txt" + "'"));
    std::vector<std::string> Answers;
    for (std::string Line; std::getline(Output, Line);)
        Answers.push_back(Line);
    EXPECT_EQ(Answers.size(), Cases.size()) << "python3 " << Tool << " did not answer every case";
    Answers.resize(Cases.size());
    return Answers;
}
