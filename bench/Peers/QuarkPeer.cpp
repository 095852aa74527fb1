/*
 * Passes text straight to GLib's process-wide quark table, which numbers strings.
 */
#include "QuarkPeer.h"

#include <glib.h>

uint32_t PeerQuarkFind(const char* Text)
{
    return g_quark_try_string(Text);
}

uint32_t PeerQuarkAdd(const char* Text)
{
    return g_quark_from_string(Text);
}
