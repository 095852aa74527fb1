// The package reader's view of its file.
#pragma once

#include <cstring>

#include "Foundation/VoArchivePrivate.h"
#include "VoClass.h"
#include "VoLinker.h"

// Wraps the file reader: every read and seek is checked against the file's size and, while
// an export is read, reads against the end of that export's bytes. A violation is a thrown
// load error naming the file, so damaged data never reads out of bounds or on into the next
// object. A seek only notes the position; the file follows at the next read, so that the
// return to an outer read after each export costs nothing when another export comes next.
//
// The file is read a window of 128 KB at a time and small reads are copied from the window:
// a package is mostly small values, and each read through the file's reader would cost two
// virtual calls and its own buffer's bookkeeping. Below 128 KB a read's system call, not its
// copy, is what a large package's load pays for. The packed indices of names and objects
// are decoded in the window itself rather than a byte per read. Reads of a window's size or
// more go straight to the file. A read of the file that fails (another program cut it short
// while it was read) is a load error too.
class FLinkerFile final : public FArchive
{
public:
    FLinkerFile(FArchive* InFile, const char* InFilename);
    ~FLinkerFile() override;
    FLinkerFile(const FLinkerFile&) = delete;
    FLinkerFile& operator=(const FLinkerFile&) = delete;

    void Serialize(void* V, int32_t Length) override { Read(V, Length); }
    // Seek, Precache and SeekWithLimit run several times for every export: in line, with what is
    // rare (a refill, a position outside the file) out of line.
    void Seek(int32_t InPos) override
    {
        if (InPos < 0 || InPos > Stop())
            ThrowSeekOutside(InPos);
        Pos = InPos;
        UpdateReadEnd();
    }
    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return Size; }
    // A window that holds the next bytes up to the hint, or as many as it can, is kept.
    void Precache(int32_t HintCount) override
    {
        const int32_t Wanted = LesserOf(LesserOf(HintCount > 0 ? HintCount : 0, WindowSize), Size - Pos);
        if (Pos < WindowBase || Wanted > WindowBase + WindowCount - Pos)
            Fill(Pos);
    }

    // Serialize without the virtual call: the bytes at Pos, from the window when it holds them.
    void Read(void* V, int32_t Length)
    {
        if (Length >= 0 && Length <= ReadEnd - Pos)
        {
            CopyFromWindow(V, Length);
            Pos += Length;
            return;
        }
        ReadOutsideWindow(V, Length);
    }

    // A packed index, decoded straight from the window when the window holds all of it before
    // the read limit (an export's data ends with a short one, its last tag's None); otherwise
    // read a byte at a time, with the same checks as any read. In line: every tag's name and
    // every string's count is one, and most take one byte or lie well inside the window, where
    // a call cost as much as the decoding. What is near the window's end or the limit is out of
    // line.
    [[gnu::always_inline]] int32_t ReadPackedIndex()
    {
        const int32_t Available = ReadEnd - Pos;
        if (Available > 0)
        {
            const uint8_t* Bytes = Window + (Pos - WindowBase);
            if (!(Bytes[0] & 0x40))
            {
                Pos++;
                const int32_t Magnitude = Bytes[0] & 0x3F;
                return Bytes[0] & 0x80 ? -Magnitude : Magnitude;
            }
            if (Available >= MaxPackedIndexBytes)
                return DecodeWindowIndex(Bytes);
        }
        return ReadPackedIndexNearEnd();
    }

    // The window's bytes at Pos when Count of them may be read there (before the window's end
    // and the read limit); null otherwise. Skip moves on past bytes that Peek gave.
    const uint8_t* Peek(int32_t Count) const { return Count <= ReadEnd - Pos ? Window + (Pos - WindowBase) : nullptr; }
    void Skip(int32_t Count) { Pos += Count; }

    // Where reads stop: INDEX_NONE at the file's end.
    int32_t GetLimit() const { return Limit; }
    // Reads stop at InLimit, and the file is positioned at InPos within it. Every export's
    // read, and the return from it, sets both: the read bound is worked out once. A position
    // outside the new limit throws with the limit set.
    void SeekWithLimit(int32_t InPos, int32_t InLimit)
    {
        Limit = InLimit;
        if (InPos < 0 || InPos > Stop())
        {
            UpdateReadEnd();
            ThrowSeekOutside(InPos);
        }
        Pos = InPos;
        UpdateReadEnd();
    }

    static constexpr int32_t WindowSize = 131072;

