// The package form of compiled script: each expression is transferred token by token, raw
// operands as their bytes stand, names and objects through the archive's own transfer
// (package indices in files, pointers kept by reference collectors), so that the memory
// form keeps its length and every code offset stays valid.
//
// Package data is outside input: a token whose operands would run past the script's
// memory size is refused as a mismatch before anything is written there, and so is code
// that nests expressions deeper than SCRIPT_MAX_TOKEN_DEPTH, since each level recurses here.
#include <cstdarg>

#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"
#include "VoScriptPrivate.h"

namespace
{
class FScriptTransfer
{
public:
    FScriptTransfer(UStruct* InStruct, int32_t& InCode, FArchive& InAr, bool InMeasuring = false)
        : Struct(InStruct), iCode(InCode), Ar(InAr), Measuring(InMeasuring)
    {
    }

    // What a measuring walk throws where the code is not whole.
    struct FMalformed
    {
    };

    uint8_t Expression();

private:
    // Holds the nesting level of the expression being transferred for its lifetime.
    class FNesting
    {
    public:
        explicit FNesting(FScriptTransfer& InOwner) : Owner(InOwner)
        {
            if (++Owner.Depth > SCRIPT_MAX_TOKEN_DEPTH)
                Owner.Refuse("Script serialization mismatch: expressions nest deeper than %i at %i",
                             SCRIPT_MAX_TOKEN_DEPTH, Owner.iCode);
        }
        ~FNesting() { Owner.Depth--; }
        FNesting(const FNesting&) = delete;
        FNesting& operator=(const FNesting&) = delete;

    private:
        FScriptTransfer& Owner;
    };

    uint8_t* Reserve(int32_t Size)
    {
        if (Size > Struct->Script.Num() - iCode)
            Refuse("Script serialization mismatch: Got %i, expected %i", iCode + Size, Struct->Script.Num());
        uint8_t* At = &Struct->Script(iCode);
        iCode += Size;
        return At;
    }
    void Raw(int32_t Size) { Ar.Serialize(Reserve(Size), Size); }
    uint8_t Byte()
    {
        uint8_t* At = Reserve(1);
        Ar.Serialize(At, 1);
        return *At;
    }
    uint16_t Word()
    {
        uint8_t* At = Reserve(2);
        Ar.Serialize(At, 2);
        uint16_t Value;
        appMemcpy(&Value, At, 2);
        return Value;
    }
    FName Name()
    {
        uint8_t* At = Reserve(4);
        int32_t Index;
        appMemcpy(&Index, At, 4);
        FName Value(static_cast<EName>(Index));
        Ar << Value;
        Index = Value.GetIndex();
        appMemcpy(At, &Index, 4);
        return Value;
    }
    // Whatever the archive does with the object (loads it, writes it, collects or clears the
    // reference), the operand afterwards holds the index of the object it left. A loaded
    // operand must be of the class its token needs, so the interpreter only tests for null.
    void Object(UClass* Expected)
    {
        uint8_t* At = Reserve(4);
        int32_t Index;
        appMemcpy(&Index, At, 4);
        UObject* Value = Ar.IsLoading() || Index < 0 || Index >= GObjObjects.Num() ? nullptr : GObjObjects(Index);
        Ar << Value;
        if (Ar.IsLoading() && Value && !Value->IsA(Expected))
            Refuse("Script of %s: %s is not a %s", Struct->GetQualifiedName(), Value->GetQualifiedName(),
                   Expected->GetName());
        Index = Value ? Value->GetIndex() : INDEX_NONE;
        appMemcpy(At, &Index, 4);
    }
    void Text()
    {
        while (Byte() != 0)
            ;
    }
    void WideText()
    {
        while (Word() != 0)
            ;
    }
    void Arguments()
    {
        while (Expression() != EX_EndFunctionParms)
            ;
    }
    void LabelTable()
    {
        if (iCode & 3)
            Refuse("Script serialization mismatch: label table at %i is not on a four-byte boundary", iCode);
        for (FName Label = Name(); !(Label == FName(NAME_None)); Label = Name())
            Raw(4);
        Raw(4);
    }
    void Operands(uint8_t Token);

