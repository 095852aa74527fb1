// ISO 9660 images: an image opened as an install source, every folder listed and every file
// read, as the installer reads a disc image.
#include "FuzzSupport.h"

#include <string>
#include <vector>

#include "Sources/VoIsoImage.h"

namespace
{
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
    const std::string Path = WriteFuzzFile("Fuzzed.iso", Data, Size);
    FIsoImage Image(Path);
    std::string Error;
    if (Image.Open(Error))
        ReadFolder(Image, "");
    return 0;
}
