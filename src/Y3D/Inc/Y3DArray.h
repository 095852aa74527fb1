// The animation library's own growable array.
//
// Storage always holds `Capacity` live elements made by the global array allocation: plain
// elements (numbers, vectors, keys) are raw storage, record elements are default-constructed
// for every slot, so slots past `Count` hold default records. Growth is linear by `GrowBy`,
// never doubling. Elements are reached through `Data` by index, unchecked.
//
// Archive form: `Count`, `Count` again (read back as `Capacity`), `GrowBy`, then the elements;
// 32-bit numbers follow each other, every other element sits in a section of its own.
#pragma once

#include <type_traits>

#include "Y3DSection.h"

template<class T> class Y3DTARRAY
{
public:
    static constexpr int32_t DefaultGrowBy = 64;

    Y3DTARRAY() = default;
    // An empty array with its own growth step.
    explicit Y3DTARRAY(int32_t InGrowBy) : GrowBy(InGrowBy) {}
    Y3DTARRAY(const Y3DTARRAY& Other) { *this = Other; }
    ~Y3DTARRAY() { Empty(); }

    // Appends a copy; returns the index it received. Element may live in this array.
    int32_t Add(const T& Element)
    {
        if (Count == Capacity)
            Grow(Element);
        else
            Data[Count] = Element;
        return Count++;
    }

    // Removes element Index: the later ones move down one place and the freed slot holds a
    // default record again.
    void RemoveAt(int32_t Index)
    {
        for (int32_t i = Index; i + 1 < Count; i++)
            Data[i] = Data[i + 1];
        Data[Count - 1] = T();
        Count--;
    }

    // Destroys every element and frees the storage; `GrowBy` stays.
    void Empty()
    {
        delete[] Data;
        Data = nullptr;
        Count = 0;
        Capacity = 0;
    }

    // Empties, sets the growth step, then makes N default elements.
    void Init(int32_t InGrowBy, int32_t N)
    {
        Empty();
        GrowBy = InGrowBy;
        if (N > 0)
            Allocate(N);
        Count = Capacity;
    }

    // Storage for Slots elements at once, so that appending that many copies nothing more.
    void Reserve(int32_t Slots)
    {
        if (Slots > Capacity)
            MoveInto(Slots);
    }

    // Copies the source's elements into storage sized to its `Count`, and its `GrowBy`.
    Y3DTARRAY& operator=(const Y3DTARRAY& Other)
    {
        if (this == &Other)
            return *this;
        Empty();
        if (Other.Count > 0)
            Allocate(Other.Count);
        for (int32_t i = 0; i < Other.Count; i++)
            Data[i] = Other.Data[i];
        Count = Other.Count;
        GrowBy = Other.GrowBy;
        return *this;
    }

    T& operator[](int32_t Index) { return Data[Index]; }
    const T& operator[](int32_t Index) const { return Data[Index]; }

    enum EGrowByForm
    {
        NormalGrowBy,   // a stored step below 1 becomes 1
        StoredGrowBy,   // the step is kept as stored, even 0
    };

    // Count, count again (read back as the capacity), growth step, then the elements. A
    // stored count below 0 or beyond what the bytes left can hold sets the archive's error
    // and leaves the array empty; a stored capacity below the count, or beyond what the
    // bytes left justify, gives storage for the count alone.
    void Serialize(FArchive& Ar, EGrowByForm Form)
    {
        constexpr int32_t MinBytes = TY3DArchiveTraits<T>::MinArchiveBytes;
        int32_t StoredCount = Count;
        int32_t StoredCapacity = Count;
        Ar << StoredCount << StoredCapacity << GrowBy;
        if (GrowBy < 1 && Form == NormalGrowBy)
            GrowBy = 1;
        if (Ar.IsLoading())
        {
            Empty();
            if (!Ar.IsLoadedCountSound(StoredCount, MinBytes))
                return;
            if (StoredCapacity < StoredCount || !FitsInArchive(Ar, StoredCapacity, MinBytes))
                StoredCapacity = StoredCount;
            if (StoredCapacity > 0)
                Allocate(StoredCapacity);
            Count = StoredCount;
        }
        if constexpr (std::is_arithmetic_v<T>)
        {
            static_assert(sizeof(T) == 4, "plain numbers of the library are 32-bit");
            if (Count > 0)
                Ar.Serialize(Data, Count * static_cast<int32_t>(sizeof(T)));
        }
        else
        {
            for (int32_t i = 0; i < Count; i++)
                Ar << Data[i];
        }
    }

    int32_t Count = 0;
    int32_t Capacity = 0;
    int32_t GrowBy = DefaultGrowBy;
    int32_t Unique = 0; // stored by the one list that must not repeat a value
    T* Data = nullptr;

private:
    static bool FitsInArchive(FArchive& Ar, int32_t Slots, int32_t MinBytes);

    // Storage for Slots (at least 1) elements. The count goes to new[] unsigned: as a signed
    // number it would give the compiler a negative count's path to check, whose size of
    // SIZE_MAX it warns about.
    static T* NewStorage(int32_t Slots) { return new T[static_cast<uint32_t>(Slots)]; }

    void Allocate(int32_t Slots)
    {
        Data = NewStorage(Slots);
        Capacity = Slots;
    }

    // A full array grows by its step (at least 1, whatever the step says); the new element
    // goes in before the old storage is freed, so it may come from that storage.
    void Grow(const T& Element)
    {
        T* Old = Data;
        Data = NewStorage(Capacity + (GrowBy > 0 ? GrowBy : 1));
        Data[Count] = Element;
        for (int32_t i = 0; i < Count; i++)
            Data[i] = Old[i];
        Capacity += GrowBy > 0 ? GrowBy : 1;
        delete[] Old;
    }

    void MoveInto(int32_t Slots)
    {
        T* Old = Data;
        Data = NewStorage(Slots);
        for (int32_t i = 0; i < Count; i++)
            Data[i] = Old[i];
        Capacity = Slots;
        delete[] Old;
    }
};

// Bytes left to read in a positional archive; -1 when it cannot tell.
int64_t Y3DBytesLeft(FArchive& Ar);

template<class T> bool Y3DTARRAY<T>::FitsInArchive(FArchive& Ar, int32_t Slots, int32_t MinBytes)
{
    const int64_t Left = Y3DBytesLeft(Ar);
    return Left < 0 || static_cast<int64_t>(Slots) * MinBytes <= Left;
}

// The array form inside the element type's section.
template<class T> FArchive& operator<<(FArchive& Ar, Y3DTARRAY<T>& Array)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<T>());
    Array.Serialize(Ar, Y3DTARRAY<T>::NormalGrowBy);
    return Ar;
}
