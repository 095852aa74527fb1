// The interpreter's hot paths: a script loop, script calls and events from native code.
//
// - Loop: while (I < Count) I = I + 1; ten tokens dispatched per iteration (JumpIfNot,
//   Less_IntInt, two LocalVariable, Let, LocalVariable, Add_IntInt, LocalVariable, IntOne,
//   Jump), reported as ns per token. The interpreter's best case: one int sum a turn.
// - Arithmetic loop: the loop with F = F + 0.5 and J = J * 3 in each turn as well, one float
//   add and one int multiply beside the count.
// - Calls: the loop with I = Sum(I, 1), a two-parameter script function, per iteration.
// - Events: CallEvent of a two-parameter event from native code.
// - Empty events: CallEvent of a one-parameter event whose body only returns, what idle actors
//   receive every tick. The engine skips such an event without running it, so it has no Lua
//   peer (a Lua call is really made): it is printed alone, as the cost of the skip.
// After the Google Benchmarks, main compares the others with Lua 5.4 doing the same, CPU time
// against CPU time (see BenchSupport.h): the loops and the calling loop in the lua5.4
// interpreter, and the events against a native loop in this process calling a Lua function
// that stores its first argument into a table, through Lua's C API with the same arguments.
// Every allocation goes through a counting allocator: a call without string parameters
// must make none, which main checks after the benchmarks.
#include <lua.hpp>

#include <string>

#include "../tests/Core/Support/ScriptAssembler.h"
#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "VoCmdLine.h"
#include "VoNativeTable.h"

namespace
{
constexpr int32_t LOOP_COUNT = 10000000;
constexpr int32_t CALL_COUNT = 1000000;
constexpr int32_t TOKENS_PER_ITERATION = 10;

// Forwards to the pooled allocator and counts every request.
class FCountingMalloc : public FMalloc
{
public:
    explicit FCountingMalloc(FMalloc& InInner) : Inner(InInner) {}

    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Calls++;
        return Inner.Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        Calls++;
        return Inner.Realloc(Ptr, NewCount, Tag);
    }
    void Free(void* Ptr) override
    {
        Calls += Ptr != nullptr;
        Inner.Free(Ptr);
    }
    void DumpAllocs() override { Inner.DumpAllocs(); }
    void HeapCheck() override { Inner.HeapCheck(); }
    void Init() override { Inner.Init(); }
    void Exit() override { Inner.Exit(); }
    int32_t GetCurrentUsed() override { return Inner.GetCurrentUsed(); }

    int64_t Calls = 0;

private:
    FMalloc& Inner;
};

// Class Bench with the loop, the calling loop, Sum and the event Ping.
struct FScripts
{
    UObject* Object = nullptr;
    UFunction* Loop = nullptr;
    UFunction* ArithmeticLoop = nullptr;
    UFunction* CallLoop = nullptr;
    UFunction* Ping = nullptr;
    UFunction* Idle = nullptr;

    FScripts()
    {
        FScriptBuilder Builder(UObject::FindOrCreatePackage(nullptr, "ScriptBench"));
        UClass* Class = Builder.Class("Bench");
        auto* Hits = Builder.Property<UIntProperty>(Class, "Hits");

        UFunction* Sum = Builder.Function(Class, "Sum");
        auto* A = Builder.Parm<UIntProperty>(Sum, "A");
        auto* B = Builder.Parm<UIntProperty>(Sum, "B");
        Builder.Parm<UIntProperty>(Sum, "ReturnValue", CPF_ReturnParm);
        FScriptAssembler SumCode;
        SumCode.Return().Native(OBJECT_NATIVE_Add_IntInt).Local(A).Local(B).EndParms();
        Builder.Finish(Sum, SumCode);

        Loop = MakeLoop(Builder, Class, "Loop", nullptr);
        ArithmeticLoop = MakeArithmeticLoop(Builder, Class);
        CallLoop = MakeLoop(Builder, Class, "CallLoop", Sum);

        Ping = Builder.Function(Class, "Ping");
        auto* First = Builder.Parm<UIntProperty>(Ping, "First");
        Builder.Parm<UIntProperty>(Ping, "Second");
        FScriptAssembler PingCode;
        PingCode.Let().Instance(Hits).Local(First).Return().Nothing();
        Builder.Finish(Ping, PingCode);

        Idle = Builder.Function(Class, "Idle");
        Builder.Parm<UFloatProperty>(Idle, "DeltaTime");
        FScriptAssembler IdleCode;
        IdleCode.Return().Nothing();
        Builder.Finish(Idle, IdleCode);

        Builder.LinkClass(Class);
        Object = Builder.Object(Class, "Bencher");
    }

