#include "VoIsoImage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>

// What is read of ISO 9660: numbers come from the little-endian half of the both-byte-order
// fields.
namespace
{
constexpr uint64_t SectorSize = 2048;
constexpr uint32_t FirstDescriptorSector = 16;
constexpr uint32_t LastDescriptorSector = 79;

constexpr uint8_t PrimaryDescriptor = 1;
constexpr uint8_t SupplementaryDescriptor = 2;
constexpr uint8_t TerminatorDescriptor = 255;
constexpr size_t DescriptorIdOffset = 1; // "CD001"
constexpr size_t VolumeSpaceSizeOffset = 80; // logical blocks in the volume
constexpr size_t EscapeSequenceOffset = 88;
constexpr size_t LogicalBlockSizeOffset = 128;
constexpr size_t RootRecordOffset = 156;

constexpr size_t RecordSectorOffset = 2;
constexpr size_t RecordDataLengthOffset = 10;
constexpr size_t RecordFlagsOffset = 25;
constexpr size_t RecordNameLengthOffset = 32;
constexpr size_t RecordHeaderSize = 33; // the name follows
constexpr uint8_t FlagDirectory = 0x02;
constexpr uint8_t FlagContinues = 0x80;

constexpr uint32_t MaxDepth = 32;
constexpr uint64_t MaxDirectorySize = 16777216;
constexpr uint64_t MaxRecords = 100000;

uint16_t LoadLittleEndian16(const uint8_t* Bytes)
{
    return uint16_t(Bytes[0] | (Bytes[1] << 8));
}

uint32_t LoadLittleEndian32(const uint8_t* Bytes)
{
    return uint32_t(Bytes[0]) | (uint32_t(Bytes[1]) << 8) | (uint32_t(Bytes[2]) << 16) | (uint32_t(Bytes[3]) << 24);
}

// In 64 bits: a sector number times 2048 overflows 32.
uint64_t SectorOffset(uint32_t Sector)
{
    return uint64_t(Sector) * SectorSize;
}

FIsoExtent RecordExtent(const uint8_t* Record)
{
    return {LoadLittleEndian32(Record + RecordSectorOffset), LoadLittleEndian32(Record + RecordDataLengthOffset)};
}

// Joliet is a supplementary descriptor with one of the UCS-2 escape sequences (levels 1 to 3).
bool HasJolietEscape(const uint8_t* Descriptor)
{
    const uint8_t* Escape = Descriptor + EscapeSequenceOffset;
    return Escape[0] == 0x25 && Escape[1] == 0x2F && (Escape[2] == 0x40 || Escape[2] == 0x43 || Escape[2] == 0x45);
}

// Each 16-bit unit on its own: a surrogate pair becomes two three-byte sequences, not one
// four-byte sequence.
void AppendUtf8(std::string& Text, uint32_t Unit)
{
    if (Unit < 0x80)
        Text += char(Unit);
    else if (Unit < 0x800)
    {
        Text += char(0xC0 | (Unit >> 6));
        Text += char(0x80 | (Unit & 0x3F));
    }
    else
    {
        Text += char(0xE0 | (Unit >> 12));
        Text += char(0x80 | ((Unit >> 6) & 0x3F));
        Text += char(0x80 | (Unit & 0x3F));
    }
}
}

class FIsoImage::FIsoFile : public FSourceFile
{
public:
    FIsoFile(FIsoImage& InImage, const FIsoNode& InNode)
        : Image(InImage), Node(InNode)
    {
    }

    uint64_t Size() const override { return Node.Size; }

    // The extents hold the file's bytes one after the other.
    uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
    {
        if (Offset >= Node.Size)
            return 0;
        uint8_t* Bytes = static_cast<uint8_t*>(Buffer);
        uint64_t Total = 0;
        uint64_t ExtentStart = 0;
        for (const FIsoExtent& Extent : Node.Extents)
        {
            if (Total == Count)
                break;
            uint64_t Wanted = Offset + Total;
            uint64_t ExtentEnd = ExtentStart + Extent.Length;
            if (Wanted >= ExtentStart && Wanted < ExtentEnd)
            {
                uint64_t Chunk = std::min(ExtentEnd - Wanted, Count - Total);
                uint64_t Got = Image.ReadAt(SectorOffset(Extent.Sector) + (Wanted - ExtentStart), Bytes + Total, Chunk);
                Total += Got;
                if (Got < Chunk)
                    return Total;
            }
            ExtentStart = ExtentEnd;
        }
        return Total;
    }

private:
    FIsoImage& Image;
    const FIsoNode& Node;
};

