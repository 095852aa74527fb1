// Items: inventory and weapons, decorations and carcasses, projectiles and beams.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

// Defines three small families of actors: inventory with its weapons, decorations with their
// carcasses, and projectiles with their beams. Each class expands its property list into members
// and then states its schema, and a derived class adds its entries behind those of its parent. The
// families refer to each other by class: a weapon names its ammunition and projectile classes, and
// a decoration names the inventory classes it contains. Inventory and decorations also share one
// group of text properties through VO_PROBEWAND_TEXTS. Inside a list the order is that of the
// script declarations and must be kept.
#define VO_PROPERTIES_AInventory(V, B, BOOLS)                             \
    VO_PROBEWAND_TEXTS(V)                                                 \
    V(Float, _, AutoSwitchPriority, 1, 0, T) /* chosen */                 \
    V(Float, _, InventoryGroup, 1, 0, T) /* chosen */                     \
    BOOLS(                                                                \
        B(bInventoryBit0, 0) /* chosen */                                 \
        B(bInventoryBit1, 0) /* chosen */                                 \
        B(bInventoryBit2, 0) /* chosen */                                 \
        B(bInventoryBit3, 0) /* chosen */                                 \
        B(bCarried, 0)                                                    \
    )                                                                     \
    V(Str, _, PickupMessage, 1, 0, T) /* chosen */                        \
    V(Str, _, itemName, 1, 0, T) /* chosen */                             \
    V(Str, _, ItemArticle, 1, 0, T) /* chosen */                          \
    V(Float, _, RespawnTime, 1, 0, T) /* chosen */                        \
    V(Float, _, PlayerLastTouched, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, PlayerViewOffset, 1, 0, T) /* chosen */            \
    V(Object, UMesh, PlayerViewMesh, 1, 0, T) /* chosen */                \
    V(Struct, FVector, PlayerViewScale, 1, 0, T) /* chosen */             \
    V(Float, _, BobDamping, 1, 0, T) /* chosen */                         \
    V(Object, UMesh, PickupViewMesh, 1, 0, T) /* chosen */                \
    V(Struct, FVector, PickupViewScale, 1, 0, T) /* chosen */             \
    V(Object, UMesh, ThirdPersonMesh, 1, 0, T) /* chosen */               \
    V(Struct, FVector, ThirdPersonScale, 1, 0, T) /* chosen */            \
    V(Struct, FVector, ThirdPersonOffset, 1, 0, T) /* chosen */           \
    V(Struct, FRotator, ThirdPersonRotation, 1, 0, T) /* chosen */        \
    V(Struct, FVector, ThirdPersonFireOffset, 1, 0, T) /* chosen */       \
    V(Struct, FRotator, ThirdPersonFireRotation, 1, 0, T) /* chosen */    \
    V(Object, UTexture, StatusIcon, 1, 0, T) /* chosen */                 \
    V(Name, _, ProtectionType1, 1, 0, T) /* chosen */                     \
    V(Name, _, ProtectionType2, 1, 0, T) /* chosen */                     \
    V(Float, _, Charge, 1, 0, T) /* chosen */                             \
    V(Float, _, ArmorAbsorption, 1, 0, T) /* chosen */                    \
    V(Float, _, AbsorptionPriority, 1, 0, T) /* chosen */                 \
    V(Float, _, NextArmor, 1, 0, T) /* chosen */                          \
    V(Float, _, MaxDesireability, 1, 0, T)                                \
    V(Object, AInventorySpot, myMarker, 1, 0, T)                          \
    V(Int, _, FlashCount, 1, 0, T) /* chosen */                           \
    V(Int, _, OldFlashCount, 1, 0, T) /* chosen */                        \
    V(Byte, _, MuzzleFlashStyle, 1, 0, T) /* chosen */                    \
    V(Object, UMesh, MuzzleFlashMesh, 1, 0, T) /* chosen */               \
    V(Struct, FVector, MuzzleFlashScale, 1, 0, T) /* chosen */            \
    V(Object, UTexture, MuzzleFlashTexture, 1, 0, T) /* chosen */         \
    V(Object, USound, PickupSound, 1, 0, T) /* chosen */                  \
    V(Object, USound, ActivateSound, 1, 0, T) /* chosen */                \
    V(Object, USound, DeActivateSound, 1, 0, T) /* chosen */              \
    V(Object, USound, RespawnSound, 1, 0, T) /* chosen */                 \
    V(Object, UTexture, Icon, 1, 0, T) /* chosen */                       \
    V(Float, _, M_Activated, 1, 0, T) /* chosen */                        \
    V(Float, _, M_Selected, 1, 0, T) /* chosen */                         \
    V(Float, _, M_Deactivated, 1, 0, T) /* chosen */                      \
    V(Class, AActor, PickupMessageClass, 1, 0, T) /* chosen */            \
    V(Class, AActor, ItemMessageClass, 1, 0, T) /* chosen */

