#include "VoTemplate.h"

#include <algorithm>
#include <cstring>

#include "VoOutputDevice.h"
#include "VoText.h"

void appFailTemplateAssert(const char* Expr, int32_t Line)
{
    appFailAssert(Expr, "VoTemplate", Line);
}

char* appStaticString1024()
{
    static char Buffers[256][1024];
    static uint32_t Counter = 0;
    char* Result = Buffers[Counter++ % 256];
    Result[0] = 0;
    return Result;
}

FArray::~FArray()
{
    if (Data)
        appFree(Data);
}

void FArray::Realloc(int32_t ElementSize)
{
    SetCapacity(ArrayMax, ElementSize);
}

namespace
{
// The bytes of Max elements. A size of 2 GB or more, or a capacity that wrapped, must not be
// cut into a small block.
uint32_t CapacityBytes(int32_t Max, int32_t ElementSize)
{
    uint64_t Bytes = static_cast<uint64_t>(std::max(Max, 0)) * static_cast<uint64_t>(ElementSize);
    if (Max < 0 || Bytes >= 0x80000000u)
        appErrorOutOfMemory();
    return static_cast<uint32_t>(Bytes);
}
}

void FArray::SetCapacity(int32_t Max, int32_t ElementSize)
{
    ArrayMax = Max;
    Data = appRealloc(Data, CapacityBytes(Max, ElementSize), "FArray");
}

void FArray::GrowFor(int32_t NewNum, int32_t ElementSize)
{
    SetCapacity(NewNum + 3 * NewNum / 8 + 32, ElementSize);
}

int32_t FArray::AddZeroed(int32_t ElementSize, int32_t Count)
{
    int32_t Index = Add(Count, ElementSize);
    if (Count > 0)
        appMemset(ElementAt(Index, ElementSize), 0, Count * ElementSize);
    return Index;
}

void FArray::Insert(int32_t Index, int32_t Count, int32_t ElementSize)
{
    int32_t OldNum = Add(Count, ElementSize);
    std::memmove(ElementAt(Index + Count, ElementSize), ElementAt(Index, ElementSize),
        static_cast<size_t>(OldNum - Index) * ElementSize);
}

void FArray::Remove(int32_t Index, int32_t Count, int32_t ElementSize)
{
    if (Count == 0)
        return;
    std::memmove(ElementAt(Index, ElementSize), ElementAt(Index + Count, ElementSize),
        static_cast<size_t>(ArrayNum - Index - Count) * ElementSize);
    ArrayNum -= Count;
    // Keep up to 64 elements, or a third of the capacity below 16 KB, of slack, so that
    // alternating adds and removes do not reallocate every time.
    int32_t Slack = ArrayMax - ArrayNum;
    bool Wasteful = 3 * ArrayNum < 2 * ArrayMax || static_cast<int64_t>(Slack) * ElementSize >= 16384;
    if (Wasteful && (Slack > 64 || ArrayNum == 0))
        SetCapacity(ArrayNum, ElementSize);
}

void FArray::Reserve(int32_t Count, int32_t ElementSize)
{
    if (Count > ArrayMax - ArrayNum)
        SetCapacity(ArrayNum + Count, ElementSize);
}

void FArray::Empty(int32_t ElementSize, int32_t Slack)
{
    ArrayNum = 0;
    // An array that holds no block and asks for none has nothing to hand the allocator: an
    // empty string made in a hot loop costs no call.
    if (!Data && Slack == 0)
    {
        ArrayMax = 0;
        return;
    }
    SetCapacity(Slack, ElementSize);
}

void FArray::ResetUninitialised(int32_t Count, int32_t ElementSize)
{
    if (Data)
    {
        appFree(Data);
        Data = nullptr;
    }
    // The block is new whatever the array held: asked for at once, a reallocation of nothing,
    // as storage is always asked for. Every loaded string comes this way.
    ArrayNum = Count;
    ArrayMax = Count;
    if (Count)
        Data = appRealloc(nullptr, CapacityBytes(Count, ElementSize), "FArray");
}

void FArray::Shrink(int32_t ElementSize)
{
    if (ArrayMax != ArrayNum)
        SetCapacity(ArrayNum, ElementSize);
}

