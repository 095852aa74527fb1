// The internal form of a function's code: its stored bytecode translated once, beside it,
// into operations with their operands resolved (a local's offset and copy width, a jump's
// target operation, a called function's parameter offsets), run by one dispatch loop.
//
// The stored bytecode stays what it is: its length, its offsets and its object operands for
// the collector. Translation reads it with the operand rules of the package form and refuses
// any function whose code it cannot follow statically (a switch, a stop, a label table, an
// iterator, a jump into an expression, damaged code); such a function runs through the token
// walk, which reports whatever is wrong with it exactly as before. Any expression that has no
// operation of its own runs as its stored tokens through `GNatives`, with the frame's Code at
// the token, so natives of every package keep working unchanged and report the same offsets.
//
// Translations are made on a function's first call and kept in a table of the interpreter,
// indexed by the function's object index. Linking, binding, loading or destroying any
// structure, and a collection that frees objects, make every translation stale; a stale one
// is made again on the next call, and freed once no call runs it any more.
#pragma once

#include "VoScriptPrivate.h"

// X(Name) for every expression operation of the internal form.
#define VO_SCRIPT_EXPRESSIONS(X)                                                                               \
    /* An expression as stored tokens, stepped through GNatives at its code offset. */                        \
    X(Walk)                                                                                                    \
    /* Variables of the frame's locals (Local) and of its object (Member, Count 1): Value is the offset. */  \
    X(Local1) X(Local4) X(Local8) X(LocalString) X(LocalCopy)                                                  \
    X(Member1) X(Member4) X(Member8) X(MemberString) X(MemberCopy)                                             \
    /* Constants: Value holds the bits. */                                                                     \
    X(Const1) X(Const4) X(Self) X(NoObject)                                                                    \
    /* No value: a return of nothing. */                                                                       \
    X(Empty)                                                                                                   \
    /* Natives of the base object class with their operands translated. */                                     \
    X(AddInt) X(SubtractInt) X(MultiplyInt) X(AndInt) X(OrInt) X(XorInt)                                      \
    X(LessInt) X(LessEqualInt) X(GreaterInt) X(GreaterEqualInt) X(EqualInt) X(NotEqualInt)                    \
    X(AddFloat) X(SubtractFloat) X(MultiplyFloat)                                                              \
    X(LessFloat) X(LessEqualFloat) X(GreaterFloat) X(GreaterEqualFloat) X(EqualFloat) X(NotEqualFloat)        \
    X(NotBool) X(BoolToInt) X(ByteToInt) X(IntToBool) X(IntToFloat)                                            \
    /* In-place int operators: Value is the variable's offset, Count 1 for a member. */                       \
    X(AddEqualInt) X(SubtractEqualInt) X(PreIncrementInt) X(PreDecrementInt)                                   \
    /* String natives: operands that are string variables are read in place. */                               \
    X(ConcatString) X(AtString) X(EqualString) X(NotEqualString) X(LessString) X(GreaterString)               \
    X(LessEqualString) X(GreaterEqualString) X(ComplementEqualString)                                          \
    /* A final call of a plain script function: Pointer, Count arguments from Value in Parms. */              \
    X(Call)

// X(Name) for every statement: an expression whose value is discarded, an assignment to a
// variable (Value its offset, Count 1 for a member), jumps to the statement at operation Value,
// the return with its value, a nothing, and the end that the code must not run into.
#define VO_SCRIPT_STATEMENTS(X) X(Statement) X(Let) X(Jump) X(JumpIfNot) X(Return) X(Nothing) X(RunsOff)

// X(Name, Operator) for the int comparisons, and X(Name, Type, Operator) for the int and float
// arithmetic, by their expression operation, that a statement takes in itself when both
// operands are simple (a 4-byte variable or a constant).
#define VO_SCRIPT_FUSED_COMPARES(X)                                                                            \
    X(LessInt, <) X(LessEqualInt, <=) X(GreaterInt, >) X(GreaterEqualInt, >=) X(EqualInt, ==) X(NotEqualInt, !=)
#define VO_SCRIPT_FUSED_SUMS(X)                                                                                \
    X(AddInt, int32_t, +) X(SubtractInt, int32_t, -) X(MultiplyInt, int32_t, *)                               \
    X(AddFloat, float, +) X(SubtractFloat, float, -) X(MultiplyFloat, float, *)

