// The engine's script event names.
#include "VoEngineEvents.h"

#define VO_DEFINE_ENGINE_EVENT(Name) FName ENGINE_##Name;
VO_ENGINE_EVENTS(VO_DEFINE_ENGINE_EVENT)
#undef VO_DEFINE_ENGINE_EVENT

namespace
{
#define VO_COUNT_ENGINE_EVENT(Name) +1
static_assert(0 VO_ENGINE_EVENTS(VO_COUNT_ENGINE_EVENT) == ENGINE_EVENT_COUNT);
#undef VO_COUNT_ENGINE_EVENT
}

// A name that a loaded package brought already is made permanent as well: the engine keeps
// its index for good.
void RegisterEngineEventNames()
{
#define VO_REGISTER_ENGINE_EVENT(Name)                                                                         \
    ENGINE_##Name = FName(#Name, FNAME_Native);                                                                \
    ENGINE_##Name.SetFlags(RF_Native);
    VO_ENGINE_EVENTS(VO_REGISTER_ENGINE_EVENT)
#undef VO_REGISTER_ENGINE_EVENT
}
