// Info actors: game rules, replication records, mutators, saved moves, stat logs and time demos.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

// Defines the actors that carry game rules, records and logs, and the parameter blocks of two game
// events. Apart from the plain class at the end, each type states its properties once, in a list
// macro whose arguments V, B and BOOLS are macros too. Expanding that list inside the type makes
// the members, and VO_CLASS_SCHEMA follows when the type is closed. Entries keep the order of the
// script declarations, so they must not be sorted or regrouped. A game refers to its mutators, its
// replication record and its two logs, whose classes come later and may be used here only by
// reference.
#define VO_PROPERTIES_AInfo(V, B, BOOLS)

// The common parent of the actors below. Its list is empty, yet it is still written out, which
// lets the class pass through the same macros as those that do have properties.
class AInfo : public AActor
{
    // The second argument repeats the base from the class line. To give a class another parent,
    // change both together so that the two statements agree.
    DECLARE_CLASS(AInfo, AActor)

public:
    // The list macro must be defined above the point where it is expanded, which is why a list
    // stands before its class and not after it.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AInfo)
};
// Stands behind the closing brace because only there is the class a complete type, whose size and
// member positions can be asked for.
VO_CLASS_SCHEMA(AInfo)

#define VO_PROPERTIES_AGameInfo(V, B, BOOLS)                                      \
    V(Int, _, ItemGoals, 1, 0, T) /* chosen */                                    \
    V(Int, _, KillGoals, 1, 0, T) /* chosen */                                    \
    V(Int, _, SecretGoals, 1, 0, T) /* chosen */                                  \
    V(Byte, _, Difficulty, 1, 0, T)                                               \
    BOOLS(                                                                        \
        B(bGameBit0, 0) /* chosen */                                              \
        B(bGameBit1, 0) /* chosen */                                              \
        B(bGameBit2, 0) /* chosen */                                              \
        B(bGameBit3, 0) /* chosen */                                              \
        B(bGameBit4, 0) /* chosen */                                              \
        B(bGameBit5, 0) /* chosen */                                              \
        B(bGameBit6, 0) /* chosen */                                              \
        B(bGameBit7, 0) /* chosen */                                              \
        B(bGameBit8, 0) /* chosen */                                              \
        B(bTeamGame, 0)                                                           \
    )                                                                             \
    V(Float, _, AutoAim, 1, 0, T) /* chosen */                                    \
    V(Float, _, GameSpeed, 1, 0, T) /* chosen */                                  \
    V(Float, _, StartTime, 1, 0, T) /* chosen */                                  \
    V(Class, APlayerPawn, DefaultPlayerClass, 1, 0, T) /* chosen */               \
    V(Class, AWeapon, DefaultWeapon, 1, 0, T) /* chosen */                        \
    V(Int, _, MaxSpectators, 1, 0, T) /* chosen */                                \
    V(Int, _, NumSpectators, 1, 0, T) /* chosen */                                \
    V(Str, _, AdminPassword, 1, 0, T) /* chosen */                                \
    V(Str, _, GamePassword, 1, 0, T) /* chosen */                                 \
    V(Class, AActor, ScoreBoardType, 1, 0, T) /* chosen */                        \
    V(Class, AActor, GameMenuType, 1, 0, T) /* chosen */                          \
    V(Class, AActor, BotMenuType, 1, 0, T) /* chosen */                           \
    V(Class, AActor, RulesMenuType, 1, 0, T) /* chosen */                         \
    V(Class, AActor, SettingsMenuType, 1, 0, T) /* chosen */                      \
    V(Class, AActor, GameUMenuType, 1, 0, T) /* chosen */                         \
    V(Class, AActor, MultiplayerUMenuType, 1, 0, T) /* chosen */                  \
    V(Class, AActor, GameOptionsMenuType, 1, 0, T) /* chosen */                   \
    V(Class, AActor, HUDType, 1, 0, T) /* chosen */                               \
    V(Class, AActor, MapListType, 1, 0, T) /* chosen */                           \
    V(Str, _, MapPrefix, 1, 0, T) /* chosen */                                    \
    V(Str, _, BeaconName, 1, 0, T) /* chosen */                                   \
    V(Str, _, SpecialDamageString, 1, 0, T) /* chosen */                          \
    V(Str, _, SwitchLevelMessage, 1, 0, T) /* chosen */                           \
    V(Str, _, SentText, 1, 0, T) /* chosen */                                     \
    V(Str, _, DefaultPlayerName, 1, 0, T) /* chosen */                            \
    V(Str, _, LeftMessage, 1, 0, T) /* chosen */                                  \
    V(Str, _, FailedSpawnMessage, 1, 0, T) /* chosen */                           \
    V(Str, _, FailedPlaceMessage, 1, 0, T) /* chosen */                           \
    V(Str, _, FailedTeamMessage, 1, 0, T) /* chosen */                            \
    V(Str, _, NameChangedMessage, 1, 0, T) /* chosen */                           \
    V(Str, _, EnteredMessage, 1, 0, T) /* chosen */                               \
    V(Str, _, GameName, 1, 0, T) /* chosen */                                     \
    V(Str, _, MaxedOutMessage, 1, 0, T) /* chosen */                              \
    V(Str, _, WrongPassword, 1, 0, T) /* chosen */                                \
    V(Str, _, NeedPassword, 1, 0, T) /* chosen */                                 \
    V(Str, _, IPBanned, 1, 0, T) /* chosen */                                     \
    V(Int, _, MaxPlayers, 1, 0, T) /* chosen */                                   \
    V(Int, _, NumPlayers, 1, 0, T) /* chosen */                                   \
    V(Int, _, CurrentID, 1, 0, T) /* chosen */                                    \
    V(Str, _, IPPolicies, 50, 0, T) /* chosen */                                  \
    V(Class, AActor, DeathMessageClass, 1, 0, T) /* chosen */                     \
    V(Class, AActor, DMMessageClass, 1, 0, T) /* chosen */                        \
    V(Class, AActor, MutatorClass, 1, 0, T) /* chosen */                          \
    V(Object, AMutator, BaseMutator, 1, 0, T) /* chosen */                        \
    V(Class, AZoneInfo, WaterZoneType, 1, 0, T) /* chosen */                      \
    V(Name, _, DefaultPlayerState, 1, 0, T) /* chosen */                          \
    V(Class, AActor, GameReplicationInfoClass, 1, 0, T) /* chosen */              \
    V(Object, AGameReplicationInfo, GameReplicationInfo, 1, 0, T) /* chosen */    \
    V(Str, _, ServerLogName, 1, 0, T) /* chosen */                                \
    V(Object, AStatLog, LocalLog, 1, 0, T) /* chosen */                           \
    V(Object, AStatLog, WorldLog, 1, 0, T) /* chosen */                           \
    V(Str, _, LocalLogFileName, 1, 0, T) /* chosen */                             \
    V(Str, _, WorldLogFileName, 1, 0, T) /* chosen */                             \
    V(Class, AActor, StatLogClass, 1, 0, T) /* chosen */                          \
    V(Int, _, DemoBuild, 1, 0, T) /* chosen */                                    \
    V(Int, _, DemoHasTuts, 1, 0, T) /* chosen */