FString::FString(const char* In)
{
    *this = In;
}

FString::FString(int32_t Count, const char* In)
{
    if (Count > 0)
    {
        Empty(Count + 1);
        Add(Count + 1);
        appStrncpy(GetData(), In, Count + 1);
    }
}

FString& FString::operator=(const char* Other)
{
    if (Other == GetData())
        return *this;
    if (Holds(Other))
        return *this = FString(Other); // the text would be freed before it is copied
    int32_t Count = Other && *Other ? appStrlen(Other) + 1 : 0;
    Empty(Count);
    if (Count)
    {
        Add(Count);
        appMemcpy(GetData(), Other, Count);
    }
    return *this;
}

FString& FString::operator+=(const char* Str)
{
    if (!*Str)
        return *this;
    if (Holds(Str))
        return *this += *FString(Str); // growing would free the text being appended
    int32_t Length = appStrlen(Str);
    int32_t Index = Len();
    Add(ArrayNum ? Length : Length + 1);
    appMemcpy(GetData() + Index, Str, Length + 1);
    return *this;
}

FString FString::Concat(const char* Left, const char* Separator, const char* Right)
{
    int32_t LeftLen = appStrlen(Left), SeparatorLen = appStrlen(Separator), RightLen = appStrlen(Right);
    int32_t Count = LeftLen + SeparatorLen + RightLen;
    FString Result;
    if (Count)
    {
        Result.Empty(Count + 1);
        Result.Add(Count + 1);
        char* Out = Result.GetData();
        appMemcpy(Out, Left, LeftLen);
        appMemcpy(Out + LeftLen, Separator, SeparatorLen);
        appMemcpy(Out + LeftLen + SeparatorLen, Right, RightLen + 1);
    }
    return Result;
}

FString FString::operator+(const char* Str) const
{
    return Concat(**this, "", Str);
}

FString FString::JoinPath(const char* Str) const
{
    // Only the backslash counts as a separator; a slash does not.
    bool NeedsSeparator = Len() && (*this)(Len() - 1) != '\\';
    return Concat(**this, NeedsSeparator ? "\\" : "", Str);
}

FString FString::Left(int32_t Count) const
{
    return FString(std::clamp(Count, 0, Len()), **this);
}

FString FString::Right(int32_t Count) const
{
    int32_t Kept = std::clamp(Count, 0, Len());
    return FString(Kept, **this + Len() - Kept);
}

FString FString::Mid(int32_t From, int32_t Count) const
{
    uint32_t Length = static_cast<uint32_t>(Len());
    uint32_t End = static_cast<uint32_t>(From) + static_cast<uint32_t>(Count);
    uint32_t Start = std::min(static_cast<uint32_t>(From), Length);
    End = std::clamp(End, Start, Length);
    return FString(static_cast<int32_t>(End - Start), **this + Start);
}

int32_t FString::InStr(const FString& Sub) const
{
    if (!Sub.Len())
        return 0;
    const char* Found = appStrstr(**this, *Sub);
    return Found ? static_cast<int32_t>(Found - **this) : INDEX_NONE;
}

FString FString::Caps() const
{
    FString Result(*this);
    if (Result.Len())
        appStrupr(Result.GetData());
    return Result;
}

FString FString::Printf(const char* Fmt, ...)
{
    char Buffer[4096];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Buffer, sizeof(Buffer), Fmt, Args);
    va_end(Args);
    return FString(Buffer);
}

bool FString::operator==(const FString& Other) const
{
    return appStricmp(**this, *Other) == 0;
}

bool FString::operator<(const FString& Other) const
{
    return appStricmp(**this, *Other) < 0;
}

uint32_t GetTypeHash(const FString& Key)
{
    return appStrCrcCaps(Key);
}

void appDumpMapHash(FOutputDevice& Ar, int32_t PairCount, const TArray<int32_t>& Chains)
{
    Ar.Logf("TMapBase: %i items, %i hash slots", PairCount, Chains.Num());
    for (int32_t i = 0; i < Chains.Num(); i++)
        Ar.Logf("   Hash[%i] = %i", i, Chains(i));
}
