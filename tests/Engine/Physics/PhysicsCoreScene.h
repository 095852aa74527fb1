// The box room of the actor natives' tests with the pawn classes that physics tells apart:
// actors and pawns that the level may move, made by the classes' own constructors.
#pragma once

#include "../Actor/ActorNativeScene.h"

struct FPhysicsCoreScene : FNativeScene
{
    UClass* PlayerClass = NativeBelow<APlayerPawn>("RecPlayer");
    UClass* GamePawnClass = NativeBelow<AZETH_Pawn>("RecGamePawn");
    UClass* GamePlayerClass = NativeBelow<AZETH_PlayerPawn>("RecGamePlayer");

    // A script class below the native class T, built as a T.
    template<class T> UClass* NativeBelow(const char* Name)
    {
        UClass* Class = Builder.Class(Name, T::StaticClass());
        Class->ClassConstructor = ConstructKeepingValues<T>;
        Builder.LinkClass(Class);
        return Class;
    }

    // An actor of Class that may move, standing still in the middle of the room.
    template<class T = AActor> T* Mover(UClass* Class, const char* Name, const FVector& Location = FVector())
    {
        T* Made = Place<T>(Class, Name, Location);
        Made->bMovable = 1;
        Made->Velocity = Made->Acceleration = FVector();
        Made->Rotation = Made->DesiredRotation = Made->RotationRate = FRotator();
        return Made;
    }
};
