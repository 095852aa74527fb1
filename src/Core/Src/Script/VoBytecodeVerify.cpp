// The bytecode verifier's walk (see VoBytecodeVerify.h).
//
// The code is read statement by statement from its start to its end, as the statement loops
// read it, and every expression with the operands the token table gives it. Each expression
// yields a type and, when it addresses a variable (it leaves GPropertyAddress behind), that
// variable's property. A token's operands must be of the types its handler reads; an
// assignment's or out operand's variable of exactly the value's type; code offsets (jumps,
// cases, label tables, loop ends) must land on statements that the walk verified, so that no
// jump reaches bytes that were read as operands.
#include <cstdarg>
#include <utility>
#include <vector>

#include "Object/VoObjPrivate.h"
#include "VoBytecodeVerify.h"
#include "VoNativeSignature.h"

namespace
{
UClass* OwnerClass(UStruct* Struct)
{
    for (UObject* Outer = Struct; Outer; Outer = Outer->GetOuter())
    {
        if (auto* Class = Cast<UClass>(Outer))
            return Class;
    }
    return UObject::StaticClass();
}

// A function visible by name in a state or class (its own and its supers').
UFunction* FindVisibleFunction(UStruct* Scope, FName Name)
{
    auto* State = Cast<UState>(Scope);
    return State ? FindFunctionInHash(State, Name) : nullptr;
}

bool IsConstantToken(uint8_t Token)
{
    return (Token >= EX_IntConst && Token <= EX_False) || Token == EX_NoObject || Token == EX_IntConstByte ||
           Token == EX_UnicodeStringConst || Token == EX_Nothing;
}

// A conversion token's source and target kinds.
struct FConversion
{
    EValueKind From;
    EValueKind To;
};

bool FindConversion(uint8_t Token, FConversion& Out)
{
    using K = EValueKind;
    static const FConversion Table[EX_MaxConversion - EX_MinConversion] = {
        {K::Rotator, K::Vector}, {K::Byte, K::Int},      {K::Byte, K::Bool},       {K::Byte, K::Float},
        {K::Int, K::Byte},       {K::Int, K::Bool},      {K::Int, K::Float},       {K::Bool, K::Byte},
        {K::Bool, K::Int},       {K::Bool, K::Float},    {K::Float, K::Byte},      {K::Float, K::Int},
        {K::Float, K::Bool},     {K::Void, K::Void},     {K::Object, K::Bool},     {K::Name, K::Bool},
        {K::String, K::Byte},    {K::String, K::Int},    {K::String, K::Bool},     {K::String, K::Float},
        {K::String, K::Vector},  {K::String, K::Rotator}, {K::Vector, K::Bool},    {K::Vector, K::Rotator},
        {K::Rotator, K::Bool},   {K::Byte, K::String},   {K::Int, K::String},      {K::Bool, K::String},
        {K::Float, K::String},   {K::Object, K::String}, {K::Name, K::String},     {K::Vector, K::String},
        {K::Rotator, K::String},
    };
    const int32_t Index = Token - EX_MinConversion;
    if (Index < 0 || Index >= static_cast<int32_t>(sizeof(Table) / sizeof(Table[0])) || Table[Index].From == K::Void)
        return false;
    Out = Table[Index];
    return true;
}

// What an expression yields: its type, and the property of the variable it addresses.
struct FExpr
{
    FValueType Type;
    UProperty* Variable = nullptr;
    uint8_t Token = 0;
    int32_t At = 0;         // where the expression starts
    bool FromCall = false;  // the value is a call's, which the call's own rules release
    bool Iterator = false;  // the value is an iterator native's call
};

struct FRefusal
{
};

// A place in the code that a jump, case, label or loop names, checked once every statement is known.
struct FTarget
{
    int32_t Offset;
    int32_t From;    // the token that names it
    uint8_t Token;   // the statement token it must be (0: any statement)
};

// The value a Case at an offset must compare with: its switch's.
struct FCaseExpect
{
    int32_t Offset;
    FValueType Type;
};

class FVerifier
{
public:
    FVerifier(UStruct* InStruct, FString& InReason, int32_t& InOffset)
        : Struct(InStruct)
        , Function(Cast<UFunction>(InStruct))
        , Frame(OwnerClass(InStruct))
        , Code(InStruct->Script.GetData())
        , Size(InStruct->Script.Num())
        , Reason(InReason)
        , Offset(InOffset)
    {
    }

    bool Run()
    {
        try
        {
            CheckFrame();
            Statements.AddZeroed(Size + 1);
            Conditions.AddZeroed(Size + 1);
            MarkConditions();
            while (Pos < Size)
                Statement();
            CheckEnd();
            CheckTargets();
            CheckConditions();
            return true;
        }
        catch (const FRefusal&)
        {
            return false;
        }
    }

