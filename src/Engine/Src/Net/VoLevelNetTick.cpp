// Replication in the level tick. A server, once a frame and for each client, decides which
// actors the client should know about, ranks them and replicates the most urgent ones while
// the connection has room; a client sends its own pawn's data; a demo recording replicates
// every replicable actor into its demo link.
//
// Updates are spread over frames by each actor's NetUpdateFrequency, staggered 0.023 seconds
// per list position so that actors of one frequency do not all fall due in the same frame; the
// costly relevancy trace runs only for due actors, in priority order, until the connection is
// saturated.
#include "Actor/VoClassDefaults.h"
#include "CoreGlobals.h"
#include "Net/VoNetClientTravel.h"
#include "Net/VoReplicationList.h"
#include "VoCollisionHit.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoModel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoZoneClasses.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr double STAGGER_SECONDS = 0.023;
// Taken off the scaled integer key in ServerTickClient, where 65536 stands for 1.0, so it costs
// about 1.53 of priority times view factor. A low-priority actor can still win if its own product
// is that much higher.
constexpr int32_t LOW_PRIORITY_PENALTY = 100000;
constexpr int32_t NET_CYCLE_CORRECTION = 34;
// Longer owner chains are loops: relevancy through owners stops there.
constexpr int32_t MAX_OWNER_CHAIN = 256;

// A joined client that has heard nothing from its server for this long says so, second by
// second, until it hears again or the time-out ends the link: a frozen picture alone says
// nothing of what is wrong.
constexpr double SILENCE_NOTICE_SECONDS = 3.0;
// The notice outlives its last update by this much, so it goes soon after the server is heard.
constexpr float SILENCE_NOTICE_LINGER_SECONDS = 1.0f;
// Silences are counted up to this, where a whole number of seconds always holds them.
constexpr double LONGEST_SILENCE_SECONDS = 1.0e6;

// Called from TickNetClient on every tick of an open link. The seconds are cut, not rounded: after
// 4.7 s of silence the notice says 4 s. Each call renews the notice, so it stays up while the
// silence lasts.
void ShowSilence(UEngine* Engine, UNetConnection* Server)
{
    const double Silent = std::min(Server->Driver->Time - Server->TimeLastReceived, LONGEST_SILENCE_SECONDS);
    if (Silent < SILENCE_NOTICE_SECONDS)
        return;
    const FString Notice = FString::Printf("Nothing heard from %s for %i s", *Server->GetRemoteAddressText(),
                                           static_cast<int32_t>(Silent));
    Engine->SetProgress(*Notice, "", SILENCE_NOTICE_LINGER_SECONDS);
}

// One candidate of one client's pass. The records stay where they were written and only pointers
// to them are sorted. Channel is null while the client has no channel for the actor.
struct FActorPriority
{
    int32_t Priority;
    AActor* Actor;
    UActorChannel* Channel;
};

// Accumulates seconds of one kind of work, only while the driver profiles: reading the clock
// twice per actor and client is a large share of a busy server's frame.
class FPhaseTimer
{
public:
    // Start and Stop go in pairs. Stop adds to the total, so one timer can sum many short spans,
    // as the trace and replication timers do inside the actor loop.
    explicit FPhaseTimer(UBOOL bInEnabled) : bEnabled(bInEnabled) {}
    void Start()
    {
        if (bEnabled)
            Began = appClockSeconds();
    }
    void Stop()
    {
        if (bEnabled)
            Total += appClockSeconds() - Began;
    }
    double Milliseconds() const { return Total * 1000.0; }

private:
    UBOOL bEnabled;
    double Began = 0.0;
    double Total = 0.0;
};

// An actor is due when its count of update periods, rounded, differs between the last pass and
// this one. At frequency 10 and no stagger, going from 1.00 to 1.04 compares 10 with 10 and is not
// due; going to 1.06 compares 10 with 11 and is. However many periods went by, the answer is one
// update, and a frequency of 0 is never due.
bool IsDue(const AActor* Actor, double DriverTime, double LastTime, double Stagger)
{
    const double Frequency = Actor->NetUpdateFrequency;
    return appRoundHalfEven(Frequency * (DriverTime + Stagger)) != appRoundHalfEven(Frequency * (LastTime + Stagger));
}

