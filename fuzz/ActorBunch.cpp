// Bunches to an actor channel as a hostile peer sends them, in either role, over a replicated
// actor class of the target's own: values of every kind (an int, a string, a three-element
// array, a bool, a byte whose condition is false, an actor reference), two remote functions
// (one refused), and a net field that is neither.
//
// Input: a first byte (bit 0: the level is the server, else the client; bit 1: the server's
// actor is owned by the connection's player), then bunches, each a flags byte (bit 0: it opens
// the channel), a packet number byte, a 16-bit little-endian bit count (cut to what is left)
// and the bits. On a client the first bunch must spawn the actor (the class or the level's
// static actor as the first reference); on a server the channel holds an actor already. The
// bunches go to channel 1 of one fresh connection, until the connection closes. No script runs
// here: a received call is read whole, its parameters freed, but its event does not run.
#include "FuzzSupport.h"

#include <algorithm>
#include <vector>

#include "NetStandInClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
char GActorBunchPackage[] = "ActorBunch";
}

// Objects travel as their place in a fixed table.
class UFuzzActorMap : public UPackageMapLevel
{
    DECLARE_CLASS(UFuzzActorMap, UPackageMapLevel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    int32_t ObjectToIndex(UObject* Object) override
    {
        const auto Found = std::find(Indexed.begin(), Indexed.end(), Object);
        return Object && Found != Indexed.end() ? static_cast<int32_t>(Found - Indexed.begin()) : INDEX_NONE;
    }
    UObject* IndexToObject(int32_t Index, UBOOL) override
    {
        return Index >= 0 && Index < static_cast<int32_t>(Indexed.size()) ? Indexed[static_cast<size_t>(Index)]
                                                                         : nullptr;
    }
    int32_t GetMaxObjectIndex() override { return static_cast<int32_t>(Indexed.size()); }

    static inline std::vector<UObject*> Indexed;
};
VO_CLASS_SCHEMA_OF(UFuzzActorMap, VO_NO_PROPERTIES)
VO_IMPLEMENT_CLASS(GActorBunchPackage, UFuzzActorMap, UPackageMapLevel, 0, UObject, System, Default)

namespace
{
constexpr uint16_t CONDITION_TRUE = 0;
constexpr uint16_t CONDITION_FALSE = 1;

ULevel* GLevel = nullptr;
UStandInNetDriver* GDriver = nullptr;
APlayerPawn* GOwner = nullptr;
UClass* GClass = nullptr;
AActor* GStatic = nullptr;

void Append(UStruct* Outer, UField* Field)
{
    UField** Tail = &Outer->Children;
    while (*Tail)
        Tail = &(*Tail)->Next;
    *Tail = Field;
}

template<class T> T* AddProperty(UStruct* Outer, const char* Name, uint32_t Flags, uint16_t Condition = 0,
                                 int32_t ArrayDim = 1)
{
    auto* Property = MakeRooted<T>(Name, Outer);
    Property->ArrayDim = ArrayDim;
    Property->PropertyFlags = Flags;
    Property->RepOffset = Condition;
    Append(Outer, Property);
    return Property;
}

UFunction* AddFunction(UClass* Class, const char* Name, uint16_t Condition, bool WithParameters)
{
    auto* Function = MakeRooted<UFunction>(Name, Class);
    Function->FriendlyName = Function->GetFName();
    Function->FunctionFlags = FUNC_Net;
    Function->RepOffset = Condition;
    Function->ReturnValueOffset = NO_OFFSET16;
    if (WithParameters)
    {
        AddProperty<UIntProperty>(Function, "A", CPF_Parm);
        AddProperty<UBoolProperty>(Function, "B", CPF_Parm);
        AddProperty<UStrProperty>(Function, "S", CPF_Parm);
        AddProperty<UIntProperty>(Function, "Local", 0);
    }
    Append(Class, Function);
    FArchive Plain;
    Function->Link(Plain, 1);
    for (UField* Field = Function->Children; Field && (Cast<UProperty>(Field)->PropertyFlags & CPF_Parm);
         Field = Field->Next)
    {
        auto* Parm = static_cast<UProperty*>(Field);
        Function->NumParms++;
        Function->ParmsSize = static_cast<uint16_t>(Parm->Offset + Parm->ArrayDim * Parm->ElementSize);
    }
    Function->Script.AddItem(EX_Return);
    Function->Script.AddItem(EX_Nothing);
    Function->Bind();
    return Function;
}

// The replicated class, laid out and linked as the loader leaves a script class.
UClass* BuildReplicatedClass(UObject* Package)
{
    UClass* Actor = AActor::StaticClass();
    auto* Class = MakeRooted<UClass>("FuzzReplicated", Package);
    Class->SuperField = Actor;
    Class->ClassConstructor = Actor->ClassConstructor;
    Class->FriendlyName = Class->GetFName();
    Class->IgnoreMask = ~uint64_t(0);
    Class->LabelTableOffset = NO_OFFSET16;
    AddProperty<UIntProperty>(Class, "Counter", CPF_Net);
    AddProperty<UStrProperty>(Class, "Label", CPF_Net);
    AddProperty<UIntProperty>(Class, "Triple", CPF_Net, CONDITION_TRUE, 3);
    AddProperty<UBoolProperty>(Class, "bFlag", CPF_Net);
    AddProperty<UByteProperty>(Class, "Mode", CPF_Net, CONDITION_FALSE);
    AddProperty<UObjectProperty>(Class, "Link", CPF_Net)->PropertyClass = Actor;
    AddFunction(Class, "Heard", CONDITION_TRUE, true);
    AddFunction(Class, "Quiet", CONDITION_FALSE, false);
    // The conditions, before the link that groups the properties sharing one.
    Class->Script.AddItem(EX_True);
    Class->Script.AddItem(EX_False);
    FArchive Plain;
    Class->Link(Plain, 1);
    auto* Shape = MakeRooted<UStruct>("Shape", Class);
    Shape->FriendlyName = Shape->GetFName();
    Class->NetFields.AddItem(Shape);
    Class->Defaults.AddZeroed(Class->GetPropertiesSize());
    UObject::InitClassDefaults(Class->Defaults.GetData(), Class);
    // A new actor is the authority over itself (the spawn checks it); Role lies where any
    // actor has it.
    const auto RoleAt = reinterpret_cast<const uint8_t*>(&GOwner->Role) - reinterpret_cast<const uint8_t*>(GOwner);
    Class->Defaults(static_cast<int32_t>(RoleAt)) = ROLE_Authority;
    return Class;
}

// The objects a reference may name: the class, its fields and their parameters, the static actor.
void IndexObjects()
{
    std::vector<UObject*>& Indexed = UFuzzActorMap::Indexed;
    Indexed = {AActor::StaticClass(), GClass, GStatic};
    for (UField* Field = GClass->Children; Field; Field = Field->Next)
    {
        Indexed.push_back(Field);
        if (auto* Function = Cast<UFunction>(Field))
            for (UField* Parm = Function->Children; Parm; Parm = Parm->Next)
                Indexed.push_back(Parm);
    }
    for (int32_t i = 0; i < GClass->NetFields.Num(); i++)
        if (std::find(Indexed.begin(), Indexed.end(), GClass->NetFields(i)) == Indexed.end())
            Indexed.push_back(GClass->NetFields(i));
}

UActorChannel* OpenChannel(UNetConnection* Connection, bool Server, bool Owned)
{
    if (!Server)
        return static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 0, 1));
    auto* Channel = static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 1, 1));
    AActor* Actor = GLevel->SpawnActor(GClass, NAME_None, Owned ? GOwner : nullptr, nullptr, FVector(), FRotator(),
                                       nullptr, 1);
    Actor->RemoteRole = ROLE_AutonomousProxy;
    Channel->SetActor(Actor);
    return Channel;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    FName(NAME_DevNet).SetFlags(RF_Suppress);
    FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
    FName(NAME_Warning).SetFlags(RF_Suppress);
    GLevel = MakeRooted<ULevel>("FuzzLevel");
    auto* Info = MakeRooted<ALevelInfo>("FuzzInfo");
    Info->Level = Info;
    Info->XLevel = GLevel;
    GLevel->Actors.AddItem(Info);
    GLevel->Model = MakeRooted<UModel>("FuzzModel");
    GDriver = NewFuzzDriver("FuzzDriver", GLevel);
    GLevel->NetDriver = GDriver;
    GOwner = MakeRooted<APlayerPawn>("FuzzOwner");
    GClass = BuildReplicatedClass(UObject::FindOrCreatePackage(nullptr, GActorBunchPackage));
    GStatic = GLevel->SpawnActor(GClass, NAME_None, nullptr, nullptr, FVector(), FRotator(), nullptr, 1);
    UObject::AddRootObject(GStatic);
    GStatic->bStatic = 1;
    IndexObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const FFuzzLeftovers Leftovers;
    const bool Server = Data[0] & 1;
    const bool Owned = Data[0] & 2;
    GLevel->GetLevelInfo()->NetMode = Server ? NM_DedicatedServer : NM_Client;
    auto* Connection = static_cast<UStandInConnection*>(
        ConstructForInput(UStandInConnection::StaticClass(), UObject::GetTransientPackage()));
    RestartGeneratedNames(UFuzzActorMap::StaticClass());
    Connection->InitConnection(GDriver, 512, USOCK_Open);
    delete Connection->PackageMap;
    auto* Map = static_cast<UFuzzActorMap*>(
        UObject::ConstructObject(UFuzzActorMap::StaticClass(), Connection, NAME_None, 0, nullptr, GError));
    KeepName(Map);
    Map->Connection = Connection;
    Connection->PackageMap = Map;
    if (Server)
        GDriver->ClientConnections.AddItem(Connection);
    else
        GDriver->ServerConnection = Connection;
    GOwner->Player = Connection;
    RestartGeneratedNames(UActorChannel::StaticClass());
    UActorChannel* Channel = OpenChannel(Connection, Server, Owned);
    KeepName(Channel);

    for (size_t At = 1; At + 4 <= Size && Connection->State != USOCK_Closed && !Channel->Closing;)
    {
        const uint8_t Flags = Data[At];
        const int32_t Room = static_cast<int32_t>(Size - At - 4) * 8;
        const int32_t Bits = std::min<int32_t>(Data[At + 2] | Data[At + 3] << 8, Room);
        FBitReader Source(Data + At + 4, Bits);
        FInBunch Bunch(Connection);
        Bunch.SetData(Source, Bits);
        Bunch.PacketNumber = Data[At + 1];
        Bunch.bOpen = Flags & 1;
        Bunch.bReliable = 1;
        Channel->ProcessBunch(Bunch);
        At += 4 + static_cast<size_t>((Bits + 7) / 8);
    }
    GOwner->Player = nullptr;
    delete Connection; // it leaves the driver
    for (int32_t i = GLevel->Actors.Num() - 1; i >= 1; i--)
    {
        AActor* Actor = GLevel->Actors(i);
        if (Actor && Actor != GStatic && !Actor->bDeleteMe)
            GLevel->DestroyActor(Actor, 1);
    }
    GLevel->CleanupDestroyed(1);
    Leftovers.CollectIfAny();
    return 0;
}