    // The offsets where a saved state frame may resume the walked code: the statements that a
    // jump may reach, and no replication condition (never a statement of state code).
    std::vector<bool> ResumePoints() const
    {
        std::vector<bool> Points(Size);
        for (int32_t At = 0; At < Size; At++)
            Points[At] = Statements(At) && !Conditions(At) && Code[At] != EX_LabelTable;
        return Points;
    }

private:
    [[noreturn]] void Refuse(const char* Fmt, ...) VO_PRINTF(2, 3)
    {
        char Text[1024];
        va_list Args;
        va_start(Args, Fmt);
        appFormatArgs(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        Reason = Text;
        Offset = TokenAt;
        throw FRefusal();
    }

    void Need(int32_t Count)
    {
        if (Count > Size - Pos)
            Refuse("token %02X runs past the end of the code", Code[TokenAt]);
    }
    uint8_t Byte()
    {
        Need(1);
        return Code[Pos++];
    }
    uint16_t Word()
    {
        Need(2);
        uint16_t Value;
        appMemcpy(&Value, Code + Pos, 2);
        Pos += 2;
        return Value;
    }
    int32_t Int()
    {
        Need(4);
        int32_t Value;
        appMemcpy(&Value, Code + Pos, 4);
        Pos += 4;
        return Value;
    }
    UObject* Object()
    {
        const int32_t Index = Int();
        return Index >= 0 && Index < GObjObjects.Num() ? GObjObjects(Index) : nullptr;
    }
    UProperty* PropertyOperand()
    {
        auto* Property = Cast<UProperty>(Object());
        if (!Property)
            Refuse("token %02X names no property", Code[TokenAt]);
        return Property;
    }

    void CheckFrame();
    void MarkConditions();
    void CheckEnd();
    void CheckTargets();
    void CheckConditions();
    void Statement();
    void Target(int32_t At, uint8_t Token) { Targets.AddItem(FTarget{At, TokenAt, Token}); }
    FExpr Expression(UClass* Context);
    FExpr Variable(uint8_t Token, UClass* Context);
    FExpr Member(uint8_t Token, UClass* Context, bool Discarded);
    FExpr Call(const FSignature& Signature, const char* What);
    FExpr Native(int32_t Number);
    FExpr CallRegistered(const FNativeSignature& Entry, const char* What);
    FExpr CallFunction(UFunction* Callee);
    FExpr Conversion(uint8_t Token);
    FExpr MemberOf(UClass* Context, bool Discarded);
    void Expect(const FExpr& Value, const FValueType& Type, EValueUse Use, const char* What);
    void Text(int32_t Unit);
    bool IsNativeParameterRead(uint8_t Token) const
    {
        return Token == EX_NativeParm && Function && (Function->FunctionFlags & FUNC_Native);
    }

    UStruct* Struct;
    UFunction* Function; // null for state code
    UClass* Frame;       // the class of the frame's object
    const uint8_t* Code;
    int32_t Size;
    FString& Reason;
    int32_t& Offset;
    int32_t Pos = 0;
    int32_t TokenAt = 0;
    int32_t Depth = 0;
    int32_t IteratorCall = -1; // where the call of the iterator statement being read starts
    // The next expression runs with no result (an assignment's variable, an array operand):
    // a context's member through None then zeroes nothing, whatever its size byte says.
    bool NoResult = false;
    uint8_t LastStatement = EX_Nothing; // the last statement that is no padding
    bool EndsInCondition = false;       // the code ends in a replication condition, never stepped into
    TArray<uint8_t> Statements; // 1 at each verified statement's offset
    TArray<uint8_t> Conditions; // 1 where a replication condition of the class starts
    struct FCondition
    {
        int32_t At;
        UField* Field;
    };
    TArray<FCondition> ConditionFields;
    TArray<FTarget> Targets;
    TArray<FCaseExpect> Cases;
};

// The parameters and locals lie inside the frame, the parameters first.
void FVerifier::CheckFrame()
{
    if (!Function)
        return;
    bool InParms = true;
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        auto* Property = Cast<UProperty>(Field);
        if (!Property)
            continue;
        const int32_t End = Property->Offset + Property->ArrayDim * Property->ElementSize;
        if (Property->Offset < 0 || End > Function->GetPropertiesSize())
            Refuse("%s lies outside the function's %i-byte frame", Property->GetName(), Function->GetPropertiesSize());
        const bool IsParm = Property->PropertyFlags & CPF_Parm;
        if (IsParm && !InParms)
            Refuse("parameter %s follows a local", Property->GetName());
        InParms &= IsParm;
    }
    UProperty* Return = FindReturnParm(Function);
    const int32_t ReturnOffset = Return ? Return->Offset : NO_OFFSET16;
    if (Function->ReturnValueOffset != ReturnOffset || Function->ParmsSize > Function->GetPropertiesSize())
        Refuse("the function's parameter figures disagree with its parameters");
}

// A class's code holds the replication conditions of its replicated properties and functions
// among its state code: each is a bool expression evaluated on an object of the class. A call
// goes by the condition of the function's first version, so an override's offset is never read.
void FVerifier::MarkConditions()
{
    auto* Class = Cast<UClass>(Struct);
    if (!Class)
        return;
    auto Mark = [this](UField* Field) {
        auto* Property = Cast<UProperty>(Field);
        auto* Replicated = Cast<UFunction>(Field);
        int32_t At = -1;
        if (Property && (Property->PropertyFlags & CPF_Net))
            At = Property->RepOffset;
        else if (Replicated && (Replicated->FunctionFlags & FUNC_Net) && !Replicated->SuperField)
            At = Replicated->RepOffset;
        if (At < 0)
            return;
        if (At >= Size)
            Refuse("the replication condition of %s lies outside the code", Field->GetName());
        Conditions(At) = 1;
        ConditionFields.AddItem(FCondition{At, Field});
    };
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        Mark(Field);
        if (auto* State = Cast<UState>(Field))
        {
            for (UField* Inner = State->Children; Inner; Inner = Inner->Next)
                Mark(Inner);
        }
    }
}