UActorChannel* ChannelOf(UNetConnection* Connection, AActor* Actor)
{
    UActorChannel** Found = Connection->ActorChannelMap.Find(Actor);
    return Found ? *Found : nullptr;
}

float SquaredDistance(const FVector& A, const FVector& B)
{
    const FVector D = A - B;
    return D.X * D.X + D.Y * D.Y + D.Z * D.Z;
}

// The walk starts at the actor itself, so the viewer's pawn and the view actor count as their own.
// A null owner ends it with false, as does a chain past the bound.
bool OwnedByViewer(const AActor* Actor, const AActor* Viewer, const AActor* ViewActor)
{
    for (int32_t Links = 0; Actor && Links < MAX_OWNER_CHAIN; Actor = Actor->Owner, Links++)
        if (Actor == Viewer || Actor == ViewActor)
            return true;
    return false;
}

// A pawn also sounds through the weapon it holds. The bPawnActor test must come before the cast,
// since any actor can be passed in.
bool HasAmbientSound(const AActor* Actor)
{
    if (Actor->AmbientSound)
        return true;
    const APawn* Pawn = Actor->bPawnActor ? static_cast<const APawn*>(Actor) : nullptr;
    return Pawn && Pawn->Weapon && Pawn->Weapon->AmbientSound;
}

// Whether the client whose pawn is Viewer, looking from ViewLocation through ViewActor,
// should know the actor. A held weapon follows its holder; the walk along holders is bounded.
bool IsActorRelevant(ULevel* Level, AActor* Actor, APlayerPawn* Viewer, AActor* ViewActor, const FVector& ViewLocation)
{
    for (int32_t Depth = 0; Depth < MAX_OWNER_CHAIN; Depth++)
    {
        if (Actor->bRelevantToAll || OwnedByViewer(Actor, Viewer, ViewActor))
            return true;
        if (HasAmbientSound(Actor))
        {
            // The squared distance is held against half the squared reach, so the sound counts
            // within about 0.71 of Reach. A SoundRadius of 31 gives a reach of 800, and the actor
            // is relevant below about 566 units.
            const float Reach = (Actor->SoundRadius + 1) * 25.0f;
            if (SquaredDistance(Actor->Location, ViewActor->Location) < 0.5f * Reach * Reach)
                return true;
        }
        AActor* Holder = Actor->Owner;
        // The weapon in a pawn's hand is judged as that pawn: the loop starts over with the
        // holder, so all the tests above apply to it, including the ownership and sound ones.
        if (Holder && Holder->bPawnActor && static_cast<APawn*>(Holder)->Weapon == Actor)
        {
            Actor = Holder;
            continue;
        }
        // A hidden or owner-only actor is dropped here unless it blocks players or has an ambient
        // sound of its own; those still have to pass the trace below.
        if ((Actor->bHidden || Actor->bOnlyOwnerSee) && !Actor->bBlockPlayers && !Actor->AmbientSound)
            return false;
        // The one costly test, so it comes last. It traces a single line to the actor's location:
        // an actor whose edge shows while its location is behind a wall fails it.
        return Level->Model->LineClear(Actor->Location, ViewLocation);
    }
    return false;
}

// The client's camera: PlayerCalcView's actor and location, looked ahead on odd passes.
struct FClientView
{
    AActor* ViewActor;
    FVector Location;
};

