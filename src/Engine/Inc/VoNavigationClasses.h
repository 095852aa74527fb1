// Navigation points and the markers that derive from them.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

// Declares the nodes of the navigation network and the specialised markers built on them, again as
// property lists expanded into class bodies. ANavigationPoint holds the links between nodes
// together with the working values of a route search, and the derived classes inherit both, so a
// lift, teleporter or player start can take part in a search like a plain node. Derived markers
// add references to the things they stand for, such as an item, a mover or a warp zone. Three
// further markers at the end need no list and are declared in one line each.
#define VO_PROPERTIES_ANavigationPoint(V, B, BOOLS)                           \
    V(Name, _, ownerTeam, 1, 0, T) /* chosen */                               \
    V(Int, _, upstreamPaths, 16, 0, T) /* chosen */                           \
    V(Int, _, Paths, 16, 0, T) /* chosen */                                   \
    V(Int, _, PrunedPaths, 16, 0, T) /* chosen */                             \
    V(Object, ANavigationPoint, VisNoReachPaths, 16, 0, T) /* chosen */       \
    V(Int, _, visitedWeight, 1, 0, T) /* chosen */                            \
    V(Object, ANavigationPoint, RouteCache, 1, 0, T) /* chosen */             \
    V(Int, _, bestPathWeight, 1, 0, T) /* chosen */                           \
    V(Object, ANavigationPoint, nextNavigationPoint, 1, 0, T) /* chosen */    \
    V(Object, ANavigationPoint, nextOrdered, 1, 0, T) /* chosen */            \
    V(Object, ANavigationPoint, prevOrdered, 1, 0, T) /* chosen */            \
    V(Object, ANavigationPoint, startPath, 1, 0, T) /* chosen */              \
    V(Object, ANavigationPoint, previousPath, 1, 0, T) /* chosen */           \
    V(Int, _, cost, 1, 0, T) /* chosen */                                     \
    V(Int, _, ExtraCost, 1, 0, T) /* chosen */                                \
    BOOLS(                                                                    \
        B(bOnlyForPlayers, 0)                                                 \
        B(bMarked, 0)                                                         \
        B(bNavBit2, 0) /* chosen */                                           \
        B(bHasSpecialCost, 0)                                                 \
    )

// A node of the level's navigation network. The route searches keep their state in the nodes
// themselves (Physics/Navigation/VoNavNetwork.h): costs, the open list's links, marks and the route.
class ANavigationPoint : public AActor
{
    // As the search values are members of the node, there is one set per node and not one per
    // search. A second search started before the first has been read out would overwrite its costs
    // and links.
    DECLARE_CLASS(ANavigationPoint, AActor)

public:
    // The four path arrays have 16 slots each, indices 0 to 15, so a seventeenth entry has no
    // place. Three of them hold integers, but VisNoReachPaths holds node references. nextOrdered
    // and prevOrdered link in both directions, which lets a node be unlinked without a walk, but
    // also means that it can sit in one ordered list at a time. nextNavigationPoint is a separate
    // one-way link and must not be reused for that ordering.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ANavigationPoint)
};
VO_CLASS_SCHEMA(ANavigationPoint)

#define VO_PROPERTIES_AInventorySpot(V, B, BOOLS) \
    V(Object, AInventory, markedItem, 1, 0, T)

class AInventorySpot : public ANavigationPoint
{
    DECLARE_CLASS(AInventorySpot, ANavigationPoint)

public:
    // A single reference, so one spot can mark one item at most.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AInventorySpot)
};
VO_CLASS_SCHEMA(AInventorySpot)

#define VO_PROPERTIES_ALiftCenter(V, B, BOOLS)                     \
    V(Name, _, LiftTag, 1, 0, T) /* chosen */                      \
    V(Object, AMover, MyLift, 1, 0, T) /* chosen */                \
    V(Name, _, LiftTrigger, 1, 0, T) /* chosen */                  \
    V(Object, AActor, RecommendedTrigger, 1, 0, T) /* chosen */    \
    V(Float, _, LastTriggerTime, 1, 0, T) /* chosen */             \
    V(Float, _, MaxZDiffAdd, 1, 0, T) /* chosen */                 \
    V(Float, _, MaxDist2D, 1, 0, T) /* chosen */                   \
    V(Struct, FVector, LiftOffset, 1, 0, T) /* chosen */

class ALiftCenter : public ANavigationPoint
{
    DECLARE_CLASS(ALiftCenter, ANavigationPoint)

public:
    // The first five properties, LiftTag to LastTriggerTime, are repeated in ALiftExit in the same
    // order. MaxZDiffAdd, MaxDist2D and LiftOffset exist only here.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ALiftCenter)
};
VO_CLASS_SCHEMA(ALiftCenter)

#define VO_PROPERTIES_ALiftExit(V, B, BOOLS)                       \
    V(Name, _, LiftTag, 1, 0, T) /* chosen */                      \
    V(Object, AMover, MyLift, 1, 0, T) /* chosen */                \
    V(Name, _, LiftTrigger, 1, 0, T) /* chosen */                  \
    V(Object, AActor, RecommendedTrigger, 1, 0, T) /* chosen */    \
    V(Float, _, LastTriggerTime, 1, 0, T) /* chosen */