// Control never runs past the code: a function ends in a return or a jump, state code in a
// stop, a jump or its label table.
void FVerifier::CheckEnd()
{
    // State code runs only from its labels: code without a label table never runs as statements.
    auto* State = Cast<UState>(Struct);
    if (Size == 0 || (State && State->LabelTableOffset == NO_OFFSET16))
        return;
    TokenAt = Size;
    const bool Ends = LastStatement == EX_Return || LastStatement == EX_Jump || EndsInCondition ||
                      (!Function && (LastStatement == EX_Stop || LastStatement == EX_LabelTable));
    if (!Ends)
        Refuse("the last statement runs past the end of the code");
    if (State)
    {
        const int32_t Table = State->LabelTableOffset - 1;
        if (Table < 0 || Table >= Size || !Statements(Table) || Code[Table] != EX_LabelTable)
            Refuse("the label table offset %i names no label table", State->LabelTableOffset);
    }
}

// The network evaluates each condition where it starts: the walk must have met it there as a
// statement, and so typed it as a truth value; one inside another's operands was never walked.
void FVerifier::CheckConditions()
{
    for (int32_t i = 0; i < ConditionFields.Num(); i++)
    {
        const FCondition& Condition = ConditionFields(i);
        TokenAt = Condition.At;
        if (!Statements(Condition.At))
            Refuse("the replication condition of %s at %i starts no statement of the code",
                   Condition.Field->GetName(), Condition.At);
    }
}

void FVerifier::CheckTargets()
{
    for (int32_t i = 0; i < Targets.Num(); i++)
    {
        const FTarget& Target = Targets(i);
        TokenAt = Target.From;
        if (Target.Offset < 0 || Target.Offset >= Size || !Statements(Target.Offset) ||
            Code[Target.Offset] == EX_LabelTable)
            Refuse("code offset %i is no statement of the code", Target.Offset);
        if (Target.Token && Code[Target.Offset] != Target.Token)
            Refuse("code offset %i is no %s", Target.Offset, Target.Token == EX_Case ? "case" : "loop end");
    }
    for (int32_t i = 0; i < Cases.Num(); i++)
    {
        TokenAt = Cases(i).Offset;
        Refuse("case at %i belongs to no switch", Cases(i).Offset);
    }
}

void FVerifier::Expect(const FExpr& Value, const FValueType& Type, EValueUse Use, const char* What)
{
    if (!ValueFits(Value.Type, Type, Use))
    {
        TokenAt = Value.At;
        Refuse("%s is %s, not %s", What, *DescribeValueType(Value.Type), *DescribeValueType(Type));
    }
}

