// The game's cinematic, dialog, document and HUD actors, and menus.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

#define VO_PROPERTIES_AHUD(V, B, BOOLS)                            \
    V(Int, _, HudMode, 1, 0, T) /* chosen */                       \
    V(Int, _, Crosshair, 1, 0, T) /* chosen */                     \
    V(Class, AActor, MainMenuType, 1, 0, T) /* chosen */           \
    V(Str, _, HUDConfigWindowType, 1, 0, T)                        \
    V(Object, AMenu, MainMenu, 1, 0, T) /* chosen */

class AHUD : public AActor
{
    DECLARE_CLASS(AHUD, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AHUD)
};
VO_CLASS_SCHEMA(AHUD)

#define VO_PROPERTIES_AZETH_Hud(V, B, BOOLS)               \
    V(Float, _, ScreenOpacity, 1, 0, T) /* chosen */       \
    V(Float, _, LetterBoxOpacity, 1, 0, T) /* chosen */    \
    V(Float, _, ScreenFadeSpeed, 1, 0, T) /* chosen */     \
    V(Float, _, LetterBoxSpeed, 1, 0, T) /* chosen */

class AZETH_Hud : public AHUD
{
    DECLARE_CLASS(AZETH_Hud, AHUD)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Hud)
};
VO_CLASS_SCHEMA(AZETH_Hud)

#define VO_PROPERTIES_AMenu(V, B, BOOLS)                         \
    V(Object, AMenu, ParentMenu, 1, 0, T) /* chosen */           \
    V(Int, _, Selection, 1, 0, T) /* chosen */                   \
    V(Int, _, MenuLength, 1, 0, T) /* chosen */                  \
    V(Object, APlayerPawn, PlayerOwner, 1, 0, T) /* chosen */    \
    V(Str, _, HelpMessage, 24, 0, T) /* chosen */                \
    V(Str, _, MenuList, 24, 0, T) /* chosen */                   \
    V(Str, _, LeftString, 1, 0, T) /* chosen */                  \
    V(Str, _, RightString, 1, 0, T) /* chosen */                 \
    V(Str, _, CenterString, 1, 0, T) /* chosen */                \
    V(Str, _, EnabledString, 1, 0, T) /* chosen */               \
    V(Str, _, DisabledString, 1, 0, T) /* chosen */              \
    V(Str, _, MenuTitle, 1, 0, T) /* chosen */                   \
    V(Str, _, YesString, 1, 0, T) /* chosen */                   \
    V(Str, _, NoString, 1, 0, T) /* chosen */

class AMenu : public AActor
{
    DECLARE_CLASS(AMenu, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AMenu)
};
VO_CLASS_SCHEMA(AMenu)

#define VO_PROPERTIES_AZETH_Camera(V, B, BOOLS)                         \
    V(Int, _, CameraType, 1, 0, T) /* chosen */                         \
    V(Int, _, RailType, 1, 0, T) /* chosen */                           \
    V(Struct, FVector, FocusOffset, 1, 0, T) /* chosen */               \
    V(Struct, FRotator, FocusRotation, 1, 0, T) /* chosen */            \
    V(Float, _, FocusPitch, 1, 0, T) /* chosen */                       \
    V(Float, _, FocusDistance, 1, 0, T) /* chosen */                    \
    V(Float, _, LatencyHorizontal, 1, 0, T) /* chosen */                \
    V(Float, _, LatencyVertical, 1, 0, T) /* chosen */                  \
    V(Struct, FRotator, LatencyRotation, 1, 0, T) /* chosen */          \
    V(Object, AActor, NextCamera, 1, 0, T) /* chosen */                 \
    V(Object, AActor, Next, 1, 0, T) /* chosen */                       \
    V(Float, _, TimeElapsed, 1, 0, T) /* chosen */                      \
    V(Object, AActor, Focus, 1, 0, T) /* chosen */                      \
    V(Struct, FRotator, CameraDesiredRotation, 1, 0, T) /* chosen */    \
    V(Float, _, CameraSplash1, 1, 0, T) /* chosen */                    \
    V(Float, _, CameraSplash2, 1, 0, T) /* chosen */

