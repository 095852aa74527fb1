// Property tags: how property values are stored in package files.
//
// Each value that differs from its default is written behind a tag that names the property
// and gives its type id, its size in bytes and its element index; a tag named None ends the
// sequence. A reader matches tags to properties by name and skips what it cannot use by the
// stored size, so packages stay readable when classes change (UStruct::SerializeTaggedValues).
//
// Stored form: the name; the info byte (bits 0-3 type, bits 4-6 size code, bit 7 the value of
// a bool or "an element index follows"); for structures the structure's name; the size when
// the size code is 5 (byte), 6 (word) or 7 (int); the element index in 1, 2 or 4 bytes.
// Size codes 0-4 mean 1, 2, 4, 12 and 16 bytes.
#pragma once

#include "VoArchive.h"
#include "VoName.h"

struct FPropertyTag
{
    uint8_t Type = 0;  // the property's type id: the name index of its class name
    uint8_t Info = 0;  // as stored; bit 7 is a bool's value or marks an element index
    FName Name;        // None ends the sequence
    FName StructName;  // for structure values, else None
    int32_t Size = 0;  // bytes of the value after the tag
    int32_t ArrayIndex = 0;
};

// The parts of the info byte, and the type ids the stored form itself tells apart.
inline constexpr uint8_t TAG_INFO_TYPE = 0x0F;
inline constexpr uint8_t TAG_INFO_SIZE = 0x70;
inline constexpr uint8_t TAG_INFO_ARRAY = 0x80;
inline constexpr uint8_t TAG_TYPE_BOOL = 3;
inline constexpr uint8_t TAG_TYPE_STRUCT = 10;
inline constexpr int32_t TAG_FIXED_SIZES[] = {1, 2, 4, 12, 16};

// Writing fills Info's size code from Size; reading sets Type and the fields Info announces.
FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag);

// Reading alone, for any archive and for the package reader's direct reader, which takes a
// package's tags from its file's window without a virtual call per field.
template<class TArchive> int32_t LoadTagArrayIndex(TArchive& Ar)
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

// The fields that follow a tag's name other than None.
template<class TArchive> void LoadPropertyTagFields(TArchive& Ar, FPropertyTag& Tag)
{
    Ar << Tag.Info;
    Tag.Type = Tag.Info & TAG_INFO_TYPE;
    if (Tag.Type == TAG_TYPE_STRUCT)
        Ar << Tag.StructName;
    const uint8_t SizeCode = static_cast<uint8_t>((Tag.Info & TAG_INFO_SIZE) >> 4);
    if (SizeCode < 5)
        Tag.Size = TAG_FIXED_SIZES[SizeCode];
    else if (SizeCode == 5)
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
    if ((Tag.Info & TAG_INFO_ARRAY) && Tag.Type != TAG_TYPE_BOOL)
        Tag.ArrayIndex = LoadTagArrayIndex(Ar);
}

template<class TArchive> void LoadPropertyTag(TArchive& Ar, FPropertyTag& Tag)
{
    Ar << Tag.Name;
    if (Tag.Name != NAME_None)
        LoadPropertyTagFields(Ar, Tag);
}

// Counts the bytes a value would take on Saver, writing nothing: references and names take
// the packed index that Saver maps them to.
class FArchiveCountSize : public FArchive
{
public:
    explicit FArchiveCountSize(FArchive& InSaver);

    void Serialize(void* V, int32_t Length) override;
    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;

    int32_t Count = 0;

private:
    FArchive& Saver;
};
