// A level's native record as the level loader's fuzz target and its seeds store it, read from
// bytes in memory: names are packed indices that read as None; references are packed indices
// into a table (0 none, i the table's object i - 1). When the level preloads the table's model,
// the model's record follows the level's, with the records of its databases up to version 61
// (Geometry/ModelRecordSupport.h). A read past the end sets the error and gives zeros.
#pragma once

#include <cstring>
#include <vector>

#include "Geometry/ModelRecordSupport.h"
#include "VoArchive.h"
#include "VoName.h"

// What the level's references name, and the model's own references.
struct FLevelRecordReferences
{
    UModel* Model = nullptr;
    std::vector<UObject*> Level;
    FModelDatabases Databases;
    std::vector<UObject*> ModelTable;
};

class FLevelRecordReader final : public FArchive
{
public:
    FLevelRecordReader(const uint8_t* InData, int32_t InSize, int32_t Version, const FLevelRecordReferences& InReferences)
        : Data(InData), Size(InSize), References(InReferences)
    {
        Loading = 1;
        PackageVersion = Version;
    }

    void Serialize(void* V, int32_t Length) override
    {
        if (Length < 0 || Length > Size - Position)
        {
            Error = 1;
            std::memset(V, 0, Length < 0 ? 0 : Length);
            return;
        }
        std::memcpy(V, Data + Position, Length);
        Position += Length;
    }
    int32_t Tell() override { return Position; }
    int32_t TotalSize() override { return Size; }
    FArchive& operator<<(UObject*& Object) override
    {
        int32_t Index = 0;
        SerializePackedIndex(Index);
        const std::vector<UObject*>& Table = References.Level;
        Object = Index > 0 && Index <= static_cast<int32_t>(Table.size()) ? Table[Index - 1] : nullptr;
        return *this;
    }
    // The model's record, when one follows the level's, loads once, when the level preloads it.
    void Preload(UObject* Object) override
    {
        if (Object != References.Model || ModelLoaded || Position == Size)
            return;
        ModelLoaded = true;
        FLazyMemoryArchive Model(Data + Position, static_cast<size_t>(Size - Position), PackageVersion);
        Model.References = &References.ModelTable;
        LoadModelRecord(Model, *References.Model, References.Databases);
        if (Model.IsError())
            Error = 1;
        Position = Size;
    }
    FArchive& operator<<(FName& Name) override
    {
        int32_t Index = 0;
        SerializePackedIndex(Index);
        Name = FName();
        return *this;
    }

private:
    const uint8_t* Data;
    int32_t Size;
    int32_t Position = 0;
    const FLevelRecordReferences& References;
    bool ModelLoaded = false;
};