class AZETH_Camera : public AActor
{
    DECLARE_CLASS(AZETH_Camera, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Camera)
};
VO_CLASS_SCHEMA(AZETH_Camera)

#define VO_PROPERTIES_AZETH_Commander(V, B, BOOLS)         \
    V(Float, _, StartTime, 1, 0, T) /* chosen */           \
    V(Float, _, StopTime, 1, 0, T) /* chosen */            \
    V(Object, AActor, Spline, 1, 0, T) /* chosen */        \
    V(Object, AActor, Next, 1, 0, T) /* chosen */          \
    V(Object, AActor, Commander, 1, 0, T) /* chosen */     \
    V(Object, AActor, Refs, 1, 0, T) /* chosen */          \
    V(Struct, FVector, TailScale, 1, 0, T) /* chosen */    \
    V(Object, AActor, Closest, 1, 0, T) /* chosen */       \
    V(Float, _, ClosestT, 1, 0, T) /* chosen */            \
    V(Float, _, OldStartTime, 1, 0, T) /* chosen */        \
    V(Int, _, TriggerID, 1, 0, T) /* chosen */

class AZETH_Commander : public AActor
{
    DECLARE_CLASS(AZETH_Commander, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Commander)
};
VO_CLASS_SCHEMA(AZETH_Commander)

#define VO_PROPERTIES_AZETH_Spline(V, B, BOOLS)                    \
    V(Float, _, Pause, 1, 0, T)                                    \
    V(Float, _, Speed, 1, 0, T)                                    \
    V(Float, _, ExtraDuration, 1, 0, T)                            \
    BOOLS(B(bBlendRotation, 0)) /* chosen: its word */             \
    V(Float, _, RollDegrees, 1, 0, T)                              \
    V(Float, _, SmoothRotateSpeed, 1, 0, T) /* chosen */           \
    V(Float, _, SmoothMoveSpeed, 1, 0, T) /* chosen */             \
    V(Struct, FRotator, LocalRotation, 1, 0, T)                    \
    V(Byte, _, Interpolation, 1, 0, T)                             \
    V(Byte, _, Focus, 1, 0, T)                                     \
    V(Struct, FVector, FocusOffset, 1, 0, T)                       \
    V(Name, _, FocusActorTag, 1, 0, T)                             \
    V(Struct, FVector, FocusFollowOffset, 1, 0, T)                 \
    BOOLS(B(bRotateFollowOffset, 0)) /* chosen: its word */        \
    V(Name, _, MoveActorTag, 1, 0, T) /* chosen */                 \
    V(Object, AActor, Prev, 1, 0, T) /* chosen */                  \
    V(Object, AZETH_Spline, Next, 1, 0, T)                         \
    V(Struct, FVector, Tangent, 1, 0, T)                           \
    V(Object, AActor, TangentActor, 1, 0, T) /* chosen */          \
    V(Float, _, Length, 1, 0, T)                                   \
    V(Float, _, Duration, 1, 0, T)                                 \
    V(Float, _, AveSpeed, 1, 0, T)                                 \
    V(Float, _, TimeLine, 1, 0, T) /* chosen */                    \
    V(Float, _, MaxTime, 1, 0, T) /* chosen */                     \
    V(Object, AActor, Commander, 1, 0, T) /* chosen */             \
    V(Object, AActor, FocalActor, 1, 0, T)                         \
    V(Object, AActor, MoveActor, 1, 0, T) /* chosen */             \
    V(Object, UTexture, HeadTexture, 1, 0, T) /* chosen */         \
    V(Object, UTexture, TailTexture, 1, 0, T) /* chosen */         \
    V(Struct, FVector, TailScale, 1, 0, T) /* chosen */            \
    V(Float, _, Time, 1, 0, T) /* chosen */                        \
    V(Struct, FVector, TimePos, 1, 0, T) /* chosen */              \
    V(Struct, FRotator, TimeRot, 1, 0, T) /* chosen */             \
    V(Float, _, TimeAlpha, 1, 0, T) /* chosen */                   \
    V(Float, _, TimeSpeed, 1, 0, T) /* chosen */                   \
    V(Object, AActor, TimeSpline, 1, 0, T) /* chosen */            \
    V(Struct, FVector, OriginalMovePos, 1, 0, T) /* chosen */      \
    V(Struct, FRotator, OriginalMoveRot, 1, 0, T) /* chosen */     \
    V(Float, _, OriginalPrePivotZ, 1, 0, T) /* chosen */           \
    V(Struct, FVector, PivotOffset, 1, 0, T) /* chosen */          \
    V(Int, _, TriggerID, 1, 0, T) /* chosen */

