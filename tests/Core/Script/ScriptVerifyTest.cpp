// The bytecode verifier on code the assembler builds: every native of the base object class
// takes its operands of their own types, on members and on locals, and refuses each operand
// of another type; assignments, out operands, member, element, context and bool tokens are
// refused on operands of another kind; offsets must land on statements of the code; and
// everything a compiler emits for well-typed code passes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Script/VoBytecodeSignatures.h"
#include "Script/VoBytecodeVerify.h"
#include "ScriptTestSupport.h"
#include "VoNativeTable.h"

namespace
{
// A letter's position here is also the index of its variable in Members and in FBuilt::Locals,
// which Variables fills in the same order: 0 byte, 1 int, 2 bool, 3 float, 4 name, 5 string, 6
// object, 7 class, 8 vector structure, 9 rotator structure. Many tests index by number, such as
// Members[5] for the string, so a new letter belongs at the end, with a matching push in
// Variables.
constexpr char TYPES[] = "bizfnsocvr";

struct FSignatureEntry
{
    const char* Name;
    int32_t Number;
    const char* Value;
    // One letter of TYPES per operand. '&' before a letter marks an out operand, and '^' stands
    // for no operand but says that the second operand is preceded by a skip. "&ii" thus reads as
    // two int operands, the first of them out.
    const char* Operands;
};

const std::vector<FSignatureEntry>& Signatures()
{
    // The macro list is expanded with a row maker that turns each name into its text and, pasted
    // onto OBJECT_NATIVE_, into its number. The rows therefore follow the signature list by
    // themselves, and the static vector is built once, on the first call.
    static const std::vector<FSignatureEntry> Entries = {
#define VO_TEST_SIGNATURE(Name, Value, Operands) {#Name, OBJECT_NATIVE_##Name, Value, Operands},
        VO_OBJECT_NATIVE_SIGNATURES(VO_TEST_SIGNATURE)
#undef VO_TEST_SIGNATURE
    };
    return Entries;
}

// Class Thing with a member of every type, and functions with a local of every type.
class ScriptVerify : public FScriptTest
{
protected:
    // Order matters here: Variables copies the Vector and Rotator pointers into the properties V
    // and R, so both structures must exist before it runs, for the members here and for the locals
    // of each function later.
    void SetUp() override
    {
        FScriptTest::SetUp();
        Vector = Triple("Vec", UFloatProperty::StaticClass());
        Rotator = Triple("Rot", UIntProperty::StaticClass());
        // X is added first, so Plane->Children is X. The struct member cases rely on that when
        // they pass Plane->Children and expect "struct member X of Plane4".
        Plane = B->Structure(Thing, "Plane4");
        for (const char* Name : {"X", "Y", "Z", "W"})
            B->Property<UFloatProperty>(Plane, Name);
        FArchive Plain;
        Plane->Link(Plain, 1);
        Variables(Thing, Members);
        PlaneMember = B->Property<UStructProperty>(Thing, "PlaneMember");
        PlaneMember->Struct = Plane;
        List = B->Property<UArrayProperty>(Thing, "List");
        // The element property is constructed directly with List as its outer, since it describes
        // the array's element and is not a variable of Thing as B->Property would make it.
        List->Inner = static_cast<UProperty*>(
            UObject::ConstructObject(UIntProperty::StaticClass(), List, NAME_None, 0, nullptr, GError));
        List->Inner->ArrayDim = 1;
    }

    // Builds a structure of three members X, Y and Z of one property class. Vec and Rot differ
    // only in name and member class, so an assignment between them can be refused only because the
    // types are told apart, not because the shape differs.
    UStruct* Triple(const char* Name, UClass* MemberClass)
    {
        UStruct* Struct = B->Structure(Thing, Name);
        for (const char* Member : {"X", "Y", "Z"})
        {
            auto* Property = static_cast<UProperty*>(
                UObject::ConstructObject(MemberClass, Struct, FName(Member), 0, nullptr, GError));
            Property->ArrayDim = 1;
            // Tail points at the link to fill, not at a member: Children itself while the
            // structure is empty, afterwards the last member's Next. Appending this way keeps the
            // order X, Y, Z with no special case for the first one.
            UField** Tail = &Struct->Children;
            while (*Tail)
                Tail = &(*Tail)->Next;
            *Tail = Property;
        }
        FArchive Plain;
        Struct->Link(Plain, 1);
        return Struct;
    }

