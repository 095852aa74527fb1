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

    template<class U> friend FArchive& operator<<(FArchive& Ar, Y3DTARRAY<U>& Array);

    int32_t Count = 0;
    int32_t Capacity = 0;
    int32_t GrowBy = DefaultGrowBy;
    int32_t Unique = 0; // stored by the one list that must not repeat a value
    T* Data = nullptr;

private:
    void Allocate(int32_t Slots)
    {
        Data = new T[Slots];
        Capacity = Slots;
    }

    // A full array grows by its step (at least 1, whatever the step says); the new element
    // goes in before the old storage is freed, so it may come from that storage.
    void Grow(const T& Element)
    {
        T* Old = Data;
        Data = new T[Capacity + (GrowBy > 0 ? GrowBy : 1)];
        Data[Count] = Element;
        for (int32_t i = 0; i < Count; i++)
            Data[i] = Old[i];
        Capacity += GrowBy > 0 ? GrowBy : 1;
        delete[] Old;
    }

    void MoveInto(int32_t Slots)
    {
        T* Old = Data;
        Data = new T[Slots];
        for (int32_t i = 0; i < Count; i++)
            Data[i] = Old[i];
        Capacity = Slots;
        delete[] Old;
    }
};

// Bytes left to read in a positional archive; -1 when it cannot tell.
int64_t Y3DBytesLeft(FArchive& Ar);

// A stored count below 0 or beyond what the bytes left can hold sets the archive's error and
// leaves the array empty. A stored capacity below the count, or beyond what the bytes left
// justify, gives storage for the count alone.
template<class T> FArchive& operator<<(FArchive& Ar, Y3DTARRAY<T>& Array)
{
    constexpr int32_t MinBytes = TY3DArchiveTraits<T>::MinArchiveBytes;
    FY3DSection Section(Ar, Y3DSectionNameOf<T>());
    int32_t Count = Array.Count;
    int32_t Capacity = Array.Count;
    Ar << Count << Capacity << Array.GrowBy;
    if (Array.GrowBy < 1)
        Array.GrowBy = 1;
    if (Ar.IsLoading())
    {
        Array.Empty();
        if (!Ar.IsLoadedCountSound(Count, MinBytes))
            return Ar;
        const int64_t Left = Y3DBytesLeft(Ar);
        if (Capacity < Count || (Left >= 0 && static_cast<int64_t>(Capacity) * MinBytes > Left))
            Capacity = Count;
        if (Capacity > 0)
            Array.Allocate(Capacity);
        Array.Count = Count;
    }
    if constexpr (std::is_arithmetic_v<T>)
    {
        static_assert(sizeof(T) == 4, "plain numbers of the library are 32-bit");
        if (Array.Count > 0)
            Ar.Serialize(Array.Data, Array.Count * static_cast<int32_t>(sizeof(T)));
    }
    else
    {
        for (int32_t i = 0; i < Array.Count; i++)
            Ar << Array.Data[i];
    }
    return Ar;
}
