// The Engine package's native functions: one list, from which the numbers, the declarations
// of the handlers, their registrations and the script functions of the fixture package are
// all made.
//
// X(Class, Name, Number, State) per native: Number is part of the package format (script
// compiled against the package calls the handler through that slot of `GNatives`; below 256
// with a one-byte token, above through the extended-call tokens), -1 for a native that binds
// by its name "int<Class>exec<Name>" only. No number may be reused, nor equal one of the base
// object class's (VoNativeTable.h). State is Stub while the native's behaviour is not built:
// its handler is a fatal script error naming it (VoEngineNativeStubs.cpp). Whoever builds a
// native turns its State to Built and defines it with `VO_ENGINE_NATIVE(Class, Name)`.
#pragma once

#include "VoEngineClasses.h"
#include "VoScript.h"

#define VO_ENGINE_NATIVES(X)                                                                                     \
    X(AActor, Error, 233, Built)                                                                                 \
    X(AActor, Sleep, 256, Built)                                                                                 \
    X(AActor, PlayAnim, 259, Built)                                                                              \
    X(AActor, LoopAnim, 260, Built)                                                                              \
    X(AActor, FinishAnim, 261, Built)                                                                            \
    X(AActor, SetCollision, 262, Built)                                                                          \
    X(AActor, HasAnim, 263, Built)                                                                               \
    X(AActor, PlaySound, 264, Built)                                                                             \
    X(AActor, PlayDummySound, 265, Built)                                                                         \
    X(AActor, Move, 266, Built)                                                                                  \
    X(AActor, SetLocation, 267, Built)                                                                           \
    X(AActor, SetOwner, 272, Built)                                                                              \
    X(AActor, Trace, 277, Built)                                                                                 \
    X(AActor, Spawn, 278, Built)                                                                                 \
    X(AActor, Destroy, 279, Built)                                                                               \
    X(AActor, SetTimer, 280, Built)                                                                              \
    X(AActor, IsAnimating, 282, Built)                                                                           \
    X(AActor, SetCollisionSize, 283, Built)                                                                      \
    X(AActor, GetAnimGroup, 293, Built)                                                                          \
    X(AActor, TweenAnim, 294, Built)                                                                             \
    X(AActor, SetBase, 298, Built)                                                                               \
    X(AActor, SetRotation, 299, Built)                                                                           \
    X(AActor, FinishInterpolation, 301, Built)                                                                   \
    X(AActor, PollFinishInterpolation, 302, Built)                                                               \
    X(AActor, AllActors, 304, Built)                                                                             \
    X(AActor, ChildActors, 305, Built)                                                                           \
    X(AActor, BasedActors, 306, Built)                                                                           \
    X(AActor, TouchingActors, 307, Built)                                                                        \
    X(AActor, TraceActors, 309, Built)                                                                           \
    X(AActor, RadiusActors, 310, Built)                                                                          \
    X(AActor, VisibleActors, 311, Built)                                                                         \
    X(AActor, VisibleCollidingActors, 312, Built)                                                                \
    X(AActor, ListActors, 350, Built)                                                                            \
    X(AActor, EnemyActors, 351, Built)                                                                           \
    X(AActor, GhostActors, 352, Built)                                                                            \
    X(AActor, AllPawns, 353, Built)                                                                               \
    X(AActor, RadiusPawns, 354, Built)                                                                            \
    X(AActor, AllPathNodes, 355, Built)                                                                           \
    X(AActor, RadiusPathNodes, 356, Built)                                                                        \
    X(AActor, RadiusVisiblePathNodes, 357, Built)                                                                 \
    X(AActor, ProbewandActors, 358, Built)                                                                        \
    X(AActor, PollSleep, 384, Built)                                                                             \
    X(AActor, PollFinishAnim, 385, Built)                                                                        \
    X(AActor, PollY3DFinishAnim, 400, Built)                                                                     \
    X(AActor, Y3DActorInit, 408, Built)                                                                          \
    X(AActor, Y3DSetIkTargetPosition, 409, Built)                                                                \
    X(AActor, Y3DClearIkTarget, 411, Built)                                                                      \
    X(AActor, Y3DBonedTrace, 412, Built)                                                                         \
    X(AActor, Y3DUsesY3DMesh, 413, Built)                                                                        \
    X(AActor, Y3DDrawHelpObjects, 414, Built)                                                                    \
    X(AActor, Y3DSetIkTargetOrientation, 421, Built)                                                             \
    X(AActor, Y3DGetJointWorldPos, 422, Built)                                                                   \
    X(AActor, Y3DPlayAnim, 426, Built)                                                                           \
    X(AActor, Y3DLoopAnim, 427, Built)                                                                           \
    X(AActor, Y3DTweenAnim, 428, Built)                                                                          \
    X(AActor, Y3DIsAnimating, 429, Built)                                                                        \
    X(AActor, Y3DFinishAnim, 430, Built)                                                                         \
    X(AActor, Y3DAttach, 432, Built)                                                                             \
    X(AActor, Y3DDetach, 433, Built)                                                                             \
    X(AActor, Y3DSetIkTargetPositionAbs, 440, Built)                                                             \
    X(AActor, Y3DSetIkTargetOrientationAbs, 441, Built)                                                          \
    X(AActor, Y3DGetAttachPtCoords, 442, Built)                                                                  \
    X(AActor, Y3DApplyRotation, 443, Built)                                                                      \
    X(AActor, Y3DPlaySkinAnim, 444, Built)                                                                       \
    X(AActor, Y3DSetSkinAnim, 445, Built)                                                                        \
    X(AActor, Y3DClearSkinAnim, 447, Built)                                                                      \
    X(AActor, Y3DTweenSkinAnim, 448, Built)                                                                      \
    X(AActor, Y3DTweenSkinAnimDelay, 449, Built)                                                                 \
    X(AActor, Y3DGetJointLocalPos, 450, Built)                                                                   \
    X(AActor, Y3DSetFullBodyAnimType, 451, Built)                                                                \
    X(AActor, Y3DApplyIKOnBasePose, 452, Built)                                                                  \
    X(AActor, Power, 453, Built)                                                                                 \
    X(AActor, InterpolateRotation, 454, Built)                                                                    \
    X(AActor, Y3DGetAttachPtOffset, 455, Built)                                                                  \
    X(AActor, Y3DApplyWorldRotation, 456, Built)                                                                 \
    X(AActor, Y3DGetJointLocalPosRel, 457, Built)                                                                \
    X(AActor, Y3DGetJointWorldPosRel, 458, Built)                                                                \
    X(AActor, Y3DRemoveRotation, 459, Built)                                                                     \
    X(AActor, CheckFOV, 460, Built)                                                                               \
    X(AActor, Y3DTweenOutAnim, 461, Built)                                                                       \
    X(AActor, Y3DGetAnimName, 462, Built)                                                                        \
    X(AActor, Y3DGetAnimSource, 463, Built)                                                                      \
    X(AActor, Y3DInitAltMeshes, 477, Built)                                                                      \
    X(AActor, Y3DGetAttachPtCoordsPrecomputed, 478, Built)                                                       \
    X(AActor, Y3DGetAnimSourceFromName, 479, Built)                                                              \
    X(AActor, Y3DUpdateAnimationState, 490, Built)                                                               \
    X(AActor, Y3DCopySkinAnimState, 491, Built)                                                                  \
    X(AActor, Y3DGetNextClassProps, 492, Built)                                                                   \
    X(AActor, Y3DGetNumAnims, 493, Built)                                                                        \
    X(AActor, Y3DGetNumAttachPts, 494, Built)                                                                    \
    X(AActor, Y3DIsBoned, 495, Built)                                                                             \
    X(AActor, Y3DDoesBoneExist, 496, Built)                                                                       \
    X(AActor, Y3DThumbDebug, 497, Built)                                                                          \
    X(AActor, MakeNoise, 512, Built)                                                                             \
    X(AActor, PlayerCanSeeMe, 532, Built)                                                                        \
    X(AActor, GetMapName, 539, Built)                                                                            \
    X(AActor, GetNextSkin, 545, Built)                                                                           \
    X(AActor, GetURLMap, 547, Built)                                                                             \
    X(AActor, ResizeActor, 600, Built)                                                                           \
    X(AActor, PointCheck, 601, Built)                                                                             \
    X(AActor, GetRegion, 602, Built)                                                                              \
    X(AActor, GetWaterLine, 603, Built)                                                                           \
    X(AActor, SetSurfaceTexture, 604, Built)                                                                      \
    X(AActor, GetSurfaceTexture, 605, Built)                                                                      \
    X(AActor, Y3DGetBoundingBox, 606, Built)                                                                      \
    X(AActor, IsKeyDown, 834, Built)                                                                              \
    X(AActor, PerformPhysics, 835, Built)                                                                        \
    X(AActor, UpdateMultiSkins, 836, Built)                                                                       \
    X(AActor, MakeGhost, 838, Built)                                                                              \
    X(AActor, GetAnimDuration, 839, Built)                                                                        \
    X(AActor, UpdateBeamSections, 850, Built)                                                                     \
    X(AActor, StartDialog, 851, Built)                                                                           \
    X(AActor, GetDialogueCameraData, 852, Built)                                                                 \
    X(AActor, FindBestDialogLine, 853, Built)                                                                    \
    X(AActor, IsDialogThreadPlaying, 854, Built)                                                                 \
    X(AActor, FastForward, 855, Built)                                                                            \
    X(AActor, IsDialogLineSpecial, 856, Built)                                                                   \
    X(AActor, SpawnUsingString, 857, Built)                                                                      \
    X(AActor, GetRendererFlags, 858, Built)                                                                       \
    X(AActor, ScriptTick, 902, Built)                                                                             \
    X(AActor, GetMapTitle, 906, Built)                                                                            \
    X(AActor, TestCondition, 950, Built)                                                                         \
    X(AActor, MoveSmooth, 3969, Built)                                                                           \
    X(AActor, SetPhysics, 3970, Built)                                                                           \
    X(AActor, AutonomousPhysics, 3971, Built)                                                                    \
    X(AActor, ConsoleCommand, -1, Built)                                                                         \
    X(AActor, DemoPlaySound, -1, Built)                                                                          \
    X(AActor, GetNextInt, -1, Built)                                                                             \
    X(AActor, GetNextIntDesc, -1, Built)                                                                         \
    X(AActor, GetSoundDuration, -1, Built)                                                                       \
    X(AActor, PlayOwnedSound, -1, Built)                                                                         \
    X(APawn, MoveTo, 500, Built)                                                                                 \
    X(APawn, PollMoveTo, 501, Built)                                                                             \
    X(APawn, MoveToward, 502, Built)                                                                             \
    X(APawn, PollMoveToward, 503, Built)                                                                         \
    X(APawn, StrafeTo, 504, Built)                                                                               \
    X(APawn, PollStrafeTo, 505, Built)                                                                           \
    X(APawn, StrafeFacing, 506, Built)                                                                           \
    X(APawn, PollStrafeFacing, 507, Built)                                                                       \
    X(APawn, TurnTo, 508, Built)                                                                                 \
    X(APawn, PollTurnTo, 509, Built)                                                                             \
    X(APawn, TurnToward, 510, Built)                                                                             \
    X(APawn, PollTurnToward, 511, Built)                                                                         \
    X(APawn, LineOfSightTo, 514, Built)                                                                          \
    X(APawn, FindPathToward, 517, Built)                                                                         \
    X(APawn, FindPathTo, 518, Built)                                                                             \
    X(APawn, actorReachable, 520, Built)                                                                         \
    X(APawn, pointReachable, 521, Built)                                                                         \
    X(APawn, ClearPaths, 522, Built)                                                                             \
    X(APawn, EAdjustJump, 523, Built)                                                                            \
    X(APawn, FindStairRotation, 524, Built)                                                                      \
    X(APawn, FindRandomDest, 525, Built)                                                                         \
    X(APawn, PickWallAdjust, 526, Built)                                                                         \
    X(APawn, WaitForLanding, 527, Built)                                                                         \
    X(APawn, PollWaitForLanding, 528, Built)                                                                     \
    X(APawn, AddPawn, 529, Built)                                                                                \
    X(APawn, RemovePawn, 530, Built)                                                                             \
    X(APawn, PickTarget, 531, Built)                                                                             \
    X(APawn, CanSee, 533, Built)                                                                                 \
    X(APawn, PickAnyTarget, 534, Built)                                                                          \
    X(APawn, FindBestInventoryPath, 540, Built)                                                                  \
    X(APawn, MoveTo2, 583, Built)                                                                                \
    X(APawn, ClearLatentMovement, 837, Built)                                                                    \
    X(APawn, ClientHearSound, -1, Built)                                                                         \
    X(APawn, StopWaiting, -1, Built)                                                                             \
    X(APlayerPawn, ResetKeyboard, 544, Built)                                                                    \
    X(APlayerPawn, UpdateURL, 546, Built)                                                                        \
    X(APlayerPawn, ClientTravel, -1, Built)                                                                      \
    X(APlayerPawn, ConsoleCommand, -1, Built)                                                                    \
    X(APlayerPawn, CopyToClipboard, -1, Built)                                                                   \
    X(APlayerPawn, GetDefaultURL, -1, Built)                                                                     \
    X(APlayerPawn, GetEntryLevel, -1, Built)                                                                     \
    X(APlayerPawn, GetPlayerNetworkAddress, -1, Built)                                                           \
    X(APlayerPawn, PasteFromClipboard, -1, Built)                                                                \
    X(ANavigationPoint, describeSpec, 519, Built)                                                                \
    X(AZoneInfo, ZoneActors, 308, Built)                                                                         \
    X(AWarpZoneInfo, Warp, 314, Built)                                                                           \
    X(AWarpZoneInfo, UnWarp, 315, Built)                                                                         \
    X(ALevelInfo, GetAddressURL, -1, Built)                                                                      \
    X(ALevelInfo, GetLocalURL, -1, Built)                                                                        \
    X(AGameInfo, GetNetworkNumber, -1, Built)                                                                    \
    X(AGameInfo, ParseKillMessage, -1, Built)                                                                    \
    X(ADecal, AttachDecal, -1, Built)                                                                            \
    X(ADecal, DetachDecal, -1, Built)                                                                            \
    X(AStatLog, BatchLocal, -1, Built)                                                                           \
    X(AStatLog, BrowseRelativeLocalURL, -1, Built)                                                               \
    X(AStatLog, ExecuteLocalLogBatcher, -1, Built)                                                               \
    X(AStatLog, ExecuteSilentLogBatcher, -1, Built)                                                              \
    X(AStatLog, ExecuteWorldLogBatcher, -1, Built)                                                               \
    X(AStatLog, GetGMTRef, -1, Built)                                                                            \
    X(AStatLog, GetMapFileName, -1, Built)                                                                       \
    X(AStatLog, InitialCheck, -1, Built)                                                                         \
    X(AStatLog, LogMutator, -1, Built)                                                                           \
    X(AStatLogFile, CloseLog, -1, Built)                                                                         \
    X(AStatLogFile, FileFlush, -1, Built)                                                                        \
    X(AStatLogFile, FileLog, -1, Built)                                                                          \
    X(AStatLogFile, GetChecksum, -1, Built)                                                                      \
    X(AStatLogFile, OpenLog, -1, Built)                                                                          \
    X(AStatLogFile, Watermark, -1, Built)                                                                        \
    X(ATimeDemo, CloseFile, -1, Built)                                                                           \
    X(ATimeDemo, OpenFile, -1, Built)                                                                            \
    X(ATimeDemo, WriteToFile, -1, Built)                                                                         \
    X(AZETH_Pawn, PollMoveTo2, 582, Built)                                                                       \
    X(AZETH_ChainSpark, ChainSparkTick, 911, Built)                                                              \
    X(AZETH_ChainSpark, SpawnChain, 912, Built)                                                                  \
    X(AZETH_ChainSpark, ForceUpdate, 913, Built)                                                                 \
    X(AZETH_Dialog, PlayDialogLine, 840, Built)                                                                  \
    X(AZETH_DialogInput, DialogTick, 903, Built)                                                                 \
    X(AZETH_Document, LoadDocument, 841, Built)                                                                  \
    X(AZETH_Document, LocalizeDocument, 842, Built)                                                              \
    X(AZETH_Document, FindDocument, 843, Built)                                                                  \
    X(AZETH_Hud, DrawLoadGameList, 844, Built)                                                                   \
    X(AZETH_Hud, LoadByFileID, 845, Built)                                                                       \
    X(AZETH_Hud, DeleteByFileID, 846, Built)                                                                     \
    X(AZETH_Sparks, SparkTick, 910, Built)                                                                       \
    X(AZETH_Spline, GetSplineData, 833, Built)                                                                   \
    X(AZETH_Weather, WeatherTick, 900, Built)                                                                    \
    X(AZETH_Weather, InitialSetUp, 901, Built)                                                                   \
    X(UCanvas, StrLen, 464, Built)                                                                               \
    X(UCanvas, DrawText, 465, Built)                                                                             \
    X(UCanvas, DrawTile, 466, Built)                                                                             \
    X(UCanvas, DrawActor, 467, Built)                                                                            \
    X(UCanvas, DrawTileClipped, 468, Built)                                                                      \
    X(UCanvas, DrawTextClipped, 469, Built)                                                                      \
    X(UCanvas, TextSize, 470, Built)                                                                             \
    X(UCanvas, DrawClippedActor, 471, Built)                                                                     \
    X(UCanvas, DrawPortal, 480, Built)                                                                           \
    X(UCanvas, DrawScaledText, 481, Built)                                                                       \
    X(UCanvas, SetRenderFrame, 482, Built)                                                                       \
    X(UCanvas, ResetRenderFrame, 483, Built)                                                                     \
    X(UCanvas, GetScreenCoords, 484, Built)                                                                      \
    X(UConsole, ConsoleCommand, -1, Built)                                                                       \
    X(UScriptedTexture, DrawText, 472, Built)                                                                    \
    X(UScriptedTexture, DrawTile, 473, Built)                                                                    \
    X(UScriptedTexture, DrawColoredText, 474, Built)                                                             \
    X(UScriptedTexture, ReplaceTexture, 475, Built)                                                              \
    X(UScriptedTexture, TextSize, 476, Built)

