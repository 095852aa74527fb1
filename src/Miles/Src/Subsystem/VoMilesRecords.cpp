// Sample records: one for every registered sound, holding a private copy of its file and the
// form that is played, prepared at a channel's start and released five seconds after the last
// channel stopped. Bytes that cannot be played are logged once and the sound never plays: they
// are package data, and packages never end the program.
#include <cstring>

#include "CoreGlobals.h"
#include "VoMilesAudioSubsystem.h"
#include "VoSystemClass.h"
#include "VoText.h"

namespace
{
constexpr double RELEASE_DELAY = 5.0;
// Zero bytes left after the copied stream name, which terminate it.
constexpr int32_t STREAM_NAME_EXTRA = 3;

// Stands in a sound's Handle while it is being registered. It is not a record, so code that reads
// Handle has to compare before using it.
FSampleRecord* const RegisteringMarker = reinterpret_cast<FSampleRecord*>(~uintptr_t(0));

// The size test comes first because the second tag ends at byte 12. Letter case is ignored in both
// tags.
bool IsRiffWave(const uint8_t* Data, uint32_t Size)
{
    return Size >= 12 && appStrnicmp(reinterpret_cast<const char*>(Data), "RIFF", 4) == 0 &&
           appStrnicmp(reinterpret_cast<const char*>(Data) + 8, "WAVE", 4) == 0;
}

// Word must be in capitals, since the path is capitalised before the search. It may stand anywhere
// in the path, so MUSIC is also found inside a longer name.
bool NameHolds(USound* Sound, const char* Word)
{
    const FString Upper = FString(Sound->GetPathText()).Caps();
    return appStrstr(*Upper, Word) != nullptr;
}

// The caller owns the copy and must release it with AIL_mem_free_lock. An empty source skips the
// copy, as its pointer may be null.
uint8_t* CopyBytes(const uint8_t* Data, uint32_t Size)
{
    auto* Copy = static_cast<uint8_t*>(AIL_mem_alloc_lock(Size));
    if (!Copy)
        appErrorf("Miles: can't AIL_mem_alloc_lock sample");
    if (Size)
        std::memcpy(Copy, Data, Size);
    return Copy;
}

// The record will not play: the reason is logged with the layer's last error.
bool Unplayable(FSampleRecord& Record, const FString& Reason)
{
    LogLayerError();
    GLog->Logf(NAME_Warning, "%s (%s): the sound is not played", *Reason, Record.Sound->GetPathText());
    // PreparePlayData tests this flag before trying again, which keeps the warning from repeating
    // at each start.
    Record.Unplayable = 1;
    return false;
}
}

// Does nothing for a sound that already has a handle. The marker makes a nested call for the same
// sound return early instead of creating a second record. Phonemes and record are both read
// between Load and Unload, so the record needs its own copy of the bytes.
void UMilesAudioSubsystem::RegisterSound(USound* Sound)
{
    check(Sound);
    if (Sound->Handle)
        return;
    Sound->Handle = RegisteringMarker;
    Sound->Data.Load();
    ReadPhonemes(Sound->Data.GetData(), static_cast<uint32_t>(Sound->Data.Num()), Sound->PhonemeText,
                 Sound->PhonemeWords);
    Sound->Handle = CreateRecord(Sound);
    Sound->Data.Unload();
}

// Registers the sound on first use. The result is null for a null sound and for one still being
// registered, so callers must test it.
FSampleRecord* UMilesAudioSubsystem::RecordOf(USound* Sound)
{
    if (!Sound)
        return nullptr;
    RegisterSound(Sound);
    return Sound->Handle == RegisteringMarker ? nullptr : Sound->Handle;
}

