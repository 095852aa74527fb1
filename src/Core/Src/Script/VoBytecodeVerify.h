// The bytecode verifier: what a package's code may hand the interpreter.
//
// Neither runner checks what an operand is: a handler steps its operand into a local of the
// type it expects, an assignment writes the value straight into the variable, and an out
// operand is written back through the address the argument left. Code from a package is
// outside input, so before anything can run it, every function's and state's code is walked
// once as the interpreter walks it, each expression typed from the token table and from the
// properties and functions its tokens name, and code in which any operand is not of the type
// its token reads is refused as a load error. What no static type can tell (a dynamic cast's
// result, an array index, a member of None) stays a run-time check that warns.
#pragma once

#include <vector>

#include "VoScriptPrivate.h"

// The kinds of value that script expressions yield.
enum class EValueKind : uint8_t
{
    Void,   // no value (a call of a function without a return value, Nothing)
    None,   // the NoObject constant: any object or class
    Byte,
    Int,
    Bool,
    Float,
    Name,
    String,
    Vector, // a constant or a native's vector, fitting any plain structure of three floats
    Rotator,
    Object, // Detail: the class of the object
    Class,  // Detail: the meta class
    Struct, // Detail: the structure
    Array,  // Detail: the dynamic array property
    Opaque, // Detail: the property (fixed arrays, maps): only the same property fits
    // An operand a handler steps over unread into room for 16 bytes: any value that fits
    // there and owns no memory.
    Plain,
};

struct FValueType
{
    EValueKind Kind = EValueKind::Void;
    UObject* Detail = nullptr;
    int32_t Dim = 1; // a static array's elements
};

// How a value is handed to its place.
enum class EValueUse : uint8_t
{
    Assign, // into a variable (Let, a value copied back to an out operand): exactly its type
    Operand // into a handler's local or a parameter: a byte may also widen into an int
};

// The type of a property's whole value (all its ArrayDim elements).
FValueType PropertyValueType(UProperty* Property);
// The size in bytes of a value of Type.
int32_t ValueTypeSize(const FValueType& Type);
// Whether a value of type Value may go where Target is expected.
bool ValueFits(const FValueType& Value, const FValueType& Target, EValueUse Use);
// The text that names a type in a refusal ("int", "string", "struct Plane", "object of Actor").
FString DescribeValueType(const FValueType& Type);

// A signature of a native or function: its value, its operands and which are out operands.
struct FSignature
{
    FValueType Value;
    TArray<FValueType> Operands;
    TArray<uint8_t> Out;      // per operand: 1 for an out operand
    int32_t SkipBefore = -1;  // the operand before which the short-circuit operators' skip lies
    TArray<uint8_t> Optional; // per operand: 1 for an optional operand
    bool ScriptBody = false;  // arguments go into a script function's parameters
    bool Iterator = false;    // the native runs the loop of the iterator statement that calls it
    bool EngineOnly = false;  // only the engine runs the native (a latent action's poll)
    bool Coerced = false;     // the value is an object of the class its first class operand names
};

struct FNativeSignature;
// The signature of a registered native, its classes and structures resolved; null with the
// reason when one of them is not loaded.
const FSignature* RegisteredSignature(const FNativeSignature& Entry, FString& Reason);
// The registered entry of a native function, by its number or its class and name, or null.
const FNativeSignature* NativeEntryOf(UFunction* Function);
// The signature a function declares; a script body's arguments fill its parameters in order.
FSignature DeclaredSignature(UFunction* Function, bool ScriptBody);
// The function of a class made in memory (a test's, a tool's) that declares native Number, or null.
UFunction* InMemoryNativeDeclaration(int32_t Number);
// Whether two types are the same: each fits where the other is assigned.
bool TypesAgree(const FValueType& A, const FValueType& B);
// Why a package's declaration of a native disagrees with its registered entry (exactly, for a
// function of a class that is not compiled in), or an empty text.
FString NativeDeclarationRefusal(UFunction* Function);
// Whether a function belongs to a compiled-in class.
bool IsCompiledIn(UFunction* Function);
// Whether a value owns memory, so that zeroing or copying part of it would leave it broken.
bool OwnsMemory(const FValueType& Type);

// Whether a structure is a plain one of three floats (a vector) or three ints (a rotator).
bool IsPlainTriple(UStruct* Struct, UClass* MemberClass);

// Verifies Struct's code (a function body or state code); false with the reason and the code
// offset when it must not run.
bool VerifyBytecode(UStruct* Struct, FString& Reason, int32_t& Offset);

// Keeps where Struct's code, just verified, may resume (one flag per code offset), for
// StartsVerifiedStatement.
void RecordStatementStarts(UStruct* Struct, const std::vector<bool>& Starts);
// Whether Offset starts a statement of Struct's code that the verifier walked, so that code
// may resume there: the record of its last verification while its code is unchanged, else a
// verification now.
bool StartsVerifiedStatement(UStruct* Struct, int32_t Offset);

// Verifies the code of every structure of a load: a refused structure loses its code (nothing
// can run it, and the collector walks an empty script) and the first refusal is thrown as the
// load error "<file>: <path>: bytecode refused at offset <n>: <reason>".
void VerifyLoadedBytecode(const TArray<UObject*>& Loaded);