// Where a cinematic path stands at a time: the point whose segment is in use, the fraction of
// that segment covered, the position and the view rotation. bFinished says that the time lies
// beyond the path's end or that the walk went round a loop past the path's first point.
struct FSplineSample
{
    AZETH_Spline* Segment = nullptr;
    float Alpha = 0.0f;
    FVector Position;
    FRotator Rotation;
    bool bFinished = false;
};

// A point of a cinematic path (VoSpline*.cpp): the path runs from a point along Next, and the
// segment of a point from it to its Next. Focus says where a camera on the segment looks.
class AZETH_Spline : public AActor
{
    DECLARE_CLASS(AZETH_Spline, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Spline)

    // The path that begins at this point, Time seconds after it left it.
    FSplineSample Evaluate(float Time);
    // The view rotation at Position, Alpha of the way along this point's segment.
    FRotator GetFocusRotation(float Alpha, const FVector& Position);
    // The point Alpha of the way along this point's segment: a straight line or a Hermite curve.
    FVector CurvePoint(float Alpha) const;
    // The actor tagged FocusActorTag, kept in FocalActor; none when the level has none.
    AActor* FindFocalActor();
};
VO_CLASS_SCHEMA(AZETH_Spline)

#define VO_PROPERTIES_AZETH_Director(V, B, BOOLS)                   \
    V(Float, _, FOV, 1, 0, T) /* chosen */                          \
    V(Struct, FVector, FadeOrFlashColor, 1, 0, T) /* chosen */      \
    V(Float, _, ShakeIntensity, 1, 0, T) /* chosen */               \
    V(Float, _, BobIntensity, 1, 0, T) /* chosen */                 \
    V(Float, _, BobRate, 1, 0, T) /* chosen */                      \
    V(Object, UMusic, SoundTrack, 1, 0, T) /* chosen */             \
    V(Float, _, SoundVolume, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, BobPosition, 1, 0, T) /* chosen */           \
    V(Struct, FVector, BobBounce, 1, 0, T) /* chosen */             \
    V(Struct, FVector, ShakeOffset, 1, 0, T) /* chosen */           \
    V(Object, AActor, LastTalker, 1, 0, T) /* chosen */             \
    V(Struct, FVector, LastTalkerLocation, 1, 0, T) /* chosen */

class AZETH_Director : public AZETH_Spline
{
    DECLARE_CLASS(AZETH_Director, AZETH_Spline)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Director)
};
VO_CLASS_SCHEMA(AZETH_Director)

#define VO_PROPERTIES_AZETH_Dialog(V, B, BOOLS)              \
    V(Float, _, PauseBetweenLines, 1, 0, T) /* chosen */     \
    V(Object, AActor, BeamDownItem, 1, 0, T) /* chosen */    \
    V(Float, _, Line, 1, 0, T) /* chosen */                  \
    V(Float, _, TimeDelay, 1, 0, T) /* chosen */             \
    V(Object, AActor, Speaker, 1, 0, T) /* chosen */         \
    V(Str, _, SpeakerName, 1, 0, T) /* chosen */             \
    V(Str, _, DialogName, 1, 0, T) /* chosen */

