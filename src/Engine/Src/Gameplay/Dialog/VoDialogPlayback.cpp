// Playback: a line starts on a thread (its speaker looked up, a busy speaker's line dropped,
// queued or cut, the speech loaded and timed, subtitle, faces and dialog animations sent), and
// each level tick ends the lines whose time is over and chains, returns or ends their threads.
//
// Every script event here may start or end lines: threads and waiting lines are found again
// by their serials after each, never by a kept index or reference.
#include <cstring>

#include "CoreGlobals.h"
#include "VoDialogEvents.h"
#include "VoDialogPrivate.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoSound.h"
#include "VoText.h"
#include "VoZoneClasses.h"
#include "Actor/Lists/VoPawnList.h"

namespace
{
constexpr float FACE_TAIL_SECONDS = 0.5f;
// The listener is the nearest pawn within this distance, a player counting at a fifth of its.
constexpr float LISTENER_RANGE = 800.0f;
constexpr float PLAYER_DISTANCE_SCALE = 0.2f;
constexpr float NAMED_LISTENER_SCALE = 0.01f;
constexpr int32_t FORCING_CAMERA_FLAGS = CAMF_V | CAMF_H;

// A speech's loudness by the type of its line.
float SpeechLoudness(const FDialogEntry& Entry)
{
    for (const char* Loud : {"DIE", "PAN", "FSE", "BAT"})
    {
        if (IsLineOfType(Entry, Loud))
            return 1.4f;
    }
    return IsLineOfType(Entry, "EXG") ? 0.3f : 0.65f;
}

// The text of the key's code at Position, as a name.
FName KeyCode(const FDialogEntry& Entry, int32_t Position)
{
    return DialogName(*Entry.Key.Mid(Position, DIALOG_CODE_LENGTH));
}

bool HasTag(const AActor* Actor, const FString& Code)
{
    return appStricmp(*Actor->Speaker_Tag, *Code) == 0;
}

AHUD* PlayerHud(const ALevelInfo* Info)
{
    return Info->Player ? Info->Player->myHUD : nullptr;
}

// The pawn that listens to Speaker: the first pawn carrying the listener code, replaced only
// by another carrying it at a hundredth of its distance; else the nearest pawn within range
// while no letterbox shows.
APawn* FindListener(ALevelInfo* Info, AActor* Speaker, const FString& Code)
{
    const bool bLetterBox = IsLetterBoxOn(Info);
    if (Speaker->bDeleteMe)
        return nullptr;
    APawn* Listener = nullptr;
    float Best = LISTENER_RANGE;
    FindInPawnList(Info, [&](APawn* Pawn) {
        if (Pawn == Speaker || Pawn->bHidden)
            return false;
        float Distance = (Pawn->Location - Speaker->Location).Size();
        if (Pawn->bIsPlayer)
            Distance *= PLAYER_DISTANCE_SCALE;
        const bool bNamed = HasTag(Pawn, Code);
        const bool bCloser = (!bLetterBox && Distance < Best) || bNamed;
        if (bCloser && (!Listener || !HasTag(Listener, Code) || (Distance <= Best && bNamed)))
        {
            Listener = Pawn;
            Best = bNamed ? Distance * NAMED_LISTENER_SCALE : Distance;
        }
        return false;
    });
    return Listener;
}

// Distance to the player's camera; false when the player has none to measure from.
bool CameraDistance(const ALevelInfo* Info, const AActor* Actor, float& Distance)
{
    const auto* Player = Cast<AZETH_PlayerPawn>(Info->Player);
    if (!Player || !Player->Camera || !Actor)
        return false;
    Distance = (Actor->Location - Player->Camera->Location).Size();
    return true;
}

// Whether a line of this priority spoken by Speaker takes the level's current line.
bool TakesCurrentLine(const FDialogEngine& Engine, const ALevelInfo* Info, int16_t Priority, const AActor* Speaker)
{
    const int32_t Current = Info->CurrentLineIndex;
    if (Current < 0 || Current >= Engine.Entries.Num() || !Info->Talker)
        return true;
    const int16_t Held = Engine.Entries(Current).Type;
    if (Priority != Held)
        return Priority < Held;
    // Equal priorities: strictly nearer to the player's camera; without a camera the holder keeps it.
    float SpeakerDistance = 0.0f;
    float TalkerDistance = 0.0f;
    return CameraDistance(Info, Speaker, SpeakerDistance) && CameraDistance(Info, Info->Talker, TalkerDistance) &&
           SpeakerDistance < TalkerDistance;
}

// The face value of a face name, 0 after the message for a name not in the list.
uint16_t FaceValue(const FDialogEngine& Engine, FName Face)
{
    for (int32_t i = 0; i < Engine.Faces.Num(); i++)
    {
        if (appStricmp(*Engine.Faces(i).Name, *Face) == 0)
            return Engine.Faces(i).Value;
    }
    GLog->Logf("ERROR: DIALOG ENGINE - Line %d : Unrecognized '%s' specifier ['%s']", 0, "Faces", *Face);
    return 0;
}

// Face and dialog animation of a speaker or listener.
void ShowFaceAndAnim(const FDialogEngine& Engine, APawn* Pawn, FName Face, FName Anim, float EndTime)
{
    if (Pawn->bDeleteMe)
        return;
    if (!(Face == NAME_None))
    {
        Pawn->FacialExpression = static_cast<uint8_t>(FaceValue(Engine, Face) - 1);
        Pawn->FacialTimer = EndTime + FACE_TAIL_SECONDS;
    }
    if (!(Anim == NAME_None) && appStricmp(*Pawn->GetStateName(), "Frozen") == 0)
    {
        FDialogPlayAnimParms Parms{};
        Parms.AnimName = Anim;
        Parms.Rate = 1.0f;
        Parms.TweenTime = 0.3f;
        SendDialogEvent(Pawn, "PlayDialogAnim", Parms);
    }
}

// The clock a line runs on: the pause-independent one for a HUD line.
double LineClock(const ULevel* Level, const FDialogEntry& Entry)
{
    return IsLineOfType(Entry, "HUD") ? Level->NoPauseTimeSeconds : Level->TimeSeconds;
}

// The speech of a line, loaded quietly; its load time and its length (3.5 seconds after the
// message when it is missing), the line's extra time included.
USound* LoadSpeech(const ALevelInfo* Info, const FDialogEntry& Entry, double& LoadSeconds, float& Duration)
{
    const FString Name = SpeechPrefix(Info, Entry) + Entry.Id;
    const double Before = appClockSeconds();
    auto* Sound = static_cast<USound*>(
        UObject::LoadObject(USound::StaticClass(), nullptr, *Name, nullptr, LOAD_NoWarnDevice | LOAD_NoLog, nullptr));
    LoadSeconds = appClockSeconds() - Before;
    if (Sound)
        Duration = Sound->GetDurationCached();
    else
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Could not load dialog sound file: %s", *Name);
        Duration = DIALOG_MISSING_SOUND_SECONDS;
    }
    Duration += Entry.ExtraTime;
    return Sound;
}
}

