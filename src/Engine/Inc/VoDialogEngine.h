// The dialog engine of a level: the level's database of recorded lines with the name lists its
// files declare, the dialog threads that play, the lines that wait for a busy speaker, and the
// distinct camera shots of the lines.
//
// Every level holds one by value and stores it in its own package form from version 70 on
// (Serialize). The database is read from the dialog files and linked when the map loads; the
// threads advance with the level tick. Game thread only.
#pragma once

#include "CoreTypes.h"
#include "VoMath.h"
#include "VoName.h"
#include "VoTemplate.h"

class AActor;
class APawn;
class FArchive;
class AZETH_DialogInput;
class ULevel;
class UObject;

// Entry and camera indices are 16-bit: a database holds at most this many of each.
inline constexpr int32_t MAX_DIALOG_RECORDS = 32767;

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

// A linked entry's key as the line queries read it: its first fifteen characters, the rest
// zeros, and its length; DIALOG_KEY_IRREGULAR for a key these bytes do not tell (longer, or
// holding a zero), whose own text is read instead.
struct FDialogKeyRecord
{
    char Text[15];
    uint8_t Length;
};
static_assert(sizeof(FDialogKeyRecord) == 16);
inline constexpr uint8_t DIALOG_KEY_IRREGULAR = 0xFF;

// A playing thread.
struct FDialogThread
{
    int32_t Id = 0;
    int16_t Entry = 0;
    int16_t ReturnFrom = -1;
    float EndTime = 0.0f; // on the level clock
    AActor* Speaker = nullptr;
    UObject* Sound = nullptr; // the speech sound playing the line; never stored
    // Who the thread is while script run from its line moves it in the array: 0 until
    // playback first needs it; never stored.
    uint32_t Serial = 0;
};

// A line waiting for its busy speaker.
struct FDialogPendingLine
{
    int32_t ThreadId = 0;
    int16_t Entry = 0;
    AActor* Speaker = nullptr;
    uint32_t Serial = 0; // as a thread's
};

// Camera shot flags, each set by the letter of its item.
enum EDialogCameraFlags : int32_t
{
    CAMF_Absolute = 0x01, // A: a place in the world
    CAMF_Relative = 0x02, // R: a place in the speaker's frame
    CAMF_Cut = 0x04,      // C: a cut, its number in Location[0]
    CAMF_Move = 0x08,     // D or T: the camera moves while the line runs
    CAMF_V = 0x10,
    CAMF_H = 0x20,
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

    // Appends the lists and lines of the database file "..\int\<Filename>"; every problem is
    // a log line and costs only its token or record.
    void LoadTextDatabase(const char* Filename);
    // Links what the files delivered: numbered successors, the sort by key, links resolved to
    // indices, conditions validated, the speech packages opened. A level restored from a save
    // is only checked: its stored indices are outside input.
    void Init(ULevel* InLevel);

    // A dying actor stops speaking in every thread and loses its waiting lines.
    void NotifyActorDestroyed(AActor* Actor);
    // Whether a thread or a waiting line carries the identifier.
    bool IsThreadPlaying(int32_t ThreadId) const;
    // Whether some thread speaks a line whose key begins with Type (case-sensitive).
    bool IsTypePlaying(const char* Type) const;
    // An unplayed line below number 800 that is tied to a specific tag or to a condition.
    bool IsLineSpecial(int32_t EntryIndex) const;

    // Appends to Found every entry whose key matches Pattern ('?' in the pattern and '_' in a
    // key match anything) and whose flags have no bit of ExcludeMask; the last index
    // appended, or -1.
    int32_t FindMatchingLines(const char* Pattern, TArray<int32_t>& Found, uint16_t ExcludeMask) const;
    // Whether any entry matches; Index is set only when exactly one does.
    bool FindLink(const char* Pattern, int16_t& Index) const;

    // Evaluates a condition expression for Actor (or none): 1, 0, or -1 when it is not valid.
    // "(", ")" and "," of Expression become blanks in place.
    int32_t TestConditional(AActor* Actor, FString& Expression);
    // Evaluates one keyword condition; its "!" become blanks in place.
    int32_t EventConditional(AActor* Actor, char* Condition);
    // Sends a line's events to the dialog-input actor, in order.
    void FireLineEvents(const char* Events);

    // The camera shot of a "CAM(...)" text; Flags 0 when it names no valid shot.
    static FDialogCamera ParseCameraShot(const char* Text);
    // The view of the first thread whose line has a shot: Location enters as the point looked
    // at and Rotation as the current view. The shot's placing and moving flags (0 for none and
    // for a cut, whose number goes to CutNumber).
    int32_t GetCameraView(FVector& Location, FRotator& Rotation, float& FOV, float& CutNumber) const;

    // The best line for a request among those matching Pattern (Chosen, -1 for none) and the
    // number of matching lines. Tag None lets lines of the actor's own tag compete.
    int32_t ChooseLine(AActor* Actor, const char* Pattern, FName Tag, uint16_t ExcludeMask, int32_t& Chosen);
    // The entry to play for the current player character instead of EntryIndex, or -1 when it
    // has none; without Substitute only the entry itself is considered.
    int32_t FindPlayerVariant(int32_t EntryIndex, bool bSubstitute);
    // The search pattern of a request: type and speaker, then listener and number, with "?"
    // over the codes left out.
    static FString BuildQueryKey(AActor* Actor, const char* Type, FName Listener, FName Speaker, const char* Number);
    // Plays the best line for a script's request on a new thread: its id, or 0.
    int32_t RequestDialog(AActor* Actor, const char* Type, FName Tag, FName Listener, FName Speaker,
                          const char* Number);
    // Plays the best line matching Pattern on the thread of that index (-1 for a new one): the
    // thread's id, or 0.
    int32_t PlayMatchingLine(AActor* Actor, const char* Pattern, FName Tag, uint16_t ExcludeMask, int32_t ThreadIndex);

    // Starts the entry on a new thread (ThreadIndex -1, taking ThreadId when it is not 0) or
    // on the thread of that index: the thread's id, or 0 when nothing started.
    int32_t PlayLine(AActor* Speaker, int32_t EntryIndex, int32_t ThreadIndex, int32_t ThreadId);
    // Releases the thread's line (the level's current line and its sound); the thread stays.
    void StopThread(int32_t ThreadIndex);
    // Ends, chains and returns the threads whose lines are over, then starts the waiting lines
    // whose speakers are free. Once a level tick.
    void Tick();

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
    uint32_t LastSerial = 0; // the last serial handed to a thread or waiting line

private:
    // The keys of Entries in their order, laid out side by side once the database is linked:
    // a query's binary search and walk read a line of keys at a time, where the entries' own
    // texts lie wherever they were loaded. Read only while it holds as many keys as Entries
    // holds entries; never stored.
    TArray<FDialogKeyRecord> KeyIndex;

    void PresentLine(APawn* Speaker, int32_t Played, float Duration, float EndTime);
    int32_t FindThreadOf(const AActor* Speaker, uint32_t Continued) const;
    bool ContinueThread(uint32_t Serial);
    void StartWaitingLines();
};

// Clears the level information's current line: no talker or listener, no type, index -1.
void ClearLevelDialogLine(ULevel* Level);
