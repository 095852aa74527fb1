// Zones: zone info, the level info and warp zones; the map summary.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoInfoClasses.h"

// Declares the script-visible state of zones, levels, warp zones and map summaries as macro lists,
// which the class bodies below turn into members. Each V entry gives kind, type, name, element
// count and flags, with _ as the type where the kind alone suffices. A count above 1 makes an
// array: Delay and Gain have six elements, while LensFlare, LensFlareOffset and LensFlareScale
// have twelve, so their indices end at 11. The entries follow the order of the script
// declarations, so a property has to be added, moved or removed on both sides together. ALevelInfo
// and AWarpZoneInfo extend the zone's list, while ULevelSummary stands apart under UObject.
#define VO_PROPERTIES_AZoneInfo(V, B, BOOLS)                     \
    V(Name, _, ZoneTag, 1, 0, T) /* chosen */                    \
    V(Struct, FVector, ZoneGravity, 1, 0, T)                     \
    V(Struct, FVector, ZoneVelocity, 1, 0, T)                    \
    V(Float, _, ZoneGroundFriction, 1, 0, T)                     \
    V(Float, _, ZoneFluidFriction, 1, 0, T)                      \
    V(Float, _, ZoneTerminalVelocity, 1, 0, T)                   \
    V(Name, _, ZonePlayerEvent, 1, 0, T) /* chosen */            \
    V(Int, _, ZonePlayerCount, 1, 0, T) /* chosen */             \
    V(Int, _, NumCarcasses, 1, 0, T) /* chosen */                \
    V(Int, _, DamagePerSec, 1, 0, T) /* chosen */                \
    V(Name, _, DamageType, 1, 0, T)                              \
    V(Str, _, DamageString, 1, 0, T) /* chosen */                \
    V(Str, _, ZoneName, 1, 0, T) /* chosen */                    \
    V(Object, Alocationid, locationid, 1, 0, T) /* chosen */     \
    V(Int, _, MaxCarcasses, 1, 0, T) /* chosen */                \
    V(Object, USound, EntrySound, 1, 0, T) /* chosen */          \
    V(Object, USound, ExitSound, 1, 0, T) /* chosen */           \
    V(Class, AActor, EntryActor, 1, 0, T) /* chosen */           \
    V(Class, AActor, ExitActor, 1, 0, T) /* chosen */            \
    V(Object, AZoneInfo, SkyZone, 1, 0, T) /* chosen */          \
    BOOLS(                                                       \
        B(bZoneIsWater, 0)                                       \
        B(bVolumetricFogZone, 0)                                 \
        B(bZoneBit2, 0) /* chosen */                             \
        B(bZoneBit3, 0) /* chosen */                             \
        B(bZoneBit4, 0) /* chosen */                             \
        B(bZonePain, 0)                                          \
        B(bZoneBit6, 0) /* chosen */                             \
        B(bZoneBit7, 0) /* chosen */                             \
        B(bZoneBit8, 0) /* chosen */                             \
        B(bZoneLaunch, 0)                                        \
    )                                                            \
    V(Byte, _, AmbientBrightness, 1, 0, T) /* chosen */          \
    V(Byte, _, AmbientHue, 1, 0, T) /* chosen */                 \
    V(Byte, _, AmbientSaturation, 1, 0, T) /* chosen */          \
    V(Struct, FColor, FogColor, 1, 0, T) /* chosen */            \
    V(Float, _, FogDistance, 1, 0, T) /* chosen */               \
    V(Object, UTexture, EnvironmentMap, 1, 0, T) /* chosen */    \
    V(Float, _, TexUPanSpeed, 1, 0, T) /* chosen */              \
    V(Float, _, TexVPanSpeed, 1, 0, T) /* chosen */              \
    V(Struct, FVector, ViewFlash, 1, 0, T) /* chosen */          \
    V(Struct, FVector, ViewFog, 1, 0, T) /* chosen */            \
    V(Float, _, SpeedOfSound, 1, 0, T) /* chosen */              \
    V(Byte, _, MasterGain, 1, 0, T) /* chosen */                 \
    V(Int, _, CutoffHz, 1, 0, T) /* chosen */                    \
    V(Byte, _, Delay, 6, 0, T) /* chosen */                      \
    V(Byte, _, Gain, 6, 0, T) /* chosen */                       \
    V(Object, UTexture, LensFlare, 12, 0, T) /* chosen */        \
    V(Float, _, LensFlareOffset, 12, 0, T) /* chosen */          \
    V(Float, _, LensFlareScale, 12, 0, T) /* chosen */           \
    V(Byte, _, MinLightCount, 1, 0, T) /* chosen */              \
    V(Byte, _, MaxLightCount, 1, 0, T) /* chosen */              \
    V(Int, _, MinLightingPolyCount, 1, 0, T) /* chosen */        \
    V(Int, _, MaxLightingPolyCount, 1, 0, T) /* chosen */        \
    V(Byte, _, ZoneRoomType, 1, 0, T) /* chosen */               \
    V(Float, _, ZoneRoomFactor, 1, 0, T) /* chosen */            \
    V(Float, _, DistanceFogging, 1, 0, T) /* chosen */           \
    V(Struct, FColor, DistanceFogColor, 1, 0, T) /* chosen */    \
    BOOLS(                                                       \
        B(bDistanceFog, 0) /* chosen */                          \
    )