// The base of the items. Its view, pickup and third-person meshes each have a scale of their own,
// so changing the size in one view leaves the other two alone.
class AInventory : public AActor
{
    // AWeapon derives from this class, so an entry added to or removed from the list above also
    // moves every member of AWeapon.
    DECLARE_CLASS(AInventory, AActor)

public:
    // VO_PROBEWAND_TEXTS receives only V, so it can add ordinary properties but no flags. Four
    // flags stand before bCarried, which makes it the fifth of its run, index 4 from zero.
    // NextArmor is a Float despite its name, so it cannot be followed like a link. The M_ entries
    // are Float as well. FlashCount and OldFlashCount are separate counters, so a difference
    // between them can show that a flash has been added since the last look.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AInventory)
    int32_t* ListReplicatedProperties(uint8_t* Recent, FPropertyRetirement* Retire, int32_t* Out,
                                      UPackageMap* Map) override;
};
// The override of ListReplicatedProperties above is the only one among the item classes. AWeapon
// inherits it, so a change there affects weapons as well as other items.
VO_CLASS_SCHEMA(AInventory)

#define VO_PROPERTIES_AWeapon(V, B, BOOLS)                             \
    V(Float, _, MaxTargetRange, 1, 0, T) /* chosen */                  \
    V(Class, AInventory, AmmoName, 1, 0, T) /* chosen */               \
    V(Byte, _, ReloadCount, 1, 0, T) /* chosen */                      \
    V(Int, _, PickupAmmoCount, 1, 0, T) /* chosen */                   \
    V(Object, AInventory, AmmoType, 1, 0, T) /* chosen */              \
    V(Float, _, FiringSpeed, 1, 0, T) /* chosen */                     \
    V(Struct, FVector, FireOffset, 1, 0, T) /* chosen */               \
    V(Class, AProjectile, ProjectileClass, 1, 0, T) /* chosen */       \
    V(Class, AProjectile, AltProjectileClass, 1, 0, T) /* chosen */    \
    V(Name, _, MyDamageType, 1, 0, T) /* chosen */                     \
    V(Name, _, AltDamageType, 1, 0, T) /* chosen */                    \
    V(Float, _, ProjectileSpeed, 1, 0, T) /* chosen */                 \
    V(Float, _, AltProjectileSpeed, 1, 0, T) /* chosen */              \
    V(Float, _, aimerror, 1, 0, T) /* chosen */                        \
    V(Float, _, shakemag, 1, 0, T) /* chosen */                        \
    V(Float, _, shaketime, 1, 0, T) /* chosen */                       \
    V(Float, _, shakevert, 1, 0, T) /* chosen */                       \
    V(Float, _, AIRating, 1, 0, T) /* chosen */                        \
    V(Float, _, RefireRate, 1, 0, T) /* chosen */                      \
    V(Float, _, AltRefireRate, 1, 0, T) /* chosen */                   \
    V(Object, USound, FireSound, 1, 0, T) /* chosen */                 \
    V(Object, USound, AltFireSound, 1, 0, T) /* chosen */              \
    V(Object, USound, CockingSound, 1, 0, T) /* chosen */              \
    V(Object, USound, SelectSound, 1, 0, T) /* chosen */               \
    V(Object, USound, Misc1Sound, 1, 0, T) /* chosen */                \
    V(Object, USound, Misc2Sound, 1, 0, T) /* chosen */                \
    V(Object, USound, Misc3Sound, 1, 0, T) /* chosen */                \
    V(Float, _, MessageNoAmmo, 1, 0, T) /* chosen */                   \
    V(Str, _, DeathMessage, 1, 0, T) /* chosen */                      \
    V(Struct, FRotator, AdjustedAim, 1, 0, T) /* chosen */             \
    V(Byte, _, bMuzzleFlash, 1, 0, T) /* chosen */                     \
    V(Float, _, FlashTime, 1, 0, T) /* chosen */                       \
    V(Float, _, MuzzleScale, 1, 0, T) /* chosen */                     \
    V(Float, _, FlashY, 1, 0, T) /* chosen */                          \
    V(Float, _, FlashO, 1, 0, T) /* chosen */                          \
    V(Float, _, FlashC, 1, 0, T) /* chosen */                          \
    V(Float, _, FlashLength, 1, 0, T) /* chosen */                     \
    V(Int, _, FlashS, 1, 0, T) /* chosen */                            \
    V(Object, UTexture, MFTexture, 1, 0, T) /* chosen */               \
    V(Object, UTexture, MuzzleFlare, 1, 0, T) /* chosen */             \
    V(Float, _, FlareOffset, 1, 0, T) /* chosen */

