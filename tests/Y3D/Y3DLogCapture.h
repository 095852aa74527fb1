// Collects what is logged while it lives, in place of the log.
#pragma once

#include <string>

#include "VoOutputDevice.h"

class FY3DLogCapture : public FOutputDevice
{
public:
    FY3DLogCapture() : Previous(GLog) { GLog = this; }
    ~FY3DLogCapture() { GLog = Previous; }
    FY3DLogCapture(const FY3DLogCapture&) = delete;
    FY3DLogCapture& operator=(const FY3DLogCapture&) = delete;

    void Serialize(const char* V, FName) override
    {
        Text += V;
        Text += '\n';
    }

    bool Holds(const char* Part) const { return Text.find(Part) != std::string::npos; }

    std::string Text;

private:
    FOutputDevice* Previous;
};
