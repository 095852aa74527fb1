// Comparisons between the rows of Google Benchmark: a benchmark whose rows time ours and its
// peer (or floor) side by side names the pairs, and after the rows each pair is printed as
// the other comparisons are (PrintComparison's line). Every row runs COMPARISON_ROUNDS times,
// the rounds of all rows taken in a shuffled turn (Google Benchmark's random interleaving), so
// that a spell of load falls on both sides of a pair alike; rows whose state builds on the
// rows before them keep their order instead (RowsInOrder). A round is the CPU time of one
// iteration. The console shows each row's median round; the command line's own
// --benchmark_repetitions or --benchmark_enable_random_interleaving, given after, win.
#pragma once

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"

// One pair of rows, named as the console prints them ("BM_ReadMesh/200").
struct FComparedRows
{
    const char* What;
    const char* Ours;
    const char* Other;
    const char* Theirs;
    double Scale = 1e9; // seconds to Unit
    const char* Unit = "ns";
};

// The console's reporter that keeps each row's rounds and shows only their median.
class FRoundsReporter : public benchmark::ConsoleReporter
{
public:
    // In colour on a terminal only, so that a file or a pipe gets the lines as they are.
    FRoundsReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        std::vector<Run> Shown;
        for (const Run& Each : Runs)
        {
            if (Each.run_type == Run::RT_Aggregate)
            {
                if (Each.aggregate_name == "median")
                    Shown.push_back(Each);
                continue;
            }
            if (!Each.error_occurred && Each.iterations > 0)
                Rounds[RowName(Each)].push_back(Each.cpu_accumulated_time / static_cast<double>(Each.iterations));
            if (Each.repetitions <= 1 || Each.error_occurred) // a row run once shows as it ran
                Shown.push_back(Each);
        }
        if (!Shown.empty())
            ConsoleReporter::ReportRuns(Shown);
    }

    // The CPU seconds an iteration of each round of Row; none when it did not run.
    std::vector<double> RoundsOf(const std::string& Row) const
    {
        const auto Found = Rounds.find(Row);
        return Found == Rounds.end() ? std::vector<double>() : Found->second;
    }

private:
    static std::string RowName(const Run& Each)
    {
        const benchmark::BenchmarkName& Name = Each.run_name;
        return Name.args.empty() ? Name.function_name : Name.function_name + "/" + Name.args;
    }

    std::map<std::string, std::vector<double>> Rounds;
};

enum class ERowOrder
{
    InTurn,
    RowsInOrder, // each row's rounds one after another, the rows in the order registered
};

// Runs the registered benchmarks in rounds on this processor, then prints each pair of Pairs
// whose rows both ran (a filter on the command line may leave some out).
inline void RunComparedRows(int& argc, char** argv, const std::vector<FComparedRows>& Pairs,
                            ERowOrder Order = ERowOrder::InTurn)
{
    StayOnThisProcessor();
    std::string Repetitions = "--benchmark_repetitions=" + std::to_string(COMPARISON_ROUNDS);
    std::string InTurn = std::string("--benchmark_enable_random_interleaving=") +
                         (Order == ERowOrder::InTurn ? "true" : "false");
    std::vector<char*> Args(argv, argv + argc);
    Args.insert(Args.begin() + (argc > 0 ? 1 : 0), {Repetitions.data(), InTurn.data()});
    int Count = static_cast<int>(Args.size());
    Args.push_back(nullptr);
    benchmark::Initialize(&Count, Args.data());
    FRoundsReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    for (const FComparedRows& Pair : Pairs)
    {
        const std::vector<double> Ours = Reporter.RoundsOf(Pair.Ours), Theirs = Reporter.RoundsOf(Pair.Theirs);
        if (!Ours.empty() && !Theirs.empty())
            PrintComparison(Pair.What, SpreadOf(Ours), Pair.Other, SpreadOf(Theirs), Pair.Scale, Pair.Unit);
    }
}
