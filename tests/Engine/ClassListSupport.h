// Class lists as the tests compare them: a schema's property names, and the checked-in lists
// of tests/Engine (lines "Class: Name Name ...", '#' starting a comment line).
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VoClassSchema.h"

// Property names of a schema from First on, in list order, without bools.
inline std::vector<std::string> ValueNames(const FClassSchema& Schema, int32_t First = 0)
{
    std::vector<std::string> Names;
    for (int32_t i = First; i < Schema.Count; i++)
    {
        if (Schema.Properties[i].Kind != EScriptKind::Bool)
            Names.push_back(Schema.Properties[i].Name);
    }
    return Names;
}

// The lists of a checked-in file of tests/Engine, by class.
inline std::map<std::string, std::vector<std::string>> CheckedInClassLists(const std::filesystem::path& File)
{
    std::ifstream Text(std::filesystem::path(TARVEX_ENGINE_TEST_DIR) / File);
    std::map<std::string, std::vector<std::string>> Lists;
    std::string Line;
    while (std::getline(Text, Line))
    {
        if (Line.empty() || Line[0] == '#')
            continue;
        std::istringstream Words(Line.substr(Line.find(':') + 1));
        std::vector<std::string>& Names = Lists[Line.substr(0, Line.find(':'))];
        for (std::string Word; Words >> Word;)
            Names.push_back(Word);
    }
    return Lists;
}