void FVerifier::Statement()
{
    TokenAt = Pos;
    Statements(Pos) = 1;
    if (Conditions(Pos))
    {
        // The network reads the condition as a 32-bit truth value, which an int is as well.
        const FExpr Condition = Expression(Frame);
        if (!ValueFits(Condition.Type, {EValueKind::Int}, EValueUse::Operand))
            Expect(Condition, {EValueKind::Bool}, EValueUse::Operand, "the replication condition");
        EndsInCondition = true;
        return;
    }
    EndsInCondition = false;
    const uint8_t Token = Code[Pos++];
    switch (Token)
    {
    case EX_Return:
    {
        if (!Function)
            Refuse("a return in state code");
        const FExpr Value = Expression(Frame);
        UProperty* Return = FindReturnParm(Function);
        if (Value.Type.Kind != EValueKind::Void)
        {
            if (!Return)
                Refuse("a value returned from a function without a return value");
            Expect(Value, PropertyValueType(Return), EValueUse::Operand, "the return value");
        }
        break;
    }
    case EX_Jump:
        Target(Word(), 0);
        break;
    case EX_JumpIfNot:
        Target(Word(), 0);
        Expect(Expression(Frame), {EValueKind::Bool}, EValueUse::Operand, "the condition");
        break;
    case EX_Assert:
        Word();
        Expect(Expression(Frame), {EValueKind::Bool}, EValueUse::Operand, "the assertion");
        break;
    case EX_Stop:
        if (Function)
            Refuse("a stop in a function");
        break;
    case EX_Nothing:
    case EX_ForEachNext:
    case EX_ForEachExit:
        break;
    case EX_Switch:
    {
        const uint8_t CompareSize = Byte();
        const FExpr Value = Expression(Frame);
        const int32_t ValueSize = ValueTypeSize(Value.Type);
        if (Value.Type.Kind == EValueKind::Void || ValueSize > SCRIPT_SCRATCH_SIZE)
            Refuse("switch on %s", *DescribeValueType(Value.Type));
        if ((CompareSize == 0) != (Value.Type.Kind == EValueKind::String) || CompareSize > ValueSize ||
            (CompareSize && OwnsMemory(Value.Type)))
            Refuse("switch compares %i bytes of %s", CompareSize, *DescribeValueType(Value.Type));
        Cases.AddItem(FCaseExpect{Pos, Value.Type});
        Target(Pos, EX_Case);
        break;
    }
    case EX_Case:
    {
        int32_t Expected = -1;
        for (int32_t i = 0; i < Cases.Num() && Expected < 0; i++)
            Expected = Cases(i).Offset == TokenAt ? i : -1;
        if (Expected < 0)
            Refuse("case outside a switch");
        const FValueType Type = Cases(Expected).Type;
        Cases.Remove(Expected);
        const int32_t CaseAt = TokenAt;
        const uint16_t Next = Word();
        if (Next != 0xFFFF)
        {
            Expect(Expression(Frame), Type, EValueUse::Operand, "the case value");
            if (Next < Pos)
            {
                TokenAt = CaseAt;
                Refuse("the next case at %i lies %s this one", Next, Next <= CaseAt ? "before" : "within");
            }
            Cases.AddItem(FCaseExpect{Next, Type});
            Target(Next, EX_Case);
        }
        break;
    }
    case EX_LabelTable:
    {
        if (Function || (Pos & 3))
            Refuse("a label table outside state code");
        if (LastStatement != EX_Stop && LastStatement != EX_Jump && LastStatement != EX_Return &&
            LastStatement != EX_LabelTable)
            Refuse("code runs into the label table");
        // The padding before the table runs into it: nothing may jump there.
        for (int32_t At = TokenAt - 1; At >= 0 && Statements(At) && Code[At] == EX_Nothing; At--)
            Statements(At) = 0;
        for (;;)
        {
            const int32_t Name = Int();
            const int32_t At = Int();
            if (Name == NAME_None)
                break;
            Target(At, 0);
        }
        break;
    }
    case EX_Iterator:
    {
        IteratorCall = Pos;
        const FExpr Call = Expression(Frame);
        IteratorCall = -1;
        if (!Call.Iterator)
        {
            TokenAt = Call.At;
            Refuse("a ForEach statement over token %02X, which is no iterator native", Call.Token);
        }
        Target(Word(), EX_ForEachExit);
        break;
    }
    case EX_Let:
    {
        NoResult = true;
        const FExpr Variable = Expression(Frame);
        if (!Variable.Variable)
            Refuse("an assignment to an expression that is no variable");
        if (Variable.Type.Kind == EValueKind::Bool)
            Refuse("an assignment to bool variable %s that is no LetBool", Variable.Variable->GetName());
        Expect(Expression(Frame), Variable.Type, EValueUse::Assign, "the value assigned");
        break;
    }
    case EX_LetBool:
    {
        NoResult = true;
        const FExpr Variable = Expression(Frame);
        // The bit is set in the word the variable addresses, under the mask of its property.
        if (!Cast<UBoolProperty>(Variable.Variable) || Variable.Type.Kind != EValueKind::Bool)
            Refuse("a bool assignment to %s", *DescribeValueType(Variable.Type));
        Expect(Expression(Frame), {EValueKind::Bool}, EValueUse::Operand, "the value assigned");
        break;
    }
    default:
    {
        Pos = TokenAt;
        const FExpr Value = Expression(Frame);
        if (ValueTypeSize(Value.Type) > SCRIPT_SCRATCH_SIZE)
            Refuse("a statement's value of %i bytes", ValueTypeSize(Value.Type));
        // The scratch releases only what a call left there; a compiler emits no other
        // statement whose value owns memory ("has no effect"). A native's code is no run of
        // statements: its parameter reads hand each value to the native, which owns its copy.
        if (OwnsMemory(Value.Type) && !Value.FromCall && !IsNativeParameterRead(Token))
            Refuse("a statement's %s that nothing releases", *DescribeValueType(Value.Type));
        break;
    }
    }
    if (Token != EX_Nothing)
        LastStatement = Token;
}

