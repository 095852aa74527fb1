// The stored form of property tags and the byte counter that measures a value before its
// tag is written.
#include "VoPropTag.h"

#include "VoOutputDevice.h"

namespace
{
constexpr uint8_t INFO_TYPE = 0x0F;
constexpr uint8_t INFO_SIZE = 0x70;
constexpr uint8_t INFO_ARRAY = 0x80;
constexpr uint8_t TYPE_BOOL = 3;
constexpr uint8_t TYPE_STRUCT = 10;
constexpr int32_t FIXED_SIZES[] = {1, 2, 4, 12, 16};
constexpr int32_t ELEMENT_INDEX_LIMIT = 1 << 30;

uint8_t SizeCodeOf(int32_t Size)
{
    for (uint8_t Code = 0; Code < 5; Code++)
    {
        if (Size == FIXED_SIZES[Code])
            return Code;
    }
    return Size <= 0xFF ? 5 : Size <= 0xFFFF ? 6 : 7;
}

void SerializeSize(FArchive& Ar, FPropertyTag& Tag, uint8_t SizeCode)
{
    if (SizeCode < 5)
    {
        Tag.Size = FIXED_SIZES[SizeCode];
        return;
    }
    if (SizeCode == 5)
    {
        uint8_t Size = static_cast<uint8_t>(Tag.Size);
        Ar << Size;
        Tag.Size = Size;
    }
    else if (SizeCode == 6)
    {
        uint16_t Size = static_cast<uint16_t>(Tag.Size);
        Ar << Size;
        Tag.Size = Size;
    }
    else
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

int32_t LoadArrayIndex(FArchive& Ar)
{
    uint8_t First = 0;
    Ar << First;
    if (First < 0x80)
        return First;
    const int32_t More = First < 0xC0 ? 1 : 3;
    int32_t Index = First & 0x3F;
    for (int32_t i = 0; i < More; i++)
    {
        uint8_t Byte = 0;
        Ar << Byte;
        Index = (Index << 8) | Byte;
    }
    return Index;
}
}

FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag)
{
    Ar << Tag.Name;
    if (Tag.Name == NAME_None)
        return Ar;
    if (!Ar.IsLoading())
        Tag.Info = static_cast<uint8_t>((Tag.Info & ~(INFO_TYPE | INFO_SIZE)) | (Tag.Type & INFO_TYPE)
                                        | (SizeCodeOf(Tag.Size) << 4));
    Ar << Tag.Info;
    Tag.Type = Tag.Info & INFO_TYPE;
    if (Tag.Type == TYPE_STRUCT)
        Ar << Tag.StructName;
    SerializeSize(Ar, Tag, static_cast<uint8_t>((Tag.Info & INFO_SIZE) >> 4));
    if ((Tag.Info & INFO_ARRAY) && Tag.Type != TYPE_BOOL)
    {
        if (Ar.IsLoading())
            Tag.ArrayIndex = LoadArrayIndex(Ar);
        else
            SaveArrayIndex(Ar, Tag.ArrayIndex);
    }
    return Ar;
}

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
