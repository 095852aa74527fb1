// How a source file of package Core registers a compiled-in class: a static class object,
// built during static initialisation and never destroyed (the object system destroys it at
// its shutdown, and nothing may run its destructor again at exit), followed by its export
// record ("autoclass" and the compiled-in name). Static initialisation allocates nothing.
#pragma once

#include <utility>

#include "VoClass.h"
#include "VoRegistration.h"

// A static object whose destructor never runs.
template<class T> union TStaticObject
{
    template<class... TArgs> explicit TStaticObject(TArgs&&... Args) : Object(std::forward<TArgs>(Args)...) {}
    ~TStaticObject() {}

    T Object;
};

// RF_Public, RF_NeverSaved, RF_EditorKeep and RF_Native: 0x04084004.
inline constexpr uint32_t CORE_CLASS_FLAGS = RF_Public | RF_NeverSaved | RF_EditorKeep | RF_Native;

// A class of package Core: its compiled size (which package files rely on), flags, super and
// within classes, class and static constructors. A class that is its own super has none.
#define VO_CORE_CLASS_STATIC(TClass, NameText, Size, Flags, TSuper, TWithin, Constructor, StaticConstructor)   \
    static_assert(sizeof(TClass) == (Size), #TClass " must be " #Size " bytes");                                \
    namespace                                                                                                  \
    {                                                                                                          \
    TStaticObject<UClass> TClass##ClassObject(EC_NativeConstructor, Size, Flags, TSuper::StaticClass(),        \
                                              TWithin::StaticClass(), FGuid(), NameText, "Core", "System",     \
                                              CORE_CLASS_FLAGS, Constructor, StaticConstructor);               \
    constinit UClass* TClass##ClassCell = &TClass##ClassObject.Object;                                         \
    FNativeExportEntry TClass##ExportEntry;                                                                    \
    const FNativeExportEntry* const TClass##Export =                                                           \
        RegisterNativeExport(&TClass##ExportEntry, "Core", "autoclass" #TClass, &TClass##ClassCell);          \
    }                                                                                                          \
    UClass* TClass::StaticClass()                                                                              \
    {                                                                                                          \
        return &TClass##ClassObject.Object;                                                                    \
    }

// The same for a class without a static constructor of its own.
#define VO_CORE_CLASS(TClass, NameText, Size, Flags, TSuper, TWithin, Constructor)                            \
    VO_CORE_CLASS_STATIC(TClass, NameText, Size, Flags, TSuper, TWithin, Constructor, UObject::StaticConstructor)