FExpr FVerifier::Expression(UClass* Context)
{
    if (++Depth > SCRIPT_MAX_TOKEN_DEPTH)
        Refuse("expressions nest deeper than %i", SCRIPT_MAX_TOKEN_DEPTH);
    Need(1);
    TokenAt = Pos;
    const int32_t Start = Pos;
    const uint8_t Token = Code[Pos++];
    const bool Discarded = std::exchange(NoResult, false);
    FExpr Result;
    if (Token >= EX_ExtendedNative && Token < EX_FirstNative)
    {
        const int32_t Number = (Token - EX_ExtendedNative) * 256 + Byte();
        if (Number < EX_FirstNative)
            Refuse("token %02X through an extended call", Number);
        Result = Native(Number);
    }
    else if (Token >= EX_FirstNative)
        Result = Native(Token);
    else if (Token >= EX_MinConversion)
        Result = Conversion(Token);
    else
    {
        switch (Token)
        {
        case EX_LocalVariable:
        case EX_InstanceVariable:
        case EX_DefaultVariable:
            Result = Variable(Token, Context);
            break;
        case EX_BoolVariable:
        case EX_ArrayElement:
        case EX_DynArrayElement:
        case EX_StructMember:
        case EX_Context:
        case EX_ClassContext:
            Result = Member(Token, Context, Discarded);
            break;
        case EX_IntConst:
            Int();
            Result.Type = {EValueKind::Int};
            break;
        case EX_FloatConst:
            Int();
            Result.Type = {EValueKind::Float};
            break;
        case EX_IntConstByte:
            Byte();
            Result.Type = {EValueKind::Int};
            break;
        case EX_IntZero:
        case EX_IntOne:
            Result.Type = {EValueKind::Int};
            break;
        case EX_ByteConst:
            Byte();
            Result.Type = {EValueKind::Byte};
            break;
        case EX_True:
        case EX_False:
            Result.Type = {EValueKind::Bool};
            break;
        case EX_NameConst:
            Int();
            Result.Type = {EValueKind::Name};
            break;
        case EX_StringConst:
            Text(1);
            Result.Type = {EValueKind::String};
            break;
        case EX_UnicodeStringConst:
            Text(2);
            Result.Type = {EValueKind::String};
            break;
        case EX_VectorConst:
        case EX_RotationConst:
            Need(12);
            Pos += 12;
            Result.Type = {Token == EX_VectorConst ? EValueKind::Vector : EValueKind::Rotator};
            break;
        case EX_ObjectConst:
        {
            UObject* Value = Object();
            if (!Value)
                Result.Type = {EValueKind::None};
            else if (auto* Class = Cast<UClass>(Value))
                Result.Type = {EValueKind::Class, Class};
            else
                Result.Type = {EValueKind::Object, Value->GetClass()};
            break;
        }
        case EX_NoObject:
            Result.Type = {EValueKind::None};
            break;
        case EX_Self:
            Result.Type = {EValueKind::Object, Context};
            break;
        case EX_Nothing:
            break;
        case EX_NativeParm:
        {
            UProperty* Parm = PropertyOperand();
            if (!Function || Parm->GetOuter() != Function || !(Parm->PropertyFlags & CPF_Parm))
                Refuse("NativeParm names no parameter of the function");
            Result.Type = PropertyValueType(Parm);
            break;
        }
        case EX_GotoLabel:
            Expect(Expression(Frame), {EValueKind::Name}, EValueUse::Operand, "the label");
            break;
        case EX_EatString:
            Expect(Expression(Context), {EValueKind::String}, EValueUse::Operand, "the string");
            break;
        case EX_MetaCast:
        {
            auto* Class = Cast<UClass>(Object());
            const FExpr Value = Expression(Frame);
            // One class: a whole static array of them would be copied into the cast's one slot.
            if ((Value.Type.Kind != EValueKind::Class && Value.Type.Kind != EValueKind::None) || Value.Type.Dim != 1)
                Expect(Value, {EValueKind::Object, UClass::StaticClass()}, EValueUse::Operand, "the class cast");
            Result.Type = {EValueKind::Class, Class};
            break;
        }
        case EX_DynamicCast:
        {
            auto* Class = Cast<UClass>(Object());
            Expect(Expression(Frame), {EValueKind::Object, UObject::StaticClass()}, EValueUse::Operand,
                   "the object cast");
            Result.Type = {EValueKind::Object, Class};
            break;
        }
        case EX_StructCmpEq:
        case EX_StructCmpNe:
        {
            auto* Compared = Cast<UStruct>(Object());
            if (!Compared || Compared->GetPropertiesSize() > SCRIPT_MAX_LOCALS_SIZE)
                Refuse("a structure comparison names no structure");
            Expect(Expression(Context), {EValueKind::Struct, Compared}, EValueUse::Operand, "the first structure");
            Expect(Expression(Context), {EValueKind::Struct, Compared}, EValueUse::Operand, "the second structure");
            Result.Type = {EValueKind::Bool};
            break;
        }
        case EX_New:
        {
            const FValueType Parts[] = {{EValueKind::Object, UObject::StaticClass()},
                                        {EValueKind::Name},
                                        {EValueKind::Int},
                                        {EValueKind::Class, UObject::StaticClass()}};
            UObject* Class = nullptr;
            for (const FValueType& Part : Parts)
            {
                const FExpr Value = Expression(Frame);
                if (Value.Type.Kind != EValueKind::Void)
                    Expect(Value, Part, EValueUse::Operand, "an operand of new");
                if (Part.Kind == EValueKind::Class && Value.Type.Kind == EValueKind::Class)
                    Class = Value.Type.Detail;
            }
            Result.Type = {EValueKind::Object, Class};
            break;
        }
        case EX_VirtualFunction:
        case EX_GlobalFunction:
        {
            Need(4);
            int32_t Index;
            appMemcpy(&Index, Code + Pos, 4);
            Pos += 4;
            const FName Name = Index > 0 && Index < FName::GetMaxNames() && FName::GetEntry(Index)
                                   ? FName(static_cast<EName>(Index))
                                   : FName(NAME_None);
            UFunction* Callee = nullptr;
            // Code of a state calls the state's own version when the object is in it.
            if (Token == EX_VirtualFunction && Context == Frame && !Cast<UClass>(Struct))
                Callee = FindVisibleFunction(Function ? Cast<UState>(Function->GetOuter()) : Cast<UState>(Struct), Name);
            if (!Callee)
                Callee = FindVisibleFunction(Context, Name);
            if (!Callee)
                Refuse("function %s is not known in %s", *Name, Context->GetName());
            Result = CallFunction(Callee);
            break;
        }
        case EX_FinalFunction:
        {
            auto* Callee = Cast<UFunction>(Object());
            if (!Callee)
                Refuse("a final call names no function");
            if (!Context->IsChildOf(OwnerClass(Callee)))
                Refuse("function %s of %s called on %s", Callee->GetName(), OwnerClass(Callee)->GetName(),
                       Context->GetName());
            Result = CallFunction(Callee);
            break;
        }
        default:
            Refuse("unknown token %02X", Token);
        }
    }
    Result.Token = Token;
    Result.At = Start;
    Depth--;
    return Result;
}