private:
    int32_t Stop() const { return Limit == INDEX_NONE ? Size : Limit; }
    // After Pos, the limit or the window changed other than by a read from the window.
    void UpdateReadEnd() { ReadEnd = Pos >= WindowBase ? LesserOf(Stop(), WindowBase + WindowCount) : Pos - 1; }
    // std::min by value. std::min answers a reference, and as any load may throw here (the
    // build's non-call exceptions), the compiler kept both values on the stack and loaded
    // through the address it chose: stores and a load where a compare does, several times in
    // the read of every export.
    static int32_t LesserOf(int32_t A, int32_t B) { return A < B ? A : B; }
    // Most reads are a byte or an int: copies of a fixed size compile to one move, where a
    // call of memcpy would cost more than the read. A short text (a name's) is two moves of
    // a word that overlap: copied by its unknown length into a bounded buffer, it would take a
    // string instruction whose start costs more than the copy.
    void CopyFromWindow(void* V, int32_t Length) const
    {
        const uint8_t* From = Window + (Pos - WindowBase);
        auto* To = static_cast<uint8_t*>(V);
        if (Length == 1)
            *To = *From;
        else if (Length == 4)
            std::memcpy(To, From, 4);
        else if (Length >= 8 && Length <= 16)
        {
            std::memcpy(To, From, 8);
            std::memcpy(To + Length - 8, From + Length - 8, 8);
        }
        else
            appMemcpy(To, From, Length);
    }
    void ReadOutsideWindow(void* V, int32_t Length);
    // The packed index at Bytes, the window's bytes at Pos, which hold all of it.
    [[gnu::always_inline]] int32_t DecodeWindowIndex(const uint8_t* Bytes)
    {
        int32_t Used = 0;
        const int32_t Value = DecodePackedIndex([&] { return Bytes[Used++]; });
        Pos += Used;
        return Value;
    }
    // ReadPackedIndex of an index longer than a byte that the window may not hold whole.
    [[gnu::noinline]] int32_t ReadPackedIndexNearEnd();
    [[noreturn]] void ThrowSeekOutside(int32_t InPos) const;
    // Throws the load error when a read of the file failed.
    void CheckWhole() const;
    // Fills the window from the file position At on.
    void Fill(int32_t At);
    // Moves the file to At when it stands elsewhere.
    void MoveFile(int32_t At);

    FArchive* File;
    FString Filename;
    int32_t Size;
    int32_t Pos = 0;
    int32_t FilePos = 0; // where the file stands
    int32_t Limit = INDEX_NONE;
    uint8_t* Window;
    int32_t WindowBase = 0; // file position of Window[0]
    int32_t WindowCount = 0;
    // Where the bytes that the window serves from Pos on end: the window's end or the read
    // limit, whichever comes first; before Pos while Pos lies before the window. Every read
    // checks against this one bound instead of the limit, the window's start and its end.
    int32_t ReadEnd = 0;
};

// The reader's file as what it is.
inline FLinkerFile& LinkerFileOf(const ULinkerLoad& Linker)
{
    return *static_cast<FLinkerFile*>(Linker.Loader);
}

// The stored forms of the tables' entries, for any archive and for the reader's table reader.
template<class TArchive> void SerializeImportEntry(TArchive& Ar, FImportEntry& Import)
{
    Ar << Import.ClassPackage << Import.ClassName << Import.PackageIndex << Import.ObjectName;
    if (Ar.IsLoading())
    {
        Import.XObject = nullptr;
        Import.SourceLinker = nullptr;
        Import.SourceIndex = INDEX_NONE;
    }
}

template<class TArchive> void SerializeExportEntry(TArchive& Ar, FExportEntry& Export)
{
    Ar.SerializePackedIndex(Export.ClassIndex);
    Ar.SerializePackedIndex(Export.SuperIndex);
    Ar << Export.PackageIndex << Export.ObjectName << Export.ObjectFlags;
    Ar.SerializePackedIndex(Export.SerialSize);
    if (Export.SerialSize)
        Ar.SerializePackedIndex(Export.SerialOffset);
    else if (Ar.IsLoading())
        Export.SerialOffset = 0;
    if (Ar.IsLoading())
    {
        Export._Object = nullptr;
        Export.HashNext = INDEX_NONE;
    }
}

// Throws the load error of a name index outside the reader's name table.
[[noreturn]] void appThrowBadNameIndex(const ULinkerLoad& Linker, int32_t Index);

// The name a stored index gives in the reader's name table; an index outside it is a load
// error.
inline FName NameOfIndex(const ULinkerLoad& Linker, int32_t Index)
{
    if (Index < 0 || Index >= Linker.NameMap.Num())
        appThrowBadNameIndex(Linker, Index);
    return Linker.NameMap(Index);
}

// Reads as FLinkerDirectReader does from bytes that the window is known to hold
// (FLinkerFile::Peek): a record of a bounded size (a table's entry, a tag) whose longest form
// lies before the window's end and the read limit needs no check per field. A name's index
// is still checked against the name table.
class FLinkerRecordReader
{
public:
    FLinkerRecordReader(const ULinkerLoad& InLinker, const uint8_t* InBytes)
        : Linker(InLinker), Start(InBytes), Next(InBytes)
    {
    }

