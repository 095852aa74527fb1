// Objects of the Engine package made as a level makes them: the object system writes the
// class defaults (or a template's values) into new memory, then runs the class constructor.
// Used inside RunInFreshProcess, over the fixture game with Engine loaded.
#pragma once

#include "FixtureGameSupport.h"
#include "ObjectTestSupport.h"
#include "VoClassSchema.h"

// A new object of class T, with Template's values when one is given.
template<class T> T* MakeFixtureObject(const char* Name, T* Template = nullptr)
{
    UObject* Made =
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, Template, GError);
    return static_cast<T*>(KeepForTest(Made));
}

// An object of an abstract class (the client and the viewport are abstract until the platform
// client and viewport supply their windows), built by the class's own constructor.
template<class T> T* MakeAbstractForTest(UObject* Outer, const char* Name)
{
    UClass* Class = T::StaticClass();
    const uint32_t Flags = Class->ClassFlags;
    const auto Constructor = Class->ClassConstructor;
    Class->ClassFlags &= ~CLASS_Abstract;
    Class->ClassConstructor = MakeClassSchema<T>().Construct;
    UObject* Made = UObject::ConstructObject(Class, Outer, FName(Name), 0, nullptr, GError);
    Class->ClassFlags = Flags;
    Class->ClassConstructor = Constructor;
    return static_cast<T*>(KeepForTest(Made));
}