    // A variable of each type letter in Outer, in the order of TYPES.
    void Variables(UStruct* Outer, std::vector<UProperty*>& Out)
    {
        Out.push_back(B->Property<UByteProperty>(Outer, "B"));
        Out.push_back(B->Property<UIntProperty>(Outer, "I"));
        Out.push_back(B->Property<UBoolProperty>(Outer, "Z"));
        Out.push_back(B->Property<UFloatProperty>(Outer, "F"));
        Out.push_back(B->Property<UNameProperty>(Outer, "N"));
        Out.push_back(B->Property<UStrProperty>(Outer, "S"));
        auto* Object = B->Property<UObjectProperty>(Outer, "O");
        // Object is the widest class, which is why TypeName spells this type "object of Object"
        // and why reading a member of Thing through this variable is refused.
        Object->PropertyClass = UObject::StaticClass();
        Out.push_back(Object);
        auto* Class = B->Property<UClassProperty>(Outer, "C");
        // The class variable needs both: PropertyClass makes it a reference to a class, and
        // MetaClass limits which classes it may hold. Here that is any class of Object, hence
        // "class of Object" in the reasons.
        Class->PropertyClass = UClass::StaticClass();
        Class->MetaClass = UObject::StaticClass();
        Out.push_back(Class);
        auto* VectorValue = B->Property<UStructProperty>(Outer, "V");
        VectorValue->Struct = Vector;
        Out.push_back(VectorValue);
        auto* RotatorValue = B->Property<UStructProperty>(Outer, "R");
        RotatorValue->Struct = Rotator;
        Out.push_back(RotatorValue);
    }

    // The distance from the start of TYPES, so 'f' gives 3. Type must be one of the letters:
    // strchr returns null for any other character and the difference would mean nothing.
    static int32_t TypeIndex(char Type) { return static_cast<int32_t>(std::strchr(TYPES, Type) - TYPES); }

    // A function of Thing with a local of every type, whose code Emit writes.
    struct FBuilt
    {
        UFunction* Function;
        // Indexed by TypeIndex, like Members.
        std::vector<UProperty*> Locals;
    };
    // All functions of a test are added to the same class Thing, so callers that build several
    // make each name distinct with a counter or the index of the case.
    FBuilt Function(const std::string& Name)
    {
        FBuilt Built{B->Function(Thing, Name.c_str()), {}};
        Variables(Built.Function, Built.Locals);
        return Built;
    }

    // The variable of type Type as an operand: a member, or a local of the function.
    void Operand(FScriptAssembler& Code, const FBuilt& Built, char Type, bool Local)
    {
        UProperty* Property = Local ? Built.Locals[TypeIndex(Type)] : Members[TypeIndex(Type)];
        // A bool operand takes two tokens, BoolVariable and then the variable itself. The other
        // types are the bare variable token.
        if (Type == 'z')
            Code.BoolVariable();
        Local ? Code.Local(Property) : Code.Instance(Property);
    }

    // Finishes the function with Code, links the class unverified, and verifies the function.
    std::string Verdict(const FBuilt& Built, FScriptAssembler& Code)
    {
        // The steps depend on each other: the code must be in the function before the class is
        // linked, and the link must leave verification out, so that the refusal reaches the test
        // as a reason and an offset. An empty result means the code passed; otherwise it reads
        // like "7: the next case at 2 lies before this one", the offset first.
        B->Finish(Built.Function, Code);
        B->LinkUnverified(Thing);
        FString Reason;
        int32_t Offset = -1;
        if (VerifyBytecode(Built.Function, Reason, Offset))
            return "";
        return std::to_string(Offset) + ": " + *Reason;
    }

