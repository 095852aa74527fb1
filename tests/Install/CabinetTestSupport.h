// Cabinet sets for the installer tests, written by tests/tools/make_cabinet.py.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct FCabinetFixtureFile
{
    std::string Group;
    std::string Directory; // may be empty, may hold backslashes
    std::string Name;
    std::string Bytes;
};

// Writes "data1.hdr" and its volumes into Folder; Options are further arguments of the
// generator ("--volumes 2", "--stored" ...), already quoted for the shell.
void MakeCabinetSet(const std::filesystem::path& Folder, const std::vector<FCabinetFixtureFile>& Files, const std::string& Options = "");

// Where the generator puts a file's bytes in a set made with "--stored": the volume and the
// offset of the first copy of Bytes in it.
struct FStoredBytes
{
    std::filesystem::path Volume;
    size_t Offset = 0;
};
FStoredBytes FindStoredBytes(const std::filesystem::path& Folder, const std::string& Bytes);

// Flips the bits of one byte of a file.
void FlipByte(const std::filesystem::path& Path, size_t Offset);
