// The verifier's types: what a property's value is, how large it is, and what fits where.
//
// Two values fit when the handler or variable that receives one may read it as the other:
// the same kind, the same number of elements, and for objects a class that is the target's
// or derives from it. Structures fit when they are the same structure or laid out member
// for member alike, so that two packages' copies of one declaration agree.
#include "VoBytecodeVerify.h"

namespace
{
// Describes a property's value as an FValueType and decides whether one such type may land where
// another is expected. PropertyValueType builds the description; ValueFits compares two of them
// and passes objects to ObjectFits, structures to StructsMatch and three-member float or int
// structures to TripleFits. StructsMatch and PropertiesMatch call each other to descend through
// nested structures and array elements. No call leaves state behind for the next. What Detail
// points to depends on Kind, so Kind has to be tested before Detail is cast.
bool StructsMatch(UStruct* A, UStruct* B);

// A null Detail stands for the base object class: as a target it takes objects of every class, as
// a value it fits only a target of that base.
UClass* ClassOrObject(UObject* Detail)
{
    return Detail ? static_cast<UClass*>(Detail) : UObject::StaticClass();
}

// The properties of a structure and its supers, own ones first, in a fixed order.
template<class TVisit> void ForEachProperty(UStruct* Struct, TVisit Visit)
{
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            if (auto* Property = Cast<UProperty>(Field))
                Visit(Property);
        }
    }
}

bool PropertiesMatch(UProperty* A, UProperty* B)
{
    if (A == B)
        return true;
    // Equal classes also make the static casts of B below valid, since each follows a successful
    // cast of A.
    if (A->GetClass() != B->GetClass() || A->Offset != B->Offset || A->ArrayDim != B->ArrayDim ||
        A->ElementSize != B->ElementSize)
        return false;
    // Several bools can share one offset, so masks 1 and 2 at offset 0 are different members.
    if (auto* Bool = Cast<UBoolProperty>(A))
        return Bool->BitMask == static_cast<UBoolProperty*>(B)->BitMask;
    // Kept ahead of the object test, which would not compare MetaClass. Members need identical
    // classes here; ObjectFits' allowance for derived classes does not apply inside a structure.
    if (auto* Class = Cast<UClassProperty>(A))
        return Class->MetaClass == static_cast<UClassProperty*>(B)->MetaClass &&
               Class->PropertyClass == static_cast<UClassProperty*>(B)->PropertyClass;
    if (auto* Object = Cast<UObjectProperty>(A))
        return Object->PropertyClass == static_cast<UObjectProperty*>(B)->PropertyClass;
    if (auto* Struct = Cast<UStructProperty>(A))
        return StructsMatch(Struct->Struct, static_cast<UStructProperty*>(B)->Struct);
    if (auto* Array = Cast<UArrayProperty>(A))
        return Array->Inner && static_cast<UArrayProperty*>(B)->Inner &&
               PropertiesMatch(Array->Inner, static_cast<UArrayProperty*>(B)->Inner);
    // Two distinct fixed array or map properties are refused without looking at their elements;
    // only the identity test at the top lets one through.
    if (A->IsA(UFixedArrayProperty::StaticClass()) || A->IsA(UMapProperty::StaticClass()))
        return false;
    return true;
}

bool StructsMatch(UStruct* A, UStruct* B)
{
    if (A == B)
        return true;
    // Two nulls have already matched above, so a null here means only one side has a structure.
    if (!A || !B || A->GetPropertiesSize() != B->GetPropertiesSize())
        return false;
    TArray<UProperty*> Left, Right;
    // Members are paired by index, so the visiting order counts. A structure adding y to a super's
    // x lists y, x, while a flat one lists x, y; the first pair then has offsets 4 and 0 and the
    // two are refused, though their bytes are alike.
    ForEachProperty(A, [&](UProperty* Property) { Left.AddItem(Property); });
    ForEachProperty(B, [&](UProperty* Property) { Right.AddItem(Property); });
    if (Left.Num() != Right.Num())
        return false;
    for (int32_t i = 0; i < Left.Num(); i++)
    {
        if (!PropertiesMatch(Left(i), Right(i)))
            return false;
    }
    return true;
}

bool ObjectFits(const FValueType& Value, const FValueType& Target)
{
    if (Value.Kind == EValueKind::None)
        return true;
    if (Target.Kind == EValueKind::Object)
    {
        // A class is itself an object whose class is UClass, so it fits "object of Object" but not
        // "object of Actor".
        if (Value.Kind == EValueKind::Class)
            return UClass::StaticClass()->IsChildOf(ClassOrObject(Target.Detail));
        return Value.Kind == EValueKind::Object && ClassOrObject(Value.Detail)->IsChildOf(ClassOrObject(Target.Detail));
    }
    // An object value is refused here even when its Detail is UClass, because no meta class is
    // known for it.
    return Value.Kind == EValueKind::Class && ClassOrObject(Value.Detail)->IsChildOf(ClassOrObject(Target.Detail));
}