int32_t FDialogEngine::PlayLine(AActor* Speaker, int32_t EntryIndex, int32_t ThreadIndex, int32_t ThreadId)
{
    ALevelInfo* Info = DialogLevelInfo(Level);
    if (!Info || EntryIndex < 0 || EntryIndex >= Entries.Num())
        return 0;
    const uint32_t Continued = ThreadIndex >= 0 ? DialogSerialOf(*this, Threads(ThreadIndex)) : 0;
    const int16_t CameraIndex = Entries(EntryIndex).Camera;
    const bool bForcing = CameraIndex >= 0 && CameraIndex < Cameras.Num() &&
                          (Cameras(CameraIndex).Flags & FORCING_CAMERA_FLAGS) != 0;

    // The speaker: the player names the actor of a speaker code the given one does not carry.
    const FString SpeakerCode = Entries(EntryIndex).Key.Mid(DIALOG_KEY_SPEAKER, DIALOG_CODE_LENGTH);
    if (Info->Player && (bForcing || !Speaker || !HasTag(Speaker, SpeakerCode)))
    {
        FDialogGetSpeakerParms Parms{};
        Parms.SpeakerCode = DialogName(*SpeakerCode);
        Parms.Tag = Entries(EntryIndex).Tag;
        Parms.bCameraForced = bForcing;
        SendDialogEvent(Info->Player, "GetSpeakerActor", Parms);
        Speaker = Parms.ReturnValue;
    }
    if (Continued && DialogIndexOfSerial(Threads, Continued) < 0)
        return 0; // the script ended the thread being continued
    const FDialogEntry& Asked = Entries(EntryIndex);

    // A new hail line replaces the hail line of any speaker.
    if (!Continued && IsLineOfType(Asked, "H"))
    {
        for (int32_t i = 0; i < Threads.Num(); i++)
        {
            if (IsLineOfType(Entries(Threads(i).Entry), "H"))
            {
                StopThread(i);
                Threads.Remove(i);
                break;
            }
        }
    }
    // A busy speaker keeps a more important line, queues another type of line as important
    // and is cut for the rest. No speaker is never busy.
    const int32_t Busy = Speaker ? FindThreadOf(Speaker, Continued) : -1;
    if (Busy >= 0)
    {
        const FDialogEntry& Running = Entries(Threads(Busy).Entry);
        if (Running.Type < Asked.Type)
            return 0;
        if (Running.Type == Asked.Type && std::strncmp(*Running.Key, *Asked.Key, DIALOG_CODE_LENGTH) != 0 &&
            !IsLineOfType(Running, "HUD"))
        {
            const int32_t ContinuedAt = Continued ? DialogIndexOfSerial(Threads, Continued) : -1;
            const int32_t QueuedId = ContinuedAt >= 0 ? Threads(ContinuedAt).Id : ThreadId ? ThreadId : NextThreadId++;
            PendingLines.AddItem(FDialogPendingLine{QueuedId, static_cast<int16_t>(EntryIndex), Speaker, 0});
            return QueuedId;
        }
        StopThread(Busy);
        Threads.Remove(Busy);
    }
    for (int32_t i = PendingLines.Num() - 1; i >= 0; i--)
    {
        const FDialogPendingLine& Line = PendingLines(i);
        if (Line.Speaker == Speaker && Line.Entry >= 0 && Line.Entry < Entries.Num() &&
            Entries(Line.Entry).Type > Asked.Type)
            PendingLines.Remove(i);
    }

    const int32_t Played = FindPlayerVariant(EntryIndex, true);
    if (Played < 0)
    {
        GLog->Logf("ERROR: DIALOG ENGINE - Could not find a line to play for this specific player character that "
                   "matches: %s",
                   *Entries(EntryIndex).Key);
        return 0;
    }
    int32_t At = Continued ? DialogIndexOfSerial(Threads, Continued) : -1;
    if (At < 0)
    {
        At = Threads.AddZeroed();
        Threads(At).Id = ThreadId ? ThreadId : NextThreadId++;
        Threads(At).ReturnFrom = -1;
    }
    DialogSerialOf(*this, Threads(At));
    const FDialogEntry& Line = Entries(Played);

    double LoadSeconds = 0.0;
    float Duration = 0.0f;
    USound* Sound = LoadSpeech(Info, Line, LoadSeconds, Duration);
    FDialogThread& Thread = Threads(At);
    const int32_t Id = Thread.Id;
    const float EndTime =
        static_cast<float>(double(Info->DeltaTime) + Duration + LineClock(Level, Line) + LoadSeconds + DIALOG_LINE_TAIL_SECONDS);
    Thread.EndTime = EndTime;
    Thread.Entry = static_cast<int16_t>(Played);
    Thread.Speaker = Speaker;
    Thread.Sound = Sound;
    if (!Continued || Thread.ReturnFrom == -1)
        Thread.ReturnFrom = Line.ReturnLine != -1 || Line.ReturnLineSpec.Len() ? static_cast<int16_t>(Played) : -1;

    if (Sound && Speaker)
    {
        const bool bKeepsCamera =
            Line.Camera >= 0 && Line.Camera < Cameras.Num() && (Cameras(Line.Camera).Flags & CAMF_H);
        FDialogPlaySpeechParms Parms{};
        Parms.Sound = Sound;
        Parms.Loudness = SpeechLoudness(Line);
        Parms.bHudLine = IsLineOfType(Line, "HUD");
        Parms.bForcedCamera = bForcing && !bKeepsCamera;
        SendDialogEvent(Speaker, "PlaySpeech", Parms);
    }
    if (auto* Pawn = Cast<APawn>(Speaker))
        PresentLine(Pawn, Played, Duration, EndTime);
    // The entries never move, but the count is kept whatever the script did to the thread.
    Entries(Played).PlayCount++;
    return Id;
}

