// The travel URL as players, servers and links type it: the input parsed as a fresh URL and
// relative to a base, each printed back, and the printed text parsed again.
#include "FuzzSupport.h"

#include <initializer_list>
#include <string>

#include "VoTravelURL.h"

namespace
{
// The defaults a shipped ini gives, so that the parse takes its every turn (map files, saved
// games, the default protocol).
void SetShippedDefaults()
{
    FTravelURL::DefaultProtocol = "tarvex";
    FTravelURL::DefaultProtocolDescription = "Tarvex Protocol";
    FTravelURL::DefaultName = "Player";
    FTravelURL::DefaultMap = "Index.vxm";
    FTravelURL::DefaultLocalMap = "Entry.vxm";
    FTravelURL::DefaultMapExt = "vxm";
    FTravelURL::DefaultSaveExt = "vxs";
    FTravelURL::DefaultPort = 7777;
}

void PrintBack(const FTravelURL& URL)
{
    const FString Short = URL.ToString();
    const FString Full = URL.ToString(1);
    FTravelURL Again(nullptr, *Full, TRAVEL_Fresh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    SetShippedDefaults();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const FTravelURL Fresh(nullptr, Text.c_str(), TRAVEL_Fresh);
    PrintBack(Fresh);

    FTravelURL Base(nullptr, "tarvex://10.0.0.5:7778/Town?Name=Ann?Team=1#East", TRAVEL_Fresh);
    for (ETravelType Type : {TRAVEL_Fresh, TRAVEL_KeepOptions, TRAVEL_FromBase})
        PrintBack(FTravelURL(&Base, Text.c_str(), Type));
    return 0;
}
