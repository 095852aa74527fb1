// Text files: 8-bit Windows-1252 and UTF-16 files (told apart by their byte order mark)
// read into a text, as ini, localisation and script text files are read.
#include "FuzzSupport.h"

#include "CoreGlobals.h"
#include "VoFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Path = ServeFuzzFile("Fuzzed.txt", Data, Size);
    FString Text;
    appLoadFileToString(Text, Path.c_str(), GFileManager);
    return 0;
}
