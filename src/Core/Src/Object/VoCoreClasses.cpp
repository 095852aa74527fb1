// Core's compiled-in class objects.
//
// Each is a static object built during static initialisation, in the order below, and
// registered once the object system starts. Their storage is never destroyed: the object
// system destroys them at its shutdown and nothing may run their destructors again at exit.
// Static initialisation allocates nothing: the constructors only fill fields and chain the
// objects on GAutoRegister, and the registration records are only pushed on their lists.
// Every class pushes its export record ("autoclass" and its compiled-in name) after it.
#include "Package/VoLinkerSave.h"
#include "VoPackageMap.h"
#include "VoCommandlet.h"
#include "System/VoExporter.h"
#include "VoFactory.h"
#include "VoTextBuffer.h"
#include "VoClass.h"
#include "VoCoreRegistration.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoProp.h"
#include "VoPublicObjects.h"
#include "VoRegistration.h"
#include "VoScript.h"

// An integer slot that compiled code makes wider than script's 4 bytes.
#define VO_CORE_SLOT(ClassText, PropertyText, Size, Alignment)                                                 \
    namespace                                                                                                  \
    {                                                                                                          \
    FScriptSlotSize ClassText##PropertyText##Slot;                                                             \
    const FScriptSlotSize* const ClassText##PropertyText##SlotRecord =                                         \
        RegisterScriptSlotSize(&ClassText##PropertyText##Slot, #ClassText, #PropertyText, Size, Alignment);     \
    }

// In Core's registration order, which the object system's start keeps. The classes of the
// subsystems register in their own files.
VO_CORE_CLASS_STATIC(UExporter, "Exporter", 104, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor,
                     UExporter::StaticConstructor)
VO_CORE_CLASS_STATIC(UFactory, "Factory", 160, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor,
                     UFactory::StaticConstructor)
VO_CORE_CLASS(UField, "Field", 96, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_CLASS(UStruct, "Struct", 192, 0, UField, UObject, InternalConstructor<UStruct>)
VO_CORE_CLASS(UState, "State", 2264, 0, UStruct, UObject, InternalConstructor<UState>)
VO_CORE_CLASS(UClass, "Class", 2432, 0, UState, UPackage, InternalConstructor<UClass>)
VO_CORE_CLASS(UFunction, "Function", 216, 0, UStruct, UState, InternalConstructor<UFunction>)
VO_CORE_CLASS(UConst, "Const", 112, 0, UField, UStruct, InternalConstructor<UConst>)
VO_CORE_CLASS(UPackageMap, "PackageMap", 176, CLASS_NeverSaved, UObject, UObject, InternalConstructor<UPackageMap>)
VO_CORE_CLASS(UObject, "Object", 72, CLASS_Abstract, UObject, UObject, UObject::ClassConstructor)
VO_CORE_SLOT(Object, ObjectInternal, 48, 8)
VO_CORE_CLASS(UTextBuffer, "TextBuffer", 104, 0, UObject, UObject, InternalConstructor<UTextBuffer>)
VO_CORE_CLASS(UEnum, "Enum", 112, 0, UField, UStruct, InternalConstructor<UEnum>)
VO_CORE_CLASS(ULinker, "Linker", 232, CLASS_NeverSaved, UObject, UObject, InternalConstructor<ULinker>)
VO_CORE_CLASS(ULinkerLoad, "LinkerLoad", 1344, CLASS_NeverSaved, ULinker, UObject, InternalConstructor<ULinkerLoad>)
VO_CORE_CLASS(ULinkerSave, "LinkerSave", 328, CLASS_NeverSaved, ULinker, UObject, InternalConstructor<ULinkerSave>)
VO_CORE_SLOT(Subsystem, ExecVtbl, 8, 8)
// The native Main of Commandlet, reached by name only.
VO_IMPLEMENT_NATIVE("Core", UCommandlet, Main, -1)
{
    static_cast<UCommandlet*>(Context)->execMain(Stack, Result);
}
VO_CORE_CLASS(UCommandlet, "Commandlet", 656, CLASS_Abstract | CLASS_NeverSaved | CLASS_Localized, UObject, UObject,
              InternalConstructor<UCommandlet>)
VO_CORE_CLASS(UPackage, "Package", 88, 0, UObject, UObject, InternalConstructor<UPackage>)
VO_CORE_CLASS_STATIC(UTextBufferFactory, "TextBufferFactory", 160, 0, UFactory, UObject,
                     InternalConstructor<UTextBufferFactory>, UTextBufferFactory::StaticConstructor)
VO_CORE_CLASS(ULanguage, "Language", 80, CLASS_Abstract | CLASS_NeverSaved, UObject, UObject,
              UObject::ClassConstructor)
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