FIsoImage::FIsoImage(std::filesystem::path InImagePath)
    : FIsoImage(InImagePath, std::make_unique<std::ifstream>(InImagePath, std::ios::binary))
{
}

FIsoImage::FIsoImage(std::filesystem::path InImagePath, std::unique_ptr<std::istream> InStream)
    : ImagePath(std::move(InImagePath)), Stream(std::move(InStream))
{
}

bool FIsoImage::Open(std::string& ErrorText)
{
    if (!*Stream)
    {
        ErrorText = "can't be opened";
        return false;
    }
    ImageSize = ReadImageSize();

    FIsoExtent RootExtent;
    if (!FindRootExtent(RootExtent))
    {
        ErrorText = "is not an ISO 9660 image (a .bin, .mdf or .nrg image has to be made into a .iso first)";
        return false;
    }
    Root = FIsoNode{};
    Root.bDirectory = true;
    Root.Size = RootExtent.Length;
    Root.Extents.push_back(RootExtent);
    RecordCount = 0;
    DirectoryBytesLeft = ImageSize;
    if (!ReadDirectory(Root, 0))
    {
        ErrorText = ImageSize < VolumeSize ? ShortImageText() : "has a damaged directory";
        return false;
    }
    return true;
}

// A download or copy that stopped early leaves the directory pointing past the image's end:
// that is worth telling apart from a directory that is itself damaged.
std::string FIsoImage::ShortImageText() const
{
    return "is shorter than its volume claims (" + std::to_string(ImageSize) + " of " + std::to_string(VolumeSize)
        + " bytes): it was cut short, so copy or download it again";
}

// The root folder of the Joliet tree when there is one, else of the primary tree, from the
// first descriptor of each kind; false without a primary descriptor. Sets bJoliet.
bool FIsoImage::FindRootExtent(FIsoExtent& RootExtent)
{
    std::array<uint8_t, SectorSize> Sector;
    std::optional<FIsoExtent> PrimaryRoot, JolietRoot;
    for (uint32_t Index = FirstDescriptorSector; Index <= LastDescriptorSector; Index++)
    {
        if (ReadAt(SectorOffset(Index), Sector.data(), SectorSize) < SectorSize
            || std::memcmp(Sector.data() + DescriptorIdOffset, "CD001", 5) != 0 || Sector[0] == TerminatorDescriptor)
            break;
        if (Sector[0] == PrimaryDescriptor && !PrimaryRoot)
        {
            PrimaryRoot = RecordExtent(Sector.data() + RootRecordOffset);
            VolumeSize = uint64_t(LoadLittleEndian32(Sector.data() + VolumeSpaceSizeOffset))
                * LoadLittleEndian16(Sector.data() + LogicalBlockSizeOffset);
        }
        else if (Sector[0] == SupplementaryDescriptor && !JolietRoot && HasJolietEscape(Sector.data()))
            JolietRoot = RecordExtent(Sector.data() + RootRecordOffset);
    }
    if (!PrimaryRoot)
        return false;
    bJoliet = JolietRoot.has_value();
    RootExtent = JolietRoot.value_or(*PrimaryRoot);
    return true;
}

uint64_t FIsoImage::ReadImageSize()
{
    std::lock_guard<std::mutex> Lock(StreamMutex);
    Stream->clear();
    Stream->seekg(0, std::ios::end);
    std::streamoff End = Stream->tellg();
    return End > 0 ? uint64_t(End) : 0;
}

uint64_t FIsoImage::ReadAt(uint64_t Offset, void* Buffer, uint64_t Count)
{
    std::lock_guard<std::mutex> Lock(StreamMutex);
    Stream->clear();
    Stream->seekg(std::streamoff(Offset));
    Stream->read(static_cast<char*>(Buffer), std::streamsize(Count));
    return uint64_t(Stream->gcount());
}

// A well-formed image stores every folder once, so its folders add up to no more than the
// image; folder records that point at one folder from many places would otherwise multiply
// the reading without end.
bool FIsoImage::ReadDirectory(FIsoNode& Node, uint32_t Depth)
{
    if (Depth > MaxDepth || Node.Size > MaxDirectorySize || Node.Size > DirectoryBytesLeft)
        return false;
    DirectoryBytesLeft -= Node.Size;
    {
        std::vector<uint8_t> Bytes(Node.Size);
        if (ReadAt(SectorOffset(Node.Extents[0].Sector), Bytes.data(), Node.Size) < Node.Size || !ReadRecords(Node, Bytes))
            return false;
    }
    for (FIsoNode& Child : Node.Children)
        if (Child.bDirectory && !ReadDirectory(Child, Depth + 1))
            return false;
    return true;
}