    UStruct* Vector = nullptr;
    UStruct* Rotator = nullptr;
    UStruct* Plane = nullptr;
    UStructProperty* PlaneMember = nullptr;
    UArrayProperty* List = nullptr;
    // One variable of Thing per letter of TYPES, in that order.
    std::vector<UProperty*> Members;
};

// Whether a value of type Value may stand for an operand of type Operand: the same type, a
// byte widening into an int, or a class, which is an object too.
bool Fits(char Value, char Operand)
{
    // Neither widening holds the other way: an int does not fit a byte, nor an object a class. Out
    // operands are not judged here, because the caller demands the very same letter for them.
    return Value == Operand || (Value == 'b' && Operand == 'i') || (Value == 'c' && Operand == 'o');
}

// These words must match the verifier's own spelling of a type, since the expected reasons are put
// together from them. The structure names are the ones SetUp gives to Triple.
const char* TypeName(char Type)
{
    switch (Type)
    {
    case 'b':
        return "byte";
    case 'i':
        return "int";
    case 'z':
        return "bool";
    case 'f':
        return "float";
    case 'n':
        return "name";
    case 's':
        return "string";
    case 'o':
        return "object of Object";
    case 'c':
        return "class of Object";
    case 'v':
        return "struct Vec";
    default:
        return "struct Rot";
    }
}
}

// Every native with operands of their own types, on members and on locals, passes; the same
// call with any one operand of another type is refused at that operand.
TEST_F(ScriptVerify, EveryNativeTakesItsOwnOperandTypesAndRefusesEveryOther)
{
    // Counts the functions built, which also makes their names distinct, and is checked at the end
    // against a lower bound.
    int32_t Cases = 0;
    for (const FSignatureEntry& Native : Signatures())
    {
        std::string Letters;
        std::vector<bool> Out;
        for (const char* Letter = Native.Operands; *Letter; Letter++)
        {
            // The marker adds no letter, so the positions in Letters and Out still number the real
            // operands.
            if (*Letter == '^')
                continue;
            Out.push_back(*Letter == '&');
            // For an out operand the pointer steps past '&' to the type letter, and the loop's own
            // increment then moves on to the next operand. Out and Letters grow together, one
            // entry each per operand.
            Letters += *Letter == '&' ? *++Letter : *Letter;
        }
        // True for natives such as AndAnd_BoolBool, whose second operand may be jumped over when
        // the first already decides the result.
        const bool Skips = std::strchr(Native.Operands, '^') != nullptr;
        for (const bool Local : {false, true})
        {
            // Wrong is the operand given another type (-1: none), Type that type.
            for (int32_t Wrong = -1; Wrong < static_cast<int32_t>(Letters.size()); Wrong++)
            {
                // With no wrong operand the one character "-" makes the loop run once, and that
                // character is never used as a type because no operand has index -1. Otherwise
                // each letter is tried.
                for (const char Type : std::string(Wrong < 0 ? "-" : TYPES))
                {
                    // Leaves out the types that would rightly pass. A native with two int value
                    // operands is refused 8 of the 10 letters at each, byte and int being
                    // accepted, which makes 16 refusals and 1 pass on members and the same again
                    // on locals. An out int also refuses a byte, as the native writes an int back
                    // through it.
                    if (Wrong >= 0 && (Out[Wrong] ? Type == Letters[Wrong] : Fits(Type, Letters[Wrong])))
                        continue;
                    const std::string Name = std::string(Native.Name) + (Local ? "L" : "M") + std::to_string(Cases++);
                    FBuilt Built = Function(Name);
                    FScriptAssembler Code;
                    Code.Native(Native.Number);
                    for (size_t i = 0; i < Letters.size(); i++)
                    {
                        // The skip token and its word go between the first and the second operand.
                        // The word can only be filled in once the length of what follows is known,
                        // so SkipWord hands back a place that EndSkip completes.
                        if (Skips && i == 1)
                            Code.Op(EX_Skip);
                        const FScriptAssembler::FSkip Skip = Skips && i == 1 ? Code.SkipWord() : FScriptAssembler::FSkip{};
                        Operand(Code, Built, static_cast<int32_t>(i) == Wrong ? Type : Letters[i], Local);
                        // The call's closing EndParms lies inside the skipped stretch, so that
                        // jumping over the operand also leaves the call. This is why EndParms is
                        // written here and not after the loop.
                        if (Skips && i == 1)
                            Code.EndParms().EndSkip(Skip);
                    }
                    // Closes the calls that were not closed within the skip. A skipping native
                    // with fewer than two operands never reached that branch and would otherwise
                    // stay open.
                    if (!Skips || Letters.size() < 2)
                        Code.EndParms();
                    Code.Return().Nothing();
                    // The local variable hides the method of the same name, hence the call through
                    // this.
                    const std::string Verdict = this->Verdict(Built, Code);
                    if (Wrong < 0)
                    {
                        EXPECT_EQ(Verdict, "") << Native.Name << (Local ? " on locals" : " on members");
                        continue;
                    }
                    // Operands are counted from 1 in the reason, from 0 in Wrong. The text is
                    // searched for, not compared whole, because the verdict begins with an offset
                    // and may go on after the type's name.
                    const std::string Expected =
                        std::string(Out[Wrong] ? "out operand " : "operand ") + std::to_string(Wrong + 1) +
                        " of native " + std::to_string(Native.Number) + " (Object." + Native.Name + ") is " + TypeName(Type);
                    EXPECT_NE(Verdict.find(Expected), std::string::npos)
                        << Native.Name << " operand " << Wrong + 1 << " given " << TypeName(Type) << ": " << Verdict;
                }
            }
        }
    }
    // A short or empty signature list would let the loops pass while testing next to nothing, so
    // the number of cases has a floor.
    EXPECT_GT(Cases, 2000);
}

