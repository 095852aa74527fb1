// String concatenation and comparison in a script loop, against Lua 5.4 doing the same.
//
// The script function runs, per iteration: S = A $ B; Count += (S == C); Count -= (S < C);
// I++ — a concatenation (one new string), two comparisons and the loop's own int natives,
// all through bytecode. The Lua program does the same with its own strings. Both run twice:
// with short strings (11 characters, which Lua interns: its concatenation looks the result up
// and its comparison of equal strings is one pointer test) and with long ones (59 characters,
// past Lua's 40: both sides allocate each result and compare its bytes). After the Google
// Benchmarks of the script loops, main times both loops over the same number of iterations,
// CPU time against CPU time (see BenchSupport.h), one line for each length.
#include <string>

#include "../tests/Core/Support/ScriptAssembler.h"
#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "VoNativeTable.h"

namespace
{
constexpr int32_t LOOP_COUNT = 1000000;

// The two halves of the strings of one loop; C is their concatenation.
struct FStringPair
{
    const char* Name;
    const char* A;
    const char* B;
};
constexpr FStringPair ShortStrings{"Short", "hello ", "world"};
constexpr FStringPair LongStrings{"Long", "hello, this is a longer string", " of fifty-nine characters...."};
static_assert(std::char_traits<char>::length(LongStrings.A) + std::char_traits<char>::length(LongStrings.B) == 59);

// A class whose event Run loops Count times (its int parameter).
struct FStringLoop
{
    UObject* Object = nullptr;
    UFunction* Run = nullptr;

    explicit FStringLoop(const FStringPair& Strings)
    {
        FScriptBuilder Builder(UObject::FindOrCreatePackage(nullptr, "StringBench"));
        UClass* Class = Builder.Class((std::string(Strings.Name) + "StringLooper").c_str());
        Run = Builder.Function(Class, "Run");
        UIntProperty* Count = Builder.Parm<UIntProperty>(Run, "Count");
        UStrProperty* A = Builder.Property<UStrProperty>(Run, "A");
        UStrProperty* B = Builder.Property<UStrProperty>(Run, "B");
        UStrProperty* C = Builder.Property<UStrProperty>(Run, "C");
        UStrProperty* S = Builder.Property<UStrProperty>(Run, "S");
        UIntProperty* I = Builder.Property<UIntProperty>(Run, "I");
        UIntProperty* Matches = Builder.Property<UIntProperty>(Run, "Matches");

        FScriptAssembler Code;
        Code.Let().Local(A).StringConst(Strings.A);
        Code.Let().Local(B).StringConst(Strings.B);
        Code.Let().Local(C).StringConst((std::string(Strings.A) + Strings.B).c_str());
        const FScriptAssembler::FLabel Loop = Code.NewLabel(), Done = Code.NewLabel();
        Code.Mark(Loop).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).Local(Count).EndParms();
        Code.Let().Local(S).Native(OBJECT_NATIVE_Concat_StringString).Local(A).Local(B).EndParms();
        Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Local(Matches);
        Code.Op(EX_BoolToInt).Native(OBJECT_NATIVE_EqualEqual_StringString).Local(S).Local(C).EndParms().EndParms();
        Code.Native(OBJECT_NATIVE_SubtractEqual_IntInt).Local(Matches);
        Code.Op(EX_BoolToInt).Native(OBJECT_NATIVE_Less_StringString).Local(S).Local(C).EndParms().EndParms();
        Code.Native(OBJECT_NATIVE_AddAdd_PreInt).Local(I).EndParms();
        Code.Jump(Loop).Mark(Done).Return().Nothing();
        Builder.Finish(Run, Code);
        Builder.LinkClass(Class);
        Object = Builder.Object(Class, "Looper", false);
    }

    void operator()(int32_t Count)
    {
        UObject::ResetScriptLimits();
        Object->CallEvent(Run, &Count);
    }
};

FStringLoop& Looper(const FStringPair& Strings)
{
    static FStringLoop Short(ShortStrings), Long(LongStrings);
    return &Strings == &ShortStrings ? Short : Long;
}

void BM_ScriptStringLoop(benchmark::State& State, const FStringPair& Strings)
{
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
        Looper(Strings)(Count);
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK_CAPTURE(BM_ScriptStringLoop, Short, ShortStrings)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(BM_ScriptStringLoop, Long, LongStrings)->Arg(1000)->Arg(100000);

// The same loop in Lua; the interpreter reports the seconds of the loop alone.
std::string LuaLoopProgram(const FStringPair& Strings, int32_t Count)
{
    const std::string Program = "local a, b = '" + std::string(Strings.A) + "', '" + Strings.B + "' "
                                "local c = '" + Strings.A + Strings.B + "' "
                                "local matches, n = 0, " + std::to_string(Count) + " "
                                "local t = os.clock() "
                                "local i = 0 "
                                "while i < n do "
                                "  local s = a .. b "
                                "  if s == c then matches = matches + 1 end "
                                "  if s < c then matches = matches - 1 end "
                                "  i = i + 1 "
                                "end "
                                "io.write(os.clock() - t)";
    return Program;
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocWindows Malloc;
    StartObjectBench(Malloc);
    GIsScriptable = 1;
    RunRegisteredBenchmarks(argc, argv);

    for (const FStringPair* Strings : {&ShortStrings, &LongStrings})
    {
        const std::string What = std::string("string loop, ") + (Strings == &ShortStrings ? "11" : "59") + " characters";
        CompareInTurn(What.c_str(), [Strings] { return CpuSecondsOf([Strings] { Looper(*Strings)(LOOP_COUNT); }); },
                      "lua5.4", [Strings] { return LuaSeconds(LuaLoopProgram(*Strings, LOOP_COUNT)); },
                      1e9 / LOOP_COUNT, "ns/iteration");
    }
    return 0;
}
