#include "VoCabinetHeader.h"

#include "VoCabinet.h"

#include <cstring>
#include <unordered_set>

namespace
{
// The common header at the start of every cabinet file.
constexpr uint32_t CabinetSignature = 0x28635349; // "ISc("
constexpr uint64_t CommonHeaderSize = 20;
constexpr uint64_t SignatureAt = 0, VersionAt = 4, DescriptorOffsetAt = 12, DescriptorSizeAt = 16;

// The cabinet descriptor, as far as the library reads it; most offsets of the header count
// from its start.
constexpr uint64_t FileTableOffsetAt = 0x0c, DirectoryCountAt = 0x1c, FileCountAt = 0x28, FileTableOffset2At = 0x2c;
constexpr uint64_t GroupSlotsAt = 0x3e, ComponentSlotsAt = 0x15a, DescriptorSize = 0x276;
constexpr int SlotCount = 71;

// A chain entry of the components and file groups: name, descriptor, next entry.
constexpr uint64_t ChainEntrySize = 12;

// A component lists at most this many file groups; the library aborts on more.
constexpr uint16_t MaxComponentGroups = 71;

// File descriptors: the layout of versions 0 and 5 lies where the file table points, the newer
// one in an array of fixed-size records.
constexpr uint64_t NewFileDescriptorSize = 0x57;
constexpr uint32_t FileInvalidFlag = 0x8;

// What the library makes of a header file.
enum class EHeaderVerdict
{
    Refused, // it stops at this file by itself, reading nothing past what it checks
    Sound,
    Damaged,
};

int MajorVersion(uint32_t Version)
{
    switch (Version >> 24)
    {
    case 1:
        return int((Version >> 12) & 0xf);
    case 2:
    case 4:
        return int((Version & 0xffff) / 100);
    default:
        return 0;
    }
}

class FHeaderCheck
{
public:
    explicit FHeaderCheck(const std::vector<uint8_t>& InBytes) : Bytes(InBytes) {}

    EHeaderVerdict Run()
    {
        if (Bytes.size() <= 3)
            return EHeaderVerdict::Refused;
        if (Read32(SignatureAt) != CabinetSignature)
            return EHeaderVerdict::Refused;
        if (!Holds(0, CommonHeaderSize))
            return EHeaderVerdict::Damaged;
        if (Read32(DescriptorSizeAt) == 0)
            return EHeaderVerdict::Refused;
        Major = MajorVersion(Read32(VersionAt));
        Descriptor = Read32(DescriptorOffsetAt);
        bool bSound = Holds(Descriptor, DescriptorSize) && IsFileTableSound() && AreDirectoriesSound() && AreFilesSound() &&
                      AreChainsSound(GroupSlotsAt, &FHeaderCheck::IsFileGroupSound) &&
                      AreChainsSound(ComponentSlotsAt, &FHeaderCheck::IsComponentSound);
        return bSound ? EHeaderVerdict::Sound : EHeaderVerdict::Damaged;
    }

private:
    const std::vector<uint8_t>& Bytes;
    int Major = 0;
    uint64_t Descriptor = 0;
    uint64_t FileTable = 0; // directory and file names, and the old file descriptors, count from here
    uint32_t DirectoryCount = 0;
    uint32_t FileCount = 0;

    bool Holds(uint64_t Offset, uint64_t Size) const { return Offset <= Bytes.size() && Size <= Bytes.size() - Offset; }

    uint32_t Read32(uint64_t Offset) const
    {
        uint32_t Value;
        std::memcpy(&Value, Bytes.data() + Offset, sizeof(Value));
        return Value;
    }

    uint16_t Read16(uint64_t Offset) const
    {
        uint16_t Value;
        std::memcpy(&Value, Bytes.data() + Offset, sizeof(Value));
        return Value;
    }

