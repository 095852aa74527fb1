// The skeletal animation natives run from hand-assembled parameter bytecode on actors of the
// animation scene (Anim/Y3DEngineScene.h): its fixture mesh with a third group "Upper", and
// the alternative mesh's third animation renamed "AltOnly", which only that mesh holds. Out parameters go to instance
// variables of the calling actor (Velocity, DesiredRotation, OtherTag), which report their
// address as a script's variables do. Used inside RunInFreshProcess (FRESH_ENGINE_TEST).
#pragma once

#include <string>
#include <vector>

#include "../Anim/Y3DEngineScene.h"
#include "ActorNativeScene.h"

struct FY3DNativeScene : FY3DScene
{
    static constexpr int32_t ALT_ONLY = Y3DFixture::Smile; // its index in the alternative mesh
    const bool bExtras = AddSceneExtras(); // before the first spawn links a state
    AActor* Dancer = Spawn(AnimActor, FVector(100, 50, -20));
    AActor* Plain = Spawn(ActorClass, FVector(0, 0, 0)); // no mesh, no state
    UProperty* OutVector = AActor::StaticClass()->FindPropertyByName("Velocity");
    UProperty* OutRotator = AActor::StaticClass()->FindPropertyByName("DesiredRotation");
    UProperty* OutInt = AActor::StaticClass()->FindPropertyByName("OtherTag");

    UY3DMESHSTATE& State(AActor* Actor = nullptr) { return *(Actor ? Actor : Dancer)->Y3DOurMeshState; }
    Y3DANIMGROUPSTATE& Group(int32_t Index, AActor* Actor = nullptr) { return State(Actor).GroupStates[Index]; }

    // Runs the code as a function of the actor class with Caller as its object; its value.
    // The warnings it wrote (their texts after the script's place) and its trace lines (from
    // the native's label on) replace those of the call before.
    template<class T = UBOOL> T Call(AActor* Caller, const FScriptAssembler& Code)
    {
        Log.Texts.clear();
        const T Value = CallAs<T>(Builder, AnimActor, Caller, Code);
        Warnings.clear();
        Traced.clear();
        for (const std::string& Line : Log.Texts)
        {
            if (Line.find("EXEC : ") != std::string::npos)
                Traced.push_back(Line.substr(Line.find("EXEC : ") + 7));
            else if (Line.find(") ") != std::string::npos)
                Warnings.push_back(Line.substr(Line.find(") ") + 2));
        }
        return Value;
    }

    std::vector<std::string> Warnings;
    std::vector<std::string> Traced;

private:
    bool AddSceneExtras()
    {
        Y3DANIMGROUP Upper;
        Upper.Name = "Upper";
        Mesh->SkeletalMesh->Groups.Add(Upper);
        AltMesh->SkeletalMesh->AnimInfos[ALT_ONLY].Name = "AltOnly";
        return true;
    }
};
