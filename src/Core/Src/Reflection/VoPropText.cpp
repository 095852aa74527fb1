// The text form of property values, shared by configuration, localisation, console
// commands and script: export against a delta, import, and the token reader under both.
//
// Exports are cut at the caller's buffer size. An out-of-range enumerated byte exports as
// its number, and an array compared against a shorter delta array uses the delta's elements
// only below its count.
#include "VoProp.h"

#include "Config/VoLocalize.h"
#include "CoreGlobals.h"

namespace
{
// These sizes include the terminator. ReadToken takes an unquoted token of up to 1023 characters
// into TOKEN_SIZE, but a quoted one of up to 1022, because it refuses a quoted text that reaches
// the last place.
constexpr int32_t TOKEN_SIZE = 1024;
constexpr int32_t STRING_TOKEN_SIZE = 4096;
constexpr int32_t KEY_SIZE = 64;

void Append(char* Out, int32_t Size, const char* Text)
{
    // Size is that of the whole buffer, not the room left in it, so callers pass the same
    // ValueSize each time.
    appStrncat(Out, Text, Size);
}

void Warn(const char* Text)
{
    GLog->Logf(NAME_Warning, "%s", Text);
}

const char* SkipBlanks(const char* Buffer)
{
    while (*Buffer == ' ' || *Buffer == '\t')
        Buffer++;
    return Buffer;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

int32_t HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    // A character that is no hex digit counts as 0, so a malformed escape in a quoted string still
    // yields a character instead of an error.
    return 0;
}

const char* LocalizedBool(bool Value)
{
    return LocalizeGeneral(Value ? "True" : "False", "Core");
}

// A scratch text as large as the caller's buffer: members of structures and arrays are
// exported into it before they join the output.
struct FScratchText
{
    // The zeroed buffer starts as an empty string. Its size stays fixed afterwards, so Size can be
    // handed to the exporters as the limit.
    explicit FScratchText(int32_t Size) { Text.AddZeroed(Size); }

    char* operator*() { return Text.GetData(); }
    int32_t Size() const { return Text.Num(); }

