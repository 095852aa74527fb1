/*
 * Builds script packages' classes, structures, properties, functions and states from C++ schemas,
 * so that script and native code agree on layout. Class is the main path: it orders the declared
 * properties, adds the functions, links the class and puts config defaults back. Property is the
 * shared step under it, creating a field, giving it its type and hanging it at the end of the
 * owner's Children list, whose order the linker lays out. Structures have to exist before a member
 * names them, and fields before their owner is linked. Any mismatch ends the run through Fail.
 */
#include "VoFixtureScript.h"

#include <algorithm>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoMath.h"
#include "VoNativeSignature.h"
#include "VoNativeTable.h"

// Core's structures as script declares them, described here since Core's headers describe
// only their C++ side.
#define VO_PROPERTIES_FVector(V, B, BOOLS) V(Float, _, X, 1, 0, N) V(Float, _, Y, 1, 0, N) V(Float, _, Z, 1, 0, N)
// Members stand in the order and with the kinds of the C++ structure: Struct compares the linked
// size and each offset with the native ones and ends the run on a difference.
#define VO_PROPERTIES_FRotator(V, B, BOOLS)                                                                    \
    V(Int, _, Pitch, 1, 0, N) V(Int, _, Yaw, 1, 0, N) V(Int, _, Roll, 1, 0, N)
#define VO_PROPERTIES_FPlane(V, B, BOOLS)                                                                      \
    V(Float, _, X, 1, 0, N) V(Float, _, Y, 1, 0, N) V(Float, _, Z, 1, 0, N) V(Float, _, W, 1, 0, N)
// Its members are structures themselves, so Vector has to be built before this one is described.
#define VO_PROPERTIES_FCoords(V, B, BOOLS)                                                                     \
    V(Struct, FVector, Origin, 1, 0, N) V(Struct, FVector, XAxis, 1, 0, N) V(Struct, FVector, YAxis, 1, 0, N)  \
    V(Struct, FVector, ZAxis, 1, 0, N)
#define VO_PROPERTIES_FColor(V, Bit, BOOLS)                                                                    \
    V(Byte, _, R, 1, 0, N) V(Byte, _, G, 1, 0, N) V(Byte, _, B, 1, 0, N) V(Byte, _, A, 1, 0, N)
#define VO_PROPERTIES_FScale(V, B, BOOLS)                                                                      \
    V(Struct, FVector, Scale, 1, 0, N) V(Float, _, ShearRate, 1, 0, N) V(Byte, _, ShearAxis, 1, 0, N)
#define VO_PROPERTIES_FBox(V, B, BOOLS)                                                                        \
    V(Struct, FVector, Min, 1, 0, N) V(Struct, FVector, Max, 1, 0, N) V(Byte, _, IsValid, 1, 0, N)
#define VO_PROPERTIES_FSphere(V, B, BOOLS)                                                                     \
    V(Float, _, X, 1, 0, N) V(Float, _, Y, 1, 0, N) V(Float, _, Z, 1, 0, N) V(Float, _, W, 1, 0, N)
VO_CLASS_SCHEMA(FVector)
VO_CLASS_SCHEMA(FRotator)
VO_CLASS_SCHEMA(FPlane)
VO_CLASS_SCHEMA(FCoords)
VO_CLASS_SCHEMA(FColor)
VO_CLASS_SCHEMA(FScale)
VO_CLASS_SCHEMA(FBox)
VO_CLASS_SCHEMA(FSphere)

namespace
{
// Marked noreturn so that callers can use a checked pointer straight after it. The throw keeps
// that promise to the compiler even if Logf were to come back.
template<class... TArgs> [[noreturn]] void Fail(const char* Format, TArgs... Args)
{
    GError->Logf(Format, Args...);
    throw "unreachable: the error device ends the run";
}

// Looks in every outer. A misspelt name falls back to Object just as a class not declared yet
// does, so no error shows it.
UClass* ClassNamed(const char* Name)
{
    // A class of a later part of the engine is not declared yet: Object stands in for it.
    auto* Found = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Name, 1));
    return Found ? Found : UObject::StaticClass();
}

