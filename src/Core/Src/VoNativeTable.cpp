// The handlers of the base object class, in the order of their list.
//
// Each handler registers itself during static initialisation from the file that defines
// it. Core is a static library, and the linker takes an object file from it only when
// something refers to one of its symbols; nothing refers to a handler by name, so without
// this table (to which Core's registration refers) the files of natives would be left out
// of the program together with their registrations.
#include "VoNativeTable.h"

const FNativeHandler GObjectNatives[OBJECT_NATIVE_COUNT] = {
#define VO_OBJECT_NATIVE_HANDLER(Name, Number) &UObjectNatives::exec##Name,
    VO_OBJECT_NATIVES(VO_OBJECT_NATIVE_HANDLER)
#undef VO_OBJECT_NATIVE_HANDLER
};
