// How a package registers its native classes from their class list: per class a static class
// object and its "autoclass" export record, the offset table and the script slot sizes that
// its property list gives. Static initialisation only fills records and pushes them on the
// object system's lists; nothing allocates.
#pragma once

#include <type_traits>

#include "VoClassSchema.h"
#include "VoCoreRegistration.h"

// A static constructor of the class's own that declares nothing. Registration runs it, as it
// differs from the super class's.
template<class T> void EmptyStaticConstructor(UObject*)
{
}

#define VO_STATIC_CONSTRUCTOR_Default(TClass) UObject::StaticConstructor
#define VO_STATIC_CONSTRUCTOR_Own(TClass) TClass::StaticConstructor
#define VO_STATIC_CONSTRUCTOR_Empty(TClass) EmptyStaticConstructor<TClass>

// An abstract class is never built, so it passes the class constructor of plain UObject.
template<class T, uint32_t ClassFlags> constexpr FClassConstructor ClassConstructorOf()
{
    if constexpr ((ClassFlags & CLASS_Abstract) != 0)
        return UObject::ClassConstructor;
    else
        return ConstructKeepingValues<T>;
}

// One line of a class list (see VoEngineClasses.h) registered for the package whose name text
// is Package. The object flags are those of every compiled-in class: RF_Native, RF_Public,
// 0x00080000 and 0x00004000.
#define VO_IMPLEMENT_CLASS(Package, TClass, TSuper, ClassFlags, TWithin, Config, Static)                       \
    static_assert(std::is_same_v<TClass::Super, TSuper>, #TClass " must derive from " #TSuper);                \
    namespace                                                                                                  \
    {                                                                                                          \
    TStaticObject<UClass> TClass##ClassObject(EC_NativeConstructor, sizeof(TClass), ClassFlags,                \
                                              TSuper::StaticClass(), TWithin::StaticClass(), FGuid(),          \
                                              #TClass + 1, Package, #Config, CORE_CLASS_FLAGS,                 \
                                              ClassConstructorOf<TClass, ClassFlags>(),                        \
                                              VO_STATIC_CONSTRUCTOR_##Static(TClass));                         \
    constinit UClass* TClass##ClassCell = &TClass##ClassObject.Object;                                         \
    FNativeExportEntry TClass##ExportEntry;                                                                    \
    const FNativeExportEntry* const TClass##Export =                                                           \
        RegisterNativeExport(&TClass##ExportEntry, Package, "autoclass" #TClass, &TClass##ClassCell);          \
    FClassRecords TClass##Records;                                                                             \
    const int32_t TClass##RecordCount = RegisterClassRecords(                                                  \
        #TClass + 1, MakeClassSchema<TClass>(), TOffsetEntries<TClassSchemaOf<TClass>>::Entries.Items,         \
        TOffsetEntries<TClassSchemaOf<TClass>>::Count, TClass##Records);                                       \
    }                                                                                                          \
    UClass* TClass::StaticClass()                                                                              \
    {                                                                                                          \
        return &TClass##ClassObject.Object;                                                                    \
    }

// The descriptor table of one class of a list, for the package's table of schemas.
#define VO_CLASS_SCHEMA_ENTRY(TClass, TSuper, ClassFlags, TWithin, Config, Static) MakeClassSchema<TClass>(),