// ENGINE_NATIVE_<Class>_<Name>: the native's number, -1 when it has none.
enum EEngineNative : int32_t
{
#define VO_ENGINE_NATIVE_NUMBER(Class, Name, Number, State) ENGINE_NATIVE_##Class##_##Name = (Number),
    VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBER)
#undef VO_ENGINE_NATIVE_NUMBER
};

#define VO_ENGINE_NATIVE_ONE(Class, Name, Number, State) +1
#define VO_ENGINE_NATIVE_NUMBERED(Class, Name, Number, State) +((Number) >= 0)
inline constexpr int32_t ENGINE_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_ONE);
inline constexpr int32_t ENGINE_NUMBERED_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBERED);
#undef VO_ENGINE_NATIVE_ONE
#undef VO_ENGINE_NATIVE_NUMBERED
static_assert(ENGINE_NATIVE_COUNT == 237, "the Engine package has 237 natives");
static_assert(ENGINE_NUMBERED_NATIVE_COUNT == 197, "197 of them are called by number");

// Defines the native Name of Class under its number from the list above and registers it for
// the package; a native missing from the list does not compile. The handler's body follows.
#define VO_ENGINE_NATIVE(Class, Name) VO_IMPLEMENT_NATIVE(GEnginePackage, Class, Name, ENGINE_NATIVE_##Class##_##Name)
