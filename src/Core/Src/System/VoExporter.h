// Exporters: a class that only carries the list of formats it writes.
#pragma once

#include "VoObjBas.h"

class UExporter : public UObject
{
    DECLARE_CLASS(UExporter, UObject)

public:
    UExporter() {}

    // Adds the Formats property to the class.
    static void StaticConstructor(UObject* DefaultObject);

    UClass* SupportedClass;  // not read by this system
    // A script value: in a union, so that the constructor leaves what AllocateObject copied.
    union { TArray<FString> Formats; }; // "extension;description"
    uint64_t ExportState;    // not read by this system
};