class AWeapon : public AInventory
{
    // AmmoName and AmmoType are easy to mix up. AmmoName is a Class entry, so it says which kind
    // of inventory to use and is not a text or a Name. AmmoType is an Object entry, a reference to
    // one actual inventory actor, and may be null while AmmoName is set.
    DECLARE_CLASS(AWeapon, AInventory)

public:
    // bMuzzleFlash is a Byte and not a flag in a BOOLS group, so it can hold values other than 0
    // and 1: test it for nonzero. ReloadCount is a Byte too, while PickupAmmoCount is an Int, so
    // storing 300 in ReloadCount would leave 44 (300 - 256). MessageNoAmmo is a Float, unlike
    // DeathMessage, which is a string.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AWeapon)
};
// AProjectile is defined further down. The two projectile entries name it only as a class, which
// needs no complete type at this point.
VO_CLASS_SCHEMA(AWeapon)

#define VO_PROPERTIES_ADecoration(V, B, BOOLS)                     \
    VO_PROBEWAND_TEXTS(V) \
    V(Class, AActor, EffectWhenDestroyed, 1, 0, T) /* chosen */    \
    V(Object, USound, PushSound, 1, 0, T) /* chosen */             \
    V(Byte, _, numLandings, 1, 0, T) /* chosen */                  \
    V(Class, AInventory, contents, 1, 0, T) /* chosen */           \
    V(Class, AInventory, content2, 1, 0, T) /* chosen */           \
    V(Class, AInventory, content3, 1, 0, T) /* chosen */           \
    V(Object, USound, EndPushSound, 1, 0, T) /* chosen */          \
    BOOLS(                                                         \
        B(bDecorationBit0, 0) /* chosen */                         \
        B(bDecorationBit1, 0) /* chosen */                         \
        B(bDecorationBit2, 0) /* chosen */                         \
        B(bDecorationBit3, 0) /* chosen */                         \
        B(bHalfGravity, 0)                                         \
    )

class ADecoration : public AActor
{
    // contents, content2 and content3 are three separate members and not an array, so no index
    // reaches all of them; code that empties a decoration has to name each one. They are Class
    // entries: they say what kind of inventory to make, and no item exists yet while the
    // decoration is whole.
    DECLARE_CLASS(ADecoration, AActor)

public:
    // Four flags stand before bHalfGravity, so it is the fifth of its run. numLandings is a Byte,
    // so counting on from 255 starts again at 0.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ADecoration)
};
VO_CLASS_SCHEMA(ADecoration)

#define VO_PROPERTIES_ACarcass(V, B, BOOLS)                      \
    V(Int, _, flies, 1, 0, T) /* chosen */                       \
    V(Int, _, rats, 1, 0, T) /* chosen */                        \
    V(Int, _, CumulativeDamage, 1, 0, T) /* chosen */            \
    V(Object, APlayerPawn, PlayerOwner, 1, 0, T) /* chosen */    \
    V(Object, AActor, Bugs, 1, 0, T) /* chosen */                \
    BOOLS(                                                       \
        B(bCarcassBit0, 0) /* chosen */                          \
        B(bCarcassBit1, 0) /* chosen */                          \
        B(bTumbleOnSlopes, 0)                                    \
    )

class ACarcass : public ADecoration
{
    // A carcass is also a decoration, so it has the three content entries, the shared texts and
    // bHalfGravity, and code that handles decorations will handle carcasses too unless it tests
    // for them.
    DECLARE_CLASS(ACarcass, ADecoration)

public:
    // The parent's list ends with flags and this one ends with flags too, but five other
    // properties lie between the two groups, so they stay separate runs. bTumbleOnSlopes is the
    // third flag of the second run, index 2 from zero.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ACarcass)
};
VO_CLASS_SCHEMA(ACarcass)

#define VO_PROPERTIES_AProjectile(V, B, BOOLS)                \
    V(Object, AActor, HitActor, 1, 0, T) /* chosen */         \
    V(Float, _, Speed, 1, 0, T) /* chosen */                  \
    V(Float, _, MaxSpeed, 1, 0, T)                            \
    V(Float, _, Damage, 1, 0, T) /* chosen */                 \
    V(Int, _, MomentumTransfer, 1, 0, T) /* chosen */         \
    V(Name, _, MyDamageType, 1, 0, T) /* chosen */            \
    V(Object, USound, SpawnSound, 1, 0, T) /* chosen */       \
    V(Object, USound, ImpactSound, 1, 0, T) /* chosen */      \
    V(Object, USound, MiscSound, 1, 0, T) /* chosen */        \
    V(Float, _, ExploWallOut, 1, 0, T) /* chosen */           \
    V(Class, ADecal, ExplosionDecal, 1, 0, T) /* chosen */

