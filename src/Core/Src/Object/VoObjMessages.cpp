// The object system's localised Core errors and their built-in texts, used when no Core
// localisation file holds them.
#include "Config/VoLocalize.h"
#include "Config/VoLocalizeFormat.h"
#include "VoObjPrivate.h"
#include "VoTemplate.h"

namespace
{
// Defined ahead of Registered because one file's statics initialise in order of definition: each
// entry exists before its address is registered.
FLocalizeFallback Abstract, NotWithin, NoReplace, ObjectNotFound, ConfigNotFound, BadProperty;

// The array exists for its initialisers, which register the texts during static initialisation.
// Each %s takes the caller's next argument, so order matters: FindObjectOrFail with no class,
// OUTER_ANY and "Foo" gives "Failed to find object 'None Any.Foo'".
[[maybe_unused]] const FLocalizeFallback* const Registered[] = {
    RegisterLocalizeFallback(&Abstract, "Core", "Errors", "Abstract", "Can't create object %s: class %s is abstract"),
    RegisterLocalizeFallback(&NotWithin, "Core", "Errors", "NotWithin",
                             "Object %s %s created in %s instead of %s"),
    RegisterLocalizeFallback(&NoReplace, "Core", "Errors", "NoReplace", "Can't replace %s with %s"),
    RegisterLocalizeFallback(&ObjectNotFound, "Core", "Errors", "ObjectNotFound", "Failed to find object '%s %s.%s'"),
    RegisterLocalizeFallback(&ConfigNotFound, "Core", "Errors", "ConfigNotFound", "Can't find '%s' in configuration"),
    RegisterLocalizeFallback(&BadProperty, "Core", "Errors", "BadProperty", "'%s': Bad or missing property '%s'"),
};
}

const char* LocalizeCoreError(const char* Key, std::initializer_list<const char*> Args)
{
    // 1024 is the size of the buffer appStaticString1024 hands out, so the two must change
    // together.
    return appFormatLocalized(appStaticString1024(), 1024, LocalizeError(Key, "Core"), Args);
}
