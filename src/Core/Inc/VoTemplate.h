// Containers: the dynamic array, the 8-bit string, the hash map and the lazily loaded array.
//
// All storage comes from `GMalloc`: array and string storage under the tag "FArray", map bins
// under "HashMapHash". Elements lie contiguously and are moved as raw bytes when storage is
// reallocated, so element types must not hold pointers into themselves. Growing past the
// capacity sets it to n + 3n/8 + 32 for the new count n; removal gives memory back only under
// the shrink rule of FArray::Remove; copies allocate exactly what they hold. Index violations
// of removals, `Last` and `Pop` are fatal assertions reported from "VoTemplate"; element
// access through operator() is unchecked, except in sanitizer builds, which check it too. Nothing here locks: a container belongs to one
// thread at a time.
#pragma once

#include <concepts>
#include <memory>
#include <new>
#include <type_traits>

#include "CoreTypes.h"
#include "VoArchive.h"
#include "VoMalloc.h"
#include "VoText.h"

class FOutputDevice;

// Reports a failed container check as an assertion of the source "VoTemplate".
[[noreturn]] void appFailTemplateAssert(const char* Expr, int32_t Line);
#define VoTemplateCheck(expr) ((expr) ? (void)0 : appFailTemplateAssert(#expr, __LINE__))

// Slack past Num() lies inside the allocation, where AddressSanitizer sees nothing wrong, so
// sanitizer builds check every element access against Num(); release builds pay nothing.
#if defined(__SANITIZE_ADDRESS__)
#define VoTemplateCheckIndex(i) VoTemplateCheck(i>=0 && i<ArrayNum)
#else
#define VoTemplateCheckIndex(i) ((void)0)
#endif

// The next of 256 rotating static buffers of 1024 characters, emptied. Shared with every
// function that returns text in such a buffer, so a result stays valid for 255 more requests.
char* appStaticString1024();

// The untyped base of every array: operations take the element size in bytes.
class FArray
{
public:
    FArray() = default;
    FArray(const FArray&) = delete;
    FArray& operator=(const FArray&) = delete;
    ~FArray();

    void* GetData() { return Data; }
    const void* GetData() const { return Data; }
    int32_t Num() const { return ArrayNum; }
    int32_t Max() const { return ArrayMax; }
    bool IsValidIndex(int32_t Index) const { return Index >= 0 && Index < ArrayNum; }

    // Reallocates the storage to ArrayMax elements; 0 frees it.
    void Realloc(int32_t ElementSize);
    // Adds Count uninitialised elements at the end; returns the first new index. Inline, as the
    // hot loops that fill an array one add at a time would otherwise pay a call for each.
    int32_t Add(int32_t Count, int32_t ElementSize)
    {
        const int32_t Index = ArrayNum;
        const int32_t NewNum = Index + Count;
        if (NewNum > ArrayMax)
            GrowFor(NewNum, ElementSize);
        ArrayNum = NewNum;
        return Index;
    }
    int32_t AddZeroed(int32_t ElementSize, int32_t Count = 1);
    // Opens Count uninitialised elements at Index.
    void Insert(int32_t Index, int32_t Count, int32_t ElementSize);
    // Closes the gap of Count elements at Index, then applies the shrink rule.
    void Remove(int32_t Index, int32_t Count, int32_t ElementSize);
    void Empty(int32_t ElementSize, int32_t Slack = 0);
    // Lets the block go and takes one of exactly Count uninitialised elements.
    void ResetUninitialised(int32_t Count, int32_t ElementSize);
    void Shrink(int32_t ElementSize);
    // Makes room for Count more elements without adding them.
    void Reserve(int32_t Count, int32_t ElementSize);

protected:
    // Sets the capacity to Max elements and reallocates the storage to it, as Realloc does.
    // The capacity comes as a value rather than read back: callers set the count beside it
    // first, the compiler merges the two stores into one, and the processor cannot forward a
    // load from half of a store still on its way, which then waits for it to reach the cache.
    void SetCapacity(int32_t Max, int32_t ElementSize);
    // Sets the capacity by the growth rule for a count of NewNum, past the current capacity; out
    // of line, as it is the rare branch of every add.
    void GrowFor(int32_t NewNum, int32_t ElementSize);

    uint8_t* ElementAt(int32_t Index, int32_t ElementSize) const
    {
        return static_cast<uint8_t*>(Data) + static_cast<size_t>(Index) * ElementSize;
    }