    TArray<char> Text;
};

// Exports Count elements of Inner as "(a,b,...)". Defaults gives element i's default value,
// or null for none.
template <typename DefaultOf>
void ExportElementList(char* ValueStr, int32_t ValueSize, UProperty* Inner, const uint8_t* Values, int32_t Count,
                       DefaultOf Defaults, int32_t PortFlags)
{
    // One scratch buffer serves all elements, as an exporter starts by clearing its output. A
    // nested list makes its own.
    FScratchText Item(ValueSize);
    ValueStr[0] = 0;
    Append(ValueStr, ValueSize, "(");
    for (int32_t i = 0; i < Count; i++)
    {
        // PPF_Delimited makes strings come out quoted, so that a comma inside one does not read as
        // the end of the element.
        Inner->ExportTextItem(*Item, Item.Size(), Values + i * Inner->ElementSize, Defaults(i),
                              PortFlags | PPF_Delimited);
        // The comma goes before each element but the first: three ints give "(1,2,3)" and an empty
        // list gives "()".
        if (i > 0)
            Append(ValueStr, ValueSize, ",");
        Append(ValueStr, ValueSize, *Item);
    }
    Append(ValueStr, ValueSize, ")");
}

// Skips the value of a structure member no property took: up to a newline, counting nested
// parentheses, stopping at "," or ")" outside them. Null when the text ends inside them.
const char* SkipMemberValue(const char* Buffer)
{
    // In "(X=1,Y=2),B=3" the first comma is at depth 1 and is passed over; the scan stops at the
    // one before B, where the caller expects a separator.
    int32_t Depth = 0;
    for (; *Buffer && *Buffer != '\r' && *Buffer != '\n'; Buffer++)
    {
        if (*Buffer == '(')
            Depth++;
        else if (*Buffer == ')')
        {
            // This parenthesis closes the structure around the value, so it is left for the
            // caller.
            if (Depth == 0)
                break;
            Depth--;
        }
        else if (*Buffer == ',' && Depth == 0)
            break;
    }
    if (Depth > 0)
    {
        Warn("ImportText: Incomplete parenthesised struct");
        return nullptr;
    }
    return Buffer;
}

// Reads "Key=" or "Key[N]=" of a structure's member list; null after a warning.
const char* ReadMemberKey(const char* Buffer, char (&Key)[KEY_SIZE], int32_t& Element)
{
    // "Tint[2]=5" gives the key "Tint", element 2 and a pointer to "5"; without brackets the
    // element is 0. Blanks are not skipped and become part of the key.
    int32_t Length = 0;
    while (*Buffer && *Buffer != '=' && *Buffer != '[' && Length < KEY_SIZE - 1)
        Key[Length++] = *Buffer++;
    Key[Length] = 0;
    Element = 0;
    if (*Buffer == '[')
    {
        const char* Start = ++Buffer;
        while (IsDigit(*Buffer))
            Buffer++;
        // At least one digit and the closing bracket are required, so "[]" and "[-1]" are refused.
        if (Buffer == Start || *Buffer != ']')
        {
            Warn("ImportText: Illegal array element");
            return nullptr;
        }
        Element = appAtoi(Start);
        Buffer++;
    }
    // A key of more than 63 characters also ends here, because the copy stopped before reaching
    // its "=".
    if (*Buffer != '=')
    {
        Warn("ImportText: Illegal or missing key name");
        return nullptr;
    }
    return Buffer + 1;
}

// Imports one member value into every portable member with the name that has the element;
// Taken tells whether any did.
const char* ImportMember(UStruct* Struct, FName Key, int32_t Element, const char* Buffer, uint8_t* Data,
                         int32_t PortFlags, bool& Taken)
{
    const char* After = Buffer;
    Taken = false;
    // The walk does not stop at the first match: a parent's member of the same name gets the value
    // too, each import starting from the same Buffer. With NAME_None as the key nothing is tried
    // and Taken stays false, which tells the caller to skip the value.
    for (UStruct* Level = Struct; Level && Key != NAME_None; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UProperty* Member = Cast<UProperty>(Field);
            // An element at or past the member's ArrayDim is passed over like an unknown name, so
            // "A[5]=1" for a member of 3 elements writes nothing and is no error.
            if (!Member || Member->GetFName() != Key || Member->ArrayDim <= Element ||
                Member->ArrayDim * Member->ElementSize == 0 || !Member->IsPortable())
                continue;
            After = Member->ImportText(Buffer, Data + Member->Offset + Element * Member->ElementSize,
                                       PortFlags | PPF_Delimited);
            // A refused value ends the whole import, but members that took it earlier keep it.
            if (!After)
                return nullptr;
            Taken = true;
        }
    }
    return After;
}
}

const char* ReadToken(const char* Buffer, char* Result, int32_t Size, UBOOL Dotted)
{
    int32_t Length = 0;
    // A quoted token ends at the closing quote and the returned pointer is past it. The text has
    // to close on the same line.
    if (*Buffer == '"')
    {
        Buffer++;
        while (*Buffer && *Buffer != '"' && *Buffer != '\r' && *Buffer != '\n' && Length < Size - 1)
        {
            if (*Buffer != '\\')
                Result[Length++] = *Buffer++;
            else if (Buffer[1] == '\\')
            {
                // Two backslashes stand for one.
                Result[Length++] = '\\';
                Buffer += 2;
            }
            else if (Buffer[1] && Buffer[2])
            {
                // A backslash before anything else takes the next two characters as a hex code:
                // \41 is 4 * 16 + 1 = 65, the letter A. Both were tested for the end of the text
                // first, so the step of 3 cannot pass the terminator.
                Result[Length++] = static_cast<char>(HexDigit(Buffer[1]) * 16 + HexDigit(Buffer[2]));
                Buffer += 3;
            }
            else
                break;
        }
        // The length is tested before the closing quote, so a string that fills the buffer is
        // reported as too long and not as badly quoted.
        if (Length == Size - 1)
        {
            Warn("ReadToken: Quoted string too long");
            return nullptr;
        }
        if (*Buffer != '"')
        {
            FOutputDevice* Device = GWarn ? static_cast<FOutputDevice*>(GWarn) : GLog;
            Device->Logf(NAME_Warning, "ReadToken: Bad quoted string");
            return nullptr;
        }
        Result[Length] = 0;
        return Buffer + 1;
    }
    if (!appIsLetterOrDigit(*Buffer))
    {
        // Any other first character becomes a token of its own, but Buffer is returned without
        // moving past it. "-5" gives "-" with the pointer still on the minus sign, and the end of
        // the text gives an empty token. A caller that loops over tokens must advance by itself.
        Result[0] = *Buffer;
        Result[1] = 0;
        return Buffer;
    }
    // "-" and "_" can continue a token but not start one. A dot is accepted for callers that read
    // object paths, such as "Pack.Wall", as one token.
    while (appIsLetterOrDigit(*Buffer) || *Buffer == '-' || *Buffer == '_' || (Dotted && *Buffer == '.'))
    {
        // The last place is kept for the terminator, and a longer token is refused rather than
        // cut.
        if (Length == Size - 1)
        {
            Warn("ReadToken: Alphanumeric overflow");
            return nullptr;
        }
        Result[Length++] = *Buffer++;
    }
    Result[Length] = 0;
    return Buffer;
}

