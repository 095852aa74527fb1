/*
 * Keeps text in a heap buffer that each string owns alone and that is terminated even when empty,
 * so the methods use Text with no null check. Methods that change the length first build a
 * complete new buffer, then hand it to ReplaceText, which frees the old one. Len counts up to the
 * terminator on each call, so a zero character inside the text ends it. The archive form is a
 * 16-bit length followed by the characters without their terminator.
 */
#include "Y3DString.h"

#include <cstdio>

#include "VoArchive.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoText.h"
#include "Y3DSection.h"

namespace
{
// A new buffer holding Length characters of Source and the terminator.
char* CopyText(const char* Source, int32_t Length)
{
    char* Text = new char[Length + 1];
    appMemcpy(Text, Source, Length);
    Text[Length] = 0;
    return Text;
}
}

Y3DSTRING::Y3DSTRING() : Text(CopyText("", 0)) {}

// A null InText gives an empty string here, whereas assigning null leaves the string as it was.
Y3DSTRING::Y3DSTRING(const char* InText) : Text(InText ? CopyText(InText, appStrlen(InText)) : CopyText("", 0)) {}

Y3DSTRING::Y3DSTRING(const Y3DSTRING& Other) : Text(CopyText(Other.Text, Other.Len())) {}

// The result is a new[] block sized to the formatted text, and it passes to the caller, who has to
// release it with delete[].
char* Y3DSTRING::Format(const char* Fmt, ...)
{
    // vsnprintf cuts to the buffer and always terminates it.
    char Buffer[MaxFormattedLength + 1] = "";
    va_list Args;
    va_start(Args, Fmt);
    // A negative result means formatting failed; the text is then empty rather than whatever was
    // partly written.
    if (std::vsnprintf(Buffer, sizeof(Buffer), Fmt, Args) < 0)
        Buffer[0] = 0;
    va_end(Args);
    return CopyText(Buffer, appStrlen(Buffer));
}

Y3DSTRING::~Y3DSTRING()
{
    delete[] Text;
}

// Takes ownership of NewText, which must come from new[]. Callers finish reading the old Text
// before the call, because it is freed here.
void Y3DSTRING::ReplaceText(char* NewText)
{
    delete[] Text;
    Text = NewText;
    Extra = 0;
}

Y3DSTRING& Y3DSTRING::operator=(const Y3DSTRING& Other)
{
    // The copy is made before the old buffer is freed, so assigning a string to itself works.
    ReplaceText(CopyText(Other.Text, Other.Len()));
    return *this;
}

Y3DSTRING& Y3DSTRING::operator=(const char* InText)
{
    if (InText)
        ReplaceText(CopyText(InText, appStrlen(InText)));
    return *this;
}

bool Y3DSTRING::operator==(const char* Other) const
{
    return appStrcmp(Text, Other) == 0;
}

bool operator==(const Y3DSTRING& A, const Y3DSTRING& B)
{
    return appStrcmp(A.Text, B.Text) == 0;
}

Y3DSTRING& Y3DSTRING::operator+=(char Character)
{
    const int32_t Length = Len();
    // Length + 1 characters take in the old terminator; its copy is the slot the new character
    // overwrites, and CopyText has already put a fresh terminator behind it.
    char* NewText = CopyText(Text, Length + 1);
    NewText[Length] = Character;
    ReplaceText(NewText);
    return *this;
}

// Ignores case, unlike operator==: "ABC" and "abc" compare as 0 here but are not equal there.
int32_t Y3DSTRING::Compare(const Y3DSTRING& Other) const
{
    return appStricmp(Text, Other.Text);
}

bool Y3DSTRING::EqualsNoCase(const Y3DSTRING& Other) const
{
    return appStricmp(Text, Other.Text) == 0;
}

int32_t Y3DSTRING::Find(const Y3DSTRING& Other) const
{
    const char* Found = appStrstr(Text, Other.Text);
    return Found ? static_cast<int32_t>(Found - Text) : INDEX_NONE;
}