// Appends the folder's records to its children; a file continued over several records (flag
// 0x80 on all but the last, one name) becomes one child with several extents.
bool FIsoImage::ReadRecords(FIsoNode& Node, const std::vector<uint8_t>& Bytes)
{
    bool bPreviousContinues = false;
    size_t Offset = 0;
    while (Offset < Bytes.size())
    {
        const uint8_t* Record = Bytes.data() + Offset;
        size_t RecordLength = Record[0];
        if (RecordLength == 0)
        {
            Offset = (Offset / SectorSize + 1) * SectorSize; // the rest of the sector is padding
            continue;
        }
        if (RecordLength <= RecordHeaderSize || RecordLength > Bytes.size() - Offset)
            return false;
        size_t NameLength = Record[RecordNameLengthOffset];
        if (RecordLength < RecordHeaderSize + NameLength)
            return false;
        Offset += RecordLength;

        const uint8_t* Name = Record + RecordHeaderSize;
        if (NameLength == 1 && Name[0] <= 1)
            continue; // the folder itself and its parent
        if (++RecordCount > MaxRecords)
            return false;
        FIsoExtent Extent = RecordExtent(Record);
        if (Extent.Length > 0 && SectorOffset(Extent.Sector) + Extent.Length > ImageSize)
            return false;

        std::string DecodedName = DecodeName(Name, NameLength);
        // A name that is no single path component (empty, or holding a separator) can't be
        // asked for: listed, it would lead a walk of the tree elsewhere, even back here.
        if (DecodedName.empty() || DecodedName.find_first_of("/\\") != std::string::npos)
            continue;
        if (bPreviousContinues && !Node.Children.empty() && Node.Children.back().Name == DecodedName)
        {
            FIsoNode& Continued = Node.Children.back();
            Continued.Extents.push_back(Extent);
            Continued.Size += Extent.Length;
        }
        else
        {
            FIsoNode& Child = Node.Children.emplace_back();
            Child.Name = std::move(DecodedName);
            Child.bDirectory = (Record[RecordFlagsOffset] & FlagDirectory) != 0;
            Child.Size = Extent.Length;
            Child.Extents.push_back(Extent);
        }
        bPreviousContinues = (Record[RecordFlagsOffset] & FlagContinues) != 0;
    }
    return true;
}

std::string FIsoImage::DecodeName(const uint8_t* Bytes, size_t Length) const
{
    std::string Name;
    if (bJoliet)
        for (size_t Index = 0; Index + 1 < Length; Index += 2)
            AppendUtf8(Name, (uint32_t(Bytes[Index]) << 8) | Bytes[Index + 1]);
    else
        Name.assign(reinterpret_cast<const char*>(Bytes), Length);

    Name.erase(std::min(Name.find(';'), Name.size()));
    if (!bJoliet && !Name.empty() && Name.back() == '.')
        Name.pop_back();
    return Name;
}

const FIsoNode* FIsoImage::FindNode(const std::string& Path) const
{
    const FIsoNode* Node = &Root;
    for (const std::string& Component : SplitSourcePath(Path))
    {
        auto Child = std::find_if(Node->Children.begin(), Node->Children.end(),
            [&Component](const FIsoNode& Candidate) { return EqualsIgnoreCase(Candidate.Name, Component); });
        if (Child == Node->Children.end())
            return nullptr;
        Node = &*Child;
    }
    return Node;
}

bool FIsoImage::ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries)
{
    const FIsoNode* Node = FindNode(Path);
    if (!Node || !Node->bDirectory)
        return false;
    Entries.clear();
    for (const FIsoNode& Child : Node->Children)
        Entries.push_back({Child.Name, Child.bDirectory, Child.Size});
    return true;
}

std::unique_ptr<FSourceFile> FIsoImage::OpenFile(const std::string& Path)
{
    const FIsoNode* Node = FindNode(Path);
    if (!Node || Node->bDirectory)
        return nullptr;
    return std::make_unique<FIsoFile>(*this, *Node);
}

std::string FIsoImage::Describe() const
{
    return PathToUtf8(ImagePath) + (bJoliet ? " (ISO 9660 image, Joliet names)" : " (ISO 9660 image)");
}