UBOOL UProperty::ExportText(int32_t Index, char* ValueStr, int32_t ValueSize, const uint8_t* Data,
                            const uint8_t* Delta, int32_t PortFlags)
{
    ValueStr[0] = 0;
    const int32_t At = Offset + Index * ElementSize;
    // Returning 0 with an empty text means the value equals its delta and can be left out. Without
    // a delta the comparison is against null, so an int of 0 is left out as well. Passing the same
    // pointer as Data and Delta turns the comparison off and exports the value regardless.
    if (Data != Delta && Identical(Data + At, Delta ? Delta + At : nullptr))
        return 0;
    ExportTextItem(ValueStr, ValueSize, Data + At, Delta ? Delta + At : nullptr, PortFlags);
    return 1;
}

void UByteProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                   int32_t)
{
    ValueStr[0] = 0;
    char Number[16];
    appSprintf(Number, "%i", *PropertyValue);
    // With 4 names, the values 0 to 3 export as names and 7 exports as "7".
    Append(ValueStr, ValueSize, Enum && *PropertyValue < Enum->Names.Num() ? *Enum->Names(*PropertyValue) : Number);
}

const char* UByteProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    // An importer returns the position after the text it used, or null when it refuses the value.
    // An enumerated byte is given by name, and its value is the position of that name in the list.
    if (Enum)
    {
        char Token[TOKEN_SIZE];
        // A token too long for the buffer is refused with the buffer left unterminated.
        const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
        if (!After)
            return nullptr;
        // FNAME_Find looks the word up without adding it, so a word that is no known name comes
        // back as NAME_None and is refused.
        const FName Name(Token, FNAME_Find);
        if (Name == NAME_None)
            return nullptr;
        for (int32_t i = 0; i < Enum->Names.Num(); i++)
        {
            if (Enum->Names(i) == Name)
            {
                *Data = static_cast<uint8_t>(i);
                return After;
            }
        }
        return nullptr;
    }
    // Text without a leading digit is refused here, unlike in the int importer, which accepts it
    // and changes nothing.
    if (!IsDigit(*Buffer))
        return nullptr;
    *Data = static_cast<uint8_t>(appAtoi(Buffer));
    // appAtoi does not tell where the number ended, so the digits are passed over by hand.
    while (IsDigit(*Buffer))
        Buffer++;
    return Buffer;
}

void UIntProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                  int32_t)
{
    int32_t Value;
    // Just the 4 bytes of the value are read, whatever the width of the slot.
    appMemcpy(&Value, PropertyValue, 4);
    char Number[16];
    appSprintf(Number, "%i", Value);
    ValueStr[0] = 0;
    Append(ValueStr, ValueSize, Number);
}

const char* UIntProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    // Text that is no number is not an error: the old value stays and nothing is consumed. In
    // "(A=,B=2)" member A is left as it was and the structure goes on at the comma.
    if (*Buffer != '-' && !IsDigit(*Buffer))
        return Buffer;
    const int32_t Value = appAtoi(Buffer);
    appMemcpy(Data, &Value, 4);
    if (*Buffer == '-')
        Buffer++;
    while (IsDigit(*Buffer))
        Buffer++;
    return Buffer;
}

void UFloatProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                    int32_t)
{
    float Value;
    appMemcpy(&Value, PropertyValue, 4);
    ValueStr[0] = 0;
    // "%f" writes six decimals, so 0.5 comes out as "0.500000" and a smaller fraction such as
    // 0.0000001 as zero.
    Append(ValueStr, ValueSize, *FString::Printf("%f", Value));
}

const char* UFloatProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    const float Value = appAtof(Buffer);
    appMemcpy(Data, &Value, 4);
    // Whatever follows the number up to a separator or the end of the line is dropped, so "1.5f,"
    // leaves the pointer on the comma.
    while (*Buffer && *Buffer != '\n' && *Buffer != '\r' && *Buffer != ')' && *Buffer != ',')
        Buffer++;
    return Buffer;
}

void UBoolProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                   int32_t PortFlags)
{
    uint32_t Word;
    appMemcpy(&Word, PropertyValue, 4);
    const bool Value = (Word & BitMask) != 0;
    ValueStr[0] = 0;
    // PPF_Localized gives the word in the user's language; ImportText accepts both that and the
    // English form.
    Append(ValueStr, ValueSize, (PortFlags & PPF_Localized) ? LocalizedBool(Value) : (Value ? "True" : "False"));
}

const char* UBoolProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    char Token[TOKEN_SIZE];
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
    if (!After)
        return nullptr;
    uint32_t Word;
    // The whole word is read first and written back with one bit changed, because other bools may
    // share it.
    appMemcpy(&Word, Data, 4);
    if (appStrcmp(Token, "1") == 0 || appStricmp(Token, "True") == 0 || appStricmp(Token, LocalizedBool(true)) == 0)
        Word |= BitMask;
    else if (appStrcmp(Token, "0") == 0 || appStricmp(Token, "False") == 0 ||
             appStricmp(Token, LocalizedBool(false)) == 0)
        Word &= ~BitMask;
    else
        return nullptr;
    appMemcpy(Data, &Word, 4);
    return After;
}

void UNameProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                   int32_t)
{
    ValueStr[0] = 0;
    Append(ValueStr, ValueSize, **reinterpret_cast<const FName*>(PropertyValue));
}

const char* UNameProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    char Token[TOKEN_SIZE];
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE);
    // The name is written only after the token was read in full, so a refused token leaves the old
    // name in place.
    if (After)
        *reinterpret_cast<FName*>(Data) = FName(Token);
    return After;
}

void UStrProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                  int32_t PortFlags)
{
    // The first dereference reaches the FString, the second its characters.
    const char* Text = **reinterpret_cast<const FString*>(PropertyValue);
    ValueStr[0] = 0;
    const bool Quoted = (PortFlags & PPF_Delimited) != 0;
    if (Quoted)
        Append(ValueStr, ValueSize, "\"");
    Append(ValueStr, ValueSize, Text);
    if (Quoted)
        Append(ValueStr, ValueSize, "\"");
}

const char* UStrProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags)
{
    FString& Value = *reinterpret_cast<FString*>(Data);
    // Without PPF_Delimited the rest of the text is the value, quotes and commas included. The
    // returned pointer is still the start of the text, so it says that the import succeeded and
    // not where the value ended.
    if (!(PortFlags & PPF_Delimited))
    {
        Value = Buffer;
        return Buffer;
    }
    FScratchText Token(STRING_TOKEN_SIZE);
    const char* After = ReadToken(Buffer, *Token, Token.Size());
    // A refused token leaves the old string in place. Within a list an unquoted word is accepted
    // too, but it ends at the first blank or punctuation other than "-" and "_".
    if (After)
        Value = *Token;
    return After;
}

void UObjectProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue, const uint8_t*,
                                     int32_t)
{
    const UObject* Object = *reinterpret_cast<UObject* const*>(PropertyValue);
    ValueStr[0] = 0;
    if (!Object)
    {
        Append(ValueStr, ValueSize, "None");
        return;
    }
    // The form is the class name and then the path in single quotes, such as Texture'Pack.Wall',
    // which ImportText reads back.
    Append(ValueStr, ValueSize, Object->GetClass()->GetName());
    Append(ValueStr, ValueSize, "'");
    Append(ValueStr, ValueSize, Object->GetPathText());
    Append(ValueStr, ValueSize, "'");
}

