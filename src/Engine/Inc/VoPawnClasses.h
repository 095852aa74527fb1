// Pawns: creatures and characters, players and the game's own pawns.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

#define VO_PROPERTIES_APawn(V, B, BOOLS)                                  \
    BOOLS(                                                                \
        B(bBehindView, 0)                                                 \
        B(bIsPlayer, 0)                                                   \
        B(bPawnStateBit2, 0) /* chosen */                                 \
        B(bPawnStateBit3, 0) /* chosen */                                 \
        B(bCautiousWalk, 0)                                               \
        B(bOnSteepSlope, 0)                                               \
    )                                                                     \
    VO_PROBEWAND_TEXTS(V)                                                 \
    V(Float, _, ColdBreath, 1, 0, T) /* chosen */                         \
    V(Object, AActor, MovementConstraintActor, 1, 0, T) /* chosen */      \
    V(Name, _, MovementConstraintActorTag, 1, 0, T) /* chosen */          \
    V(Float, _, ExpressionData, 1, 0, T) /* chosen */                     \
    V(Byte, _, FacialExpression, 1, 0, T)                                 \
    V(Object, AActor, HeadTarget, 1, 0, T) /* chosen */                   \
    V(Struct, FRotator, HeadRotator, 1, 0, T) /* chosen */                \
    V(Struct, FRotator, TalkRotator, 1, 0, T) /* chosen */                \
    V(Struct, FVector, HeadPosition, 1, 0, T) /* chosen */                \
    V(Float, _, TalkFrame, 1, 0, T) /* chosen */                          \
    V(Float, _, TalkTimer, 1, 0, T) /* chosen */                          \
    V(Float, _, EyeFrame, 1, 0, T) /* chosen */                           \
    V(Float, _, EyeTimer, 1, 0, T) /* chosen */                           \
    V(Float, _, BrowFrame, 1, 0, T) /* chosen */                          \
    V(Float, _, BrowTimer, 1, 0, T) /* chosen */                          \
    V(Float, _, HeadTargetTimer, 1, 0, T) /* chosen */                    \
    V(Float, _, FacialTimer, 1, 0, T) /* chosen */                        \
    V(Name, _, PhonemeTag, 1, 0, T) /* chosen */                          \
    V(Name, _, EyesTag, 1, 0, T) /* chosen */                             \
    V(Name, _, EyebrowsTag, 1, 0, T) /* chosen */                         \
    V(Name, _, MouthTag, 1, 0, T) /* chosen */                            \
    V(Float, _, ValEnemyListTime, 1, 0, T) /* chosen */                   \
    V(Float, _, ScanActorsTime, 1, 0, T) /* chosen */                     \
    V(Float, _, peripCosFOV, 1, 0, T) /* chosen */                        \
    V(Float, _, CosFOV, 1, 0, T) /* chosen */                             \
    V(Float, _, runningCosFOV, 1, 0, T) /* chosen */                      \
    V(Name, _, Orders, 1, 0, T) /* chosen */                              \
    V(Name, _, OrderTag, 1, 0, T) /* chosen */                            \
    V(Name, _, AlarmPointTag, 1, 0, T) /* chosen */                       \
    BOOLS(                                                                \
        B(bOutsideConstraint, 0)                                          \
        B(bPawnBit1, 0) /* chosen */                                      \
        B(bCanStrafe, 0)                                                  \
        B(bPawnBit3, 0) /* chosen */                                      \
        B(bSpeedReduced, 0)                                               \
        B(bCanJump, 0)                                                    \
        B(bCanWalk, 0)                                                    \
        B(bCanSwim, 0)                                                    \
        B(bCanFly, 0)                                                     \
        B(bCanOpenDoors, 0)                                               \
        B(bCanUseSpecialPaths, 0)                                         \
        B(bPawnBit11, 0) /* chosen */                                     \
        B(bSightAlternate, 0)                                             \
        B(bWallBlockedMove, 0)                                            \
        B(bChaseUnreachable, 0)                                           \
        B(bBackAwayFromLedges, 0)                                         \
        B(bAbortMoveAtLedge, 0)                                           \
        B(bAdjustJumped, 0)                                               \
        B(bSpecialPending, 0)                                             \
        B(bPawnBit19, 0) /* chosen */                                     \
        B(bPawnBit20, 0) /* chosen */                                     \
        B(bPawnBit21, 0) /* chosen */                                     \
        B(bPawnBit22, 0) /* chosen */                                     \
        B(bPawnBit23, 0) /* chosen */                                     \
        B(bUseAlterDestination, 0)                                        \
    )                                                                     \
    V(Float, _, SightCounter, 1, 0, T) /* chosen */                       \
    V(Float, _, PainTime, 1, 0, T) /* chosen */                           \
    V(Float, _, SpeechTime, 1, 0, T) /* chosen */                         \
    V(Float, _, AvgPhysicsTime, 1, 0, T)                                  \
    V(Struct, FPointRegion, FootRegion, 1, 0, T)                          \
    V(Struct, FPointRegion, HeadRegion, 1, 0, T)                          \
    V(Float, _, MoveTimer, 1, 0, T)                                       \
    V(Object, AActor, MoveTarget, 1, 0, T)                                \
    V(Object, AActor, FaceTarget, 1, 0, T)                                \
    V(Struct, FVector, Destination, 1, 0, T)                              \
    V(Struct, FVector, Focus, 1, 0, T)                                    \
    V(Float, _, DesiredSpeed, 1, 0, T)                                    \
    V(Float, _, MaxDesiredSpeed, 1, 0, T)                                 \
    V(Float, _, MeleeRange, 1, 0, T)                                      \
    V(Float, _, GroundSpeed, 1, 0, T)                                     \
    V(Float, _, WaterSpeed, 1, 0, T)                                      \
    V(Float, _, AirSpeed, 1, 0, T)                                        \
    V(Float, _, AccelRate, 1, 0, T)                                       \
    V(Float, _, JumpZ, 1, 0, T)                                           \
    V(Float, _, MaxStepHeight, 1, 0, T) /* chosen */                      \
    V(Float, _, AirControl, 1, 0, T) /* chosen */                         \
    V(Float, _, MinHitWall, 1, 0, T) /* chosen */                         \
    V(Byte, _, Visibility, 1, 0, T)                                       \
    V(Float, _, Alertness, 1, 0, T) /* chosen */                          \
    V(Float, _, Stimulus, 1, 0, T)                                        \
    V(Float, _, SightRadius, 1, 0, T)                                     \
    V(Float, _, PeripheralVision, 1, 0, T)                                \
    V(Float, _, HearingThreshold, 1, 0, T) /* chosen */                   \
    V(Struct, FVector, LastSeenPos, 1, 0, T)                              \
    V(Struct, FVector, LastSeeingPos, 1, 0, T)                            \
    V(Float, _, LastSeenTime, 1, 0, T) /* chosen */                       \
    V(Object, APawn, Enemy, 1, 0, T)                                      \
    V(Object, AActor, Weapon, 1, 0, T)                                    \
    V(Object, AActor, PendingWeapon, 1, 0, T) /* chosen */                \
    V(Object, AActor, SelectedItem, 1, 0, T) /* chosen */                 \
    V(Struct, FRotator, ViewRotation, 1, 0, T)                            \
    V(Float, _, WalkBob, 1, 0, T) /* chosen */                            \
    V(Float, _, BaseEyeHeight, 1, 0, T)                                   \
    V(Float, _, EyeHeight, 1, 0, T) /* chosen */                          \
    V(Struct, FVector, Floor, 1, 0, T)                                    \
    V(Float, _, SplashTime, 1, 0, T) /* chosen */                         \
    V(Float, _, OrthoZoom, 1, 0, T) /* chosen */                          \
    V(Float, _, FovAngle, 1, 0, T) /* chosen */                           \
    V(Int, _, DieCount, 1, 0, T) /* chosen */                             \
    V(Int, _, ItemCount, 1, 0, T) /* chosen */                            \
    V(Int, _, KillCount, 1, 0, T) /* chosen */                            \
    V(Int, _, SecretCount, 1, 0, T) /* chosen */                          \
    V(Int, _, Spree, 1, 0, T) /* chosen */                                \
    V(Int, _, Health, 1, 0, T)                                            \
    V(Str, _, SelectionMesh, 1, 0, T)                                     \
    V(Str, _, SpecialMesh, 1, 0, T)                                       \
    V(Name, _, ReducedDamageType, 1, 0, T)                                \
    V(Float, _, ReducedDamagePct, 1, 0, T) /* chosen */                   \
    V(Float, _, DropWhenKilled, 1, 0, T) /* chosen */                     \
    V(Float, _, UnderWaterTime, 1, 0, T) /* chosen */                     \
    V(Byte, _, AttitudeToPlayer, 1, 0, T) /* chosen */                    \
    V(Byte, _, Intelligence, 1, 0, T) /* chosen */                        \
    V(Float, _, Skill, 1, 0, T)                                           \
    V(Object, AActor, SpecialGoal, 1, 0, T)                               \
    V(Float, _, SpecialPause, 1, 0, T) /* chosen */                       \
    V(Float, _, noise1spot, 1, 0, T) /* chosen */                         \
    V(Float, _, noise1time, 1, 0, T) /* chosen */                         \
    V(Float, _, noise1other, 1, 0, T) /* chosen */                        \
    V(Float, _, noise1loudness, 1, 0, T) /* chosen */                     \
    V(Float, _, noise2spot, 1, 0, T) /* chosen */                         \
    V(Float, _, noise2time, 1, 0, T) /* chosen */                         \
    V(Float, _, noise2other, 1, 0, T) /* chosen */                        \
    V(Float, _, noise2loudness, 1, 0, T) /* chosen */                     \
    V(Object, USound, LastPainSound, 1, 0, T) /* chosen */                \
    V(Object, APawn, nextPawn, 1, 0, T)                                   \
    V(Object, USound, HitSound1, 1, 0, T) /* chosen */                    \
    V(Object, USound, HitSound2, 1, 0, T) /* chosen */                    \
    V(Float, _, Land, 1, 0, T) /* chosen */                               \
    V(Float, _, Die, 1, 0, T) /* chosen */                                \
    V(Float, _, WaterStep, 1, 0, T) /* chosen */                          \
    V(Byte, _, bZoom, 1, 0, T)                                            \
    V(Byte, _, bRun, 1, 0, T)                                             \
    V(Byte, _, bLook, 1, 0, T)                                            \
    V(Byte, _, bDuck, 1, 0, T)                                            \
    V(Byte, _, bSnapLevel, 1, 0, T)                                       \
    V(Byte, _, bStrafe, 1, 0, T)                                          \
    V(Byte, _, bFire, 1, 0, T)                                            \
    V(Byte, _, bAltFire, 1, 0, T)                                         \
    V(Byte, _, bFreeLook, 1, 0, T)                                        \
    V(Byte, _, bExtra0, 1, 0, T)                                          \
    V(Byte, _, bExtra1, 1, 0, T)                                          \
    V(Byte, _, bExtra2, 1, 0, T)                                          \
    V(Byte, _, bExtra3, 1, 0, T)                                          \
    V(Float, _, CombatStyle, 1, 0, T) /* chosen */                        \
    V(Float, _, home, 1, 0, T) /* chosen */                               \
    V(Name, _, NextState, 1, 0, T) /* chosen */                           \
    V(Name, _, NextLabel, 1, 0, T) /* chosen */                           \
    V(Float, _, SoundDampening, 1, 0, T) /* chosen */                     \
    V(Float, _, DamageScaling, 1, 0, T) /* chosen */                      \
    V(Name, _, AlarmTag, 1, 0, T) /* chosen */                            \
    V(Name, _, SharedAlarmTag, 1, 0, T) /* chosen */                      \
    V(Float, _, carriedDecoration, 1, 0, T) /* chosen */                  \
    V(Name, _, PlayerReStartState, 1, 0, T) /* chosen */                  \
    V(Str, _, MenuName, 1, 0, T)                                          \
    V(Str, _, NameArticle, 1, 0, T)                                       \
    V(Float, _, VoicePitch, 1, 0, T) /* chosen */                         \
    V(Str, _, VoiceType, 1, 0, T)                                         \
    V(Float, _, OldMessageTime, 1, 0, T) /* chosen */                     \
    V(Object, ANavigationPoint, RouteCache, 16, 0, T)                     \
    V(Class, AActor, PlayerReplicationInfoClass, 1, 0, T) /* chosen */    \
    V(Object, APlayerReplicationInfo, PlayerReplicationInfo, 1, 0, T)     \
    V(Float, _, Shadow, 1, 0, T) /* chosen */

