// The natives of the list whose behaviour is not built yet: each is registered under its
// number and name like a built one, so that script binds and calls it, and stops the script
// with a fatal error that names it rather than doing nothing.
#include "VoEngineNatives.h"

#define VO_ENGINE_NATIVE_Stub(Class, Name)                                                                     \
    VO_ENGINE_NATIVE(Class, Name)                                                                              \
    {                                                                                                          \
        Stack.Logf(NAME_Critical, "Native %s is not built yet", #Class "::exec" #Name);                        \
    }
#define VO_ENGINE_NATIVE_Built(Class, Name)
#define VO_ENGINE_NATIVE_OF_STATE(Class, Name, Number, State) VO_ENGINE_NATIVE_##State(Class, Name)
VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_OF_STATE)
