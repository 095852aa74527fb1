// Class schemas: one property list per script-visible native class, and everything that is
// made from it.
//
// Native code reads and writes script properties as plain members, and the object system lays
// the same properties out from their script declarations; the two layouts must agree byte for
// byte (the linker checks it when a package loads). Each native class therefore writes its
// script properties once, as an X-macro list in declaration order, and the list expands into:
// - the C++ members (VO_DECLARE_PROPERTIES): each with the script alignment of its kind, bools
//   as 32-bit bit-fields of one run, and a pad where the base class ends off its alignment, so
//   that the compiler cannot put the first member into the base's tail padding;
// - the descriptor table {name, kind, offset, size, flags} with a compile-time check that each
//   member's C++ type fits its kind (VO_CLASS_SCHEMA);
// - the class's offset-table entries and script slot sizes, registered before main.
//
// A list is a macro of three parameters (V, B, BOOLS):
//   V(Kind, Type, Name, ArrayDim, Flags, Tab)  a property other than a bool
//   BOOLS(B(Name, Flags) B(Name, Flags) ...)   one run of bools, packed into 32-bit words
// Kind is one of Byte, Int, Slot, Float, Name, Str, Object, Class, Struct, Array, NativeArray
// (whose Type is the native element) and Base; Type is `_` for the plain kinds, the C++ type of a Slot
// (whole 8-byte words), the referenced class of Object and
// Class, the C++ struct of Struct, the inner kind (a K... type) of Array and the interface of
// Base. A Base line names an interface base of the class (a table pointer and nothing else,
// declared after the C++ base in the list's order): script sees its table pointer as an 8-byte
// slot, and the line declares no member. Tab is T when the
// property belongs to the class's offset table, N when it does not. Native-only members
// follow the list in the class body.
//
// A line whose type no written description gives is marked /* chosen */ in its list: its kind
// is this code base's choice, made once and kept by every package the fixture tool writes.
// A package adds a class list, a struct list and a function list in the same form (see
// VoEngineClasses.h); parameter records of functions are declared like structs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "CoreTypes.h"
#include "VoClass.h"
#include "VoMath.h"
#include "VoName.h"
#include "VoProp.h"
#include "VoRegistration.h"
#include "VoTemplate.h"

// How script lays a property out.
enum class EScriptKind : uint8_t
{
    Byte,
    Int,
    Slot, // an int in script that holds a native value of 8-byte words (a script slot size record)
    Float,
    Name,
    Str,
    Object,
    Class,
    Struct,
    Bool,
    Array,
};

// A text usable as a template argument: the C++ name of a referenced class or struct.
template<size_t N> struct FCppName
{
    char Text[N];
    constexpr FCppName(const char (&In)[N])
    {
        for (size_t i = 0; i < N; i++)
            Text[i] = In[i];
    }
    // The script name: the C++ name without its prefix letter.
    constexpr const char* ScriptName() const { return Text + 1; }
};

// The kinds: each gives the C++ type of one element and its script alignment.
template<class T, EScriptKind K, int32_t A> struct TScriptKind
{
    using Type = T;
    static constexpr EScriptKind Kind = K;
    static constexpr int32_t Align = A;
    static constexpr const char* TypeName = nullptr;
};
using KByte = TScriptKind<uint8_t, EScriptKind::Byte, 1>;
using KInt = TScriptKind<int32_t, EScriptKind::Int, 4>;
using KFloat = TScriptKind<float, EScriptKind::Float, 4>;
using KName = TScriptKind<FName, EScriptKind::Name, 4>;
using KStr = TScriptKind<FString, EScriptKind::Str, 8>;
// A native value of whole 8-byte words (with all its elements) that script declares as an int:
// pointers, and the native-only arrays and records of the geometry classes.
template<class T> using KSlot = TScriptKind<T, EScriptKind::Slot, 8>;
template<class T, FCppName Name> struct KObject : TScriptKind<T*, EScriptKind::Object, 8>
{
    static constexpr const char* TypeName = Name.ScriptName();
};
template<class T, FCppName Name> struct KClass : TScriptKind<UClass*, EScriptKind::Class, 8>
{
    static constexpr const char* TypeName = Name.ScriptName(); // the meta class
};
// Script aligns a structure to its widest member, and by its size: 2 bytes to 2, 1 or 3 bytes
// to 1, any other size to at least 4.
template<class T> constexpr int32_t ScriptStructAlign()
{
    const int32_t BySize = sizeof(T) == 2 ? 2 : (sizeof(T) == 1 || sizeof(T) == 3) ? 1 : 4;
    return alignof(T) > size_t(BySize) ? int32_t(alignof(T)) : BySize;
}
template<class T, FCppName Name> struct KStruct : TScriptKind<T, EScriptKind::Struct, ScriptStructAlign<T>()>
{
    static constexpr const char* TypeName = Name.ScriptName();
};
template<class TInner> struct KArray : TScriptKind<TArray<typename TInner::Type>, EScriptKind::Array, 8>
{
    using Inner = TInner;
};