// The event works on Parms in place, so the struct's fields must keep the order and types of
// PlayerCalcView's parameters. They are preset to the pawn's own view, which stands if the event
// changes nothing.
FClientView CalcView(ULevel* Level, UNetConnection* Connection)
{
    APlayerPawn* Pawn = Connection->Actor;
    struct
    {
        AActor* ViewActor;
        FVector CameraLocation;
        FRotator CameraRotation;
    } Parms{Pawn, Pawn->Location, Pawn->ViewRotation};
    Pawn->CallEvent(Pawn->FindFunctionOrFail(ENGINE_PlayerCalcView), &Parms);
    check(Parms.ViewActor);
    FClientView View{Parms.ViewActor, Parms.CameraLocation};
    // Looking ahead lets actors behind a corner reach the client before it rounds it. Even passes
    // use the true location; odd ones alternate, with TickCount 1 and 5 taking 0.9 and 3 and 7
    // taking 0.4 of a second's movement. At a speed of 400 that is 360 or 160 units.
    if (Connection->TickCount & 1)
    {
        const float Factor = (Connection->TickCount & 2) ? 0.4f : 0.9f;
        FVector Ahead = View.ViewActor->Velocity * Factor;
        // A viewer standing on a mover or vehicle is carried along, so the base's velocity is
        // added to its own.
        if (AActor* Base = View.ViewActor->Base)
            Ahead = Ahead + Base->Velocity * Factor;
        const FVector End = View.Location + Ahead;
        FCollisionHit Hit;
        // A blocked line ends the look-ahead at the hit, so the traces do not start from beyond a
        // wall.
        View.Location = Level->Model->LineCheck(Hit, nullptr, End, View.Location, FVector(0, 0, 0), 4) ? End
                                                                                                     : Hit.Location;
    }
    return View;
}

void Swap(FActorPriority*& A, FActorPriority*& B)
{
    FActorPriority* Held = A;
    A = B;
    B = Held;
}

// Descending by key: a quicksort without recursion, the middle element as pivot, small
// ranges finished by selection, the smaller part of each partition done first.
void SortActorPriorities(FActorPriority** List, int32_t Count)
{
    constexpr int32_t SMALL_RANGE = 8;
    struct FRange
    {
        int32_t First, Last;
    };
    // The larger part is pushed first and the smaller one popped next, so each further waiting
    // range comes from a part at most half as long. A 32-bit count therefore needs about 32
    // entries at most, and 64 is enough. Pushing them the other way round would lose that bound.
    FRange Stack[64];
    int32_t Depth = 0;
    if (Count > 1)
        Stack[Depth++] = {0, Count - 1};
    while (Depth)
    {
        const FRange Range = Stack[--Depth];
        // Takes ranges of up to 8 elements, and also the empty ones a partition leaves when the
        // pivot lands at an end: there Last is below First and the loop does nothing.
        if (Range.Last - Range.First < SMALL_RANGE)
        {
            for (int32_t Last = Range.Last; Last > Range.First; Last--)
            {
                int32_t Smallest = Range.First;
                for (int32_t i = Range.First + 1; i <= Last; i++)
                    if (List[i]->Priority < List[Smallest]->Priority)
                        Smallest = i;
                Swap(List[Smallest], List[Last]);
            }
            continue;
        }
        // The pivot waits at the front while Split marks the last element greater than it. For
        // keys 5 9 2 7 with pivot 5, the scan gives 5 9 7 2 with Split at 7, and the closing swap
        // gives 7 9 5 2. Keys equal to the pivot go right, and the order among equals is not kept.
        Swap(List[Range.First], List[(Range.First + Range.Last) / 2]);
        const int32_t Pivot = List[Range.First]->Priority;
        int32_t Split = Range.First;
        for (int32_t i = Range.First + 1; i <= Range.Last; i++)
            if (List[i]->Priority > Pivot)
                Swap(List[++Split], List[i]);
        Swap(List[Range.First], List[Split]);
        const FRange Left{Range.First, Split - 1};
        const FRange Right{Split + 1, Range.Last};
        const bool LeftSmaller = Left.Last - Left.First < Right.Last - Right.First;
        Stack[Depth++] = LeftSmaller ? Right : Left;
        Stack[Depth++] = LeftSmaller ? Left : Right;
    }
}
}