class APawn : public AActor
{
    DECLARE_CLASS(APawn, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_APawn)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
    // A walking player's priority grows with how far its last sent copy has strayed from where
    // it is now, in seconds of running (Physics/AI/VoPawnNetPriority.cpp).
    float ComputeNetPriority(uint8_t* Sent, float Time, float Lag) override;

    // Physics (Physics/Modes/VoPhysicsPawnDispatch.cpp): the mode's routine, the turn, the move
    // timer, the average step and one pending touch.
    void PerformPhysics(float DeltaTime) override;
    // Yaw and pitch toward DesiredRotation (not for players), and the roll of a banking turn;
    // VelocityBefore is Velocity as it was before this tick's routine (Physics/Modes/VoPhysicsPawnRotation.cpp).
    void UpdateRotation(float DeltaTime, const FVector& VelocityBefore);
    // Turns toward DesiredRotation at RotationRate as the rotation flags say.
    void RotateTowardDesired(float DeltaTime);
    void PhysicsWalking(float DeltaTime, int32_t Iterations);
    void PhysicsSwimming(float DeltaTime, int32_t Iterations);
    void PhysicsFlying(float DeltaTime, int32_t Iterations);
    void PhysicsSurfaceWalking(float DeltaTime, int32_t Iterations);
    // A surface within MaxStepHeight to cling to, down first, then along -Y, +Y, -X and +X: true
    // and Floor its normal, or the pawn falls for RemainingTime (Physics/Modes/VoPhysicsSurfaceWalking.cpp).
    UBOOL FindSurface(const FVector& FromLocation, float DeltaTime, float RemainingTime, int32_t Iterations);
    void PhysicsFrictionlessFlying(float DeltaTime, int32_t Iterations);
    void PhysicsRunAlongFacing(float DeltaTime, int32_t Iterations);
    void PhysicsSwimToDestination(float DeltaTime, int32_t Iterations);

