// The stored form of property tags and the byte counter that measures a value before its
// tag is written.
#include "VoPropTag.h"

#include "VoOutputDevice.h"

namespace
{
// The four-byte form uses the top two bits as its length mark, which leaves 30 bits for the index.
constexpr int32_t ELEMENT_INDEX_LIMIT = 1 << 30;

// Sizes in the fixed table take its codes, the rest the narrowest field that holds them: 12 gives
// 3, 3 gives 5, 300 gives 6 and 70000 gives 7.
uint8_t SizeCodeOf(int32_t Size)
{
    for (uint8_t Code = 0; Code < 5; Code++)
    {
        if (Size == TAG_FIXED_SIZES[Code])
            return Code;
    }
    return Size <= 0xFF ? 5 : Size <= 0xFFFF ? 6 : 7;
}

// Codes 0 to 4 write nothing, since the reader takes those sizes from the table.
void SaveSize(FArchive& Ar, FPropertyTag& Tag, uint8_t SizeCode)
{
    if (SizeCode == 5)
    {
        uint8_t Size = static_cast<uint8_t>(Tag.Size);
        Ar << Size;
    }
    else if (SizeCode == 6)
    {
        uint16_t Size = static_cast<uint16_t>(Tag.Size);
        Ar << Size;
    }
    else if (SizeCode == 7)
        Ar << Tag.Size;
}

// Below 128 one byte; below 16384 two, high byte first with 0x80; else four with 0xC0.
void SaveArrayIndex(FArchive& Ar, int32_t Index)
{
    check(Index>=0 && Index<ELEMENT_INDEX_LIMIT);
    uint8_t Bytes[4];
    int32_t Count;
    if (Index < 0x80)
    {
        Bytes[0] = static_cast<uint8_t>(Index);
        Count = 1;
    }
    else if (Index < 0x4000)
    {
        // Index 300 is stored as 0x81 0x2C; LoadTagArrayIndex masks the first byte to 1 and gets
        // 256 + 44 back.
        Bytes[0] = static_cast<uint8_t>((Index >> 8) + 0x80);
        Bytes[1] = static_cast<uint8_t>(Index & 0xFF);
        Count = 2;
    }
    else
    {
        Bytes[0] = static_cast<uint8_t>((Index >> 24) + 0xC0);
        Bytes[1] = static_cast<uint8_t>((Index >> 16) & 0xFF);
        Bytes[2] = static_cast<uint8_t>((Index >> 8) & 0xFF);
        Bytes[3] = static_cast<uint8_t>(Index & 0xFF);
        Count = 4;
    }
    Ar.Serialize(Bytes, Count);
}
}

FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag)
{
    if (Ar.IsLoading())
    {
        LoadPropertyTag(Ar, Tag);
        return Ar;
    }
    Ar << Tag.Name;
    if (Tag.Name == NAME_None)
        return Ar;
    // Only bit 7 is kept from the caller, who must have set it. A structure (type 10) of 12 bytes
    // with an element index gives 0x80 + 0x30 + 0x0A = 0xBA.
    Tag.Info = static_cast<uint8_t>((Tag.Info & ~(TAG_INFO_TYPE | TAG_INFO_SIZE)) | (Tag.Type & TAG_INFO_TYPE)
                                    | (SizeCodeOf(Tag.Size) << 4));
    Ar << Tag.Info;
    Tag.Type = Tag.Info & TAG_INFO_TYPE;
    if (Tag.Type == TAG_TYPE_STRUCT)
        Ar << Tag.StructName;
    SaveSize(Ar, Tag, static_cast<uint8_t>((Tag.Info & TAG_INFO_SIZE) >> 4));
    // A bool uses bit 7 for its value, so no index may follow it.
    if ((Tag.Info & TAG_INFO_ARRAY) && Tag.Type != TAG_TYPE_BOOL)
        SaveArrayIndex(Ar, Tag.ArrayIndex);
    return Ar;
}

// Takes over the saver's Saving and Persistent state, so that code which branches on them measures
// the same bytes it will later write.
FArchiveCountSize::FArchiveCountSize(FArchive& InSaver) : Saver(InSaver)
{
    Saving = Saver.IsSaving();
    Persistent = Saver.Persistent;
}

void FArchiveCountSize::Serialize(void*, int32_t Length)
{
    Count += Length;
}

// A packed index through this archive adds its byte length to Count.
FArchive& FArchiveCountSize::operator<<(UObject*& Object)
{
    int32_t Index = Saver.MapObject(Object);
    SerializePackedIndex(Index);
    return *this;
}

FArchive& FArchiveCountSize::operator<<(FName& Name)
{
    int32_t Index = Saver.MapName(&Name);
    SerializePackedIndex(Index);
    return *this;
}