    static constexpr bool IsLoading() { return true; }
    void SerializePackedIndex(int32_t& Value) { Value = DecodePackedIndex([this] { return *Next++; }); }
    FLinkerRecordReader& operator<<(uint8_t& Value) { return ReadPlain(Value); }
    FLinkerRecordReader& operator<<(uint16_t& Value) { return ReadPlain(Value); }
    FLinkerRecordReader& operator<<(int32_t& Value) { return ReadPlain(Value); }
    FLinkerRecordReader& operator<<(uint32_t& Value) { return ReadPlain(Value); }
    FLinkerRecordReader& operator<<(FName& Name)
    {
        int32_t Index = 0;
        SerializePackedIndex(Index);
        Name = NameOfIndex(Linker, Index);
        return *this;
    }
    // The bytes read so far.
    int32_t Used() const { return static_cast<int32_t>(Next - Start); }

private:
    template<class T> FLinkerRecordReader& ReadPlain(T& Value)
    {
        std::memcpy(&Value, Next, sizeof(T));
        Next += sizeof(T);
        return *this;
    }

    const ULinkerLoad& Linker;
    const uint8_t* Start;
    const uint8_t* Next;
};

// Reads as the reader's archive would, with the same checks, but straight from the file's
// window: through the archive every byte of a packed index and every int is a virtual call,
// and a package's tables and its objects' tagged values are thousands of small values.
class FLinkerDirectReader
{
public:
    explicit FLinkerDirectReader(ULinkerLoad& InLinker)
        : PackageVersion(InLinker.PackageVersion), Error(InLinker.Error), Linker(InLinker), File(LinkerFileOf(InLinker))
    {
    }

    static constexpr bool IsLoading() { return true; }
    void Serialize(void* V, int32_t Length) { File.Read(V, Length); }
    int32_t Tell() const { return File.Tell(); }
    int32_t TotalSize() const { return File.TotalSize(); }
    // FArchive::IsLoadedCountSound for a file, whose position and size are always known.
    bool IsLoadedCountSound(int32_t Count, int32_t BytesPerItem)
    {
        const bool Sound = Count >= 0 && int64_t{Count} * BytesPerItem <= int64_t{TotalSize()} - Tell();
        if (!Sound)
            Error = 1;
        return Sound;
    }
    void SerializePackedIndex(int32_t& Value) { Value = File.ReadPackedIndex(); }
    FLinkerDirectReader& operator<<(uint8_t& Value) { return ReadPlain(Value); }
    FLinkerDirectReader& operator<<(uint16_t& Value) { return ReadPlain(Value); }
    FLinkerDirectReader& operator<<(int32_t& Value) { return ReadPlain(Value); }
    FLinkerDirectReader& operator<<(uint32_t& Value) { return ReadPlain(Value); }
    // As ULinkerLoad reads a name, in line: every tag of every object starts with one.
    [[gnu::always_inline]] FLinkerDirectReader& operator<<(FName& Name)
    {
        Name = NameOfIndex(Linker, File.ReadPackedIndex());
        return *this;
    }

    // Reads a record of at most MaxBytes through Read, called with a reader of this reader's
    // kind: all at once from the window when the window holds that many bytes, else field by
    // field with every read checked.
    template<class TRead> void ReadRecord(int32_t MaxBytes, TRead Read)
    {
        if (const uint8_t* Bytes = File.Peek(MaxBytes))
        {
            FLinkerRecordReader Record(Linker, Bytes);
            Read(Record);
            File.Skip(Record.Used());
        }
        else
            Read(*this);
    }

    const int32_t PackageVersion;
    UBOOL& Error; // the reader's own

private:
    template<class T> FLinkerDirectReader& ReadPlain(T& Value)
    {
        File.Read(&Value, sizeof(T));
        return *this;
    }

    ULinkerLoad& Linker;
    FLinkerFile& File;
};

// The export whose data a package reader is reading (the innermost, where reading one export
// reads another), or null when none is read: what a warning about the data names.
UObject* appExportBeingRead();

// Throws the load error "CorruptPackage" for a file with a formatted reason.
[[noreturn]] void appThrowCorruptPackage(const char* Filename, const char* Fmt, ...) VO_PRINTF(2, 3);

// Checks of package data that the reader's own structures cannot make (VoLoadChecks).

// Throws "CorruptPackage" for the file that Object is read from, the reason led by the
// object's name: for checks of data that reaches the object system's own structures.
[[noreturn]] void appThrowCorruptObject(UObject* Object, const char* Fmt, ...) VO_PRINTF(2, 3);
// Refuses what an object's data gets wrong, the reason led by the object's class and path: a
// load error ("CorruptPackage") when Ar reads a package, whose data is outside input; the
// fatal error when the data is the program's own (compiled-in classes, built structures).
[[noreturn]] void appRefuseObjectData(UObject* Object, FArchive& Ar, const char* Fmt, ...) VO_PRINTF(3, 4);
// The largest object, class default block or structure a package may lay out: compiled
// classes take a few kilobytes, so this is far above any sane class and still an allocation
// a damaged file cannot turn into an exhausted machine.
inline constexpr int32_t PACKAGE_MAX_OBJECT_SIZE = 1024 * 1024;
// Whether Super may be the super of Struct: null or of Struct's kind (a class's super is a
// class, a state's a state).
UBOOL IsSuperOfKind(const UStruct* Struct, const UObject* Super);
// Whether the chain of supers from Struct ends without coming back on itself.
UBOOL SupersEnd(UStruct* Struct);
