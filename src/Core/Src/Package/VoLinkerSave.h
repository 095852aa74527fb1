// The package writer's linker: the tables of the package being saved and the archive through
// which its summary, tables and export data are written.
//
// `UObject::SavePackage` (VoSave*.cpp) is its only user. While the save tags what is to be
// written, `ObjectIndices` and `NameIndices` count the uses of every object slot and every
// name; once the tables are built they hold each object's package index and each name's
// position in the file's name table, and the archive writes those as packed indices. An
// object or name that is not part of the package maps to 0. One save runs at a time, on the
// main thread; the file is a temporary one that the save moves into place when complete.
#pragma once

#include "VoLinker.h"

class ULinkerSave : public ULinker, public FArchive
{
public:
    using Super = ULinker;
    static UClass* StaticClass();
    // Destroy is routed before a writer is deleted; this only covers a writer deleted bare.
    ~ULinkerSave() noexcept override { RouteDestroy(); }

    // The class constructor's empty linker, without a file.
    ULinkerSave() {}

    // Opens a writer of InFilename for the package InRoot, an object of the transient package
    // with index arrays sized to the current objects and names. Throws the localised Core
    // error "OpenFailed" (having destroyed the partly built writer) when the file cannot be
    // created. Every failed write, seek or close of the file is thrown as a text by the
    // operation that met it.
    static ULinkerSave* OpenWriter(UObject* InRoot, const char* InFilename);

    // Closes the file, so that the last buffered bytes are known to have reached it.
    void CloseFile();

    void Destroy() override;
    using ULinker::Serialize;

    // The archive half.
    void Serialize(void* V, int32_t Length) override;
    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;
    int32_t MapName(FName* Name) override;
    int32_t MapObject(UObject* Object) override;
    int32_t Tell() override;
    void Seek(int32_t InPos) override;

    FArchive* Saver;               // the file writer
    TArray<int32_t> ObjectIndices; // per object slot: uses while tagging, then the package index
    TArray<int32_t> NameIndices;   // per name: uses while tagging, then the name-table position

private:
    ULinkerSave(UObject* InRoot, const char* InFilename);
};

