// The package loader's localised Core texts and their built-in wording, used when no Core
// localisation file holds them.
#include "Config/VoLocalize.h"
#include "Object/VoObjPrivate.h"
#include "VoLinker.h"

namespace
{
// Each row holds section, key and wording. The arguments fill the %s marks in order, so their
// number and order must agree with the code that uses the key. LoadObject passes class, package,
// name and error for "FailedLoadObject": "Texture", "Castle", "Wall" and "Aborted" give "Failed to
// load 'Texture Castle.Wall': Aborted". Numbers, as in "SerialSize", have to be turned into text
// first.
TLocalizeFallbackTable LoaderTexts("Core", {
    {"Errors", "OpenFailed", "Failed to open file"},
    {"Errors", "LinkerExists", "Package %s already has a file reader"},
    {"Errors", "BinaryFormat", "The file '%s' contains unrecognizable data"},
    {"Errors", "Aborted", "Aborted"},
    {"Errors", "SerialSize", "%s: Serial size mismatch: Got %s, Expected %s"},
    {"Errors", "FailedCreate", "%s %s not found in file"},
    {"Errors", "ExportIndex", "Bad export index %s/%s"},
    {"Errors", "ImportIndex", "Bad import index %s/%s"},
    {"Errors", "CorruptPackage", "Package file %s is damaged: %s"},
    {"Errors", "FileNotFound", "Can't find file '%s'"},
    {"Errors", "FilenameToPackage", "Can't convert filename '%s' to package name"},
    {"Errors", "PackageResolveFailed", "Can't resolve package name"},
    {"Errors", "PackageNotFound", "Can't find file for package '%s'"},
    {"Errors", "Sandbox", "Package '%s' is not accessible in this sandbox"},
    {"Errors", "PackageVersion", "Package '%s' version mismatch"},
    {"Errors", "FailedLoad", "Failed to load '%s': %s"},
    {"Errors", "FailedLoadPackage", "Failed to load package: %s"},
    {"Errors", "FailedLoadObject", "Failed to load '%s %s.%s': %s"},
    {"Errors", "LoadClassMismatch", "%s is not a child class of %s"},
    {"Errors", "FailedImport", "Can't find %s in file '%s'"},
    {"Errors", "FailedImportPrivate", "Can't import private %s %s"},
    {"Errors", "NoFindImport", "Can't find a factory to import '%s'"},
    {"Progress", "Loading", "Loading file %s..."},
    {"Query", "OldVersion", "The file %s was saved by a previous version which is not backwards compatible with this one. Reading it will likely fail, and may cause a crash. Do you want to try anyway?"},
});
}

void appThrowCoreError(const char* Key, std::initializer_list<const char*> Args)
{
    // The finished text is passed as an argument and not as the format, so a percent sign in a
    // file or object name is printed as it stands.
    appThrowf("%s", LocalizeCoreError(Key, Args));
}