    void* Data = nullptr;
    int32_t ArrayNum = 0;
    int32_t ArrayMax = 0;
};

// The typed array: constructs, copies and destroys its elements.
template<class T> class TArray : public FArray
{
public:
    TArray() = default;
    TArray(const TArray& Other) { CopyFrom(Other); }
    // Removing every element ends in the shrink rule freeing the block: FArray's destructor
    // frees it without the removal's move and shrink test on the way.
    ~TArray() { std::destroy(GetData(), GetData() + ArrayNum); }

    TArray& operator=(const TArray& Other)
    {
        if (this != &Other)
            CopyFrom(Other);
        return *this;
    }

    T* GetData() { return static_cast<T*>(Data); }
    const T* GetData() const { return static_cast<const T*>(Data); }

    T& operator()(int32_t i)
    {
        VoTemplateCheckIndex(i);
        return GetData()[i];
    }
    const T& operator()(int32_t i) const
    {
        VoTemplateCheckIndex(i);
        return GetData()[i];
    }

    // The element c places before the last.
    T& Last(int32_t c = 0)
    {
        VoTemplateCheck(c<ArrayNum);
        return GetData()[ArrayNum - c - 1];
    }

    T Pop()
    {
        VoTemplateCheck(ArrayNum>0);
        T Result = GetData()[ArrayNum - 1];
        Remove(ArrayNum - 1);
        return Result;
    }

    // Adds n uninitialised elements; returns the first new index.
    int32_t Add(int32_t n = 1) { return FArray::Add(n, sizeof(T)); }
    int32_t AddZeroed(int32_t n = 1) { return FArray::AddZeroed(sizeof(T), n); }

    int32_t AddItem(const T& Item)
    {
        // A small plain value is copied out before the array grows, which may free the element
        // it came from; the copy lives in a register, where no test of Item's place is needed.
        if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= 2 * sizeof(void*))
        {
            const T Copy = Item;
            return AddSafeItem(Copy);
        }
        else
        {
            if (Holds(&Item))
                return AddItem(T(Item)); // growing would free the element being copied
            return AddSafeItem(Item);
        }
    }

    void Insert(int32_t Index, int32_t Count = 1) { FArray::Insert(Index, Count, sizeof(T)); }

    void Remove(int32_t Index, int32_t Count = 1)
    {
        VoTemplateCheck(Index>=0);
        VoTemplateCheck(Index<=ArrayNum);
        VoTemplateCheck(Index+Count<=ArrayNum);
        std::destroy(GetData() + Index, GetData() + Index + Count);
        FArray::Remove(Index, Count, sizeof(T));
    }

    // Removes every element equal to Item; returns how many.
    int32_t RemoveItem(const T& Item)
    {
        int32_t Removed = 0;
        for (int32_t i = 0; i < ArrayNum;)
        {
            if (GetData()[i] == Item)
            {
                Remove(i);
                Removed++;
            }
            else
                i++;
        }
        return Removed;
    }

    // Destroys every element and keeps room for Slack elements (0 frees the storage).
    void Empty(int32_t Slack = 0)
    {
        std::destroy(GetData(), GetData() + ArrayNum);
        FArray::Empty(sizeof(T), Slack);
    }

    // Destroys every element and holds exactly Count uninitialised ones in a block of their own:
    // what a value read whole takes (a loaded string, a bunch's bits), in one call where
    // emptying, sizing and adding were three.
    void ResetUninitialised(int32_t Count)
    {
        std::destroy(GetData(), GetData() + ArrayNum);
        FArray::ResetUninitialised(Count, sizeof(T));
    }

    void Shrink() { FArray::Shrink(sizeof(T)); }

    // Makes room for Count more elements, so that adding them one at a time never grows the
    // array on the way.
    void Reserve(int32_t Count) { FArray::Reserve(Count, sizeof(T)); }

    void CountBytes(FArchive& Ar) const
    {
        Ar.CountBytes(static_cast<uint64_t>(ArrayNum) * sizeof(T), static_cast<uint64_t>(ArrayMax) * sizeof(T));
    }