void FVerifier::Text(int32_t Unit)
{
    for (;;)
    {
        Need(Unit);
        const bool End = Code[Pos] == 0 && (Unit == 1 || Code[Pos + 1] == 0);
        Pos += Unit;
        if (End)
            return;
    }
}

FExpr FVerifier::Variable(uint8_t Token, UClass* Context)
{
    UProperty* Property = PropertyOperand();
    if (Token == EX_LocalVariable)
    {
        if (!Function || Property->GetOuter() != Function)
            Refuse("local variable %s of another function", Property->GetName());
    }
    else
    {
        auto* Owner = Cast<UClass>(Property->GetOuter());
        if (!Owner || !Context->IsChildOf(Owner))
            Refuse("member %s of %s read in %s", Property->GetName(),
                   UObject::QualifiedNameOf(Property->GetOuter()), Context->GetName());
    }
    return FExpr{PropertyValueType(Property), Property};
}

// The context of a member: what an object or class expression names.
FExpr FVerifier::MemberOf(UClass* Context, bool Discarded)
{
    const int32_t MemberSkip = Word();
    const uint8_t ZeroSize = Byte();
    const int32_t Start = Pos;
    const int32_t ContextAt = TokenAt;
    const FExpr Member = Expression(Context);
    TokenAt = ContextAt;
    if (Pos - Start != MemberSkip)
        Refuse("the member skip of %i bytes is not the member's %i", MemberSkip, Pos - Start);
    const int32_t MemberSize = ValueTypeSize(Member.Type);
    if (Discarded)
        return Member;
    if (ZeroSize > MemberSize || (ZeroSize && ZeroSize != MemberSize && OwnsMemory(Member.Type)))
        Refuse("the member's size %i is not its value's %i", ZeroSize, MemberSize);
    return Member;
}

