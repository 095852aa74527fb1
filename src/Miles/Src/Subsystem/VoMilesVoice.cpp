// Voices: a channel's sound started on a 2-D sample, the voice's 3-D sample or a stream, and
// the volume, pan and rate each update gives it.
#include <algorithm>
#include <cmath>

#include "CoreGlobals.h"
#include "VoFile.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoMilesAudioSubsystem.h"
#include "VoZoneClasses.h"

namespace
{
// Applied to the radius alone: a Channel.Radius of 1000 reaches the 3-D sample as 38.1, while
// Values.Position is handed over unscaled.
constexpr float DISTANCE_SCALE = 0.0381f;
constexpr float VELOCITY_SCALE = 0.0003f;
constexpr float AMBIENT_BUS_UNIT = 128.f;
constexpr int32_t LOOP_ENDLESSLY = 0;
constexpr int32_t PLAY_ONCE = 1;
constexpr int32_t TAIL_BYTES = 8;

// The played bytes of a sound the 3-D sample refused, for a look at them.
void WriteRefusedSample(const FSampleRecord& Record)
{
    FArchive* Writer = GFileManager->CreateFileWriter("testwav.wav", 0, GNull);
    if (!Writer)
        return;
    Writer->Serialize(Record.PlayData, static_cast<int32_t>(Record.PlaySize));
    delete Writer;
}

// The 0 ... 127 level of a sample voice: occlusion, the ambient bus of a keypoint, the clamp.
float SampleLevel(const FPlayingChannel& Channel, int32_t Volume, bool Occluded, bool Keypoint)
{
    // Channel.Actor is read without a check, so Occluded and Keypoint may be true only for a
    // channel that has an actor; UpdateVoice derives both that way. A Volume of 100 with an
    // ObstructionFactor of 0.25 gives 75, and an AmbientBus of 64 then halves it to 37.5.
    float Level = Occluded ? Volume * (1.f - Channel.Actor->ObstructionFactor) : float(Volume);
    if (Keypoint)
        Level = Level * Channel.Actor->Level->AmbientBus / AMBIENT_BUS_UNIT;
    return std::clamp(Level, 0.f, 127.f);
}
}