// A vector or rotator value and a plain structure of the same three members stand for each other.
bool TripleFits(const FValueType& Value, const FValueType& Target)
{
    auto TripleOf = [](const FValueType& Type) -> EValueKind {
        if (Type.Kind != EValueKind::Struct)
            return Type.Kind;
        // Detail may be null for an unnamed structure; IsPlainTriple refuses null, so the kind
        // stays Struct.
        auto* Struct = static_cast<UStruct*>(Type.Detail);
        if (IsPlainTriple(Struct, UFloatProperty::StaticClass()))
            return EValueKind::Vector;
        if (IsPlainTriple(Struct, UIntProperty::StaticClass()))
            return EValueKind::Rotator;
        return EValueKind::Struct;
    };
    const EValueKind Kind = TripleOf(Value);
    // Without the test for Vector or Rotator, any two unrelated structures would both reduce to
    // Struct and pass as equal.
    return (Kind == EValueKind::Vector || Kind == EValueKind::Rotator) && Kind == TripleOf(Target);
}
}

FValueType PropertyValueType(UProperty* Property)
{
    FValueType Type;
    Type.Dim = Property->ArrayDim;
    // The class test comes before the object test so that the meta class is kept. The braced
    // assignments replace the whole Type and therefore repeat ArrayDim. An array property without
    // Inner ends up Opaque, so the Array kind promises an Inner, which ValueFits reads unchecked.
    if (Property->IsA(UBoolProperty::StaticClass()))
        Type.Kind = EValueKind::Bool;
    else if (Property->IsA(UByteProperty::StaticClass()))
        Type.Kind = EValueKind::Byte;
    else if (Property->IsA(UIntProperty::StaticClass()))
        Type.Kind = EValueKind::Int;
    else if (Property->IsA(UFloatProperty::StaticClass()))
        Type.Kind = EValueKind::Float;
    else if (Property->IsA(UNameProperty::StaticClass()))
        Type.Kind = EValueKind::Name;
    else if (Property->IsA(UStrProperty::StaticClass()))
        Type.Kind = EValueKind::String;
    else if (auto* Class = Cast<UClassProperty>(Property))
        Type = {EValueKind::Class, Class->MetaClass, Property->ArrayDim};
    else if (auto* Object = Cast<UObjectProperty>(Property))
        Type = {EValueKind::Object, Object->PropertyClass, Property->ArrayDim};
    else if (auto* Struct = Cast<UStructProperty>(Property))
        Type = {EValueKind::Struct, Struct->Struct, Property->ArrayDim};
    else if (Property->IsA(UArrayProperty::StaticClass()) && static_cast<UArrayProperty*>(Property)->Inner)
        Type = {EValueKind::Array, Property, Property->ArrayDim};
    else
        Type = {EValueKind::Opaque, Property, Property->ArrayDim};
    return Type;
}

int32_t ValueTypeSize(const FValueType& Type)
{
    int32_t Size = 0;
    switch (Type.Kind)
    {
    case EValueKind::Void:
        return 0;
    case EValueKind::Byte:
        Size = 1;
        break;
    case EValueKind::Int:
    case EValueKind::Bool:
    case EValueKind::Float:
    case EValueKind::Name:
        Size = 4;
        break;
    case EValueKind::String:
        Size = sizeof(FString);
        break;
    case EValueKind::Vector:
    case EValueKind::Rotator:
        Size = 12;
        break;
    case EValueKind::None:
    case EValueKind::Object:
    case EValueKind::Class:
        Size = sizeof(UObject*);
        break;
    case EValueKind::Struct:
        // A structure without Detail has no known size and counts as 0; OwnsMemory is what keeps
        // it out of a Plain operand.
        Size = Type.Detail ? static_cast<UStruct*>(Type.Detail)->GetPropertiesSize() : 0;
        break;
    case EValueKind::Array:
        Size = sizeof(FArray);
        break;
    case EValueKind::Opaque:
        Size = static_cast<UProperty*>(Type.Detail)->ElementSize;
        break;
    case EValueKind::Plain:
        Size = 16;
        break;
    }
    // The sizes above are for one element: an int with Dim 4 gives 4 * 4 = 16.
    return Size * Type.Dim;
}

