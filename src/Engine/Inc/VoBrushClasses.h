// Brushes and movers.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

#define VO_PROPERTIES_ABrush(V, B, BOOLS)                        \
    V(Byte, _, CsgOper, 1, 0, T) /* chosen */                    \
    V(Object, UObject, UnusedLightMesh, 1, 0, T) /* chosen */    \
    V(Struct, FVector, PostPivot, 1, 0, T) /* chosen */          \
    V(Struct, FScale, MainScale, 1, 0, T) /* chosen */           \
    V(Struct, FScale, PostScale, 1, 0, T) /* chosen */           \
    V(Struct, FScale, TempScale, 1, 0, T) /* chosen */           \
    V(Struct, FColor, BrushColor, 1, 0, T) /* chosen */          \
    V(Int, _, PolyFlags, 1, 0, T) /* chosen */

class ABrush : public AActor
{
    DECLARE_CLASS(ABrush, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ABrush)

    // A brush's frames carry its pivot and its two scales besides location and rotation:
    // world to brush pivots, scales by MainScale, turns back, then scales by PostScale.
    FCoords WorldToLocalCoords() override;
    FCoords LocalToWorldCoords() override;

    // Takes Other's Location, Rotation, PrePivot and both scales (not PostPivot, not
    // TempScale), then rebuilds its own brush model's bounds. Both must have brush models.
    virtual void CopyBrushPlacement(ABrush* Other);
    // Back at the origin: no turn, no pivot, unit scales. The brush must have a model.
    virtual void ResetBrushPlacement();
};
VO_CLASS_SCHEMA(ABrush)

