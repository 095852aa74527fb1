// The dialog engine of a level: the level's database of recorded lines with the name lists its
// files declare, the dialog threads that play, the lines that wait for a busy speaker, and the
// distinct camera shots of the lines.
//
// Every level holds one by value and stores it in its own package form from version 70 on
// (Serialize). The database is read from the dialog files and linked when the map loads; the
// threads advance with the level tick. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "VoName.h"
#include "VoTemplate.h"

class AActor;
class FArchive;
class ULevel;
class UObject;

// Entry flags.
enum EDialogEntryFlags : uint16_t
{
    DEF_Continuation = 1, // the numbered successor of the entry before it, reached through its NextLine
    DEF_Shared = 2,       // from the shared database file
};

// A code of a name list (missions, line types, speakers, faces) with its value.
struct FDialogListItem
{
    uint16_t Value = 0;
    FString Name; // upper case
};

// One recorded line.
struct FDialogEntry
{
    uint16_t Flags = 0;
    int16_t Type = 0;       // the priority of the line's type
    int16_t PlayCount = 0;
    int16_t Index = 0;      // the entry's own position once the database is linked
    int16_t LineNumber = 0; // of the database line, for messages
    int16_t NextLine = -1;
    int16_t ReturnLine = -1;
    FString Id;             // the recording, also the name of the line's speech sound
    FString Key;            // type, speaker, listener, line number, mission: three characters each
    FString Text;
    float ExtraTime = 0.0f;
    FString NextLineSpec;   // a link pattern kept while NextLine is unresolved
    FString ReturnLineSpec;
    FName Tag;
    FString Events;
    FString Conditional;
    FName CameraName;
    int16_t Camera = -1;    // into Cameras
    FName SpeakerAnim;
    FName ListenerAnim;
    FName SpeakerFace;
    FName ListenerFace;
};

// A playing thread.
struct FDialogThread
{
    int32_t Id = 0;
    int16_t Entry = 0;
    int16_t ReturnFrom = -1;
    float EndTime = 0.0f; // on the level clock
    AActor* Speaker = nullptr;
    UObject* Sound = nullptr; // the speech sound playing the line; never stored
};

// A line waiting for its busy speaker.
struct FDialogPendingLine
{
    int32_t ThreadId = 0;
    int16_t Entry = 0;
    AActor* Speaker = nullptr;
};

// A camera shot: two shots are one when all thirteen values agree bit for bit.
struct FDialogCamera
{
    int32_t Flags = 0;
    float Location[3] = {};
    float Rotation[3] = {}; // degrees
    float FOV = 90.0f;
    float ZoomRate = 0.0f;
    float DollyRate = 0.0f;
    float TurnRate[3] = {}; // degrees a second
};
static_assert(sizeof(FDialogCamera) == 13 * 4);

class FDialogEngine
{
public:
    // Both numbers 0, every list empty, no level.
    FDialogEngine() = default;
    FDialogEngine(const FDialogEngine&) = delete;
    FDialogEngine& operator=(const FDialogEngine&) = delete;
    ~FDialogEngine();

    // The block a level stores from package version 70 on; Owner names the level in load
    // errors. A count that the bytes left cannot hold is a load error.
    void Serialize(FArchive& Ar, const UObject* Owner);

    // The dialog database text files and the linking of their lines come with the dialog
    // system; until then a map loads without dialogue.
    void LoadTextDatabase(const char* /*Filename*/) {}
    void Init(ULevel* InLevel) { Level = InLevel; }

    int32_t bInitialized = 0;
    int32_t NextThreadId = 0;
    ULevel* Level = nullptr; // set when the database is linked; never stored
    TArray<FDialogListItem> Missions;
    TArray<FDialogListItem> Types;
    TArray<FDialogListItem> Speakers;
    TArray<FDialogListItem> Faces;
    TArray<FDialogEntry> Entries;
    TArray<FDialogThread> Threads;
    TArray<FDialogPendingLine> PendingLines;
    TArray<FDialogCamera> Cameras;
};