// Each refused form on a member and on a local, with the reason the load error gives.
TEST_F(ScriptVerify, EachRefusedFormNamesItsReason)
{
    struct FCase
    {
        const char* Form;
        // Writes only the refused statement; the loop below adds the return. The last argument
        // chooses locals over members, and forms without a typed variable ignore it and simply run
        // twice.
        std::function<void(FScriptAssembler&, const FBuilt&, bool)> Emit;
        const char* Reason;
    };
    auto Var = [this](FScriptAssembler& Code, const FBuilt& Built, bool Local, char Type) {
        Operand(Code, Built, Type, Local);
    };
    const std::vector<FCase> Cases = {
        {"let a string into an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'i'); C.StringConst("x"); },
         "the value assigned is string, not int"},
        {"let a vector into a byte",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'b'); Var(C, F, L, 'v'); },
         "the value assigned is struct Vec, not byte"},
        {"let an int into a byte",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'b'); Var(C, F, L, 'i'); },
         "the value assigned is int, not byte"},
        {"let a rotator into a vector",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'v'); Var(C, F, L, 'r'); },
         "the value assigned is struct Rot, not struct Vec"},
        {"let an object into a class",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'c'); Var(C, F, L, 'o'); },
         "the value assigned is object of Object, not class of Object"},
        {"let into a constant",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Let().IntConst(1).IntConst(2); },
         "an assignment to an expression that is no variable"},
        {"let a bool with Let",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Let(); Var(C, F, L, 'z'); C.True(); },
         "an assignment to bool variable Z that is no LetBool"},
        {"LetBool of an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.LetBool(); Var(C, F, L, 'i'); C.True(); },
         "a bool assignment to int"},
        {"BoolVariable of an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             // The token is written by hand, because Operand puts BoolVariable only before a
             // variable that really is a bool. Index 1 is the int.
             C.LetBool().BoolVariable();
             L ? C.Local(F.Locals[1]) : C.Instance(Members[1]);
             C.True();
         },
         "a bool variable token on int"},
        {"a dynamic array element of an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Op(EX_DynArrayElement).IntOne(); Var(C, F, L, 'i'); },
         "a dynamic array element of int"},
        {"an element of no variable",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Op(EX_ArrayElement).IntOne().IntConst(3); },
         "an element of an expression that is no variable"},
        {"a struct member of a byte",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             C.Op(EX_StructMember).Object(Plane->Children);
             Var(C, F, L, 'b');
         },
         "struct member X of Plane4 read from byte"},
        {"a struct member of another structure",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             // Rot has an X of its own, but the token refers to the X of Plane4, so the name
             // matching is not enough: the structure read from must be the one that owns the
             // member.
             C.Op(EX_StructMember).Object(Plane->Children);
             Var(C, F, L, 'r');
         },
         "struct member X of Plane4 read from struct Rot"},
        {"a context of an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             C.Context();
             Var(C, F, L, 'i');
             // The member read is a proper int of Thing, which leaves the context expression as
             // the only thing to refuse.
             auto Skip = C.ContextMember(4);
             C.Instance(Members[1]).EndSkip(Skip);
         },
         "a context of int"},
        {"a context of a string",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             C.Context();
             Var(C, F, L, 's');
             auto Skip = C.ContextMember(4);
             C.Instance(Members[1]).EndSkip(Skip);
         },
         "a context of string"},
        {"a member of a class the context is not",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             C.Context();
             Var(C, F, L, 'o');
             auto Skip = C.ContextMember(4);
             C.Instance(Members[1]).EndSkip(Skip);
         },
         "read in Object"},
        {"a wrong member skip",
         [&](FScriptAssembler& C, const FBuilt&, bool) {
             // The skip word and the byte after it are written by hand in place of ContextMember,
             // which would get the skip right. The instance variable token takes 5 bytes, its own
             // byte and a reference of 4, so a skip of 4 would end inside it.
             C.Context().Self().Word(4).Byte(4).Instance(Members[1]);
         },
         "the member skip of 4 bytes is not the member's 5"},
        {"a conversion of another type",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Op(EX_IntToString); Var(C, F, L, 'f'); },
         "conversion 53 of float, not int"},
        {"a cast of an int",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             C.Op(EX_DynamicCast).Object(UObject::StaticClass());
             Var(C, F, L, 'i');
         },
         "the object cast is int, not object of Object"},
        {"an out operand of another type",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             // A byte would widen into an int operand passed by value, but AddEqual writes its
             // result back into operand 1, so the type must match exactly.
             C.Native(OBJECT_NATIVE_AddEqual_IntInt);
             Var(C, F, L, 'b');
             C.IntOne().EndParms();
         },
         "out operand 1 of native 161 (Object.AddEqual_IntInt) is byte"},
        {"an out operand that is no variable",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             // The inner Add yields an int, the type asked for, so what remains to refuse is that
             // there is no variable to write to.
             C.Native(OBJECT_NATIVE_AddEqual_IntInt).Native(OBJECT_NATIVE_Add_IntInt);
             Var(C, F, L, 'i');
             C.IntOne().EndParms().IntOne().EndParms();
         },
         "(no variable)"},
        {"a condition of another type",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             auto Over = C.NewLabel();
             C.JumpIfNot(Over);
             Var(C, F, L, 'i');
             C.Mark(Over);
         },
         "the condition is int, not bool"},
        {"more arguments than operands",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Native(OBJECT_NATIVE_Len).StringConst("a").IntOne().EndParms(); },
         "native 125 (Object.Len) has more arguments than its 1 operands"},
        {"a skip that is not its operand's",
         [&](FScriptAssembler& C, const FBuilt&, bool) {
             // A skip of 1 covers the second True but not the EndParms after it, which belongs
             // inside the skip as well.
             C.Native(OBJECT_NATIVE_AndAnd_BoolBool).True().Op(EX_Skip).Word(1).True().EndParms();
         },
         "the skip of native 130 (Object.AndAnd_BoolBool) is not its last operand's"},
        {"a short-circuit operand left out before its skip",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Native(OBJECT_NATIVE_OrOr_BoolBool).EndParms(); },
         "operand 1 of native 132 (Object.OrOr_BoolBool) is left out before its skip"},
        {"a statement of a string that nothing releases",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) { C.Op(EX_IntToString); Var(C, F, L, 'i'); },
         "a statement's string that nothing releases"},
        {"a switch of strings by bytes",
         [&](FScriptAssembler& C, const FBuilt& F, bool L) {
             // The switch announces values of 4 bytes to compare, which a string is not.
             C.Switch(4);
             Var(C, F, L, 's');
             C.DefaultCase();
         },
         "switch compares 4 bytes of string"},
        {"a local of another function",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Let().Local(Members[1]).IntOne(); },
         "local variable I of another function"},
        {"an unknown token",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Op(0x5A); },
         "unknown token 5A"},
        {"a native number through an extended call",
         [&](FScriptAssembler& C, const FBuilt&, bool) { C.Op(EX_ExtendedNative).Byte(EX_Let); },
         "token 0F through an extended call"},
    };
    for (const FCase& Case : Cases)
    {
        for (const bool Local : {false, true})
        {
            // The index comes from the address of the entry, so Case has to be a reference into
            // Cases; a copy would give a meaningless difference.
            FBuilt Built = Function(std::string("Form") + std::to_string(&Case - Cases.data()) + (Local ? "L" : "M"));
            FScriptAssembler Code;
            Case.Emit(Code, Built, Local);
            Code.Return().Nothing();
            const std::string Verdict = this->Verdict(Built, Code);
            EXPECT_NE(Verdict.find(Case.Reason), std::string::npos)
                << Case.Form << (Local ? " on a local" : " on a member") << ": " << Verdict;
        }
    }
}