    // Movement primitives (Physics/Modes/VoPawnVelocity.cpp, VoPhysicsWalls.cpp, VoPawnWater.cpp).
    // Velocity from Acceleration: braking, steering, fluid friction, buoyancy, the speed limit.
    void ComputeVelocity(FVector AccelDir, float DeltaTime, float MaxSpeed, float Friction, int32_t Fluid,
                         int32_t Brake, int32_t Buoyant);
    // A move by Delta from MaxStepHeight higher, then down again along GravDir.
    void ClimbStep(const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit);
    // Back to the surface a move went under, then swimming for the time left.
    void EnterWater(const FVector& VelocityBefore, float DeltaTime, float RemainingTime, int32_t Iterations);
    // Dry becomes the point next to the water surface between the two.
    void FindWaterSurface(FVector& Wet, FVector& Dry);
    // One swimming move; true when it ended at a wall the pawn faces.
    UBOOL MoveWhileSwimming(FVector& Delta, FCollisionHit& Hit);
    FVector GetCollisionExtent() const;

    // Reachability (Physics/VoReach*.cpp): test moves toward a point or an actor, the pawn put
    // back afterwards. A test answers with the reach flags (EReachFlags) of the movement it
    // used, 0 when out of reach; a single step with EReachStep.
    // The reach flags the pawn's abilities allow: a link is usable when its flags are all in it.
    int32_t ReachMask() const;
    int32_t FlyStep(FVector& Delta, AActor* Goal, float MinDist, int32_t bAdjust);
    int32_t SwimStep(FVector& Delta, AActor* Goal, float MinDist, int32_t bAdjust);
    int32_t WalkStep(FVector& Delta, FCollisionHit& Hit, AActor* Goal, float MinDist, int32_t bAdjust);
    // Free flight from here at Vel; Landing is where it came down, Location when it did not.
    void PredictLanding(FVector& Vel, FVector& Landing, int32_t bStay);
    int32_t TestJump(FVector Dest, FVector& JumpVel, FVector& Landing, int32_t bStay);
    int32_t TestHighStep(FVector Dir);
    int32_t TestFlyReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal);
    int32_t TestSwimReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal);
    int32_t TestWalkReach(FVector Dest, float ReachRadius, int32_t ReachFlags, AActor* Goal);
    int32_t TestReach(FVector Dest, float ReachRadius, AActor* Goal);
    int32_t PointReachable(FVector Dest, int32_t bKnowVisible);
    int32_t ActorReachable(AActor* Goal, int32_t bKnowVisible);
    // Route search: whether a usable link leaves Node for Goal, with no mover in the way that
    // the pawn may not pass.
    int32_t HasUsableLinkTo(ANavigationPoint* Node, AActor* Goal);

    // Steering of script moves (Physics/AI/VoAiSteering.cpp): Acceleration toward Dest, true once
    // arrived or given up; DesiredRotation toward FocalPoint, true once the yaw is near it; the
    // time a move of MoveSize units may take.
    UBOOL SteerToward(const FVector& Dest);
    UBOOL FaceToward(const FVector& FocalPoint);
    void SetMoveTimer(float MoveSize);
    void EventAlterDestination();
    // The way around whatever blocks the way to Destination: a new Destination or a jump
    // (Physics/AI/VoAiWallAdjust.cpp).
    UBOOL PickWallAdjust();
    // JumpVel.Z is the jump's starting vertical speed; on return X and Y are the horizontal
    // velocity that lands at Dest (Physics/AI/VoAiJump.cpp).
    void ComputeJumpVelocity(const FVector& Dest, FVector& JumpVel) const;
    // Sight (Physics/AI/VoPawnSight.cpp): whether the pawn sees Other from its eyes; with
    // bSightRules, an Other that is not the Enemy must also lie within SightRadius and the field
    // of view, which sets Stimulus.
    UBOOL LineOfSightTo(AActor* Other, UBOOL bSightRules);

    // Route search over the level's navigation network (Physics/VoRoute*.cpp). A search leaves
    // the route in RouteCache and its first node in First, and the pawn where it stood; nodes
    // carry the search's state, valid until the next search or reset.
    void ResetNavigationPoint(ANavigationPoint* Node);
    void ResetAllNavigationPoints();
    // A cost-ordered search back from EndNode along the links into each node, to the first
    // marked node (Found); 0 when none is met within the limits.
    int32_t BreadthPathSearch(ANavigationPoint* EndNode, ANavigationPoint*& Found, int32_t bQuick, int32_t Mask);
    // Node and the chain of its previousPath, 16 entries, None after the chain's end.
    void FillRouteCache(ANavigationPoint* Node);
    int32_t FindPathToPoint(FVector Dest, int32_t bQuick, AActor*& First, int32_t bReset);
    int32_t FindPathToActor(AActor* Goal, int32_t bQuick, AActor*& First, int32_t bReset);
    // A cost-ordered search forward from Anchor for the item best worth its way; the weight.
    float BestInventorySearch(ANavigationPoint* Anchor, ANavigationPoint*& First, int32_t Mask, float BestWeight,
                              int32_t bCountRespawning);
    float FindBestInventory(AActor*& First, int32_t bReset, float BestWeight, int32_t bCountRespawning);
    // Marks Node and every node its usable links lead to; how many were newly marked.
    int32_t MarkReachableNodes(ANavigationPoint* Node, int32_t Mask);
    int32_t PickRandomDestination(ANavigationPoint*& Node);
    // What a node that wants special handling sends the pawn to instead (None: nowhere).
    void HandleSpecialNode(AActor*& Path);
};
VO_CLASS_SCHEMA(APawn)

