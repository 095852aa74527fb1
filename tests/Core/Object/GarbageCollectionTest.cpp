/*
 * Exercises garbage collection on object graphs built by hand: what keeps an object or a name,
 * what lets it go, and what the console reports about references. Each test runs its body in a
 * fresh process and makes a world there, which starts the object system and defines classes with
 * reference properties. The test links objects by writing through property offsets, collects, then
 * looks at object slots, names or log lines. The index of an object that may go is read
 * beforehand, since a freed object cannot be asked for it. Most tests shut the object system down
 * while their world still exists.
 */
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Object/VoGarbage.h"
#include "Object/VoObjPrivate.h"
#include "ObjectSystemRunSupport.h"
#include "FStringOutputDevice.h"
#include "VoPendingDeleteCut.h"

using testing::ElementsAre;

namespace
{
// The tests build reference graphs by hand and collect when they choose.
class GarbageCollection : public FCollectsWhenItChooses
{
};

// A started object system with a class Node of package GcTest, whose objects hold two
// object references, Next and Other. The class is a root, so it outlives every collection.
class FNodeWorld : public FObjectSystemRun
{
public:
    // Builds the class in the order its parts depend on each other: parent, constructor and
    // properties first, then Link for the layout, then defaults of the resulting size. No
    // collection may run before the closing AddRootObject, as until then nothing here holds Node.
    explicit FNodeWorld(const char* CmdLine = "Tarvex") : FObjectSystemRun("", CmdLine)
    {
        UObject::InitObjectSubsystem();
        Package = UObject::FindOrCreatePackage(nullptr, "GcTest");
        // The package is a root in its own right, so it stays even when none of its objects do.
        UObject::AddRootObject(Package);
        Node = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Package, FName("Node"), 0, nullptr, GError));
        // The parent is set before linking, so that Node's own properties are laid out after those
        // of UObject.
        Node->SuperField = UObject::StaticClass();
        Node->ClassConstructor = UObject::ClassConstructor;
        Node->FriendlyName = Node->GetFName();
        Next = Declare("Next");
        Other = Declare("Other");
        FArchive Plain;
        // Offsets and the total size are valid only from here on, so both properties must have
        // been declared by now. A property added later would have no place in the objects.
        Node->Link(Plain, 1);
        // The defaults need their full size before InitClassDefaults is handed the raw pointer to
        // fill them.
        Node->Defaults.AddZeroed(Node->GetPropertiesSize());
        UObject::InitClassDefaults(Node->Defaults.GetData(), Node);
        UObject::AddRootObject(Node);
    }

    // The object is not rooted: unless a test roots it or refers to it, the next collection frees
    // it. With a null name the default FName() is passed, for tests that make many objects and
    // need no names.
    UObject* Make(const char* Name) const
    {
        return UObject::ConstructObject(Node, Package, Name ? FName(Name) : FName(), 0, nullptr, GError);
    }

    // Returns the slot itself, so the same call both sets and reads a reference. The object must
    // be a Node, because the offset comes from that class's layout and nothing here checks it.
    static UObject*& Ref(UObject* Object, UObjectProperty* Property)
    {
        return *reinterpret_cast<UObject**>(reinterpret_cast<uint8_t*>(Object) + Property->Offset);
    }

    // Whether the object still sits in its slot (checked before anything new is allocated).
    static bool Alive(UObject* Object, int32_t Index) { return GObjObjects(Index) == Object; }

    UPackage* Package;
    UClass* Node;
    UObjectProperty* Next;
    UObjectProperty* Other;

private:
    // Makes a single-element reference property that accepts any object, and appends it to Node's
    // children. It only takes effect through the Link that follows in the constructor.
    UObjectProperty* Declare(const char* Name)
    {
        auto* Property = static_cast<UObjectProperty*>(
            UObject::ConstructObject(UObjectProperty::StaticClass(), Node, FName(Name), 0, nullptr, GError));
        Property->ArrayDim = 1;
        Property->PropertyClass = UObject::StaticClass();
        // Tail points at the link to fill rather than at a node, so an empty list needs no special
        // case: the first property lands in Children itself, the second in the first one's Next.
        UField** Tail = &Node->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = Property;
        return Property;
    }
};