class AProjectile : public AActor
{
    // MyDamageType and Speed have counterparts in AWeapon, MyDamageType and ProjectileSpeed, but
    // these are members of another actor. A change to the weapon reaches a projectile only if code
    // copies it.
    DECLARE_CLASS(AProjectile, AActor)

public:
    // Speed and MaxSpeed are plain values, and nothing in the class holds Speed below MaxSpeed;
    // code that moves the projectile has to apply the limit.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AProjectile)
};
// ExplosionDecal names ADecal as a class, so the projectile holds a kind of decal and not a decal
// that is already in the level.
VO_CLASS_SCHEMA(AProjectile)

#define VO_PROPERTIES_AZETH_BeamFX(V, B, BOOLS)                          \
    V(Float, _, FadeoutRange, 1, 0, T) /* chosen */                      \
    V(Object, UZETH_MultiMesh, BeamSectionList, 128, 0, T)               \
    V(Object, AActor, BeamParticle, 1, 0, T) /* chosen */                \
    V(Float, _, TextureArray, 1, 0, T) /* chosen */                      \
    V(Float, _, TextureRate, 1, 0, T) /* chosen */                       \
    V(Int, _, TextureIndex, 1, 0, T) /* chosen */                        \
    V(Int, _, MaxTextureCount, 1, 0, T) /* chosen */                     \
    V(Int, _, BeamSectionIndexFirst, 1, 0, T)                            \
    V(Int, _, BeamSectionIndexLast, 1, 0, T)                             \
    V(Struct, FVector, BeamOrigin, 1, 0, T)                              \
    V(Struct, FRotator, BeamRotation, 1, 0, T) /* chosen */              \
    V(Struct, FVector, BeamAxesX, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, BeamSectionAxesX, 1, 0, T) /* chosen */           \
    V(Struct, FVector, BeamSectionColorFilter, 1, 0, T) /* chosen */     \
    V(Struct, FVector, WeaponTipLocation, 1, 0, T) /* chosen */          \
    V(Struct, FRotator, WeaponTipRotation, 1, 0, T) /* chosen */         \
    V(Struct, FVector, WeaponAxesX, 1, 0, T) /* chosen */                \
    V(Float, _, RangeScaleGlowFactor, 1, 0, T) /* chosen */              \
    V(Float, _, MaxSectionsAllowedToUse, 1, 0, T) /* chosen */           \
    V(Float, _, OwnerStoppedFiringFadeRate, 1, 0, T) /* chosen */        \
    V(Float, _, AliveTime, 1, 0, T) /* chosen */                         \
    V(Float, _, HeadTime, 1, 0, T) /* chosen */                          \
    V(Float, _, TailTime, 1, 0, T) /* chosen */                          \
    V(Struct, FVector, HeadVelocity, 1, 0, T) /* chosen */               \
    V(Struct, FVector, TailVelocity, 1, 0, T) /* chosen */               \
    V(Struct, FVector, TailParticleVelocity, 1, 0, T) /* chosen */       \
    V(Struct, FVector, TailParticleColorFilter, 1, 0, T) /* chosen */    \
    V(Float, _, TrailingParticleTime, 1, 0, T) /* chosen */              \
    V(Float, _, SectionLength, 1, 0, T) /* chosen */                     \
    V(Float, _, OneOverSectionLength, 1, 0, T) /* chosen */              \
    V(Struct, FVector, SectionAxisScale, 1, 0, T) /* chosen */           \
    V(Float, _, SectionAxisYZRandomFactor, 1, 0, T) /* chosen */         \
    V(Float, _, WaveLength, 1, 0, T) /* chosen */                        \
    V(Float, _, WaveAmplitude, 1, 0, T) /* chosen */                     \
    V(Float, _, WaveStartOffset, 1, 0, T)                                \
    V(Float, _, WaveTravelVelocity, 1, 0, T)                             \
    V(Int, _, FrameCount, 1, 0, T) /* chosen */

class AZETH_BeamFX : public AProjectile
{
    // A beam is a projectile as well, so it also has Speed, MaxSpeed, Damage and the sounds of its
    // parent, next to the separate head and tail velocities of its own.
    DECLARE_CLASS(AZETH_BeamFX, AProjectile)

public:
    // BeamSectionList has 128 elements, so BeamSectionIndexFirst and BeamSectionIndexLast must
    // stay within 0 to 127 whenever they are used as indexes into it. A range that includes both
    // ends covers Last - First + 1 sections: 3 to 7 makes five. TextureArray is a single Float
    // despite its name, so it cannot be indexed. SectionLength and OneOverSectionLength are stored
    // separately, so code that sets one must keep the other in step.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_BeamFX)
};
// The list entries are references to UZETH_MultiMesh objects, so copying the list copies the
// references and leaves both copies pointing at the same meshes.
VO_CLASS_SCHEMA(AZETH_BeamFX)