#define VO_PROPERTIES_APlayerPawn(V, B, BOOLS)                                    \
    V(Object, UPlayer, Player, 1, 0, T)                                           \
    V(Str, _, Password, 1, 0, T)                                                  \
    V(Float, _, DodgeClickTimer, 1, 0, T) /* chosen */                            \
    V(Float, _, DodgeClickTime, 1, 0, T) /* chosen */                             \
    V(Float, _, Bob, 1, 0, T) /* chosen */                                        \
    V(Float, _, LandBob, 1, 0, T) /* chosen */                                    \
    V(Float, _, AppliedBob, 1, 0, T) /* chosen */                                 \
    V(Float, _, bobtime, 1, 0, T) /* chosen */                                    \
    V(Int, _, ShowFlags, 1, 0, T)                                                 \
    V(Int, _, RendMap, 1, 0, T)                                                   \
    V(Float, _, Misc1, 1, 0, T) /* chosen */                                      \
    V(Float, _, Misc2, 1, 0, T) /* chosen */                                      \
    V(Object, AActor, ViewTarget, 1, 0, T)                                        \
    V(Struct, FVector, FlashScale, 1, 0, T) /* chosen */                          \
    V(Struct, FVector, FlashFog, 1, 0, T) /* chosen */                            \
    V(Object, AHUD, myHUD, 1, 0, T)                                               \
    V(Float, _, Scoring, 1, 0, T) /* chosen */                                    \
    V(Class, AActor, HUDType, 1, 0, T) /* chosen */                               \
    V(Class, AActor, ScoringType, 1, 0, T) /* chosen */                           \
    V(Float, _, DesiredFlashScale, 1, 0, T)                                       \
    V(Float, _, ConstantGlowScale, 1, 0, T) /* chosen */                          \
    V(Float, _, InstantFlash, 1, 0, T) /* chosen */                               \
    V(Struct, FVector, DesiredFlashFog, 1, 0, T) /* chosen */                     \
    V(Float, _, ConstantGlowFog, 1, 0, T) /* chosen */                            \
    V(Struct, FVector, InstantFog, 1, 0, T) /* chosen */                          \
    V(Float, _, DesiredFOV, 1, 0, T) /* chosen */                                 \
    V(Float, _, DefaultFOV, 1, 0, T) /* chosen */                                 \
    V(Object, UMusic, Song, 1, 0, T)                                              \
    V(Byte, _, SongSection, 1, 0, T)                                              \
    V(Byte, _, CdTrack, 1, 0, T)                                                  \
    V(Byte, _, Transition, 1, 0, T)                                               \
    V(Float, _, shaketimer, 1, 0, T) /* chosen */                                 \
    V(Float, _, shakemag, 1, 0, T) /* chosen */                                   \
    V(Float, _, shakevert, 1, 0, T) /* chosen */                                  \
    V(Float, _, maxshake, 1, 0, T) /* chosen */                                   \
    V(Float, _, verttimer, 1, 0, T) /* chosen */                                  \
    V(Int, _, CarcassType, 1, 0, T) /* chosen */                                  \
    V(Float, _, MyAutoAim, 1, 0, T) /* chosen */                                  \
    V(Float, _, Handedness, 1, 0, T) /* chosen */                                 \
    V(Object, USound, JumpSound, 1, 0, T) /* chosen */                            \
    BOOLS(                                                                        \
        B(bAdmin, 0)                                                              \
        B(bShowMenu, 0) /* chosen */                                              \
        B(bPlayerBit2, 0) /* chosen */                                            \
        B(bPlayerBit3, 0) /* chosen */                                            \
        B(bPlayerBit4, 0) /* chosen */                                            \
        B(bMovePairA1, 0)                                                         \
        B(bMovePairA2, 0)                                                         \
        B(bMovePairB1, 0)                                                         \
        B(bMovePairB2, 0)                                                         \
        B(bPlayerBit9, 0) /* chosen */                                            \
        B(bPlayerBit10, 0) /* chosen */                                           \
        B(bPlayerBit11, 0) /* chosen */                                           \
        B(bPlayerBit12, 0) /* chosen */                                           \
        B(bForcedDuck, 0)                                                         \
        B(bPlayerBit14, 0) /* chosen */                                           \
        B(bPlayerBit15, 0) /* chosen */                                           \
        B(bPlayerBit16, 0) /* chosen */                                           \
        B(bPlayerBit17, 0) /* chosen */                                           \
        B(bPoorConnection, 0) /* chosen */                                        \
    )                                                                             \
    V(Int, _, ZoomLevel, 1, 0, T) /* chosen */                                    \
    V(Float, _, SpecialMenu, 1, 0, T) /* chosen */                                \
    V(Str, _, DelayedCommand, 1, 0, T)                                            \
    V(Float, _, MouseSensitivity, 1, 0, T) /* chosen */                           \
    V(Float, _, WeaponPriority, 1, 0, T) /* chosen */                             \
    V(Float, _, SmoothMouseX, 1, 0, T) /* chosen */                               \
    V(Float, _, SmoothMouseY, 1, 0, T) /* chosen */                               \
    V(Float, _, BorrowedMouseX, 1, 0, T) /* chosen */                             \
    V(Float, _, BorrowedMouseY, 1, 0, T) /* chosen */                             \
    V(Float, _, MouseSmoothThreshold, 1, 0, T) /* chosen */                       \
    V(Float, _, MouseZeroTime, 1, 0, T) /* chosen */                              \
    V(Float, _, aBaseX, 1, 0, T) /* chosen */                                     \
    V(Float, _, aBaseY, 1, 0, T) /* chosen */                                     \
    V(Float, _, aBaseZ, 1, 0, T) /* chosen */                                     \
    V(Float, _, aMouseX, 1, 0, T) /* chosen */                                    \
    V(Float, _, aMouseY, 1, 0, T) /* chosen */                                    \
    V(Float, _, aForward, 1, 0, T) /* chosen */                                   \
    V(Float, _, aTurn, 1, 0, T) /* chosen */                                      \
    V(Float, _, aStrafe, 1, 0, T) /* chosen */                                    \
    V(Float, _, aUp, 1, 0, T) /* chosen */                                        \
    V(Float, _, aLookUp, 1, 0, T) /* chosen */                                    \
    V(Float, _, aExtra4, 1, 0, T) /* chosen */                                    \
    V(Float, _, aExtra3, 1, 0, T) /* chosen */                                    \
    V(Float, _, aExtra2, 1, 0, T) /* chosen */                                    \
    V(Float, _, aExtra1, 1, 0, T) /* chosen */                                    \
    V(Float, _, aExtra0, 1, 0, T) /* chosen */                                    \
    V(Float, _, SavedMoves, 1, 0, T) /* chosen */                                 \
    V(Float, _, FreeMoves, 1, 0, T) /* chosen */                                  \
    V(Float, _, PendingMove, 1, 0, T) /* chosen */                                \
    V(Float, _, CurrentTimeStamp, 1, 0, T) /* chosen */                           \
    V(Float, _, LastUpdateTime, 1, 0, T) /* chosen */                             \
    V(Float, _, ServerTimeStamp, 1, 0, T) /* chosen */                            \
    V(Float, _, TimeMargin, 1, 0, T) /* chosen */                                 \
    V(Float, _, ClientUpdateTime, 1, 0, T) /* chosen */                           \
    V(Float, _, MaxTimeMargin, 1, 0, T) /* chosen */                              \
    V(Str, _, ProgressMessage, 8, 0, T)                                           \
    V(Struct, FVector, ProgressColor, 1, 0, T) /* chosen */                       \
    V(Float, _, ProgressTimeOut, 1, 0, T) /* chosen */                            \
    V(Str, _, QuickSaveString, 1, 0, T)                                           \
    V(Str, _, NoPauseMessage, 1, 0, T)                                            \
    V(Str, _, ViewingFrom, 1, 0, T)                                               \
    V(Str, _, OwnCamera, 1, 0, T)                                                 \
    V(Str, _, FailedView, 1, 0, T)                                                \
    V(Str, _, CantChangeNameMsg, 1, 0, T)                                         \
    V(Object, AGameReplicationInfo, GameReplicationInfo, 1, 0, T) /* chosen */    \
    V(Str, _, ngWorldSecret, 1, 0, T)                                             \
    V(Struct, FRotator, TargetViewRotation, 1, 0, T) /* chosen */                 \
    V(Float, _, TargetEyeHeight, 1, 0, T) /* chosen */                            \
    V(Struct, FVector, TargetWeaponViewOffset, 1, 0, T) /* chosen */              \
    V(Float, _, DemoViewPitch, 1, 0, T) /* chosen */                              \
    V(Float, _, DemoViewYaw, 1, 0, T) /* chosen */                                \
    V(Object, USound, LastPlaySound, 1, 0, T) /* chosen */