class ALiftExit : public ANavigationPoint
{
    // Derives directly from ANavigationPoint and shares no lift base with ALiftCenter. MyLift and
    // the trigger fields are therefore separate members in each class, and a change to one list
    // has to be repeated in the other by hand.
    DECLARE_CLASS(ALiftExit, ANavigationPoint)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ALiftExit)
};
VO_CLASS_SCHEMA(ALiftExit)

#define VO_PROPERTIES_APlayerStart(V, B, BOOLS)     \
    V(Byte, _, TeamNumber, 1, 0, T) /* chosen */    \
    BOOLS(                                          \
        B(bEnabled, 0) /* chosen */                 \
        B(bSinglePlayerStart, 0) /* chosen */       \
        B(bAnyPortal, 0)                            \
    )

class APlayerStart : public ANavigationPoint
{
    DECLARE_CLASS(APlayerStart, ANavigationPoint)

public:
    // TeamNumber is a Byte, so it covers 0 to 255 and cannot hold -1 as a mark for no team;
    // storing -1 would read back as 255.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_APlayerStart)
};
VO_CLASS_SCHEMA(APlayerStart)

#define VO_PROPERTIES_AZETH_PlayerStart(V, B, BOOLS)              \
    V(Float, _, PauseBeforeBeamIn, 1, 0, T) /* chosen */          \
    V(Float, _, FadeUpTime, 1, 0, T) /* chosen */                 \
    V(Float, _, StartingDirector, 1, 0, T) /* chosen */           \
    V(Class, APlayerPawn, Player, 1, 0, T) /* a pawn class */     \
    V(Object, AActor, Weapons, 1, 0, T) /* chosen */              \
    V(Object, AActor, Items, 1, 0, T) /* chosen */                \
    V(Object, UMusic, OpeningSoundTrack, 1, 0, T) /* chosen */    \
    V(Float, _, AllowedEndLevels, 1, 0, T) /* chosen */           \
    V(Int, _, OpsPhase, 1, 0, T) /* chosen */                     \
    BOOLS(B(PlayerStartDialogBit, 0))

class AZETH_PlayerStart : public APlayerStart
{
    DECLARE_CLASS(AZETH_PlayerStart, APlayerStart)

public:
    // Player refers to a pawn class, not to a pawn in the level, while Weapons and Items are
    // single actor references despite their plural names. StartingDirector and AllowedEndLevels
    // are Floats: reading the bits of a stored 1.0 as an Int would give 1065353216, so the kind in
    // the list has to match the data.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_PlayerStart)
};
VO_CLASS_SCHEMA(AZETH_PlayerStart)

#define VO_PROPERTIES_ATeleporter(V, B, BOOLS)                  \
    V(Str, _, URL, 1, 0, T) /* chosen */                        \
    V(Str, _, ProductRequired, 1, 0, T) /* chosen */            \
    V(Struct, FVector, TargetVelocity, 1, 0, T) /* chosen */    \
    V(Object, AActor, TriggerActor, 1, 0, T) /* chosen */       \
    V(Object, APawn, TriggerActor2, 1, 0, T) /* chosen */

class ATeleporter : public ANavigationPoint
{
    DECLARE_CLASS(ATeleporter, ANavigationPoint)

public:
    // TriggerActor and TriggerActor2 are declared here again, as in AWarpZoneMarker. The two
    // classes share only ANavigationPoint, which has neither, so code using the pair needs the
    // exact class.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATeleporter)
};
VO_CLASS_SCHEMA(ATeleporter)

#define VO_PROPERTIES_AWarpZoneMarker(V, B, BOOLS)                    \
    V(Object, AWarpZoneInfo, markedWarpZone, 1, 0, T) /* chosen */    \
    V(Object, AActor, TriggerActor, 1, 0, T) /* chosen */             \
    V(Object, APawn, TriggerActor2, 1, 0, T) /* chosen */

class AWarpZoneMarker : public ANavigationPoint
{
    DECLARE_CLASS(AWarpZoneMarker, ANavigationPoint)

public:
    // markedWarpZone is typed AWarpZoneInfo, so the marker refers to the zone's actor and not to a
    // zone number.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AWarpZoneMarker)
};
VO_CLASS_SCHEMA(AWarpZoneMarker)

#define VO_PROPERTIES_AZETH_NavigationAssist(V, B, BOOLS)       \
    BOOLS(                                                      \
        B(bGuidePawns, 0)                                       \
    )                                                           \
    V(Float, _, MaxStepHeightOverride, 1, 0, T) /* chosen */

class AZETH_NavigationAssist : public ANavigationPoint
{
    DECLARE_CLASS(AZETH_NavigationAssist, ANavigationPoint)

public:
    // The flag group comes before the float here, unlike the other lists in this header, which put
    // their flags last. Entry order follows the script declaration, so do not rearrange it to
    // match the others.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_NavigationAssist)
};
VO_CLASS_SCHEMA(AZETH_NavigationAssist)

VO_DECLARE_PLAIN_CLASS(AButtonMarker, ANavigationPoint)
VO_DECLARE_PLAIN_CLASS(APathNode, ANavigationPoint)
VO_DECLARE_PLAIN_CLASS(ATriggerMarker, ANavigationPoint)
