// The animation library's own string.
//
// A heap text of 8-bit characters that is never null: an empty string owns a one-byte buffer
// holding the terminator. The length is not stored; it is found by scanning. Every change
// builds the new text in a new buffer before freeing the old one, so a string may be assigned
// from itself. Buffers come from the global array allocation and hold exactly the text and
// its terminator. Name lookups of the library compare with `EqualsNoCase`.
//
// Archive form: a signed 16-bit length, then the characters without terminator.
#pragma once

#include "CoreTypes.h"

class FArchive;

class Y3DSTRING
{
public:
    static constexpr const char* SectionName = "Y3DSTRING";
    static constexpr int32_t MinArchiveBytes = 2;
    // Longest text the 16-bit stored length can carry.
    static constexpr int32_t MaxArchiveLength = 32767;
    // Longest text the formatting constructor produces.
    static constexpr int32_t MaxFormattedLength = 1023;

    Y3DSTRING();
    // A null pointer gives an empty string.
    Y3DSTRING(const char* InText);
    Y3DSTRING(const Y3DSTRING& Other);
    // printf-style text, cut at MaxFormattedLength characters. A text alone is copied, never
    // taken as a format.
    template<class... TArgs>
        requires(sizeof...(TArgs) > 0)
    Y3DSTRING(const char* Fmt, TArgs... Args) : Text(Format(Fmt, Args...))
    {
    }
    ~Y3DSTRING();

    Y3DSTRING& operator=(const Y3DSTRING& Other);
    // A null pointer leaves the string unchanged.
    Y3DSTRING& operator=(const char* InText);
    bool operator==(const char* Other) const;
    Y3DSTRING& operator+=(char Character);

    // Three-way comparison with "A" to "Z" folded to lower case.
    int32_t Compare(const Y3DSTRING& Other) const;
    bool EqualsNoCase(const Y3DSTRING& Other) const;
    // Index of the first occurrence, case-sensitive; INDEX_NONE when absent.
    int32_t Find(const Y3DSTRING& Other) const;
    int32_t FindChar(char Character) const;
    int32_t Len() const;
    // Exactly Count characters from First on, padded with blanks past the end; an empty
    // string when First is not below the length.
    Y3DSTRING Mid(int32_t First, int32_t Count) const;
    // Truncates, or pads with blanks, to exactly Length characters.
    Y3DSTRING& SetLength(int32_t Length);
    // The text before the first "."; the whole text when there is none.
    Y3DSTRING StripExtension() const;
    // Folds "A" to "Z" in place; returns the length.
    int32_t ToLower();
    void Empty();

    friend FArchive& operator<<(FArchive& Ar, Y3DSTRING& String);

    char* Text;
    int32_t Extra = 0;

private:
    // A new buffer holding the formatted text.
    static char* Format(const char* Fmt, ...) VO_PRINTF(1, 2);
    // Takes ownership of a buffer made by the global array allocation.
    void ReplaceText(char* NewText);
};

bool operator==(const Y3DSTRING& A, const Y3DSTRING& B);
