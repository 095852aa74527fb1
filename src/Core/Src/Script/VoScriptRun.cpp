// The dispatch loop of the internal form (VoScriptCode.h) and the table of translations.
//
// Statements and expressions dispatch by computed goto on their operation. Each expression
// writes its value to Result and returns the operation after its operands; its operands go
// into locals of the handler, as the natives' own handlers read them. Before anything that
// may report, the frame's Code is set to where the token walk would be, so that warnings and
// fatal errors name the same code offset; stored tokens run through GNatives from their own
// offset.
#include "CoreGlobals.h"
#include "Natives/VoNative.h"
#include "Object/VoObjPrivate.h"
#include "VoScriptCode.h"

bool GScriptTranslation = true;
FScriptCodeIndex GScriptCodeIndex;

namespace
{
// The translations by function object index; an entry with no operations marks a function
// that runs through the walk. The table lives as long as the program: translations are kept
// until they go stale, whatever the order of static destruction. GScriptCodeIndex shows its
// entries to the lookup of every call.
TArray<FScriptCode*>& ScriptCodes()
{
    static auto* Table = new TArray<FScriptCode*>;
    return *Table;
}

// A translation stays allocated while a call runs it, even when it went stale meanwhile.
class FCodeUse
{
public:
    explicit FCodeUse(FScriptCode& InCode) : Code(InCode) { Code.Runs++; }
    ~FCodeUse()
    {
        if (--Code.Runs == 0 && Code.Retired)
            delete &Code;
    }
    FCodeUse(const FCodeUse&) = delete;
    FCodeUse& operator=(const FCodeUse&) = delete;

private:
    FScriptCode& Code;
};

void Retire(FScriptCode* Code)
{
    if (!Code)
        return;
    if (Code->Runs == 0)
        delete Code;
    else
        Code->Retired = true;
}

// Where the runaway count lives while the runner calls out of line (Eval, a call), through
// which other script and natives may run: GScriptJumpCount itself, or the statements' own
// count, which is handed to GScriptJumpCount for the call and taken back after it. The
// statements keep their count in a register this way: a count through memory, loaded,
// incremented and stored at every jump, was a fifth of a tight loop's time. Whatever runs
// outside the statements sees the count exact.
struct FGlobalJumps
{
    template<class TCall> [[gnu::always_inline]] const FScriptOp* operator()(TCall Call) const { return Call(); }
};

struct FLocalJumps
{
    int32_t& Count;
    template<class TCall> [[gnu::always_inline]] const FScriptOp* operator()(TCall Call) const
    {
        GScriptJumpCount = Count;
        const FScriptOp* Next = Call();
        Count = GScriptJumpCount;
        return Next;
    }
};

// The operands of the fused statements, read from copies of the frame's and the object's
// addresses that the statement loop keeps in registers: read through the runner, they were
// loaded again after every store to a variable, which may alias anything.
struct FSimpleOperands
{
    uint8_t* const Locals;
    uint8_t* const Object;

    uint8_t* Variable(const FScriptOp* Op) const { return (Op->Count ? Object : Locals) + Op->Value; }
    // A constant, or a 4-byte variable, as an int or a float.
    template<class T = int32_t> T Read(const FScriptOp* Op) const
    {
        T Value;
        if (Op->Kind == EScriptOp::Const4)
            appMemcpy(&Value, &Op->Value, 4);
        else
            appMemcpy(&Value, Variable(Op), 4);
        return Value;
    }
    template<class T> void Write(const FScriptOp* Op, T Value) const { appMemcpy(Variable(Op), &Value, 4); }
};

class FScriptRunner
{
public:
    FScriptRunner(FScriptCode& InCode, FFrame& InStack)
        : Code(InCode)
        , Stack(InStack)
        , Script(InCode.Function->Script.GetData())
        , Locals(InStack.Locals)
        , Object(InStack.Object)
    {
    }