protected:
    // Appends a copy of Item, which lies outside the elements. The element is stored before the
    // count: an element of the count's type may alias it, and with the count stored last the
    // next add takes it from a register, not memory.
    int32_t AddSafeItem(const T& Item)
    {
        const int32_t Index = ArrayNum;
        if (Index >= ArrayMax)
            GrowFor(Index + 1, sizeof(T));
        new (&GetData()[Index]) T(Item);
        ArrayNum = Index + 1;
        return Index;
    }

    // Whether Item lies among the elements, which a reallocation would free.
    bool Holds(const T* Item) const
    {
        auto Address = reinterpret_cast<uintptr_t>(Item);
        return Address >= reinterpret_cast<uintptr_t>(Data)
            && Address < reinterpret_cast<uintptr_t>(GetData() + ArrayNum);
    }

    // Replaces the elements with copies of Other's, at a capacity of exactly Other's count.
    void CopyFrom(const TArray& Other)
    {
        std::destroy(GetData(), GetData() + ArrayNum);
        ArrayNum = 0;
        SetCapacity(Other.ArrayNum, sizeof(T));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (Other.ArrayNum)
                appMemcpy(Data, Other.Data, Other.ArrayNum * static_cast<int32_t>(sizeof(T)));
            ArrayNum = Other.ArrayNum;
        }
        else
        {
            for (; ArrayNum < Other.ArrayNum; ArrayNum++)
                new (&GetData()[ArrayNum]) T(Other(ArrayNum));
        }
    }
};

// In-place add: `new(Array) T(...)` appends one element and constructs it there.
template<class T> void* operator new(size_t, TArray<T>& Array)
{
    return &Array(Array.Add(1));
}

// The 8-bit string: its characters and a terminator, which ArrayNum counts. The empty string
// holds no storage and reads as "". Equality and ordering ignore ASCII case.
class FString : public TArray<char>
{
public:
    FString() = default;
    FString(const char* In);
    // The first Count characters of In.
    FString(int32_t Count, const char* In);

    FString& operator=(const char* Other);

    const char* operator*() const { return ArrayNum ? GetData() : ""; }
    int32_t Len() const { return ArrayNum ? ArrayNum - 1 : 0; }

    FString& operator+=(const char* Str);
    FString operator+(const char* Str) const;
    FString operator+(const FString& Str) const { return *this + *Str; }
    // Path concatenation: a backslash goes between unless this is empty or already ends with one.
    FString JoinPath(const char* Str) const;
    FString JoinPath(const FString& Str) const { return JoinPath(*Str); }

    // Counts are clamped to the string as signed numbers.
    FString Left(int32_t Count) const;
    FString Right(int32_t Count) const;
    // From and Count are clamped as unsigned numbers: a negative From gives the empty string.
    FString Mid(int32_t From, int32_t Count) const;
    // Case-sensitive; an empty Sub is found at 0.
    int32_t InStr(const FString& Sub) const;
    FString Caps() const;

    // Formats into 4096 characters at most.
    static FString Printf(const char* Fmt, ...) VO_PRINTF(1, 2);

    bool operator==(const FString& Other) const;
    bool operator<(const FString& Other) const;

private:
    // Left followed by Separator and Right, with no slack.
    static FString Concat(const char* Left, const char* Separator, const char* Right);
};

FArchive& operator<<(FArchive& Ar, FString& String);

// Map keys hash without case for strings, by value for integers, and by index for names and
// objects (a null object hashes to 0).
uint32_t GetTypeHash(const FString& Key);
template<std::integral K> uint32_t GetTypeHash(K Key) { return static_cast<uint32_t>(Key); }
template<class K> requires requires(const K& Key) { Key.GetIndex(); }
uint32_t GetTypeHash(const K& Key) { return static_cast<uint32_t>(Key.GetIndex()); }
template<class K> requires requires(const K* Key) { Key->GetIndex(); }
uint32_t GetTypeHash(const K* Key) { return Key ? static_cast<uint32_t>(Key->GetIndex()) : 0; }

// How a map takes the keys and values it stores: strings as zero-terminated text.
template<class T> struct TMapArg { using Type = const T&; };
template<> struct TMapArg<FString> { using Type = const char*; };

// Writes a map's bin statistics; Chains holds the length of each bin's chain.
void appDumpMapHash(FOutputDevice& Ar, int32_t PairCount, const TArray<int32_t>& Chains);

