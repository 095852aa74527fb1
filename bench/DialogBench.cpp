// The dialog database: linking 30,000 lines (Init) beside std::stable_sort of the same keys,
// and line queries with 3, 6 and 9 fixed characters beside std::lower_bound and a linear
// filter over the same sorted keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ComparedRows.h"
#include "VoDialogEngine.h"

namespace
{
// Times the dialog engine's Init and FindMatchingLines against standard-library work on the same
// generated keys. MakeKeys feeds both sides: FillEngine turns the keys into database entries,
// while the yardsticks keep them as plain strings. The BM_ functions are registered with the
// benchmark library, and main picks the query pairs out of them by name. Linking is then compared
// separately through LinkRound and StableSortRound, which take turns and count CPU seconds.
// Filling, copying and deleting stay outside the timed part throughout.
constexpr int32_t LINES = 30000;

// Keys as a large game's database holds them: many types and speakers, numbers up to 999.
std::vector<std::string> MakeKeys()
{
    // The fixed seed makes every call return the same keys, so separately built databases and
    // sorted lists hold equal data.
    std::mt19937 Random(7);
    const auto Code = [&](int32_t Count) {
        // The value is spelled in base 26 with the lowest digit first, so each value below 17576
        // has its own code: 59 gives 7, 2, 0 and so "HCA".
        const int32_t Value = static_cast<int32_t>(Random() % Count);
        return std::string{char('A' + Value % 26), char('A' + Value / 26 % 26), char('A' + Value / 676 % 26)};
    };
    std::vector<std::string> Keys;
    for (int32_t i = 0; i < LINES; i++)
    {
        char Number[4];
        std::snprintf(Number, sizeof(Number), "%03u", static_cast<unsigned>(Random() % 1000));
        // About one key in three has "___" as its listener, which the filter below accepts for any
        // character asked for.
        const std::string Listener = Random() % 3 ? Code(60) : "___";
        // Each key has 15 characters: type at 0, speaker at 3, listener at 6, number at 9 and a
        // last code at 12. The patterns and the filter rely on these fixed positions.
        Keys.push_back(Code(20) + Code(60) + Listener + Number + Code(8));
    }
    return Keys;
}

// Appends one entry per key, in the keys' unsorted order. Index and LineNumber are 16-bit, so
// LINES can't go above 32768 without the casts changing the values.
void FillEngine(FDialogEngine& Engine, const std::vector<std::string>& Keys)
{
    Engine.Entries.Reserve(static_cast<int32_t>(Keys.size()));
    for (size_t i = 0; i < Keys.size(); i++)
    {
        FDialogEntry& Entry = *new (Engine.Entries) FDialogEntry();
        Entry.Key = Keys[i].c_str();
        Entry.Id = "ABC123";
        Entry.Text = "A line of text as long as most lines are.";
        Entry.Index = static_cast<int16_t>(i);
        Entry.LineNumber = static_cast<int16_t>(i);
    }
}

void BM_DialogInit(benchmark::State& State)
{
    const std::vector<std::string> Keys = MakeKeys();
    for (auto _ : State)
    {
        // Each iteration needs a fresh, unlinked database, as a second Init on the same one would
        // not measure the same work.
        State.PauseTiming();
        auto* Engine = new FDialogEngine;
        FillEngine(*Engine, Keys);
        State.ResumeTiming();
        Engine->Init(nullptr);
        State.PauseTiming();
        delete Engine;
        State.ResumeTiming();
    }
}
BENCHMARK(BM_DialogInit)->Unit(benchmark::kMillisecond);

void BM_StableSortOfTheKeys(benchmark::State& State)
{
    const std::vector<std::string> Keys = MakeKeys();
    for (auto _ : State)
    {
        State.PauseTiming();
        // The copy is made anew because sorting an already sorted list would be a different,
        // easier job.
        std::vector<std::string> Sorted = Keys;
        State.ResumeTiming();
        std::stable_sort(Sorted.begin(), Sorted.end());
        benchmark::DoNotOptimize(Sorted.data());
    }
}
BENCHMARK(BM_StableSortOfTheKeys)->Unit(benchmark::kMillisecond);

// Patterns with the first Fixed characters of existing keys, then "?".
std::vector<std::string> MakePatterns(const std::vector<std::string>& Sorted, size_t Fixed)
{
    std::vector<std::string> Patterns;
    // The step 7919 shares no factor with 30000, so the 64 picks are distinct and spread over the
    // list: i = 4 gives 31676 % 30000 = 1676. With 9 fixed characters a pattern is 12 long, still
    // shorter than a key.
    for (size_t i = 0; i < 64; i++)
        Patterns.push_back(Sorted[(i * 7919) % Sorted.size()].substr(0, Fixed) + "???");
    return Patterns;
}

void BM_FindMatchingLines(benchmark::State& State)
{
    // Built on the first call, which comes after main has started the engine, then shared by the
    // runs with 3, 6 and 9 characters.
    static FDialogEngine* Engine = [] {
        auto* Made = new FDialogEngine;
        FillEngine(*Made, MakeKeys());
        Made->Init(nullptr);
        return Made;
    }();
    // The patterns are cut from the engine's own entries, so each one has at least one key that
    // begins with its fixed part.
    std::vector<std::string> Sorted;
    for (int32_t i = 0; i < Engine->Entries.Num(); i++)
        Sorted.emplace_back(*Engine->Entries(i).Key);
    const std::vector<std::string> Patterns = MakePatterns(Sorted, static_cast<size_t>(State.range(0)));
    size_t Next = 0;
    TArray<int32_t> Found;
    for (auto _ : State)
    {
        Found.Empty(64);
        benchmark::DoNotOptimize(Engine->FindMatchingLines(Patterns[Next++ % Patterns.size()].c_str(), Found, 0));
    }
}
BENCHMARK(BM_FindMatchingLines)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);