// Native code's object that keeps a reference in a member of its own, which its Serialize
// passes: its values' list knows nothing of it.
class UNativeHolder : public UObject
{
public:
    UNativeHolder() {}
    void Serialize(FArchive& Ar) override
    {
        UObject::Serialize(Ar);
        // This line is the only way the collector learns of Held. The archive gets the member
        // itself rather than a copy, so one that cuts references can set it to null.
        Ar << Held;
    }
    UObject* Held;
};

// Beside the nodes, a class Holder whose values keep references in every kind of place a value
// can: a reference, an element of several, a fixed array's element, a structure's member, a
// dynamic array's element, a member of a structure in a dynamic array, and of one in a fixed
// array; its structure Pair holds a name and a reference. And a native class whose object keeps
// one in a member native code serialises.
class FHolderWorld : public FNodeWorld
{
public:
    // Pair is linked before Holder is begun, because Member, Pairs and Grid embed it and their
    // sizes depend on its own. All of Holder's properties are declared before Finish lays the
    // class out.
    FHolderWorld()
    {
        // Pair is not rooted itself. Holder, which is, refers to it through the Struct of three of
        // its properties.
        Pair = static_cast<UStruct*>(
            UObject::ConstructObject(UStruct::StaticClass(), Package, FName("Pair"), 0, nullptr, GError));
        Pair->FriendlyName = Pair->GetFName();
        // The name comes before the reference, so Held does not sit at the start of the structure
        // and a walk that ignored member offsets would read the wrong bytes.
        Label = Declare<UNameProperty>(Pair, "Label");
        Held = Declare<UObjectProperty>(Pair, "Held");
        Held->PropertyClass = UObject::StaticClass();
        FArchive Plain;
        Pair->Link(Plain, 1);

        Holder = MakeClass("Holder");
        Single = DeclareReference(Holder, "Single", 1);
        Several = DeclareReference(Holder, "Several", 3);
        Fixed = Declare<UFixedArrayProperty>(Holder, "Fixed");
        Fixed->Count = 4;
        // The inner property describes one element; Count says how many follow each other in the
        // holder.
        Fixed->Inner = Inner<UObjectProperty>(Fixed);
        static_cast<UObjectProperty*>(Fixed->Inner)->PropertyClass = UObject::StaticClass();
        Member = Declare<UStructProperty>(Holder, "Member");
        Member->Struct = Pair;
        List = Declare<UArrayProperty>(Holder, "List");
        List->Inner = Inner<UObjectProperty>(List);
        static_cast<UObjectProperty*>(List->Inner)->PropertyClass = UObject::StaticClass();
        Pairs = Declare<UArrayProperty>(Holder, "Pairs");
        // Here the elements live in the array's own memory, outside the holder, and each is a
        // whole Pair.
        Pairs->Inner = Inner<UStructProperty>(Pairs);
        static_cast<UStructProperty*>(Pairs->Inner)->Struct = Pair;
        Grid = Declare<UFixedArrayProperty>(Holder, "Grid");
        Grid->Count = 2;
        Grid->Inner = Inner<UStructProperty>(Grid);
        static_cast<UStructProperty*>(Grid->Inner)->Struct = Pair;
        Finish(Holder);

        // Laid out by its C++ declaration, not linked: it has no properties.
        NativeHolder = MakeClass("NativeHolder");
        // The real C++ constructor is needed, unlike for Holder: it makes the object a
        // UNativeHolder, so that collection reaches the overriding Serialize.
        NativeHolder->ClassConstructor = InternalConstructor<UNativeHolder>;
        // The size is given by hand since no Link works it out. It has to cover Held, and the
        // defaults below are sized from it.
        NativeHolder->PropertiesSize = sizeof(UNativeHolder);
        NativeHolder->Defaults.AddZeroed(NativeHolder->GetPropertiesSize());
        UObject::InitClassDefaults(NativeHolder->Defaults.GetData(), NativeHolder);
    }

    // For objects that must stay without being referred to. The caller takes them out of the root
    // set again when they should go.
    UObject* MakeRooted(UClass* Class) const
    {
        UObject* Object = UObject::ConstructObject(Class, Package, FName(), 0, nullptr, GError);
        UObject::AddRootObject(Object);
        return Object;
    }