// Picks the property class a schema's kind is built as; Slot shares the int's. A new EScriptKind
// needs its case here, since anything else falls through to null.
UClass* PropertyClassOf(EScriptKind Kind)
{
    switch (Kind)
    {
    case EScriptKind::Byte:
        return UByteProperty::StaticClass();
    case EScriptKind::Int:
    case EScriptKind::Slot:
        return UIntProperty::StaticClass();
    case EScriptKind::Float:
        return UFloatProperty::StaticClass();
    case EScriptKind::Name:
        return UNameProperty::StaticClass();
    case EScriptKind::Str:
        return UStrProperty::StaticClass();
    case EScriptKind::Object:
        return UObjectProperty::StaticClass();
    case EScriptKind::Class:
        return UClassProperty::StaticClass();
    case EScriptKind::Struct:
        return UStructProperty::StaticClass();
    case EScriptKind::Bool:
        return UBoolProperty::StaticClass();
    case EScriptKind::Array:
        return UArrayProperty::StaticClass();
    }
    return nullptr;
}

// Adds at the end, because Children order is declaration order. Field's own Next is left as it is,
// so a field taken from another list needs it cleared first, or the rest of its old list comes
// along.
void Append(UStruct* Outer, UField* Field)
{
    // Points at the link rather than at a field, so an empty list needs no case of its own: the
    // first field is then written into Children itself.
    UField** Tail = &Outer->Children;
    while (*Tail)
        Tail = &(*Tail)->Next;
    *Tail = Field;
}
}

UStruct* FFixtureScript::StructNamed(const char* Name)
{
    auto* Found = static_cast<UStruct*>(UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, Name, 1));
    if (!Found)
        Fail("Structure %s is not built", Name);
    return Found;
}

// Fills in the type reference of object, class and struct properties; for other kinds TypeName is
// ignored. An array's element type is set by Property through Inner.
void FFixtureScript::Describe(UProperty* Property, EScriptKind Kind, const char* TypeName)
{
    if (Kind == EScriptKind::Object)
        static_cast<UObjectProperty*>(Property)->PropertyClass = ClassNamed(TypeName);
    else if (Kind == EScriptKind::Class)
    {
        // A class property holds a class object, hence UClass here; the class that its values are
        // limited to goes into MetaClass.
        static_cast<UClassProperty*>(Property)->PropertyClass = UClass::StaticClass();
        static_cast<UClassProperty*>(Property)->MetaClass = ClassNamed(TypeName);
    }
    else if (Kind == EScriptKind::Struct)
        static_cast<UStructProperty*>(Property)->Struct = StructNamed(TypeName);
}

// Makes the element property of a dynamic array. Its outer is the array property and it is not
// appended to any Children list, so it takes no place of its own in the owner's layout.
UProperty* FFixtureScript::Inner(UProperty* Array, EScriptKind Kind, const char* TypeName)
{
    auto* Element = static_cast<UProperty*>(
        UObject::ConstructObject(PropertyClassOf(Kind), Array, FName(), 0, nullptr, GError));
    Element->ArrayDim = 1;
    Describe(Element, Kind, TypeName);
    return Element;
}

// Creates one field from its schema record and appends it to Outer, so the order of calls is the
// order of the fields. Offsets are not set here; they come from linking the owner.
UProperty* FFixtureScript::Property(UStruct* Outer, const FPropertySchema& Schema)
{
    auto* Made = static_cast<UProperty*>(
        UObject::ConstructObject(PropertyClassOf(Schema.Kind), Outer, FName(Schema.Name), 0, nullptr, GError));
    Made->ArrayDim = Schema.ArrayDim;
    Made->PropertyFlags = Schema.Flags;
    Describe(Made, Schema.Kind, Schema.TypeName);
    if (Schema.Kind == EScriptKind::Array)
        static_cast<UArrayProperty*>(Made)->Inner = Inner(Made, Schema.InnerKind, Schema.InnerTypeName);
    Append(Outer, Made);
    return Made;
}

void FFixtureScript::Properties(UStruct* Outer, const FClassSchema& Schema)
{
    for (int32_t i = 0; i < Schema.Count; i++)
        Property(Outer, Schema.Properties[i]);
}

