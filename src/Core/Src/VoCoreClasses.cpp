// Core's compiled-in class objects.
//
// Each is a static object built during static initialisation, in the order below, and
// registered once the object system starts. Their storage is never destroyed: the object
// system destroys them at its shutdown and nothing may run their destructors again at exit.
// Static initialisation allocates nothing: the constructors only fill fields and chain the
// objects on GAutoRegister, and the registration records are only pushed on their lists.
// Every class pushes its export record ("autoclass" and its compiled-in name) after it.
#include <utility>

#include "VoClass.h"
#include "VoPackage.h"
#include "VoPackageMap.h"
#include "VoProp.h"
#include "VoRegistration.h"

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

// A class of package Core: its compiled size (which package files rely on), flags, super and
// within classes, class and static constructors. A class that is its own super has none.
#define VO_CORE_CLASS(TClass, NameText, Size, Flags, TSuper, TWithin, Constructor)                            \
    static_assert(sizeof(TClass) == (Size), #TClass " must be " #Size " bytes");                                \
    namespace                                                                                                  \
    {                                                                                                          \
    TStaticObject<UClass> TClass##ClassObject(EC_NativeConstructor, Size, Flags, TSuper::StaticClass(),        \
                                              TWithin::StaticClass(), FGuid(), NameText, "Core", "System",     \
                                              CORE_CLASS_FLAGS, Constructor, UObject::StaticConstructor);      \
    constinit UClass* TClass##ClassCell = &TClass##ClassObject.Object;                                         \
    FNativeExportEntry TClass##ExportEntry;                                                                    \
    const FNativeExportEntry* const TClass##Export =                                                           \
        RegisterNativeExport(&TClass##ExportEntry, "Core", "autoclass" #TClass, &TClass##ClassCell);          \
    }                                                                                                          \
    UClass* TClass::StaticClass()                                                                              \
    {                                                                                                          \
        return &TClass##ClassObject.Object;                                                                    \
    }

// An integer slot that compiled code makes wider than script's 4 bytes.
#define VO_CORE_SLOT(ClassText, PropertyText, Size, Alignment)                                                 \
    namespace                                                                                                  \
    {                                                                                                          \
    FScriptSlotSize ClassText##PropertyText##Slot;                                                             \
    const FScriptSlotSize* const ClassText##PropertyText##SlotRecord =                                         \
        RegisterScriptSlotSize(&ClassText##PropertyText##Slot, #ClassText, #PropertyText, Size, Alignment);     \
    }

// In Core's registration order, which the object system's start keeps. The classes of the
// exporters, factories, text buffers, linkers, subsystems, commandlets and languages register
// in their own files.
VO_CORE_CLASS(UField, "Field", 96, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_CLASS(UStruct, "Struct", 192, 0, UField, UObject, InternalConstructor<UStruct>)
VO_CORE_CLASS(UState, "State", 2264, 0, UStruct, UObject, InternalConstructor<UState>)
VO_CORE_CLASS(UClass, "Class", 2432, 0, UState, UPackage, InternalConstructor<UClass>)
VO_CORE_CLASS(UFunction, "Function", 216, 0, UStruct, UState, InternalConstructor<UFunction>)
VO_CORE_CLASS(UConst, "Const", 112, 0, UField, UStruct, InternalConstructor<UConst>)
VO_CORE_CLASS(UPackageMap, "PackageMap", 176, CLASS_NeverSaved, UObject, UObject, InternalConstructor<UPackageMap>)
VO_CORE_CLASS(UObject, "Object", 72, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_SLOT(Object, ObjectInternal, 48, 8)
VO_CORE_CLASS(UEnum, "Enum", 112, 0, UField, UStruct, InternalConstructor<UEnum>)
VO_CORE_SLOT(Subsystem, ExecVtbl, 8, 8)
VO_CORE_CLASS(UPackage, "Package", 88, 0, UObject, UObject, InternalConstructor<UPackage>)
VO_CORE_CLASS(UProperty, "Property", 160, CLASS_Abstract, UField, UField, UObject::ClassConstructor)
VO_CORE_CLASS(UByteProperty, "ByteProperty", 168, 0, UProperty, UField, InternalConstructor<UByteProperty>)
VO_CORE_CLASS(UIntProperty, "IntProperty", 160, 0, UProperty, UField, InternalConstructor<UIntProperty>)
VO_CORE_CLASS(UBoolProperty, "BoolProperty", 168, 0, UProperty, UField, InternalConstructor<UBoolProperty>)
VO_CORE_CLASS(UFloatProperty, "FloatProperty", 160, 0, UProperty, UField, InternalConstructor<UFloatProperty>)
VO_CORE_CLASS(UObjectProperty, "ObjectProperty", 176, 0, UProperty, UField, InternalConstructor<UObjectProperty>)
VO_CORE_CLASS(UClassProperty, "ClassProperty", 184, 0, UObjectProperty, UField, InternalConstructor<UClassProperty>)
VO_CORE_CLASS(UNameProperty, "NameProperty", 160, 0, UProperty, UField, InternalConstructor<UNameProperty>)
VO_CORE_CLASS(UStrProperty, "StrProperty", 160, 0, UProperty, UField, InternalConstructor<UStrProperty>)
VO_CORE_CLASS(UFixedArrayProperty, "FixedArrayProperty", 176, 0, UProperty, UField,
              InternalConstructor<UFixedArrayProperty>)
VO_CORE_CLASS(UArrayProperty, "ArrayProperty", 168, 0, UProperty, UField, InternalConstructor<UArrayProperty>)
VO_CORE_CLASS(UMapProperty, "MapProperty", 176, 0, UProperty, UField, InternalConstructor<UMapProperty>)
VO_CORE_CLASS(UStructProperty, "StructProperty", 176, 0, UProperty, UField, InternalConstructor<UStructProperty>)