    // Byte is counted from the start of the property, so it reaches elements and structure
    // members. With 8-byte pointers, 2 * sizeof(UObject*) is 16, the third element of Several. T
    // and the offset must fit the object's class; nothing checks them.
    template<class T> static T& At(UObject* Object, UProperty* Property, int32_t Byte = 0)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset + Byte);
    }

    // The first element of a dynamic array of the holder, made when it has none.
    static uint8_t* FirstOf(UObject* Object, UArrayProperty* Array)
    {
        FArray& Elements = At<FArray>(Object, Array);
        // The element is added zeroed, so its reference starts out null, and only once, so later
        // calls come back to the same element. The returned pointer would go stale if the array
        // grew.
        if (!Elements.Num())
            Elements.AddZeroed(Array->Inner->ElementSize);
        return static_cast<uint8_t*>(Elements.GetData());
    }

    UStruct* Pair;
    UNameProperty* Label;
    UObjectProperty* Held;
    UClass* Holder;
    UObjectProperty* Single;
    UObjectProperty* Several;
    UFixedArrayProperty* Fixed;
    UStructProperty* Member;
    UArrayProperty* List;
    UArrayProperty* Pairs;
    UFixedArrayProperty* Grid;
    UClass* NativeHolder;

private:
    // Leaves the class without properties, size or defaults. Holder gets them from Declare and
    // Finish, NativeHolder by direct assignment. It is rooted at once, so it needs no reference
    // from elsewhere.
    UClass* MakeClass(const char* Name) const
    {
        auto* Class = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Package, FName(Name), 0, nullptr, GError));
        Class->SuperField = UObject::StaticClass();
        Class->ClassConstructor = UObject::ClassConstructor;
        Class->FriendlyName = Class->GetFName();
        UObject::AddRootObject(Class);
        return Class;
    }

    // Kept apart from MakeClass because the properties have to be declared in between. Call it
    // once for a class: a second call would add another block of defaults to the first.
    static void Finish(UClass* Class)
    {
        FArchive Plain;
        Class->Link(Plain, 1);
        Class->Defaults.AddZeroed(Class->GetPropertiesSize());
        UObject::InitClassDefaults(Class->Defaults.GetData(), Class);
    }

    // Works for any structure, so Pair and Holder share it. Appending at the end keeps the
    // children in the order of declaration. Types that need more, such as a Struct, Count or
    // Inner, are completed by the caller before linking.
    template<class T> T* Declare(UStruct* Outer, const char* Name) const
    {
        auto* Property = static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Outer, FName(Name), 0, nullptr,
                                                                  GError));
        Property->ArrayDim = 1;
        UField** Tail = &Outer->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = Property;
        return Property;
    }

    UObjectProperty* DeclareReference(UStruct* Outer, const char* Name, int32_t ArrayDim) const
    {
        auto* Property = Declare<UObjectProperty>(Outer, Name);
        // Replaces the 1 set by Declare, so Several becomes three references side by side under
        // one property.
        Property->ArrayDim = ArrayDim;
        Property->PropertyClass = UObject::StaticClass();
        return Property;
    }

    // Has the container as its outer but is not put in any list of children: there it would be
    // laid out as a value of its own rather than describe the container's elements.
    template<class T> T* Inner(UProperty* Container) const
    {
        auto* Property = static_cast<T*>(
            UObject::ConstructObject(T::StaticClass(), Container, FName(), 0, nullptr, GError));
        Property->ArrayDim = 1;
        return Property;
    }
};

