// The Engine package's registrations as the object system holds them once it has started,
// compared line by line with the checked-in list EngineRegistry.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ObjectSystemRunSupport.h"
#include "VoEngineClasses.h"
#include "VoRegistration.h"
#include "VoScript.h"
#include "VoText.h"

namespace
{
bool StartsWith(const char* Text, const char* Prefix)
{
    return std::strncmp(Text, Prefix, std::strlen(Prefix)) == 0;
}

// The slot of GNatives that holds the handler, or "none".
std::string SlotOf(FNativeHandler Handler)
{
    for (int32_t i = 0; i < EX_Max; i++)
    {
        if (GNatives[i] == Handler)
            return std::to_string(i);
    }
    return "none";
}

// One line per export record of the package: a class with its super, within class, config
// name, class flags and object flags; a native with its slot in the number table.
std::vector<std::string> DumpEngineRegistry()
{
    std::vector<std::string> Lines;
    for (const FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        if (appStricmp(Entry->PackageName, GEnginePackage) != 0)
            continue;
        if (StartsWith(Entry->Symbol, "int"))
        {
            Lines.push_back(std::string(Entry->Symbol) + " slot=" + SlotOf(*static_cast<FNativeHandler*>(Entry->Value)));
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

std::vector<std::string> CheckedInRegistry()
{
    std::ifstream File(std::filesystem::path(TARVEX_ENGINE_TEST_DIR) / "EngineRegistry.txt");
    std::vector<std::string> Lines;
    for (std::string Line; std::getline(File, Line);)
    {
        if (!Line.empty() && Line[0] != '#')
            Lines.push_back(Line);
    }
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

// The lines of one list that the other lacks, for a readable failure.
std::vector<std::string> Missing(const std::vector<std::string>& From, const std::vector<std::string>& In)
{
    std::vector<std::string> Result;
    std::set_difference(From.begin(), From.end(), In.begin(), In.end(), std::back_inserter(Result));
    return Result;
}

TEST(EngineRegistry, EqualsTheCheckedInList)
{
    const std::vector<std::string> Expected = CheckedInRegistry();
    ASSERT_FALSE(Expected.empty());
    RunInFreshProcess([&] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        const std::vector<std::string> Dumped = DumpEngineRegistry();
        EXPECT_EQ(Missing(Expected, Dumped), std::vector<std::string>{});
        EXPECT_EQ(Missing(Dumped, Expected), std::vector<std::string>{});
    });
}
}