// An array of records that only native code reads, which script declares as an array of ints
// (an array's header is the same whatever its elements).
template<class T> struct KNativeArray : TScriptKind<TArray<T>, EScriptKind::Array, 8>
{
    using Inner = KInt;
};

#define VO_KIND_Byte(Type) KByte
#define VO_KIND_Int(Type) KInt
#define VO_KIND_Float(Type) KFloat
#define VO_KIND_Name(Type) KName
#define VO_KIND_Str(Type) KStr
#define VO_KIND_Slot(Type) KSlot<Type>
#define VO_KIND_Object(Type) KObject<Type, FCppName{#Type}>
#define VO_KIND_Class(Type) KClass<Type, FCppName{#Type}>
#define VO_KIND_Struct(Type) KStruct<Type, FCppName{#Type}>
#define VO_KIND_Array(Type) KArray<Type>
#define VO_KIND_NativeArray(Type) KNativeArray<Type>

// A member of ArrayDim elements of a kind: a plain member for one element.
template<class TKind, int32_t ArrayDim>
using TScriptMember = std::conditional_t<ArrayDim == 1, typename TKind::Type, typename TKind::Type[ArrayDim]>;

// Where g++ would place a first member after TBase: the end of its data, which is less than
// its size when the base ends off its alignment.
template<class TBase> struct TBaseEnd : TBase
{
    uint8_t First;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template<class TBase> inline constexpr size_t BASE_TAIL_PAD = sizeof(TBase) - offsetof(TBaseEnd<TBase>, First);
#pragma GCC diagnostic pop

// Each macro below comes in two forms: a member of its own, or an interface base (Base).
#define VO_FORM_Byte MEMBER
#define VO_FORM_Int MEMBER
#define VO_FORM_Slot MEMBER
#define VO_FORM_Float MEMBER
#define VO_FORM_Name MEMBER
#define VO_FORM_Str MEMBER
#define VO_FORM_Object MEMBER
#define VO_FORM_Class MEMBER
#define VO_FORM_Struct MEMBER
#define VO_FORM_Array MEMBER
#define VO_FORM_NativeArray MEMBER
#define VO_FORM_Base BASE
#define VO_PASTE(A, B) VO_PASTE_(A, B)
#define VO_PASTE_(A, B) A##B
#define VO_BY_FORM(Macro, Kind) VO_PASTE(Macro, VO_FORM_##Kind)

// Where an interface base of TClass lies: the interfaces follow the class's C++ base in the
// order of TClass::Interfaces, a table pointer each.
template<class... T> struct TInterfaceList
{
    template<class TBase> static constexpr size_t IndexOf()
    {
        size_t Index = 0;
        bool Found = false;
        ((Found = Found || std::is_same_v<T, TBase>, Index += Found ? 0 : 1), ...);
        return Index;
    }
    static constexpr size_t Bytes = sizeof...(T) * sizeof(void*);
};
template<class TClass, class TBase> constexpr size_t InterfaceOffset()
{
    return sizeof(typename TClass::Super) + TClass::Interfaces::template IndexOf<TBase>() * sizeof(void*);
}

#define VO_MEMBER(Kind, Type, Name, ArrayDim, Flags, Tab) VO_BY_FORM(VO_MEMBER_, Kind)(Kind, Type, Name, ArrayDim)
#define VO_MEMBER_MEMBER(Kind, Type, Name, ArrayDim)                                                           \
    alignas(VO_KIND_##Kind(Type)::Align) TScriptMember<VO_KIND_##Kind(Type), ArrayDim> Name;
#define VO_MEMBER_BASE(Kind, Type, Name, ArrayDim)
#define VO_BOOL_MEMBER(Name, Flags) uint32_t Name : 1;
#define VO_BOOL_RUN_MEMBERS(Bits) uint32_t : 0; Bits uint32_t : 0;

// The members of a class's list, after an unnamed pad over the base's tail padding (none when
// the base ends on its alignment: a zero-width field there moves nothing).
#define VO_DECLARE_PROPERTIES(List)                                                                            \
    uint64_t : BASE_TAIL_PAD<Super> * 8;                                                                       \
    List(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)

// One property as the descriptor table holds it. Bools have no offset of their own that C++
// could take; SetBit sets the bool in an object, from which BoolBit finds its word and mask.
struct FPropertySchema
{
    const char* Name;
    EScriptKind Kind;
    uint32_t Offset;     // 0 for bools
    int32_t ElementSize; // 4 for bools (the word)
    int32_t ArrayDim;
    uint32_t Flags;      // CPF_ flags of the script property
    bool InTable;        // named by the class's offset table
    const char* TypeName; // referenced class or struct (script name), or null
    EScriptKind InnerKind; // an array's element kind
    const char* InnerTypeName;
    void (*SetBit)(void* Object);
};

template<class TKind> constexpr EScriptKind InnerKindOf()
{
    if constexpr (TKind::Kind == EScriptKind::Array)
        return TKind::Inner::Kind;
    else
        return TKind::Kind;
}

template<class TKind> constexpr const char* InnerTypeNameOf()
{
    if constexpr (TKind::Kind == EScriptKind::Array)
        return TKind::Inner::TypeName;
    else
        return nullptr;
}

// A member fits its kind when it has the kind's element type and ArrayDim of them; a slot's
// elements together are 8 bytes. (Its offset is checked against the kind's alignment apart.)
template<class TKind, class TMember, int32_t ArrayDim> constexpr bool FitsKind()
{
    using TElement = std::remove_extent_t<TMember>;
    const bool Dims = ArrayDim == 1 ? !std::is_array_v<TMember> : std::extent_v<TMember> == size_t(ArrayDim);
    const bool Slot = TKind::Kind != EScriptKind::Slot || sizeof(TMember) % 8 == 0;
    return std::is_same_v<TElement, typename TKind::Type> && Dims && Slot;
}

#define VO_SCHEMA_VALUE(KindName, Type, Name, ArrayDim, Flags, Tab)                                            \
    VO_BY_FORM(VO_SCHEMA_VALUE_, KindName)(KindName, Type, Name, ArrayDim, Flags, Tab)
#define VO_SCHEMA_VALUE_BASE(KindName, Type, Name, ArrayDim, Flags, Tab)                                       \
    FPropertySchema{#Name,          EScriptKind::Slot, static_cast<uint32_t>(InterfaceOffset<Self, Type>()),   \
                    8,              1,                 Flags,                                                  \
                    VO_IN_TABLE_##Tab, nullptr,        EScriptKind::Slot,                                      \
                    nullptr,        nullptr},
#define VO_SCHEMA_VALUE_MEMBER(KindName, Type, Name, ArrayDim, Flags, Tab)                                     \
    FPropertySchema{#Name,                                                                                     \
                    VO_KIND_##KindName(Type)::Kind,                                                                \
                    static_cast<uint32_t>(__builtin_offsetof(Self, Name)),                                     \
                    static_cast<int32_t>(sizeof(Self::Name) / (ArrayDim)),                                     \
                    ArrayDim,                                                                                  \
                    Flags,                                                                                     \
                    VO_IN_TABLE_##Tab,                                                                         \
                    VO_KIND_##KindName(Type)::TypeName,                                                            \
                    InnerKindOf<VO_KIND_##KindName(Type)>(),                                                       \
                    InnerTypeNameOf<VO_KIND_##KindName(Type)>(),                                                   \
                    nullptr},
#define VO_SCHEMA_BOOL(Name, Flags)                                                                            \
    FPropertySchema{#Name, EScriptKind::Bool, 0, 4, 1, Flags, false, nullptr, EScriptKind::Bool, nullptr,       \
                    [](void* Object) { static_cast<Self*>(Object)->Name = 1; }},
#define VO_SCHEMA_BOOL_RUN(Bits) Bits
#define VO_IN_TABLE_T true
#define VO_IN_TABLE_N false

#define VO_CHECK_VALUE(Kind, Type, Name, ArrayDim, Flags, Tab)                                                 \
    VO_BY_FORM(VO_CHECK_VALUE_, Kind)(Kind, Type, Name, ArrayDim)
#define VO_CHECK_VALUE_BASE(Kind, Type, Name, ArrayDim)                                                        \
    static_assert(std::is_base_of_v<Type, Self> && sizeof(Type) == sizeof(void*),                              \
                  #Name " is not an interface base of a table pointer alone");
#define VO_CHECK_VALUE_MEMBER(Kind, Type, Name, ArrayDim)                                                      \
    static_assert(FitsKind<VO_KIND_##Kind(Type), decltype(Self::Name), ArrayDim>(),                            \
                  #Name " does not fit script kind " #Kind);                                                   \
    static_assert(__builtin_offsetof(Self, Name) % VO_KIND_##Kind(Type)::Align == 0,                           \
                  #Name " is off the alignment of script kind " #Kind);
#define VO_CHECK_BOOL(Name, Flags)
#define VO_CHECK_BOOL_RUN(Bits)

// The descriptor table of a class.
struct FClassSchema
{
    UClass* (*StaticClass)();
    const FPropertySchema* Properties;
    int32_t Count;
    int32_t NativeSize;
    void (*Construct)(void* Memory); // the class constructor, which keeps every value
};

// The bool's word in the object and its mask, as the class's members place it.
struct FBoolBit
{
    int32_t Offset;
    uint32_t Mask;
};
FBoolBit BoolBit(const FClassSchema& Class, const FPropertySchema& Property);
// The bool of the class's own list with the given name; {-1, 0} when it has none.
FBoolBit BoolBitNamed(const FClassSchema& Class, const char* Name);

// The registration records a class keeps in static storage.
struct FClassRecords
{
    static constexpr int32_t MAX_SLOTS = 16;
    FCppOffsetTable Table;
    FScriptSlotSize Slots[MAX_SLOTS];
};
// Pushes the class's offset table (when it names any property) and one slot size record per
// Slot property; ClassName is the script name.
int32_t RegisterClassRecords(const char* ClassName, const FClassSchema& Schema, const FCppOffsetEntry* Entries,
                             int32_t EntryCount, FClassRecords& Records);

template<class T> struct TClassSchemaOf;

// The bytes of a class that hold script values, [Begin, End). They begin where the nearest
// base without a property list ends: a Core base (UObject, USubsystem with its command
// table, UCommandlet, UPackageMap with its tables) builds its own native part, and its own
// constructor already leaves its script values alone. A class without script properties of
// its own may add native-only members (a channel's lists, a connection's packet writer):
// script sees them as one native int array that covers them (the fixture packages declare
// it), and its class constructor builds them. Such members end the values of every class
// below them.
template<class T> constexpr bool SuperHasSchema = requires { TClassSchemaOf<typename T::Super>::Count; };

// The table pointers of interface bases are the C++ object's own, never script values.
template<class T> constexpr size_t InterfaceBytes()
{
    if constexpr (requires { T::Interfaces::Bytes; })
        return T::Interfaces::Bytes;
    else
        return 0;
}

template<class T> constexpr size_t ScriptValuesBegin()
{
    if constexpr (SuperHasSchema<T>)
        return ScriptValuesBegin<typename T::Super>();
    else
        return sizeof(typename T::Super) + InterfaceBytes<T>();
}

template<class T> constexpr size_t ScriptValuesEnd()
{
    using TSuper = typename T::Super;
    if constexpr (TClassSchemaOf<T>::Count != 0)
    {
        if constexpr (SuperHasSchema<T>)
            static_assert(ScriptValuesEnd<TSuper>() == sizeof(TSuper), "no script values after native-only members");
        return sizeof(T);
    }
    else if constexpr (SuperHasSchema<T>)
        return ScriptValuesEnd<TSuper>();
    else
        return sizeof(TSuper);
}

// The class constructor: builds the C++ object in place and leaves every script value as the
// object system wrote it (strings, arrays and vectors would otherwise reset theirs). The few
// classes whose constructor does set fields say so in a member ConstructFields, which runs
// last (a class that declares its own calls its base's).
template<class T> void ConstructKeepingValues(void* Memory)
{
    if (!Memory)
        return;
    constexpr size_t ValuesBegin = ScriptValuesBegin<T>();
    constexpr size_t ValuesEnd = ScriptValuesEnd<T>();
    T* Object;
    if constexpr (ValuesEnd == ValuesBegin)
        Object = ConstructInPlace<T>(Memory);
    else
    {
        uint8_t Kept[ValuesEnd - ValuesBegin];
        uint8_t* Values = static_cast<uint8_t*>(Memory) + ValuesBegin;
        __builtin_memcpy(Kept, Values, sizeof(Kept));
        Object = ConstructInPlace<T>(Memory);
        __builtin_memcpy(Values, Kept, sizeof(Kept));
    }
    if constexpr (requires { Object->ConstructFields(); })
        Object->ConstructFields();
}

// A value of a class's default object: a block of values at the class's offsets, not a C++
// object of the class, so it is reached by offset rather than through a cast.
template<class T> T& DefaultValueAt(UObject* DefaultObject, size_t Offset)
{
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(DefaultObject) + Offset);
}

// The descriptor table of TClass from its list VO_PROPERTIES_<TClass>, each member checked
// against its kind at compile time.
#define VO_CLASS_SCHEMA(TClass) VO_CLASS_SCHEMA_OF(TClass, VO_PROPERTIES_##TClass)
#define VO_CLASS_SCHEMA_OF(TClass, List)                                                                       \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                     \
    template<> struct TClassSchemaOf<TClass>                                                                   \
    {                                                                                                          \
        using Self = TClass;                                                                                   \
        List(VO_CHECK_VALUE, VO_CHECK_BOOL, VO_CHECK_BOOL_RUN)                                                 \
        static constexpr FPropertySchema Properties[] = {                                                      \
            List(VO_SCHEMA_VALUE, VO_SCHEMA_BOOL, VO_SCHEMA_BOOL_RUN) FPropertySchema{}};                      \
        static constexpr int32_t Count = static_cast<int32_t>(std::size(Properties)) - 1;                      \
    };                                                                                                         \
    _Pragma("GCC diagnostic pop")

// The offset entries of a schema: its properties marked T, in list order.
template<class TSchema> struct TOffsetEntries
{
    static constexpr int32_t Count = [] {
        int32_t n = 0;
        for (int32_t i = 0; i < TSchema::Count; i++)
            n += TSchema::Properties[i].InTable ? 1 : 0;
        return n;
    }();
    struct FEntries
    {
        FCppOffsetEntry Items[Count + 1];
    };
    static constexpr FEntries Entries = [] {
        FEntries Result{};
        int32_t n = 0;
        for (int32_t i = 0; i < TSchema::Count; i++)
        {
            if (TSchema::Properties[i].InTable)
                Result.Items[n++] = {TSchema::Properties[i].Name, TSchema::Properties[i].Offset};
        }
        return Result;
    }();
};

// A class with pure operations (an abstract one) has no class constructor.
template<class T> constexpr FClassSchema MakeClassSchema()
{
    using TSchema = TClassSchemaOf<T>;
    FClassConstructor Construct = nullptr; // a class with pure operations is never built
    if constexpr (!std::is_abstract_v<T>)
        Construct = &ConstructKeepingValues<T>;
    return {&T::StaticClass, TSchema::Properties, TSchema::Count, static_cast<int32_t>(sizeof(T)), Construct};
}

// The descriptor table of a script structure that a native struct T mirrors.
template<class T> constexpr FClassSchema MakeStructSchema()
{
    using TSchema = TClassSchemaOf<T>;
    return {nullptr, TSchema::Properties, TSchema::Count, static_cast<int32_t>(sizeof(T)), nullptr};
}

// A script function of a package's function list, F(Class, Name, NativeNumber, FunctionFlags,
// Parms): Parms is the record of its parameters in declaration order, the result last, which
// native code passes to CallEvent; a native (FUNC_Native) with number 0 binds by name, and a
// function without FUNC_Native gets an empty body.
struct FFunctionSchema
{
    UClass* (*Owner)();
    const char* Name;
    int32_t Native;
    uint32_t Flags;
    FClassSchema Parms;
};
#define VO_FUNCTION_SCHEMA_ENTRY(TClass, Name, Number, Flags, TParms)                                          \
    FFunctionSchema{&TClass::StaticClass, #Name, Number, Flags, MakeStructSchema<TParms>()},

// A registered class whose script properties no native code reads yet: its owner replaces the
// line by a declaration with its property list when native code comes to use them.
#define VO_NO_PROPERTIES(V, B, BOOLS)
#define VO_DECLARE_PLAIN_CLASS(TClass, TSuper)                                                                 \
    class TClass : public TSuper                                                                               \
    {                                                                                                          \
        DECLARE_CLASS(TClass, TSuper)                                                                          \
                                                                                                               \
    public:                                                                                                    \
        VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)                                                                \
    };                                                                                                         \
    VO_CLASS_SCHEMA_OF(TClass, VO_NO_PROPERTIES)
