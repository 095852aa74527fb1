// Native classes of a test's own, registered with a package of the test's own. A class binds
// when its package object is made (UObject::FindOrCreatePackage with the package's name); its
// class constructor builds the whole C++ object, then sets the fields a class sets itself.
#pragma once

#include "VoCoreRegistration.h"
#include "VoObjBas.h"

template<class T> void ConstructTestObject(void* Memory)
{
    T* Object = ConstructInPlace<T>(Memory);
    if constexpr (requires { Object->ConstructFields(); })
        Object->ConstructFields();
}

// Package names a writable char array that outlives the program's registrations.
#define VO_TEST_CLASS(TClass, TSuper, StaticConstructor, Package)                                              \
    namespace                                                                                                  \
    {                                                                                                          \
    TStaticObject<UClass> TClass##ClassObject(EC_NativeConstructor, sizeof(TClass), 0, TSuper::StaticClass(),  \
                                              UObject::StaticClass(), FGuid(), #TClass + 1, Package, "System", \
                                              CORE_CLASS_FLAGS, ConstructTestObject<TClass>, StaticConstructor);   \
    constinit UClass* TClass##ClassCell = &TClass##ClassObject.Object;                                         \
    FNativeExportEntry TClass##ExportEntry;                                                                    \
    const FNativeExportEntry* const TClass##Export =                                                           \
        RegisterNativeExport(&TClass##ExportEntry, Package, "autoclass" #TClass, &TClass##ClassCell);          \
    }                                                                                                          \
    UClass* TClass::StaticClass()                                                                              \
    {                                                                                                          \
        return &TClass##ClassObject.Object;                                                                    \
    }