    // The runner's three hot functions start on a cache line (as Call does below): placed
    // wherever the link put them, a change elsewhere in the program once took a script call
    // from 24 to 44 ns, with not a byte of their own code changed.
    [[gnu::aligned(64)]] const FScriptOp* Statements(uint8_t* Scratch);
    [[gnu::aligned(64)]] const FScriptOp* Eval(const FScriptOp* Op, void* Result);
    // Eval with the commonest operands, 4-byte variables and constants, read in line. Jumps
    // says where the runaway count lives while code outside the runner may run (see FLocalJumps).
    template<class TJumps = FGlobalJumps>
    [[gnu::always_inline]] const FScriptOp* Operand(const FScriptOp* Op, void* Result, TJumps Jumps = {})
    {
        switch (Op->Kind)
        {
        case EScriptOp::Local4:
            appMemcpy(Result, Locals + Op->Value, 4);
            return Op + 1;
        case EScriptOp::Member4:
            appMemcpy(Result, reinterpret_cast<uint8_t*>(Object) + Op->Value, 4);
            return Op + 1;
        case EScriptOp::Const4:
            appMemcpy(Result, &Op->Value, 4);
            return Op + 1;
        default:
            return Jumps([&]() __attribute__((always_inline)) { return Eval(Op, Result); });
        }
    }
    // Operand, with the int natives over such operands also in line: what statements evaluate.
    template<class TJumps = FGlobalJumps>
    [[gnu::always_inline]] const FScriptOp* Value(const FScriptOp* Op, void* Result, TJumps Jumps = {})
    {
        int32_t A = 0, B = 0;
        switch (Op->Kind)
        {
#define VO_INLINE_INT_OP(Name, ResultType, Expression)                                                         \
    case EScriptOp::Name:                                                                                      \
    {                                                                                                          \
        const FScriptOp* Next = Operand(Operand(Op + 1, &A, Jumps), &B, Jumps);                                \
        *static_cast<ResultType*>(Result) = (Expression);                                                      \
        return Next;                                                                                           \
    }
            VO_INLINE_INT_OP(AddInt, int32_t, A + B)
            VO_INLINE_INT_OP(SubtractInt, int32_t, A - B)
            VO_INLINE_INT_OP(LessInt, UBOOL, A < B)
            VO_INLINE_INT_OP(LessEqualInt, UBOOL, A <= B)
            VO_INLINE_INT_OP(GreaterInt, UBOOL, A > B)
            VO_INLINE_INT_OP(GreaterEqualInt, UBOOL, A >= B)
            VO_INLINE_INT_OP(EqualInt, UBOOL, A == B)
            VO_INLINE_INT_OP(NotEqualInt, UBOOL, A != B)
#undef VO_INLINE_INT_OP
        case EScriptOp::Call:
            return Jumps([&]() __attribute__((always_inline)) { return Call(Op, Result); });
        default:
            return Operand(Op, Result, Jumps);
        }
    }

private:
    template<class T> T* Variable(const FScriptOp* Op) const
    {
        uint8_t* Base = Op->Count ? reinterpret_cast<uint8_t*>(Object) : Locals;
        return reinterpret_cast<T*>(Base + Op->Value);
    }
    // A jump counts against the runaway limit, reported past the jump's offset word.
    void CountJump(const FScriptOp* Op, int32_t& Jumps)
    {
        if (++Jumps <= SCRIPT_MAX_JUMPS)
            return;
        GScriptJumpCount = Jumps;
        Stack.Code = Script + Op->CodeOffset + 3;
        ReportRunaway(Stack);
        Jumps = GScriptJumpCount;
    }
    static const FScriptOp* Target(const FScriptOp* Jump) { return static_cast<const FScriptOp*>(Jump->Pointer); }
    [[gnu::noinline, gnu::aligned(64)]] const FScriptOp* Call(const FScriptOp* Op, void* Result);
    FScriptCode* CalleeCode(const FScriptOp* Op);
    const FString& StringOperand(const FScriptOp*& Op, FString& Temporary, bool InPlace);
    // Two string operands: the first is read in place only when the second is a variable or a
    // constant, which cannot change it while it is evaluated.
    template<class TUse> [[gnu::noinline]] const FScriptOp* StringPair(const FScriptOp* Op, TUse Use);

