// The network package map: how object references travel on a connection's bit stream.
//
// Core holds only the base class, which knows no packages: it has no network indices and
// does not expect to carry references. The networking code derives the per-connection map
// that numbers the objects of its packages and fills the rest of the record.
#pragma once

#include "VoObjBas.h"

class UPackageMap : public UObject
{
    DECLARE_CLASS(UPackageMap, UObject)

public:
    UPackageMap() {}

    // Writes or reads one reference of class Class; whether it was fully expressed.
    virtual UBOOL SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object);
    // The object's network index, -1 when the map does not know it.
    virtual int32_t ObjectToIndex(UObject* Object);

private:
    uint8_t ConnectionState[104]; // the per-connection map's package list and name tables
};

static_assert(sizeof(UPackageMap) == 176);
