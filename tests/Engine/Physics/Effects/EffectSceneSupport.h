// Effect actors in a physics map, with pools of pieces taken through the pool's own
// AllocElement, the random generator seeded for every scene, and the log kept for reading.
#pragma once

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "ObjectTestSupport.h"
#include "../PhysicsMapSupport.h"
#include "VoEffectClasses.h"
#include "VoText.h"
#include "VoTexture.h"

// Where the effect actors stand: in the hall, well above the floor.
inline const FVector EFFECT_SPOT(-512.0f, 0.0f, 200.0f);

class FEffectScene
{
public:
    FEffectScene(const FFixtureGame& Game, const FPhysicsMap& Map = StepMap(24.0f)) : Hall(Game, Map)
    {
        appRandSeed(58);
        SavedLog = GLog;
        GLog = &Log;
    }
    ~FEffectScene() { GLog = SavedLog; }

    FPhysicsLevel Hall;
    FKeepingDevice Log;

    // An actor of class T in the given mode, at rest, with an empty pool unless bPool is false.
    template<class T> T* Effect(uint8_t Physics, bool bPool = true, const FVector& At = EFFECT_SPOT)
    {
        T* Made = Hall.Spawn<T>(At);
        EXPECT_NE(Made, nullptr) << T::StaticClass()->GetName();
        if (!Made)
            return nullptr;
        // Effects pass through everything; some modes place their actor without the level.
        Made->SetCollision(0, 0, 0);
        Made->Physics = Physics;
        Made->Velocity = Made->Acceleration = FVector();
        Made->RotationRate = FRotator();
        if (bPool)
            Made->MultiMesh = static_cast<UZETH_MultiMesh*>(UObject::ConstructObject(
                UZETH_MultiMesh::StaticClass(), Made, NAME_None, 0, nullptr, GError));
        return Made;
    }

    // A generator that owns a particle actor of class T in the given mode.
    template<class T = AActor> T* Driven(AZETH_Generator*& Generator, uint8_t Physics, bool bPool = true)
    {
        Generator = Effect<AZETH_Generator>(PHYS_None, false, EFFECT_SPOT + FVector(0.0f, 300.0f, 0.0f));
        T* Particle = Effect<T>(Physics, bPool);
        if (Particle)
            Particle->SetOwner(Generator);
        return Particle;
    }

    // A piece taken from the actor's pool, laid out as a still piece that lives LifeSpan.
    static UZETH_MultiMesh* Piece(AActor* Actor, float LifeSpan)
    {
        UZETH_MultiMesh* Made = UZETH_MultiMesh::AllocElement(Actor->MultiMesh, Actor);
        Made->LifeSpan = LifeSpan;
        Made->DrawScale = 1.0f;
        Made->ScaleGlow = 1.0f;
        return Made;
    }

    // The pieces in use, in list order.
    static std::vector<UZETH_MultiMesh*> Live(const AActor* Actor)
    {
        std::vector<UZETH_MultiMesh*> Result;
        for (UZETH_DllObject* Each = Actor->MultiMesh->Next; Each && !Each->bFree; Each = Each->Next)
            Result.push_back(static_cast<UZETH_MultiMesh*>(Each));
        return Result;
    }

    static bool IsLive(const AActor* Actor, const UZETH_MultiMesh* Piece)
    {
        for (const UZETH_MultiMesh* Each : Live(Actor))
            if (Each == Piece)
                return true;
        return false;
    }

    // Ticks the actor's physics Ticks times.
    static void Tick(AActor* Actor, float DeltaTime, int32_t Ticks = 1)
    {
        for (int32_t i = 0; i < Ticks; i++)
            Actor->PerformPhysics(DeltaTime);
    }

    // How many lines of the log read Text.
    int32_t Logged(const char* Text) const
    {
        int32_t Count = 0;
        for (const std::string& Line : Log.Texts)
            Count += Line == Text;
        return Count;
    }

    // A texture of its own for each name, to tell which one a piece took.
    static UTexture* Texture(const char* Name)
    {
        UObject* Package = UObject::GetTransientPackage();
        if (UObject* Found = UObject::FindObject(UTexture::StaticClass(), Package, Name))
            return static_cast<UTexture*>(Found);
        return static_cast<UTexture*>(
            UObject::ConstructObject(UTexture::StaticClass(), Package, FName(Name), 0, nullptr, GError));
    }

private:
    FOutputDevice* SavedLog = nullptr;
};