    // Names are 8-bit before version 17 and UTF-16 from then on; either must end in the file.
    bool IsTerminated(uint64_t Offset) const
    {
        if (Major <= 16)
            return Offset < Bytes.size() && std::memchr(Bytes.data() + Offset, 0, Bytes.size() - Offset);
        for (; Holds(Offset, 2); Offset += 2)
            if (Read16(Offset) == 0)
                return true;
        return false;
    }

    // A name the library finds through the descriptor's start; offset 0 is no name.
    bool IsNameSound(uint32_t Offset) const { return Offset == 0 || IsTerminated(Descriptor + Offset); }

    bool IsFileTableSound()
    {
        FileTable = Descriptor + Read32(Descriptor + FileTableOffsetAt);
        DirectoryCount = Read32(Descriptor + DirectoryCountAt);
        FileCount = Read32(Descriptor + FileCountAt);
        // The library keeps both counts as signed integers.
        if (DirectoryCount > uint32_t(INT32_MAX) || FileCount > uint32_t(INT32_MAX))
            return false;
        return Holds(FileTable, 4 * (uint64_t(DirectoryCount) + FileCount));
    }

    uint32_t TableEntry(uint64_t Index) const { return Read32(FileTable + 4 * Index); }

    bool AreDirectoriesSound() const
    {
        for (uint32_t Directory = 0; Directory < DirectoryCount; Directory++)
            if (!IsTerminated(FileTable + TableEntry(Directory)))
                return false;
        return true;
    }

    // Every descriptor is read by the validity test; the name of a valid one is read too.
    bool AreFilesSound() const
    {
        const bool bOldLayout = Major == 0 || Major == 5;
        const uint64_t NewDescriptors = FileTable + Read32(Descriptor + FileTableOffset2At);
        if (!bOldLayout && FileCount > INT32_MAX / NewFileDescriptorSize)
            return false; // the library computes a record's offset in a signed 32-bit integer
        for (uint32_t File = 0; File < FileCount; File++)
        {
            uint64_t At, Size;
            uint32_t NameOffset, Flags;
            bool bHasData;
            if (bOldLayout)
            {
                At = FileTable + TableEntry(uint64_t(DirectoryCount) + File);
                Size = Major == 5 ? 0x3a : 0x2a;
                if (!Holds(At, Size))
                    return false;
                NameOffset = Read32(At);
                Flags = Read16(At + 0x8);
                bHasData = Read32(At + 0x26) != 0;
            }
            else
            {
                At = NewDescriptors + File * NewFileDescriptorSize;
                if (!Holds(At, NewFileDescriptorSize))
                    return false;
                NameOffset = Read32(At + 0x3a);
                Flags = Read16(At);
                bHasData = Read32(At + 0x12) != 0 || Read32(At + 0x16) != 0;
            }
            bool bValid = !(Flags & FileInvalidFlag) && NameOffset != 0 && bHasData;
            if (bValid && !IsTerminated(FileTable + NameOffset))
                return false;
        }
        return bOldLayout || AreLinksSound(NewDescriptors);
    }

    // A file linked to a previous one is extracted as that one, recursively: a chain of links
    // that comes back on itself would recurse until the stack runs out.
    bool AreLinksSound(uint64_t Descriptors) const
    {
        for (uint32_t File = 0; File < FileCount; File++)
        {
            uint32_t Linked = File;
            for (uint32_t Step = 0; Linked < FileCount && (Bytes[Descriptors + Linked * NewFileDescriptorSize + 0x54] & 1); Step++)
            {
                if (Step == FileCount)
                    return false;
                Linked = Read32(Descriptors + Linked * NewFileDescriptorSize + 0x4c);
            }
        }
        return true;
    }