// Builds a structure in Owner, links it at once and checks it against C++. For Vector, three
// floats have to land at 0, 4 and 8 and add up to 12 bytes.
UStruct* FFixtureScript::Struct(UClass* Owner, const char* Name, const FClassSchema& Schema)
{
    auto* Made = static_cast<UStruct*>(
        UObject::ConstructObject(UStruct::StaticClass(), Owner, FName(Name), RF_Public, nullptr, GError));
    Made->FriendlyName = Made->GetFName();
    Properties(Made, Schema);
    // A bare archive that only serves as Link's argument; nothing is read from a package.
    FArchive Plain;
    Made->Link(Plain, 1);
    if (Made->GetPropertiesSize() != Schema.NativeSize)
        Fail("Structure %s: script lays it out in %i bytes, C++ in %i", Name, Made->GetPropertiesSize(),
             Schema.NativeSize);
    // Children holds just the properties appended above, in schema order, so i counts through both
    // lists together.
    int32_t i = 0;
    for (UField* Field = Made->Children; Field; Field = Field->Next, i++)
    {
        const int32_t Native = static_cast<int32_t>(Schema.Properties[i].Offset);
        if (static_cast<UProperty*>(Field)->Offset != Native)
            Fail("Structure member %s is at %i in script, %i in C++", Schema.Properties[i].Name,
                 static_cast<UProperty*>(Field)->Offset, Native);
    }
    // Structures come before the class's properties, as script declares them.
    Made->Next = Owner->Children;
    // Put at the head, so a structure built later stands before the earlier ones: after Vector and
    // Rotator the list starts Rotator, Vector.
    Owner->Children = Made;
    return Made;
}

namespace
{
// The kind and type of a parameter as a package declares what a handler reads: a value
// stepped over unread as an int, a record of the game's own as a plane.
EScriptKind ParameterKind(const FNativeOperand& Operand, const char*& TypeName)
{
    // Only object, class and structure kinds use the type name, so the Object default does no harm
    // to the others.
    TypeName = Operand.TypeName[0] ? Operand.TypeName : "Object";
    switch (Operand.Letter)
    {
    case 'b':
        return EScriptKind::Byte;
    case 'z':
        return EScriptKind::Bool;
    case 'f':
        return EScriptKind::Float;
    case 'n':
        return EScriptKind::Name;
    case 's':
        return EScriptKind::Str;
    case 'o':
        return EScriptKind::Object;
    case 'c':
        return EScriptKind::Class;
    case 'v':
    case 'r':
    case 't':
        // Vectors and rotators have fixed names; a 't' operand uses the name in its signature, or
        // Plane if it has none.
        TypeName = Operand.Letter == 'v' ? "Vector" : Operand.Letter == 'r' ? "Rotator" : Operand.TypeName[0] ? Operand.TypeName : "Plane";
        return EScriptKind::Struct;
    default: // 'i', 'a'
        return EScriptKind::Int;
    }
}
}

