// Keypoints, lights and triggers.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

// Declares actor classes that carry data and add no hand-written methods. A list macro names the
// properties of a class, the class body hands that list to VO_DECLARE_PROPERTIES, and
// VO_CLASS_SCHEMA follows once the class is complete. The list receives V, B and BOOLS as
// parameters, so whoever expands it decides what an entry turns into, and the entries are written
// down once. A list has to be defined before the class body that uses it, and a base class before
// the classes derived from it.
#define VO_PROPERTIES_AKeypoint(V, B, BOOLS)

class AKeypoint : public AActor
{
    // The second argument repeats the base from the class head, so giving a class another parent
    // takes both edits.
    DECLARE_CLASS(AKeypoint, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AKeypoint)
};
VO_CLASS_SCHEMA(AKeypoint)

// Both interpolation points declare the same eight properties, each for itself; Prev and Next
// link points of the declaring class.
#define VO_INTERPOLATION_POINT_PROPERTIES(V, B, BOOLS, TPoint)                                                 \
    V(Int, _, Position, 1, 0, T)                                                                               \
    V(Float, _, RateModifier, 1, 0, T)                                                                         \
    V(Float, _, GameSpeedModifier, 1, 0, T)                                                                    \
    V(Float, _, FovModifier, 1, 0, T)                                                                          \
    BOOLS(B(bPointBit0, 0) /* chosen */                                                                        \
          B(bSkipPoint, 0))                                                                                    \
    V(Float, _, ScreenFlashScale, 1, 0, T)                                                                     \
    V(Struct, FVector, ScreenFlashFog, 1, 0, T)                                                                \
    V(Object, TPoint, Prev, 1, 0, T)                                                                           \
    V(Object, TPoint, Next, 1, 0, T)
#define VO_PROPERTIES_AInterpolationPoint(V, B, BOOLS)                                                         \
    VO_INTERPOLATION_POINT_PROPERTIES(V, B, BOOLS, AInterpolationPoint)

class AInterpolationPoint : public AKeypoint
{
    DECLARE_CLASS(AInterpolationPoint, AKeypoint)

public:
    // The list only forwards to the shared one, so a property added, removed or moved there
    // changes both interpolation classes together.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AInterpolationPoint)
};
VO_CLASS_SCHEMA(AInterpolationPoint)

#define VO_PROPERTIES_AZETH_InterpolationPoint(V, B, BOOLS)                                                    \
    VO_INTERPOLATION_POINT_PROPERTIES(V, B, BOOLS, AZETH_InterpolationPoint)

class AZETH_InterpolationPoint : public AKeypoint
{
    // The base is AKeypoint, not AInterpolationPoint: the two are siblings. A pointer to one
    // cannot refer to the other, although their members have the same names, so code meant for
    // both has to handle each type.
    DECLARE_CLASS(AZETH_InterpolationPoint, AKeypoint)

public:
    // With TPoint given as AZETH_InterpolationPoint, the shared entry V(Object, TPoint, Next, 1,
    // 0, T) becomes V(Object, AZETH_InterpolationPoint, Next, 1, 0, T), so a chain cannot mix the
    // two classes.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_InterpolationPoint)
};
VO_CLASS_SCHEMA(AZETH_InterpolationPoint)

#define VO_PROPERTIES_Alocationid(V, B, BOOLS)                    \
    V(Str, _, LocationName, 1, 0, T) /* chosen */                 \
    V(Float, _, Radius, 1, 0, T) /* chosen */                     \
    V(Object, Alocationid, NextLocation, 1, 0, T) /* chosen */

class Alocationid : public AKeypoint
{
    DECLARE_CLASS(Alocationid, AKeypoint)

public:
    // NextLocation refers to the class itself and forms a one-way chain. There is no link back, so
    // taking an entry out means walking from the start to find the one before it.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_Alocationid)
};
VO_CLASS_SCHEMA(Alocationid)

#define VO_PROPERTIES_ALight(V, B, BOOLS)

class ALight : public AActor
{
    DECLARE_CLASS(ALight, AActor)

public:
    // The list is empty but still has to exist: without its definition the name passed here would
    // be an unknown identifier instead of expanding to nothing.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ALight)
};
VO_CLASS_SCHEMA(ALight)

#define VO_PROPERTIES_ATriggerLight(V, B, BOOLS)           \
    V(Float, _, RampUpTime, 1, 0, T) /* chosen */          \
    V(Float, _, RampDownTime, 1, 0, T) /* chosen */        \
    V(Float, _, RemainOnTime, 1, 0, T) /* chosen */        \
    V(Byte, _, InitialBrightness, 1, 0, T) /* chosen */    \
    V(Float, _, Alpha, 1, 0, T) /* chosen */

class ATriggerLight : public ALight
{
    DECLARE_CLASS(ATriggerLight, ALight)

public:
    // InitialBrightness is a Byte and holds 0 to 255, while Alpha and the three times are Floats;
    // arithmetic that mixes them has to convert and clamp before writing a byte back.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATriggerLight)
};
VO_CLASS_SCHEMA(ATriggerLight)

#define VO_PROPERTIES_ATriggers(V, B, BOOLS)

class ATriggers : public AActor
{
    DECLARE_CLASS(ATriggers, AActor)

public:
    // Adds no properties of its own. ATrigger and ASpecialEvent each declare their own Message, so
    // it cannot be reached through an ATriggers pointer.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATriggers)
};
VO_CLASS_SCHEMA(ATriggers)

#define VO_PROPERTIES_ATrigger(V, B, BOOLS)                       \
    V(Byte, _, TriggerType, 1, 0, T) /* chosen */                 \
    V(Str, _, Message, 1, 0, T) /* chosen */                      \
    V(Str, _, InactiveMessage, 1, 0, T) /* chosen */              \
    V(Str, _, TriggeredOnMessage, 1, 0, T) /* chosen */           \
    V(Str, _, TriggeredOffMessage, 1, 0, T) /* chosen */          \
    V(Class, AActor, ClassProximityType, 1, 0, T) /* chosen */    \
    V(Float, _, RepeatTriggerTime, 1, 0, T) /* chosen */          \
    V(Float, _, ReTriggerDelay, 1, 0, T) /* chosen */             \
    V(Float, _, TriggerTime, 1, 0, T) /* chosen */                \
    V(Float, _, DamageThreshold, 1, 0, T) /* chosen */            \
    V(Object, AActor, TriggerActor, 1, 0, T) /* chosen */         \
    V(Object, APawn, TriggerActor2, 1, 0, T) /* chosen */

class ATrigger : public ATriggers
{
    DECLARE_CLASS(ATrigger, ATriggers)

public:
    // ClassProximityType refers to a class, bounded by AActor, and not to an actor in the level.
    // TriggerActor takes an actor of whatever kind, whereas TriggerActor2 is typed APawn and needs
    // a checked cast when filled from a plain actor.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ATrigger)
};
VO_CLASS_SCHEMA(ATrigger)

#define VO_PROPERTIES_ASpecialEvent(V, B, BOOLS)      \
    V(Float, _, Damage, 1, 0, T) /* chosen */         \
    V(Int, _, DamageType, 1, 0, T) /* chosen */       \
    V(Str, _, DamageString, 1, 0, T) /* chosen */     \
    V(Object, USound, Sound, 1, 0, T) /* chosen */    \
    V(Str, _, Message, 1, 0, T) /* chosen */

class ASpecialEvent : public ATriggers
{
    DECLARE_CLASS(ASpecialEvent, ATriggers)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ASpecialEvent)
};
VO_CLASS_SCHEMA(ASpecialEvent)
