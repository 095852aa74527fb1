// The Engine package's native functions: one list, from which the numbers, the declarations
// of the handlers, their registrations and the script functions of the fixture package are
// all made.
//
// X(Class, Name, Number, Value, Operands) per native: Number is part of the package format (script
// compiled against the package calls the handler through that slot of `GNatives`; below 256
// with a one-byte token, above through the extended-call tokens), -1 for a native that binds
// by its name "int<Class>exec<Name>" only. No number may be reused, nor equal one of the base
// object class's (VoNativeTable.h). Value and Operands are what the handler writes and reads,
// in the letters of VoNativeSignature.h: the verifier types every call by them and the fixture
// package declares the native with them. Each is defined with `VO_ENGINE_NATIVE(Class, Name)`.
#pragma once

#include "VoEngineClasses.h"
#include "VoScript.h"

// Holds the package's natives as a table of macro rows, which is expanded with a different X for
// each purpose. One expansion turns every row into an enumerator carrying its number, and two more
// add up the rows into compile-time counts that are checked against fixed totals. A handler's
// source then names only class and function: VO_ENGINE_NATIVE builds the enumerator's name from
// the two and passes its value on with the package. A number is therefore written in one place,
// and a change to a row reaches every user of the list at the next build.
#define VO_ENGINE_NATIVES(X)                                                                                     \
    X(AActor, Error, 233, "-", "s")                                                                              \
    X(AActor, Sleep, 256, "-", "f")                                                                              \
    X(AActor, PlayAnim, 259, "-", "n?f?f")                                                                       \
    X(AActor, LoopAnim, 260, "-", "n?f?f?f")                                                                     \
    X(AActor, FinishAnim, 261, "-", "")                                                                          \
    X(AActor, SetCollision, 262, "-", "?z?z?z")                                                                  \
    X(AActor, HasAnim, 263, "z", "n")                                                                            \
    X(AActor, PlaySound, 264, "-", "o<Sound>?b?f?z?f?f?z")                                                       \
    X(AActor, PlayDummySound, 265, "-", "?f?f")                                                                  \
    X(AActor, Move, 266, "z", "v")                                                                               \
    X(AActor, SetLocation, 267, "z", "v")                                                                        \
    X(AActor, SetOwner, 272, "-", "o<Actor>")                                                                    \
    X(AActor, Trace, 277, "o<Actor>", "&v&vv?v?z?v")                                                             \
    X(AActor, Spawn, 278, "=o<Actor>", "c?o<Actor>?n?v?r?o<Actor>")                                              \
    X(AActor, Destroy, 279, "z", "")                                                                             \
    X(AActor, SetTimer, 280, "-", "fz")                                                                          \
    X(AActor, IsAnimating, 282, "z", "")                                                                         \
    X(AActor, SetCollisionSize, 283, "z", "ff")                                                                  \
    X(AActor, GetAnimGroup, 293, "n", "n")                                                                       \
    X(AActor, TweenAnim, 294, "-", "nf")                                                                         \
    X(AActor, SetBase, 298, "-", "o<Actor>")                                                                     \
    X(AActor, SetRotation, 299, "z", "r")                                                                        \
    X(AActor, FinishInterpolation, 301, "-", "")                                                                 \
    X(AActor, PollFinishInterpolation, 302, "!", "")                                                             \
    X(AActor, AllActors, 304, "@", "c&o<Actor>?n")                                                               \
    X(AActor, ChildActors, 305, "@", "c&o<Actor>")                                                               \
    X(AActor, BasedActors, 306, "@", "c&o<Actor>")                                                               \
    X(AActor, TouchingActors, 307, "@", "c&o<Actor>")                                                            \
    X(AActor, TraceActors, 309, "@", "c&o<Actor>&v&vv?v?v")                                                      \
    X(AActor, RadiusActors, 310, "@", "c&o<Actor>f?v")                                                           \
    X(AActor, VisibleActors, 311, "@", "c&o<Actor>?f?v")                                                         \
    X(AActor, VisibleCollidingActors, 312, "@", "c&o<Actor>?f?v?z")                                              \
    X(AActor, ListActors, 350, "@", "o&o<Actor>&to<Actor>")                                                      \
    X(AActor, EnemyActors, 351, "@", "o&o<Actor>&to<Actor>")                                                     \
    X(AActor, GhostActors, 352, "@", "c&o<Actor>?n?z")                                                           \
    X(AActor, AllPawns, 353, "@", "c&o<Pawn>?n")                                                                 \
    X(AActor, RadiusPawns, 354, "@", "c&o<Pawn>f?v")                                                             \
    X(AActor, AllPathNodes, 355, "@", "c&o<Actor>?n")                                                            \
    X(AActor, RadiusPathNodes, 356, "@", "c&o<Actor>f?v")                                                        \
    X(AActor, RadiusVisiblePathNodes, 357, "@", "c&o<Actor>f?v")                                                 \
    X(AActor, ProbewandActors, 358, "@", "&o<Actor>f?v")                                                         \
    X(AActor, PollSleep, 384, "!", "")                                                                           \
    X(AActor, PollFinishAnim, 385, "!", "")                                                                      \
    X(AActor, PollY3DFinishAnim, 400, "!", "")                                                                   \
    X(AActor, Y3DActorInit, 408, "-", "")                                                                        \
    X(AActor, Y3DSetIkTargetPosition, 409, "-", "no<Actor>vf")                                                   \
    X(AActor, Y3DClearIkTarget, 411, "-", "n")                                                                   \
    X(AActor, Y3DBonedTrace, 412, "-", "a&aaa")                                                                  \
    X(AActor, Y3DUsesY3DMesh, 413, "z", "")                                                                      \
    X(AActor, Y3DDrawHelpObjects, 414, "-", "aaaaaaaa")                                                          \
    X(AActor, Y3DSetIkTargetOrientation, 421, "-", "no<Actor>rf")                                                \
    X(AActor, Y3DGetJointWorldPos, 422, "-", "n&v&r")                                                            \
    X(AActor, Y3DPlayAnim, 426, "-", "nnz?f?finzzz")                                                             \
    X(AActor, Y3DLoopAnim, 427, "-", "nnz?f?finzzz")                                                             \
    X(AActor, Y3DTweenAnim, 428, "-", "nnz?f?finzzz")                                                            \
    X(AActor, Y3DIsAnimating, 429, "z", "n")                                                                     \
    X(AActor, Y3DFinishAnim, 430, "-", "n")                                                                      \
    X(AActor, Y3DAttach, 432, "-", "o<Actor>nn")                                                                 \
    X(AActor, Y3DDetach, 433, "-", "o<Actor>")                                                                   \
    X(AActor, Y3DSetIkTargetPositionAbs, 440, "-", "nvf")                                                        \
    X(AActor, Y3DSetIkTargetOrientationAbs, 441, "-", "nrf")                                                     \
    X(AActor, Y3DGetAttachPtCoords, 442, "-", "n&v&r")                                                           \
    X(AActor, Y3DApplyRotation, 443, "-", "nnf")                                                                 \
    X(AActor, Y3DPlaySkinAnim, 444, "n", "nnfffnnfff")                                                           \
    X(AActor, Y3DSetSkinAnim, 445, "-", "nnfff")                                                                 \
    X(AActor, Y3DClearSkinAnim, 447, "-", "n")                                                                   \
    X(AActor, Y3DTweenSkinAnim, 448, "-", "nnfff")                                                               \
    X(AActor, Y3DTweenSkinAnimDelay, 449, "-", "nnfff")                                                          \
    X(AActor, Y3DGetJointLocalPos, 450, "-", "n&v&r")                                                            \
    X(AActor, Y3DSetFullBodyAnimType, 451, "-", "i")                                                             \
    X(AActor, Y3DApplyIKOnBasePose, 452, "-", "nz")                                                              \
    X(AActor, Power, 453, "f", "ff")                                                                             \
    X(AActor, InterpolateRotation, 454, "r", "rrf")                                                              \
    X(AActor, Y3DGetAttachPtOffset, 455, "-", "n&v&r")                                                           \
    X(AActor, Y3DApplyWorldRotation, 456, "-", "nr")                                                             \
    X(AActor, Y3DGetJointLocalPosRel, 457, "-", "n&v&r")                                                         \
    X(AActor, Y3DGetJointWorldPosRel, 458, "-", "n&v&r")                                                         \
    X(AActor, Y3DRemoveRotation, 459, "-", "nzzz")                                                               \
    X(AActor, CheckFOV, 460, "f", "vro<Actor>ff&vzzff")                                                          \
    X(AActor, Y3DTweenOutAnim, 461, "-", "nf")                                                                   \
    X(AActor, Y3DGetAnimName, 462, "n", "i")                                                                     \
    X(AActor, Y3DGetAnimSource, 463, "n", "i")                                                                   \
    X(AActor, Y3DInitAltMeshes, 477, "-", "o<Mesh>")                                                             \
    X(AActor, Y3DGetAttachPtCoordsPrecomputed, 478, "-", "n&v&r")                                                \
    X(AActor, Y3DGetAnimSourceFromName, 479, "n", "n")                                                           \
    X(AActor, Y3DUpdateAnimationState, 490, "-", "o<Actor>")                                                     \
    X(AActor, Y3DCopySkinAnimState, 491, "-", "o<Actor>")                                                        \
    X(AActor, Y3DGetNextClassProps, 492, "-", "&o&nz")                                                           \
    X(AActor, Y3DGetNumAnims, 493, "-", "&i")                                                                    \
    X(AActor, Y3DGetNumAttachPts, 494, "-", "&i")                                                                \
    X(AActor, Y3DIsBoned, 495, "z", "")                                                                          \
    X(AActor, Y3DDoesBoneExist, 496, "z", "n")                                                                   \
    X(AActor, Y3DThumbDebug, 497, "-", "i")                                                                      \
    X(AActor, MakeNoise, 512, "-", "f")                                                                          \
    X(AActor, PlayerCanSeeMe, 532, "z", "")                                                                      \
    X(AActor, GetMapName, 539, "s", "ssi")                                                                       \
    X(AActor, GetNextSkin, 545, "-", "ssi&s&s")                                                                  \
    X(AActor, GetURLMap, 547, "s", "")                                                                           \
    X(AActor, ResizeActor, 600, "z", "ffzzz")                                                                    \
    X(AActor, PointCheck, 601, "z", "vv")                                                                        \
    X(AActor, GetRegion, 602, "-", "v&t<PointRegion>")                                                           \
    X(AActor, GetWaterLine, 603, "-", "v&v")                                                                     \
    X(AActor, SetSurfaceTexture, 604, "-", "vvo<Texture>zi")                                                     \
    X(AActor, GetSurfaceTexture, 605, "o<Texture>", "vv")                                                        \
    X(AActor, Y3DGetBoundingBox, 606, "-", "&v&v")                                                               \
    X(AActor, IsKeyDown, 834, "z", "i")                                                                          \
    X(AActor, PerformPhysics, 835, "-", "f")                                                                     \
    X(AActor, UpdateMultiSkins, 836, "-", "")                                                                    \
    X(AActor, MakeGhost, 838, "-", "z")                                                                          \
    X(AActor, GetAnimDuration, 839, "f", "n")                                                                    \
    X(AActor, UpdateBeamSections, 850, "-", "f")                                                                 \
    X(AActor, StartDialog, 851, "i", "snnn?s")                                                                   \
    X(AActor, GetDialogueCameraData, 852, "i", "&v&r&f&i")                                                       \
    X(AActor, FindBestDialogLine, 853, "i", "&isnnn?s")                                                          \
    X(AActor, IsDialogThreadPlaying, 854, "z", "i")                                                              \
    X(AActor, FastForward, 855, "z", "z")                                                                        \
    X(AActor, IsDialogLineSpecial, 856, "z", "i")                                                                \
    X(AActor, SpawnUsingString, 857, "o<Actor>", "s?o<Actor>?n?v?r?o<Actor>")                                    \
    X(AActor, GetRendererFlags, 858, "i", "")                                                                    \
    X(AActor, ScriptTick, 902, "-", "f")                                                                         \
    X(AActor, GetMapTitle, 906, "s", "")                                                                         \
    X(AActor, TestCondition, 950, "z", "s")                                                                      \
    X(AActor, MoveSmooth, 3969, "z", "v")                                                                        \
    X(AActor, SetPhysics, 3970, "-", "b")                                                                        \
    X(AActor, AutonomousPhysics, 3971, "-", "f")                                                                 \
    X(AActor, ConsoleCommand, -1, "s", "s")                                                                      \
    X(AActor, DemoPlaySound, -1, "-", "o<Sound>?b?f?z?f?f")                                                      \
    X(AActor, GetNextInt, -1, "s", "si")                                                                         \
    X(AActor, GetNextIntDesc, -1, "-", "si&s&s")                                                                 \
    X(AActor, GetSoundDuration, -1, "f", "o<Sound>")                                                             \
    X(AActor, PlayOwnedSound, -1, "-", "o<Sound>?b?f?z?f?f")                                                     \
    X(APawn, MoveTo, 500, "-", "v?f")                                                                            \
    X(APawn, PollMoveTo, 501, "!", "")                                                                           \
    X(APawn, MoveToward, 502, "-", "o<Actor>?f")                                                                 \
    X(APawn, PollMoveToward, 503, "!", "")                                                                       \
    X(APawn, StrafeTo, 504, "-", "vv")                                                                           \
    X(APawn, PollStrafeTo, 505, "!", "")                                                                         \
    X(APawn, StrafeFacing, 506, "-", "vo<Actor>")                                                                \
    X(APawn, PollStrafeFacing, 507, "!", "")                                                                     \
    X(APawn, TurnTo, 508, "-", "v")                                                                              \
    X(APawn, PollTurnTo, 509, "!", "")                                                                           \
    X(APawn, TurnToward, 510, "-", "o<Actor>")                                                                   \
    X(APawn, PollTurnToward, 511, "!", "")                                                                       \
    X(APawn, LineOfSightTo, 514, "z", "o<Actor>")                                                                \
    X(APawn, FindPathToward, 517, "o<Actor>", "o<Actor>?z?z")                                                    \
    X(APawn, FindPathTo, 518, "o<Actor>", "v?z?z")                                                               \
    X(APawn, actorReachable, 520, "z", "o<Actor>")                                                               \
    X(APawn, pointReachable, 521, "z", "v")                                                                      \
    X(APawn, ClearPaths, 522, "-", "")                                                                           \
    X(APawn, EAdjustJump, 523, "v", "")                                                                          \
    X(APawn, FindStairRotation, 524, "i", "f")                                                                   \
    X(APawn, FindRandomDest, 525, "o<Actor>", "?z")                                                              \
    X(APawn, PickWallAdjust, 526, "z", "")                                                                       \
    X(APawn, WaitForLanding, 527, "-", "")                                                                       \
    X(APawn, PollWaitForLanding, 528, "!", "")                                                                   \
    X(APawn, AddPawn, 529, "-", "")                                                                              \
    X(APawn, RemovePawn, 530, "-", "")                                                                           \
    X(APawn, PickTarget, 531, "o<Actor>", "&f&fvv")                                                              \
    X(APawn, CanSee, 533, "z", "o<Actor>")                                                                       \
    X(APawn, PickAnyTarget, 534, "o<Actor>", "&f&fvv")                                                           \
    X(APawn, FindBestInventoryPath, 540, "o<Actor>", "&f?z")                                                     \
    X(APawn, MoveTo2, 583, "-", "v?f")                                                                           \
    X(APawn, ClearLatentMovement, 837, "-", "")                                                                  \
    X(APawn, ClientHearSound, -1, "-", "o<Actor>io<Sound>vv")                                                    \
    X(APawn, StopWaiting, -1, "-", "")                                                                           \
    X(APlayerPawn, ResetKeyboard, 544, "-", "")                                                                  \
    X(APlayerPawn, UpdateURL, 546, "-", "ssz")                                                                   \
    X(APlayerPawn, ClientTravel, -1, "-", "s?b?z")                                                               \
    X(APlayerPawn, ConsoleCommand, -1, "s", "s")                                                                 \
    X(APlayerPawn, CopyToClipboard, -1, "-", "s")                                                                \
    X(APlayerPawn, GetDefaultURL, -1, "s", "s")                                                                  \
    X(APlayerPawn, GetEntryLevel, -1, "o<LevelInfo>", "")                                                        \
    X(APlayerPawn, GetPlayerNetworkAddress, -1, "s", "")                                                         \
    X(APlayerPawn, PasteFromClipboard, -1, "s", "s")                                                             \
    X(ANavigationPoint, describeSpec, 519, "-", "i&o<Actor>&o<Actor>&i&i")                                       \
    X(AZoneInfo, ZoneActors, 308, "@", "c&o<Actor>")                                                             \
    X(AWarpZoneInfo, Warp, 314, "-", "&v&v&r")                                                                   \
    X(AWarpZoneInfo, UnWarp, 315, "-", "&v&v&r")                                                                 \
    X(ALevelInfo, GetAddressURL, -1, "s", "")                                                                    \
    X(ALevelInfo, GetLocalURL, -1, "s", "")                                                                      \
    X(AGameInfo, GetNetworkNumber, -1, "s", "")                                                                  \
    X(AGameInfo, ParseKillMessage, -1, "s", "ssss")                                                              \
    X(ADecal, AttachDecal, -1, "o<Texture>", "f?v")                                                              \
    X(ADecal, DetachDecal, -1, "-", "")                                                                          \
    X(AStatLog, BatchLocal, -1, "-", "")                                                                         \
    X(AStatLog, BrowseRelativeLocalURL, -1, "-", "s")                                                            \
    X(AStatLog, ExecuteLocalLogBatcher, -1, "-", "")                                                             \
    X(AStatLog, ExecuteSilentLogBatcher, -1, "-", "")                                                            \
    X(AStatLog, ExecuteWorldLogBatcher, -1, "-", "")                                                             \
    X(AStatLog, GetGMTRef, -1, "s", "")                                                                          \
    X(AStatLog, GetMapFileName, -1, "s", "")                                                                     \
    X(AStatLog, InitialCheck, -1, "-", "o<GameInfo>")                                                            \
    X(AStatLog, LogMutator, -1, "-", "o<Mutator>")                                                               \
    X(AStatLogFile, CloseLog, -1, "-", "")                                                                       \
    X(AStatLogFile, FileFlush, -1, "-", "")                                                                      \
    X(AStatLogFile, FileLog, -1, "-", "s")                                                                       \
    X(AStatLogFile, GetChecksum, -1, "-", "&s")                                                                  \
    X(AStatLogFile, OpenLog, -1, "-", "")                                                                        \
    X(AStatLogFile, Watermark, -1, "-", "s")                                                                     \
    X(ATimeDemo, CloseFile, -1, "-", "")                                                                         \
    X(ATimeDemo, OpenFile, -1, "-", "")                                                                          \
    X(ATimeDemo, WriteToFile, -1, "-", "s")                                                                      \
    X(AZETH_Pawn, PollMoveTo2, 582, "!", "")                                                                     \
    X(AZETH_ChainSpark, ChainSparkTick, 911, "-", "f")                                                           \
    X(AZETH_ChainSpark, SpawnChain, 912, "-", "")                                                                \
    X(AZETH_ChainSpark, ForceUpdate, 913, "-", "")                                                               \
    X(AZETH_Dialog, PlayDialogLine, 840, "-", "si")                                                              \
    X(AZETH_DialogInput, DialogTick, 903, "-", "f")                                                              \
    X(AZETH_Document, LoadDocument, 841, "-", "ss")                                                              \
    X(AZETH_Document, LocalizeDocument, 842, "-", "ss")                                                          \
    X(AZETH_Document, FindDocument, 843, "-", "s")                                                               \
    X(AZETH_Hud, DrawLoadGameList, 844, "-", "")                                                                 \
    X(AZETH_Hud, LoadByFileID, 845, "-", "i")                                                                    \
    X(AZETH_Hud, DeleteByFileID, 846, "-", "i")                                                                  \
    X(AZETH_Sparks, SparkTick, 910, "-", "f")                                                                    \
    X(AZETH_Spline, GetSplineData, 833, "-", "f&f&o<ZETH_Spline>&v&r")                                           \
    X(AZETH_Weather, WeatherTick, 900, "-", "f")                                                                 \
    X(AZETH_Weather, InitialSetUp, 901, "-", "")                                                                 \
    X(UCanvas, StrLen, 464, "-", "s&f&f")                                                                        \
    X(UCanvas, DrawText, 465, "-", "s?z")                                                                        \
    X(UCanvas, DrawTile, 466, "-", "o<Texture>ffffff")                                                           \
    X(UCanvas, DrawActor, 467, "-", "o<Actor>zz")                                                                \
    X(UCanvas, DrawTileClipped, 468, "-", "o<Texture>ffffff")                                                    \
    X(UCanvas, DrawTextClipped, 469, "-", "s?z")                                                                 \
    X(UCanvas, TextSize, 470, "-", "s&f&f")                                                                      \
    X(UCanvas, DrawClippedActor, 471, "-", "o<Actor>ziiii?z")                                                    \
    X(UCanvas, DrawPortal, 480, "-", "iiiio<Actor>vr?i?z")                                                       \
    X(UCanvas, DrawScaledText, 481, "-", "sf")                                                                   \
    X(UCanvas, SetRenderFrame, 482, "-", "iiiivr?i?z")                                                           \
    X(UCanvas, ResetRenderFrame, 483, "-", "")                                                                   \
    X(UCanvas, GetScreenCoords, 484, "z", "v&i&i&f")                                                             \
    X(UConsole, ConsoleCommand, -1, "z", "s")                                                                    \
    X(UScriptedTexture, DrawText, 472, "-", "ffso<Font>")                                                        \
    X(UScriptedTexture, DrawTile, 473, "-", "ffffffffo<Texture>z")                                               \
    X(UScriptedTexture, DrawColoredText, 474, "-", "ffso<Font>t<Color>")                                         \
    X(UScriptedTexture, ReplaceTexture, 475, "-", "o<Texture>")                                                  \
    X(UScriptedTexture, TextSize, 476, "-", "s&f&fo<Font>")