// The listener, the subtitle, faces and dialog animations of a line a pawn speaks.
void FDialogEngine::PresentLine(APawn* Speaker, int32_t Played, float Duration, float EndTime)
{
    ALevelInfo* Info = DialogLevelInfo(Level);
    if (Speaker->bDeleteMe)
        return;
    APawn* Listener = nullptr;
    if (!IsLineOfType(Entries(Played), "H"))
        Listener = FindListener(Info, Speaker, Entries(Played).Key.Mid(DIALOG_KEY_LISTENER, DIALOG_CODE_LENGTH));
    const FDialogEntry& Line = Entries(Played);
    if (std::strncmp(*Line.Text, "[", 1) != 0 && TakesCurrentLine(*this, Info, Line.Type, Speaker))
    {
        Info->Talker = Speaker;
        Info->Listener = Listener;
        Info->CurrentLineType = KeyCode(Line, DIALOG_KEY_TYPE);
        Info->CurrentLineIndex = Played;
        Info->CurrentLineFlags = Line.Camera >= 0 && Line.Camera < Cameras.Num() ? Cameras(Line.Camera).Flags : 0;
        if (AHUD* Hud = PlayerHud(Info))
        {
            FDialogHudTextParms Parms{};
            Parms.Text = Line.Text;
            Parms.Duration = Duration;
            Parms.SpeakerCode = KeyCode(Line, DIALOG_KEY_SPEAKER);
            Parms.Speaker = Speaker;
            SendDialogEvent(Hud, "HudText", Parms);
        }
    }
    ShowFaceAndAnim(*this, Speaker, Entries(Played).SpeakerFace, Entries(Played).SpeakerAnim, EndTime);
    if (Listener)
        ShowFaceAndAnim(*this, Listener, Entries(Played).ListenerFace, Entries(Played).ListenerAnim, EndTime);
}

