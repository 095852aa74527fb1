// The built-in texts of the localisation lookup (VoLocalizedText.h): what a module registers
// during static initialisation for the keys no localisation file may hold, such as a device
// class's caption.
#pragma once

#include <cstddef>

// A built-in text, used when no localisation file holds the key. A record with a null
// Value hides the records registered before it.
struct FLocalizeFallback
{
    const char* Package;
    const char* Section;
    const char* Key;
    const char* Value;
    FLocalizeFallback* Next;
};

// Fills a statically allocated record and puts it in front of every earlier one; modules
// call it during static initialisation. Returns the record.
FLocalizeFallback* RegisterLocalizeFallback(FLocalizeFallback* Record, const char* Package, const char* Section,
                                            const char* Key, const char* Value);

// One built-in text of a module's table of them.
struct FLocalizeFallbackText
{
    const char* Section;
    const char* Key;
    const char* Value;
};

// A module's built-in texts of one package, registered when the table is made; a static
// table holds the records for the life of the program.
template<size_t N> class TLocalizeFallbackTable
{
public:
    TLocalizeFallbackTable(const char* Package, const FLocalizeFallbackText (&Texts)[N])
    {
        for (size_t i = 0; i < N; i++)
            RegisterLocalizeFallback(&Records[i], Package, Texts[i].Section, Texts[i].Key, Texts[i].Value);
    }
    TLocalizeFallbackTable(const TLocalizeFallbackTable&) = delete;
    TLocalizeFallbackTable& operator=(const TLocalizeFallbackTable&) = delete;

private:
    FLocalizeFallback Records[N];
};
