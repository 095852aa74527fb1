// The dialog engine's records and its block in a level's package form.
#include "VoDialogPrivate.h"

#include <cstring>

#include "Level/World/VoLevelArchive.h"
#include "VoActor.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// The block is stored from this version on; the cameras and the faces from the next, the
// thread identifiers from the one after.
constexpr int32_t FIRST_DIALOG_VERSION = 70;

// The fewest bytes of each record: empty strings and names, references to nothing.
constexpr int32_t SHORTEST_LIST_ITEM = 2 + 1;
constexpr int32_t SHORTEST_ENTRY = 7 * 2 + 3 * 1 + 4 + 2 * 1 + 1 + 2 * 1;
constexpr int32_t SHORTEST_THREAD = 2 + 2 + 4 + 1;
constexpr int32_t SHORTEST_PENDING_LINE = 2 + 1;
constexpr int32_t CAMERA_BYTES = static_cast<int32_t>(sizeof(FDialogCamera));

void SerializeListItem(FArchive& Ar, FDialogListItem& Item)
{
    Ar << Item.Value << Item.Name;
}

void SerializeEntry(FArchive& Ar, FDialogEntry& Entry)
{
    Ar << Entry.Flags << Entry.Type << Entry.PlayCount << Entry.Index << Entry.LineNumber << Entry.NextLine
       << Entry.ReturnLine;
    Ar << Entry.Id << Entry.Key << Entry.Text << Entry.ExtraTime << Entry.NextLineSpec << Entry.ReturnLineSpec;
    Ar << Entry.Tag << Entry.Events << Entry.Conditional;
    if (Ar.PackageVersion > FIRST_DIALOG_VERSION)
        Ar << Entry.CameraName << Entry.Camera << Entry.SpeakerAnim << Entry.ListenerAnim << Entry.SpeakerFace
           << Entry.ListenerFace;
}

void SerializeCamera(FArchive& Ar, FDialogCamera& Camera)
{
    Ar << Camera.Flags;
    for (float& Value : Camera.Location)
        Ar << Value;
    for (float& Value : Camera.Rotation)
        Ar << Value;
    Ar << Camera.FOV << Camera.ZoomRate << Camera.DollyRate;
    for (float& Value : Camera.TurnRate)
        Ar << Value;
}

// Indices into the entries and cameras are 16-bit.
void CheckIndexedCount(FArchive& Ar, int32_t Count, const UObject* Owner, const char* What)
{
    if (Ar.IsLoading() && Count > MAX_DIALOG_RECORDS)
        appThrowf("%s holds %i %s, more than %i", Owner->GetPathText(), Count, What, MAX_DIALOG_RECORDS);
}
}

int32_t DialogKeyNumber(const FString& Key)
{
    if (Key.Len() < DIALOG_KEY_NUMBER + DIALOG_CODE_LENGTH)
        return 0;
    return appAtoi(*Key.Mid(DIALOG_KEY_NUMBER, DIALOG_CODE_LENGTH));
}

FName DialogName(const char* Text)
{
    char Name[NAME_SIZE];
    appStrncpy(Name, Text, NAME_SIZE);
    return FName(Name);
}

FString SpeechPrefix(const ALevelInfo* Info, const FDialogEntry& Entry)
{
    if (Entry.Flags & DEF_Shared)
        return "GEN_Dialogue.";
    if (!Info)
        return "";
    if (Info->DialogFile.Len())
        return Info->DialogFile + ".";
    return Info->LevelName.Left(DIALOG_CODE_LENGTH).Caps() + "_Dialogue.";
}

bool IsLineOfType(const FDialogEntry& Entry, const char* Type)
{
    return std::strncmp(*Entry.Key, Type, std::strlen(Type)) == 0;
}

FDialogEngine::~FDialogEngine() = default;

void FDialogEngine::Serialize(FArchive& Ar, const UObject* Owner)
{
    const int32_t Version = Ar.PackageVersion;
    if (Version < FIRST_DIALOG_VERSION)
        return;
    Ar << bInitialized;
    SerializeRecords(Ar, Missions, SHORTEST_LIST_ITEM, Owner, "dialog missions", SerializeListItem);
    SerializeRecords(Ar, Types, SHORTEST_LIST_ITEM, Owner, "dialog line types", SerializeListItem);
    SerializeRecords(Ar, Speakers, SHORTEST_LIST_ITEM, Owner, "dialog speakers", SerializeListItem);
    if (Ar.IsLoading())
        KeyIndex.Empty(); // of the entries that were: Init indexes the loaded ones
    SerializeRecords(Ar, Entries, SHORTEST_ENTRY, Owner, "dialog entries", SerializeEntry);
    CheckIndexedCount(Ar, Entries.Num(), Owner, "dialog entries");
    // The sound of a thread is never stored: a loaded thread has none.
    SerializeRecords(Ar, Threads, SHORTEST_THREAD, Owner, "dialog threads", [&](FArchive& A, FDialogThread& Thread) {
        A << Thread.Entry << Thread.ReturnFrom << Thread.EndTime;
        SerializeReference(A, Thread.Speaker, Owner);
        if (Version > FIRST_DIALOG_VERSION + 1)
            A << Thread.Id;
        // The collector's walk still sees the sound, which the playing line holds.
        if (!A.IsLoading() && !A.IsSaving())
            A << Thread.Sound;
    });
    SerializeRecords(Ar, PendingLines, SHORTEST_PENDING_LINE, Owner, "pending dialog lines",
                     [&](FArchive& A, FDialogPendingLine& Line) {
                         A << Line.Entry;
                         SerializeReference(A, Line.Speaker, Owner);
                         if (Version > FIRST_DIALOG_VERSION + 1)
                             A << Line.ThreadId;
                     });
    if (Version > FIRST_DIALOG_VERSION)
    {
        SerializeRecords(Ar, Faces, SHORTEST_LIST_ITEM, Owner, "dialog faces", SerializeListItem);
        SerializeRecords(Ar, Cameras, CAMERA_BYTES, Owner, "dialog cameras", SerializeCamera);
        CheckIndexedCount(Ar, Cameras.Num(), Owner, "dialog cameras");
    }
    if (Version > FIRST_DIALOG_VERSION + 1)
        Ar << NextThreadId;
}