// Declares a native's parameters from its registered signature instead of a schema. A signature
// with two operands and a value yields Parm1, Parm2 and ReturnValue, in that order.
void FFixtureScript::NativeParameters(UFunction* Native, const FFunctionSchema& Schema)
{
    const char* ClassName = Schema.Owner()->GetName();
    const FNativeSignature* Entry = FindNativeSignature(ClassName, Schema.Name);
    if (!Entry)
        Fail("Native %s.%s has no registered signature", ClassName, Schema.Name);
    // The parameters come from one source only; a schema list as well would declare them twice.
    if (Schema.Parms.Count)
        Fail("Native %s.%s declares parameters of its own", ClassName, Schema.Name);
    // One slot more than the operand limit, for the return value parsed in behind the last
    // operand.
    FNativeOperand Operands[NATIVE_MAX_OPERANDS + 1];
    int32_t Count = 0, ValueCount = 0;
    // A value text that starts with one of these three characters gives no ReturnValue. Otherwise
    // it is parsed like an operand, after skipping a leading '='.
    const bool HasValue = appStrchr("-@!", Entry->Value[0]) == nullptr;
    if (!ParseNativeOperands(Entry->Operands, Operands, Count) ||
        (HasValue && !ParseNativeOperands(Entry->Value + (Entry->Value[0] == '='), Operands + Count, ValueCount)))
        Fail("The signature of native %s.%s is malformed", ClassName, Schema.Name);
    for (int32_t i = 0; i < Count + ValueCount; i++)
    {
        // Operands fill 0 to Count - 1, so index Count is the value; without a value the loop ends
        // before reaching it.
        const bool IsReturn = i == Count;
        // The buffer lives for one pass only, which is enough because Property turns the text into
        // an FName before the pass ends.
        char Name[16];
        appSprintf(Name, "Parm%i", i + 1);
        FPropertySchema Parm{};
        Parm.Name = IsReturn ? "ReturnValue" : Name;
        Parm.Kind = ParameterKind(Operands[i], Parm.TypeName);
        Parm.ArrayDim = Operands[i].Dim;
        // The return value is marked as an out parameter too, whatever its operand says.
        Parm.Flags = CPF_Parm | (Operands[i].Out || IsReturn ? CPF_OutParm : 0) |
                     (Operands[i].Optional ? CPF_OptionalParm : 0) | (IsReturn ? CPF_ReturnParm : 0);
        Property(Native, Parm);
    }
}

// Parameters come from the schema or, for a native that lists none, from its registered signature
// if there is one. They are added before Finish closes the function.
UFunction* FFixtureScript::Function(const FFunctionSchema& Schema)
{
    UFunction* Made = Builder.Function(Schema.Owner(), Schema.Name, Schema.Flags, static_cast<uint16_t>(Schema.Native));
    Properties(Made, Schema.Parms);
    // The test game's natives read the parameters their records declare (Stack.Locals).
    if ((Schema.Flags & FUNC_Native) && !Schema.Parms.Count && FindNativeSignature(Schema.Owner()->GetName(), Schema.Name))
        NativeParameters(Made, Schema);
    // A native keeps an empty script body, while a script function gets a bare return, so calling
    // it does nothing.
    FScriptAssembler Code;
    if (!(Schema.Flags & FUNC_Native))
        Code.Return().Nothing();
    Builder.Finish(Made, Code);
    return Made;
}

// Gives the class a SetInitialState that goes to the named state, then builds that state.
// GotoState takes the name, not the object, so the function can be finished before the state
// exists.
UState* FFixtureScript::InitialStateCode(UClass* Class, const char* StateName, FScriptAssembler& Code,
                                         FScriptAssembler::FLabel Begin, uint32_t StateFlags)
{
    FScriptAssembler Enter;
    Enter.Native(OBJECT_NATIVE_GotoState).NameConst(FName(StateName)).EndParms().Return().Nothing();
    Builder.Finish(Builder.Function(Class, "SetInitialState"), Enter);
    return StateCode(Class, StateName, Code, Begin, StateFlags);
}

// Closes Code with a label table holding the single entry Begin. Code has to be complete, with
// Begin marked, before the call, and since the table is appended to the caller's assembler, it
// can't be extended or used for a second state afterwards.
UState* FFixtureScript::StateCode(UClass* Class, const char* StateName, FScriptAssembler& Code,
                                  FScriptAssembler::FLabel Begin, uint32_t StateFlags)
{
    // Where the table starts within the code; Finish needs it to tell the state where its labels
    // are.
    const uint16_t Labels = Code.BeginLabelTable();
    Code.LabelEntry(NAME_Begin, Begin).EndLabelTable();
    UState* State = Builder.State(Class, StateName, nullptr, StateFlags);
    State->SetFlags(RF_Public); // the actor's state frame refers to it from a saved level
    Builder.Finish(State, Code, Labels);
    return State;
}