// A whole static array of references where one object or class is taken: the context, the
// class context, the class cast and the conversions read one reference into a slot of one, and
// the array's 64 would be copied over it.
TEST_F(ScriptVerify, AWholeStaticArrayIsRefusedWhereOneValueIsTaken)
{
    // Of Thing: the member read through them is Thing's own.
    auto* Objects = B->Property<UObjectProperty>(Thing, "Objects", 0, 64);
    Objects->PropertyClass = Thing;
    auto* Classes = B->Property<UClassProperty>(Thing, "Classes", 0, 64);
    Classes->PropertyClass = UClass::StaticClass();
    Classes->MetaClass = Thing;
    struct FCase
    {
        const char* Form;
        // These forms use members only, so there is no local flag. The text conversion is assigned
        // to the string member so that its result has an owner; as a bare statement it could be
        // refused for the unreleased string instead.
        std::function<void(FScriptAssembler&)> Emit;
        const char* Reason;
    };
    const std::vector<FCase> Cases = {
        {"a context of an array of objects",
         [&](FScriptAssembler& C) {
             C.Context().Instance(Objects);
             auto Skip = C.ContextMember(4);
             C.Instance(Members[1]).EndSkip(Skip);
         },
         "a context of object of Thing[64]"},
        {"a class context of an array of classes",
         [&](FScriptAssembler& C) {
             C.Op(EX_ClassContext).Instance(Classes);
             auto Skip = C.ContextMember(4);
             C.Instance(Members[1]).EndSkip(Skip);
         },
         "a class context of class of Thing[64]"},
        {"a class cast of an array of classes",
         [&](FScriptAssembler& C) { C.Op(EX_MetaCast).Object(UObject::StaticClass()).Instance(Classes); },
         "the class cast is class of Thing[64], not object of Class"},
        {"a truth value of an array of objects",
         [&](FScriptAssembler& C) { C.Op(EX_ObjectToBool).Instance(Objects); },
         "conversion 47 of object of Thing[64]"},
        {"a text of an array of objects",
         [&](FScriptAssembler& C) { C.Let().Instance(Members[5]).Op(EX_ObjectToString).Instance(Objects); },
         "conversion 56 of object of Thing[64]"},
    };
    for (const FCase& Case : Cases)
    {
        FBuilt Built = Function(std::string("Whole") + std::to_string(&Case - Cases.data()));
        FScriptAssembler Code;
        Case.Emit(Code);
        Code.Return().Nothing();
        const std::string Verdict = this->Verdict(Built, Code);
        EXPECT_NE(Verdict.find(Case.Reason), std::string::npos) << Case.Form << ": " << Verdict;
    }
}

