// The pawn classes as native code sees them: their property order and flag bits, the player
// pawn's appended operations and strings, and a pawn's network priority.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../ClassListSupport.h"
#include "../FixtureActorSupport.h"
#include "CountingMalloc.h"
#include "VoPawnClasses.h"

namespace
{
uint32_t OffsetOf(const FClassSchema& Schema, const char* Name)
{
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        if (std::strcmp(Schema.Properties[i].Name, Name) == 0)
            return Schema.Properties[i].Offset;
    }
    // The failure is recorded but does not stop the test, so callers go on with offset 0. As an
    // upper bound that fails their check too, since no unsigned offset is below 0.
    ADD_FAILURE() << Name;
    return 0;
}

// The table slot of a virtual operation, from the member pointer's form (one more than the
// slot's byte offset in the table).
template<class TMember> ptrdiff_t SlotOf(TMember Member)
{
    // Mirrors how the Itanium C++ ABI lays out a member function pointer: for a virtual function
    // the first word is 1 plus the byte offset in the table. With 8-byte pointers, slot 2 lies at
    // offset 16 and is stored as 17, and (17 - 1) / 8 gives 2 again.
    struct
    {
        ptrdiff_t Pointer;
        ptrdiff_t Adjust;
    } Form;
    // Stops the build where member pointers have another size, since the copy below would then
    // read the wrong bytes.
    static_assert(sizeof(Form) == sizeof(Member));
    std::memcpy(&Form, &Member, sizeof(Form));
    // An even first word is the plain address of a non-virtual function, and the slot computed
    // from it would mean nothing.
    EXPECT_EQ(Form.Pointer & 1, 1) << "not a virtual operation";
    return (Form.Pointer - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

// Serves as GMalloc while it lives and counts how often each block is freed (a reallocation
// to nothing frees too).
class FFreeCounter : public FCountingMallocScope
{
public:
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        // Counted before the block is handed on. A resize to a size other than zero is not
        // counted, even if it moves the block.
        if (Ptr && NewCount == 0)
            Frees[Ptr]++;
        return FCountingMallocScope::Realloc(Ptr, NewCount, Tag);
    }
    void Free(void* Ptr) override
    {
        if (Ptr)
            Frees[Ptr]++;
        FCountingMallocScope::Free(Ptr);
    }

    // Keyed by address, so an address that is handed out again and freed again counts 2.
    std::map<void*, int32_t> Frees;
};

// Every string element of the object's script properties, its class's and its bases'.
std::vector<FString*> ScriptStrings(UObject* Object)
{
    std::vector<FString*> Strings;
    // Each class lists only its own fields in Children, so the walk climbs through the base
    // classes to reach inherited strings.
    for (UClass* Class = Object->GetClass(); Class; Class = Class->GetSuperClass())
    {
        for (UField* Field = Class->Children; Field; Field = Field->Next)
        {
            auto* Property = Cast<UStrProperty>(Field);
            // The cast gives null for a field of another type, which ends the loop before it
            // starts. An array property yields one entry per element, ElementSize bytes apart. The
            // pointers lead into the object itself and are good only while it lives.
            for (int32_t i = 0; Property && i < Property->ArrayDim; i++)
                Strings.push_back(reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset +
                                                             i * Property->ElementSize));
        }
    }
    return Strings;
}
}

TEST(PawnClasses, PropertiesFollowTheCheckedInOrder)
{
    const std::map<std::string, std::vector<std::string>> Native = {
        {"Pawn", ValueNames(MakeClassSchema<APawn>())},
        {"PlayerPawn", ValueNames(MakeClassSchema<APlayerPawn>())},
        {"ZETH_Pawn", ValueNames(MakeClassSchema<AZETH_Pawn>())},
        {"ZETH_PlayerPawn", ValueNames(MakeClassSchema<AZETH_PlayerPawn>())},
    };
    // Whole maps are compared, so a class missing on either side fails as well as a property out
    // of place.
    EXPECT_EQ(Native, CheckedInClassLists(std::filesystem::path("Physics") / "PawnPropertyOrder.txt"));
}

