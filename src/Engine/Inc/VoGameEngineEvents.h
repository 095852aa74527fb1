// The parameter records of the script events that the game engine sends: the player's view
// and its canvas overlays, the game info's start, the HUD's notices.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoMath.h"

// "PlayerCalcView": the view actor, camera location and rotation, each in and out.
struct FPlayerCalcViewParms
{
#define VO_PROPERTIES_FPlayerCalcViewParms(V, B, BOOLS)                                                        \
    V(Object, AActor, ViewActor, 1, CPF_Parm | CPF_OutParm, N)                                                 \
    V(Struct, FVector, CameraLocation, 1, CPF_Parm | CPF_OutParm, N)                                           \
    V(Struct, FRotator, CameraRotation, 1, CPF_Parm | CPF_OutParm, N)
    VO_PROPERTIES_FPlayerCalcViewParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FPlayerCalcViewParms)

// "UnderWaterSounds": whether the view target hears as under water (1) or not (0); the audio
// subsystem asks it each frame.
struct FIntResultParms
{
#define VO_PROPERTIES_FIntResultParms(V, B, BOOLS) V(Int, _, ReturnValue, 1, CPF_Parm | CPF_OutParm | CPF_ReturnParm, N)
    VO_PROPERTIES_FIntResultParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FIntResultParms)

// "PreRender" and "PostRender" of the player and the console.
struct FCanvasEventParms
{
#define VO_PROPERTIES_FCanvasEventParms(V, B, BOOLS) V(Object, UCanvas, Canvas, 1, CPF_Parm, N)
    VO_PROPERTIES_FCanvasEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FCanvasEventParms)

// "InitGame": the URL's options; the error text out.
struct FInitGameParms
{
#define VO_PROPERTIES_FInitGameParms(V, B, BOOLS)                                                              \
    V(Str, _, Options, 1, CPF_Parm, N)                                                                         \
    V(Str, _, Error, 1, CPF_Parm | CPF_OutParm, N)
    VO_PROPERTIES_FInitGameParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FInitGameParms)

// "HudEvent": the notice's number.
struct FHudEventParms
{
#define VO_PROPERTIES_FHudEventParms(V, B, BOOLS) V(Int, _, Code, 1, CPF_Parm, N)
    VO_PROPERTIES_FHudEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FHudEventParms)

// "ServerTravel" of the level info: the URL and whether the players' items travel with them.
struct FServerTravelParms
{
#define VO_PROPERTIES_FServerTravelParms(V, B, BOOLS)                                                          \
    V(Str, _, URL, 1, CPF_Parm, N)                                                                             \
    BOOLS(B(bItems, CPF_Parm))
    VO_PROPERTIES_FServerTravelParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FServerTravelParms)

// "BroadcastMessage": the text for every player and whether it beeps.
struct FBroadcastMessageParms
{
#define VO_PROPERTIES_FBroadcastMessageParms(V, B, BOOLS)                                                      \
    V(Str, _, Msg, 1, CPF_Parm, N)                                                                             \
    BOOLS(B(bBeep, CPF_Parm))
    VO_PROPERTIES_FBroadcastMessageParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FBroadcastMessageParms)

// The console's "KeyType": a typed character; true when the console took it.
struct FConsoleKeyTypeParms
{
#define VO_PROPERTIES_FConsoleKeyTypeParms(V, B, BOOLS)                                                       \
    V(Byte, _, Key, 1, CPF_Parm, N)                                                                            \
    BOOLS(B(ReturnValue, CPF_Parm | CPF_OutParm | CPF_ReturnParm))
    VO_PROPERTIES_FConsoleKeyTypeParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FConsoleKeyTypeParms)

// The console's "KeyEvent": a key, its action (EInputAction) and amount; true when the
// console took it.
struct FConsoleKeyEventParms
{
#define VO_PROPERTIES_FConsoleKeyEventParms(V, B, BOOLS)                                                      \
    V(Byte, _, Key, 1, CPF_Parm, N)                                                                            \
    V(Byte, _, Action, 1, CPF_Parm, N)                                                                         \
    V(Float, _, Delta, 1, CPF_Parm, N)                                                                         \
    BOOLS(B(ReturnValue, CPF_Parm | CPF_OutParm | CPF_ReturnParm))
    VO_PROPERTIES_FConsoleKeyEventParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FConsoleKeyEventParms)

// The console's "Message": a line written to it, with its event name. Native code passes no
// sender and no related object.
struct FConsoleMessageParms
{
#define VO_PROPERTIES_FConsoleMessageParms(V, B, BOOLS)                                                       \
    V(Object, UObject, Sender, 1, CPF_Parm, N)  /* chosen */                                                   \
    V(Str, _, Msg, 1, CPF_Parm, N)                                                                             \
    V(Object, UObject, Related, 1, CPF_Parm, N) /* chosen: an 8-byte parameter native code leaves empty */     \
    V(Name, _, Type, 1, CPF_Parm, N)
    VO_PROPERTIES_FConsoleMessageParms(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FConsoleMessageParms)