void ULevel::TickNetServer(float DeltaSeconds)
{
    // The start is subtracted here and the end added below, so the field gains the elapsed cycles
    // without a local variable.
    Stats.NetTickCycles -= static_cast<int32_t>(appCycles());
    int32_t Updated = 0;
    for (int32_t i = NetDriver->ClientConnections.Num() - 1; i >= 0; i--)
        Updated += ServerTickClient(NetDriver->ClientConnections(i), DeltaSeconds);
    Stats.NetTickCycles += static_cast<int32_t>(appCycles()) - NET_CYCLE_CORRECTION;

    ALevelInfo* Info = GetLevelInfo();
    // True in the frame that crosses a whole second, so the title is logged about once a second:
    // with a delta of 0.03 and a time of 12.01, 11 is compared with 12.
    if (static_cast<int64_t>(TimeSeconds - DeltaSeconds) != static_cast<int64_t>(TimeSeconds))
        GLog->Logf(NAME_Title, "%s - %s (%i clients)", *Info->Title, *URL.Map, NetDriver->ClientConnections.Num());
    if (!Updated)
        return;
    const int32_t Clients = NetDriver->ClientConnections.Num();
    int32_t Actors = 0;
    // The actor list can hold empty slots, so its size is not the number of actors.
    for (int32_t i = 0; i < this->Actors.Num(); i++)
        Actors += this->Actors(i) != nullptr;
    for (int32_t i = 0; i < Clients; i++)
    {
        UNetConnection* Connection = NetDriver->ClientConnections(i);
        if (!Connection->Actor || Connection->State != USOCK_Open)
            continue;
        FString Line;
        if (Connection->bShowActorStats)
            Line = FString::Printf("r=%i cli=%i act=%03.1f (%i) net=%03.1f pv/c=%i rep/c=%i rpc/c=%i",
                                   appRoundHalfEven(Engine->GetMaxTickRate()), Clients,
                                   Stats.ActorTickCycles * GSecondsPerCycle * 1000.0, Actors,
                                   Stats.NetTickCycles * GSecondsPerCycle * 1000.0, Stats.NumPV / Clients,
                                   Stats.NumReps / Clients, Stats.NumRPC / Clients);
        // With both displays on, this line replaces the actor statistics.
        if (Connection->bShowNetStats)
            Line = FString::Printf("snd=%02.1f recv=%02.1f", NetDriver->SendCycles * GSecondsPerCycle * 1000.0,
                                   NetDriver->RecvCycles * GSecondsPerCycle * 1000.0);
        if (Line.Len())
            Connection->Actor->ClientMessage(Line);
    }
}