FSampleRecord* UMilesAudioSubsystem::CreateRecord(USound* Sound)
{
    const uint8_t* Data = Sound->Data.GetData();
    const uint32_t Size = static_cast<uint32_t>(Sound->Data.Num());
    // TotalSamples and the Samples array must change together: SweepRecords ends the program when
    // they differ.
    TotalSamples++;
    auto* Record = new FSampleRecord;
    Samples.AddItem(Record);
    Record->Subsystem = this;
    Record->Sound = Sound;
    Record->PlaySize = Record->SourceSize = Size;
    if (IsRiffWave(Data, Size))
    {
        FWaveFormat Format;
        // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes per sample frame. An unreadable header
        // gives 0.
        const uint32_t BlockAlign = AIL_WAV_info(Data, Size, Format) ? Format.BitsPerSample / 8 * Format.Channels : 0;
        const FSampleLoop Loop = ScanSampleLoop(Data, Size, BlockAlign);
        Record->LoopStart = Loop.Start;
        Record->LoopEnd = Loop.End;
        Record->IsLooping = Loop.Looping;
    }
    // A loop can come from the wave data, the path or a marker in the bytes; one of them is
    // enough.
    Record->IsLooping |= NameHolds(Sound, "LOOPING") || HasLoopMarker(Data, Size);
    Record->IsMusic = NameHolds(Sound, "MUSIC");
    Record->IsDialog = NameHolds(Sound, "DIALOG");
    // An empty sound still gets a record, so its handle is set and the failure is not met again at
    // each play.
    if (Size == 0)
    {
        GLog->Log(NAME_Warning, "Miles: error, invalid sound format");
        Unplayable(*Record, FString::Printf("Invalid sound format in %s", Sound->GetPathText()));
    }
    FSoundBytes Compressed;
    if (UseADPCM && AIL_file_type(Data, Size) == SOUNDTYPE_Pcm)
    {
        if (AIL_compress_ADPCM(Data, Size, Compressed))
        {
            // The compressed buffer is handed to the record, which frees it on unregistering. If
            // compression fails, the PCM is copied below instead.
            Record->SourceData = Compressed.Data;
            Record->SourceSize = Compressed.Size;
            return Record;
        }
        LogLayerError();
        GLog->Logf(NAME_Warning, "Miles: error, can't compress sample [%s]: it keeps its PCM", Sound->GetPathText());
    }
    Record->SourceData = CopyBytes(Data, Size);
    return Record;
}

// Fills PlayData from SourceData according to the file type and returns at once if that was done
// before. PlayData then either points at SourceData itself or owns a separate buffer;
// ReleasePlayData depends on telling the two apart.
bool UMilesAudioSubsystem::PreparePlayData(FSampleRecord& Record)
{
    if (Record.PlayData)
        return true;
    if (Record.Unplayable)
        return false;
    FSoundBytes Made;
    switch (AIL_file_type(Record.SourceData, Record.SourceSize))
    {
    case SOUNDTYPE_Pcm:
        Record.PlayData = Record.SourceData;
        Record.PlaySize = Record.SourceSize;
        break;
    case SOUNDTYPE_ImaAdpcm:
        Record.IsStreamName = Record.IsDecoded = 0;
        // Without a 3-D provider the compressed bytes are played as they are; with one they are
        // decompressed first.
        if (!Provider3D)
        {
            Record.PlayData = Record.SourceData;
            Record.PlaySize = Record.SourceSize;
        }
        else if (!AIL_decompress_ADPCM(Record.SourceData, Record.SourceSize, Made))
            return Unplayable(Record, "Miles: can't decompress ADPCM");
        break;
    case SOUNDTYPE_Mp3:
        Record.IsDecoded = 1;
        if (!AIL_decompress_ASI(Record.SourceData, Record.SourceSize, Made))
            return Unplayable(Record, "Miles: mp3 fails");
        break;
    // Bytes of an unrecognised type are not played: the play data becomes a file name to stream
    // instead. With the path Music and a sound called Intro it reads Music\Intro.mp3. A missing
    // file is not noticed here.
    default:
    {
        const FString Name = FString::Printf("%s\\%s.mp3", GSys ? *GSys->MP3Path : "", Record.Sound->GetName());
        Made.Size = static_cast<uint32_t>(Name.Len() + STREAM_NAME_EXTRA);
        Made.Data = static_cast<uint8_t*>(AIL_mem_alloc_lock(Made.Size));
        if (!Made.Data)
            appErrorf("Miles: can't allocate MP3 name %i", Made.Size);
        std::memset(Made.Data, 0, Made.Size);
        std::memcpy(Made.Data, *Name, Name.Len());
        Record.IsStreamName = 1;
        break;
    }
    }
    // Only the cases that made a new buffer set Made.Data; the others have already pointed
    // PlayData at the source.
    if (Made.Data)
    {
        Record.PlayData = Made.Data;
        Record.PlaySize = Made.Size;
    }
    if (!Record.PlayData || !Record.PlaySize)
    {
        ReleasePlayData(Record);
        return Unplayable(Record, FString::Printf("Miles: decompress NULL occures (length=%i)", Record.PlaySize));
    }
    // A stream name has no wave header to read, so its rate stays 0.
    FWaveFormat Format;
    Record.Rate = !Record.IsStreamName && AIL_WAV_info(Record.PlayData, Record.PlaySize, Format)
                      ? static_cast<int32_t>(Format.SampleRate)
                      : 0;
    return true;
}