// Rebuilds the Children list as structures first, then properties in schema order. A property the
// static constructor already declared is reused, not made again: with schema A, B and B declared,
// A is created and the existing B is moved behind it.
void FFixtureScript::ClassProperties(UClass* Class, const FClassSchema& Schema)
{
    // Structures stay first; the static constructor's properties wait for their place.
    std::vector<UField*> Structures;
    std::vector<UProperty*> Declared;
    // Sorts the fields without touching their links, which this walk still follows; the links are
    // cleared only as each field is appended again. Everything that is not a property counts as a
    // structure here.
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        if (auto* Declaration = Cast<UProperty>(Field))
            Declared.push_back(Declaration);
        else
            Structures.push_back(Field);
    }
    Class->Children = nullptr;
    for (UField* Structure : Structures)
    {
        Structure->Next = nullptr;
        Append(Class, Structure);
    }
    // A class without script properties keeps its static constructor's settings first, where
    // its native members have them (the net driver's).
    if (Schema.Count == 0)
    {
        for (UProperty* Setting : Declared)
        {
            Setting->Next = nullptr;
            Append(Class, Setting);
        }
        // All of them are placed, so the leftover check at the end has nothing to report.
        Declared.clear();
    }
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        // Names are compared without regard to case.
        const auto Same = std::find_if(Declared.begin(), Declared.end(), [&](UProperty* Property) {
            return appStricmp(Property->GetName(), Schema.Properties[i].Name) == 0;
        });
        if (Same == Declared.end())
        {
            Property(Class, Schema.Properties[i]);
            continue;
        }
        (*Same)->Next = nullptr;
        Append(Class, *Same);
        // Drops only the pointer from the vector; what remains after the loop is declared natively
        // but absent from the schema.
        Declared.erase(Same);
    }
    // A leftover would silently vanish from the class, since Children was emptied above.
    if (!Declared.empty())
        Fail("%s declares %s, which its property list lacks", Class->GetName(), Declared[0]->GetName());
}

// The bytes a class's settings take after its super's members: up to the end of the last one
// as the native class places them, padding included (a byte setting before a word pads to it;
// a bool after a bool may share its word). The script linker places them the same way, which
// the layout check confirms.
int32_t FFixtureScript::SettingBytes(UClass* Class)
{
    // Offsets count from the start of the object, so the super's size is where this class's own
    // members begin.
    const int32_t Begin = Class->GetSuperClass()->GetPropertiesSize();
    int32_t End = Begin;
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        // With a super of 40 bytes, a byte at 40 and an int at 44, End becomes 48 and the result
        // 8, the three padding bytes included.
        if (auto* Setting = Cast<UProperty>(Field))
            End = std::max(End, Setting->Offset + Setting->ElementSize * Setting->ArrayDim);
    }
    return End - Begin;
}

// Completes a native class that already exists. Properties and functions have to be in place
// before Link, and the saved defaults go back after it. Returns the same object as
// Schema.StaticClass().
UClass* FFixtureScript::Class(const FClassSchema& Schema, const FFunctionSchema* Functions, int32_t FunctionCount)
{
    UClass* Made = Schema.StaticClass();
    // A copy taken before the class is changed, because the config settings are restored from it
    // once Link is done.
    const std::vector<uint8_t> StaticDefaults(Made->Defaults.GetData(), Made->Defaults.GetData() + Made->Defaults.Num());
    ClassProperties(Made, Schema);
    // Native-only members of a class without script properties: one native int array of
    // their size, named after the class, covers them (/* chosen */).
    int32_t NativeTail = Schema.NativeSize - Made->GetSuperClass()->GetPropertiesSize();
    if (Schema.Count == 0)
        NativeTail -= SettingBytes(Made);
    if (Schema.Count == 0 && NativeTail > 0)
        Builder.Property<UIntProperty>(Made, (std::string(Made->GetName()) + "Internal").c_str(),
                                       CPF_Native | CPF_Const, NativeTail / 4);
    for (int32_t i = 0; i < FunctionCount; i++)
    {
        // The table may list functions of several classes; those of other owners are passed over,
        // so one table can serve a call for each class.
        if (Functions[i].Owner() == Made)
            Function(Functions[i]);
    }
    Link(Made);
    // A native-only class's settings keep the defaults its static constructor gave them.
    for (UField* Field = Made->Children; Schema.Count == 0 && Field; Field = Field->Next)
    {
        auto* Setting = Cast<UProperty>(Field);
        // A field that is not a property gets size 0 and is skipped by the test below.
        const int32_t Size = Setting ? Setting->ElementSize * Setting->ArrayDim : 0;
        // Only config settings are restored, each at its linked offset, and only if the saved
        // block reaches to its end.
        if (Setting && (Setting->PropertyFlags & CPF_Config) &&
            Setting->Offset + Size <= static_cast<int32_t>(StaticDefaults.size()))
            appMemcpy(Made->Defaults.GetData() + Setting->Offset, StaticDefaults.data() + Setting->Offset, Size);
    }
    return Made;
}