FExpr FVerifier::Member(uint8_t Token, UClass* Context, bool Discarded)
{
    const int32_t At = TokenAt;
    switch (Token)
    {
    case EX_BoolVariable:
    {
        const uint8_t Next = Pos < Size ? Code[Pos] : 0;
        if (Next != EX_LocalVariable && Next != EX_InstanceVariable && Next != EX_DefaultVariable &&
            Next != EX_StructMember)
            Refuse("a bool variable token without its variable");
        NoResult = true;
        const FExpr Inner = Expression(Context);
        auto* Bool = Cast<UBoolProperty>(Inner.Variable);
        if (!Bool || Bool->ArrayDim != 1)
        {
            TokenAt = At;
            Refuse("a bool variable token on %s", *DescribeValueType(Inner.Type));
        }
        return FExpr{{EValueKind::Bool}, Bool};
    }
    case EX_ArrayElement:
    case EX_DynArrayElement:
    {
        Expect(Expression(Frame), {EValueKind::Int}, EValueUse::Operand, "the index");
        NoResult = true;
        const FExpr Array = Expression(Context);
        TokenAt = At;
        if (!Array.Variable)
            Refuse("an element of an expression that is no variable");
        if (Token == EX_ArrayElement)
        {
            FValueType Element = Array.Type;
            Element.Dim = 1;
            return FExpr{Element, Array.Variable};
        }
        if (Array.Type.Kind != EValueKind::Array || Array.Type.Dim != 1)
            Refuse("a dynamic array element of %s", *DescribeValueType(Array.Type));
        UProperty* Inner = static_cast<UArrayProperty*>(Array.Type.Detail)->Inner;
        return FExpr{PropertyValueType(Inner), Inner};
    }
    case EX_StructMember:
    {
        UProperty* Property = PropertyOperand();
        UObject* Outer = Property->GetOuter();
        if (!Outer || Outer->GetClass() != UStruct::StaticClass())
            Refuse("struct member %s of no structure", Property->GetName());
        auto* Owner = static_cast<UStruct*>(Outer);
        const FExpr Value = Expression(Context);
        TokenAt = At;
        if (!ValueFits(Value.Type, {EValueKind::Struct, Owner}, EValueUse::Operand))
            Refuse("struct member %s of %s read from %s", Property->GetName(), Owner->GetName(),
                   *DescribeValueType(Value.Type));
        return FExpr{PropertyValueType(Property), Value.Variable ? Property : nullptr};
    }
    case EX_Context:
    {
        const FExpr Object = Expression(Context);
        TokenAt = At;
        // One object: the context is read into a slot of one reference.
        if ((Object.Type.Kind != EValueKind::Object && Object.Type.Kind != EValueKind::Class) || Object.Type.Dim != 1)
            Refuse("a context of %s", *DescribeValueType(Object.Type));
        UClass* Member = Object.Type.Kind == EValueKind::Class ? UClass::StaticClass()
                                                               : static_cast<UClass*>(Object.Type.Detail);
        return MemberOf(Member ? Member : UObject::StaticClass(), Discarded);
    }
    default: // EX_ClassContext
    {
        const FExpr Class = Expression(Context);
        TokenAt = At;
        if (Class.Type.Kind != EValueKind::Class || Class.Type.Dim != 1)
            Refuse("a class context of %s", *DescribeValueType(Class.Type));
        return MemberOf(Class.Type.Detail ? static_cast<UClass*>(Class.Type.Detail) : UObject::StaticClass(),
                        Discarded);
    }
    }
}

FExpr FVerifier::Conversion(uint8_t Token)
{
    FConversion Conversion;
    if (!FindConversion(Token, Conversion))
        Refuse("unknown token %02X", Token);
    const int32_t At = TokenAt;
    const FExpr Value = Expression(Frame);
    TokenAt = At;
    if (Conversion.From == EValueKind::Object)
    {
        if ((Value.Type.Kind != EValueKind::Object && Value.Type.Kind != EValueKind::Class &&
             Value.Type.Kind != EValueKind::None) ||
            Value.Type.Dim != 1)
            Refuse("conversion %02X of %s", Token, *DescribeValueType(Value.Type));
    }
    else if (!ValueFits(Value.Type, {Conversion.From}, EValueUse::Assign))
        Refuse("conversion %02X of %s, not %s", Token, *DescribeValueType(Value.Type),
               *DescribeValueType({Conversion.From}));
    return FExpr{{Conversion.To}};
}

// Whether an out object variable is of a narrower class than the handler writes, with no class
// argument to bound what it finds there: ForEach AllActors(class'Pawn', P) fills a Pawn
// variable with pawns only, ForEach AllActors(class'Actor', P) would fill it with any actor.
bool NarrowsFoundObject(const FValueType& Variable, const FValueType& Operand, const UClass* FoundClass)
{
    if (Variable.Kind != EValueKind::Object || Operand.Kind != EValueKind::Object || !Variable.Detail)
        return false;
    const auto* VariableClass = static_cast<const UClass*>(Variable.Detail);
    const auto* Written = static_cast<const UClass*>(Operand.Detail);
    return !(Written && Written->IsChildOf(VariableClass)) && !(FoundClass && FoundClass->IsChildOf(VariableClass));
}