// Statements fused with their expression: a JumpIfNot on such a comparison, a Let of such
// arithmetic, and a Let of a simple operand itself (LetSimple). A loop's head and its step are these,
// as is an event that stores its parameter, and dispatching their operands one by one was most
// of a tight loop's time. The expression's operations stay in place after the statement, so
// offsets, jump targets and operands read exactly as before; the statement reads its operands
// itself and goes on after them.
// A Jump to such a fused JumpIfNot (the back edge of a loop) goes on into it without a
// dispatch of its own (JumpToJumpIfNot...): it counts its jump, then the JumpIfNot counts its.
#define VO_SCRIPT_FUSED(X)                                                                                     \
    X(JumpIfNotLessInt) X(JumpIfNotLessEqualInt) X(JumpIfNotGreaterInt) X(JumpIfNotGreaterEqualInt)           \
    X(JumpIfNotEqualInt) X(JumpIfNotNotEqualInt) X(LetAddInt) X(LetSubtractInt) X(LetMultiplyInt)             \
    X(LetAddFloat) X(LetSubtractFloat) X(LetMultiplyFloat) X(LetSimple)                                        \
    X(JumpToJumpIfNotLessInt) X(JumpToJumpIfNotLessEqualInt) X(JumpToJumpIfNotGreaterInt)                      \
    X(JumpToJumpIfNotGreaterEqualInt) X(JumpToJumpIfNotEqualInt) X(JumpToJumpIfNotNotEqualInt)

#define VO_SCRIPT_OPS(X) VO_SCRIPT_EXPRESSIONS(X) VO_SCRIPT_STATEMENTS(X) VO_SCRIPT_FUSED(X)

enum class EScriptOp : uint8_t
{
#define VO_SCRIPT_OP_ENUM(Name) Name,
    VO_SCRIPT_OPS(VO_SCRIPT_OP_ENUM)
#undef VO_SCRIPT_OP_ENUM
    Count
};

// One operation; an expression's operands follow it in order, each with its own operands.
struct FScriptOp
{
    EScriptOp Kind;
    uint8_t Count;      // arguments of a call; 1 when a variable (or an in-place operator's) is a member
    uint16_t Callee;    // a call's: its entry in the code's Callees (NO_CALLEE_ENTRY: none)
    int32_t CodeOffset; // the stored token's offset
    int32_t Value;      // a variable's offset, a constant, a jump's target operation, a call's first parameter
    int32_t Next;       // a call's: the operation after its arguments
    void* Pointer;      // the property of a copy, the function of a call, a jump's target operation
};

inline constexpr uint16_t NO_CALLEE_ENTRY = 0xFFFF;

// The translated code of one function.
struct FScriptCode
{
    UFunction* Function = nullptr;
    uint32_t Generation = 0;
    TArray<FScriptOp> Ops;
    TArray<int32_t> Parms; // parameter offsets of the calls, Value of a call indexes here
    // The translation of each call's callee, found at the call's first run: all translations
    // go stale together, so one found while this code is current stays current with it.
    TArray<FScriptCode*> Callees;
    UProperty* ReturnParm = nullptr;
    bool UsesScratch = false; // stored tokens or calls run among the statements, which may consult the scratch
    bool IsProbe = false;  // the function's name is a probe event
    int32_t Runs = 0;      // calls running this code now
    bool Retired = false;  // stale: freed when the last run ends
};

// Whether functions run through their internal form (the default) or the token walk; tests
// compare the two.
extern bool GScriptTranslation;

// Makes every translation stale: the code, layout or binding of some structure changed.
void ScriptCodeChanged();

// The table of translations by function object index, as every call's lookup reads it: its
// entries, their count, and the generation that current translations carry. Plain data in
// one place: the lookup was a chain of loads through the table's own object.
struct FScriptCodeIndex
{
    FScriptCode* const* Entries = nullptr;
    uint32_t Num = 0;
    uint32_t Generation = 1;
};
extern FScriptCodeIndex GScriptCodeIndex;

// FindScriptCode for a function whose current translation is not in the table yet.
FScriptCode* MakeScriptCode(UFunction* Function);

// The current translation of Function, made now if there is none; null when it runs through
// the token walk.
inline FScriptCode* FindScriptCode(UFunction* Function)
{
    const auto Index = static_cast<uint32_t>(Function->GetIndex());
    if (Index < GScriptCodeIndex.Num && GScriptTranslation)
    {
        FScriptCode* Known = GScriptCodeIndex.Entries[Index];
        if (Known && Known->Function == Function && Known->Generation == GScriptCodeIndex.Generation)
            return Known->Ops.Num() ? Known : nullptr;
    }
    return MakeScriptCode(Function);
}

// The translation of Function, or null when its code cannot be translated.
FScriptCode* TranslateScript(UFunction* Function);

// Runs the body of Stack's function in Context under the rules of every script call (probe
// events, singular functions, the call depth): from Code, its translation, or through the
// token walk when Code is null.
void RunScriptBody(UObject* Context, FFrame& Stack, void* Result, FScriptCode* Code);

// Runs the translated body of a function in Stack (a frame of Code's function) and its
// return value into Result, as the token walk's statement loop does.
void RunScriptCode(FScriptCode& Code, FFrame& Stack, void* Result, uint8_t* Scratch);
