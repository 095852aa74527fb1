/*
 * Parses an ini file once with GLib, then answers each lookup from the parsed key file in memory.
 */
#include "KeyFilePeer.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

FKeyFilePeer::FKeyFilePeer(const char* Path) : KeyFile(g_key_file_new())
{
    GError* Error = nullptr;
    if (!g_key_file_load_from_file(KeyFile, Path, G_KEY_FILE_NONE, &Error))
    {
        std::fprintf(stderr, "GLib could not read %s: %s\n", Path, Error->message);
        std::abort();
    }
}

FKeyFilePeer::~FKeyFilePeer()
{
    g_key_file_free(KeyFile);
}

bool FKeyFilePeer::GetString(const char* Section, const char* Key, char* Value, size_t Size) const
{
    // The raw text, escapes left undecoded, in a new string to be freed here; a missing section or
    // key gives null.
    gchar* Found = g_key_file_get_value(KeyFile, Section, Key, nullptr);
    if (!Found)
        return false;
    g_strlcpy(Value, Found, Size);
    g_free(Found);
    return true;
}
