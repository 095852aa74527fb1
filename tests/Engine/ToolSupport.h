// The python3 tools of tests/tools (run with the numpy interpreter), found through the
// TARVEX_TOOLS folder that CTest names.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Runs a shell command; "" when it exits with 0, else what it printed. Output receives what it
// printed either way.
inline std::string RunCommand(const std::string& Command, std::string* Output = nullptr)
{
    std::FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        return "the shell did not start";
    std::string Printed;
    char Line[512];
    while (std::fgets(Line, sizeof(Line), Pipe))
        Printed += Line;
    const int Status = pclose(Pipe);
    if (Output)
        *Output = Printed;
    return Status == 0 ? "" : Printed.empty() ? "the command failed" : Printed;
}

// Runs the tool with the arguments (each quoted by the caller), as RunCommand does.
inline std::string RunTool(const char* Script, const std::string& Arguments, std::string* Output = nullptr)
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    if (!Tools)
        return "TARVEX_TOOLS names the folder of the test tools";
    return RunCommand(std::string(TARVEX_NUMPY_PYTHON " \"") + Tools + "/" + Script + "\" " + Arguments + " 2>&1",
                      Output);
}
