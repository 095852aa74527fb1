// State frames that a hostile package, map or saved game could bring with an object, set on a
// live object before it is saved: each names what the load must refuse, and the warning that
// says so. A carrier (package, map, saved game) gives the classes the frames refer to, saves
// the object, rewrites the saved code position where the case asks (a position no frame in
// memory can hold), and loads it again.
#pragma once

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "VoClass.h"
#include "VoNativeTable.h"
#include "VoStack.h"

// What the frames refer to: the object's class, a state of it whose code starts a statement at
// offset 0 that runs past offset 1, a state of a class the object's is not, and a function of
// the object's class.
struct FFrameWorld
{
    UClass* Class = nullptr;
    UState* Own = nullptr;
    UState* Foreign = nullptr;
    UFunction* Function = nullptr;
};

struct FSavedFrameCase
{
    const char* Form;
    std::function<void(FStateFrame&, const FFrameWorld&)> Set;
    const char* Warning;               // the start of the refusal's reason; empty: the frame is valid
    int32_t SavedPosition = INT_MIN;   // the code position written into the file, INT_MIN to keep it
};

inline void PutFrame(FStateFrame& Frame, UState* State, UStruct* Node, int32_t Position)
{
    Frame.StateNode = State;
    Frame.Node = Node;
    Frame.Code = Node->Script.GetData() + Position;
}

// The mask a state's entry gives: what it may take.
inline uint64_t EnteredMask(const FFrameWorld& World)
{
    return (World.Class->ProbeMask | World.Own->ProbeMask) & World.Own->IgnoreMask;
}

inline const std::vector<FSavedFrameCase>& SavedFrameCases()
{
    using W = const FFrameWorld&;
    static const std::vector<FSavedFrameCase> Cases = {
        {"its state is a state of another class",
         [](FStateFrame& F, W World) { PutFrame(F, World.Foreign, World.Foreign, 0); }, "its state "},
        {"its code node is a state of another class",
         [](FStateFrame& F, W World) { PutFrame(F, World.Own, World.Foreign, 0); }, "its code node "},
        {"its code node is a function",
         [](FStateFrame& F, W World) { PutFrame(F, World.Own, World.Function, 0); }, "its code node "},
        {"its code position lies inside a statement",
         [](FStateFrame& F, W World) { PutFrame(F, World.Own, World.Own, 1); },
         "its code position 1 starts no statement"},
        {"its code position lies outside the code",
         [](FStateFrame& F, W World) { PutFrame(F, World.Own, World.Own, 0); },
         "its code position -2 lies outside the ", -2},
        {"its latent action is a native that is no poll",
         [](FStateFrame& F, W World) {
             PutFrame(F, World.Own, World.Own, 0);
             F.LatentAction = OBJECT_NATIVE_Less_IntInt;
         },
         "its latent action "},
        {"its latent action is a string native",
         [](FStateFrame& F, W World) {
             PutFrame(F, World.Own, World.Own, 0);
             F.LatentAction = OBJECT_NATIVE_Concat_StringString;
         },
         "its latent action 112 is no latent action's poll"},
        {"it is in the state None with code to run",
         [](FStateFrame& F, W World) {
             PutFrame(F, World.Own, World.Own, 0);
             F.StateNode = nullptr;
         },
         "it is in no state but has code to run"},
        {"its probe mask enables events its state does not take",
         [](FStateFrame& F, W World) {
             PutFrame(F, World.Own, World.Own, 0);
             F.ProbeMask = ~uint64_t(0);
         },
         "its probe mask enables "},
        {"its own state at its first statement",
         [](FStateFrame& F, W World) {
             PutFrame(F, World.Own, World.Own, 0);
             F.ProbeMask = EnteredMask(World);
         },
         ""},
    };
    return Cases;
}

// Sets Object's frame to what Case gives, on top of a frame in its own state.
inline void SetSavedFrame(UObject* Object, const FSavedFrameCase& Case, const FFrameWorld& World)
{
    FStateFrame* Frame = Object->GetStateFrame();
    Frame->ProbeMask = EnteredMask(World);
    Frame->LatentAction = 0;
    Case.Set(*Frame, World);
}

// Rewrites the saved code position of export Name in File where the case asks; the tool's
// complaint, empty when it did what was asked.
inline std::string WriteSavedPosition(const std::string& File, const char* Name, const FSavedFrameCase& Case)
{
    if (Case.SavedPosition == INT_MIN)
        return "";
    const char* Tools = std::getenv("TARVEX_TOOLS");
    return RunTool("python3 \"" + std::string(Tools ? Tools : ".") + "/state_frame_patch.py\" \"" + File + "\" " +
                   Name + " " + std::to_string(Case.SavedPosition) + " 2>&1");
}

// Whether Object's frame is its class's default one: no state, no code, no wait.
inline bool InDefaultState(UObject* Object)
{
    const FStateFrame* Frame = Object->GetStateFrame();
    return Frame && Frame->StateNode == Object->GetClass() && Frame->Node == Object->GetClass() && !Frame->Code &&
           !Frame->LatentAction;
}

// The warning the load gave for Object's frame, or an empty text.
inline std::string FrameWarning(const std::vector<std::string>& Log, UObject* Object)
{
    const std::string Start = std::string(Object->GetPathText()) + ": its saved state frame is dropped: ";
    for (const std::string& Line : Log)
    {
        if (Line.rfind(Start, 0) == 0)
            return Line.substr(Start.size());
    }
    return "";
}
