#include "VoText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Foundation/VoNameBatch.h"
#include "Foundation/VoTextMatch.h"
#include "VoCrc.h"
#include "VoTemplate.h"

namespace
{
constexpr uint8_t FoldLower(char C)
{
    const uint8_t Byte = static_cast<uint8_t>(C);
    return (Byte >= 'A' && Byte <= 'Z') ? Byte + ('a' - 'A') : Byte;
}

constexpr uint8_t FoldUpper(char C)
{
    const uint8_t Byte = static_cast<uint8_t>(C);
    return (Byte >= 'a' && Byte <= 'z') ? Byte - ('a' - 'A') : Byte;
}

// Entry n holds the number of bits of n, for 0 to 256.
constexpr std::array<uint8_t, 257> BuildBitLengthTable()
{
    std::array<uint8_t, 257> Table{};
    for (uint32_t Value = 1; Value < Table.size(); Value++)
        Table[Value] = static_cast<uint8_t>(Table[Value >> 1] + 1);
    return Table;
}

constexpr std::array<uint8_t, 257> BitLengthTable = BuildBitLengthTable();

// FoldUpper of every byte: a name's hash folds each of its characters, and a load of a
// package hashes every one of its names; a lookup costs less there than the compare and
// select of the fold.
constexpr std::array<uint8_t, 256> BuildUpperTable()
{
    std::array<uint8_t, 256> Table{};
    for (uint32_t Byte = 0; Byte < Table.size(); Byte++)
        Table[Byte] = FoldUpper(static_cast<char>(Byte));
    return Table;
}

constexpr std::array<uint8_t, 256> UpperTable = BuildUpperTable();

// The name hash's step, (Hash >> 8) ^ GCRCTable[(Hash ^ Byte) & 0xFF], is linear in the hash
// and the byte: eight steps are the XOR of what each of the eight bytes (the first with the
// hash before) gives through the steps after it. Table k holds what a byte gives followed by
// k more steps, so eight bytes take eight lookups that wait on none of the others, where
// eight steps one after another each wait on the step before. Every load of a package
// hashes all of its names.
using FSlicedCrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr FSlicedCrcTables BuildSlicedCrcTables()
{
    constexpr std::array<uint32_t, 256> Crc = BuildCRCTable();
    FSlicedCrcTables Tables{};
    for (uint32_t Byte = 0; Byte < 256; Byte++)
    {
        Tables[0][Byte] = Crc[Byte];
        for (size_t k = 1; k < Tables.size(); k++)
            Tables[k][Byte] = (Tables[k - 1][Byte] >> 8) ^ Crc[Tables[k - 1][Byte] & 0xFF];
    }
    return Tables;
}

constexpr FSlicedCrcTables SlicedCrcTables = BuildSlicedCrcTables();

// FoldUpper of each byte of a word at once: a byte whose low seven bits lie in 'a'..'z' gets
// a carry into its top bit from both additions' first and from neither's second; the fold
// clears bit 5 of those whose own top bit is clear. No carry crosses a byte: the low seven
// bits plus 0x1F stay below 0x100.
constexpr uint64_t FoldUpperEight(uint64_t Word)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    const uint64_t Low = Word & (0x7F * Ones);
    const uint64_t FromA = Low + (0x80 - 'a') * Ones;
    const uint64_t PastZ = Low + (0x80 - 'z' - 1) * Ones;
    const uint64_t Lower = FromA & ~PastZ & ~Word & (0x80 * Ones);
    return Word ^ (Lower >> 2);
}

// The hash after one more byte of text.
uint32_t CrcCapsOfByte(uint32_t Hash, char Char)
{
    return (Hash >> 8) ^ GCRCTable[(Hash ^ UpperTable[static_cast<uint8_t>(Char)]) & 0xFF];
}

// The hash after eight more bytes of text. Inline in each hash loop: called, its eight table
// lookups wait on the call and the hash's next step on the return.
[[gnu::always_inline]] inline uint32_t CrcCapsOfEight(uint32_t Hash, const char* Text)
{
    uint64_t Word = 0;
    std::memcpy(&Word, Text, sizeof(Word)); // the first byte lowest
    Word = FoldUpperEight(Word) ^ Hash;
    const FSlicedCrcTables& T = SlicedCrcTables;
    return T[7][Word & 0xFF] ^ T[6][(Word >> 8) & 0xFF] ^ T[5][(Word >> 16) & 0xFF] ^ T[4][(Word >> 24) & 0xFF]
           ^ T[3][(Word >> 32) & 0xFF] ^ T[2][(Word >> 40) & 0xFF] ^ T[1][(Word >> 48) & 0xFF] ^ T[0][Word >> 56];
}

int32_t RandomSeed = 1;
}

int32_t appCeil(float Value)
{
    const double Ceiled = std::ceil(static_cast<double>(Value));
    if (!(Ceiled >= INT32_MIN && Ceiled <= INT32_MAX))
        return INT32_MIN;
    return static_cast<int32_t>(Ceiled);
}