// "ClientMessage": a line for the player to read, its kind and whether it beeps.
struct FClientMessageParms
{
#define VO_PROPERTIES_FClientMessageParms(V, B, BOOLS)                                                         \
    V(Str, _, S, 1, CPF_Parm, N)                                                                               \
    V(Name, _, Type, 1, CPF_Parm, N)                                                                           \
    BOOLS(B(bBeep, CPF_Parm))
    VO_PROPERTIES_FClientMessageParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FClientMessageParms)

class APlayerPawn : public APawn
{
    DECLARE_CLASS(APlayerPawn, APawn)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_APlayerPawn)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;

    // Binds the player and this pawn to each other and fires "Possess" (VoPlayerPawn.cpp).
    void AttachPlayer(UPlayer* InPlayer);
    // Hands the line to the pawn's script as "ClientMessage", of no kind and without a beep.
    void ClientMessage(const FString& Text);

    // Seven operations the player pawn's table carries after PerformPhysics, for the game's
    // classes to override. The engine never calls them; callers rely on these answers.
    virtual UBOOL ExtensionQuery1() { return 0; }
    virtual UBOOL ExtensionQuery2() { return 0; }
    virtual UBOOL ExtensionQuery3() { return 0; }
    virtual int32_t ExtensionFilter(int32_t Value) { return Value; }
    virtual UBOOL ExtensionPermit1() { return 1; }
    virtual UBOOL ExtensionPermit2() { return 1; }
    virtual UBOOL ExtensionPermit3() { return 1; }
};
VO_CLASS_SCHEMA(APlayerPawn)