class AZETH_Dialog : public AActor
{
    DECLARE_CLASS(AZETH_Dialog, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Dialog)

    // Dispatches entry LineNumber (1 for the first) of the section of the actor's conversation
    // file; past the end the conversation is completed, and a missing file or section
    // destroys the actor (Gameplay/Dialog/VoDialogConversation.cpp).
    void DialogSection(const char* Section, int32_t LineNumber);
    // Turns one entry, "key=value", into the script events it names.
    void DialogLine(const char* Text);
};
VO_CLASS_SCHEMA(AZETH_Dialog)

#define VO_PROPERTIES_AZETH_Engine(V, B, BOOLS)

class AZETH_Engine : public AActor
{
    DECLARE_CLASS(AZETH_Engine, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Engine)
};
VO_CLASS_SCHEMA(AZETH_Engine)

#define VO_PROPERTIES_AZETH_DialogInput(V, B, BOOLS)    \
    V(Int, _, NumVellansSaved, 1, 0, T) /* chosen */    \
    V(Float, _, LoadBalance, 1, 0, T) /* chosen */

class AZETH_DialogInput : public AZETH_Engine
{
    DECLARE_CLASS(AZETH_DialogInput, AZETH_Engine)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_DialogInput)

    // A condition term "class property operator value" for Actor: 1 or 0, -1 when it cannot
    // be evaluated (a missing token, class or property, or an actor of another class).
    int32_t TestProperty(AActor* Actor, const char* Text);
};
VO_CLASS_SCHEMA(AZETH_DialogInput)

// The document viewer's list holds this many names and descriptions.
inline constexpr int32_t DOCUMENT_LIST_SIZE = 30;

#define VO_PROPERTIES_AZETH_Document(V, B, BOOLS)             \
    V(Str, _, DocName, DOCUMENT_LIST_SIZE, 0, T)              \
    V(Str, _, DocInfo, DOCUMENT_LIST_SIZE, 0, T)              \
    V(Int, _, NumDocuments, 1, 0, T)                          \
    V(Int, _, PlayerMission, 1, 0, T) /* chosen */            \
    V(Float, _, SelectedDocument, 1, 0, T) /* chosen */       \
    V(Int, _, ListID, 1, 0, T) /* chosen */                   \
    V(Int, _, Scroll, 1, 0, T) /* chosen */                   \
    V(Str, _, CurrentDoc, 1, 0, T)                            \
    V(Str, _, CurrentFile, 1, 0, T)                           \
    V(Float, _, DocumentMaxY, 1, 0, T) /* chosen */           \
    V(Str, _, Title, 1, 0, T)                                 \
    V(Int, _, MissionLevel, 1, 0, T) /* chosen */             \
    V(Int, _, currentSize, 1, 0, T) /* chosen */              \
    V(Int, _, currentColor, 1, 0, T) /* chosen */             \
    V(Float, _, currentJust, 1, 0, T) /* chosen */

class AZETH_Document : public AActor
{
    DECLARE_CLASS(AZETH_Document, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Document)
};
VO_CLASS_SCHEMA(AZETH_Document)

#define VO_PROPERTIES_AZETH_ProbewandInfo(V, B, BOOLS) \
    V(Str, _, GroupName, 1, 0, T) /* chosen */    \
    VO_PROBEWAND_TEXTS(V)

class AZETH_ProbewandInfo : public AActor
{
    DECLARE_CLASS(AZETH_ProbewandInfo, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_ProbewandInfo)
};
VO_CLASS_SCHEMA(AZETH_ProbewandInfo)

VO_DECLARE_PLAIN_CLASS(AZETH_RenderConstraint, AZETH_Engine)
VO_DECLARE_PLAIN_CLASS(AZETH_Tangent, AZETH_Engine)
