// What each compiled-in native's handler reads and yields, registered by the module that
// defines the handlers.
//
// A handler steps its operands from the code into locals of the C++ types it expects, so a
// package's own declaration of a native says nothing about what reaches the handler. Every
// package module registers one entry per native, made from the same list as the natives'
// numbers and handlers, where it registers them; the bytecode verifier types each call of a
// native (by number or through its function) from that entry alone, refuses a call of a
// native that has none, and refuses a package whose declaration of a native disagrees.
//
// The text of an entry, one letter per value:
//   b byte, i int, z bool, f float, n name, s string, v vector, r rotator,
//   o object, c class (either followed by <Class> for one of that class, Object otherwise),
//   t<Struct> the compiled-in classes' structure of that name (t alone: any structure),
//   a any value of at most 16 bytes that owns no memory (a parameter stepped over unread).
// An operand may be prefixed by '?' (optional: the handler presets it) and then '&' (an out
// operand: a variable of that type), and followed by [n] (a static array of n elements).
// '^' marks the place of the short-circuit operators' skip. The value is one letter, '-' for
// none, '@' for an iterator (it runs the ForEach loop around the statement that calls it) and
// '!' for a native that only the engine runs (a latent action's poll), never script. A value
// prefixed by '=' is an object of the class that the first class operand's type names (the
// handler makes or finds an object of the class it is given).
// Registrations happen during static initialisation and are never removed.
#pragma once

#include "CoreTypes.h"

struct FNativeSignature
{
    const char* Class;    // the script class, without its C++ prefix
    const char* Name;
    int32_t Number;       // -1 for a native bound by name
    const char* Value;
    const char* Operands;
};

// Registers Count entries of a module (kept, never copied); a number registered twice keeps
// its first entry.
bool RegisterNativeSignatures(const FNativeSignature* Entries, int32_t Count);
// The entry of native Number, or null.
const FNativeSignature* FindNativeSignature(int32_t Number);
// The entry of Class's native Name (by its script names), or null.
const FNativeSignature* FindNativeSignature(const char* Class, const char* Name);

// One operand or value of a signature text, as read from it.
struct FNativeOperand
{
    char Letter = '-';
    char TypeName[64] = {}; // the <Class> or <Struct>, empty when none is named
    int32_t Dim = 1;
    bool Optional = false;
    bool Out = false;
    bool SkipBefore = false; // the skip marker stands before this operand
};

// Reads a value (Count 1) or operand list into Out (at most MaxOperands); false when the text
// is malformed or too long.
constexpr int32_t NATIVE_MAX_OPERANDS = 16;
bool ParseNativeOperands(const char* Text, FNativeOperand* Out, int32_t& Count);