// Code offsets must land on statements the walk verified, and no statement runs off the code.
TEST_F(ScriptVerify, OffsetsLandOnStatementsAndNothingRunsOffTheCode)
{
    struct FCase
    {
        const char* Form;
        // Here a form writes its whole body, return included, because several of them are about
        // how the code ends.
        std::function<void(FScriptAssembler&)> Emit;
        const char* Reason;
    };
    const std::vector<FCase> Cases = {
        {"a jump outside the code", [](FScriptAssembler& C) { C.Op(EX_Jump).Word(500); }, "code offset 500 is no statement"},
        {"a jump into an operand",
         [](FScriptAssembler& C) {
             // The jump takes offsets 0 to 2, the native token 3 and the string token 4, so offset
             // 5 is the first character of the text. That character, 0F, is the value of the Let
             // token: the target would look like a statement if only the byte were examined, yet
             // the walk never began one there.
             C.Op(EX_Jump).Word(5).Native(OBJECT_NATIVE_Len).StringConst("\x0f\x01\x02").EndParms().Return().Nothing();
         },
         "code offset 5 is no statement"},
        {"a body without a return", [](FScriptAssembler& C) { C.Nothing(); }, "the last statement runs past the end"},
        {"a stop in a function", [](FScriptAssembler& C) { C.Stop().Return().Nothing(); }, "a stop in a function"},
        {"a text that runs past the end", [](FScriptAssembler& C) { C.Return().Op(EX_StringConst).Byte('a'); },
         "runs past the end of the code"},
        {"a case outside a switch", [](FScriptAssembler& C) { C.DefaultCase().Return().Nothing(); },
         "case outside a switch"},
        // The switch lies at 0, its value at 2, the case at 7 and the case's value at 10.
        {"a next case before its case",
         [](FScriptAssembler& C) { C.Switch(4).IntConst(1).Op(EX_Case).Word(2).IntConstByte(5).DefaultCase(); },
         "7: the next case at 2 lies before this one"},
        {"a next case inside its case's value",
         [](FScriptAssembler& C) { C.Switch(4).IntConst(1).Op(EX_Case).Word(10).IntConstByte(5).DefaultCase(); },
         "7: the next case at 10 lies within this one"},
    };
    for (const FCase& Case : Cases)
    {
        FBuilt Built = Function(std::string("Offsets") + std::to_string(&Case - Cases.data()));
        FScriptAssembler Code;
        // No return is added after the form, as it would complete the body that is meant to lack
        // one.
        Case.Emit(Code);
        const std::string Verdict = this->Verdict(Built, Code);
        EXPECT_NE(Verdict.find(Case.Reason), std::string::npos) << Case.Form << ": " << Verdict;
    }
}