void UMilesAudioSubsystem::ReleasePlayData(FSampleRecord& Record)
{
    // Shared data belongs to SourceData. Freeing it here would leave the source dangling and free
    // it again in UnregisterSound.
    if (Record.PlayData && Record.PlayData != Record.SourceData)
        AIL_mem_free_lock(Record.PlayData);
    Record.PlayData = nullptr;
}

// Every channel is stopped before its memory goes, up to MAX_VOICES rather than the number in use.
// The sources stay, so PreparePlayData can build the play data again.
void UMilesAudioSubsystem::ReleaseAllPlayData()
{
    for (int32_t i = 0; i < MAX_VOICES; i++)
        StopChannel(i);
    for (int32_t i = 0; i < Samples.Num(); i++)
        ReleasePlayData(*Samples(i));
}

void UMilesAudioSubsystem::UnregisterSound(USound* Sound)
{
    check(Sound);
    FSampleRecord* Record = Sound->Handle;
    if (Record && Record != RegisteringMarker)
    {
        // Channels stop while Handle is still valid, because StopChannel lowers the reference
        // count through it; the buffers and the record follow, and the handle is cleared last.
        for (int32_t i = 0; i < MAX_VOICES; i++)
        {
            if (PlayingChannels[i].Sound == Sound)
                StopChannel(i);
        }
        ReleasePlayData(*Record);
        if (!Record->SourceData)
            GLog->Log(NAME_Warning, "Miles: can't unload empty sample");
        else
        {
            AIL_mem_free_lock(Record->SourceData);
            TotalSamples--;
        }
        DeleteRecord(Record);
    }
    // Otherwise a later sound at the same address could be taken for the music that failed.
    if (FailedMusic == Sound)
        FailedMusic = nullptr;
    Sound->Handle = nullptr;
}

// The buffers must be released beforehand, as the pointers to them are lost with the record. One
// absent from Samples fails the check.
void UMilesAudioSubsystem::DeleteRecord(FSampleRecord* Record)
{
    const int32_t Index = [&] {
        for (int32_t i = 0; i < Samples.Num(); i++)
        {
            if (Samples(i) == Record)
                return i;
        }
        return static_cast<int32_t>(INDEX_NONE);
    }();
    check(Index != INDEX_NONE);
    Samples.Remove(Index);
    delete Record;
}

void UMilesAudioSubsystem::SweepRecords()
{
    const double Now = Clock();
    // Limits the sweep to one per whole second of the clock: after a sweep at 12.1, a call at 12.9
    // returns and one at 13.0 sweeps.
    if (static_cast<int64_t>(Now) == static_cast<int64_t>(LastSweep))
        return;
    LastSweep = Now;
    for (int32_t i = 0; i < Samples.Num(); i++)
    {
        FSampleRecord& Record = *Samples(i);
        // Data in use by a channel has a non-zero count and is kept. LastStop already has the
        // length taken off, so the sum is the moment of the stop plus the delay.
        if (Record.RefCount == 0 && Record.PlayData && Record.PlaySeconds() + Record.LastStop + RELEASE_DELAY < Now)
            ReleasePlayData(Record);
    }
    if (Samples.Num() != TotalSamples)
        appErrorf("Miles: CheckSample=%i, TotalSamples=%i", Samples.Num(), TotalSamples);
}