#define VO_PROPERTIES_AMover(V, B, BOOLS)                          \
    V(Byte, _, MoverEncroachType, 1, 0, T) /* chosen */            \
    V(Byte, _, MoverGlideType, 1, 0, T) /* chosen */               \
    V(Byte, _, BumpType, 1, 0, T) /* chosen */                     \
    V(Byte, _, KeyNum, 1, 0, T) /* chosen */                       \
    V(Byte, _, PrevKeyNum, 1, 0, T) /* chosen */                   \
    V(Byte, _, NumKeys, 1, 0, T) /* chosen */                      \
    V(Byte, _, WorldRaytraceKey, 1, 0, T) /* chosen */             \
    V(Byte, _, BrushRaytraceKey, 1, 0, T) /* chosen */             \
    V(Float, _, MoveTime, 1, 0, T) /* chosen */                    \
    V(Float, _, StayOpenTime, 1, 0, T) /* chosen */                \
    V(Float, _, OtherTime, 1, 0, T) /* chosen */                   \
    V(Int, _, EncroachDamage, 1, 0, T) /* chosen */                \
    BOOLS(                                                         \
        B(bMoverBit0, 0) /* chosen */                              \
        B(bMoverBit1, 0) /* chosen */                              \
        B(bMoverBit2, 0) /* chosen */                              \
        B(bPlayerOnlyDoor, 0)                                      \
        B(bDynamicLightMover, 0)                                   \
    )                                                              \
    V(Name, _, PlayerBumpEvent, 1, 0, T) /* chosen */              \
    V(Name, _, BumpEvent, 1, 0, T) /* chosen */                    \
    V(Object, AActor, SavedTrigger, 1, 0, T) /* chosen */          \
    V(Float, _, DamageThreshold, 1, 0, T) /* chosen */             \
    V(Int, _, numTriggerEvents, 1, 0, T) /* chosen */              \
    V(Object, AMover, Leader, 1, 0, T) /* chosen */                \
    V(Object, AMover, Follower, 1, 0, T) /* chosen */              \
    V(Name, _, ReturnGroup, 1, 0, T) /* chosen */                  \
    V(Object, USound, OpeningSound, 1, 0, T) /* chosen */          \
    V(Object, USound, OpenedSound, 1, 0, T) /* chosen */           \
    V(Object, USound, ClosingSound, 1, 0, T) /* chosen */          \
    V(Object, USound, ClosedSound, 1, 0, T) /* chosen */           \
    V(Object, USound, MoveAmbientSound, 1, 0, T) /* chosen */      \
    V(Struct, FVector, KeyPos, 8, 0, T) /* chosen */               \
    V(Struct, FRotator, KeyRot, 8, 0, T) /* chosen */              \
    V(Struct, FVector, BasePos, 1, 0, T) /* chosen */              \
    V(Struct, FVector, OldPos, 1, 0, T) /* chosen */               \
    V(Struct, FVector, OldPrePivot, 1, 0, T) /* chosen */          \
    V(Struct, FVector, SavedPos, 1, 0, T) /* chosen */             \
    V(Struct, FRotator, BaseRot, 1, 0, T) /* chosen */             \
    V(Struct, FRotator, OldRot, 1, 0, T) /* chosen */              \
    V(Struct, FRotator, SavedRot, 1, 0, T) /* chosen */            \
    V(Object, ANavigationPoint, myMarker, 1, 0, T)                 \
    V(Object, AActor, TriggerActor, 1, 0, T) /* chosen */          \
    V(Object, APawn, TriggerActor2, 1, 0, T) /* chosen */          \
    V(Object, APawn, WaitingPawn, 1, 0, T) /* chosen */            \
    V(Object, AActor, RecommendedTrigger, 1, 0, T) /* chosen */    \
    V(Struct, FVector, SimOldPos, 1, 0, T) /* chosen */            \
    V(Int, _, SimOldRotPitch, 1, 0, T) /* chosen */                \
    V(Int, _, SimOldRotYaw, 1, 0, T) /* chosen */                  \
    V(Int, _, SimOldRotRoll, 1, 0, T) /* chosen */                 \
    V(Struct, FVector, SimInterpolate, 1, 0, T) /* chosen */       \
    V(Struct, FVector, RealPosition, 1, 0, T) /* chosen */         \
    V(Struct, FRotator, RealRotation, 1, 0, T) /* chosen */        \
    V(Int, _, ClientUpdate, 1, 0, T) /* chosen */                  \
    V(Float, _, RampTime, 1, 0, T) /* chosen */                    \
    V(Float, _, RampDownTime, 1, 0, T) /* chosen */                \
    V(Float, _, LowRampPitch, 1, 0, T) /* chosen */                \
    V(Float, _, LowRampVolume, 1, 0, T) /* chosen */               \
    V(Int, _, RampPhase, 1, 0, T) /* chosen */                     \
    V(Float, _, startSoundVolume, 1, 0, T) /* chosen */            \
    V(Float, _, startSoundPitch, 1, 0, T) /* chosen */             \
    V(Float, _, frameRate, 1, 0, T) /* chosen */                   \
    V(Float, _, DelayTime, 1, 0, T) /* chosen */                   \
    V(Struct, FVector, PushVector, 1, 0, T) /* chosen */

class AMover : public ABrush
{
    DECLARE_CLASS(AMover, ABrush)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AMover)

    // The key operations (Physics/Movers/VoMover.cpp). Every key byte above 7 counts as key 7.
    // After loading, SavedPos and SavedRot hold a pair no placed mover has, so that the
    // tracker inserts the mover anew; each polygon's iSurfLink is its index in the list.
    void PostLoad() override;
    // An edit: the base follows from where the mover stands, and it is placed at its key.
    void PostEditChange() override;
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
    // The editor moved the mover: at key 0 the base moves, at another key that key does.
    void EditorMoved() override;
    void ClearSavedKeyState() override;
    // Back to the current key, rehashed, and re-inserted by the tracker.
    void ReturnToCurrentKey() override;
    void RememberBasePosition() override;
    // To the key of the level's raytracing passes, handed to the tracker; WorldRaytraceKey
    // 255 only takes the mover's polygons out of the level.
    virtual void MoveToWorldRaytraceKey();
    virtual void MoveToBrushRaytraceKey();

private:
    // Stands at the key (its base plus the key's offsets), rehashed when it collides.
    void PlaceAtKey(int32_t Key);
    // The tracker, when the level has one, re-inserts the mover.
    void UpdateTrackedBrush();
};
VO_CLASS_SCHEMA(AMover)
