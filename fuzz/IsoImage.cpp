// ISO 9660 images: an image opened as an install source, every folder listed and every file
// read, as the installer reads a disc image. The image is read from memory: writing it to a
// file for every input would cost more than reading it. Run it with -max_len=98304: the
// smallest seeds with both trees take 77824 bytes, and the sanitizers' allocator serves
// inputs past 128 KB by mapping them afresh, which costs more than the reading.
#include "FuzzSupport.h"

#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "Sources/VoIsoImage.h"

namespace
{
// The input as a seekable stream, without a copy of it.
class FInputBuffer : public std::streambuf
{
public:
    FInputBuffer(const uint8_t* Data, size_t Size)
    {
        char* Begin = const_cast<char*>(reinterpret_cast<const char*>(Data));
        setg(Begin, Begin, Begin + Size);
    }

protected:
    pos_type seekoff(off_type Offset, std::ios_base::seekdir Direction, std::ios_base::openmode Mode) override
    {
        const off_type From = Direction == std::ios_base::beg ? 0
                              : Direction == std::ios_base::cur ? gptr() - eback()
                                                                : egptr() - eback();
        return seekpos(pos_type(From + Offset), Mode);
    }

    pos_type seekpos(pos_type Position, std::ios_base::openmode) override
    {
        const off_type Offset = Position;
        if (Offset < 0 || Offset > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + Offset, egptr());
        return Position;
    }
};

void ReadFolder(FIsoImage& Image, const std::string& Folder)
{
    std::vector<FSourceEntry> Entries;
    if (!Image.ListFiles(Folder, Entries))
        return;
    for (const FSourceEntry& Entry : Entries)
    {
        const std::string Path = Folder.empty() ? Entry.Name : Folder + "/" + Entry.Name;
        if (Entry.bDirectory)
        {
            ReadFolder(Image, Path);
            continue;
        }
        std::unique_ptr<FSourceFile> File = Image.OpenFile(Path);
        if (!File)
            continue;
        // The start and the end of each file: enough to cross every extent's check.
        uint8_t Buffer[4096];
        File->Read(0, Buffer, sizeof(Buffer));
        if (File->Size() > sizeof(Buffer))
            File->Read(File->Size() - sizeof(Buffer), Buffer, sizeof(Buffer));
    }
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FInputBuffer Input(Data, Size);
    FIsoImage Image("Fuzzed.iso", std::make_unique<std::istream>(&Input));
    std::string Error;
    if (Image.Open(Error))
        ReadFolder(Image, "");
    return 0;
}