// What a compiler emits for well-typed code: conversions, a byte widening into an int operand,
// None for any object, arguments left out, Nothing for an argument, a switch with its cases,
// vector constants for vector structures, a member through a context, bools through LetBool.
TEST_F(ScriptVerify, WellTypedFormsPass)
{
    // All forms share one function, so a single refusal fails the test and the verdict gives the
    // offset of the statement at issue.
    FBuilt Built = Function("WellTyped");
    FScriptAssembler Code;
    auto Next = Code.NewLabel(), End = Code.NewLabel(), Skip = Code.NewLabel();
    // The byte local is passed where Add_IntInt takes an int, the widening that Fits allows.
    Code.Let().Local(Built.Locals[1]).Native(OBJECT_NATIVE_Add_IntInt).Local(Built.Locals[0]).IntOne().EndParms();
    Code.Let().Instance(Members[5]).Op(EX_IntToString).Op(EX_ByteToInt).Instance(Members[0]);
    Code.Let().Instance(Members[6]).NoObject();
    Code.Let().Instance(Members[7]).NoObject();
    // Self is a Thing, which an Object variable may hold; the next line likewise stores the class
    // Thing where any class of Object is taken.
    Code.Let().Instance(Members[6]).Self();
    Code.Let().Local(Built.Locals[7]).ObjectConst(Thing);
    Code.Let().Instance(Members[8]).VectorConst(1, 2, 3);
    Code.Let().Local(Built.Locals[9]).RotationConst(1, 2, 3);
    Code.Let().Local(Built.Locals[8]).Native(OBJECT_NATIVE_Normal).Instance(Members[8]).EndParms();
    // The assignment runs on into the next line, where the two operands and the EndParms of the
    // comparison follow.
    Code.LetBool().BoolVariable().Instance(Members[2]).Native(OBJECT_NATIVE_Less_FloatFloat);
    Code.Instance(Members[3]).FloatConst(2).EndParms();
    // Mid's last argument is left out, and its string result is dropped. As a statement a native
    // call passes where a bare IntToString is refused.
    Code.Native(OBJECT_NATIVE_Mid).StringConst("text").IntOne().EndParms();
    Code.Native(OBJECT_NATIVE_Log).Instance(Members[5]).Nothing().EndParms();
    // Element zero of a plain int local still counts as a variable, so it can be the out operand.
    Code.Native(OBJECT_NATIVE_AddEqual_IntInt).Op(EX_ArrayElement).IntZero().Local(Built.Locals[1]).IntOne().EndParms();
    Code.Let().Instance(Members[3]).Op(EX_StructMember).Object(Plane->Children).Instance(PlaneMember);
    Code.Let().Op(EX_DynArrayElement).IntOne().Instance(List).IntConst(4);
    Code.Context().Self();
    auto Member = Code.ContextMember(4);
    Code.Instance(Members[1]).EndSkip(Member);
    // The same layout as for skipping natives above: the skip spans the right operand together
    // with EndParms.
    Code.Native(OBJECT_NATIVE_AndAnd_BoolBool).True().Op(EX_Skip);
    auto Right = Code.SkipWord();
    Code.BoolVariable().Local(Built.Locals[2]).EndParms().EndSkip(Right);
    // The case names Next as the place of the following case, here the default, and its body is
    // the jump to End. A byte-sized int constant serves as a value for the int switch.
    Code.Switch(4).Local(Built.Locals[1]).Case(Next).IntConstByte(5).Jump(End);
    Code.Mark(Next).DefaultCase();
    // When the condition is false, the jump lands on Skip, just past the Nothing statement. Both
    // labels, Skip and End, mark the return, which is a statement the walk verifies.
    Code.JumpIfNot(Skip).Op(EX_IntToBool).Instance(Members[1]);
    Code.Nothing().Mark(Skip);
    Code.Mark(End).Return().Nothing();
    EXPECT_EQ(Verdict(Built, Code), "");
}