bool ValueFits(const FValueType& Value, const FValueType& Target, EValueUse Use)
{
    // Tested before the element counts are compared, since only the total size matters: four ints
    // (16 bytes) fit, five (20) do not, and a string is refused at any size.
    if (Target.Kind == EValueKind::Plain)
        return Value.Kind != EValueKind::Void && ValueTypeSize(Value) <= ValueTypeSize(Target) && !OwnsMemory(Value);
    if (Value.Dim != Target.Dim)
        return false;
    switch (Target.Kind)
    {
    case EValueKind::Object:
    case EValueKind::Class:
        return ObjectFits(Value, Target);
    case EValueKind::Int:
        // The byte must be widened by the receiver, so a plain assignment, which writes the value
        // straight into a four-byte variable, does not accept it.
        return Value.Kind == EValueKind::Int || (Use == EValueUse::Operand && Value.Kind == EValueKind::Byte);
    case EValueKind::Struct:
        if (!Target.Detail) // any structure
            return Value.Kind == EValueKind::Struct;
        if (Value.Kind == EValueKind::Struct &&
            StructsMatch(static_cast<UStruct*>(Value.Detail), static_cast<UStruct*>(Target.Detail)))
            return true;
        // Reached also by a vector or rotator value, which has no structure to compare member by
        // member.
        return TripleFits(Value, Target);
    case EValueKind::Vector:
    case EValueKind::Rotator:
        return Value.Kind == Target.Kind || TripleFits(Value, Target);
    case EValueKind::Array:
    {
        if (Value.Kind != EValueKind::Array)
            return false;
        UProperty* ValueInner = static_cast<UArrayProperty*>(Value.Detail)->Inner;
        UProperty* TargetInner = static_cast<UArrayProperty*>(Target.Detail)->Inner;
        // The second alternative ignores the inner properties' offsets and compares their value
        // types instead, recursing for arrays of arrays.
        return PropertiesMatch(ValueInner, TargetInner) ||
               (ValueInner->GetClass() == TargetInner->GetClass() && ValueInner->ArrayDim == TargetInner->ArrayDim &&
                ValueFits(PropertyValueType(ValueInner), PropertyValueType(TargetInner), EValueUse::Assign));
    }
    case EValueKind::Opaque:
        return Value.Kind == EValueKind::Opaque && Value.Detail == Target.Detail;
    default:
        // No conversion is made for the remaining kinds: an int fits neither a float nor a byte.
        return Value.Kind == Target.Kind;
    }
}

bool OwnsMemory(const FValueType& Type)
{
    switch (Type.Kind)
    {
    case EValueKind::String:
    case EValueKind::Array:
    case EValueKind::Opaque:
        return true;
    case EValueKind::Struct:
        // An unnamed structure counts as owning memory because its members are unknown; a named
        // one does when its ConstructorLink is set.
        return !Type.Detail || static_cast<UStruct*>(Type.Detail)->ConstructorLink;
    default:
        return false;
    }
}

bool IsPlainTriple(UStruct* Struct, UClass* MemberClass)
{
    // Three members of four bytes make 12; a structure of four floats has 16 and fails at once.
    if (!Struct || Struct->GetPropertiesSize() != 12)
        return false;
    int32_t Count = 0;
    bool Plain = true;
    ForEachProperty(Struct, [&](UProperty* Property) {
        // The class must be exactly MemberClass, and the offset one of 0, 4 or 8. Members
        // inherited from a super are visited and counted too.
        Plain &= Property->GetClass() == MemberClass && Property->ArrayDim == 1 && Property->Offset % 4 == 0 &&
                 Property->Offset < 12;
        Count++;
    });
    return Plain && Count == 3;
}

FString DescribeValueType(const FValueType& Type)
{
    // Indexed by Kind, so the entries must follow the order of EValueKind, and a new kind needs
    // its name at the same place.
    static const char* const Names[] = {"no value", "None",   "byte",     "int",    "bool",
                                        "float",    "name",   "string",   "vector", "rotator",
                                        "object",   "class",  "struct",   "dynamic array", "value",
                                        "any value of at most 16 bytes"};
    FString Text = Names[static_cast<int32_t>(Type.Kind)];
    if ((Type.Kind == EValueKind::Object || Type.Kind == EValueKind::Class) && Type.Detail)
        Text = FString::Printf("%s of %s", *Text, Type.Detail->GetName());
    else if (Type.Kind == EValueKind::Struct && Type.Detail)
        Text = FString::Printf("struct %s", Type.Detail->GetName());
    else if ((Type.Kind == EValueKind::Array || Type.Kind == EValueKind::Opaque) && Type.Detail)
        Text = FString::Printf("%s %s", *Text, Type.Detail->GetName());
    // The element count goes on last, after any detail: an int with Dim 4 reads "int[4]".
    if (Type.Dim != 1)
        Text = FString::Printf("%s[%i]", *Text, Type.Dim);
    return Text;
}