// The hash map: pairs in insertion order, chained from a power-of-two number of bins. A key
// may occur in several pairs; lookups find the newest, because chains run newest first.
template<class TK, class TI> class TMapBase
{
public:
    struct TPair
    {
        TPair(typename TMapArg<TK>::Type InKey, typename TMapArg<TI>::Type InValue)
            : Key(InKey), Value(InValue) {}

        int32_t HashNext = INDEX_NONE;
        TK Key;
        TI Value;
    };

    TMapBase() { Rehash(); }
    TMapBase(const TMapBase& Other) : Pairs(Other.Pairs), HashSize(Other.HashSize) { Rehash(); }
    ~TMapBase()
    {
        FreeHash();
        Hash = nullptr;
        HashSize = 0;
    }

    TMapBase& operator=(const TMapBase& Other)
    {
        Pairs = Other.Pairs;
        HashSize = Other.HashSize;
        Rehash();
        return *this;
    }

    // Appends a pair, also when the key is present; returns its value.
    TI* Add(typename TMapArg<TK>::Type InKey, typename TMapArg<TI>::Type InValue)
    {
        int32_t Index = Pairs.Num();
        TPair& Pair = *new (Pairs) TPair(InKey, InValue);
        int32_t& Head = Hash[BinOf(Pair.Key)];
        Pair.HashNext = Head;
        Head = Index;
        if (Pairs.Num() > 2 * HashSize + 8)
        {
            HashSize *= 2;
            Rehash();
        }
        return &Pairs(Index).Value;
    }

    // Assigns the value of the newest pair with the key, or adds one.
    TI* Set(typename TMapArg<TK>::Type InKey, typename TMapArg<TI>::Type InValue)
    {
        if (TI* Value = Find(InKey))
        {
            *Value = InValue;
            return Value;
        }
        return Add(InKey, InValue);
    }

    TI* Find(const TK& Key)
    {
        int32_t Index = FindIndex(Key);
        return Index == INDEX_NONE ? nullptr : &Pairs(Index).Value;
    }

    const TI* Find(const TK& Key) const
    {
        int32_t Index = FindIndex(Key);
        return Index == INDEX_NONE ? nullptr : &Pairs(Index).Value;
    }

    // Appends the values of every pair with the key, newest first.
    void MultiFind(const TK& Key, TArray<TI>& Values) const
    {
        for (int32_t i = Hash[BinOf(Key)]; i != INDEX_NONE; i = Pairs(i).HashNext)
        {
            if (Pairs(i).Key == Key)
                Values.AddItem(Pairs(i).Value);
        }
    }

    // Removes every pair with the key and halves the bins while they exceed 2 x pairs + 8.
    int32_t Remove(const TK& Key)
    {
        int32_t Removed = 0;
        for (int32_t i = Pairs.Num() - 1; i >= 0; i--)
        {
            if (Pairs(i).Key == Key)
            {
                Pairs.Remove(i);
                Removed++;
            }
        }
        if (Removed)
        {
            while (HashSize > 2 * Pairs.Num() + 8)
                HashSize /= 2;
            Rehash();
        }
        return Removed;
    }

    void Empty()
    {
        Pairs.Empty();
        HashSize = 8;
        Rehash();
    }

    // Rebuilds the bins from the pairs.
    void Rehash()
    {
        auto* NewHash = static_cast<int32_t*>(appMalloc(HashSize * sizeof(int32_t), "HashMapHash"));
        for (int32_t i = 0; i < HashSize; i++)
            NewHash[i] = INDEX_NONE;
        FreeHash();
        Hash = NewHash;
        for (int32_t i = 0; i < Pairs.Num(); i++)
        {
            int32_t& Head = Hash[BinOf(Pairs(i).Key)];
            Pairs(i).HashNext = Head;
            Head = i;
        }
    }

    void Dump(FOutputDevice& Ar) const
    {
        TArray<int32_t> Chains;
        for (int32_t Bin = 0; Bin < HashSize; Bin++)
        {
            int32_t Length = 0;
            for (int32_t i = Hash[Bin]; i != INDEX_NONE; i = Pairs(i).HashNext)
                Length++;
            Chains.AddItem(Length);
        }
        appDumpMapHash(Ar, Pairs.Num(), Chains);
    }

    int32_t Num() const { return Pairs.Num(); }
    int32_t GetHashSize() const { return HashSize; }
    // The pairs in insertion order, for walking a map.
    const TK& KeyAt(int32_t Index) const { return Pairs(Index).Key; }
    const TI& ValueAt(int32_t Index) const { return Pairs(Index).Value; }

protected:
    void FreeHash()
    {
        if (Hash)
            appFree(Hash);
    }

    int32_t BinOf(const TK& Key) const { return static_cast<int32_t>(GetTypeHash(Key) & (HashSize - 1)); }

    int32_t FindIndex(const TK& Key) const
    {
        for (int32_t i = Hash[BinOf(Key)]; i != INDEX_NONE; i = Pairs(i).HashNext)
        {
            if (Pairs(i).Key == Key)
                return i;
        }
        return INDEX_NONE;
    }

    TArray<TPair> Pairs;
    int32_t* Hash = nullptr;
    int32_t HashSize = 8;
};

