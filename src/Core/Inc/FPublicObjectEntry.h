// One public object of a package, from a line "Object=(Name=...,Class=...,MetaClass=...,...)"
// of the section "Public" of its localisation file, as UObject::ListPublicObjects gives them.
#pragma once

#include "VoTemplate.h"

struct FPublicObjectEntry
{
    FString Name;        // the object's name; for a language, its file extension
    FString Class;       // the name of its class, without package ("Class")
    FString MetaClass;   // for class objects, the path of the class they derive from
    FString Description;
    FString Autodetect;
};
