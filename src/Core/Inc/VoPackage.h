// Packages: the outer of every top-level object.
//
// A package is an object of class "Package" of the Core package, found and made by dotted
// name with `UObject::FindOrCreatePackage`. Its record is 88 bytes: the object header, the
// registration record its compiled-in code is bound to, whether binding was tried, and the
// package flags of its file.
//
// A top-level package binds once, when it is constructed: to the compiled-in code that
// registered under its name (the first registration record of that package name, without
// case), whose objects that start-up set aside register then. Groups never bind.
#pragma once

#include "VoObjBas.h"

struct FGuid;
struct FNativeExportEntry;

inline constexpr uint32_t PKG_Downloadable = 0x0001;
inline constexpr uint32_t PKG_NoNetwork    = 0x0004; // never shared on a network connection
inline constexpr uint32_t PKG_BrokenLinks  = 0x0008;
inline constexpr uint32_t PKG_Need         = 0x8000;

// Room for the path of a package file.
inline constexpr int32_t PACKAGE_PATH_SIZE = 256;

// Finds the file of a package: the name itself, then each search path of the system
// settings (a language variant before the plain name when the language is not "int"), then,
// with a Guid, the package cache; last a search without case. A path that does not fit in
// OutSize characters is never taken. Returns 1 with the path in Out, else 0 with the last
// path tried (cut to fit). Guid may be null.
UBOOL appFindPackageFile(const char* In, const FGuid* Guid, char* Out, int32_t OutSize);

class UPackage : public UObject
{
    DECLARE_CLASS(UPackage, UObject)

public:
    // Binds a top-level package to its compiled-in code.
    UPackage();

    void Destroy() override;
    void Serialize(FArchive& Ar) override;

    FNativeExportEntry* BoundRecord; // the first registration record of the package, or null
    int32_t BindAttempted;           // the search for compiled-in code has run
    uint32_t PackageFlags;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UPackage, BoundRecord, 72);
VO_ASSERT_OFFSET(UPackage, BindAttempted, 80);
VO_ASSERT_OFFSET(UPackage, PackageFlags, 84);
static_assert(sizeof(UPackage) == 88);
#pragma GCC diagnostic pop
