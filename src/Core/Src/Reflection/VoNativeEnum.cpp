// Enumerations declared by native code.
#include "VoNativeEnum.h"

#include "CoreGlobals.h"
#include "VoClass.h"

// Makes a public enumeration owned by the class, fills in its value names in the order given, and
// pushes it onto the front of the class's field list.
UEnum* appDeclareNativeEnum(UClass* Class, const char* Name, std::initializer_list<const char*> Values)
{
    auto* Enum = static_cast<UEnum*>(
        UObject::ConstructObject(UEnum::StaticClass(), Class, FName(Name), RF_Public, nullptr, GError));
    for (const char* Value : Values)
        Enum->Names.AddItem(FName(Value));
    Enum->Next = Class->Children;
    Class->Children = Enum;
    return Enum;
}
