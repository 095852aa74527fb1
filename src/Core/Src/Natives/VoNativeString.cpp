// String natives of script: concatenation, comparison, length, search, substrings, upper
// case and character codes.
//
// Characters are bytes, compared as unsigned values; the only case folding maps the ASCII
// letters onto each other. Operands are evaluated into local strings; a string result is
// assigned to the string at Result, never shared with an operand.
#include "VoNative.h"

namespace
{
// Assigns to the string at Result the texts A and B with Separator between (any may be
// empty), in at most one allocation and without a temporary string.
void SetStringResult(void* Result, const char* A, int32_t LenA, const char* Separator, int32_t LenSeparator,
                     const char* B, int32_t LenB)
{
    FString& Out = *static_cast<FString*>(Result);
    const int32_t Count = LenA + LenSeparator + LenB;
    if (!Count)
    {
        Out.Empty();
        return;
    }
    // A string of the same length (a loop assigning to one variable) is overwritten in place.
    if (Out.Num() != Count + 1)
    {
        Out.Empty(Count + 1);
        Out.Add(Count + 1);
    }
    char* Text = Out.GetData();
    appMemcpy(Text, A, LenA);
    appMemcpy(Text + LenA, Separator, LenSeparator);
    appMemcpy(Text + LenA + LenSeparator, B, LenB);
    Text[Count] = 0;
}

// Count characters of Text; 0 gives the empty string.
void SetStringResult(void* Result, const char* Text, int32_t Count)
{
    SetStringResult(Result, Text, Count, "", 0, "", 0);
}

// A string operation whose result is built by FString itself.
void SetStringResult(void* Result, const FString& Value)
{
    *static_cast<FString*>(Result) = Value;
}

// Two string operands and the end token. The locals start empty without asking the
// allocator for anything, which matters in the hottest natives of script.
struct FStringPair
{
    explicit FStringPair(FFrame& Stack)
    {
        Stack.Step(Stack.Object, &A);
        Stack.Step(Stack.Object, &B);
        P_FINISH;
    }

    FString A, B;
};
}

void JoinStrings(void* Result, const FString& A, const char* Separator, const FString& B)
{
    const int32_t LenSeparator = static_cast<int32_t>(appStrlen(Separator));
    if (Result != &A && Result != &B)
        return SetStringResult(Result, *A, A.Len(), Separator, LenSeparator, *B, B.Len());
    FString Joined;
    SetStringResult(&Joined, *A, A.Len(), Separator, LenSeparator, *B, B.Len());
    *static_cast<FString*>(Result) = Joined;
}

// The dollar operator: A then B.
VO_OBJECT_NATIVE(Concat_StringString)
{
    const FStringPair Operands(Stack);
    JoinStrings(Result, Operands.A, "", Operands.B);
}

// The at operator: A, one blank, B; the blank also when either is empty.
VO_OBJECT_NATIVE(At_StringString)
{
    const FStringPair Operands(Stack);
    JoinStrings(Result, Operands.A, " ", Operands.B);
}

VO_OBJECT_NATIVE(Less_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) < 0);
}

VO_OBJECT_NATIVE(Greater_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) > 0);
}

VO_OBJECT_NATIVE(LessEqual_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) <= 0);
}

VO_OBJECT_NATIVE(GreaterEqual_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) >= 0);
}

VO_OBJECT_NATIVE(EqualEqual_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) == 0);
}

VO_OBJECT_NATIVE(NotEqual_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStrcmp(*Operands.A, *Operands.B) != 0);
}

// The ~= operator: equal when ASCII case is ignored.
VO_OBJECT_NATIVE(ComplementEqual_StringString)
{
    const FStringPair Operands(Stack);
    SetBoolResult(Result, appStricmp(*Operands.A, *Operands.B) == 0);
}

VO_OBJECT_NATIVE(Len)
{
    P_GET_STR(S);
    P_FINISH;
    *static_cast<int32_t*>(Result) = S.Len();
}

// The offset of T's first occurrence in S, -1 for none; an empty T is found at 0.
VO_OBJECT_NATIVE(InStr)
{
    P_GET_STR(S);
    P_GET_STR(T);
    P_FINISH;
    *static_cast<int32_t*>(Result) = S.InStr(T);
}

// Position and count are clamped as unsigned numbers: a negative position lies past the
// end, and an omitted count takes at most 65535 characters.
VO_OBJECT_NATIVE(Mid)
{
    P_GET_STR(S);
    P_GET_INT(From);
    P_GET_INT_OPTX(Count, 65535);
    P_FINISH;
    SetStringResult(Result, S.Mid(From, Count));
}

VO_OBJECT_NATIVE(Left)
{
    P_GET_STR(S);
    P_GET_INT(Count);
    P_FINISH;
    SetStringResult(Result, S.Left(Count));
}

VO_OBJECT_NATIVE(Right)
{
    P_GET_STR(S);
    P_GET_INT(Count);
    P_FINISH;
    SetStringResult(Result, S.Right(Count));
}

// Bytes above 127 are left as they are.
VO_OBJECT_NATIVE(Caps)
{
    P_GET_STR(S);
    P_FINISH;
    SetStringResult(Result, S.Caps());
}

// The byte Code mod 256 as a one-character string; byte 0 gives the empty string.
VO_OBJECT_NATIVE(Chr)
{
    P_GET_INT(Code);
    P_FINISH;
    const char Character = static_cast<char>(static_cast<uint8_t>(Code));
    SetStringResult(Result, &Character, Character ? 1 : 0);
}

// The first byte as a signed 8-bit value; 0 for the empty string.
VO_OBJECT_NATIVE(Asc)
{
    P_GET_STR(S);
    P_FINISH;
    *static_cast<int32_t*>(Result) = static_cast<int8_t>((*S)[0]);
}