    // Each slot starts a chain of entries; a chain that comes back to an entry never ends.
    bool AreChainsSound(uint64_t SlotsAt, bool (FHeaderCheck::*IsEntrySound)(uint32_t) const) const
    {
        for (int Slot = 0; Slot < SlotCount; Slot++)
        {
            std::unordered_set<uint32_t> Seen;
            for (uint32_t Link = Read32(Descriptor + SlotsAt + 4 * Slot); Link != 0; Link = Read32(Descriptor + Link + 8))
            {
                if (!Holds(Descriptor + Link, ChainEntrySize) || !Seen.insert(Link).second)
                    return false;
                if (!(this->*IsEntrySound)(Read32(Descriptor + Link + 4)))
                    return false;
            }
        }
        return true;
    }

    bool IsFileGroupSound(uint32_t Offset) const
    {
        const uint64_t FileRangeAt = Major <= 5 ? 0x4c : 0x16; // first and last file
        return Offset != 0 && Holds(Descriptor + Offset, FileRangeAt + 8) && IsNameSound(Read32(Descriptor + Offset));
    }

    bool IsComponentSound(uint32_t Offset) const
    {
        const uint64_t At = Descriptor + Offset;
        const uint64_t GroupsAt = (Major == 0 || Major == 5) ? 0x70 : 0x6f; // a count, then a table offset
        if (Offset == 0 || !Holds(At, GroupsAt + 6) || !IsNameSound(Read32(At)))
            return false;
        const uint16_t GroupCount = Read16(At + GroupsAt);
        const uint32_t Table = Read32(At + GroupsAt + 2);
        if (GroupCount == 0)
            return true;
        if (GroupCount > MaxComponentGroups || Table == 0 || !Holds(Descriptor + Table, 4 * uint64_t(GroupCount)))
            return false;
        for (uint16_t Group = 0; Group < GroupCount; Group++)
            if (!IsNameSound(Read32(Descriptor + Table + 4 * uint64_t(Group))))
                return false;
        return true;
    }
};

EHeaderVerdict CheckHeader(const std::vector<uint8_t>& Header)
{
    return FHeaderCheck(Header).Run();
}

// The library names a set's files after the header's name up to its first digit or dot:
// "data1.hdr" gives "data", whose volumes are "data1.cab", "data2.cab" ...
std::string CabinetFileName(const std::string& HeaderName, int Volume, const char* Suffix)
{
    const size_t Separator = HeaderName.rfind('/');
    const size_t NameStart = Separator == std::string::npos ? 0 : Separator;
    const size_t Cut = HeaderName.find_first_of(".0123456789", NameStart);
    return HeaderName.substr(0, Cut) + std::to_string(Volume) + "." + Suffix;
}

// False when the file can't be read whole; the library then stops at it.
bool ReadWhole(FSourceFile& File, std::vector<uint8_t>& Bytes)
{
    Bytes.resize(File.Size());
    return File.Read(0, Bytes.data(), Bytes.size()) == Bytes.size();
}
} // namespace

bool IsCabinetHeaderSound(const std::vector<uint8_t>& Header)
{
    return CheckHeader(Header) != EHeaderVerdict::Damaged;
}

// The library reads volume after volume: a header file ends the list, a volume without one is
// read as its own header.
bool AreCabinetHeadersSound(FInstallSource& Source, const std::string& HeaderName)
{
    for (int Volume = 1;; Volume++)
    {
        std::unique_ptr<FSourceFile> File = Source.OpenFile(NormaliseCabinetPath(CabinetFileName(HeaderName, Volume, "hdr")));
        const bool bHeaderFile = File != nullptr;
        if (!File)
            File = Source.OpenFile(NormaliseCabinetPath(CabinetFileName(HeaderName, Volume, "cab")));
        std::vector<uint8_t> Bytes;
        if (!File || !ReadWhole(*File, Bytes))
            return true;
        const EHeaderVerdict Verdict = CheckHeader(Bytes);
        if (Verdict == EHeaderVerdict::Damaged)
            return false;
        if (Verdict == EHeaderVerdict::Refused || bHeaderFile)
            return true;
    }
}