// Picks a free voice, starts the sound at the point it should have reached by now, then lets
// UpdateVoice set its levels. The channel gets its voice, the record its reference and the voice
// its busy mark only after the sound has started, so a false return leaves the voice free and the
// count unchanged.
bool UMilesAudioSubsystem::StartVoice(FPlayingChannel& Channel, FSampleRecord& Record, const FVoiceUpdate& Values)
{
    if (Channel.Voice)
        appErrorf("Miles: Channel Warning");
    FVoice* Voice = nullptr;
    // The loop ends at the first free voice, so the null assigned for a busy one never overwrites
    // a find.
    for (int32_t i = 0; i < Channels && !Voice; i++)
        Voice = Voices[i].Free ? &Voices[i] : nullptr;
    if (!Voice)
    {
        GLog->Logf("Miles: Can't allocate voice for sample: %s", Channel.Sound->GetName());
        return false;
    }
    if (!PreparePlayData(Record))
        return false;
    // An ambient slot makes the 3-D sample and the stream loop even when the record does not ask
    // for it; the 2-D sample goes by Record.IsLooping alone.
    const bool Looping = Record.IsLooping || Channel.InAmbientSlot();
    // Milliseconds since the channel's start: with StartTime 1.25 seconds before LastTime the
    // sound begins 1250 ms in, as if it had been playing all along.
    const int32_t Offset = static_cast<int32_t>(std::lround((LastTime - Channel.StartTime) * 1000.0));
    if (!Record.IsStreamName)
    {
        Voice->IsStream = 0;
        const bool LowPass = Channel.LowPass != 0.f && LowPassProvider;
        const bool HighPass = Channel.HighPass != 0.f && HighPassProvider;
        // The filters are set on a 2-D sample, so a sound that needs one is played there even when
        // a 3-D provider exists.
        Channel.Is3D = Provider3D && !LowPass && !HighPass;
        if (!Channel.Is3D)
        {
            Voice->Sample2D = AIL_quick_load_mem(Record.PlayData, Record.PlaySize);
            if (!Voice->Sample2D)
            {
                LogLayerError();
                GLog->Logf("Miles: can't AIL_quick_load_mem(%s,%i)", Channel.Sound->GetPathText(), Record.PlaySize);
                return false;
            }
            AIL_quick_play(Voice->Sample2D, Record.IsLooping ? LOOP_ENDLESSLY : PLAY_ONCE);
            AIL_quick_set_ms_position(Voice->Sample2D, Offset);
            if (LowPass)
            {
                AIL_set_sample_filter(Voice->Sample2D->Sample, FILTER_LowPass);
                AIL_set_filter_sample_preference(Voice->Sample2D->Sample, "Lowpass Cutoff", Channel.LowPass);
            }
            if (HighPass)
            {
                AIL_set_sample_filter(Voice->Sample2D->Sample, FILTER_HighPass);
                AIL_set_filter_sample_preference(Voice->Sample2D->Sample, "Highpass Cutoff", Channel.HighPass);
            }
        }
        else
        {
            FLowSample* Sample = Voice->Sample3D;
            if (!AIL_set_3D_sample_file(Sample, Record.PlayData, Record.PlaySize))
            {
                WriteRefusedSample(Record);
                LogLayerError();
                GLog->Logf("Miles: can't AIL_set_3D_sample_file: %s", Channel.Sound->GetPathText());
                return false;
            }
            if (Looping)
            {
                AIL_set_3D_sample_loop_count(Sample, LOOP_ENDLESSLY);
                AIL_set_3D_sample_loop_block(Sample, Record.LoopStart, Record.LoopEnd);
            }
            // A frame of the sample's 16-bit data is two bytes a channel.
            const int64_t Frames = std::llround(AIL_3D_sample_playback_rate(Sample) * Offset * 0.001);
            // At 22050 Hz an Offset of 500 ms is 11025 frames, or 22050 bytes in mono. A channel
            // count of 0 is taken as one. An offset past the end is not wrapped, even for a loop:
            // it stops TAIL_BYTES short of the length, at 9992 for 10000 bytes. The sum stays in
            // 64 bits until it has been capped.
            const int64_t Bytes = std::min<int64_t>(Frames * 2 * std::max<uint32_t>(Sample->Channels, 1),
                                                    int64_t(AIL_3D_sample_length(Sample)) - TAIL_BYTES);
            AIL_set_3D_sample_offset(Sample, static_cast<int32_t>(Bytes));
            AIL_start_3D_sample(Sample);
        }
    }
    else
    {
        Voice->IsStream = 1;
        // For a stream record PlayData holds the zero-terminated name to open, not sound data.
        Voice->Stream = AIL_open_stream(reinterpret_cast<const char*>(Record.PlayData));
        if (!Voice->Stream)
        {
            LogLayerError();
            GLog->Logf("Miles: Can't play music [%s]", Channel.Sound->GetPathText());
            Voice->IsStream = 0;
            return false;
        }
        // The rate is known only once the stream is open; it is stored in the record because
        // Channel.Rate is taken from there below.
        Record.Rate = AIL_stream_playback_rate(Voice->Stream);
        if (Looping)
            AIL_set_stream_loop_count(Voice->Stream, LOOP_ENDLESSLY);
        AIL_set_stream_ms_position(Voice->Stream, Offset);
        // A 0 resumes the stream, so the loop count and position are in place before it is heard.
        AIL_pause_stream(Voice->Stream, 0);
    }
    // UpdateVoice reads both the voice and the rate from the channel, so they must be set before
    // the call.
    Channel.Voice = Voice;
    Channel.Rate = static_cast<float>(Record.Rate);
    UpdateVoice(Channel, Record, Values);
    Record.RefCount++;
    Record.LastStop = Clock();
    Voice->Free = 0;
    return true;
}