// A zone's own properties, which level infos, warp zones and sky zones inherit. Code that holds an
// AZoneInfo pointer may therefore be looking at a whole level's ALevelInfo, and a property added
// here reaches all of those classes. SkyZone points to another object of this same type, which
// works because the list is expanded inside the class, where the name AZoneInfo is already
// declared.
class AZoneInfo : public AInfo
{
    // The second argument repeats the base named in the class head, and the two must change
    // together. The public label after it makes the properties public whatever access the macro
    // leaves in force.
    DECLARE_CLASS(AZoneInfo, AInfo)

public:
    // The list's name is passed without parentheses, so the preprocessor leaves it unexpanded
    // until the receiving macro supplies V, B and BOOLS. Remarks inside a list have to be block
    // comments: the backslashes join its lines before comments are removed, so a line comment
    // would swallow every entry after it. The last entry carries no backslash, so an entry
    // appended after it needs one added to the line before.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZoneInfo)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
};
// Stands after the closing brace, where AZoneInfo is a complete type, and before the classes
// derived from it. ListReplicatedProperties is declared by hand in the class and not by the
// macros, and the derived classes with bodies here declare none of their own, so calls on a level
// info or a warp zone arrive at the zone's version.
VO_CLASS_SCHEMA(AZoneInfo)