// A reference kept in any kind of place keeps its object through a collection, and the object
// goes once the place is emptied; the cut of references to objects pending delete empties it.
TEST_F(GarbageCollection, AReferenceInEveryKindOfPlaceKeepsItsObject)
{
    RunInFreshProcess([] {
        FHolderWorld World;
        // A place is a label for failure messages, the kind of holder it needs and a function
        // giving the reference inside that holder. As the function returns the slot itself, one
        // loop can fill, empty and inspect all of them.
        struct FPlace
        {
            const char* Name;
            bool Native;
            std::function<UObject*&(const FHolderWorld&, UObject*)> At;
        };
        const FPlace Places[] = {
            {"a reference", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 return FHolderWorld::At<UObject*>(H, W.Single);
             }},
            {"the last of several", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 return FHolderWorld::At<UObject*>(H, W.Several, 2 * sizeof(UObject*));
             }},
            {"a fixed array's element", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 // Index 3 is the last of the Count of 4, so a walk that stopped early would lose
                 // the object.
                 return FHolderWorld::At<UObject*>(H, W.Fixed, 3 * sizeof(UObject*));
             }},
            {"a structure's member", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 // Two offsets add up here: the structure's place in the holder, and Held's place
                 // in the structure.
                 return FHolderWorld::At<UObject*>(H, W.Member, W.Held->Offset);
             }},
            {"a dynamic array's element", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 return *reinterpret_cast<UObject**>(FHolderWorld::FirstOf(H, W.List));
             }},
            {"a member of a structure in a dynamic array", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 // Only the array's header lies in the holder, so the offset of Held is added to
                 // the start of the element memory instead.
                 return *reinterpret_cast<UObject**>(FHolderWorld::FirstOf(H, W.Pairs) + W.Held->Offset);
             }},
            {"a member of a structure in a fixed array", false, [](const FHolderWorld& W, UObject* H) -> UObject*& {
                 // One whole Pair is skipped to reach the second of two, which checks the step
                 // between elements as well as the member's offset.
                 return FHolderWorld::At<UObject*>(H, W.Grid, W.Pair->GetPropertiesSize() + W.Held->Offset);
             }},
            {"a native member", true, [](const FHolderWorld&, UObject* H) -> UObject*& {
                 return static_cast<UNativeHolder*>(H)->Held;
             }},
        };
        for (const FPlace& Place : Places)
        {
            SCOPED_TRACE(Place.Name);
            UObject* Holder = World.MakeRooted(Place.Native ? World.NativeHolder : World.Holder);
            UObject* Kept = World.Make(nullptr);
            Place.At(World, Holder) = Kept;
            const int32_t KeptIndex = Kept->GetIndex();
            // Objects with the given flag are kept along with the roots. Kept does not have it, so
            // only the place under test can save it.
            UObject::GarbageCollect(RF_Native);
            EXPECT_TRUE(FNodeWorld::Alive(Kept, KeptIndex));

            // Same holder, still rooted: the only change is the emptied place, so the object's
            // going shows that nothing else had held it.
            Place.At(World, Holder) = nullptr;
            UObject::GarbageCollect(RF_Native);
            EXPECT_EQ(GObjObjects(KeptIndex), nullptr);

            // The second half makes no collection: it calls the cut directly, so the null below
            // can only come from that.
            UObject* Doomed = World.Make(nullptr);
            Place.At(World, Holder) = Doomed;
            Doomed->SetFlags(RF_PendingDelete);
            // The argument is the class World.Holder, for the native place too, and not the object
            // in the local variable Holder.
            appCutPendingDeleteReferences(World.Holder);
            EXPECT_EQ(Place.At(World, Holder), nullptr);
            // Without the flag, and with the holder out of the root set, both are ordinary garbage
            // for the next place's first collection.
            Doomed->ClearFlags(RF_PendingDelete);
            UObject::RemoveRootObject(Holder);
        }
        UObject::ExitObjectSubsystem();
    });
}

// A name that only a value uses stays through a collection: its index must not be given to
// another name while the value holds it.
TEST_F(GarbageCollection, ANameOnlyAValueHoldsStays)
{
    RunInFreshProcess([] {
        FHolderWorld World;
        UObject* Holder = World.MakeRooted(World.Holder);
        // Writes through the name member, not the reference: the three values below are the only
        // users of these names.
        FHolderWorld::At<FName>(Holder, World.Member, World.Label->Offset) = FName("InAMember");
        *reinterpret_cast<FName*>(FHolderWorld::FirstOf(Holder, World.Pairs) + World.Label->Offset) =
            FName("InAnArray");
        FHolderWorld::At<FName>(Holder, World.Grid, World.Pair->GetPropertiesSize() + World.Label->Offset) =
            FName("InAFixedArray");
        // The temporary enters the name and is gone at once, so no value holds it. It shows that
        // the collection does drop names.
        FName("Unused");
        UObject::GarbageCollect(RF_Native);
        // FNAME_Find looks a name up without adding it and gives NAME_None when it is absent. A
        // plain FName(Name) would create the entry and hide the loss.
        for (const char* Name : {"InAMember", "InAnArray", "InAFixedArray"})
            EXPECT_NE(FName(Name, FNAME_Find), FName(NAME_None)) << Name;
        EXPECT_EQ(FName("Unused", FNAME_Find), FName(NAME_None));
        UObject::ExitObjectSubsystem();
    });
}

