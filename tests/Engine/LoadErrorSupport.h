// Load errors as the tests see them: the text a loader throws, and a package file loaded into
// a package of another name.
#pragma once

#include <functional>
#include <string>

#include "VoLinker.h"
#include "VoPackage.h"

// The text a call throws (load errors), or "".
inline std::string ThrownTextOf(const std::function<void()>& Call)
{
    try
    {
        Call();
    }
    catch (const char* Text)
    {
        return Text;
    }
    return "";
}

// Loads a package file into the package Into; null with the error's text when it fails.
inline UPackage* LoadPackageInto(const char* Into, const char* File, std::string& Error)
{
    UPackage* Copy = UObject::FindOrCreatePackage(nullptr, Into);
    Error = ThrownTextOf([&] { UObject::LoadPackage(Copy, File, LOAD_Throw | LOAD_NoWarnDevice); });
    return Error.empty() ? Copy : nullptr;
}