#define VO_PROPERTIES_ALevelInfo(V, B, BOOLS)                          \
    V(Float, _, TimeDilation, 1, 0, T)                                 \
    V(Float, _, TimeSeconds, 1, 0, T) /* chosen */                     \
    V(Int, _, Year, 1, 0, T) /* chosen */                              \
    V(Int, _, Month, 1, 0, T) /* chosen */                             \
    V(Int, _, Day, 1, 0, T) /* chosen */                               \
    V(Int, _, DayOfWeek, 1, 0, T) /* chosen */                         \
    V(Int, _, Hour, 1, 0, T) /* chosen */                              \
    V(Int, _, Minute, 1, 0, T) /* chosen */                            \
    V(Int, _, Second, 1, 0, T) /* chosen */                            \
    V(Int, _, Millisecond, 1, 0, T) /* chosen */                       \
    V(Str, _, Title, 1, 0, T) /* chosen */                             \
    V(Str, _, Author, 1, 0, T) /* chosen */                            \
    V(Str, _, IdealPlayerCount, 1, 0, T) /* chosen */                  \
    V(Int, _, RecommendedEnemies, 1, 0, T) /* chosen */                \
    V(Int, _, RecommendedTeammates, 1, 0, T) /* chosen */              \
    V(Str, _, LevelEnterText, 1, 0, T) /* chosen */                    \
    V(Str, _, LocalizedPkg, 1, 0, T) /* chosen */                      \
    V(Str, _, Pauser, 1, 0, T)                                         \
    BOOLS(                                                             \
        B(bLonePlayer, 0) /* chosen */                                 \
        B(bPlayBegun, 0)                                               \
        B(bTickPlayersOnly, 0)                                         \
        B(bFullDetail, 0)                                              \
        B(bDropDetail, 0)                                              \
        B(bStartup, 0)                                                 \
        B(bPlayBit6, 0) /* chosen */                                   \
        B(bForceLitMode, 0) /* chosen */                               \
    )                                                                  \
    V(Object, ULevelSummary, Summary, 1, 0, T) /* chosen */            \
    BOOLS(                                                             \
        B(bDetailBit0, 0) /* chosen */                                 \
        B(bDetailBit1, 0) /* chosen */                                 \
        B(bDetailBit2, 0) /* chosen */                                 \
        B(bHighDetailMode, 0) /* chosen */                             \
    )                                                                  \
    V(Int, _, UnHideFlag, 1, 0, T) /* chosen */                        \
    V(Object, UMusic, Song, 1, 0, T) /* chosen */                      \
    V(Byte, _, SongSection, 1, 0, T) /* chosen */                      \
    V(Byte, _, CdTrack, 1, 0, T) /* chosen */                          \
    V(Float, _, PlayerDoppler, 1, 0, T) /* chosen */                   \
    V(Float, _, Brightness, 1, 0, T) /* chosen */                      \
    V(Object, UTexture, Screenshot, 1, 0, T) /* chosen */              \
    V(Object, UTexture, DefaultTexture, 1, 0, T) /* chosen */          \
    V(Object, UTexture, BlackTexture, 1, 0, T) /* chosen */            \
    V(Int, _, HubStackLevel, 1, 0, T) /* chosen */                     \
    V(Byte, _, LevelAction, 1, 0, T) /* chosen */                      \
    V(Byte, _, NetMode, 1, 0, T)                                       \
    V(Str, _, ComputerName, 1, 0, T) /* chosen */                      \
    V(Str, _, EngineVersion, 1, 0, T) /* chosen */                     \
    V(Str, _, MinNetVersion, 1, 0, T) /* chosen */                     \
    V(Class, AGameInfo, DefaultGameType, 1, 0, T) /* chosen */         \
    V(Object, AGameInfo, Game, 1, 0, T)                                \
    V(Object, ANavigationPoint, NavigationPointList, 1, 0, T)          \
    V(Object, APawn, PawnList, 1, 0, T)                                \
    V(Str, _, DialogFile, 1, 0, T) /* chosen */                        \
    V(Object, AActor, Talker, 1, 0, T) /* chosen */                    \
    V(Object, AActor, Listener, 1, 0, T) /* chosen */                  \
    V(Name, _, CurrentLineType, 1, 0, T)                               \
    V(Int, _, CurrentLineIndex, 1, 0, T) /* chosen */                  \
    V(Int, _, CurrentLineFlags, 1, 0, T) /* chosen */                  \
    V(Object, APlayerPawn, Player, 1, 0, T)                            \
    V(Float, _, SmallestRadius, 1, 0, T) /* chosen */                  \
    V(Float, _, SmallestHeight, 1, 0, T) /* chosen */                  \
    V(Float, _, NormalRadius, 1, 0, T)                                 \
    V(Float, _, NormalHeight, 1, 0, T) /* chosen */                    \
    V(Float, _, LargestRadius, 1, 0, T)                                \
    V(Float, _, LargestHeight, 1, 0, T)                                \
    V(Int, _, MaxObjectives, 1, 0, T) /* chosen */                     \
    V(Byte, _, Objective_State, 16, 0, T) /* chosen */                 \
    V(Byte, _, Objective_bCritical, 16, 0, T) /* chosen */             \
    V(Str, _, Objective_Title, 16, 0, T) /* chosen */                  \
    V(Byte, _, DorvekMesh, 1, 0, T)                                    \
    V(Byte, _, SelkaMesh, 1, 0, T)                                     \
    V(Byte, _, GrunnMesh, 1, 0, T)                                     \
    BOOLS(                                                             \
        B(bClamberBit0, 0) /* chosen */                                \
        B(bClamberBit1, 0) /* chosen */                                \
        B(bClamberBit2, 0) /* chosen */                                \
        B(bNoClamber, 0) /* also the dialog's "only TTP" bit */        \
    )                                                                  \
    V(Str, _, BuildVersion, 1, 0, T) /* chosen */                      \
    V(Str, _, LevelName, 1, 0, T) /* chosen */                         \
    V(Object, AZETH_DialogInput, DialogInput, 1, 0, T) /* chosen */    \
    V(Float, _, DeltaTime, 1, 0, T) /* chosen */                       \
    V(Float, _, NoPauseTimeSeconds, 1, 0, T) /* chosen */              \
    V(Int, _, PreferredRebuildBalance, 1, 0, T) /* chosen */           \
    V(Int, _, LastBuildBSPOpt, 1, 0, T) /* chosen */                   \
    V(Int, _, LastBuildBSPBalance, 1, 0, T) /* chosen */               \
    V(Int, _, AmbientBus, 1, 0, T) /* chosen */                        \
    V(Str, _, NextURL, 1, 0, T) /* chosen */                           \
    V(Float, _, NextSwitchCountdown, 1, 0, T) /* chosen */             \
    V(Int, _, AIProfile, 8, 0, T) /* chosen */                         \
    V(Float, _, AvgAITime, 1, 0, T) /* chosen */