class AGameInfo : public AInfo
{
    // The Class entries differ in how much they say. DefaultPlayerClass names APlayerPawn and
    // DefaultWeapon names AWeapon, but the menu, HUD, score board, message and log classes name
    // only AActor. The list therefore does not record what kind of actor such an entry expects,
    // and code that makes one has to check the result before using members of a more special
    // class.
    DECLARE_CLASS(AGameInfo, AInfo)

public:
    // An entry gives the kind, the C++ type or _ where the kind needs none, the name, the number
    // of elements and the property flags. IPPolicies has 50 elements, so its indexes run from 0 to
    // 49. Flags inside one BOOLS group form a run and count by position: nine flags stand before
    // bTeamGame, which makes it the tenth, index 9 from zero. Taking out or adding a flag ahead of
    // it would move it, even if nothing reads that flag.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AGameInfo)
};
// BaseMutator is a single reference, but an AMutator refers to another one in turn, so a whole
// chain can be reached from here. LocalLog and WorldLog are two separate AStatLog references, and
// code that handles one must not assume that the other is set.
VO_CLASS_SCHEMA(AGameInfo)

// The parameters of the game's Login event: the pawn it makes for a player arriving at Portal
// with the URL's Options, or none with Error set.
struct FGameLoginParms
{
// The list is defined inside the struct, but macros know no scope, so it is still there for the
// schema line behind the brace. Every entry carries CPF_Parm. Error adds CPF_OutParm and
// ReturnValue adds CPF_ReturnParm, so these two bring results back while Portal, Options and
// SpawnClass only go in. The order is that of the event's parameters and has to change with it.
#define VO_PROPERTIES_FGameLoginParms(V, B, BOOLS)                                                             \
    V(Str, _, Portal, 1, CPF_Parm, N)                                                                          \
    V(Str, _, Options, 1, CPF_Parm, N)                                                                         \
    V(Str, _, Error, 1, CPF_Parm | CPF_OutParm, N)                                                             \
    V(Class, APlayerPawn, SpawnClass, 1, CPF_Parm, N)                                                          \
    V(Object, APlayerPawn, ReturnValue, 1, CPF_Parm | CPF_ReturnParm, N)
    // A plain struct has no DECLARE_CLASS, so the list is expanded directly with the three member
    // macros. With no base class in front, Portal is the first member of the block.
    VO_PROPERTIES_FGameLoginParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
// The same schema macro serves a parameter block and an actor class, so a change to that macro has
// to suit types without a base as well.
VO_CLASS_SCHEMA(FGameLoginParms)

// The parameters of the game's PreLogin event: a network player's URL options and address,
// admitted while Error stays empty.
struct FGamePreLoginParms
{
// Unlike the Login block, this one has no entry with CPF_ReturnParm. The verdict travels only in
// Error, the one entry with CPF_OutParm: the caller passes it empty, and any text in it after the
// event means that the player is refused. Error must therefore start empty for every player, or an
// old text would count as a new refusal.
#define VO_PROPERTIES_FGamePreLoginParms(V, B, BOOLS)                                                          \
    V(Str, _, Options, 1, CPF_Parm, N)                                                                         \
    V(Str, _, Address, 1, CPF_Parm, N)                                                                         \
    V(Str, _, Error, 1, CPF_Parm | CPF_OutParm, N)
    // The list uses neither B nor BOOLS, but all three arguments are still needed, because a macro
    // with three parameters does not expand with fewer.
    VO_PROPERTIES_FGamePreLoginParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
// Each parameter block needs its own schema line; the one for the Login block does not cover this
// struct, although both have Options and Error.
VO_CLASS_SCHEMA(FGamePreLoginParms)

#define VO_PROPERTIES_AMutator(V, B, BOOLS)                   \
    V(Object, AMutator, NextMutator, 1, 0, T) /* chosen */    \
    V(Class, AWeapon, DefaultWeapon, 1, 0, T) /* chosen */

class AMutator : public AInfo
{
    // A mutator refers to a further mutator through NextMutator, which makes a chain with links in
    // one direction. To take one out, the mutator or game that refers to it must be given its
    // NextMutator first, or the rest of the chain is lost.
    DECLARE_CLASS(AMutator, AInfo)

public:
    // DefaultWeapon has the same kind and type as the entry of that name in AGameInfo, but it is
    // storage of its own: setting one leaves the other as it was.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AMutator)
};
VO_CLASS_SCHEMA(AMutator)

#define VO_PROPERTIES_AReplicationInfo(V, B, BOOLS)

class AReplicationInfo : public AInfo
{
    // Adds no properties and does not override ListReplicatedProperties, so it uses the version it
    // inherits. The two records derived from it each bring their own.
    DECLARE_CLASS(AReplicationInfo, AInfo)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AReplicationInfo)
};
VO_CLASS_SCHEMA(AReplicationInfo)

#define VO_PROPERTIES_AGameReplicationInfo(V, B, BOOLS)                   \
    V(Str, _, GameName, 1, 0, T) /* chosen */                             \
    V(Int, _, RemainingTime, 1, 0, T) /* chosen */                        \
    V(Int, _, ElapsedTime, 1, 0, T) /* chosen */                          \
    V(Int, _, RemainingMinute, 1, 0, T) /* chosen */                      \
    V(Float, _, SecondCount, 1, 0, T) /* chosen */                        \
    V(Int, _, NumPlayers, 1, 0, T) /* chosen */                           \
    V(Int, _, SumFrags, 1, 0, T) /* chosen */                             \
    V(Float, _, UpdateTimer, 1, 0, T) /* chosen */                        \
    V(Str, _, ServerName, 1, 0, T) /* chosen */                           \
    V(Str, _, ShortName, 1, 0, T) /* chosen */                            \
    V(Str, _, AdminName, 1, 0, T) /* chosen */                            \
    V(Str, _, AdminEmail, 1, 0, T) /* chosen */                           \
    V(Int, _, XRegion, 1, 0, T) /* chosen */                              \
    V(Str, _, MOTDLine1, 1, 0, T) /* chosen */                            \
    V(Str, _, MOTDLine2, 1, 0, T) /* chosen */                            \
    V(Str, _, MOTDLine3, 1, 0, T) /* chosen */                            \
    V(Str, _, MOTDLine4, 1, 0, T) /* chosen */                            \
    V(Str, _, GameEndedComments, 1, 0, T) /* chosen */                    \
    V(Object, APlayerReplicationInfo, PRIArray, 32, 0, T) /* chosen */

class AGameReplicationInfo : public AReplicationInfo
{
    // GameName and NumPlayers exist in AGameInfo too. These are separate members, so a change to
    // the game's values does not show here until it is written to this record as well.
    DECLARE_CLASS(AGameReplicationInfo, AReplicationInfo)

public:
    // PRIArray has 32 elements, so valid indexes are 0 to 31 and a 33rd player record has no
    // place. The elements are references that may be null, so a walk has to test each before use.
    // The override keyword makes the compiler reject the method if its parameters stop matching
    // the inherited one. After adding a property here, check whether the method has to know it.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AGameReplicationInfo)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
};
VO_CLASS_SCHEMA(AGameReplicationInfo)

#define VO_PROPERTIES_APlayerReplicationInfo(V, B, BOOLS)           \
    V(Str, _, PlayerName, 1, 0, T) /* chosen */                     \
    V(Str, _, OldName, 1, 0, T) /* chosen */                        \
    V(Int, _, PlayerID, 1, 0, T) /* chosen */                       \
    V(Str, _, TeamName, 1, 0, T) /* chosen */                       \
    V(Byte, _, Team, 1, 0, T)                                       \
    V(Int, _, TeamID, 1, 0, T) /* chosen */                         \
    V(Float, _, Score, 1, 0, T) /* chosen */                        \
    V(Float, _, Deaths, 1, 0, T) /* chosen */                       \
    V(Int, _, Spree, 1, 0, T) /* chosen */                          \
    V(Int, _, VoiceType, 1, 0, T) /* chosen */                      \
    V(Object, AActor, HasFlag, 1, 0, T) /* chosen */                \
    V(Int, _, Ping, 1, 0, T) /* chosen */                           \
    V(Byte, _, PacketLoss, 1, 0, T) /* chosen */                    \
    V(Object, UTexture, TalkTexture, 1, 0, T) /* chosen */          \
    V(Object, AZoneInfo, PlayerZone, 1, 0, T) /* chosen */          \
    V(Object, Alocationid, PlayerLocation, 1, 0, T) /* chosen */    \
    V(Name, _, SuicideType, 1, 0, T) /* chosen */                   \
    V(Int, _, Rank, 1, 0, T) /* chosen */                           \
    V(Int, _, Lead, 1, 0, T) /* chosen */                           \
    V(Int, _, FPH, 1, 0, T) /* chosen */                            \
    V(Float, _, Time, 1, 0, T) /* chosen */                         \
    V(Float, _, TimeAcc, 1, 0, T) /* chosen */

class APlayerReplicationInfo : public AReplicationInfo
{
    // Team is a Byte and TeamID an Int, so they differ in range: a Byte holds 0 to 255, and
    // storing -1 in it reads back as 255. Compare Team with 255, not with -1. PacketLoss has the
    // same limit.
    DECLARE_CLASS(APlayerReplicationInfo, AReplicationInfo)

public:
    // Score and Deaths are Float while Spree, Rank and Lead are Int, so a sum that mixes them is
    // done in floating point and loses its fraction when stored in an Int. PlayerZone and
    // PlayerLocation are references to other actors, not copies of a place.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_APlayerReplicationInfo)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
};
VO_CLASS_SCHEMA(APlayerReplicationInfo)

#define VO_PROPERTIES_ASavedMove(V, B, BOOLS)                \
    V(Object, ASavedMove, NextMove, 1, 0, T) /* chosen */    \
    V(Float, _, TimeStamp, 1, 0, T) /* chosen */             \
    V(Float, _, Delta, 1, 0, T) /* chosen */                 \
    V(Byte, _, DodgeMove, 1, 0, T) /* chosen */

class ASavedMove : public AInfo
{
    // NextMove has the class's own type, so moves can be strung into a list. There is no link
    // back, so removing a move from the middle takes a walk from the head to find the one before
    // it.
    DECLARE_CLASS(ASavedMove, AInfo)

public:
    // DodgeMove is a Byte and not part of a BOOLS group, so it can tell more than two cases apart.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ASavedMove)
};
VO_CLASS_SCHEMA(ASavedMove)

#define VO_PROPERTIES_AStatLog(V, B, BOOLS)                \
    V(Slot, void*, Context, 1, 0, T)                       \
    BOOLS(B(bWorldLog, 0))                                 \
    V(Float, _, TimeStamp, 1, 0, T) /* chosen */           \
    V(Str, _, LocalStandard, 1, 0, T) /* chosen */         \
    V(Str, _, WorldStandard, 1, 0, T) /* chosen */         \
    V(Str, _, LogVersion, 1, 0, T) /* chosen */            \
    V(Str, _, LogInfoURL, 1, 0, T) /* chosen */            \
    V(Str, _, GameName, 1, 0, T) /* chosen */              \
    V(Str, _, GameCreator, 1, 0, T) /* chosen */           \
    V(Str, _, GameCreatorURL, 1, 0, T) /* chosen */        \
    V(Str, _, DecoderRingURL, 1, 0, T) /* chosen */        \
    V(Str, _, LocalBatcherURL, 1, 0, T) /* chosen */       \
    V(Str, _, LocalBatcherParams, 1, 0, T) /* chosen */    \
    V(Str, _, LocalStatsURL, 1, 0, T) /* chosen */         \
    V(Str, _, WorldBatcherURL, 1, 0, T) /* chosen */       \
    V(Str, _, WorldBatcherParams, 1, 0, T) /* chosen */    \
    V(Str, _, WorldStatsURL, 1, 0, T) /* chosen */         \
    V(Str, _, LocalLogDir, 1, 0, T) /* chosen */           \
    V(Str, _, WorldLogDir, 1, 0, T) /* chosen */

class AStatLog : public AInfo
{
    // Context is a Slot holding a void pointer, not an Object reference. Its type is lost here, so
    // code that reads it must cast it back to exactly the type that was stored.
    DECLARE_CLASS(AStatLog, AInfo)

public:
    // bWorldLog is alone in its BOOLS group, between Context and TimeStamp. Moving it next to
    // other flags would change the layout of all that follows it.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AStatLog)
};
VO_CLASS_SCHEMA(AStatLog)

#define VO_PROPERTIES_AStatLogFile(V, B, BOOLS)      \
    BOOLS(B(bStatLogFileBit0, 0)) /* chosen */       \
    V(Slot, FArchive*, LogAr, 1, 0, T)               \
    V(Str, _, StatLogFile, 1, 0, T) /* chosen */     \
    V(Str, _, StatLogFinal, 1, 0, T) /* chosen */

class AStatLogFile : public AStatLog
{
    // Everything in AStatLog comes first, so this class has the inherited Context as well as its
    // own LogAr. The two slots are independent of each other.
    DECLARE_CLASS(AStatLogFile, AStatLog)

public:
    // The flag opens a run of its own; it does not join the run of the parent's bWorldLog, since
    // other properties lie between them. LogAr is a raw pointer that C++ does not release with the
    // actor, so the code that opens the archive must also close it and clear the pointer.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AStatLogFile)
};
VO_CLASS_SCHEMA(AStatLogFile)

#define VO_PROPERTIES_ATimeDemo(V, B, BOOLS)                          \
    V(Slot, FArchive*, FileAr, 1, 0, T)                               \
    V(Float, _, TimePassed, 1, 0, T) /* chosen */                     \
    V(Float, _, TimeDilation, 1, 0, T) /* chosen */                   \
    V(Float, _, StartTime, 1, 0, T) /* chosen */                      \
    V(Float, _, LastSecTime, 1, 0, T) /* chosen */                    \
    V(Float, _, LastCycleTime, 1, 0, T) /* chosen */                  \
    V(Float, _, LastFrameTime, 1, 0, T) /* chosen */                  \
    V(Float, _, SquareSum, 1, 0, T) /* chosen */                      \
    V(Int, _, FrameNum, 1, 0, T) /* chosen */                         \
    V(Int, _, FrameLastSecond, 1, 0, T) /* chosen */                  \
    V(Int, _, FrameLastCycle, 1, 0, T) /* chosen */                   \
    V(Int, _, CycleCount, 1, 0, T) /* chosen */                       \
    V(Int, _, QuitAfterCycles, 1, 0, T) /* chosen */                  \
    V(Str, _, CycleMessage, 1, 0, T) /* chosen */                     \
    V(Str, _, CycleResult, 1, 0, T) /* chosen */                      \
    V(Float, _, LastSec, 1, 0, T) /* chosen */                        \
    V(Float, _, MinFPS, 1, 0, T) /* chosen */                         \
    V(Float, _, MaxFPS, 1, 0, T) /* chosen */                         \
    V(Object, AInterpolationPoint, OldPoint, 1, 0, T) /* chosen */    \
    V(Object, AInterpolationPoint, NewPoint, 1, 0, T) /* chosen */    \
    V(Object, UConsole, Console, 1, 0, T) /* chosen */                \
    V(Object, UFont, TimeDemoFont, 1, 0, T) /* chosen */

class ATimeDemo : public AInfo
{
    // FileAr follows the same rule as LogAr in AStatLogFile, but the two classes are not related
    // beyond AInfo, so code for one cannot serve the other through a shared member.
    DECLARE_CLASS(ATimeDemo, AInfo)

public:
    // The times are Float and the frame and cycle counters are Int. Dividing two counters drops
    // the fraction, for example 7 / 2 gives 3, so convert one to Float first. A rate also needs a
    // time span that is not zero, which has to be tested before dividing.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATimeDemo)
};
VO_CLASS_SCHEMA(ATimeDemo)

VO_DECLARE_PLAIN_CLASS(AInternetInfo, AInfo)