TEST(PawnClasses, FlagBitsStandAtTheirNumbersInTheirWords)
{
    struct FCase
    {
        FClassSchema Schema;
        const char* Name;
        int32_t Bit;
        const char* After; // the property the flag word follows (null: the base class's end)
        const char* Before;
    };
    const FClassSchema Pawn = MakeClassSchema<APawn>();
    const FClassSchema Player = MakeClassSchema<APlayerPawn>();
    const FClassSchema ZethPlayer = MakeClassSchema<AZETH_PlayerPawn>();
    // The bit number alone does not tell which word a flag is in: bSlowed and bAtWaterSurface are
    // both bit 0 of the same class, but in different words. The two neighbouring properties pin
    // down the word.
    const FCase Cases[] = {
        {Pawn, "bBehindView", 0, nullptr, "ProbewandName"},
        {Pawn, "bIsPlayer", 1, nullptr, "ProbewandName"},
        {Pawn, "bCautiousWalk", 4, nullptr, "ProbewandName"},
        {Pawn, "bOnSteepSlope", 5, nullptr, "ProbewandName"},
        {Pawn, "bCanStrafe", 2, "AlarmPointTag", "SightCounter"},
        {Pawn, "bSpeedReduced", 4, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanJump", 5, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanWalk", 6, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanSwim", 7, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanFly", 8, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanOpenDoors", 9, "AlarmPointTag", "SightCounter"},
        {Pawn, "bCanUseSpecialPaths", 10, "AlarmPointTag", "SightCounter"},
        {Pawn, "bSightAlternate", 12, "AlarmPointTag", "SightCounter"},
        {Pawn, "bWallBlockedMove", 13, "AlarmPointTag", "SightCounter"},
        {Pawn, "bChaseUnreachable", 14, "AlarmPointTag", "SightCounter"},
        {Pawn, "bBackAwayFromLedges", 15, "AlarmPointTag", "SightCounter"},
        {Pawn, "bAbortMoveAtLedge", 16, "AlarmPointTag", "SightCounter"},
        {Pawn, "bAdjustJumped", 17, "AlarmPointTag", "SightCounter"},
        {Pawn, "bSpecialPending", 18, "AlarmPointTag", "SightCounter"},
        {Pawn, "bUseAlterDestination", 24, "AlarmPointTag", "SightCounter"},
        {Player, "bMovePairA1", 5, "JumpSound", "ZoomLevel"},
        {Player, "bMovePairA2", 6, "JumpSound", "ZoomLevel"},
        {Player, "bMovePairB1", 7, "JumpSound", "ZoomLevel"},
        {Player, "bMovePairB2", 8, "JumpSound", "ZoomLevel"},
        {Player, "bForcedDuck", 13, "JumpSound", "ZoomLevel"},
        {ZethPlayer, "bSlowed", 0, "PoisonPainInterval", "PushToCrawlTimer"},
        {ZethPlayer, "bStepAdjusted", 2, "bLookKey", "bShowObjectives"},
        {ZethPlayer, "bAtWaterSurface", 0, "ForceDuckLocation", "ChestHeight"},
    };
    for (const FCase& Case : Cases)
    {
        const FBoolBit Bit = BoolBitNamed(Case.Schema, Case.Name);
        EXPECT_EQ(Bit.Mask, 1u << Case.Bit) << Case.Name;
        // A flag word may start right at the end of the base class, at offset sizeof(AActor). The
        // check below is strictly greater, so the floor is one less.
        const uint32_t Floor = Case.After ? OffsetOf(Case.Schema, Case.After) : sizeof(AActor) - 1;
        EXPECT_GT(uint32_t(Bit.Offset), Floor) << Case.Name;
        EXPECT_LT(uint32_t(Bit.Offset), OffsetOf(Case.Schema, Case.Before)) << Case.Name;
    }
}

TEST(PawnClasses, PlayerPawnAppendsSevenOperationsAfterPerformPhysics)
{
    const ptrdiff_t Last = SlotOf(&AActor::PerformPhysics);
    // The order here is the order expected in the table: with PerformPhysics in slot n,
    // ExtensionQuery1 is n + 1 and ExtensionPermit3 is n + 7.
    const ptrdiff_t Appended[] = {SlotOf(&APlayerPawn::ExtensionQuery1),  SlotOf(&APlayerPawn::ExtensionQuery2),
                                  SlotOf(&APlayerPawn::ExtensionQuery3),  SlotOf(&APlayerPawn::ExtensionFilter),
                                  SlotOf(&APlayerPawn::ExtensionPermit1), SlotOf(&APlayerPawn::ExtensionPermit2),
                                  SlotOf(&APlayerPawn::ExtensionPermit3)};
    for (ptrdiff_t i = 0; i < 7; i++)
        EXPECT_EQ(Appended[i], Last + 1 + i) << i;
    // An override shares the slot of the function it overrides. If the two signatures drifted
    // apart, the pawn's version would get a slot of its own and calls through AActor would miss
    // it.
    EXPECT_EQ(SlotOf(&APawn::ComputeNetPriority), SlotOf(&AActor::ComputeNetPriority));
}

TEST(PawnClasses, ClassConstructorOfNoMemoryBuildsNothing)
{
    // There is no value to check: the test passes if none of the constructors touches the null
    // memory.
    for (UClass* Class : {APawn::StaticClass(), APlayerPawn::StaticClass(), AZETH_Pawn::StaticClass(),
                          AZETH_PlayerPawn::StaticClass()})
        Class->ClassConstructor(nullptr);
}

// The player pawn's destruction frees every string of its class and its bases (the eight
// progress messages among them) exactly once; LeakSanitizer sees the rest.
FRESH_ENGINE_TEST(PawnClasses, PlayerPawnFreesEachOfItsStringsOnce)
{
    UObject* Made = UObject::ConstructObject(APlayerPawn::StaticClass(), UObject::GetTransientPackage(),
                                             FName("Freed"), 0, nullptr, GError);
    auto* Pawn = static_cast<APlayerPawn*>(Made);
    const std::vector<FString*> Strings = ScriptStrings(Pawn);
    // Counts the strings a second way, from the native schemas, with an array counted once per
    // element. A string that only one side knows of makes the totals differ.
    int32_t Declared = 0;
    for (const FClassSchema& Schema : {MakeClassSchema<AActor>(), MakeClassSchema<APawn>(), MakeClassSchema<APlayerPawn>()})
        for (int32_t i = 0; i < Schema.Count; i++)
            Declared += Schema.Properties[i].Kind == EScriptKind::Str ? Schema.Properties[i].ArrayDim : 0;
    ASSERT_EQ(Strings.size(), size_t(Declared));
    // The last of the eight messages is found only if the walk steps through array elements.
    EXPECT_NE(std::find(Strings.begin(), Strings.end(), &Pawn->ProgressMessage[7]), Strings.end());
    std::vector<void*> Blocks;
    // Each string gets a text of its own and so a block of its own, whose address is noted now
    // because the strings are gone after the delete.
    for (size_t i = 0; i < Strings.size(); i++)
    {
        *Strings[i] = ("text " + std::to_string(i)).c_str();
        Blocks.push_back(const_cast<char*>(**Strings[i]));
    }

    std::map<void*, int32_t> Frees;
    {
        // Installed only around the destruction, so blocks freed while the strings were being
        // filled do not count.
        FFreeCounter Counting;
        Pawn->RouteDestroy();
        delete Pawn; // routes Destroy again, which does nothing the second time
        // Copied out because the counter and its map end with this scope.
        Frees = Counting.Frees;
    }
    // Looking up an address that was never freed adds it with count 0, so a leaked string fails
    // here as 0 and a double free as 2.
    for (size_t i = 0; i < Blocks.size(); i++)
        EXPECT_EQ(Frees[Blocks[i]], 1) << i;
}

namespace
{
// A walking player pawn and its sent copy, which the rule compares; the copy is a block of
// values without an object header, as a channel keeps it.
struct FPriorityScene
{
    APawn* Pawn = MakeFixtureObject<APawn>("Runner");
    APawn* Sent = MakeFixtureObject<APawn>("RunnerSent");
    AActor* Gun = MakeFixtureObject<AActor>("Gun");

    FPriorityScene()
    {
        // Both sides start out meeting every condition of the rule, so each case below can break a
        // single one.
        for (APawn* Each : {Pawn, Sent})
        {
            Each->bIsPlayer = 1;
            Each->Physics = PHYS_Walking;
            Each->NetPriority = 2.0f;
            Each->GroundSpeed = 400.0f;
            Each->Weapon = Gun;
        }
        // The pawn starts at X 0, and 100 x 0.1, half the lag, brings it to X 10.
        Pawn->Velocity = FVector(100.0f, 0.0f, 0.0f);
        Sent->Location = FVector(300.0f, 0.0f, 0.0f);
    }

    float Priority(bool WithSent = true)
    {
        std::vector<uint8_t> Block(sizeof(APawn));
        // A plain byte copy: the block shares whatever the pawn points to and runs no destructor,
        // so nothing is freed twice. Blanking the header then leaves no usable class or table
        // pointer, and the rule can only read values from it.
        std::memcpy(Block.data(), static_cast<void*>(Sent), Block.size());
        std::memset(Block.data(), 0, sizeof(UObject));
        return Pawn->ComputeNetPriority(WithSent ? Block.data() : nullptr, 0.5f, 0.2f);
    }
};
}

// Time 0.5 and Lag 0.2: the pawn will be at X 10 when the update arrives, the copy at X 300;
// under the rule 2 x (0.25 + 2 x 290 / 400) = 3.4, else Time x NetPriority = 1.
FRESH_ENGINE_TEST(PawnClasses, NetPriorityOfAWalkingPlayerFollowsItsStrayFromTheSentCopy)
{
    struct FCase
    {
        const char* What;
        std::function<void(FPriorityScene&)> Change;
        float Expected;
    };
    // With no stray only 2 x 0.25 = 0.5 is left, less than the fallback of 1. The moving copy is
    // carried on for 0.6 seconds, Time plus half the lag, to Y 60, which makes the stray (290,
    // 60). Being hidden matters only when the two sides differ.
    const FCase Cases[] = {
        {"the rule", [](FPriorityScene&) {}, 3.4f},
        {"exactly where predicted", [](FPriorityScene& S) { S.Sent->Location = FVector(10.0f, 0.0f, 0.0f); }, 0.5f},
        {"moving copy", [](FPriorityScene& S) { S.Sent->Velocity = FVector(0.0f, 100.0f, 0.0f); },
         2.0f * (0.25f + 2.0f * FVector(290.0f, 60.0f, 0.0f).Size() / 400.0f)},
        {"not a player", [](FPriorityScene& S) { S.Pawn->bIsPlayer = 0; }, 1.0f},
        {"sent to its owner", [](FPriorityScene& S) { S.Sent->bNetOwner = 1; }, 1.0f},
        {"another weapon", [](FPriorityScene& S) { S.Sent->Weapon = S.Sent; }, 1.0f},
        {"hidden since", [](FPriorityScene& S) { S.Pawn->bHidden = 1; }, 1.0f},
        {"hidden both", [](FPriorityScene& S) { S.Pawn->bHidden = S.Sent->bHidden = 1; }, 3.4f},
        {"falling", [](FPriorityScene& S) { S.Pawn->Physics = PHYS_Falling; }, 1.0f},
        {"no ground speed", [](FPriorityScene& S) { S.Pawn->GroundSpeed = 0.0f; }, 1.0f},
    };
    for (const FCase& Case : Cases)
    {
        // A new scene for each case keeps one change from reaching the next.
        FPriorityScene Scene;
        Case.Change(Scene);
        EXPECT_FLOAT_EQ(Scene.Priority(), Case.Expected) << Case.What;
    }
    // With no sent copy there is no stray to measure, so the result is 0.5 x 2 = 1.
    FPriorityScene Unsent;
    EXPECT_FLOAT_EQ(Unsent.Priority(false), 1.0f);
}