class ALevelInfo : public AZoneInfo
{
    // Holds only what a level adds to a zone; gravity, fog, ambient light and the rest come from
    // AZoneInfo. A new property must not reuse a zone property's name, since the level's member
    // would then hide the inherited one from code working through ALevelInfo, while code working
    // through AZoneInfo would still see the other.
    DECLARE_CLASS(ALevelInfo, AZoneInfo)

public:
    // The flags form three separate BOOLS groups, divided by the properties that stand between
    // them in declaration order. Numbered names count from zero within their group: bPlayBit6 is
    // the seventh entry of the first, after bLonePlayer to bStartup. Inserting a flag ahead of it
    // would shift its position and make the name wrong. The three Objective arrays have 16
    // elements each, so an index must stay within 0 to 15 whatever MaxObjectives holds. PawnList
    // and NavigationPointList have a count of 1: each is a single object pointer, not an array.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ALevelInfo)
};
// ULevelSummary, the type of the level's Summary property, is defined only further down, so up to
// this point the header can use it as a pointer type but cannot reach its members.
VO_CLASS_SCHEMA(ALevelInfo)

#define VO_PROPERTIES_AWarpZoneInfo(V, B, BOOLS)                      \
    V(Str, _, OtherSideURL, 1, 0, T) /* chosen */                     \
    V(Name, _, ThisTag, 1, 0, T) /* chosen */                         \
    V(Int, _, iWarpZone, 1, 0, T) /* chosen */                        \
    V(Struct, FCoords, WarpCoords, 1, 0, T) /* chosen */              \
    V(Object, AWarpZoneInfo, OtherSideActor, 1, 0, T) /* chosen */    \
    V(Object, UObject, OtherSideLevel, 1, 0, T) /* chosen */          \
    V(Str, _, Destinations, 8, 0, T) /* chosen */                     \
    V(Int, _, numDestinations, 1, 0, T) /* chosen */

class AWarpZoneInfo : public AZoneInfo
{
    // Derives from AZoneInfo directly, not from ALevelInfo, so a warp zone has the zone properties
    // but none of the level's, such as TimeDilation or PawnList.
    DECLARE_CLASS(AWarpZoneInfo, AZoneInfo)

public:
    // Destinations has eight elements and numDestinations is a separate integer that nothing here
    // ties to that size, so a loop over the array must stop at index 7 even if the count is
    // larger. OtherSideActor is typed as another warp zone, but OtherSideLevel is a plain UObject,
    // so using it as a level takes a cast.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AWarpZoneInfo)
};
// ASkyZoneInfo, declared next, adds no property list of its own, which is why one macro line
// replaces the list, class body and schema line used for the other classes.
VO_CLASS_SCHEMA(AWarpZoneInfo)

VO_DECLARE_PLAIN_CLASS(ASkyZoneInfo, AZoneInfo)

#define VO_PROPERTIES_ULevelSummary(V, B, BOOLS) \
    V(Str, _, Title, 1, 0, T)                   \
    V(Str, _, Author, 1, 0, T)                  \
    V(Str, _, IdealPlayerCount, 1, 0, T)        \
    V(Int, _, RecommendedEnemies, 1, 0, T)      \
    V(Int, _, RecommendedTeammates, 1, 0, T)    \
    V(Str, _, LevelEnterText, 1, 0, T)

class ULevelSummary : public UObject
{
    // Based on UObject rather than on a zone or actor class, so a summary has no zone properties
    // and can describe a map without being one of its actors.
    DECLARE_CLASS(ULevelSummary, UObject)

public:
    // The six entries repeat the run from Title to LevelEnterText in ALevelInfo, with the same
    // names, kinds and order. They are separate storage: writing a level's Title leaves the Title
    // of the object its Summary points to unchanged. A change to one of these fields should be
    // weighed for both lists.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ULevelSummary)
};
// The schema line names the class only, so the class name here, in DECLARE_CLASS and in the name
// of the property list have to be renamed together.
VO_CLASS_SCHEMA(ULevelSummary)
