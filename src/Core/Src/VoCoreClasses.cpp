// Core's compiled-in class objects.
//
// Each is a static object built during static initialisation, in the order below, and
// registered once the object system starts. Their storage is never destroyed: the object
// system destroys them at its shutdown and nothing may run their destructors again at exit.
// Static initialisation allocates nothing: the constructors only fill fields and chain the
// objects on GAutoRegister.
#include <utility>

#include "VoClass.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
template<class T> union TStaticObject
{
    template<class... TArgs> explicit TStaticObject(TArgs&&... Args) : Object(std::forward<TArgs>(Args)...) {}
    ~TStaticObject() {}

    T Object;
};

// RF_Public, RF_NeverSaved, RF_EditorKeep and RF_Native: 0x04084004.
constexpr uint32_t CORE_CLASS_FLAGS = RF_Public | RF_NeverSaved | RF_EditorKeep | RF_Native;
}

// A class of package Core: its compiled size, flags, super and within classes, class and
// static constructors. A class that is its own super has none.
#define VO_CORE_CLASS(TClass, NameText, Flags, TSuper, TWithin, Constructor)                                   \
    namespace                                                                                                  \
    {                                                                                                          \
    TStaticObject<UClass> TClass##ClassObject(EC_NativeConstructor, sizeof(TClass), Flags, TSuper::StaticClass(), \
                                              TWithin::StaticClass(), FGuid(), NameText, "Core", "System",     \
                                              CORE_CLASS_FLAGS, Constructor, UObject::StaticConstructor);      \
    }                                                                                                          \
    UClass* TClass::StaticClass()                                                                              \
    {                                                                                                          \
        return &TClass##ClassObject.Object;                                                                    \
    }

VO_CORE_CLASS(UField, "Field", CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_CLASS(UStruct, "Struct", 0, UField, UObject, InternalConstructor<UStruct>)
VO_CORE_CLASS(UState, "State", 0, UStruct, UObject, InternalConstructor<UState>)
VO_CORE_CLASS(UClass, "Class", 0, UState, UPackage, InternalConstructor<UClass>)
VO_CORE_CLASS(UFunction, "Function", 0, UStruct, UState, InternalConstructor<UFunction>)
VO_CORE_CLASS(UConst, "Const", 0, UField, UStruct, InternalConstructor<UConst>)
VO_CORE_CLASS(UObject, "Object", CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_CLASS(UEnum, "Enum", 0, UField, UStruct, InternalConstructor<UEnum>)
VO_CORE_CLASS(UPackage, "Package", 0, UObject, UObject, InternalConstructor<UPackage>)
VO_CORE_CLASS(UProperty, "Property", CLASS_Abstract, UField, UField, UObject::ClassConstructor)
VO_CORE_CLASS(UObjectProperty, "ObjectProperty", 0, UProperty, UField, InternalConstructor<UObjectProperty>)
VO_CORE_CLASS(UStructProperty, "StructProperty", 0, UProperty, UField, InternalConstructor<UStructProperty>)
