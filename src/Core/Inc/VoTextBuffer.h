// Text buffers: objects that hold a text and are also output devices.
//
// Whatever is logged to a text buffer is appended to its Text, without category or line
// break, so a buffer collects a command's output or a file read through a factory.
#pragma once

#include "VoObjBas.h"

class UTextBuffer : public UObject, public FOutputDevice
{
    DECLARE_CLASS(UTextBuffer, UObject)

public:
    // An empty text.
    UTextBuffer() {}

    void Serialize(FArchive& Ar) override;
    // The output-device side: appends V.
    void Serialize(const char* V, FName Event) override;

    int32_t Pos;    // stored and loaded, not interpreted
    int32_t TopPos; // stored and loaded, not interpreted
    FString Text;
};