#define VO_PROPERTIES_AZETH_Pawn(V, B, BOOLS)                        \
    V(Struct, FVector, OriginalPrePivot, 1, 0, T)                    \
    V(Struct, FVector, PivotOffset, 1, 0, T)                         \
    V(Float, _, RecoveryTime, 1, 0, T) /* chosen */                  \
    V(Object, AActor, Hated, 1, 0, T) /* chosen */                   \
    V(Name, _, HatedTag, 1, 0, T) /* chosen */                       \
    BOOLS(B(PawnDialogBitA, 0))                                      \
    V(Name, _, DropWhenKilledEvent, 1, 0, T) /* chosen */            \
    V(Float, _, AwarenessRadius, 1, 0, T) /* chosen */               \
    V(Float, _, FOV, 1, 0, T) /* chosen */                           \
    V(Float, _, ScanTime, 1, 0, T) /* chosen */                      \
    V(Float, _, ScanRate, 1, 0, T) /* chosen */                      \
    V(Float, _, Aggressiveness, 1, 0, T) /* chosen */                \
    V(Float, _, Courage, 1, 0, T) /* chosen */                       \
    V(Float, _, ProjectileSpeed, 1, 0, T) /* chosen */               \
    V(Float, _, ProjectileAccuracy, 1, 0, T) /* chosen */            \
    V(Float, _, MaxRangedAttackDistance, 1, 0, T) /* chosen */       \
    V(Object, AActor, OrderObject, 1, 0, T) /* chosen */             \
    V(Object, AActor, dupMoveTarget, 1, 0, T) /* chosen */           \
    V(Object, AActor, ptrPlayer, 1, 0, T) /* chosen */               \
    BOOLS(                                                           \
        B(bPawnFlag0, 0) /* chosen */                                \
        B(bPawnFlag1, 0) /* chosen */                                \
        B(bPawnFlag2, 0) /* chosen */                                \
        B(bPawnFlag3, 0) /* chosen */                                \
        B(bPawnFlag4, 0) /* chosen */                                \
        B(PawnDialogBitB, 0)                                         \
    )                                                                \
    V(Float, _, SetGroundSpeed, 1, 0, T) /* chosen */                \
    V(Float, _, LastCheckFireTime, 1, 0, T) /* chosen */             \
    V(Float, _, ValEnemyListTime, 1, 0, T) /* chosen */              \
    V(Float, _, AwarenessRadiusTime, 1, 0, T) /* chosen */           \
    V(Float, _, AwarenessCheckTime, 1, 0, T) /* chosen */            \
    V(Float, _, StartFallTime, 1, 0, T) /* chosen */                 \
    V(Struct, FRotator, StartingRotation, 1, 0, T) /* chosen */      \
    V(Struct, FVector, StartingLocation, 1, 0, T) /* chosen */       \
    V(Struct, FVector, FireVector, 1, 0, T) /* chosen */             \
    V(Int, _, RaceType, 1, 0, T) /* chosen */                        \
    V(Name, _, FallState, 1, 0, T) /* chosen */                      \
    V(Name, _, FallLabel, 1, 0, T) /* chosen */                      \
    V(Float, _, MeleeProjectile, 1, 0, T) /* chosen */               \
    V(Float, _, MeleeProjectile2, 1, 0, T) /* chosen */              \
    BOOLS(                                                           \
        B(bPawnFlag5, 0) /* chosen */                                \
        B(bPawnFlag6, 0) /* chosen */                                \
        B(PawnDialogBitC, 0)                                         \
    )                                                                \
    V(Float, _, BigHitMomentumModifier, 1, 0, T) /* chosen */        \
    V(Float, _, HitMomentumModifier, 1, 0, T) /* chosen */           \
    V(Float, _, LastMomentumChange, 1, 0, T) /* chosen */            \
    V(Int, _, StimLevel, 1, 0, T) /* chosen */                       \
    V(Int, _, StimType, 1, 0, T) /* chosen */                        \
    V(Struct, FVector, FireLocation, 1, 0, T) /* chosen */           \
    V(Float, _, ValidAttacks, 1, 0, T) /* chosen */                  \
    V(Float, _, ValidMoves, 1, 0, T) /* chosen */                    \
    V(Int, _, DLG_OldHealth, 1, 0, T)                                \
    V(Object, APawn, DLG_OldEnemy, 1, 0, T)                          \
    V(Float, _, DLG_LastAttemptedSpeakTime, 1, 0, T) /* chosen */    \
    V(Float, _, DLG_LastSpeakTime, 1, 0, T) /* chosen */             \
    V(Name, _, DLG_OldState, 1, 0, T) /* chosen */                   \
    V(Str, _, DLG_Command, 1, 0, T)                                  \
    V(Str, _, DLG_OldCommand, 1, 0, T)                               \
    V(Int, _, DLG_Flags, 1, 0, T) /* chosen */                       \
    V(Int, _, DLG_LastSpokenTTP, 1, 0, T)                            \
    V(Int, _, DLG_LastSpokenLine, 1, 0, T)                           \
    V(Float, _, LastNavPointChecked, 1, 0, T) /* chosen */           \
    V(Object, AActor, TargetNavPoint, 1, 0, T) /* chosen */          \
    V(Int, _, NavCheckCount, 1, 0, T) /* chosen */                   \
    V(Float, _, MaxNavChecks, 1, 0, T) /* chosen */

