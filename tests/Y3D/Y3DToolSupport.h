// Running the independent tools of tests/tools from the animation library's tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "Y3DTestArchive.h"

struct FToolResult
{
    int ExitCode = -1;
    std::string Output;
};

// Runs a shell command and collects what it prints (standard error too).
inline FToolResult RunCommand(const std::string& Command)
{
    FToolResult Result;
    FILE* Pipe = popen((Command + " 2>&1").c_str(), "r");
    if (!Pipe)
        return Result;
    char Buffer[4096];
    size_t Read;
    while ((Read = std::fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
        Result.Output.append(Buffer, Read);
    const int Status = pclose(Pipe);
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Result;
}

inline std::string ToolsDir()
{
    const char* Tools = std::getenv("TARVEX_TOOLS");
    return Tools ? Tools : "tests/tools";
}

// Runs a python3 tool of tests/tools with numpy at hand.
inline FToolResult RunPythonTool(const std::string& Tool, const std::string& Arguments)
{
    return RunCommand(std::string(TARVEX_NUMPY_PYTHON) + " " + ToolsDir() + "/" + Tool + " " + Arguments);
}

// A file name in the temporary folder, unique to this process.
inline std::string TempFile(const std::string& Name)
{
    return "/tmp/Y3DTest" + std::to_string(getpid()) + "_" + Name;
}

inline FBytes ReadFileBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return FBytes(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& Path, const FBytes& Bytes)
{
    std::ofstream File(Path, std::ios::binary);
    File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}
