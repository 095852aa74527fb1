// Actor drawing: the sprites of a frame drawn between the world's surface passes, each actor
// as an icon of its texture or through the mesh draw, its hit proxy while the viewport picks,
// and the one rule that turns an actor's Style into PolyFlags.
//
// Main thread only; an actor's drawing fields are changed only for the length of a draw, except
// those the world draw saves around the elements of a multi-mesh actor.
#pragma once

#include <cstdint>
#include <type_traits>

#include "VoClientClasses.h"

class AActor;
class FHitReceiver;
class UTexture;
struct FSceneFrame;

// The hit proxy of an actor. Pushed from its HHitProxy base, so it stays a plain record.
struct HActor : HHitProxy
{
    explicit HActor(AActor* InActor) : Actor(InActor) {}
    // True for "HActor" and "HHitProxy", ignoring ASCII case.
    static bool IsA(const char* Name);
    void Send(FHitReceiver& Receiver);

    AActor* Actor = nullptr;
};
static_assert(!std::is_polymorphic_v<HActor> && sizeof(HActor) == 16);

// Flags lose the style bits (0x2, 0x4, 0x40, 0x20000, 0x20000000) and take those of Style.
void ApplyStyleFlags(uint32_t& Flags, uint8_t Style);

// The frame of Texture's animation chain that the actor's age picks (its LifeSpan against its
// class default's): the first at birth, the last at the end. A default LifeSpan of 0 counts
// as birth.
UTexture* TextureFrameByAge(UTexture* Texture, const AActor& Actor);

// The sprite rule of draw pass Pass (0, 1, 2) over the frame's sprites, with their shadows.
void DrawFrameSprites(FSceneFrame& Frame, int32_t Pass);