const char* UObjectProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t)
{
    UObject*& Value = *reinterpret_cast<UObject**>(Data);
    char Token[TOKEN_SIZE];
    const char* After = ReadToken(Buffer, Token, TOKEN_SIZE, 1);
    if (!After)
        return nullptr;
    if (appStricmp(Token, "None") == 0)
    {
        Value = nullptr;
        return After;
    }
    // Two forms are accepted: a bare path, and a class name followed by the path in single quotes,
    // with blanks allowed before the first quote.
    After = SkipBlanks(After);
    if (*After != '\'')
    {
        // The result goes straight into the property, so a path that is not found leaves it null
        // as well as refusing the import.
        Value = UObject::FindObject(PropertyClass, OUTER_ANY, Token);
        if (!Value)
            return nullptr;
        // For a class property the search finds any object of PropertyClass, while the value must
        // also derive from MetaClass. A wrong one becomes None, yet the import counts as
        // successful.
        CheckReference(Value, "Property text");
        return After;
    }
    char Path[TOKEN_SIZE];
    After = ReadToken(After + 1, Path, TOKEN_SIZE, 1);
    if (!After || *After != '\'')
        return nullptr;
    UClass* ObjectClass = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Token));
    if (!ObjectClass)
        return nullptr;
    // The search uses the class named in the text and not PropertyClass, so the object found may
    // be of a kind the property cannot hold; the check below turns that into None.
    Value = UObject::FindObject(ObjectClass, OUTER_ANY, Path);
    if (!Value)
        return nullptr;
    CheckReference(Value, "Property text");
    return After + 1;
}

void UStructProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue,
                                     const uint8_t* DefaultValue, int32_t)
{
    ValueStr[0] = 0;
    FScratchText Item(ValueSize);
    bool Any = false;
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UProperty* Member = Cast<UProperty>(Field);
            if (!Member || !Member->IsPortable())
                continue;
            for (int32_t i = 0; i < Member->ArrayDim; i++)
            {
                // ExportText adds the member's offset itself, so it gets the start of the
                // structure and of its default. A member equal to its default is skipped: ints
                // X=1, Y=0 and Z=3 without a default give "(X=1,Z=3)".
                if (!Member->ExportText(i, *Item, Item.Size(), PropertyValue, DefaultValue, PPF_Delimited))
                    continue;
                // The 16 extra places hold the longest suffix, "[2147483647]=", and the
                // terminator, 14 characters together.
                char Key[NAME_SIZE + 16];
                if (Member->ArrayDim == 1)
                    appSprintf(Key, "%s=", Member->GetName());
                else
                    appSprintf(Key, "%s[%i]=", Member->GetName(), i);
                Append(ValueStr, ValueSize, Any ? "," : "(");
                Append(ValueStr, ValueSize, Key);
                Append(ValueStr, ValueSize, *Item);
                Any = true;
            }
        }
    }
    // The opening parenthesis is written with the first member, so a structure that equals its
    // default exports as empty text and not as "()".
    if (Any)
        Append(ValueStr, ValueSize, ")");
}

const char* UStructProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags)
{
    if (*Buffer != '(')
    {
        Warn("ImportText: Struct missing '('");
        return nullptr;
    }
    Buffer++;
    // Members the text does not name keep their values, so "()" changes nothing. Text that ends
    // too early is caught by ReadMemberKey, which finds no "=" and ends the loop. Members read
    // before a failure stay changed.
    while (*Buffer != ')')
    {
        char Key[KEY_SIZE];
        int32_t Element;
        Buffer = ReadMemberKey(Buffer, Key, Element);
        if (!Buffer)
            return nullptr;
        bool Taken;
        const char* After = ImportMember(Struct, FName(Key, FNAME_Find), Element, Buffer, Data, PortFlags, Taken);
        if (!After)
            return nullptr;
        // When no member took the value, Buffer still points to its start, and the value is
        // skipped so that an unknown member does not stop the import.
        Buffer = Taken ? After : SkipMemberValue(Buffer);
        if (!Buffer)
            return nullptr;
        // A comma directly before the closing parenthesis is accepted, as the loop then ends on
        // the parenthesis.
        if (*Buffer == ',')
            Buffer++;
        else if (*Buffer != ')')
        {
            Warn("ImportText: Bad termination");
            return nullptr;
        }
    }
    return Buffer + 1;
}

void UArrayProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue,
                                    const uint8_t* DefaultValue, int32_t PortFlags)
{
    const FArray* Array = reinterpret_cast<const FArray*>(PropertyValue);
    const FArray* Delta = reinterpret_cast<const FArray*>(DefaultValue);
    // A missing default counts as an array of no elements, so each element is then exported
    // against null.
    const int32_t DeltaCount = Delta ? Delta->Num() : 0;
    const auto DeltaElement = [&](int32_t i) -> const uint8_t* {
        return i < DeltaCount ? static_cast<const uint8_t*>(Delta->GetData()) + i * Inner->ElementSize : nullptr;
    };
    ExportElementList(ValueStr, ValueSize, Inner, static_cast<const uint8_t*>(Array->GetData()), Array->Num(),
                      DeltaElement, PortFlags);
}

const char* UArrayProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags)
{
    if (*Buffer != '(')
        return nullptr;
    FArray* Array = reinterpret_cast<FArray*>(Data);
    // The old elements are released before the new ones are read, so a list refused halfway does
    // not bring them back.
    DestroyValue(Data);
    Buffer++;
    while (*Buffer != ')')
    {
        // The element is added as zeros before its text is read, and stays in the array if that
        // text is refused. Adding can move the storage, so GetData is asked again for each
        // element.
        const int32_t Index = Array->AddZeroed(Inner->ElementSize);
        Buffer = Inner->ImportText(Buffer, static_cast<uint8_t*>(Array->GetData()) + Index * Inner->ElementSize,
                                   PortFlags | PPF_Delimited);
        if (!Buffer)
            return nullptr;
        // The number of elements comes from the text: "()" leaves the array empty and "(1,2)"
        // gives two.
        if (*Buffer == ',')
            Buffer++;
        else if (*Buffer != ')')
            return nullptr;
    }
    return Buffer + 1;
}

void UFixedArrayProperty::ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue,
                                         const uint8_t* DefaultValue, int32_t PortFlags)
{
    const auto DefaultElement = [&](int32_t i) -> const uint8_t* {
        return DefaultValue ? DefaultValue + i * Inner->ElementSize : nullptr;
    };
    // The list has Count elements whatever they hold, since ImportText below insists on that
    // number.
    ExportElementList(ValueStr, ValueSize, Inner, PropertyValue, Count, DefaultElement, PortFlags);
}

const char* UFixedArrayProperty::ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags)
{
    if (*Buffer != '(')
        return nullptr;
    // The elements start from zero; what the old ones own is released first, not leaked.
    DestroyValue(Data);
    // ElementSize is the size of the whole array here, and Inner->ElementSize that of one element.
    appMemset(Data, 0, ElementSize);
    Buffer++;
    for (int32_t i = 0; i < Count; i++)
    {
        Buffer = Inner->ImportText(Buffer, Data + i * Inner->ElementSize, PortFlags | PPF_Delimited);
        // The separator depends on the position: a comma after each element but the last, a
        // closing parenthesis after that. With a Count of 3, "(1,2)" fails at the second element
        // and "(1,2,3,4)" at the third. Elements already read stay written.
        if (!Buffer || *Buffer != (i == Count - 1 ? ')' : ','))
            return nullptr;
        Buffer++;
    }
    // The loop has already stepped over the closing parenthesis, so nothing is added here, unlike
    // in the other list importers.
    return Buffer;
}

void UMapProperty::ExportTextItem(char* ValueStr, int32_t, const uint8_t*, const uint8_t*, int32_t)
{
    // Maps have no text form: the export is empty whatever the map holds.
    ValueStr[0] = 0;
}

const char* UMapProperty::ImportText(const char* Buffer, uint8_t*, int32_t)
{
    // Returning Buffer unmoved reports success without using any text, and the map stays as it
    // was.
    return Buffer;
}
