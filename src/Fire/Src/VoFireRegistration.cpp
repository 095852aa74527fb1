// The Fire package's class registrations, one per line of its class list.
#include "VoClassRegistration.h"
#include "VoFireClasses.h"

// Writable, as every record points at this one text.
char GFirePackage[] = "Fire";

#define VO_IMPLEMENT_FIRE_CLASS(...) VO_IMPLEMENT_CLASS(GFirePackage, __VA_ARGS__)
VO_FIRE_CLASSES(VO_IMPLEMENT_FIRE_CLASS)