class AZETH_Pawn : public APawn
{
    DECLARE_CLASS(AZETH_Pawn, APawn)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Pawn)

    // The pawn's physics, and the mesh's pivot easing back after a step (Physics/Modes/VoPhysicsPawnDispatch.cpp).
    void PerformPhysics(float DeltaTime) override;
    // Walking as the engine's pawns walk, pushed off a pawn it stands on, with its own step up.
    void PhysicsWalking(float DeltaTime, int32_t Iterations);
    // The step up, higher where a navigation assist it touches says so (Physics/Modes/VoPhysicsWalls.cpp).
    void ClimbStep(const FVector& GravDir, const FVector& DesiredDir, FVector& Delta, FCollisionHit& Hit);
    // "HitWall" for a wall the pawn accelerates into.
    void NotifyHitWall(FVector HitNormal, AActor* Wall);
};
VO_CLASS_SCHEMA(AZETH_Pawn)

#define VO_PROPERTIES_AZETH_PlayerPawn(V, B, BOOLS)                    \
    V(Float, _, UnderWater, 1, 0, T) /* chosen */                      \
    V(Object, USound, BubblesSounds, 1, 0, T) /* chosen */             \
    V(Float, _, bSneak, 1, 0, T) /* chosen */                          \
    V(Float, _, bLookKey, 1, 0, T) /* chosen */                        \
    BOOLS(                                                             \
        B(bStepBit0, 0) /* chosen */                                   \
        B(bStepBit1, 0) /* chosen */                                   \
        B(bStepAdjusted, 0)                                            \
    )                                                                  \
    V(Float, _, bShowObjectives, 1, 0, T) /* chosen */                 \
    V(Float, _, bModulationUp, 1, 0, T) /* chosen */                   \
    V(Float, _, bModulationDown, 1, 0, T) /* chosen */                 \
    V(Int, _, OpsPhase, 1, 0, T) /* chosen */                          \
    V(Struct, FRotator, PreservedRotation, 1, 0, T) /* chosen */       \
    V(Float, _, GamePlayedTime, 1, 0, T) /* chosen */                  \
    V(Float, _, PoisonDelay, 1, 0, T) /* chosen */                     \
    V(Float, _, PoisonPainInterval, 1, 0, T) /* chosen */              \
    BOOLS(                                                             \
        B(bSlowed, 0)                                                  \
    )                                                                  \
    V(Float, _, PushToCrawlTimer, 1, 0, T) /* chosen */                \
    V(Float, _, PushToAutoDuckTimer, 1, 0, T) /* chosen */             \
    V(Float, _, PitchAdjust, 1, 0, T) /* chosen */                     \
    V(Int, _, DuckStage, 1, 0, T) /* chosen */                         \
    V(Float, _, HangingAdjust, 1, 0, T) /* chosen */                   \
    V(Float, _, LadderAdjust, 1, 0, T) /* chosen */                    \
    V(Float, _, ClamberAdjust, 1, 0, T) /* chosen */                   \
    V(Int, _, MeleeType, 1, 0, T) /* chosen */                         \
    V(Float, _, MeleeTimer, 1, 0, T) /* chosen */                      \
    V(Object, AActor, Camera, 1, 0, T)                                 \
    V(Struct, FVector, CameraFlag, 1, 0, T) /* chosen */               \
    V(Struct, FVector, OldCameraLocation, 1, 0, T)                     \
    V(Struct, FRotator, OldCameraRotation, 1, 0, T) /* chosen */       \
    V(Float, _, OriginalPrePivot, 1, 0, T) /* chosen */                \
    V(Float, _, PivotZ, 1, 0, T) /* chosen */                          \
    V(Float, _, FeetPivotZ, 1, 0, T) /* chosen */                      \
    V(Struct, FVector, PivotOffset, 1, 0, T)                           \
    V(Float, _, EyeZ, 1, 0, T) /* chosen */                            \
    V(Struct, FVector, HeightOffset, 1, 0, T) /* chosen */             \
    V(Struct, FVector, LocationOffset, 1, 0, T)                        \
    V(Object, AActor, ShakeCamera, 1, 0, T) /* chosen */               \
    V(Object, AActor, RollCamera, 1, 0, T) /* chosen */                \
    V(Struct, FRotator, OldViewRotation, 1, 0, T) /* chosen */         \
    V(Struct, FPointRegion, CameraRegion, 1, 0, T)                     \
    V(Struct, FRotator, LocalViewRotation, 1, 0, T) /* chosen */       \
    V(Float, _, LocalViewReturnRate, 1, 0, T) /* chosen */             \
    V(Float, _, DBG_X, 1, 0, T) /* chosen */                           \
    V(Float, _, DBG_Y, 1, 0, T) /* chosen */                           \
    V(Float, _, DBG_Z, 1, 0, T) /* chosen */                           \
    V(Float, _, DBG_bShowHelpObjs, 1, 0, T) /* chosen */               \
    V(Int, _, WorstViewTarget, 1, 0, T) /* a top-ten row */            \
    V(Float, _, CurrentTeleCheat, 1, 0, T) /* chosen */                \
    V(Object, AActor, DecalManager, 1, 0, T) /* chosen */              \
    V(Object, AActor, ParticleManager, 1, 0, T) /* chosen */           \
    V(Int, _, LedgeItem, 1, 0, T)                                      \
    V(Float, _, LedgeHeight, 1, 0, T)                                  \
    V(Float, _, LedgeDepth, 1, 0, T)                                   \
    V(Float, _, HeadRoom, 1, 0, T)                                     \
    V(Struct, FVector, LedgeNormal, 1, 0, T)                           \
    V(Struct, FVector, FloorNormal, 1, 0, T)                           \
    V(Float, _, DuckCollisionHeight, 1, 0, T)                          \
    V(Float, _, CrawlCollisionHeight, 1, 0, T) /* chosen */            \
    V(Float, _, CrawlCollisionRadius, 1, 0, T) /* chosen */            \
    V(Float, _, ArmCollisionHeight, 1, 0, T)                           \
    V(Float, _, HandCollisionHeight, 1, 0, T)                          \
    V(Float, _, StandCollisionHeight, 1, 0, T)                         \
    V(Float, _, CollisionHeightOverride, 1, 0, T)                      \
    V(Struct, FVector, ForceDuckLocation, 1, 0, T)                     \
    BOOLS(                                                             \
        B(bAtWaterSurface, 0)                                          \
    )                                                                  \
    V(Float, _, ChestHeight, 1, 0, T)                                  \
    V(Struct, FPointRegion, ChestRegion, 1, 0, T)                      \
    V(Float, _, WaterHeight, 1, 0, T)                                  \
    V(Struct, FVector, LadderLocation, 1, 0, T) /* chosen */           \
    V(Int, _, SpecialMoveStage, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, ImpactLocation, 1, 0, T) /* chosen */           \
    V(Float, _, SlideSpeed, 1, 0, T) /* chosen */                      \
    V(Object, AActor, ActivateCaller, 1, 0, T) /* chosen */            \
    V(Name, _, ActivateAnimation, 1, 0, T) /* chosen */                \
    V(Struct, FVector, ActivateLocation, 1, 0, T) /* chosen */         \
    V(Struct, FRotator, ActivateRotation, 1, 0, T) /* chosen */        \
    V(Object, AActor, PickupItem, 1, 0, T) /* chosen */                \
    V(Float, _, RandomControl, 1, 0, T) /* chosen */                   \
    V(Float, _, FallHeight, 1, 0, T)                                   \
    V(Object, AActor, PlayerStart, 1, 0, T) /* chosen */               \
    V(Int, _, MovieFrame, 1, 0, T)                                     \
    BOOLS(                                                             \
        B(bRecordMovie, 0)                                             \
    )                                                                  \
    V(Float, _, IsConspicuous, 1, 0, T) /* chosen */                   \
    V(Object, AActor, HolsteredWeapon, 1, 0, T) /* chosen */           \
    V(Float, _, RestoreWeaponSlot, 1, 0, T) /* chosen */               \
    V(Object, USound, CurrentMusic, 1, 0, T)                           \
    V(Float, _, LastFireTime, 1, 0, T) /* chosen */                    \
    V(Int, _, SurfaceHitType, 1, 0, T) /* chosen */                    \
    V(Struct, FVector, SpecialCameraLocation, 1, 0, T) /* chosen */    \
    BOOLS(                                                             \
        B(bCheatsEnabled, 0) /* chosen */                              \
    )