template<class TK, class TI> class TMap : public TMapBase<TK, TI>
{
};

// The loading half of a lazy array, which the package loader attaches to itself.
class FLazyLoader
{
public:
    virtual void Load() = 0;
    virtual void Unload() = 0;

    FArchive* SavedArchive = nullptr;
    // The data's position in SavedArchive: positive while not loaded, negated once loaded,
    // 0 when there is nothing to load.
    int32_t SavedPosition = 0;

protected:
    FLazyLoader() = default;
    FLazyLoader(const FLazyLoader&) = delete;
    FLazyLoader& operator=(const FLazyLoader&) = delete;
    ~FLazyLoader() = default;
};

// An array whose elements stay in the package file until first use.
template<class T> class TLazyArray : public FLazyLoader, public TArray<T>
{
public:
    TLazyArray() = default;
    ~TLazyArray()
    {
        if (SavedArchive)
            SavedArchive->DetachLazyLoader(this);
    }

    void Load() override
    {
        if (SavedPosition > 0)
        {
            int32_t ResumePosition = SavedArchive->Tell();
            SavedArchive->Seek(SavedPosition);
            *SavedArchive << static_cast<TArray<T>&>(*this);
            SavedPosition = -SavedPosition;
            SavedArchive->Seek(ResumePosition);
        }
    }

    void Unload() override
    {
        if (SavedPosition < 0)
        {
            this->Empty();
            SavedPosition = -SavedPosition;
        }
    }
};

// Arrays on an archive: the count as a packed index, then each element with its own operator.
// Loading reserves the count first, so the element-wise adds do not reallocate.
template<class T> FArchive& operator<<(FArchive& Ar, TArray<T>& Array)
{
    Array.CountBytes(Ar);
    int32_t Count = Array.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(Count, 1))
            Count = 0;
        Array.Empty(Count);
        for (int32_t i = 0; i < Count; i++)
            Ar << *new (Array) T();
    }
    else
    {
        for (int32_t i = 0; i < Array.Num(); i++)
            Ar << Array(i);
    }
    return Ar;
}

// Byte arrays move in one block.
inline FArchive& operator<<(FArchive& Ar, TArray<uint8_t>& Array)
{
    Ar.SerializeByteArray(Array);
    return Ar;
}

// Lazy arrays in package files (VoLinkerLazy.cpp). From package version 62 the array follows
// the 4-byte file offset just behind it, so that a reader can skip it; older files are
// skipped by the count. A package reader attaches the array to itself and loads it at once
// unless lazy loading is on; any other loading archive reads it in place.
int32_t appBeginLazyArrayLoad(FArchive& Ar, FLazyLoader& Lazy, UBOOL& LoadNow);
void appEndLazyArrayLoad(FArchive& Ar, const FLazyLoader& Lazy, int32_t SkipTo, int32_t ElementSize);
int32_t appBeginLazyArraySave(FArchive& Ar);
void appEndLazyArraySave(FArchive& Ar, int32_t Placeholder);

template<class T> FArchive& operator<<(FArchive& Ar, TLazyArray<T>& Array)
{
    if (Ar.IsLoading())
    {
        UBOOL LoadNow = 0;
        const int32_t SkipTo = appBeginLazyArrayLoad(Ar, Array, LoadNow);
        if (Array.SavedArchive != &Ar)
            Ar << static_cast<TArray<T>&>(Array);
        else
        {
            if (LoadNow)
                Array.Load();
            appEndLazyArrayLoad(Ar, Array, SkipTo, sizeof(T));
        }
    }
    else if (Ar.IsSaving())
    {
        const int32_t Placeholder = appBeginLazyArraySave(Ar);
        Ar << static_cast<TArray<T>&>(Array);
        appEndLazyArraySave(Ar, Placeholder);
    }
    else
        Ar << static_cast<TArray<T>&>(Array);
    return Ar;
}

#undef VoTemplateCheck
