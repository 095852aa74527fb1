// The Editor package's class registrations, one per line of its class list.
#include "VoClassRegistration.h"
#include "VoEditorClasses.h"

// Writable, as every record points at this one text.
char GEditorPackage[] = "Editor";

#define VO_IMPLEMENT_EDITOR_CLASS(...) VO_IMPLEMENT_CLASS(GEditorPackage, __VA_ARGS__)
VO_EDITOR_CLASSES(VO_IMPLEMENT_EDITOR_CLASS)