int32_t appAtoi(const char* Str)
{
    const long Value = std::strtol(Str, nullptr, 10);
    if (Value > INT32_MAX)
        return INT32_MAX;
    if (Value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(Value);
}

float appAtof(const char* Str)
{
    return static_cast<float>(std::atof(Str));
}

// The runtime's unsigned long is 64 bits here: give what a 32-bit one gives, negation
// modulo 2^32 within range and the maximum beyond it.
uint32_t appStrtoul(const char* Str, char** End, int32_t Base)
{
    errno = 0;
    const unsigned long Value = std::strtoul(Str, End, Base);
    if (errno == ERANGE)
        return UINT32_MAX;
    const char* Sign = Str;
    while (*Sign == ' ' || (*Sign >= '\t' && *Sign <= '\r'))
        Sign++;
    const unsigned long Magnitude = *Sign == '-' ? 0 - Value : Value;
    if (Magnitude > UINT32_MAX)
        return UINT32_MAX;
    return static_cast<uint32_t>(Value);
}

void appMemswap(void* A, void* B, int32_t Size)
{
    uint8_t* BytesA = static_cast<uint8_t*>(A);
    uint8_t* BytesB = static_cast<uint8_t*>(B);
    uint8_t Temp[256];
    while (Size > 0)
    {
        const int32_t Chunk = Size < static_cast<int32_t>(sizeof(Temp)) ? Size : static_cast<int32_t>(sizeof(Temp));
        std::memcpy(Temp, BytesA, Chunk);
        std::memcpy(BytesA, BytesB, Chunk);
        std::memcpy(BytesB, Temp, Chunk);
        BytesA += Chunk;
        BytesB += Chunk;
        Size -= Chunk;
    }
}

char* appStrncpy(char* Dest, const char* Src, int32_t Size)
{
    if (Size > 0)
    {
        std::strncpy(Dest, Src, Size);
        Dest[Size - 1] = 0;
    }
    return Dest;
}

char* appStrncat(char* Dest, const char* Src, int32_t Size)
{
    const int32_t Length = appStrlen(Dest);
    if (Size - Length > 0)
        appStrncpy(Dest + Length, Src, Size - Length);
    return Dest;
}

int32_t appStricmp(const char* A, const char* B)
{
    for (;; A++, B++)
    {
        if (*A == *B) // the common case, and its fold is the same
        {
            if (*A == 0)
                return 0;
            continue;
        }
        const int32_t FoldedA = FoldLower(*A);
        const int32_t FoldedB = FoldLower(*B);
        if (FoldedA != FoldedB || FoldedA == 0)
            return FoldedA - FoldedB;
    }
}

int32_t appStrnicmp(const char* A, const char* B, int32_t Count)
{
    for (; Count > 0; Count--, A++, B++)
    {
        const int32_t FoldedA = FoldLower(*A);
        const int32_t FoldedB = FoldLower(*B);
        if (FoldedA != FoldedB || FoldedA == 0)
            return FoldedA - FoldedB;
    }
    return 0;
}

char* appStrupr(char* Str)
{
    for (char* Char = Str; *Char; Char++)
        *Char = static_cast<char>(FoldUpper(*Char));
    return Str;
}

int32_t appFormatArgs(char* Buffer, int32_t Size, const char* Fmt, va_list Args)
{
    if (Size <= 0)
        return -1;
    const int32_t Length = std::vsnprintf(Buffer, Size, Fmt, Args);
    if (Length < 0)
    {
        Buffer[0] = 0;
        return -1;
    }
    return Length < Size ? Length : -1;
}

int32_t appSprintf(char* Buffer, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const int32_t Length = appFormatArgs(Buffer, 1024, Fmt, Args);
    va_end(Args);
    return Length;
}

const char* appStrfind(const char* Str, const char* Find)
{
    if (!*Find)
        return nullptr;
    const int32_t FindLength = appStrlen(Find);
    const uint8_t First = FoldLower(*Find);
    for (const char* Candidate = Str; *Candidate; Candidate++)
    {
        if (FoldLower(*Candidate) == First && (Candidate == Str || !appIsLetterOrDigit(Candidate[-1]))
            && appStrnicmp(Candidate, Find, FindLength) == 0)
            return Candidate;
    }
    return nullptr;
}

namespace
{
// Whether any byte of Word is Byte.
bool HasByte(uint64_t Word, uint8_t Byte)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    const uint64_t Matches = Word ^ (Byte * Ones); // a zero byte where Word holds Byte
    return ((Matches - Ones) & ~Matches & (0x80 * Ones)) != 0;
}

// The hash of Text's first Length bytes, or of those before a zero among them, or (StopAtDot)
// before a '.': eight bytes a step while eight without a stop are left, the rest one at a time
// up to the stop. No read passes Length. Stop is left where the hash stopped, written only
// once: a pointer written as it goes might be a byte of the text, and the hash's every read
// would wait on the write. Inline in each caller, where a Stop of no use goes with its write.
template<bool StopAtDot>
[[gnu::always_inline]] inline uint32_t CrcCapsUpTo(const char* Text, size_t Length, const char*& Stop)
{
    uint32_t Hash = 0;
    for (; Length >= 8; Length -= 8, Text += 8)
    {
        uint64_t Word = 0;
        std::memcpy(&Word, Text, sizeof(Word));
        if (HasByte(Word, 0) || (StopAtDot && HasByte(Word, '.')))
            break;
        Hash = CrcCapsOfEight(Hash, Text);
    }
    for (; Length > 0 && *Text && !(StopAtDot && *Text == '.'); Length--, Text++)
        Hash = CrcCapsOfByte(Hash, *Text);
    Stop = Text;
    return Hash;
}

uint32_t CrcCapsUpTo(const char* Text, size_t Length)
{
    const char* Stop = nullptr;
    return CrcCapsUpTo<false>(Text, Length, Stop);
}
}