TEST_F(GarbageCollection, ARootOnlyObjectSurvivesUntilItLeavesTheRootSet)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        UObject* Kept = World.Make("Kept");
        UObject* Held = World.Make("Held");
        // Held is never rooted: it lives and goes with Kept, which covers both a root and an
        // object reached through one.
        FNodeWorld::Ref(Kept, World.Next) = Held;
        const int32_t KeptIndex = Kept->GetIndex();
        const int32_t HeldIndex = Held->GetIndex();
        UObject::AddRootObject(Kept);

        UObject::GarbageCollect(RF_Native);
        EXPECT_TRUE(FNodeWorld::Alive(Kept, KeptIndex));
        EXPECT_TRUE(FNodeWorld::Alive(Held, HeldIndex));

        UObject::RemoveRootObject(Kept);
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(GObjObjects(KeptIndex), nullptr);
        EXPECT_EQ(GObjObjects(HeldIndex), nullptr);
        // The free list ends with the higher of the two slots, as when slots are purged in rising
        // order. If Kept had slot 90 and Held 91, the last entry would be 91.
        EXPECT_EQ(GObjAvailable.Last(), KeptIndex > HeldIndex ? KeptIndex : HeldIndex);
        EXPECT_TRUE(World.Logged("Collecting garbage"));
        EXPECT_TRUE(World.Logged("Purging garbage"));
        UObject::ExitObjectSubsystem();
    });
}

// A reachable struct whose load stopped before its friendly name was read is walked like any.
TEST_F(GarbageCollection, AStructWithoutItsNameIsWalked)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        // Unlike Pair, this struct gets no FriendlyName and is never linked. It is rooted so that
        // the collection has to walk it.
        UObject* Abandoned =
            UObject::ConstructObject(UStruct::StaticClass(), World.Package, FName("Abandoned"), 0, nullptr, GError);
        const int32_t Index = Abandoned->GetIndex();
        UObject::AddRootObject(Abandoned);
        UObject::GarbageCollect(RF_Native);
        EXPECT_TRUE(FNodeWorld::Alive(Abandoned, Index));
        UObject::ExitObjectSubsystem();
    });
}

TEST_F(GarbageCollection, ReferencesToPendingDeleteObjectsAreCut)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        UObject* Root = World.Make("Root");
        UObject* Doomed = World.Make("Doomed");
        UObject* Behind = World.Make("Behind");
        FNodeWorld::Ref(Root, World.Next) = Doomed;
        // A reference to an object that is not pending delete, here Root itself, must come through
        // the cut untouched.
        FNodeWorld::Ref(Root, World.Other) = Root;
        // Behind hangs on Doomed alone and has no flag of its own, so it goes only because its one
        // referencer does.
        FNodeWorld::Ref(Doomed, World.Next) = Behind;
        const int32_t DoomedIndex = Doomed->GetIndex();
        const int32_t BehindIndex = Behind->GetIndex();
        UObject::AddRootObject(Root);
        Doomed->SetFlags(RF_PendingDelete);

        UObject::GarbageCollect(RF_Native);
        // Cutting comes before the search for reachable objects: had Root's reference still
        // counted, Doomed would have stayed for this collection.
        EXPECT_EQ(FNodeWorld::Ref(Root, World.Next), nullptr);
        EXPECT_EQ(FNodeWorld::Ref(Root, World.Other), Root);
        EXPECT_EQ(GObjObjects(DoomedIndex), nullptr);
        EXPECT_EQ(GObjObjects(BehindIndex), nullptr);
        UObject::ExitObjectSubsystem();
    });
}

// Nothing kept but the roots: compiled-in objects stay in their slots all the same.
TEST_F(GarbageCollection, CompiledInObjectsAreNeverFreed)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        // An ordinary object nobody holds, to prove that the collection below really freed
        // something.
        UObject* Loose = World.Make("Loose");
        const int32_t LooseIndex = Loose->GetIndex();
        UObject::GarbageCollect(0);
        EXPECT_EQ(GObjObjects(LooseIndex), nullptr);
        for (UClass* Class : {UObject::StaticClass(), UClass::StaticClass(), UPackage::StaticClass()})
        {
            EXPECT_TRUE(FNodeWorld::Alive(Class, Class->GetIndex()));
            // Staying in the slot is not enough: destruction must not have been started on them
            // either.
            EXPECT_FALSE(Class->GetFlags() & RF_DestroyStarted);
        }
        // Their own parts went with the collection: the shutdown would find them gone.
    });
}

