// Bytes in memory that lazy arrays can attach to as they attach to a package reader: written
// with seeks back and forth, then read from the start with Seek and Tell. Names are not
// stored: a name reads as None. Object references are not stored either, unless a table of
// objects is given: then a reference is a packed index, 0 for none and i for the table's
// object i - 1, as a package's reference is an index into its tables; a loaded index past
// the table reads as none.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "VoArchive.h"
#include "VoName.h"
#include "VoTemplate.h"

class FLazyMemoryArchive : public FArchive
{
public:
    explicit FLazyMemoryArchive(int32_t Version)
    {
        Saving = 1;
        PackageVersion = Version;
    }
    FLazyMemoryArchive(const uint8_t* Data, size_t Size, int32_t Version) : Bytes(Data, Data + Size)
    {
        Loading = 1;
        PackageVersion = Version;
    }
    ~FLazyMemoryArchive() override
    {
        for (FLazyLoader* Lazy : Attached)
        {
            Lazy->SavedArchive = nullptr;
            Lazy->SavedPosition = 0;
        }
    }

    void Serialize(void* V, int32_t Length) override
    {
        if (Saving)
        {
            Bytes.resize(std::max(Bytes.size(), Position + Length));
            std::memcpy(Bytes.data() + Position, V, Length);
            Position += Length;
            return;
        }
        if (Length < 0 || Position + Length > Bytes.size())
        {
            Error = 1;
            std::memset(V, 0, std::max(Length, 0));
            return;
        }
        std::memcpy(V, Bytes.data() + Position, Length);
        Position += Length;
    }
    int32_t Tell() override { return static_cast<int32_t>(Position); }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }
    void Seek(int32_t InPos) override
    {
        if (InPos < 0 || static_cast<size_t>(InPos) > Bytes.size())
            Error = 1;
        else
            Position = InPos;
    }
    void AttachLazyLoader(FLazyLoader* Lazy) override
    {
        if (!Loading)
            return;
        Attached.push_back(Lazy);
        Lazy->SavedArchive = this;
        Lazy->SavedPosition = Tell();
    }
    void DetachLazyLoader(FLazyLoader* Lazy) override
    {
        Attached.erase(std::remove(Attached.begin(), Attached.end(), Lazy), Attached.end());
        Lazy->SavedArchive = nullptr;
        Lazy->SavedPosition = 0;
    }
    FArchive& operator<<(FName& Name) override
    {
        Name = FName();
        return *this;
    }
    FArchive& operator<<(UObject*& Object) override
    {
        if (!References)
        {
            if (Loading)
                Object = nullptr;
            return *this;
        }
        int32_t Index = 0;
        if (Saving)
        {
            const auto Found = std::find(References->begin(), References->end(), Object);
            Index = Object && Found != References->end() ? static_cast<int32_t>(Found - References->begin()) + 1 : 0;
            if (!Index)
                NoneAt.push_back(Position);
        }
        SerializePackedIndex(Index);
        if (Loading)
            Object = Index > 0 && Index <= static_cast<int32_t>(References->size()) ? (*References)[Index - 1] : nullptr;
        return *this;
    }

    void StartLoading()
    {
        Saving = 0;
        Loading = 1;
        Position = 0;
    }

    std::vector<uint8_t> Bytes;
    std::vector<FLazyLoader*> Attached;
    const std::vector<UObject*>* References = nullptr;
    std::vector<size_t> NoneAt; // where a saved reference was stored as none

private:
    size_t Position = 0;
};