    FScriptCode& Code;
    FFrame& Stack;
    uint8_t* Script;
    uint8_t* Locals;
    UObject* Object;
};

bool IsPure(const FScriptOp* Op)
{
    return Op->Kind >= EScriptOp::Local1 && Op->Kind <= EScriptOp::NoObject;
}

const FString& FScriptRunner::StringOperand(const FScriptOp*& Op, FString& Temporary, bool InPlace)
{
    if (InPlace && (Op->Kind == EScriptOp::LocalString || Op->Kind == EScriptOp::MemberString))
        return *Variable<FString>(Op++);
    Op = Eval(Op, &Temporary);
    return Temporary;
}

template<class TUse> const FScriptOp* FScriptRunner::StringPair(const FScriptOp* Op, TUse Use)
{
    FString TemporaryA, TemporaryB;
    const FScriptOp* Next = Op + 1;
    const FScriptOp* Second = Next;
    const bool FirstIsVariable = Second->Kind == EScriptOp::LocalString || Second->Kind == EScriptOp::MemberString;
    if (FirstIsVariable)
        Second++;
    else
        Second = nullptr;
    const FString& A = StringOperand(Next, TemporaryA, Second && IsPure(Second));
    const FString& B = StringOperand(Next, TemporaryB, true);
    Use(A, B);
    return Next;
}

// A final call of a plain function: its arguments evaluated straight into its block, its
// body entered without the tests that a plain function never needs.
const FScriptOp* FScriptRunner::Call(const FScriptOp* Op, void* Result)
{
    const FScriptOp* End = Code.Ops.GetData() + Op->Next;
    if (GGarbageStress)
        CollectGarbageUnderStress();
    // A traced object, or code gone stale (the callee may be gone), takes the walk's call.
    if ((Object->GetFlags() & RF_TraceScript) || Code.Generation != GScriptCodeIndex.Generation)
    {
        Stack.Code = Script + Op->CodeOffset;
        Stack.Step(Object, Result);
        return End;
    }
    auto* Callee = static_cast<UFunction*>(Op->Pointer);
    // Nothing of a plain function's return value needs freeing: zeroing its place is all.
    DiscardedReturnValue(Callee, Result);
    const int32_t Size = StackBlockSize(Callee->PropertiesSize);
    auto* CalleeLocals = static_cast<uint64_t*>(__builtin_alloca(Size));
    // Whole words: the usual block of a few parameters is zeroed without a call.
    for (int32_t i = 0; i < Size / 8; i++)
        CalleeLocals[i] = 0;
    const int32_t* Parms = Code.Parms.GetData() + Op->Value;
    const FScriptOp* Argument = Op + 1;
    for (int32_t i = 0; i < Op->Count; i++)
        Argument = Operand(Argument, reinterpret_cast<uint8_t*>(CalleeLocals) + Parms[i]);
    FFrame NewStack(Object, Callee, Callee->Script.GetData(), reinterpret_cast<uint8_t*>(CalleeLocals));
    // A plain function is never replicated: nothing of the executor's is left to do but its body.
    RunScriptBody(Object, NewStack, Result, CalleeCode(Op));
    return End;
}

// What FindScriptCode gives for a call's callee, looked up once while the caller's code is
// current (the caller checks that first); a callee that walks is looked up again each time.
FScriptCode* FScriptRunner::CalleeCode(const FScriptOp* Op)
{
    auto* Callee = static_cast<UFunction*>(Op->Pointer);
    if (Op->Callee == NO_CALLEE_ENTRY)
        return FindScriptCode(Callee);
    FScriptCode*& Known = Code.Callees(Op->Callee);
    if (!Known || !GScriptTranslation)
        Known = FindScriptCode(Callee);
    return Known;
}

const FScriptOp* FScriptRunner::Eval(const FScriptOp* Op, void* Result)
{
    static void* const Labels[] = {
#define VO_SCRIPT_OP_LABEL(Name) &&Op##Name,
        VO_SCRIPT_OPS(VO_SCRIPT_OP_LABEL)
#undef VO_SCRIPT_OP_LABEL
    };
    goto* Labels[static_cast<int32_t>(Op->Kind)];

OpWalk:
    Stack.Code = Script + Op->CodeOffset;
    Stack.Step(Object, Result);
    return Op + 1;

#define VO_COPY_OP(Name, Base, Size)                                                                           \
    Op##Name:                                                                                                  \
    if (Result)                                                                                                \
        appMemcpy(Result, (Base) + Op->Value, Size);                                                           \
    return Op + 1;
    VO_COPY_OP(Local1, Locals, 1)
    VO_COPY_OP(Local4, Locals, 4)
    VO_COPY_OP(Local8, Locals, 8)
    VO_COPY_OP(Member1, reinterpret_cast<uint8_t*>(Object), 1)
    VO_COPY_OP(Member4, reinterpret_cast<uint8_t*>(Object), 4)
    VO_COPY_OP(Member8, reinterpret_cast<uint8_t*>(Object), 8)
#undef VO_COPY_OP

OpLocalString:
OpMemberString:
    if (Result)
        *static_cast<FString*>(Result) = *Variable<FString>(Op);
    return Op + 1;

OpLocalCopy:
    if (Result)
        static_cast<UProperty*>(Op->Pointer)->CopyCompleteValue(Result, Locals + Op->Value);
    return Op + 1;

OpMemberCopy:
    if (Result)
        static_cast<UProperty*>(Op->Pointer)->CopyCompleteValue(Result, reinterpret_cast<uint8_t*>(Object) + Op->Value);
    return Op + 1;

OpConst1:
    *static_cast<uint8_t*>(Result) = static_cast<uint8_t>(Op->Value);
    return Op + 1;

OpConst4:
    appMemcpy(Result, &Op->Value, 4);
    return Op + 1;

OpSelf:
    *static_cast<UObject**>(Result) = Object;
    return Op + 1;

OpNoObject:
    *static_cast<UObject**>(Result) = nullptr;
    return Op + 1;

OpEmpty:
    return Op + 1;

// Operands are evaluated into zeroed locals of the operand type, as the handlers do.
#define VO_BINARY_OP(Name, Type, ResultType, Expression)                                                       \
    Op##Name:                                                                                                  \
    {                                                                                                          \
        Type A{}, B{};                                                                                         \
        const FScriptOp* Next = Operand(Operand(Op + 1, &A), &B);                                              \
        *static_cast<ResultType*>(Result) = (Expression);                                                      \
        return Next;                                                                                           \
    }
    VO_BINARY_OP(AddInt, int32_t, int32_t, A + B)
    VO_BINARY_OP(SubtractInt, int32_t, int32_t, A - B)
    VO_BINARY_OP(MultiplyInt, int32_t, int32_t, A * B)
    VO_BINARY_OP(AndInt, int32_t, int32_t, A & B)
    VO_BINARY_OP(OrInt, int32_t, int32_t, A | B)
    VO_BINARY_OP(XorInt, int32_t, int32_t, A ^ B)
    VO_BINARY_OP(LessInt, int32_t, UBOOL, A < B)
    VO_BINARY_OP(LessEqualInt, int32_t, UBOOL, A <= B)
    VO_BINARY_OP(GreaterInt, int32_t, UBOOL, A > B)
    VO_BINARY_OP(GreaterEqualInt, int32_t, UBOOL, A >= B)
    VO_BINARY_OP(EqualInt, int32_t, UBOOL, A == B)
    VO_BINARY_OP(NotEqualInt, int32_t, UBOOL, A != B)
    VO_BINARY_OP(AddFloat, float, float, A + B)
    VO_BINARY_OP(SubtractFloat, float, float, A - B)
    VO_BINARY_OP(MultiplyFloat, float, float, A * B)
    VO_BINARY_OP(LessFloat, float, UBOOL, A < B)
    VO_BINARY_OP(LessEqualFloat, float, UBOOL, A <= B)
    VO_BINARY_OP(GreaterFloat, float, UBOOL, A > B)
    VO_BINARY_OP(GreaterEqualFloat, float, UBOOL, A >= B)
    VO_BINARY_OP(EqualFloat, float, UBOOL, A == B)
    VO_BINARY_OP(NotEqualFloat, float, UBOOL, A != B)
#undef VO_BINARY_OP

// The verifier let only operands of the operation's type through (VoBytecodeVerify.h): a
// 1-byte operand is never a 4-byte variable or constant. It goes to Eval, which copies by the
// operand's own size, so that no path the optimiser can see copies four bytes into it.
#define VO_UNARY_OP(Name, Type, ResultType, Expression)                                                        \
    Op##Name:                                                                                                  \
    {                                                                                                          \
        Type A{};                                                                                              \
        const FScriptOp* Next = sizeof(Type) < 4 ? Eval(Op + 1, &A) : Operand(Op + 1, &A);                     \
        *static_cast<ResultType*>(Result) = (Expression);                                                      \
        return Next;                                                                                           \
    }
    VO_UNARY_OP(NotBool, UBOOL, UBOOL, !A)
    VO_UNARY_OP(BoolToInt, UBOOL, int32_t, static_cast<int32_t>(A & 1))
    VO_UNARY_OP(ByteToInt, uint8_t, int32_t, A)
    VO_UNARY_OP(IntToBool, int32_t, UBOOL, A ? 1 : 0)
    VO_UNARY_OP(IntToFloat, int32_t, float, static_cast<float>(A))
#undef VO_UNARY_OP

OpAddEqualInt:
{
    int32_t B = 0;
    const FScriptOp* Next = Operand(Op + 1, &B);
    *static_cast<int32_t*>(Result) = *Variable<int32_t>(Op) += B;
    return Next;
}
OpSubtractEqualInt:
{
    int32_t B = 0;
    const FScriptOp* Next = Operand(Op + 1, &B);
    *static_cast<int32_t*>(Result) = *Variable<int32_t>(Op) -= B;
    return Next;
}
OpPreIncrementInt:
    *static_cast<int32_t*>(Result) = ++*Variable<int32_t>(Op);
    return Op + 1;
OpPreDecrementInt:
    *static_cast<int32_t*>(Result) = --*Variable<int32_t>(Op);
    return Op + 1;

OpConcatString:
    return StringPair(Op, [Result](const FString& A, const FString& B) { JoinStrings(Result, A, "", B); });
OpAtString:
    return StringPair(Op, [Result](const FString& A, const FString& B) { JoinStrings(Result, A, " ", B); });
#define VO_STRING_COMPARE_OP(Name, Compare, Test)                                                              \
    Op##Name:                                                                                                  \
    return StringPair(Op, [Result](const FString& A, const FString& B) {                                      \
        SetBoolResult(Result, Compare(*A, *B) Test);                                                           \
    });
    VO_STRING_COMPARE_OP(EqualString, appStrcmp, == 0)
    VO_STRING_COMPARE_OP(NotEqualString, appStrcmp, != 0)
    VO_STRING_COMPARE_OP(LessString, appStrcmp, < 0)
    VO_STRING_COMPARE_OP(GreaterString, appStrcmp, > 0)
    VO_STRING_COMPARE_OP(LessEqualString, appStrcmp, <= 0)
    VO_STRING_COMPARE_OP(GreaterEqualString, appStrcmp, >= 0)
    VO_STRING_COMPARE_OP(ComplementEqualString, appStricmp, == 0)
#undef VO_STRING_COMPARE_OP

OpCall:
    return Call(Op, Result);

#define VO_SCRIPT_STATEMENT_LABEL(Name) Op##Name:
    VO_SCRIPT_STATEMENTS(VO_SCRIPT_STATEMENT_LABEL)
    VO_SCRIPT_FUSED(VO_SCRIPT_STATEMENT_LABEL)
#undef VO_SCRIPT_STATEMENT_LABEL
    __builtin_unreachable();
}

const FScriptOp* FScriptRunner::Statements(uint8_t* Scratch)
{
    static void* const Labels[] = {
#define VO_SCRIPT_OP_LABEL(Name) &&Op##Name,
        VO_SCRIPT_OPS(VO_SCRIPT_OP_LABEL)
#undef VO_SCRIPT_OP_LABEL
    };
    const FScriptOp* Op = Code.Ops.GetData();
    int32_t Jumps = GScriptJumpCount;
    const FLocalJumps Local{Jumps};
    const FSimpleOperands Simple{Locals, reinterpret_cast<uint8_t*>(Object)};
#define VO_DISPATCH goto* Labels[static_cast<int32_t>(Op->Kind)]
    VO_DISPATCH;

// The head of the scratch is zeroed before each statement: a string that a native left there
// must not be overwritten in part and then assigned to by the next statement.
OpStatement:
{
    appMemset(Scratch, 0, 16);
    const FScriptOp* Next = Value(Op + 1, Scratch, Local);
    if (IsStringNativeCall(Script + Op->CodeOffset))
        ReleaseString(Scratch);
    Op = Next;
    VO_DISPATCH;
}

OpLet:
    Op = Value(Op + 1, Variable<uint8_t>(Op), Local);
    VO_DISPATCH;

OpJump:
    CountJump(Op, Jumps);
    Op = Target(Op);
    VO_DISPATCH;

OpJumpIfNot:
{
    CountJump(Op, Jumps);
    UBOOL Condition = 0;
    const FScriptOp* Next = Value(Op + 1, &Condition, Local);
    Op = Condition ? Next : Target(Op);
    VO_DISPATCH;
}

// The fused statements: their expression is the next operation, its operands the two after.
#define VO_FUSED_JUMP(Name, Operator)                                                                          \
    OpJumpIfNot##Name:                                                                                         \
    CountJump(Op, Jumps);                                                                                      \
    Op = Simple.Read(Op + 2) Operator Simple.Read(Op + 3) ? Op + 4 : Target(Op);                               \
    VO_DISPATCH;
    VO_SCRIPT_FUSED_COMPARES(VO_FUSED_JUMP)
#undef VO_FUSED_JUMP

#define VO_CHAINED_JUMP(Name, Operator)                                                                        \
    OpJumpToJumpIfNot##Name:                                                                                   \
    CountJump(Op, Jumps);                                                                                      \
    Op = Target(Op);                                                                                           \
    goto OpJumpIfNot##Name;
    VO_SCRIPT_FUSED_COMPARES(VO_CHAINED_JUMP)
#undef VO_CHAINED_JUMP

#define VO_FUSED_LET(Name, Type, Operator)                                                                     \
    OpLet##Name:                                                                                               \
    Simple.Write(Op, Type(Simple.Read<Type>(Op + 2) Operator Simple.Read<Type>(Op + 3)));                      \
    Op += 4;                                                                                                   \
    VO_DISPATCH;
    VO_SCRIPT_FUSED_SUMS(VO_FUSED_LET)
#undef VO_FUSED_LET

OpLetSimple:
    Simple.Write(Op, Simple.Read(Op + 1));
    Op += 2;
    VO_DISPATCH;

OpNothing:
    Op++;
    VO_DISPATCH;

OpRunsOff:
    GScriptJumpCount = Jumps;
    Stack.Code = Script + Op->CodeOffset;
    Stack.Fatalf("Function %s runs off its code", Code.Function->GetName());

OpReturn:
    GScriptJumpCount = Jumps;
    return Op;

#define VO_SCRIPT_EXPRESSION_LABEL(Name) Op##Name:
    VO_SCRIPT_EXPRESSIONS(VO_SCRIPT_EXPRESSION_LABEL)
#undef VO_SCRIPT_EXPRESSION_LABEL
    __builtin_unreachable();
#undef VO_DISPATCH
}
}