TEST_F(GarbageCollection, UnusedNamesGoAndHardCodedNamesStay)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        // The object is dropped at once. Its name stays in use until the collection takes the
        // object, which the check before it confirms.
        World.Make("OnlyUsedHere");
        EXPECT_NE(FName("OnlyUsedHere", FNAME_Find), FName(NAME_None));
        UObject::GarbageCollect(RF_Native);
        EXPECT_EQ(FName("OnlyUsedHere", FNAME_Find), FName(NAME_None));
        // Node's name has a user, the rooted class, while Exit is kept as a hard-coded name
        // without needing one.
        EXPECT_EQ(FName("Node", FNAME_Find), World.Node->GetFName());
        EXPECT_EQ(FName("Exit", FNAME_Find), FName(NAME_Exit));
        UObject::ExitObjectSubsystem();
    });
}

// A recursive walk would need one stack frame chain per link and overflow long before.
TEST_F(GarbageCollection, ALongChainIsWalkedWithoutDeepRecursion)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        constexpr int32_t Length = 50000;
        // Only the head is rooted. Every later link is held by the one before it, so the tail's
        // survival proves that the whole chain was walked.
        UObject* Head = World.Make(nullptr);
        UObject::AddRootObject(Head);
        UObject* Tail = Head;
        for (int32_t i = 1; i < Length; i++)
        {
            UObject* Link = World.Make(nullptr);
            FNodeWorld::Ref(Tail, World.Next) = Link;
            Tail = Link;
        }
        UObject* Loose = World.Make("Loose");
        const int32_t TailIndex = Tail->GetIndex();
        const int32_t LooseIndex = Loose->GetIndex();
        UObject::GarbageCollect(RF_Native);
        EXPECT_TRUE(FNodeWorld::Alive(Tail, TailIndex));
        EXPECT_EQ(GObjObjects(LooseIndex), nullptr);

        // The route search has to cope with the same depth. Its result includes both ends, so
        // 50000 objects give 50000 entries, root first.
        const TArray<UObject*> Route = FArchiveTraceRoute::RouteTo(Tail);
        // An assertion rather than an expectation, because the lines below index into the route.
        ASSERT_EQ(Route.Num(), Length);
        EXPECT_EQ(Route(0), Head);
        EXPECT_EQ(Route(Length - 1), Tail);
    });
}

// A graph wider than the walk looks ahead, with cycles and several references to most objects:
// everything reached stays, everything else goes, and each reached object serialises into the
// collection once, passing its outer, class, linker and two references.
TEST_F(GarbageCollection, EveryReachedObjectIsWalkedOnce)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        // A first collection clears leftovers and sets the baseline: the count of references with
        // the world alone, before the graph exists.
        UObject::GarbageCollect(RF_Native);
        const int32_t RefsBefore = GGarbageRefs;

        constexpr int32_t Reached = 200;
        constexpr int32_t Loose = 30;
        std::vector<UObject*> Graph;
        for (int32_t i = 0; i < Reached; i++)
            Graph.push_back(World.Make(nullptr));
        for (int32_t i = 0; i < Reached; i++)
        {
            // The ring alone makes every object reachable from Graph[0], and closes a cycle
            // through all 200.
            FNodeWorld::Ref(Graph[i], World.Next) = Graph[(i + 1) % Reached];
            // Scatters a second reference across the graph: object 0 points to 11, object 5 to
            // 196, object 6 to 233 % 200 = 33. The walk therefore keeps meeting objects it has
            // already seen.
            FNodeWorld::Ref(Graph[i], World.Other) = Graph[(i * 37 + 11) % Reached];
        }
        std::vector<int32_t> LooseIndices;
        for (int32_t i = 0; i < Loose; i++)
        {
            UObject* Object = World.Make(nullptr);
            // Loose objects point into the graph but nothing points at them. A reference outwards
            // must not keep its owner.
            FNodeWorld::Ref(Object, World.Next) = Graph[i];
            LooseIndices.push_back(Object->GetIndex());
        }
        UObject::AddRootObject(Graph[0]);

        UObject::GarbageCollect(RF_Native);
        for (int32_t i = 0; i < Reached; i++)
            EXPECT_EQ(GObjObjects(Graph[i]->GetIndex()), Graph[i]) << i;
        for (const int32_t Index : LooseIndices)
            EXPECT_EQ(GObjObjects(Index), nullptr) << Index;
        // 1 + 200 * 5 = 1001. An object walked twice would add five more, and so would a loose one
        // walked by mistake.
        EXPECT_EQ(GGarbageRefs - RefsBefore, 1 + Reached * 5); // the new root, then each object's
        UObject::ExitObjectSubsystem();
    });
}

