// Ini files: a file read into the configuration cache, asked for the sections and keys of
// the seed files in every typed form, then written out again.
#include "FuzzSupport.h"

#include "CoreGlobals.h"
#include "FConfigCacheIni.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Path = ServeFuzzFile("Fuzzed.ini", Data, Size);
    static const std::string Copy = SinkFuzzFile("Written.ini");
    FConfigCacheIni Cache;
    static char Result[4096];
    for (const char* Section : {"Core.System", "Engine.Engine", "URL", "Section"})
    {
        Cache.GetSection(Section, Result, sizeof(Result), Path.c_str());
        for (const char* Key : {"Paths", "Key", "Value", "Port"})
        {
            int32_t Int = 0;
            float Float = 0;
            UBOOL Bool = 0;
            Cache.GetInt(Section, Key, Int, Path.c_str());
            Cache.GetFloat(Section, Key, Float, Path.c_str());
            Cache.GetBool(Section, Key, Bool, Path.c_str());
            Cache.GetStr(Section, Key, Path.c_str());
        }
    }
    if (FConfigFile* File = Cache.Find(Path.c_str(), 0))
    {
        File->Dirty = 1;
        File->Write(Copy.c_str());
    }
    // A detached file is never written back over the input when the cache goes.
    Cache.Detach(Path.c_str());
    return 0;
}
