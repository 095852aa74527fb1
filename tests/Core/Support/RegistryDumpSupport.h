// A package's registrations as the object system holds them once it has started, one line per
// export record, and the checked-in lists the registry tests compare them with.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VoRegistration.h"
#include "VoScript.h"
#include "VoText.h"

// The slot of GNatives that holds the handler, or "none".
inline std::string NativeSlotOf(FNativeHandler Handler)
{
    for (int32_t i = 0; i < EX_Max; i++)
    {
        if (GNatives[i] == Handler)
            return std::to_string(i);
    }
    return "none";
}

// One line per export record of the package, sorted: a class with its super, within class,
// config name, class flags and object flags; a native with its slot in the number table.
inline std::vector<std::string> DumpPackageRegistry(const char* Package)
{
    std::vector<std::string> Lines;
    for (const FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        if (appStricmp(Entry->PackageName, Package) != 0)
            continue;
        if (std::strncmp(Entry->Symbol, "int", 3) == 0)
        {
            Lines.push_back(std::string(Entry->Symbol) + " slot=" +
                            NativeSlotOf(*static_cast<FNativeHandler*>(Entry->Value)));
            continue;
        }
        const UClass* Class = *static_cast<UClass* const*>(Entry->Value);
        char Line[512];
        std::snprintf(Line, sizeof(Line), "%s %s super=%s within=%s config=%s class=0x%08X object=0x%08X",
                      Entry->Symbol, Class->GetName(), Class->GetSuperClass()->GetName(),
                      Class->ClassWithin->GetName(), *Class->ClassConfigName, Class->ClassFlags,
                      Class->GetFlags());
        Lines.push_back(Line);
    }
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

// The lines of a checked-in list, sorted; lines starting with '#' are comments.
inline std::vector<std::string> CheckedInRegistry(const std::filesystem::path& File)
{
    std::ifstream In(File);
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(In, Line);)
    {
        if (!Line.empty() && Line[0] != '#')
            Lines.push_back(Line);
    }
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

// The lines of one sorted list that the other lacks, for a readable failure.
inline std::vector<std::string> RegistryLinesMissing(const std::vector<std::string>& From,
                                                     const std::vector<std::string>& In)
{
    std::vector<std::string> Result;
    std::set_difference(From.begin(), From.end(), In.begin(), In.end(), std::back_inserter(Result));
    return Result;
}
