// Cabinet sets: a header and one volume opened through the installer's own file access over
// a folder source, and every file extracted into a sink, as the install run extracts them.
//
// An input is a set in one piece: a 32-bit little-endian length, that many bytes of
// "data1.hdr", and the rest as "data1.cab" (fuzz/Cabinet/corpus is written that way).
#include "FuzzSupport.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "Cabinet/VoCabinet.h"
#include "Sources/VoDirectorySource.h"

namespace
{
// Extraction stops once a file has given this much: a damaged size may claim gigabytes.
constexpr uint64_t MaxExtractedBytes = 1 << 20;

std::string SetFolder()
{
    const std::string Folder = FuzzScratchFolder() + "/cabinets";
    std::filesystem::create_directories(Folder);
    return Folder;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    uint32_t HeaderSize = 0;
    if (Size >= sizeof(HeaderSize))
        std::memcpy(&HeaderSize, Data, sizeof(HeaderSize));
    const size_t Rest = Size >= sizeof(HeaderSize) ? Size - sizeof(HeaderSize) : 0;
    const size_t Header = std::min<size_t>(HeaderSize, Rest);
    const uint8_t* Bytes = Data + (Size - Rest);
    static const std::string Folder = SetFolder();
    WriteFuzzFile("cabinets/data1.hdr", Bytes, Header);
    WriteFuzzFile("cabinets/data1.cab", Bytes + Header, Rest - Header);

    FDirectorySource Source(Folder);
    FCabinetSet Set;
    std::string Error;
    if (!Set.Open(Source, "data1.hdr", Error))
        return 0;
    for (const FCabinetFile& File : Set.Files())
    {
        uint64_t Taken = 0;
        Set.Save(File, [&](const uint8_t*, uint64_t Count) {
            Taken += Count;
            return Taken <= MaxExtractedBytes;
        });
    }
    return 0;
}
