// The Engine package's native functions: one list, from which the numbers, the declarations
// of the handlers, their registrations and the script functions of the fixture package are
// all made.
//
// X(Class, Name, Number) per native: Number is part of the package format (script
// compiled against the package calls the handler through that slot of `GNatives`; below 256
// with a one-byte token, above through the extended-call tokens), -1 for a native that binds
// by its name "int<Class>exec<Name>" only. No number may be reused, nor equal one of the base
// object class's (VoNativeTable.h). Each is defined with `VO_ENGINE_NATIVE(Class, Name)`.
#pragma once

#include "VoEngineClasses.h"
#include "VoScript.h"

#define VO_ENGINE_NATIVES(X)                                                                                     \
    X(AActor, Error, 233)                                                                                        \
    X(AActor, Sleep, 256)                                                                                        \
    X(AActor, PlayAnim, 259)                                                                                     \
    X(AActor, LoopAnim, 260)                                                                                     \
    X(AActor, FinishAnim, 261)                                                                                   \
    X(AActor, SetCollision, 262)                                                                                 \
    X(AActor, HasAnim, 263)                                                                                      \
    X(AActor, PlaySound, 264)                                                                                    \
    X(AActor, PlayDummySound, 265)                                                                                \
    X(AActor, Move, 266)                                                                                         \
    X(AActor, SetLocation, 267)                                                                                  \
    X(AActor, SetOwner, 272)                                                                                     \
    X(AActor, Trace, 277)                                                                                        \
    X(AActor, Spawn, 278)                                                                                        \
    X(AActor, Destroy, 279)                                                                                      \
    X(AActor, SetTimer, 280)                                                                                     \
    X(AActor, IsAnimating, 282)                                                                                  \
    X(AActor, SetCollisionSize, 283)                                                                             \
    X(AActor, GetAnimGroup, 293)                                                                                 \
    X(AActor, TweenAnim, 294)                                                                                    \
    X(AActor, SetBase, 298)                                                                                      \
    X(AActor, SetRotation, 299)                                                                                  \
    X(AActor, FinishInterpolation, 301)                                                                          \
    X(AActor, PollFinishInterpolation, 302)                                                                      \
    X(AActor, AllActors, 304)                                                                                    \
    X(AActor, ChildActors, 305)                                                                                  \
    X(AActor, BasedActors, 306)                                                                                  \
    X(AActor, TouchingActors, 307)                                                                               \
    X(AActor, TraceActors, 309)                                                                                  \
    X(AActor, RadiusActors, 310)                                                                                 \
    X(AActor, VisibleActors, 311)                                                                                \
    X(AActor, VisibleCollidingActors, 312)                                                                       \
    X(AActor, ListActors, 350)                                                                                   \
    X(AActor, EnemyActors, 351)                                                                                  \
    X(AActor, GhostActors, 352)                                                                                   \
    X(AActor, AllPawns, 353)                                                                                      \
    X(AActor, RadiusPawns, 354)                                                                                   \
    X(AActor, AllPathNodes, 355)                                                                                  \
    X(AActor, RadiusPathNodes, 356)                                                                               \
    X(AActor, RadiusVisiblePathNodes, 357)                                                                        \
    X(AActor, ProbewandActors, 358)                                                                               \
    X(AActor, PollSleep, 384)                                                                                    \
    X(AActor, PollFinishAnim, 385)                                                                               \
    X(AActor, PollY3DFinishAnim, 400)                                                                            \
    X(AActor, Y3DActorInit, 408)                                                                                 \
    X(AActor, Y3DSetIkTargetPosition, 409)                                                                       \
    X(AActor, Y3DClearIkTarget, 411)                                                                             \
    X(AActor, Y3DBonedTrace, 412)                                                                                \
    X(AActor, Y3DUsesY3DMesh, 413)                                                                               \
    X(AActor, Y3DDrawHelpObjects, 414)                                                                           \
    X(AActor, Y3DSetIkTargetOrientation, 421)                                                                    \
    X(AActor, Y3DGetJointWorldPos, 422)                                                                          \
    X(AActor, Y3DPlayAnim, 426)                                                                                  \
    X(AActor, Y3DLoopAnim, 427)                                                                                  \
    X(AActor, Y3DTweenAnim, 428)                                                                                 \
    X(AActor, Y3DIsAnimating, 429)                                                                               \
    X(AActor, Y3DFinishAnim, 430)                                                                                \
    X(AActor, Y3DAttach, 432)                                                                                    \
    X(AActor, Y3DDetach, 433)                                                                                    \
    X(AActor, Y3DSetIkTargetPositionAbs, 440)                                                                    \
    X(AActor, Y3DSetIkTargetOrientationAbs, 441)                                                                 \
    X(AActor, Y3DGetAttachPtCoords, 442)                                                                         \
    X(AActor, Y3DApplyRotation, 443)                                                                             \
    X(AActor, Y3DPlaySkinAnim, 444)                                                                              \
    X(AActor, Y3DSetSkinAnim, 445)                                                                               \
    X(AActor, Y3DClearSkinAnim, 447)                                                                             \
    X(AActor, Y3DTweenSkinAnim, 448)                                                                             \
    X(AActor, Y3DTweenSkinAnimDelay, 449)                                                                        \
    X(AActor, Y3DGetJointLocalPos, 450)                                                                          \
    X(AActor, Y3DSetFullBodyAnimType, 451)                                                                       \
    X(AActor, Y3DApplyIKOnBasePose, 452)                                                                         \
    X(AActor, Power, 453)                                                                                        \
    X(AActor, InterpolateRotation, 454)                                                                           \
    X(AActor, Y3DGetAttachPtOffset, 455)                                                                         \
    X(AActor, Y3DApplyWorldRotation, 456)                                                                        \
    X(AActor, Y3DGetJointLocalPosRel, 457)                                                                       \
    X(AActor, Y3DGetJointWorldPosRel, 458)                                                                       \
    X(AActor, Y3DRemoveRotation, 459)                                                                            \
    X(AActor, CheckFOV, 460)                                                                                      \
    X(AActor, Y3DTweenOutAnim, 461)                                                                              \
    X(AActor, Y3DGetAnimName, 462)                                                                               \
    X(AActor, Y3DGetAnimSource, 463)                                                                             \
    X(AActor, Y3DInitAltMeshes, 477)                                                                             \
    X(AActor, Y3DGetAttachPtCoordsPrecomputed, 478)                                                              \
    X(AActor, Y3DGetAnimSourceFromName, 479)                                                                     \
    X(AActor, Y3DUpdateAnimationState, 490)                                                                      \
    X(AActor, Y3DCopySkinAnimState, 491)                                                                         \
    X(AActor, Y3DGetNextClassProps, 492)                                                                          \
    X(AActor, Y3DGetNumAnims, 493)                                                                               \
    X(AActor, Y3DGetNumAttachPts, 494)                                                                           \
    X(AActor, Y3DIsBoned, 495)                                                                                    \
    X(AActor, Y3DDoesBoneExist, 496)                                                                              \
    X(AActor, Y3DThumbDebug, 497)                                                                                 \
    X(AActor, MakeNoise, 512)                                                                                    \
    X(AActor, PlayerCanSeeMe, 532)                                                                               \
    X(AActor, GetMapName, 539)                                                                                   \
    X(AActor, GetNextSkin, 545)                                                                                  \
    X(AActor, GetURLMap, 547)                                                                                    \
    X(AActor, ResizeActor, 600)                                                                                  \
    X(AActor, PointCheck, 601)                                                                                    \
    X(AActor, GetRegion, 602)                                                                                     \
    X(AActor, GetWaterLine, 603)                                                                                  \
    X(AActor, SetSurfaceTexture, 604)                                                                             \
    X(AActor, GetSurfaceTexture, 605)                                                                             \
    X(AActor, Y3DGetBoundingBox, 606)                                                                             \
    X(AActor, IsKeyDown, 834)                                                                                     \
    X(AActor, PerformPhysics, 835)                                                                               \
    X(AActor, UpdateMultiSkins, 836)                                                                              \
    X(AActor, MakeGhost, 838)                                                                                     \
    X(AActor, GetAnimDuration, 839)                                                                               \
    X(AActor, UpdateBeamSections, 850)                                                                            \
    X(AActor, StartDialog, 851)                                                                                  \
    X(AActor, GetDialogueCameraData, 852)                                                                        \
    X(AActor, FindBestDialogLine, 853)                                                                           \
    X(AActor, IsDialogThreadPlaying, 854)                                                                        \
    X(AActor, FastForward, 855)                                                                                   \
    X(AActor, IsDialogLineSpecial, 856)                                                                          \
    X(AActor, SpawnUsingString, 857)                                                                             \
    X(AActor, GetRendererFlags, 858)                                                                              \
    X(AActor, ScriptTick, 902)                                                                                    \
    X(AActor, GetMapTitle, 906)                                                                                   \
    X(AActor, TestCondition, 950)                                                                                \
    X(AActor, MoveSmooth, 3969)                                                                                  \
    X(AActor, SetPhysics, 3970)                                                                                  \
    X(AActor, AutonomousPhysics, 3971)                                                                           \
    X(AActor, ConsoleCommand, -1)                                                                                \
    X(AActor, DemoPlaySound, -1)                                                                                 \
    X(AActor, GetNextInt, -1)                                                                                    \
    X(AActor, GetNextIntDesc, -1)                                                                                \
    X(AActor, GetSoundDuration, -1)                                                                              \
    X(AActor, PlayOwnedSound, -1)                                                                                \
    X(APawn, MoveTo, 500)                                                                                        \
    X(APawn, PollMoveTo, 501)                                                                                    \
    X(APawn, MoveToward, 502)                                                                                    \
    X(APawn, PollMoveToward, 503)                                                                                \
    X(APawn, StrafeTo, 504)                                                                                      \
    X(APawn, PollStrafeTo, 505)                                                                                  \
    X(APawn, StrafeFacing, 506)                                                                                  \
    X(APawn, PollStrafeFacing, 507)                                                                              \
    X(APawn, TurnTo, 508)                                                                                        \
    X(APawn, PollTurnTo, 509)                                                                                    \
    X(APawn, TurnToward, 510)                                                                                    \
    X(APawn, PollTurnToward, 511)                                                                                \
    X(APawn, LineOfSightTo, 514)                                                                                 \
    X(APawn, FindPathToward, 517)                                                                                \
    X(APawn, FindPathTo, 518)                                                                                    \
    X(APawn, actorReachable, 520)                                                                                \
    X(APawn, pointReachable, 521)                                                                                \
    X(APawn, ClearPaths, 522)                                                                                    \
    X(APawn, EAdjustJump, 523)                                                                                   \
    X(APawn, FindStairRotation, 524)                                                                             \
    X(APawn, FindRandomDest, 525)                                                                                \
    X(APawn, PickWallAdjust, 526)                                                                                \
    X(APawn, WaitForLanding, 527)                                                                                \
    X(APawn, PollWaitForLanding, 528)                                                                            \
    X(APawn, AddPawn, 529)                                                                                       \
    X(APawn, RemovePawn, 530)                                                                                    \
    X(APawn, PickTarget, 531)                                                                                    \
    X(APawn, CanSee, 533)                                                                                        \
    X(APawn, PickAnyTarget, 534)                                                                                 \
    X(APawn, FindBestInventoryPath, 540)                                                                         \
    X(APawn, MoveTo2, 583)                                                                                       \
    X(APawn, ClearLatentMovement, 837)                                                                           \
    X(APawn, ClientHearSound, -1)                                                                                \
    X(APawn, StopWaiting, -1)                                                                                    \
    X(APlayerPawn, ResetKeyboard, 544)                                                                           \
    X(APlayerPawn, UpdateURL, 546)                                                                               \
    X(APlayerPawn, ClientTravel, -1)                                                                             \
    X(APlayerPawn, ConsoleCommand, -1)                                                                           \
    X(APlayerPawn, CopyToClipboard, -1)                                                                          \
    X(APlayerPawn, GetDefaultURL, -1)                                                                            \
    X(APlayerPawn, GetEntryLevel, -1)                                                                            \
    X(APlayerPawn, GetPlayerNetworkAddress, -1)                                                                  \
    X(APlayerPawn, PasteFromClipboard, -1)                                                                       \
    X(ANavigationPoint, describeSpec, 519)                                                                       \
    X(AZoneInfo, ZoneActors, 308)                                                                                \
    X(AWarpZoneInfo, Warp, 314)                                                                                  \
    X(AWarpZoneInfo, UnWarp, 315)                                                                                \
    X(ALevelInfo, GetAddressURL, -1)                                                                             \
    X(ALevelInfo, GetLocalURL, -1)                                                                               \
    X(AGameInfo, GetNetworkNumber, -1)                                                                           \
    X(AGameInfo, ParseKillMessage, -1)                                                                           \
    X(ADecal, AttachDecal, -1)                                                                                   \
    X(ADecal, DetachDecal, -1)                                                                                   \
    X(AStatLog, BatchLocal, -1)                                                                                  \
    X(AStatLog, BrowseRelativeLocalURL, -1)                                                                      \
    X(AStatLog, ExecuteLocalLogBatcher, -1)                                                                      \
    X(AStatLog, ExecuteSilentLogBatcher, -1)                                                                     \
    X(AStatLog, ExecuteWorldLogBatcher, -1)                                                                      \
    X(AStatLog, GetGMTRef, -1)                                                                                   \
    X(AStatLog, GetMapFileName, -1)                                                                              \
    X(AStatLog, InitialCheck, -1)                                                                                \
    X(AStatLog, LogMutator, -1)                                                                                  \
    X(AStatLogFile, CloseLog, -1)                                                                                \
    X(AStatLogFile, FileFlush, -1)                                                                               \
    X(AStatLogFile, FileLog, -1)                                                                                 \
    X(AStatLogFile, GetChecksum, -1)                                                                             \
    X(AStatLogFile, OpenLog, -1)                                                                                 \
    X(AStatLogFile, Watermark, -1)                                                                               \
    X(ATimeDemo, CloseFile, -1)                                                                                  \
    X(ATimeDemo, OpenFile, -1)                                                                                   \
    X(ATimeDemo, WriteToFile, -1)                                                                                \
    X(AZETH_Pawn, PollMoveTo2, 582)                                                                              \
    X(AZETH_ChainSpark, ChainSparkTick, 911)                                                                     \
    X(AZETH_ChainSpark, SpawnChain, 912)                                                                         \
    X(AZETH_ChainSpark, ForceUpdate, 913)                                                                        \
    X(AZETH_Dialog, PlayDialogLine, 840)                                                                         \
    X(AZETH_DialogInput, DialogTick, 903)                                                                        \
    X(AZETH_Document, LoadDocument, 841)                                                                         \
    X(AZETH_Document, LocalizeDocument, 842)                                                                     \
    X(AZETH_Document, FindDocument, 843)                                                                         \
    X(AZETH_Hud, DrawLoadGameList, 844)                                                                          \
    X(AZETH_Hud, LoadByFileID, 845)                                                                              \
    X(AZETH_Hud, DeleteByFileID, 846)                                                                            \
    X(AZETH_Sparks, SparkTick, 910)                                                                              \
    X(AZETH_Spline, GetSplineData, 833)                                                                          \
    X(AZETH_Weather, WeatherTick, 900)                                                                           \
    X(AZETH_Weather, InitialSetUp, 901)                                                                          \
    X(UCanvas, StrLen, 464)                                                                                      \
    X(UCanvas, DrawText, 465)                                                                                    \
    X(UCanvas, DrawTile, 466)                                                                                    \
    X(UCanvas, DrawActor, 467)                                                                                   \
    X(UCanvas, DrawTileClipped, 468)                                                                             \
    X(UCanvas, DrawTextClipped, 469)                                                                             \
    X(UCanvas, TextSize, 470)                                                                                    \
    X(UCanvas, DrawClippedActor, 471)                                                                            \
    X(UCanvas, DrawPortal, 480)                                                                                  \
    X(UCanvas, DrawScaledText, 481)                                                                              \
    X(UCanvas, SetRenderFrame, 482)                                                                              \
    X(UCanvas, ResetRenderFrame, 483)                                                                            \
    X(UCanvas, GetScreenCoords, 484)                                                                             \
    X(UConsole, ConsoleCommand, -1)                                                                              \
    X(UScriptedTexture, DrawText, 472)                                                                           \
    X(UScriptedTexture, DrawTile, 473)                                                                           \
    X(UScriptedTexture, DrawColoredText, 474)                                                                    \
    X(UScriptedTexture, ReplaceTexture, 475)                                                                     \
    X(UScriptedTexture, TextSize, 476)