    // Code read from a package is outside input: what it gets wrong is a load error, and the
    // code read so far goes, since the collector's reference walk reads a struct's code again
    // and would meet the same fault. Any other transfer moves code the program made, so a
    // mismatch there is fatal.
    [[noreturn]] void Refuse(const char* Fmt, ...) VO_PRINTF(2, 3)
    {
        char Text[1024];
        va_list Args;
        va_start(Args, Fmt);
        appFormatArgs(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        if (Ar.IsLoading())
        {
            Struct->Script.Empty();
            appThrowCorruptObject(Struct, "%s", Text);
        }
        if (Measuring)
            throw FMalformed();
        GError->Log(Text);
        appThrowf("%s", Text);
    }

    UStruct* Struct;
    int32_t& iCode;
    FArchive& Ar;
    bool Measuring;
    int32_t Depth = 0;
};

uint8_t FScriptTransfer::Expression()
{
    FNesting Nesting(*this);
    const uint8_t Token = Byte();
    Operands(Token);
    return Token;
}

void FScriptTransfer::Operands(uint8_t Token)
{
    if (Token >= EX_FirstNative)
        return Arguments();
    if (Token >= EX_ExtendedNative)
    {
        Byte();
        return Arguments();
    }
    if (Token >= EX_MinConversion)
    {
        Expression();
        return;
    }
    switch (Token)
    {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_NativeParm:
        return Object(UProperty::StaticClass());
    case EX_ObjectConst:
        return Object(UObject::StaticClass());
    case EX_Return:
    case EX_GotoLabel:
    case EX_EatString:
        Expression();
        return;
    case EX_Switch:
        Byte();
        Expression();
        return;
    case EX_Jump:
        Word();
        return;
    case EX_JumpIfNot:
    case EX_Assert:
    case EX_Skip:
        Word();
        Expression();
        return;
    case EX_Case:
        if (Word() != 0xFFFF)
            Expression();
        return;
    case EX_LabelTable:
        return LabelTable();
    case EX_Let:
    case EX_LetBool:
    case EX_DynArrayElement:
    case EX_ArrayElement:
        Expression();
        Expression();
        return;
    case EX_New:
        for (int32_t i = 0; i < 4; i++)
            Expression();
        return;
    case EX_ClassContext:
    case EX_Context:
        Expression();
        Word();
        Byte();
        Expression();
        return;
    case EX_MetaCast:
    case EX_DynamicCast:
        Object(UClass::StaticClass());
        Expression();
        return;
    case EX_StructMember:
        Object(UProperty::StaticClass());
        Expression();
        return;
    case EX_VirtualFunction:
    case EX_GlobalFunction:
        Name();
        return Arguments();
    case EX_FinalFunction:
        Object(UFunction::StaticClass());
        return Arguments();
    case EX_IntConst:
    case EX_FloatConst:
        return Raw(4);
    case EX_StringConst:
        return Text();
    case EX_UnicodeStringConst:
        return WideText();
    case EX_NameConst:
        Name();
        return;
    case EX_RotationConst:
    case EX_VectorConst:
        return Raw(12);
    case EX_ByteConst:
    case EX_IntConstByte:
        return Raw(1);
    case EX_Iterator:
        Expression();
        Word();
        return;
    case EX_StructCmpEq:
    case EX_StructCmpNe:
        Object(UStruct::StaticClass());
        Expression();
        Expression();
        return;
    case 0x03:
    case 0x15:
    case 0x2B:
    case 0x35:
    case 0x37:
        Refuse("Bad expr token %02x", Token);
    default: // Stop, Nothing, EndFunctionParms, Self, the constants without operands, BoolVariable, ForEachExit, ForEachNext
        return;
    }
}
}

uint8_t UStruct::SerializeScriptToken(int32_t& iCode, FArchive& Ar)
{
    return FScriptTransfer(this, iCode, Ar).Expression();
}

int32_t MeasureScriptExpression(UStruct* Struct, int32_t iCode)
{
    if (iCode < 0 || iCode >= Struct->Script.Num())
        return INDEX_NONE;
    FArchive Visitor;
    try
    {
        FScriptTransfer(Struct, iCode, Visitor, true).Expression();
    }
    catch (const FScriptTransfer::FMalformed&)
    {
        return INDEX_NONE;
    }
    return iCode;
}
