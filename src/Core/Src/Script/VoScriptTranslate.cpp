// Translation of a function's stored bytecode into its internal form (VoScriptCode.h).
//
// The code is read statement by statement from its start, as the token walk's statement loop
// reads it, and each expression with the operand rules of the package form. Whatever the
// walk would find wrong (a missing operand, an offset outside the code, a token it does not
// know) either stays inside an expression that runs as stored tokens, so that the walk reports
// it at run time, or makes the whole function run through the walk.
#include "VoNativeTable.h"
#include "VoScriptCode.h"

namespace
{
// A native of the base object class that has an operation of its own: its number, its
// handler (the operation stands in for it only while GNatives holds that handler), the
// operation and the number of operands.
struct FNativeOp
{
    int32_t Number;
    FNativeHandler Handler;
    EScriptOp Op;
    int32_t Operands;
};

#define VO_NATIVE_OP(Name, Op, Operands)                                                                       \
    {OBJECT_NATIVE_##Name, &UObjectNatives::exec##Name, EScriptOp::Op, Operands}
constexpr FNativeOp NATIVE_OPS[] = {
    VO_NATIVE_OP(Add_IntInt, AddInt, 2),
    VO_NATIVE_OP(Subtract_IntInt, SubtractInt, 2),
    VO_NATIVE_OP(Multiply_IntInt, MultiplyInt, 2),
    VO_NATIVE_OP(And_IntInt, AndInt, 2),
    VO_NATIVE_OP(Or_IntInt, OrInt, 2),
    VO_NATIVE_OP(Xor_IntInt, XorInt, 2),
    VO_NATIVE_OP(Less_IntInt, LessInt, 2),
    VO_NATIVE_OP(LessEqual_IntInt, LessEqualInt, 2),
    VO_NATIVE_OP(Greater_IntInt, GreaterInt, 2),
    VO_NATIVE_OP(GreaterEqual_IntInt, GreaterEqualInt, 2),
    VO_NATIVE_OP(EqualEqual_IntInt, EqualInt, 2),
    VO_NATIVE_OP(NotEqual_IntInt, NotEqualInt, 2),
    VO_NATIVE_OP(Add_FloatFloat, AddFloat, 2),
    VO_NATIVE_OP(Subtract_FloatFloat, SubtractFloat, 2),
    VO_NATIVE_OP(Multiply_FloatFloat, MultiplyFloat, 2),
    VO_NATIVE_OP(Less_FloatFloat, LessFloat, 2),
    VO_NATIVE_OP(LessEqual_FloatFloat, LessEqualFloat, 2),
    VO_NATIVE_OP(Greater_FloatFloat, GreaterFloat, 2),
    VO_NATIVE_OP(GreaterEqual_FloatFloat, GreaterEqualFloat, 2),
    VO_NATIVE_OP(EqualEqual_FloatFloat, EqualFloat, 2),
    VO_NATIVE_OP(NotEqual_FloatFloat, NotEqualFloat, 2),
    VO_NATIVE_OP(Not_PreBool, NotBool, 1),
    VO_NATIVE_OP(AddEqual_IntInt, AddEqualInt, 2),
    VO_NATIVE_OP(SubtractEqual_IntInt, SubtractEqualInt, 2),
    VO_NATIVE_OP(AddAdd_PreInt, PreIncrementInt, 1),
    VO_NATIVE_OP(SubtractSubtract_PreInt, PreDecrementInt, 1),
    VO_NATIVE_OP(Concat_StringString, ConcatString, 2),
    VO_NATIVE_OP(At_StringString, AtString, 2),
    VO_NATIVE_OP(EqualEqual_StringString, EqualString, 2),
    VO_NATIVE_OP(NotEqual_StringString, NotEqualString, 2),
    VO_NATIVE_OP(Less_StringString, LessString, 2),
    VO_NATIVE_OP(Greater_StringString, GreaterString, 2),
    VO_NATIVE_OP(LessEqual_StringString, LessEqualString, 2),
    VO_NATIVE_OP(GreaterEqual_StringString, GreaterEqualString, 2),
    VO_NATIVE_OP(ComplementEqual_StringString, ComplementEqualString, 2),
    VO_NATIVE_OP(BoolToInt, BoolToInt, 1),
    VO_NATIVE_OP(ByteToInt, ByteToInt, 1),
    VO_NATIVE_OP(IntToBool, IntToBool, 1),
    VO_NATIVE_OP(IntToFloat, IntToFloat, 1),
};
#undef VO_NATIVE_OP

const FNativeOp* FindNativeOp(int32_t Number)
{
    for (const FNativeOp& Entry : NATIVE_OPS)
    {
        if (Entry.Number == Number)
            return GNatives[Number] == Entry.Handler ? &Entry : nullptr;
    }
    return nullptr;
}

// The in-place operators take the address of their first operand, an int variable.
bool TakesVariable(EScriptOp Op)
{
    return Op == EScriptOp::AddEqualInt || Op == EScriptOp::SubtractEqualInt || Op == EScriptOp::PreIncrementInt ||
           Op == EScriptOp::PreDecrementInt;
}

// How a variable's value is copied to a result: plain values of 1, 4 or 8 bytes inline, a
// string by assignment, anything else through the property; Walk for a value too large for
// the statement scratch, whose check belongs to the walk.
EScriptOp CopyKind(UProperty* Property, bool Local)
{
    const int32_t Size = Property->ArrayDim * Property->ElementSize;
    const bool Plain = Property->ArrayDim == 1 &&
                       (Property->IsA(UIntProperty::StaticClass()) || Property->IsA(UFloatProperty::StaticClass()) ||
                        Property->IsA(UByteProperty::StaticClass()) || Property->IsA(UNameProperty::StaticClass()) ||
                        Property->IsA(UObjectProperty::StaticClass()));
    if (Plain && Size == 1)
        return Local ? EScriptOp::Local1 : EScriptOp::Member1;
    if (Plain && Size == 4)
        return Local ? EScriptOp::Local4 : EScriptOp::Member4;
    if (Plain && Size == 8)
        return Local ? EScriptOp::Local8 : EScriptOp::Member8;
    if (Property->ArrayDim == 1 && Property->IsA(UStrProperty::StaticClass()))
        return Local ? EScriptOp::LocalString : EScriptOp::MemberString;
    if (Size > SCRIPT_SCRATCH_SIZE)
        return EScriptOp::Walk;
    return Local ? EScriptOp::LocalCopy : EScriptOp::MemberCopy;
}

// A function that a final call may enter directly: bound to the script executor, not
// replicated, without out parameters and without values that own memory (so nothing is
// freed after the call), with a property for each of Arguments leading fields.
bool IsPlainCall(UFunction* Function, int32_t Arguments, TArray<int32_t>& Parms)
{
    if (Function->Func != &UObject::ExecScriptFunction || Function->iNative ||
        (Function->FunctionFlags & (FUNC_Native | FUNC_Net)) || Function->ConstructorLink)
        return false;
    const int32_t First = Parms.Num();
    UField* Field = Function->Children;
    for (int32_t i = 0; i < Arguments; i++, Field = Field->Next)
    {
        auto* Parm = Field ? Cast<UProperty>(Field) : nullptr;
        if (!Parm || (Parm->PropertyFlags & CPF_OutParm))
        {
            if (Parms.Num() > First)
                Parms.Remove(First, Parms.Num() - First);
            return false;
        }
        Parms.AddItem(Parm->Offset);
    }
    return true;
}

class FTranslator
{
public:
    FTranslator(UFunction* InFunction, FScriptCode& InOut)
        : Function(InFunction), Code(InFunction->Script.GetData()), Size(InFunction->Script.Num()), Out(InOut)
    {
    }

    bool Translate();

private:
    bool Statement();
    bool Expression();
    bool Native(int32_t Number, int32_t OperandsAt);
    bool Call(int32_t Start);
    bool Variable(int32_t At, bool& Local, UProperty*& Property);
    bool Walk(int32_t Start);

    // Walking stored tokens without emitting operations.
    bool SkipExpression();
    bool SkipOperands(uint8_t Token);
    bool SkipArguments();
    bool SkipBytes(int32_t Count)
    {
        if (Count > Size - Pos)
            return false;
        Pos += Count;
        return true;
    }
    bool SkipText(int32_t Unit);

    FScriptOp& Emit(EScriptOp Kind, int32_t CodeOffset, int32_t Value = 0, void* Pointer = nullptr)
    {
        return Out.Ops(Out.Ops.AddItem(FScriptOp{Kind, 0, NO_CALLEE_ENTRY, CodeOffset, Value, 0, Pointer}));
    }
    int32_t ReadInt(int32_t At) const
    {
        int32_t Value;
        appMemcpy(&Value, Code + At, sizeof(Value));
        return Value;
    }
    UObject* ObjectAt(int32_t At) const
    {
        const int32_t Index = ReadInt(At);
        return Index >= 0 && Index < GObjObjects.Num() ? GObjObjects(Index) : nullptr;
    }
    // Drops what was emitted since a mark, to emit the expression differently.
    void Rewind(int32_t Start, int32_t Ops, int32_t Parms)
    {
        Pos = Start;
        if (Out.Ops.Num() > Ops)
            Out.Ops.Remove(Ops, Out.Ops.Num() - Ops);
        if (Out.Parms.Num() > Parms)
            Out.Parms.Remove(Parms, Out.Parms.Num() - Parms);
    }

    UFunction* Function;
    const uint8_t* Code;
    int32_t Size;
    FScriptCode& Out;
    int32_t Pos = 0;
    int32_t Depth = 0;
    TArray<int32_t> StatementOps; // the operation of the statement at each code offset, -1 elsewhere
};

bool FTranslator::Translate()
{
    StatementOps.Add(Size);
    for (int32_t i = 0; i < Size; i++)
        StatementOps(i) = -1;
    while (Pos < Size)
    {
        StatementOps(Pos) = Out.Ops.Num();
        if (!Statement())
            return false;
    }
    Emit(EScriptOp::RunsOff, Size);
    // Jumps land on statements only; their Value becomes the target operation.
    for (int32_t i = 0; i < Out.Ops.Num(); i++)
    {
        FScriptOp& Op = Out.Ops(i);
        if (Op.Kind != EScriptOp::Jump && Op.Kind != EScriptOp::JumpIfNot)
            continue;
        if (Op.Value >= Size || StatementOps(Op.Value) < 0)
            return false;
        Op.Value = StatementOps(Op.Value);
    }
    return true;
}

bool FTranslator::Statement()
{
    const int32_t Start = Pos;
    switch (Code[Pos])
    {
    case EX_Return:
        Emit(EScriptOp::Return, Pos++);
        // The return value must follow inside the code; the walk reports it otherwise.
        return Pos < Size && Expression();
    case EX_Jump:
    case EX_JumpIfNot:
    {
        if (Size - Pos < 3)
            return false;
        uint16_t Target;
        appMemcpy(&Target, Code + Pos + 1, sizeof(Target));
        Emit(Code[Pos] == EX_Jump ? EScriptOp::Jump : EScriptOp::JumpIfNot, Pos, Target);
        Pos += 3;
        return Code[Start] == EX_Jump || Expression();
    }
    case EX_Nothing:
        Emit(EScriptOp::Nothing, Pos++);
        return true;
    case EX_Let:
    {
        bool Local;
        UProperty* Property;
        if (Variable(Pos + 1, Local, Property))
        {
            FScriptOp& Let = Emit(EScriptOp::Let, Pos, Property->Offset, Property);
            Let.Count = Local ? 0 : 1;
            Pos += 6;
            return Expression();
        }
        break;
    }
    case EX_Switch:
    case EX_Case:
    case EX_Stop:
    case EX_LabelTable:
    case EX_Iterator:
        return false;
    default:
        break;
    }
    Emit(EScriptOp::Statement, Start);
    return Expression();
}

// The local or member variable token at At with its property, if it is one.
bool FTranslator::Variable(int32_t At, bool& Local, UProperty*& Property)
{
    if (Size - At < 5 || (Code[At] != EX_LocalVariable && Code[At] != EX_InstanceVariable))
        return false;
    Local = Code[At] == EX_LocalVariable;
    Property = Cast<UProperty>(ObjectAt(At + 1));
    return Property != nullptr;
}

bool FTranslator::Expression()
{
    if (Pos >= Size || ++Depth > SCRIPT_MAX_TOKEN_DEPTH)
        return false;
    const int32_t Start = Pos;
    const uint8_t Token = Code[Pos];
    bool Done = true;
    bool Local;
    UProperty* Property;
    if (Variable(Pos, Local, Property) && CopyKind(Property, Local) != EScriptOp::Walk)
    {
        Emit(CopyKind(Property, Local), Pos, Property->Offset, Property).Count = Local ? 0 : 1;
        Pos += 5;
    }
    else if ((Token == EX_IntConst || Token == EX_FloatConst) && Size - Pos >= 5)
    {
        Emit(EScriptOp::Const4, Pos, ReadInt(Pos + 1));
        Pos += 5;
    }
    else if ((Token == EX_IntConstByte || Token == EX_ByteConst) && Size - Pos >= 2)
    {
        Emit(Token == EX_ByteConst ? EScriptOp::Const1 : EScriptOp::Const4, Pos, Code[Pos + 1]);
        Pos += 2;
    }
    else if (Token == EX_IntZero || Token == EX_IntOne || Token == EX_True || Token == EX_False)
    {
        Emit(EScriptOp::Const4, Pos, Token == EX_IntOne || Token == EX_True ? 1 : 0);
        Pos++;
    }
    else if (Token == EX_Nothing)
        Emit(EScriptOp::Empty, Pos++);
    else if (Token == EX_Self || Token == EX_NoObject)
        Emit(Token == EX_Self ? EScriptOp::Self : EScriptOp::NoObject, Pos++);
    else if (Token >= EX_FirstNative)
        Done = Native(Token, Pos + 1);
    else if (Token >= EX_MinConversion && Token < EX_MaxConversion)
        Done = Native(Token, Pos + 1);
    else if (Token >= EX_ExtendedNative && Size - Pos >= 2)
        Done = Native((Token - EX_ExtendedNative) * 256 + Code[Pos + 1], Pos + 2);
    else if (Token == EX_FinalFunction)
        Done = Call(Start);
    else
        Done = Walk(Start);
    Depth--;
    return Done;
}

// A native with an operation of its own and exactly its operands, or the stored tokens.
bool FTranslator::Native(int32_t Number, int32_t OperandsAt)
{
    const int32_t Start = Pos, Ops = Out.Ops.Num(), Parms = Out.Parms.Num();
    const FNativeOp* Entry = FindNativeOp(Number);
    if (!Entry)
        return Walk(Start);
    FScriptOp& Op = Emit(Entry->Op, Start);
    Pos = OperandsAt;
    int32_t Operand = 0;
    if (TakesVariable(Entry->Op))
    {
        bool Local;
        UProperty* Property;
        // Verified code hands them an int variable; only its token decides the form.
        if (!Variable(Pos, Local, Property))
        {
            Rewind(Start, Ops, Parms);
            return Walk(Start);
        }
        Op.Value = Property->Offset;
        Op.Count = Local ? 0 : 1;
        Pos += 5;
        Operand++;
    }
    for (; Operand < Entry->Operands; Operand++)
    {
        // An omitted operand keeps the handler's default, which only the handler knows.
        if (Pos >= Size || Code[Pos] == EX_EndFunctionParms || !Expression())
        {
            Rewind(Start, Ops, Parms);
            return Walk(Start);
        }
    }
    const bool IsConversion = Number < EX_ExtendedNative;
    if (!IsConversion && (Pos >= Size || Code[Pos++] != EX_EndFunctionParms))
    {
        Rewind(Start, Ops, Parms);
        return Walk(Start);
    }
    return true;
}

// A final call of a plain function with its arguments translated, or the stored tokens.
bool FTranslator::Call(int32_t Start)
{
    const int32_t Ops = Out.Ops.Num(), Parms = Out.Parms.Num();
    auto* Callee = Size - Pos >= 5 ? Cast<UFunction>(ObjectAt(Pos + 1)) : nullptr;
    if (!Callee)
        return Walk(Start);
    const int32_t OpIndex = Out.Ops.Num();
    Emit(EScriptOp::Call, Start, 0, Callee);
    Pos += 5;
    int32_t Arguments = 0;
    while (Pos < Size && Code[Pos] != EX_EndFunctionParms)
    {
        if (!Expression() || ++Arguments > 255)
        {
            Rewind(Start, Ops, Parms);
            return Walk(Start);
        }
    }
    // The arguments' own calls put their parameters first.
    const int32_t FirstParm = Out.Parms.Num();
    if (Pos >= Size || !IsPlainCall(Callee, Arguments, Out.Parms))
    {
        Rewind(Start, Ops, Parms);
        return Walk(Start);
    }
    Pos++;
    Out.Ops(OpIndex).Value = FirstParm;
    Out.Ops(OpIndex).Next = Out.Ops.Num();
    Out.Ops(OpIndex).Count = static_cast<uint8_t>(Arguments);
    if (Out.Callees.Num() < NO_CALLEE_ENTRY)
        Out.Ops(OpIndex).Callee = static_cast<uint16_t>(Out.Callees.AddZeroed());
    return true;
}

bool FTranslator::Walk(int32_t Start)
{
    Pos = Start;
    if (!SkipExpression())
        return false;
    Emit(EScriptOp::Walk, Start);
    return true;
}

bool FTranslator::SkipExpression()
{
    if (Pos >= Size || ++Depth > SCRIPT_MAX_TOKEN_DEPTH)
        return false;
    const uint8_t Token = Code[Pos++];
    const bool Skipped = SkipOperands(Token);
    Depth--;
    return Skipped;
}

bool FTranslator::SkipArguments()
{
    while (Pos < Size && Code[Pos] != EX_EndFunctionParms)
    {
        if (!SkipExpression())
            return false;
    }
    return SkipBytes(1);
}

bool FTranslator::SkipText(int32_t Unit)
{
    for (;;)
    {
        if (Size - Pos < Unit)
            return false;
        const bool End = Code[Pos] == 0 && (Unit == 1 || Code[Pos + 1] == 0);
        Pos += Unit;
        if (End)
            return true;
    }
}

// The operands of a token inside an expression, as the package form lays them out. Tokens
// that move the code elsewhere (jumps, switches, stops, returns, iterators) are refused.
bool FTranslator::SkipOperands(uint8_t Token)
{
    if (Token >= EX_FirstNative)
        return SkipArguments();
    if (Token >= EX_ExtendedNative)
        return SkipBytes(1) && SkipArguments();
    if (Token >= EX_MinConversion)
        return SkipExpression();
    switch (Token)
    {
    case EX_LocalVariable:
    case EX_InstanceVariable:
    case EX_DefaultVariable:
    case EX_NativeParm:
    case EX_ObjectConst:
    case EX_IntConst:
    case EX_FloatConst:
    case EX_NameConst:
        return SkipBytes(4);
    case EX_GotoLabel:
    case EX_EatString:
    case EX_BoolVariable:
        return SkipExpression();
    case EX_Assert:
    case EX_Skip:
        return SkipBytes(2) && SkipExpression();
    case EX_Let:
    case EX_LetBool:
    case EX_DynArrayElement:
    case EX_ArrayElement:
        return SkipExpression() && SkipExpression();
    case EX_New:
        return SkipExpression() && SkipExpression() && SkipExpression() && SkipExpression();
    case EX_ClassContext:
    case EX_Context:
        return SkipExpression() && SkipBytes(3) && SkipExpression();
    case EX_MetaCast:
    case EX_DynamicCast:
    case EX_StructMember:
        return SkipBytes(4) && SkipExpression();
    case EX_VirtualFunction:
    case EX_GlobalFunction:
    case EX_FinalFunction:
        return SkipBytes(4) && SkipArguments();
    case EX_StringConst:
        return SkipText(1);
    case EX_UnicodeStringConst:
        return SkipText(2);
    case EX_RotationConst:
    case EX_VectorConst:
        return SkipBytes(12);
    case EX_ByteConst:
    case EX_IntConstByte:
        return SkipBytes(1);
    case EX_StructCmpEq:
    case EX_StructCmpNe:
        return SkipBytes(4) && SkipExpression() && SkipExpression();
    case EX_Nothing:
    case EX_EndFunctionParms:
    case EX_Self:
    case EX_IntZero:
    case EX_IntOne:
    case EX_True:
    case EX_False:
    case EX_NoObject:
        return true;
    default: // moves the code, or a token the walk does not know
        return false;
    }
}
}

namespace
{
// A 4-byte variable or constant, an int or a float.
bool IsSimple(const FScriptOp& Op)
{
    return Op.Kind == EScriptOp::Local4 || Op.Kind == EScriptOp::Member4 || Op.Kind == EScriptOp::Const4;
}

// The fused form of a statement whose expression is Expression, or the statement's own kind.
EScriptOp FusedKind(EScriptOp Statement, EScriptOp Expression)
{
#define VO_FUSED_JUMP_CASE(Name, Operator)                                                                     \
    if (Expression == EScriptOp::Name)                                                                         \
        return EScriptOp::JumpIfNot##Name;
#define VO_FUSED_LET_CASE(Name, Type, Operator)                                                                \
    if (Expression == EScriptOp::Name)                                                                         \
        return EScriptOp::Let##Name;
    if (Statement == EScriptOp::JumpIfNot)
    {
        VO_SCRIPT_FUSED_COMPARES(VO_FUSED_JUMP_CASE)
    }
    if (Statement == EScriptOp::Let)
    {
        VO_SCRIPT_FUSED_SUMS(VO_FUSED_LET_CASE)
    }
#undef VO_FUSED_JUMP_CASE
#undef VO_FUSED_LET_CASE
    return Statement;
}

// Jumps on an int comparison and assignments of int or float arithmetic whose operands are both simple,
// and assignments of a simple operand, become the fused statements (VoScriptCode.h); jump
// targets are final by now.
void FuseStatements(FScriptCode& Code)
{
    for (int32_t i = 0; i + 1 < Code.Ops.Num(); i++)
    {
        FScriptOp& Statement = Code.Ops(i);
        if (Statement.Kind == EScriptOp::Let && IsSimple(Code.Ops(i + 1)))
            Statement.Kind = EScriptOp::LetSimple;
        else if (i + 3 < Code.Ops.Num() && IsSimple(Code.Ops(i + 2)) && IsSimple(Code.Ops(i + 3)))
            Statement.Kind = FusedKind(Statement.Kind, Code.Ops(i + 1).Kind);
    }
}

bool IsJump(EScriptOp Kind)
{
#define VO_FUSED_JUMP_TEST(Name, Operator) || Kind == EScriptOp::JumpIfNot##Name
    return Kind == EScriptOp::Jump || Kind == EScriptOp::JumpIfNot VO_SCRIPT_FUSED_COMPARES(VO_FUSED_JUMP_TEST);
#undef VO_FUSED_JUMP_TEST
}

// Every jump, fused or not, holds its target operation's address: the operations are final
// now, and a jump that found its target from an index had to load the table's address again.
void AimJumps(FScriptCode& Code)
{
    for (int32_t i = 0; i < Code.Ops.Num(); i++)
    {
        FScriptOp& Op = Code.Ops(i);
        if (IsJump(Op.Kind))
            Op.Pointer = &Code.Ops(Op.Value);
    }
}

// A Jump to a fused int comparison's JumpIfNot, a loop's jump back to its head, runs on into
// the head itself: one dispatch fewer in every turn of the loop.
void ChainJumps(FScriptCode& Code)
{
    for (int32_t i = 0; i < Code.Ops.Num(); i++)
    {
        FScriptOp& Op = Code.Ops(i);
        if (Op.Kind != EScriptOp::Jump)
            continue;
#define VO_CHAINED_JUMP_CASE(Name, Operator)                                                                   \
    if (Code.Ops(Op.Value).Kind == EScriptOp::JumpIfNot##Name)                                                 \
        Op.Kind = EScriptOp::JumpToJumpIfNot##Name;
        VO_SCRIPT_FUSED_COMPARES(VO_CHAINED_JUMP_CASE)
#undef VO_CHAINED_JUMP_CASE
    }
}
}

FScriptCode* TranslateScript(UFunction* Function)
{
    auto* Code = new FScriptCode;
    Code->Function = Function;
    Code->ReturnParm = FindReturnParm(Function);
    Code->IsProbe = IsProbeName(Function->GetFName());
    if (!FTranslator(Function, *Code).Translate())
    {
        delete Code;
        return nullptr;
    }
    FuseStatements(*Code);
    AimJumps(*Code);
    ChainJumps(*Code);
    for (int32_t i = 0; i < Code->Ops.Num(); i++)
        Code->UsesScratch |= Code->Ops(i).Kind == EScriptOp::Walk || Code->Ops(i).Kind == EScriptOp::Call;
    return Code;
}