uint32_t appStrCrcCaps(const char* Str)
{
    return CrcCapsUpTo(Str, std::strlen(Str));
}

uint32_t appStrCrcCapsBeforeDot(const char* Text, const char*& Stop)
{
    return CrcCapsUpTo<true>(Text, std::strlen(Text), Stop);
}

uint32_t appStrCrcCapsWithin(const char* Text, int32_t Length)
{
    return CrcCapsUpTo(Text, size_t(std::max(Length, 0)));
}

namespace
{
// Each byte of Word from A to Z made lower case, every other byte as it was: a byte with its
// top bit clear is a letter when adding 0x3F carries it past 0x7F and adding 0x25 does not.
uint64_t FoldLowerEight(uint64_t Word)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    const uint64_t Low = Word & (0x7F * Ones);
    const uint64_t AtLeastA = Low + (0x80 - 'A') * Ones;
    const uint64_t PastZ = Low + (0x7F - 'Z') * Ones;
    const uint64_t Letters = (AtLeastA ^ PastZ) & ~Word & (0x80 * Ones);
    return Word | (Letters >> 2);
}
}

bool appTextsMatchWithin(const char* A, const char* B, int32_t Length)
{
    for (; Length >= 8; Length -= 8, A += 8, B += 8)
    {
        uint64_t WordA = 0;
        uint64_t WordB = 0;
        std::memcpy(&WordA, A, sizeof(WordA));
        std::memcpy(&WordB, B, sizeof(WordB));
        if (WordA != WordB && FoldLowerEight(WordA) != FoldLowerEight(WordB))
            return false;
    }
    for (; Length > 0; Length--, A++, B++)
    {
        if (FoldLower(*A) != FoldLower(*B))
            return false;
    }
    return true;
}

uint32_t appStrCrcCaps(const FString& Str)
{
    return appStrCrcCaps(*Str);
}

uint32_t appCeilLogTwo(uint32_t N)
{
    if (N == 0)
        return 0;
    const uint32_t Below = N - 1;
    if (Below <= 0x100)
        return BitLengthTable[Below];
    if (Below <= 0x10000)
        return BitLengthTable[Below >> 8] + 8;
    if (Below <= 0x1000000)
        return BitLengthTable[Below >> 16] + 16;
    return BitLengthTable[Below >> 24] + 24;
}

const char* appFileExtension(const char* Name)
{
    if (const char* Colon = appStrchr(Name, ':'))
        Name = Colon + 1;
    if (const char* Slash = std::strrchr(Name, '/'))
        Name = Slash + 1;
    const char* Dot = std::strrchr(Name, '.');
    return Dot ? Dot + 1 : Name;
}

const char* appSpaces(int32_t Count)
{
    static char Blanks[256];
    static int32_t BlankCount = 0;
    Count = Count < 0 ? 0 : Count > 255 ? 255 : Count;
    if (Count != BlankCount)
    {
        std::memset(Blanks, ' ', Count);
        Blanks[Count] = 0;
        BlankCount = Count;
    }
    return Blanks;
}

const char* appTimestamp()
{
    static char Stamp[64];
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    std::strftime(Stamp, sizeof(Stamp), "%m/%d/%y %H:%M:%S", &Local);
    return Stamp;
}

// The current instant's UTC calendar time read back as local time lies the zone's offset
// away from it; half-hour zones lose their half.
FString appGetGMTRef()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Utc{};
    gmtime_r(&Now, &Utc);
    const std::time_t UtcAsLocal = std::mktime(&Utc);
    const int32_t Hours = static_cast<int32_t>((Now - UtcAsLocal) / 3600);
    return FString::Printf(Hours > 0 ? "+%1.1f" : "%1.1f", static_cast<double>(Hours));
}

void appRandSeed(int32_t Seed)
{
    RandomSeed = Seed;
}

int32_t appRand()
{
    RandomSeed = static_cast<int32_t>(static_cast<uint32_t>(RandomSeed) * 214013u + 2531011u);
    return (RandomSeed >> 16) & 0x7FFF;
}

float appRandFloat()
{
    return static_cast<float>(appRand()) / 32767.0f;
}
