// Sounds and music: package objects that hold a whole sound file (as a rule a RIFF WAVE file,
// sometimes an MP3 file or a placeholder naming one to stream, VoSoundFormat.h) in a lazily
// loaded byte array, so that a level may refer to many sounds while only those in use take
// memory. A sound's bytes load with its package unless lazy loading is on, else at first use;
// loading works out the duration, may halve the sound ("LowSoundQuality" of the audio
// subsystem's ini section) and hands it to the audio subsystem in use (GAudio), which keeps a
// copy of its own and lets the lazy bytes go again.
//
// The members are native only; script sees one native int array over them.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoSoundFormat.h"
#include "VoTemplate.h"

struct FSampleRecord;

// A sound's bytes: its lazy loader also computes the duration, halves and registers.
class FSoundData : public TLazyArray<uint8_t>
{
public:
    explicit FSoundData(USound* InOwner) : Owner(InOwner) {}

    // Loads the bytes once: duration, the low-quality halving outside the editor, DataSize and
    // the hand-over to GAudio outside the editor.
    void Load() override;
    // The length in seconds of the bytes as stored (loading them without halving or
    // registering when needed); 0 when they are no usable WAVE file.
    float GetDuration();

    USound* Owner;
};

class USound : public UObject
{
    DECLARE_CLASS(USound, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Unregisters the sound from GAudio when there is one.
    void Destroy() override;
    // The object part and FileKind, then the bytes as a lazy array; a counting archive counts
    // them only.
    void Serialize(FArchive& Ar) override;

    // Returns the duration, working it out first while it is unknown (below 0).
    float GetDurationCached();

    // Seconds for the data chunk's bytes at the format's bits, channels and rate; 0 for bytes
    // that are no WAVE file or name no rate.
    static float DurationOf(const uint8_t* Data, uint32_t Size);

    FSoundData Data{this};
    FName FileKind;
    int32_t DataSize = 0;
    float Duration = -1.f;         // unknown until the bytes load
    FSampleRecord* Handle = nullptr; // the audio subsystem's record; all bits set while registering
    Y3DSTRING PhonemeText;
    Y3DTARRAY<FPhonemeWord> PhonemeWords{64};
};
VO_CLASS_SCHEMA_OF(USound, VO_NO_PROPERTIES)

class UMusic : public UObject
{
    DECLARE_CLASS(UMusic, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Unregisters the music from GAudio when there is one.
    void Destroy() override;
    // As a sound's; after loading, DataSize is the count of bytes loaded by then (0 while lazy).
    void Serialize(FArchive& Ar) override;

    TLazyArray<uint8_t> Data;
    FName FileKind;
    int32_t DataSize = 0;
};
VO_CLASS_SCHEMA_OF(UMusic, VO_NO_PROPERTIES)
