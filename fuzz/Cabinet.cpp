// Cabinet sets: a header and one volume opened through the installer's own file access over
// a source, and every file extracted into a sink, as the install run extracts them. The
// source holds the two files in memory: writing them for every input would cost more than
// reading them.
//
// An input is a set in one piece: a 32-bit little-endian length, that many bytes of
// "data1.hdr", and the rest as "data1.cab" (fuzz/Cabinet/corpus is written that way).
#include "FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Cabinet/VoCabinet.h"
#include "Sources/VoInstallSource.h"

namespace
{
// Extraction stops once a file has given this much: a damaged size may claim gigabytes.
constexpr uint64_t MaxExtractedBytes = 1 << 20;

class FMemoryFile : public FSourceFile
{
public:
    FMemoryFile(const uint8_t* InBytes, uint64_t InSize) : Bytes(InBytes), ByteCount(InSize) {}

    uint64_t Size() const override { return ByteCount; }

    uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
    {
        if (Offset >= ByteCount)
            return 0;
        const uint64_t Taken = std::min(Count, ByteCount - Offset);
        std::memcpy(Buffer, Bytes + Offset, Taken);
        return Taken;
    }

private:
    const uint8_t* Bytes;
    uint64_t ByteCount;
};

// A source root holding "data1.hdr" and "data1.cab", found without regard to case as every
// source finds its files.
class FMemorySetSource : public FInstallSource
{
public:
    struct FFile
    {
        const char* Name;
        const uint8_t* Bytes;
        uint64_t Size;
    };

    explicit FMemorySetSource(std::vector<FFile> InFiles) : Files(std::move(InFiles)) {}

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override
    {
        if (!Path.empty())
            return false;
        for (const FFile& File : Files)
            Entries.push_back({File.Name, false, File.Size});
        return true;
    }

    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override
    {
        for (const FFile& File : Files)
        {
            if (EqualsIgnoreCase(Path, File.Name))
                return std::make_unique<FMemoryFile>(File.Bytes, File.Size);
        }
        return nullptr;
    }

    std::string Describe() const override { return "the fuzz input"; }

private:
    std::vector<FFile> Files;
};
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
    FMemorySetSource Source({{"data1.hdr", Bytes, Header}, {"data1.cab", Bytes + Header, Rest - Header}});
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