void ScriptCodeChanged()
{
    GScriptCodeIndex.Generation++;
}

FScriptCode* MakeScriptCode(UFunction* Function)
{
    TArray<FScriptCode*>& Codes = ScriptCodes();
    const int32_t Index = Function->GetIndex();
    if (!GScriptTranslation || Index < 0)
        return nullptr;
    if (Index < Codes.Num())
    {
        FScriptCode* Known = Codes(Index);
        if (Known && Known->Function == Function && Known->Generation == GScriptCodeIndex.Generation)
            return Known->Ops.Num() ? Known : nullptr;
    }
    else
    {
        Codes.AddZeroed(Index + 1 - Codes.Num());
        GScriptCodeIndex.Entries = Codes.GetData();
        GScriptCodeIndex.Num = static_cast<uint32_t>(Codes.Num());
    }
    Retire(Codes(Index));
    FScriptCode* Made = TranslateScript(Function);
    if (!Made)
    {
        // Remembered as running through the walk.
        Made = new FScriptCode;
        Made->Function = Function;
    }
    Made->Generation = GScriptCodeIndex.Generation;
    Codes(Index) = Made;
    return Made->Ops.Num() ? Made : nullptr;
}

void RunScriptCode(FScriptCode& Code, FFrame& Stack, void* Result, uint8_t* Scratch)
{
    FCodeUse Use(Code);
    FScriptRunner Runner(Code, Stack);
    const FScriptOp* Return;
    if (Code.Ops(0).Kind == EScriptOp::Return)
    {
        // A body that only returns a value (an accessor, a small helper, an empty event) has
        // no statements to loop over: entering the statement loop cost a tenth of a call.
        Return = Code.Ops.GetData();
    }
    else if (Code.UsesScratch)
    {
        FScratchGuard Guard(Scratch, SCRIPT_SCRATCH_SIZE, true);
        Return = Runner.Statements(Scratch);
    }
    else
    {
        // Nothing among the statements looks at the scratch in use.
        Return = Runner.Statements(Scratch);
    }
    if ((Return + 1)->Kind == EScriptOp::Empty)
        return;
    // The return value is evaluated for the caller, in the caller's scratch.
    Stack.Code = Code.Function->Script.GetData() + Return->CodeOffset + 1;
    if (Result)
    {
        Runner.Value(Return + 1, Result);
        return;
    }
    // A return value nobody asked for lands in the scratch.
    appMemset(Scratch, 0, 16);
    FScratchGuard Guard(Scratch, SCRIPT_SCRATCH_SIZE, true);
    UProperty* Discarded = Code.ReturnParm && Code.ReturnParm->ElementSize <= SCRIPT_SCRATCH_SIZE ? Code.ReturnParm
                                                                                                 : nullptr;
    if (Discarded)
        appMemset(Scratch, 0, Discarded->ElementSize);
    Runner.Eval(Return + 1, Scratch);
    if (Discarded)
        Discarded->DestroyValue(Scratch);
}