// One replication pass for one client. It gathers the due actors, sorts them, then tests relevancy
// and replicates until the connection is full. Returns how many actors were replicated, and 0 for
// a connection that has no pawn, has no room or is not open.
int32_t ULevel::ServerTickClient(UNetConnection* Connection, float)
{
    check(Connection);
    check(Connection->State==USOCK_Pending || Connection->State==USOCK_Open || Connection->State==USOCK_Closed);
    if (!Connection->Actor || !Connection->IsReadyToSend(0) || Connection->State != USOCK_Open)
        return 0;
    FMemoryMark Mark(GMem);
    // A fresh tag makes every mark of earlier passes stale at once, with nothing to clear. From
    // here an actor carrying this number is passed over, which is why the temporary actors already
    // sent to this client are marked before the scan.
    NetTagCounter++;
    Connection->TickCount++;
    for (int32_t i = 0; i < Connection->TemporaryActorsSent.Num(); i++)
        Connection->TemporaryActorsSent(i)->NetTag = NetTagCounter;

    const FClientView View = CalcView(this, Connection);
    FPhaseTimer Cull(NetDriver->ProfileStats), Trace(NetDriver->ProfileStats), Replication(NetDriver->ProfileStats);
    Cull.Start();
    const FVector ViewDir = (GMath.UnitCoords / Connection->Actor->ViewRotation).XAxis;
    // Both arrays have room for the whole actor list, so Considered can't run past them. They come
    // from GMem and are valid only until Mark.Pop, so no pointer into them may outlive this pass.
    auto* Records = reinterpret_cast<FActorPriority*>(
        GMem.PushBytes(Actors.Num() * static_cast<int32_t>(sizeof(FActorPriority)), alignof(FActorPriority)));
    auto** Sorted = reinterpret_cast<FActorPriority**>(
        GMem.PushBytes(Actors.Num() * static_cast<int32_t>(sizeof(FActorPriority*)), alignof(FActorPriority*)));
    const double Time = NetDriver->Time;
    int32_t Considered = 0;
    double Stagger = 0.0;
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor)
            continue;
        // The offset grows for every actor present, even one skipped below, so it depends on list
        // position and not on which actors are due.
        const double Offset = Stagger;
        Stagger += STAGGER_SECONDS;
        // Actors before FirstTickedIndex are considered only when relevant to all.
        if ((i < FirstTickedIndex && !Actor->bRelevantToAll) || Actor->NetTag == NetTagCounter ||
            Actor->RemoteRole == ROLE_None || !IsDue(Actor, Time, Connection->LastReplicationTime, Offset))
            continue;
        Actor->NetTag = NetTagCounter;
        UActorChannel* Channel = ChannelOf(Connection, Actor);
        // An actor without a channel has no last update to count from, so the driver's setting
        // stands in for its waiting time.
        const float Since = Channel ? static_cast<float>(Time - Channel->LastReplicationTime)
                                    : NetDriver->SpawnPrioritySeconds;
        const FVector Dir = (Actor->Location - View.ViewActor->Location).SafeNormal();
        const float Dot = ViewDir.X * Dir.X + ViewDir.Y * Dir.Y + ViewDir.Z * Dir.Z;
        const float Priority = Actor->ComputeNetPriority(
            Channel && Channel->LastSentValues.Num() ? Channel->LastSentValues.GetData() : nullptr, Since,
            Connection->AverageLag);
        FActorPriority& Record = Records[Considered];
        // The view factor runs from 2 directly behind to 4 straight ahead. A priority of 1.5 gives
        // 393216 ahead and 196608 behind; ahead but marked low priority, it gives 293216.
        Record = {appRoundHalfEven(Priority * (Dot + 3.0f) * 65536.0f) - (Actor->bNetLowPriority ? LOW_PRIORITY_PENALTY : 0),
                  Actor, Channel};
        Sorted[Considered++] = &Record;
    }
    // Moves on for the whole connection, including due actors that the loop below does not reach.
    // Those wait for their next period in IsDue.
    Connection->LastReplicationTime = Time;
    Cull.Stop();
    SortActorPriorities(Sorted, Considered);

    int32_t Replicated = 0;
    for (int32_t i = 0; i < Considered && Connection->IsReadyToSend(0); i++)
    {
        AActor* Actor = Sorted[i]->Actor;
        UActorChannel* Channel = Sorted[i]->Channel;
        Trace.Start();
        const bool Relevant = IsActorRelevant(this, Actor, Connection->Actor, View.ViewActor, View.Location);
        Trace.Stop();
        if (!Relevant)
        {
            // An irrelevant actor without a channel is simply not sent. One with a channel goes on
            // being replicated until RelevantTimeout has passed, so an actor flitting in and out
            // of sight does not have its channel closed and reopened each time.
            if (!Channel)
                continue;
            if (Time - Channel->LastRelevantTime >= NetDriver->RelevantTimeout)
            {
                Channel->Close();
                continue;
            }
        }
        Stats.NumPV++;
        if (!Channel)
        {
            // A class missing from the connection's package map has no index to be sent by, so no
            // channel is opened for it.
            if (Connection->PackageMap->ObjectToIndex(Actor->GetClass()) == INDEX_NONE)
                continue;
            Channel = static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE));
            if (!Channel)
                continue;
            Channel->SetActor(Actor);
        }
        // Only a passed test renews the time. Renewing it for an actor still in its grace period
        // would keep the channel open for good.
        if (Relevant)
            Channel->LastRelevantTime = Time;
        if (Channel->IsReadyToSend(0))
        {
            Replication.Start();
            Channel->ReplicateActor();
            Replication.Stop();
            Replicated++;
        }
    }
    Mark.Pop();
    if (NetDriver->ProfileStats)
        GLog->Logf("Cull=%01.4f (%03i) Trace=%01.4f Rep=%01.4f (%03i)", Cull.Milliseconds(), Considered,
                   Trace.Milliseconds(), Replication.Milliseconds(), Replicated);
    return Replicated;
}

