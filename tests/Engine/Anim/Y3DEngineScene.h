// A level with actors that show the animation tests' skeletal fixture mesh (its alternative
// mesh linked by name, one IK chain in each), for the tests of the engine's mesh states. The
// actors' classes record "Y3DAnimEnd", "UpdateHeadAnimation" and the notify functions in
// GEvents. Used inside RunInFreshProcess (FRESH_ENGINE_TEST).
#pragma once

#include <string>
#include <vector>

#include "../../Y3D/Y3DAnimFixture.h"
#include "../Actor/SpawnTestSupport.h"
#include "Anim/Y3DSkinning.h"
#include "VoMesh.h"
#include "Y3DEngine.h"
#include "Y3DSceneMesh.h"

// The feedback context of a test: what it was told, line by line.
class FWarningRecorder : public FFeedbackContext
{
public:
    void Serialize(const char* V, FName) override { Lines.emplace_back(V); }
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, UBOOL, UBOOL) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}

    std::vector<std::string> Lines;
};

// "Receiver Y3DAnimEnd Group" for the anim-end event, the plain recording otherwise.
inline void RecordNamedEvent(UObject* Context, FFrame& Stack, void*)
{
    auto* Function = static_cast<UFunction*>(Stack.Node);
    const FName Group = *reinterpret_cast<FName*>(Stack.Locals);
    GEvents.push_back(std::string(Context->GetName()) + " " + Function->GetName() + " " + *Group);
}

struct FY3DScene : FSpawnScene
{
    // The plain events, the notifies the fixture's sequences name and the pawns' head event.
    static constexpr const char* RECORDED[] = {"UpdateHeadAnimation", "NotifyA", "NotifyB"};

    UMesh* AltMesh = MakeSkeletalMesh("AltMesh", true);
    UMesh* Mesh = MakeSkeletalMesh("AnimFixture", false);
    UClass* AnimActor = AnimClass(AActor::StaticClass(), "AnimActor");
    UClass* AnimPawn = AnimClass(APawn::StaticClass(), "AnimPawn");
    UClass* AnimPlayer = AnimClass(AZETH_PlayerPawn::StaticClass(), "AnimPlayer");
    FWarningRecorder Warnings;

    FY3DScene() { GWarn = &Warnings; }
    ~FY3DScene() { GWarn = nullptr; }

    // A mesh object holding the fixture (or its alternative) as its skeletal data.
    static UMesh* MakeSkeletalMesh(const char* Name, bool bAlternative)
    {
        UMesh* Made = MakeFixtureObject<UMesh>(Name);
        auto* Data = new Y3DMESH;
        BuildSceneMeshData(*Data, bAlternative);
        Made->SkeletalFlag = 1;
        Made->SkeletalMesh = Data;
        Made->VertsPerFrame = Y3DFixture::VertexCount;
        return Made;
    }

    // A class below Super whose actors show the fixture mesh and record the animation events.
    UClass* AnimClass(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        for (const char* Event : PLAIN_EVENTS)
            Recorded(Builder.Function(Class, Event), RecordEvent);
        for (const char* Event : RECORDED)
            Recorded(Builder.Function(Class, Event), RecordEvent);
        UFunction* AnimEnd = Builder.Function(Class, "Y3DAnimEnd");
        Builder.Parm<UNameProperty>(AnimEnd, "GroupName");
        Recorded(AnimEnd, RecordNamedEvent);
        Builder.LinkClass(Class);
        SetMeshDefault(Class, Mesh);
        SetDefault(Class, "bMovable", "True"); // attached actors are moved to their hosts
        SetDefault(Class, "DrawScale", "1");
        SetDefault(Class, "AxisScale", "(X=1,Y=1,Z=1)");
        return Class;
    }

    static void SetMeshDefault(UClass* Class, UMesh* Value)
    {
        UProperty* Property = Class->FindPropertyByName("Mesh");
        *reinterpret_cast<UMesh**>(Class->Defaults.GetData() + Property->Offset) = Value;
    }

    // Sets the level's two clocks.
    void SetTimes(double TimeSeconds, double NoPauseTimeSeconds)
    {
        Level->TimeSeconds = TimeSeconds;
        Level->NoPauseTimeSeconds = NoPauseTimeSeconds;
    }

    // The vertices of the actor's current pose in world space, as the mesh's frame query gives
    // them for the unit frame.
    std::vector<FVector> WorldVerts(AActor* Actor, bool bLevelOfDetail = false, int32_t Request = 12)
    {
        std::vector<FVector> Result(static_cast<size_t>(std::max(Request, 12)));
        FCoords Coords = GMath.UnitCoords;
        int32_t Count = Request;
        Y3DBuildSkinnedVerts(Mesh, Actor, Coords, Result.data(), sizeof(FVector), Actor->Y3DOurMeshState,
            bLevelOfDetail ? 1 : 0, &Count);
        Result.resize(static_cast<size_t>(std::max(Count, 0)));
        return Result;
    }

private:
    void Recorded(UFunction* Function, FNativeHandler Handler)
    {
        Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        Function->Func = Handler;
    }
};
