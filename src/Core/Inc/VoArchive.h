// Archives: the one serialisation interface.
//
// The same code loads and saves: a record writes each field through an archive operator, and
// the archive reads into the field (`Loading`), writes it out (`Saving`), or, with neither
// flag, only looks at it (a visiting archive: memory counters, reference collectors).
// Derived archives override only the virtual operations they need; every other operation
// keeps the base behaviour, which moves nothing. Values are little-endian in-memory bytes,
// never swapped. Counts and indices of package data are packed indices. An archive belongs
// to the thread that made it and takes no locks.
//
// The archive forms of strings and arrays live with the containers (VoTemplate.h).
#pragma once

#include "CoreTypes.h"

class FName;
class UObject;
class ULinkerLoad;
class FLazyLoader;
class Y3DSTRING;
template<class T> class TArray;

// The engine and network version that every archive carries.
inline constexpr int32_t ENGINE_VERSION = 338;

class FArchive
{
public:
    FArchive() = default;
    virtual ~FArchive() = default;

    // Raw bytes: the base archive moves nothing.
    virtual void Serialize(void* /*V*/, int32_t /*Length*/) {}
    // (LengthBits + 7) / 8 bytes; when loading, the bits past LengthBits in the last byte are cleared.
    virtual void SerializeBits(void* V, int32_t LengthBits);
    // The 4-byte value; bit streams write only as many bits as Max needs.
    virtual void SerializeInt(uint32_t& Value, uint32_t Max);
    // Loads an object's data now (the package loader).
    virtual void Preload(UObject* /*Object*/) {}
    // Memory counters add up what containers report.
    virtual void CountBytes(uint64_t /*InNum*/, uint64_t /*InMax*/) {}
    virtual FArchive& operator<<(UObject*& /*Object*/) { return *this; }
    virtual FArchive& operator<<(FName& /*Name*/) { return *this; }
    // The package saver's table indices of a name and an object.
    virtual int32_t MapName(FName* /*Name*/) { return 0; }
    virtual int32_t MapObject(UObject* /*Object*/) { return 0; }
    // INDEX_NONE when the archive is not positional or has no size.
    virtual int32_t Tell() { return INDEX_NONE; }
    virtual int32_t TotalSize() { return INDEX_NONE; }
    virtual UBOOL AtEnd();
    virtual void Seek(int32_t /*InPos*/) {}
    // The package loader remembers a lazy array with the current position.
    virtual void AttachLazyLoader(FLazyLoader* /*LazyLoader*/) {}
    virtual void DetachLazyLoader(FLazyLoader* /*LazyLoader*/) {}
    virtual void Precache(int32_t /*HintCount*/) {}
    // The package reader this archive is, if it is one: the reader of tagged values takes a
    // package's values straight from its file rather than a virtual call per field.
    virtual ULinkerLoad* GetPackageReader() { return nullptr; }
    virtual void Flush() {}
    // True when no read or write failed.
    virtual UBOOL Close() { return !Error; }
    virtual UBOOL GetError() { return Error; }
    // Brackets and part tags of the animation library's records; they write nothing.
    virtual void BeginSection(const Y3DSTRING& /*SectionName*/) {}
    virtual void EndSection() {}
    virtual void SectionTag(const Y3DSTRING& /*Tag*/) {}
    virtual int32_t GetY3DVersion() { return Y3DVersion; }
    virtual void SetY3DVersion(int32_t Version) { Y3DVersion = Version; }

    UBOOL IsLoading() const { return Loading; }
    UBOOL IsSaving() const { return Saving; }
    UBOOL IsError() const { return Error; }

    // The signed variable-length integer of package files (1 to 5 bytes); a visiting archive
    // moves the raw 4 bytes instead.
    void SerializePackedIndex(int32_t& Value);
    // Packed count, then the bytes in one block; loading sizes the array exactly.
    void SerializeByteArray(TArray<uint8_t>& Array);

    // A count just read from the archive, of items taking at least BytesPerItem bytes each:
    // a negative count, or one needing more than the bytes left of a positional archive,
    // sets `Error` and yields false, so that damaged data never drives an allocation or a
    // read past the end.
    bool IsLoadedCountSound(int32_t Count, int32_t BytesPerItem);

    friend FArchive& operator<<(FArchive& Ar, uint8_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, int8_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, uint16_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, int16_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, uint32_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, int32_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, uint64_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, int64_t& V) { return Ar.SerializeValue(V); }
    friend FArchive& operator<<(FArchive& Ar, float& V) { return Ar.SerializeValue(V); }

    int32_t PackageVersion = 73; // the version this system writes; loaders copy the file's
    int32_t NetVersion = ENGINE_VERSION; // bit streams set bit 31
    UBOOL Loading = 0;
    UBOOL Saving = 0;
    UBOOL SkipBulkData = 0;
    UBOOL Persistent = 0; // file reader, package archives, bit streams
    UBOOL ForEditor = 1;
    UBOOL Reserved1 = 1;
    UBOOL Reserved2 = 1;
    UBOOL Error = 0;
    int32_t Y3DDataMode = 2;
    int32_t Y3DVersion = 0x7fffffff;

private:
    template<class T> FArchive& SerializeValue(T& V)
    {
        Serialize(&V, sizeof(T));
        return *this;
    }
};

// A saving archive that drops whatever is written to it.
class FArchiveDummySave : public FArchive
{
public:
    FArchiveDummySave() { Saving = 1; }
};

extern FArchiveDummySave GArchiveDummySave;
