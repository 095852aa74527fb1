// The package reader's view of its file.
#pragma once

#include "VoClass.h"
#include "VoLinker.h"

// Wraps the file reader: every read and seek is checked against the file's size and, while
// an export is read, reads against the end of that export's bytes. A violation is a thrown
// load error naming the file, so damaged data never reads out of bounds or on into the next
// object. A seek only notes the position; the file follows at the next read, so that the
// return to an outer read after each export costs nothing when another export comes next.
class FLinkerFile : public FArchive
{
public:
    FLinkerFile(FArchive* InFile, const char* InFilename);
    ~FLinkerFile() override;
    FLinkerFile(const FLinkerFile&) = delete;
    FLinkerFile& operator=(const FLinkerFile&) = delete;

    void Serialize(void* V, int32_t Length) override;
    void Seek(int32_t InPos) override;
    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return Size; }
    void Precache(int32_t HintCount) override;

    // Reads stop at Limit (INDEX_NONE: at the file's end); returns the limit before.
    int32_t SetLimit(int32_t InLimit);

private:
    // Moves the file to Pos when a seek left it elsewhere.
    void FollowSeek();

    FArchive* File;
    FString Filename;
    int32_t Size;
    int32_t Pos = 0;
    int32_t FilePos = 0; // where the file stands
    int32_t Limit = INDEX_NONE;
};

// Throws the load error "CorruptPackage" for a file with a formatted reason.
[[noreturn]] void appThrowCorruptPackage(const char* Filename, const char* Fmt, ...) VO_PRINTF(2, 3);

// Checks of package data that the reader's own structures cannot make (VoLoadChecks).

// Throws "CorruptPackage" for the file that Object is read from, the reason led by the
// object's name: for checks of data that reaches the object system's own structures.
[[noreturn]] void appThrowCorruptObject(UObject* Object, const char* Fmt, ...) VO_PRINTF(2, 3);
// Whether Super may be the super of Struct: null or of Struct's kind (a class's super is a
// class, a state's a state).
UBOOL IsSuperOfKind(const UStruct* Struct, const UObject* Super);
// Whether the chain of supers from Struct ends without coming back on itself.
UBOOL SupersEnd(UStruct* Struct);