// The first thread Speaker speaks in, the thread being continued aside; -1 for none.
int32_t FDialogEngine::FindThreadOf(const AActor* Speaker, uint32_t Continued) const
{
    for (int32_t i = 0; i < Threads.Num(); i++)
    {
        if (Threads(i).Speaker == Speaker && (!Continued || Threads(i).Serial != Continued))
            return i;
    }
    return -1;
}

void FDialogEngine::StopThread(int32_t ThreadIndex)
{
    FDialogThread& Thread = Threads(ThreadIndex);
    const ALevelInfo* Info = DialogLevelInfo(Level);
    if (Thread.Speaker && Info && Thread.Entry == Info->CurrentLineIndex)
        ClearLevelDialogLine(Level);
    if (!Thread.Sound)
        return;
    for (int32_t i = 0; i < Threads.Num(); i++)
    {
        if (i != ThreadIndex && Threads(i).Sound == Thread.Sound)
            return;
    }
    // Once: the collector destroys the sound again when it takes it.
    Thread.Sound->RouteDestroy();
}

void FDialogEngine::Tick()
{
    // Threads run on a level's clocks.
    if (!Entries.Num() || !Level)
        return;
    for (int32_t i = 0; i < Threads.Num();)
    {
        FDialogThread& Thread = Threads(i);
        const bool bValid = Thread.Entry >= 0 && Thread.Entry < Entries.Num();
        if (bValid && !(LineClock(Level, Entries(Thread.Entry)) > Thread.EndTime))
        {
            i++;
            continue;
        }
        const uint32_t Serial = DialogSerialOf(*this, Thread);
        const bool bStays = bValid && ContinueThread(Serial);
        const int32_t At = DialogIndexOfSerial(Threads, Serial);
        if (At < 0)
            continue; // script removed it; the thread now at i is next
        if (bStays)
            i = At + 1;
        else
        {
            Threads.Remove(At);
            i = At;
        }
    }
    StartWaitingLines();
}

