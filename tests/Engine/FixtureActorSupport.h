// Objects of the Engine package made as a level makes them: the object system writes the
// class defaults (or a template's values) into new memory, then runs the class constructor.
// Used inside RunInFreshProcess, over the fixture game with Engine loaded.
#pragma once

#include <new>

#include "FixtureGameSupport.h"
#include "ObjectTestSupport.h"
#include "VoClassSchema.h"
#include "VoLinker.h"
#include "VoTestHostClasses.h"

// A new object of class T, with Template's values when one is given.
template<class T> T* MakeFixtureObject(const char* Name, T* Template = nullptr)
{
    UObject* Made =
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, Template, GError);
    return static_cast<T*>(KeepForTest(Made));
}

// Zeroed storage of the test's own for a stand-in the object system never sees.
template<class T> struct FStandIn
{
    alignas(T) uint8_t Storage[sizeof(T)] = {};
    T* Object = ::new (Storage) T;
};

// A client or viewport of the test host's package TestGame: the engine's own are abstract until
// the platform supplies their windows.
template<class T> T* MakeTestHostObject(UObject* Outer, const char* Name)
{
    UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail);
    return static_cast<T*>(
        KeepForTest(UObject::ConstructObject(T::StaticClass(), Outer, FName(Name), 0, nullptr, GError)));
}
