// The install source over an ISO 9660 disc image, with Joliet names when the image has them.
//
// Opening reads the volume descriptors and the whole directory tree into memory, one read per
// folder; afterwards a file is found by walking the tree and its bytes are read from the image
// on demand. Only what the installer needs is read: no path table, extended attributes, Rock
// Ridge, El Torito or raw-sector images.
//
// The image is outside input. Every number taken from it is checked before it is used, and
// the limits (32 levels, 16 MiB per folder, 100000 records, folders adding up to no more than
// the image) bound the work and the memory of a damaged or hostile image.
//
// All files of an image share its one stream; every clear-seek-read of it runs under
// StreamMutex, so the install run and the cabinet library may read different files at once.
// The tree is never changed after Open and needs no lock.
#pragma once

#include "VoInstallSource.h"

#include <istream>
#include <memory>
#include <mutex>

struct FIsoExtent
{
    uint32_t Sector = 0; // logical block number; blocks are 2048 bytes
    uint32_t Length = 0; // bytes
};

struct FIsoNode
{
    std::string Name; // UTF-8, without version
    bool bDirectory = false;
    uint64_t Size = 0;
    std::vector<FIsoExtent> Extents; // the file's bytes, one extent after the other
    std::vector<FIsoNode> Children;  // in directory order; empty for a file
};

class FIsoImage : public FInstallSource
{
public:
    explicit FIsoImage(std::filesystem::path InImagePath);

    // An image read from a stream opened elsewhere (one in memory, for example); the path only
    // names it in messages.
    FIsoImage(std::filesystem::path InImagePath, std::unique_ptr<std::istream> InStream);

    // Reads the descriptors and the directory tree; on failure ErrorText says why.
    bool Open(std::string& ErrorText);

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override;
    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override;
    std::string Describe() const override;

    class FIsoFile;

private:
    std::filesystem::path ImagePath;
    std::unique_ptr<std::istream> Stream;
    std::mutex StreamMutex;
    uint64_t ImageSize = 0;
    uint64_t VolumeSize = 0; // what the primary descriptor says the whole volume takes
    FIsoNode Root;
    bool bJoliet = false;
    uint64_t RecordCount = 0;
    uint64_t DirectoryBytesLeft = 0;

    const FIsoNode* FindNode(const std::string& Path) const;
    uint64_t ReadAt(uint64_t Offset, void* Buffer, uint64_t Count);
    uint64_t ReadImageSize();
    bool FindRootExtent(FIsoExtent& RootExtent);
    std::string ShortImageText() const;
    bool ReadDirectory(FIsoNode& Node, uint32_t Depth);
    bool ReadRecords(FIsoNode& Node, const std::vector<uint8_t>& Bytes);
    std::string DecodeName(const uint8_t* Bytes, size_t Length) const;
};