// Clears RF_NeverSaved on Object and on everything inside it at any depth. It covers what exists
// at the time of the call; objects made later keep their own flags.
void MakeSaveable(UObject* Object)
{
    Object->ClearFlags(RF_NeverSaved);
    for (FObjectIterator It; It; ++It)
    {
        // Follows the whole chain of outers, so a parameter inside a function inside a class is
        // found as well.
        for (UObject* Outer = It->GetOuter(); Outer; Outer = Outer->GetOuter())
        {
            if (Outer == Object)
                It->ClearFlags(RF_NeverSaved);
        }
    }
}

// Vector comes first because Coords, Scale and Box have vector members, and describing those ends
// the run if the structure is not built yet.
void BuildCoreStructs(FFixtureScript& Script)
{
    UClass* Object = UObject::StaticClass();
    Script.Struct(Object, "Vector", MakeStructSchema<FVector>());
    Script.Struct(Object, "Rotator", MakeStructSchema<FRotator>());
    Script.Struct(Object, "Plane", MakeStructSchema<FPlane>());
    Script.Struct(Object, "Coords", MakeStructSchema<FCoords>());
    Script.Struct(Object, "Color", MakeStructSchema<FColor>());
    Script.Struct(Object, "Scale", MakeStructSchema<FScale>());
    Script.Struct(Object, "Box", MakeStructSchema<FBox>());
    Script.Struct(Object, "Sphere", MakeStructSchema<FSphere>());
}

// Declares the native header of Object by hand, in memory order, starting with six ints that cover
// the members script has no names for. The class is not linked here.
void BuildObjectProperties(FFixtureScript& Script)
{
    constexpr uint32_t Header = CPF_Native | CPF_Const;
    FScriptBuilder& B = Script.Builder;
    UClass* Object = UObject::StaticClass();
    B.Property<UIntProperty>(Object, "ObjectInternal", Header, 6);
    B.Property<UObjectProperty>(Object, "Outer", Header)->PropertyClass = Object;
    B.Property<UIntProperty>(Object, "ObjectFlags", Header);
    B.Property<UNameProperty>(Object, "Name", Header);
    auto* Class = B.Property<UClassProperty>(Object, "Class", Header);
    // The object's class can be any class, so the limit is Object itself.
    Class->PropertyClass = UClass::StaticClass();
    Class->MetaClass = Object;
}

// Appends the expression Compare(int(Role), ROLE_Authority) to the class's own script and returns
// the offset where it starts. Compare is the number of a native taking two ints, which is why the
// byte Role is converted first.
uint16_t AppendRoleCondition(UClass* Class, int32_t Compare)
{
    UProperty* Role = AActor::StaticClass()->FindPropertyByName("Role");
    if (!Role)
        GError->Logf("Actor has no property Role");
    FScriptAssembler Code;
    Code.Native(Compare).Op(EX_ByteToInt).Instance(Role).IntConstByte(ROLE_Authority).EndParms();
    const std::vector<uint8_t> Bytes = Code.Bytes();
    // Read before the array grows: with 10 bytes of script already there, the expression starts at
    // 10. The offset has 16 bits, so the class's script has to stay within that range.
    const auto Offset = static_cast<uint16_t>(Class->Script.Num());
    Class->Script.Add(static_cast<int32_t>(Bytes.size()));
    // The destination is taken after Add, since growing the array may move its data.
    appMemcpy(&Class->Script(Offset), Bytes.data(), static_cast<int32_t>(Bytes.size()));
    return Offset;
}