// ENGINE_NATIVE_<Class>_<Name>: the native's number, -1 when it has none.
enum EEngineNative : int32_t
{
#define VO_ENGINE_NATIVE_NUMBER(Class, Name, Number) ENGINE_NATIVE_##Class##_##Name = (Number),
    VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBER)
#undef VO_ENGINE_NATIVE_NUMBER
};

#define VO_ENGINE_NATIVE_ONE(Class, Name, Number) +1
#define VO_ENGINE_NATIVE_NUMBERED(Class, Name, Number) +((Number) >= 0)
inline constexpr int32_t ENGINE_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_ONE);
inline constexpr int32_t ENGINE_NUMBERED_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBERED);
#undef VO_ENGINE_NATIVE_ONE
#undef VO_ENGINE_NATIVE_NUMBERED
static_assert(ENGINE_NATIVE_COUNT == 237, "the Engine package has 237 natives");
static_assert(ENGINE_NUMBERED_NATIVE_COUNT == 197, "197 of them are called by number");

// Defines the native Name of Class under its number from the list above and registers it for
// the package; a native missing from the list does not compile. The handler's body follows.
#define VO_ENGINE_NATIVE(Class, Name) VO_IMPLEMENT_NATIVE(GEnginePackage, Class, Name, ENGINE_NATIVE_##Class##_##Name)