    // while (I < Count) I = I + 1, or I = Sum(I, 1) when Sum is given.
    static UFunction* MakeLoop(FScriptBuilder& Builder, UClass* Class, const char* Name, UFunction* Sum)
    {
        UFunction* Function = Builder.Function(Class, Name);
        auto* Count = Builder.Parm<UIntProperty>(Function, "Count");
        auto* I = Builder.Property<UIntProperty>(Function, "I");
        FScriptAssembler Code;
        const auto Top = Code.NewLabel(), Done = Code.NewLabel();
        Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).Local(Count).EndParms();
        Code.Let().Local(I);
        if (Sum)
            Code.FinalFunction(Sum).Local(I).IntOne().EndParms();
        else
            Code.Native(OBJECT_NATIVE_Add_IntInt).Local(I).IntOne().EndParms();
        Code.Jump(Top).Mark(Done).Return().Nothing();
        Builder.Finish(Function, Code);
        return Function;
    }

    // while (I < Count) { F = F + 0.5; J = J * 3; I = I + 1; }
    static UFunction* MakeArithmeticLoop(FScriptBuilder& Builder, UClass* Class)
    {
        UFunction* Function = Builder.Function(Class, "ArithmeticLoop");
        auto* Count = Builder.Parm<UIntProperty>(Function, "Count");
        auto* I = Builder.Property<UIntProperty>(Function, "I");
        auto* F = Builder.Property<UFloatProperty>(Function, "F");
        auto* J = Builder.Property<UIntProperty>(Function, "J");
        FScriptAssembler Code;
        const auto Top = Code.NewLabel(), Done = Code.NewLabel();
        Code.Let().Local(J).IntOne();
        Code.Mark(Top).JumpIfNot(Done).Native(OBJECT_NATIVE_Less_IntInt).Local(I).Local(Count).EndParms();
        Code.Let().Local(F).Native(OBJECT_NATIVE_Add_FloatFloat).Local(F).FloatConst(0.5f).EndParms();
        Code.Let().Local(J).Native(OBJECT_NATIVE_Multiply_IntInt).Local(J).IntConstByte(3).EndParms();
        Code.Let().Local(I).Native(OBJECT_NATIVE_Add_IntInt).Local(I).IntOne().EndParms();
        Code.Jump(Top).Mark(Done).Return().Nothing();
        Builder.Finish(Function, Code);
        return Function;
    }

    void Run(UFunction* Function, int32_t Count)
    {
        UObject::ResetScriptLimits();
        Object->CallEvent(Function, &Count);
    }

    void Event(int32_t Value)
    {
        int32_t Parms[2] = {Value, 0};
        Object->CallEvent(Ping, Parms);
    }

    void IdleEvent(float DeltaTime) { Object->CallEvent(Idle, &DeltaTime); }
};

FScripts& Scripts()
{
    static FScripts Made;
    return Made;
}