// The same query over sorted std::string keys: lower_bound on the fixed part (at most six
// characters, like the engine's), then a walk that keeps the keys the pattern matches.
void BM_LowerBoundAndFilter(benchmark::State& State)
{
    std::vector<std::string> Sorted = MakeKeys();
    std::stable_sort(Sorted.begin(), Sorted.end());
    const std::vector<std::string> Patterns = MakePatterns(Sorted, static_cast<size_t>(State.range(0)));
    size_t Next = 0;
    std::vector<size_t> Found;
    for (auto _ : State)
    {
        const std::string& Pattern = Patterns[Next++ % Patterns.size()];
        const size_t Prefix = std::min<size_t>(Pattern.find('?'), 6);
        const std::string Fixed = Pattern.substr(0, Prefix);
        Found.clear();
        // A prefix sorts before every longer key that starts with it, so lower_bound lands on the
        // first such key.
        for (auto It = std::lower_bound(Sorted.begin(), Sorted.end(), Fixed); It != Sorted.end(); ++It)
        {
            // Keys with the same prefix lie together in sorted order, so the first different one
            // ends the walk.
            if (It->compare(0, Prefix, Fixed) != 0)
                break;
            bool bMatch = true;
            // The test is one-sided: an underscore in the key matches any character, but an
            // underscore in the pattern matches only an underscore.
            for (size_t k = Prefix; k < Pattern.size() && bMatch; k++)
                bMatch = Pattern[k] == '?' || (*It)[k] == '_' || Pattern[k] == (*It)[k];
            if (bMatch)
                Found.push_back(static_cast<size_t>(It - Sorted.begin()));
        }
        benchmark::DoNotOptimize(Found.data());
    }
}
BENCHMARK(BM_LowerBoundAndFilter)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);

constexpr int32_t LINKS_A_ROUND = 10;

// The CPU seconds of LINKS_A_ROUND links of a freshly filled database, the filling untimed.
double LinkRound(const std::vector<std::string>& Keys)
{
    double Seconds = 0.0;
    for (int32_t i = 0; i < LINKS_A_ROUND; i++)
    {
        auto* Engine = new FDialogEngine;
        FillEngine(*Engine, Keys);
        Seconds += CpuSecondsOf([&] { Engine->Init(nullptr); });
        delete Engine;
    }
    return Seconds;
}

// The same for std::stable_sort of a fresh copy of the keys.
double StableSortRound(const std::vector<std::string>& Keys)
{
    double Seconds = 0.0;
    for (int32_t i = 0; i < LINKS_A_ROUND; i++)
    {
        std::vector<std::string> Sorted = Keys;
        Seconds += CpuSecondsOf([&] { std::stable_sort(Sorted.begin(), Sorted.end()); });
        benchmark::DoNotOptimize(Sorted.data());
    }
    return Seconds;
}
}

int main(int argc, char** argv)
{
    // Static: arrays of static storage give their memory back through it after main returns.
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    // The row names must equal the registered names with their argument, such as
    // "BM_FindMatchingLines/3".
    RunComparedRows(argc, argv,
                    {{"dialog lines matching 3 fixed characters", "BM_FindMatchingLines/3",
                      "std::lower_bound and a filter", "BM_LowerBoundAndFilter/3", 1e6, "us"},
                     {"dialog lines matching 6 fixed characters", "BM_FindMatchingLines/6",
                      "std::lower_bound and a filter", "BM_LowerBoundAndFilter/6", 1e6, "us"},
                     {"dialog lines matching 9 fixed characters", "BM_FindMatchingLines/9",
                      "std::lower_bound and a filter", "BM_LowerBoundAndFilter/9", 1e6, "us"}});
    const std::vector<std::string> Keys = MakeKeys();
    // A round covers ten links or sorts, so 1e3 / 10 turns its seconds into milliseconds for one:
    // 0.05 s becomes 5 ms.
    CompareInTurn("dialog database link, 30,000 lines", [&] { return LinkRound(Keys); }, "std::stable_sort of the keys",
                  [&] { return StableSortRound(Keys); }, 1e3 / LINKS_A_ROUND, "ms");
    return 0;
}
