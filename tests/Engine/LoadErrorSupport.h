// Loads that fail: the text a load error throws, and a package file loaded into a package of
// another name.
#pragma once

#include <functional>
#include <string>

#include "VoLinker.h"
#include "VoObjBas.h"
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

// Loads File into Package (of another name than the file's); the load error's text, or "".
inline std::string LoadFileInto(UPackage* Package, const std::string& File)
{
    return ThrownTextOf([&] { UObject::LoadPackage(Package, File.c_str(), LOAD_Throw | LOAD_NoWarnDevice); });
}
