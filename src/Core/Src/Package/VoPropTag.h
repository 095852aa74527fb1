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

// Writing fills Info's size code from Size; reading sets Type and the fields Info announces.
FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag);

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