int32_t Y3DSTRING::FindChar(char Character) const
{
    // A search for character 0 would find the terminator, so it is answered as not found.
    const char* Found = Character ? appStrchr(Text, Character) : nullptr;
    return Found ? static_cast<int32_t>(Found - Text) : INDEX_NONE;
}

int32_t Y3DSTRING::Len() const
{
    return appStrlen(Text);
}

// A Count beyond the end is made up with spaces, since SetLength pads the piece that was found:
// "abc" with First 1 and Count 5 gives "bc" and three spaces. A start at or past the end gives an
// empty string without padding.
Y3DSTRING Y3DSTRING::Mid(int32_t First, int32_t Count) const
{
    Y3DSTRING Result;
    const int32_t Length = Len();
    if (First >= Length || Count <= 0)
        return Result;
    const int32_t Available = Length - First;
    char* Piece = CopyText(Text + First, Available < Count ? Available : Count);
    Result.ReplaceText(Piece);
    Result.SetLength(Count);
    return Result;
}

// Cuts or pads with spaces: "abc" becomes "ab" for 2 and "abc" plus two spaces for 5. A negative
// or unchanged length does nothing and keeps the buffer.
Y3DSTRING& Y3DSTRING::SetLength(int32_t Length)
{
    const int32_t OldLength = Len();
    if (Length == OldLength || Length < 0)
        return *this;
    char* NewText = new char[Length + 1];
    if (OldLength < Length)
    {
        appMemset(NewText, ' ', Length);
        appMemcpy(NewText, Text, OldLength);
    }
    else
        appMemcpy(NewText, Text, Length);
    NewText[Length] = 0;
    ReplaceText(NewText);
    return *this;
}

Y3DSTRING Y3DSTRING::StripExtension() const
{
    Y3DSTRING Result(*this);
    // The first dot decides, so "a.b.c" becomes "a"; a string without a dot comes back whole.
    const int32_t Dot = FindChar('.');
    if (Dot != INDEX_NONE)
        Result.SetLength(Dot);
    return Result;
}

// Changes the letters A to Z in place, which is possible because the length stays the same, and
// returns that length.
int32_t Y3DSTRING::ToLower()
{
    int32_t Length = 0;
    for (char* C = Text; *C; C++, Length++)
        if (*C >= 'A' && *C <= 'Z')
            *C = static_cast<char>(*C - 'A' + 'a');
    return Length;
}

void Y3DSTRING::Empty()
{
    ReplaceText(CopyText("", 0));
}

// A stored length below 0 or beyond the bytes left is damaged data: the archive's error is
// set and the string stays empty. A text too long for the 16-bit length is cut, never stored
// with a length no reader can parse.
FArchive& operator<<(FArchive& Ar, Y3DSTRING& String)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DSTRING>());
    if (Ar.IsLoading())
    {
        int16_t Length = 0;
        Ar << Length;
        // Emptied before the length is checked, so a rejected length does not leave the previous
        // text behind.
        String.Empty();
        if (!Ar.IsLoadedCountSound(Length, 1))
            return Ar;
        // Makes the room for the read: Length spaces and a terminator. The archive then overwrites
        // just the spaces, and the terminator stays.
        String.SetLength(Length);
        Ar.Serialize(String.Text, Length);
    }
    else if (Ar.IsSaving())
    {
        int32_t Length = String.Len();
        if (Length > Y3DSTRING::MaxArchiveLength)
        {
            GLog->Logf(NAME_Warning, "Y3DSTRING of %i characters saved as its first %i", Length,
                Y3DSTRING::MaxArchiveLength);
            Length = Y3DSTRING::MaxArchiveLength;
        }
        int16_t StoredLength = static_cast<int16_t>(Length);
        Ar << StoredLength;
        Ar.Serialize(String.Text, Length);
    }
    return Ar;
}