class AZETH_PlayerPawn : public APlayerPawn
{
    DECLARE_CLASS(AZETH_PlayerPawn, APlayerPawn)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_PlayerPawn)

    // The point whose zone is the chest's: ChestHeight of the standing height (of the
    // current height while swimming) above Location.
    FVector GetChestLocation() const;
    // How far above Location that point lies.
    float ChestOffset() const;
    // The player's velocity update: its speed reductions, one-step braking, no buoyancy.
    void ComputeVelocity(FVector AccelDir, float DeltaTime, float MaxSpeed, float Friction, int32_t Fluid,
                         int32_t Brake);
    // The surface search that also notes WaterHeight when it brackets the surface.
    void FindWaterSurface(FVector& Wet, FVector& Dry);
    // Puts the pawn at Dest without checks; the camera may keep its place. The far move's result.
    int32_t SnapTo(const FVector& Dest, int32_t bOffsetCamera);

    // What the player does about an obstacle its move ran into (Physics/VoPlayerProbes*.cpp).
    // The wall handling: true when the pawn can clamber onto a ledge; Handled is the fraction of
    // the blocked move Delta that a step up or a forced duck dealt with.
    bool HandleWallHit(FCollisionHit& Hit, FVector Delta, float& Handled);
    // Lifts a box of half-size Extent from Start up the obstacle of Hit, at most MaxRise, pushing
    // it along Probe; the fraction of Probe that fits on the ledge found, 0 for none. Fills the
    // ledge fields, and HeadRoom up to HeadHeight when that is not 0.
    float ProbeLedge(FCollisionHit& Hit, float MaxRise, float HeadHeight, const FVector& Start, FVector Probe,
                     const FVector& Extent);
    // Whether the ledge's top lies just beyond the wall of WallNormal, from Point.
    bool FindLedgeTop(const FVector& WallNormal, FVector Point);
    // Whether the wall's edge at LedgeHeight gives a grip from Point; the ledge's holder becomes Base.
    bool CheckLedgeGrip(const FVector& WallNormal, FVector Point);
    // Whether a hand at the top of the reach above Point finds a hold on the ledge; Point ends
    // where the hand rests.
    bool CheckHandHold(FVector WallNormal, FVector& Point);
    // Whether the pawn can climb the ladder ahead (Hit's wall with bSnap, else along its facing),
    // probing at the feet, middle and head as asked; with bSnap the pawn is fitted onto it.
    bool CheckLadder(const FCollisionHit& Hit, FVector Dir, bool bSnap, bool bFeet, bool bMid, bool bHead);

    // The player's physics: the mode's routine, the move timer and the average step; its
    // turns and touches are the script's (Physics/Modes/VoPhysicsPawnDispatch.cpp).
    void PerformPhysics(float DeltaTime) override;
    void PhysicsWalking(float DeltaTime, int32_t Iterations);
    void PhysicsFalling(float DeltaTime, int32_t Iterations);
    void PhysicsSwimming(float DeltaTime, int32_t Iterations);
    void PhysicsClamber(float DeltaTime, int32_t Iterations);
    void PhysicsLadder(float DeltaTime, int32_t Iterations);
    void PhysicsHanging(float DeltaTime, int32_t Iterations);
    // Keeps the chest in the water after a move from From to To (Physics/Player/VoPlayerSwimming.cpp):
    // 1 when it cannot, and the pawn has "Landed".
    int32_t HoldAtWaterSurface(const FVector& From, const FVector& To);
    // Off a ladder onto a floor: walking for the time left (Physics/Player/VoPlayerClimbing.cpp).
    void StepOffLadder(const FVector& NewFloorNormal, AActor* Floor, float RemainingTime, int32_t Iterations);
};
VO_CLASS_SCHEMA(AZETH_PlayerPawn)

VO_DECLARE_PLAIN_CLASS(ACamera, APlayerPawn)
VO_DECLARE_PLAIN_CLASS(AScout, APawn)
