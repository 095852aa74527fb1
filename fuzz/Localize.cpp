// Localisation files: a package's ".int" file read through the configuration, its texts
// looked up as the program looks them up and filled with arguments.
#include "FuzzSupport.h"

#include "Config/VoLocalize.h"
#include "Config/VoLocalizeFormat.h"
#include "CoreGlobals.h"
#include "VoConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Path = ServeFuzzFile("Fuzzed.int", Data, Size);
    const std::string Package = FuzzScratchFolder() + "/Fuzzed";
    char Filled[1024];
    for (const char* Section : {"Errors", "General", "Progress", "Query", "Public"})
    {
        for (const char* Key : {"Key", "Loading", "FailedLoad", "Object"})
        {
            const char* Text = Localize(Section, Key, Package.c_str(), "int", 1);
            appFormatLocalized(Filled, sizeof(Filled), Text, {"First", "Second", "Third"});
        }
    }
    // Every input is read afresh.
    GConfig->Flush(1, Path.c_str());
    return 0;
}