// Needs a channel that already has its voice. The branch is chosen by the Stream pointer, not by
// IsStream, so Stream must be null on a voice that plays a sample.
void UMilesAudioSubsystem::UpdateVoice(FPlayingChannel& Channel, const FSampleRecord& Record,
                                       const FVoiceUpdate& Values)
{
    FVoice* Voice = Channel.Voice;
    // A pitch of 0 counts as not set and plays at normal speed.
    const float Pitch = Channel.Pitch != 0.f ? Channel.Pitch : 1.f;
    AActor* Actor = Channel.Actor;
    bool Occluded = false;
    // The line test runs only for an actor that can obstruct at all, and never for music; the
    // level and its model are checked before use.
    if (Actor && Actor->ObstructionFactor > 0.f && !Record.IsMusic && Actor->XLevel && Actor->XLevel->Model)
        Occluded = !Actor->XLevel->Model->LineClear(ListenerLocation(Channel.Sound), Actor->Location);
    const bool Keypoint = Actor && Actor->IsA(AKeypoint::StaticClass());
    const float Balance = Record.IsDialog ? SpeechVolume : SFXVolume;
    if (Voice->Stream)
    {
        const float Level = SampleLevel(Channel, Values.Volume, Occluded, false);
        // The factor 2 sets streams apart from samples: at Level 127 a MusicVolume of 100 gives
        // 99, where a Balance of 100 gives a sample 49.
        AIL_set_stream_volume(Voice->Stream, static_cast<int32_t>(2.f * MusicVolume * Level / 255.f));
        AIL_set_stream_pan(Voice->Stream, Values.Pan);
    }
    else if (!Channel.Is3D)
    {
        const float Level = SampleLevel(Channel, Values.Volume, Occluded, Keypoint);
        AIL_quick_set_volume(Voice->Sample2D, static_cast<int32_t>(Balance * Level / 255.f), Values.Pan);
        // Doppler is multiplied into the speed here; the 3-D branch passes a velocity instead and
        // leaves Doppler out of its rate.
        AIL_quick_set_speed(Voice->Sample2D, static_cast<int32_t>(Pitch * Values.Doppler * Channel.Rate));
    }
    else
    {
        FLowSample* Sample = Voice->Sample3D;
        // Occlusion is passed as false because the 3-D sample gets it through its obstruction
        // setting below; lowering the level as well would count it twice.
        const float Level = SampleLevel(Channel, Values.Volume, false, Keypoint);
        AIL_set_3D_sample_distances(Sample, Channel.Radius * DISTANCE_SCALE, 0.f);
        AIL_set_3D_sample_volume(Sample, static_cast<int32_t>(Balance * Level / 255.f));
        AIL_set_3D_position(Sample, Values.Position.X, Values.Position.Y, Values.Position.Z);
        const FVector Velocity = Values.Velocity * VELOCITY_SCALE;
        AIL_set_3D_velocity(Sample, Velocity.X, Velocity.Y, Velocity.Z, 1.f);
        // The room type belongs to the provider, not to this sample, so it is shared by the voices
        // playing through it.
        if (RoomReverb)
            AIL_set_3D_room_type(Provider3D, RoomType);
        AIL_set_3D_sample_playback_rate(Sample, static_cast<int32_t>(Pitch * Channel.Rate));
        // Channel.Occluded keeps the state last sent, so the obstruction is set only when the line
        // to the listener closes or opens.
        if (Occluded != (Channel.Occluded != 0))
        {
            Channel.Occluded = Occluded;
            AIL_set_3D_sample_obstruction(Sample, Occluded ? Actor->ObstructionFactor : 0.f);
        }
    }
}