// The arguments of a call up to its end token: each of the type of its operand, an out
// operand a variable of exactly its type (or a constant, which addresses none). An argument
// may be left out (the end token read as an argument): the operand keeps its preset value.
FExpr FVerifier::Call(const FSignature& Signature, const char* What)
{
    const int32_t At = TokenAt;
    if (Signature.EngineOnly)
        Refuse("%s is run by the engine only, never called by script", What);
    if (Signature.Iterator && At != IteratorCall)
        Refuse("iterator %s called outside a ForEach statement", What);
    FValueType Value = Signature.Value;
    // The class the first class argument's static type names: what the handler makes or finds
    // is of it.
    const UClass* FoundClass = nullptr;
    bool ClassSeen = false;
    for (int32_t i = 0; i < Signature.Operands.Num(); i++)
    {
        // The skip marker follows the operand before it at its place: neither may be left out.
        if (Pos < Size && Code[Pos] == EX_EndFunctionParms)
        {
            if (i > Signature.SkipBefore)
                break;
            TokenAt = Pos;
            Refuse("operand %i of %s is left out before its skip", i + 1, What);
        }
        int32_t SkipFrom = -1, Skip = 0;
        if (i == Signature.SkipBefore)
        {
            TokenAt = Pos;
            if (Byte() != EX_Skip)
                Refuse("%s without its skip", What);
            Skip = Word();
            SkipFrom = Pos;
        }
        const FExpr Argument = Expression(Frame);
        const FValueType& Operand = Signature.Operands(i);
        if (!ClassSeen && Operand.Kind == EValueKind::Class)
        {
            ClassSeen = true;
            if (Argument.Type.Kind == EValueKind::Class)
                FoundClass = static_cast<const UClass*>(Argument.Type.Detail);
            if (Signature.Coerced && FoundClass &&
                FoundClass->IsChildOf(static_cast<const UClass*>(Signature.Value.Detail)))
                Value.Detail = Argument.Type.Detail;
        }
        // Nothing writes nothing: the operand keeps its preset value, as when it is left out.
        if (Argument.Token == EX_Nothing)
            continue;
        char Text[256];
        appSprintf(Text, "operand %i of %s", i + 1, What);
        if (Signature.Out(i))
        {
            const bool Either = ValueFits(Argument.Type, Operand, EValueUse::Assign) ||
                                ValueFits(Operand, Argument.Type, EValueUse::Assign);
            const bool Both = ValueFits(Argument.Type, Operand, EValueUse::Assign) &&
                              ValueFits(Operand, Argument.Type, EValueUse::Assign);
            TokenAt = Argument.At;
            if (!(Signature.ScriptBody ? Both : Either) || (!Argument.Variable && !IsConstantToken(Argument.Token)))
                Refuse("out %s is %s%s, not a variable of %s", Text, *DescribeValueType(Argument.Type),
                       Argument.Variable ? "" : " (no variable)", *DescribeValueType(Operand));
            if (NarrowsFoundObject(Argument.Type, Operand, FoundClass))
                Refuse("out %s is a variable of %s, which the class argument does not bound", Text,
                       *DescribeValueType(Argument.Type));
        }
        else
            Expect(Argument, Operand, EValueUse::Operand, Text);
        if (SkipFrom >= 0 && (Pos >= Size || Code[Pos] != EX_EndFunctionParms || Skip != Pos + 1 - SkipFrom))
            Refuse("the skip of %s is not its last operand's", What);
    }
    TokenAt = At;
    if (Pos >= Size || Code[Pos] != EX_EndFunctionParms)
        Refuse("%s has more arguments than its %i operands", What, Signature.Operands.Num());
    Pos++;
    FExpr Result{Value};
    Result.FromCall = true;
    Result.Iterator = Signature.Iterator;
    return Result;
}

// A registered native is typed by its entry alone; a class made in memory (a test's) types
// the natives it registers itself by their declarations.
FExpr FVerifier::Native(int32_t Number)
{
    char What[64];
    appSprintf(What, "native %i", Number);
    // A callee's number is its package's: the load binds the callee after its callers are verified.
    if (Number < 0 || Number >= EX_Max)
        Refuse("native %i lies past the %i natives", Number, int32_t(EX_Max));
    if (const FNativeSignature* Entry = FindNativeSignature(Number))
        return CallRegistered(*Entry, What);
    if (UFunction* Declaration = InMemoryNativeDeclaration(Number))
        return Call(DeclaredSignature(Declaration, false), What);
    if (GNatives[Number] == &UndefinedNative)
        Refuse("native %i is not registered", Number);
    Refuse("native %i has no registered signature", Number);
}

FExpr FVerifier::CallRegistered(const FNativeSignature& Entry, const char* What)
{
    char Named[256];
    appSprintf(Named, "%s (%s.%s)", What, Entry.Class, Entry.Name);
    FString Missing;
    const FSignature* Signature = RegisteredSignature(Entry, Missing);
    if (!Signature)
        Refuse("%s", *Missing);
    return Call(*Signature, Entry.Number >= 0 ? Named : What);
}

FExpr FVerifier::CallFunction(UFunction* Callee)
{
    char What[256];
    appSprintf(What, "%s", Callee->GetName());
    if (Callee->iNative || ((Callee->FunctionFlags & FUNC_Native) && IsCompiledIn(Callee)))
    {
        if (const FNativeSignature* Entry = NativeEntryOf(Callee))
            return CallRegistered(*Entry, What);
        if (Callee->iNative && !IsCompiledIn(Callee))
            return Native(Callee->iNative);
        Refuse("native %s of %s has no registered signature", Callee->GetName(), OwnerClass(Callee)->GetName());
    }
    // A package's own class has no natives; one made in memory (a test's) binds its own.
    if ((Callee->FunctionFlags & FUNC_Native) && !IsCompiledIn(Callee) && Callee->GetLinker())
        Refuse("native function %s of a class that is not compiled in", Callee->GetName());
    return Call(DeclaredSignature(Callee, !(Callee->FunctionFlags & FUNC_Native)), What);
}
}

bool VerifyBytecode(UStruct* Struct, FString& Reason, int32_t& Offset)
{
    Offset = 0;
    FVerifier Verifier(Struct, Reason, Offset);
    if (!Verifier.Run())
        return false;
    RecordStatementStarts(Struct, Verifier.ResumePoints());
    return true;
}