// An ended thread's line is released and its events fired; a thread that still has its
// speaker goes on with the next line or the return line. Whether the thread stays.
bool FDialogEngine::ContinueThread(uint32_t Serial)
{
    StopThread(DialogIndexOfSerial(Threads, Serial));
    const FString Events = Entries(Threads(DialogIndexOfSerial(Threads, Serial)).Entry).Events;
    if (Events.Len())
        FireLineEvents(*Events);
    int32_t At = DialogIndexOfSerial(Threads, Serial);
    if (At < 0 || !Threads(At).Speaker)
        return false;
    // The next line's speaker is looked up by its own speaker code.
    Threads(At).Speaker = nullptr;
    const int32_t Ended = Threads(At).Entry;
    int32_t Id = 0;
    if (Entries(Ended).NextLine != -1)
        Id = PlayLine(nullptr, Entries(Ended).NextLine, At, 0);
    else if (Entries(Ended).NextLineSpec.Len())
        Id = PlayMatchingLine(nullptr, *Entries(Ended).NextLineSpec, NAME_None, DEF_Continuation, At);
    else
    {
        const int32_t From = Threads(At).ReturnFrom;
        if (From < 0 || From >= Entries.Num())
            return false;
        Threads(At).ReturnFrom = -1;
        const int32_t Target = Entries(From).ReturnLine;
        const FString Spec = Entries(From).ReturnLineSpec;
        if (Target < 0 && !Spec.Len())
            return false;
        const char* TargetKey = Target >= 0 ? *Entries(Target).Key : *Spec;
        // A hail close never returns into another.
        if (std::strncmp(TargetKey, "HCL", DIALOG_CODE_LENGTH) == 0 && IsLineOfType(Entries(Ended), "HCL"))
            return false;
        Id = Target >= 0 ? PlayLine(nullptr, Target, At, 0)
                         : PlayMatchingLine(nullptr, *Spec, NAME_None, DEF_Continuation, At);
    }
    At = DialogIndexOfSerial(Threads, Serial);
    return Id != 0 && At >= 0 && Threads(At).Speaker;
}

// Each waiting line whose speaker speaks in no thread starts under its thread id.
void FDialogEngine::StartWaitingLines()
{
    for (int32_t i = 0; i < PendingLines.Num();)
    {
        FDialogPendingLine& Line = PendingLines(i);
        bool bBusy = false;
        for (int32_t k = 0; k < Threads.Num() && !bBusy; k++)
            bBusy = Threads(k).Speaker == Line.Speaker;
        if (bBusy)
        {
            i++;
            continue;
        }
        const uint32_t Serial = DialogSerialOf(*this, Line);
        PlayLine(Line.Speaker, Line.Entry, -1, Line.ThreadId);
        const int32_t At = DialogIndexOfSerial(PendingLines, Serial);
        if (At >= 0)
        {
            PendingLines.Remove(At);
            i = At;
        }
    }
}

bool IsLetterBoxOn(const ALevelInfo* Info)
{
    AHUD* Hud = PlayerHud(Info);
    if (!Hud)
        return false;
    FDialogAskParms Parms{};
    SendDialogEvent(Hud, "IsLetterBoxOn", Parms);
    return Parms.ReturnValue;
}