void BM_ScriptLoop(benchmark::State& State)
{
    for (auto _ : State)
        Scripts().Run(Scripts().Loop, LOOP_COUNT);
    State.counters["ns/token"] = benchmark::Counter(
        static_cast<double>(State.iterations()) * LOOP_COUNT * TOKENS_PER_ITERATION,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptArithmeticLoop(benchmark::State& State)
{
    for (auto _ : State)
        Scripts().Run(Scripts().ArithmeticLoop, LOOP_COUNT);
    State.counters["ns/iteration"] = benchmark::Counter(static_cast<double>(State.iterations()) * LOOP_COUNT,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptArithmeticLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptCalls(benchmark::State& State)
{
    for (auto _ : State)
        Scripts().Run(Scripts().CallLoop, CALL_COUNT);
    State.counters["ns/call"] = benchmark::Counter(static_cast<double>(State.iterations()) * CALL_COUNT,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond);

void BM_Events(benchmark::State& State)
{
    for (auto _ : State)
    {
        for (int32_t i = 0; i < CALL_COUNT; i++)
            Scripts().Event(i);
    }
    State.counters["ns/event"] = benchmark::Counter(static_cast<double>(State.iterations()) * CALL_COUNT,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Events)->Unit(benchmark::kMillisecond);

// A Lua program that runs Body Count times after Setup and writes the CPU seconds of the loop.
std::string LuaLoop(const std::string& Setup, const std::string& Body, int32_t Count)
{
    return Setup + " local n, i = " + std::to_string(Count) + ", 0 "
                   "local t = os.clock() "
                   "while i < n do " + Body + " end "
                   "io.write(os.clock() - t)";
}

// A Lua state holding ping(self, first, second), which stores first into self.hits, and the
// table it is called on.
class FLuaPing
{
public:
    FLuaPing() : State(luaL_newstate())
    {
        luaL_openlibs(State);
        if (luaL_dostring(State, "function ping(self, first, second) self.hits = first end") != LUA_OK)
            std::abort();
        lua_getglobal(State, "ping");
        Ping = luaL_ref(State, LUA_REGISTRYINDEX);
        lua_newtable(State);
        Self = luaL_ref(State, LUA_REGISTRYINDEX);
    }
    ~FLuaPing() { lua_close(State); }
    FLuaPing(const FLuaPing&) = delete;
    FLuaPing& operator=(const FLuaPing&) = delete;

    // A native loop of Count calls ping(self, i, 0).
    void Run(int32_t Count)
    {
        for (int32_t i = 0; i < Count; i++)
        {
            lua_rawgeti(State, LUA_REGISTRYINDEX, Ping);
            lua_rawgeti(State, LUA_REGISTRYINDEX, Self);
            lua_pushinteger(State, i);
            lua_pushinteger(State, 0);
            lua_call(State, 3, 0);
        }
    }

private:
    lua_State* State;
    int Ping = LUA_NOREF;
    int Self = LUA_NOREF;
};

FLuaPing& LuaPing()
{
    static FLuaPing Made;
    return Made;
}

// Each of ours against its Lua peer, their rounds taken in turn.
void CompareWithLua()
{
    const double PerLoop = 1e9 / LOOP_COUNT, PerCall = 1e9 / CALL_COUNT;
    const auto Lua = [](std::string Program) { return [Program] { return LuaSeconds(Program); }; };
    CompareInTurn("loop", [] { return CpuSecondsOf([] { Scripts().Run(Scripts().Loop, LOOP_COUNT); }); }, "lua5.4",
                  Lua(LuaLoop("", "i = i + 1", LOOP_COUNT)), PerLoop, "ns/iteration");
    CompareInTurn("arithmetic loop",
                  [] { return CpuSecondsOf([] { Scripts().Run(Scripts().ArithmeticLoop, LOOP_COUNT); }); }, "lua5.4",
                  Lua(LuaLoop("local f, j = 0.0, 1", "f = f + 0.5 j = j * 3 i = i + 1", LOOP_COUNT)), PerLoop,
                  "ns/iteration");
    CompareInTurn("calls", [] { return CpuSecondsOf([] { Scripts().Run(Scripts().CallLoop, CALL_COUNT); }); },
                  "lua5.4", Lua(LuaLoop("local function sum(a, b) return a + b end", "i = sum(i, 1)", CALL_COUNT)),
                  PerCall, "ns/call");
    CompareInTurn("events",
                  [] {
                      return CpuSecondsOf([] {
                          for (int32_t i = 0; i < CALL_COUNT; i++)
                              Scripts().Event(i);
                      });
                  },
                  "Lua C API", [] { return CpuSecondsOf([] { LuaPing().Run(CALL_COUNT); }); }, PerCall,
                  "ns/event");
    // No peer: the event is skipped, not run, and a Lua call would be one really made.
    const FSpread Skip = CpuSpread([] {
        for (int32_t i = 0; i < CALL_COUNT; i++)
            Scripts().IdleEvent(1.0f / 30.0f);
    });
    std::printf("empty events, skipped (the body only returns, no Lua peer): min %.3f median %.3f ns/event\n",
                Skip.Min * PerCall, Skip.Median * PerCall);
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocWindows Pooled;
    static FCountingMalloc Counting(Pooled);
    StartObjectBench(Counting);
    GIsScriptable = 1;
    // The loop makes two jumps per iteration, twice the runaway limit at its count.
    appStrcpy(GCmdLine, "-norunaway");
    RunRegisteredBenchmarks(argc, argv);

    // Translated on their first calls, which may allocate; the counted calls must not.
    Scripts().Run(Scripts().CallLoop, 10);
    Scripts().Event(0);
    const int64_t Before = Counting.Calls;
    Scripts().Run(Scripts().CallLoop, CALL_COUNT);
    for (int32_t i = 0; i < CALL_COUNT; i++)
        Scripts().Event(i);
    const int64_t Allocations = Counting.Calls - Before;
    std::printf("allocator calls during %d script calls and %d events: %lld\n", CALL_COUNT, CALL_COUNT,
                static_cast<long long>(Allocations));

    CompareWithLua();
    return Allocations == 0 ? 0 : 1;
}