TEST_F(GarbageCollection, WithoutPurgingOnlyTheConsoleCollectionFrees)
{
    RunInFreshProcess([] {
        // The switch is given on the command line, so it is in force from the start of the object
        // system.
        FNodeWorld World("Tarvex -NOGC");
        UObject* Loose = World.Make("Loose");
        const int32_t LooseIndex = Loose->GetIndex();
        UObject::GarbageCollect(RF_Native);
        EXPECT_TRUE(World.Logged("Not purging garbage"));
        EXPECT_TRUE(FNodeWorld::Alive(Loose, LooseIndex));

        FStringOutputDevice Out;
        // An explicit request from the console frees the object all the same, and the setting must
        // still be on afterwards.
        EXPECT_TRUE(UObject::ExecObjectCommand("OBJ GARBAGE", Out));
        EXPECT_EQ(GObjObjects(LooseIndex), nullptr);
        EXPECT_EQ(GNoGarbagePurge, 1);
    });
}

TEST_F(GarbageCollection, ObjRefsListsReferencersAndTheShortestRoute)
{
    RunInFreshProcess([] {
        FNodeWorld World;
        UObject* Root = World.Make("Root");
        UObject* Middle = World.Make("Middle");
        UObject* Target = World.Make("Target");
        UObject* Unrooted = World.Make("Unrooted");
        UObject::AddRootObject(Root);
        FNodeWorld::Ref(Root, World.Next) = Middle;
        FNodeWorld::Ref(Middle, World.Next) = Target;
        // A second referencer that no root reaches: it belongs in the list of referencers but must
        // not appear on the route.
        FNodeWorld::Ref(Unrooted, World.Other) = Target;

        FKeepingDevice Out;
        EXPECT_TRUE(UObject::ExecObjectCommand("OBJ REFS CLASS=Node NAME=Target", Out));
        // Shows both parts of the report. Middle and Unrooted are listed as referencers, while the
        // route runs from the root through Middle to the target, ends included.
        EXPECT_THAT(Out.Texts, ElementsAre("", "Referencers of Node GcTest.Target:", "   Node GcTest.Middle",
                                           "   Node GcTest.Unrooted", "", "Shortest reachability from root to "
                                           "Node GcTest.Target:",
                                           "   Node GcTest.Root (root)", "   Node GcTest.Middle",
                                           "   Node GcTest.Target", ""));

        Out.Texts.clear();
        UObject::ExecObjectCommand("OBJ REFS CLASS=Node NAME=Unrooted", Out);
        // Nothing refers to Unrooted, so its list is empty, and a line in place of the route says
        // that no root reaches it.
        EXPECT_THAT(Out.Texts, ElementsAre("", "Referencers of Node GcTest.Unrooted:", "",
                                           "Shortest reachability from root to Node GcTest.Unrooted:",
                                           "   (Object is not currently rooted)", ""));

        // For a root the route is the object alone.
        EXPECT_THAT(FArchiveTraceRoute::RouteTo(Root).Num(), 1);
        Out.Texts.clear();
        UObject::ExecObjectCommand("OBJ REFS CLASS=Class NAME=Object", Out);
        // Guards the index below, which would wrap round if fewer than two lines had come.
        ASSERT_GE(Out.Texts.size(), 2u);
        // The last text is the closing blank line, so the one before it ends the route. A
        // compiled-in class starts its own route and is marked native instead of root.
        EXPECT_EQ(Out.Texts[Out.Texts.size() - 2], "   Class Core.Object (native)");
        // A name that matches no object: the command only has to return, and its output is not
        // checked.
        UObject::ExecObjectCommand("OBJ REFS CLASS=Class NAME=NoSuchClass", Out);
    });
}

}
