// A system object `GSys` for the tests of what its settings drive (package search, cache
// purge), with the object system up as the object tests bring it. Tests set the settings
// directly; everything is put back when the object goes.
#pragma once

#include "Object/VoObjPrivate.h"
#include "ObjectTestSupport.h"
#include "VoSystemClass.h"

class FTestSystemObject
{
public:
    FTestSystemObject()
    {
        if (!NameTableWasUp)
            FName::StaticInit();
        GObjInitialized = 1;
        RegisterObjectsOnce();
        UObject* Memory = UObject::AllocateObject(USystem::StaticClass(), UObject::GetTransientPackage(), NAME_None,
                                                  0, nullptr, GError);
        GSys = KeepForTest(ConstructInPlace<USystem>(Memory));
    }
    ~FTestSystemObject()
    {
        UObject::RemoveRootObject(GSys);
        delete GSys;
        GSys = SavedSystem;
        GObjInitialized = ObjectSystemWasUp;
        if (!NameTableWasUp)
            FName::StaticExit();
    }
    FTestSystemObject(const FTestSystemObject&) = delete;
    FTestSystemObject& operator=(const FTestSystemObject&) = delete;

private:
    USystem* SavedSystem = GSys;
    const bool NameTableWasUp = FName::GetInitialized();
    const int32_t ObjectSystemWasUp = GObjInitialized;
};
