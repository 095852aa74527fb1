// The python3 tools of tests/tools (run with the numpy interpreter), found through the
// TARVEX_TOOLS folder that CTest names.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs the tool with the arguments (each quoted by the caller); "" when it exits with 0, else
// what it printed. Output receives what it printed either way.
inline std::string RunTool(const char* Script, const std::string& Arguments, std::string* Output = nullptr)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    if (!Tools)
        return "TARVEX_TOOLS names the folder of the test tools";
    const std::string Command =
        std::string(TARVEX_NUMPY_PYTHON " \"") + Tools + "/" + Script + "\" " + Arguments + " 2>&1";
    std::FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        return "python3 did not start";
    std::string Printed;
    char Line[512];
    while (std::fgets(Line, sizeof(Line), Pipe))
        Printed += Line;
    const int Status = pclose(Pipe);
    if (Output)
        *Output = Printed;
    return Status == 0 ? "" : Printed.empty() ? "the tool failed" : Printed;
}