// ENGINE_NATIVE_<Class>_<Name>: the native's number, -1 when it has none.
enum EEngineNative : int32_t
{
// Builds the enumerator from class and name together, because the name alone is not unique:
// DrawText, DrawTile and TextSize occur in both UCanvas and UScriptedTexture. X(AActor, Sleep,
// 256, "-", "f") becomes `ENGINE_NATIVE_AActor_Sleep = (256),`. The two strings are accepted and
// dropped, since every X must take all five arguments even when it uses three. The enumeration is
// unscoped, so these names land in the surrounding scope, and the long prefix keeps them apart
// from the event globals, which start with ENGINE_ as well.
#define VO_ENGINE_NATIVE_NUMBER(Class, Name, Number, Value, Operands) ENGINE_NATIVE_##Class##_##Name = (Number),
    // Listing the same class and name twice stops the build here, as an enumerator cannot be
    // defined again. Using a number twice does not, because enumerators may share a value; the
    // rows with -1 depend on that, all forty being equal. Uniqueness of numbers is thus a rule to
    // keep by hand when editing the list. The signed underlying type gives -1 a place beside the
    // slots. The comma after the last enumerator is allowed by the language.
    VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBER)
#undef VO_ENGINE_NATIVE_NUMBER
};

// Ignores all five arguments and leaves +1, so expanding the list gives one term per row, whatever
// the row contains. The sign belongs to the macro because the list puts no separator between rows;
// without it the ones would stand side by side and not form an expression.
#define VO_ENGINE_NATIVE_ONE(Class, Name, Number, Value, Operands) +1
// Adds 1 for a row with a slot and 0 for one bound by name: 233 gives +((233) >= 0), which is 1,
// and -1 gives +((-1) >= 0), which is 0. A slot number of 0 would count as numbered. The outer
// parentheses are essential, because + binds more tightly than >=. Without them the expansion
// would become one long chain of comparisons between sums, whose result could only be 0 or 1, and
// not a total.
#define VO_ENGINE_NATIVE_NUMBERED(Class, Name, Number, Value, Operands) +((Number) >= 0)
// The macro passed as X only has to exist at this point, where the list is expanded, so it can be
// defined after the list and dropped again straight afterwards. The leading 0 starts the sum,
// giving 0+1+1+1 after Error, Sleep and PlayAnim, and would leave a valid 0 if the list were ever
// empty. The total counts rows in the list, not handlers that have been written, so it says
// nothing about whether each native has a body.
inline constexpr int32_t ENGINE_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_ONE);
// Each comparison yields a bool that is promoted to int when added, so the sum is the number of
// true comparisons. Over AStatLogFile's six rows it adds nothing, since all of them have -1, while
// over UCanvas's thirteen it adds thirteen. Subtracting it from ENGINE_NATIVE_COUNT gives the
// natives that bind by name only, 237 - 197 = 40. Being constexpr, both counts can be used in the
// assertions below and as array sizes.
inline constexpr int32_t ENGINE_NUMBERED_NATIVE_COUNT = 0 VO_ENGINE_NATIVES(VO_ENGINE_NATIVE_NUMBERED);
#undef VO_ENGINE_NATIVE_ONE
#undef VO_ENGINE_NATIVE_NUMBERED
// Stops the build when a row is lost or added without the total being changed on purpose, for
// instance when a merge drops a line from the long list. A new native therefore needs this number
// raised in the same change, to 238 for one more row, and the message repeats the figure as text,
// so it has to be edited too. Replacing one row by another goes unnoticed, since only the quantity
// is compared.
static_assert(ENGINE_NATIVE_COUNT == 237, "the Engine package has 237 natives");
// Guards the split between the two ways of binding, which the first total cannot see: giving a -1
// row a number leaves 237 as it was but makes this count 198. A new numbered native raises both
// figures, while a new one with -1 raises only the first. Changing one slot number into another,
// say 500 into 499, passes both checks although it alters the package format, so such an edit
// needs its own care.
static_assert(ENGINE_NUMBERED_NATIVE_COUNT == 197, "197 of them are called by number");

// Defines the native Name of Class under its number from the list above and registers it for
// the package; a native missing from the list does not compile. The handler's body follows.
#define VO_ENGINE_NATIVE(Class, Name) VO_IMPLEMENT_NATIVE(GEnginePackage, Class, Name, ENGINE_NATIVE_##Class##_##Name)
