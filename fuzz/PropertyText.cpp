// Property text import: one text imported into a value of every kind of property, as
// default properties, ini values and console commands are imported.
#include "FuzzSupport.h"

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
UObject* Make(UClass* Class, UObject* Outer, const char* Name)
{
    return UObject::ConstructObject(Class, Outer, Name ? FName(Name) : FName(), 0, nullptr, GError);
}

// Walks to the null link that ends Outer's Children and stores the property there, so members stay
// in the order they are added. Whatever else the property needs, such as its Enum, Struct or
// Inner, must be set before Link runs on Outer.
template<class T> T* Add(UStruct* Outer, const char* Name, int32_t ArrayDim = 1)
{
    auto* Property = static_cast<T*>(Make(T::StaticClass(), Outer, Name));
    Property->ArrayDim = ArrayDim;
    UField** Tail = &Outer->Children;
    while (*Tail)
        Tail = &(*Tail)->Next;
    *Tail = Property;
    return Property;
}

// An array's element property: it has the array as its outer but is not put in any Children list,
// so the caller must store it in the array's Inner.
template<class T> T* Inner(UObject* Outer)
{
    auto* Property = static_cast<T*>(Make(T::StaticClass(), Outer, nullptr));
    Property->ArrayDim = 1;
    return Property;
}

// Call once all members are in place: the size, offsets and PropertyLink chain that each input
// relies on come from here.
void Link(UStruct* Struct)
{
    FArchive Plain;
    Struct->Link(Plain, 1);
}

// A structure with a property of every kind, made once and kept by the fuzz package.
UStruct* MakeHolder()
{
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "FuzzProperties");
    UObject::AddRootObject(Package);
    auto* Point = static_cast<UStruct*>(Make(UStruct::StaticClass(), Package, "Point"));
    Add<UIntProperty>(Point, "X");
    Add<UFloatProperty>(Point, "Y");
    Add<UIntProperty>(Point, "Keys", 3);
    // Linked before Holder, whose Points and Where contain it, so that its layout is settled
    // first.
    Link(Point);

    auto* Holder = static_cast<UStruct*>(Make(UStruct::StaticClass(), Package, "Holder"));
    auto* Letters = static_cast<UEnum*>(Make(UEnum::StaticClass(), Holder, "Letters"));
    for (const char* Name : {"A", "B", "C"})
        Letters->Names.AddItem(FName(Name));
    Add<UByteProperty>(Holder, "Letter")->Enum = Letters;
    Add<UByteProperty>(Holder, "Byte");
    // Two elements, though each import is given only Property->Offset, the address of the first.
    Add<UIntProperty>(Holder, "Int", 2);
    Add<UBoolProperty>(Holder, "Bool");
    Add<UFloatProperty>(Holder, "Float");
    Add<UObjectProperty>(Holder, "Object")->PropertyClass = UObject::StaticClass();
    auto* Class = Add<UClassProperty>(Holder, "Class");
    Class->PropertyClass = UClass::StaticClass();
    Class->MetaClass = UObject::StaticClass();
    Add<UNameProperty>(Holder, "Name");
    Add<UStrProperty>(Holder, "Str");
    auto* Fixed = Add<UFixedArrayProperty>(Holder, "Fixed");
    Fixed->Inner = Inner<UIntProperty>(Fixed);
    Fixed->Count = 3;
    auto* Texts = Add<UArrayProperty>(Holder, "Texts");
    Texts->Inner = Inner<UStrProperty>(Texts);
    auto* Points = Add<UArrayProperty>(Holder, "Points");
    auto* PointInner = Inner<UStructProperty>(Points);
    PointInner->Struct = Point;
    Points->Inner = PointInner;
    Add<UStructProperty>(Holder, "Where")->Struct = Point;
    Link(Holder);
    return Holder;
}

UStruct* Holder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    Holder = MakeHolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The copy adds the terminating null that c_str() needs; a null byte within the input ends the
    // text early.
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    // Zeroed afresh for each input, so strings and arrays start empty.
    std::vector<uint8_t> Value(Holder->GetPropertiesSize());
    for (UProperty* Property = Holder->PropertyLink; Property; Property = Property->PropertyLinkNext)
    {
        Property->ImportText(Text.c_str(), Value.data() + Property->Offset, 0);
        // The second import lands on what the first one left, so filled strings and arrays are
        // overwritten too.
        Property->ImportText(Text.c_str(), Value.data() + Property->Offset, PPF_Localized | PPF_Delimited);
    }
    // Frees what the imported strings and arrays own; the vector releases only its raw bytes.
    Holder->DestroyValues(Value.data());
    return 0;
}