// A native's code reads its parameters for the native (NativeParm, a string among them), which
// owns what it reads: when the native is called as an event, as a remote call arrives. The same
// read as a statement of script leaves a string that nothing releases.
TEST_F(ScriptVerify, ANativesCodeReadsItsParametersAndScriptsCodeMayNot)
{
    // Both functions get the same parameters and the same code; only the native flag differs, so
    // the flag alone decides the verdict.
    for (const bool bNative : {true, false})
    {
        FBuilt Built{B->Function(Thing, bNative ? "ReadsForItsNative" : "ReadsForNothing"), {}};
        UProperty* Text = B->Parm<UStrProperty>(Built.Function, "Text");
        UProperty* Count = B->Parm<UIntProperty>(Built.Function, "Count");
        FScriptAssembler Code;
        Code.Op(EX_NativeParm).Object(Text).Op(EX_NativeParm).Object(Count).Return().Nothing();
        B->Finish(Built.Function, Code);
        // The flag is set on the finished function just before verification, which is called
        // directly here instead of through Verdict.
        if (bNative)
            Built.Function->FunctionFlags |= FUNC_Native;
        FString Reason;
        int32_t Offset = -1;
        const bool Passed = VerifyBytecode(Built.Function, Reason, Offset);
        // Offset 0 is the read of Text, the first statement. The read of Count yields an int,
        // which holds nothing to release.
        EXPECT_EQ(Passed ? "" : std::to_string(Offset) + ": " + *Reason,
                  bNative ? "" : "0: a statement's string that nothing releases");
    }
}

// A function whose parameters differ from the version it overrides is refused, and loses its
// code: a call by name reaches either with the arguments typed for the one the caller names.
// An override with the same parameters passes.
TEST_F(ScriptVerify, AnOverrideTakesTheParametersOfTheFunctionItOverrides)
{
    UFunction* Base = B->Function(Thing, "Touched");
    B->Parm<UIntProperty>(Base, "Count");
    FScriptAssembler Empty;
    Empty.Return().Nothing();
    B->Finish(Base, Empty);
    Instantiate();
    for (const bool Differs : {false, true})
    {
        UClass* Sub = B->Class(Differs ? "DifferentThing" : "SameThing", Thing);
        UFunction* Override = B->Function(Sub, "Touched");
        // The parameter keeps its name and place and changes only its type, so the refusal must
        // come from comparing types.
        if (Differs)
            B->Parm<UStrProperty>(Override, "Count");
        else
            B->Parm<UIntProperty>(Override, "Count");
        B->Finish(Override, Empty);
        // Linking without verification leaves the judgement to VerifyLoadedBytecode below. Only
        // the override is handed to it, so the function it overrides has to be found through the
        // class Sub derives from.
        B->LinkUnverified(Sub);
        TArray<UObject*> Loaded;
        Loaded.AddItem(Override);
        bool Refused = false;
        // The refusal arrives as a thrown const char*. An exception of another type is not caught
        // here and fails the test.
        try
        {
            VerifyLoadedBytecode(Loaded);
        }
        catch (const char*)
        {
            Refused = true;
        }
        EXPECT_EQ(Refused, Differs);
        // The code that passes keeps its 2 bytes, the Return and the Nothing token. A refused
        // override is left with an empty Script, which shows that the code was taken away and not
        // merely reported.
        EXPECT_EQ(Override->Script.Num(), Differs ? 0 : 2);
    }
}
