// The name table's peer: GLib's quark table, behind plain functions so that GLib's headers
// (whose GError is a type) never meet the engine's (whose GError is the error device).
#pragma once

#include <cstdint>

// The quark of Text, 0 when it was never added (g_quark_try_string).
uint32_t PeerQuarkFind(const char* Text);

// Adds Text (copied) if it is new; its quark (g_quark_from_string).
uint32_t PeerQuarkAdd(const char* Text);