void ULevel::TickNetClient(float)
{
    Stats.NetTickCycles -= static_cast<int32_t>(appCycles());
    UNetConnection* Server = NetDriver->ServerConnection;
    if (Server->State == USOCK_Open)
    {
        // Only a pawn with a Player attached is sent. Other pawns with channels here are the
        // server's to update.
        for (int32_t i = Server->OpenChannels.Num() - 1; i >= 0; i--)
        {
            auto* Channel = Cast<UActorChannel>(Server->OpenChannels(i));
            auto* Pawn = Channel ? Cast<APlayerPawn>(Channel->Actor) : nullptr;
            if (Pawn && Pawn->Player)
                Channel->ReplicateActor();
        }
        ShowSilence(Engine, Server);
    }
    else if (Server->State == USOCK_Closed)
        TravelFirstViewport(this, "?failed");
    Stats.NetTickCycles += static_cast<int32_t>(appCycles()) - NET_CYCLE_CORRECTION;
}

// Records through the demo driver's first client connection. Unlike a server pass, there is no
// priority, frequency or relevancy test: every actor that passes the checks is offered on every
// tick.
void ULevel::TickDemoRecord(float)
{
    UNetConnection* Demo = DemoRecDriver->ClientConnections(0);
    const uint8_t NetMode = GetLevelInfo()->NetMode;
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        // On a client an actor may have no remote role and still belong in the demo, provided its
        // local role is neither none nor authority.
        if (!Actor || !(Actor->RemoteRole != ROLE_None ||
                        (NetMode == NM_Client && Actor->Role != ROLE_None && Actor->Role != ROLE_Authority)))
            continue;
        // Of the actors before FirstTickedIndex, only zone infos are recorded.
        if (i < FirstTickedIndex && !Actor->IsA(AZoneInfo::StaticClass()))
            continue;
        // An actor to be replicated once is skipped as soon as the demo link lists it as sent.
        if (Actor->bReplicateOnce)
        {
            bool Sent = false;
            for (int32_t j = 0; j < Demo->TemporaryActorsSent.Num() && !Sent; j++)
                Sent = Demo->TemporaryActorsSent(j) == Actor;
            if (Sent)
                continue;
        }
        check(Actor->GetClass()->Defaults.Num());
        // Skips an actor that is not static itself though its class default is.
        if (!Actor->bStatic && VO_READ_CLASS_DEFAULTS(AActor, Actor->GetClass()->GetDefaultObject(), Defaults.bStatic))
            continue;
        UActorChannel* Channel = ChannelOf(Demo, Actor);
        if (!Channel && Demo->PackageMap->ObjectToIndex(Actor->GetClass()) != INDEX_NONE)
        {
            // With every channel taken (a level of more replicated actors than a link has
            // channels) the actor waits for one to close, as on a server's client links.
            Channel = static_cast<UActorChannel*>(Demo->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE));
            if (Channel)
                Channel->SetActor(Actor);
        }
        if (!Channel)
            continue;
        check(!Channel->Closing);
        if (!Channel->IsReadyToSend(0))
            continue;
        Actor->bDemoRecording = 1;
        Actor->bDemoRecordingOnClient = NetMode == NM_Client;
        // A client holds the roles mirrored from the server's view. They are swapped for the
        // length of the call so that the demo is written from the server's side, and must be
        // swapped back, or the client would go on playing with the wrong roles.
        if (NetMode == NM_Client)
            std::swap(Actor->Role, Actor->RemoteRole);
        Channel->ReplicateActor();
        if (NetMode == NM_Client)
            std::swap(Actor->Role, Actor->RemoteRole);
        Actor->bDemoRecording = 0;
        Actor->bDemoRecordingOnClient = 0;
    }
}

void ULevel::TickDemoPlayback(float)
{
    ALevelInfo* Info = GetLevelInfo();
    UNetConnection* Playback = DemoRecDriver->ServerConnection;
    // Runs once, when the playback link leaves its pending state: resetting LevelAction keeps
    // later ticks out. A link that went straight from pending to closed takes this branch and the
    // travel below in the same tick.
    if (Info->LevelAction == 3 && Playback->State != USOCK_Pending)
    {
        Info->LevelAction = 0;
        Engine->SetProgress("", "", 0.0f);
    }
    if (Playback->State == USOCK_Closed)
        TravelFirstViewport(this, "?entry");
}
