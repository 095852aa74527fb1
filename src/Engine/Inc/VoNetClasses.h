// The Engine package's network layer: channels, connections, net and demo drivers and pending
// levels and the level package map.
//
// A connection carries packets between this program and one peer; each packet holds
// acknowledgements of the peer's packets and bunches (VoBunch.h) addressed to channels. A
// channel is one logical stream of a connection: it makes reliable bunches arrive exactly once
// and in order on top of packets that may be lost, duplicated or reordered, keeps its sent
// reliable bunches until they are acknowledged, resends them on loss, and merges small bunches
// of its own that fall into one packet. What a channel does with an in-order bunch is its
// kind's business (control lines, files, actors).
//
// The members of these classes are native only: script sees each class's as one native int
// array (see ScriptValuesEnd, VoClassSchema.h). Main thread only; nothing is locked. A channel
// may delete itself while it handles acknowledgements or a bunch, so callers walk a
// connection's open channels from the last to the first.
#pragma once

#include "VoActor.h"
#include "VoBunch.h"
#include "VoClassSchema.h"
#include "VoClientClasses.h"
#include "VoEngineClasses.h"
#include "VoNetworkNotify.h"
#include "VoPackageMap.h"
#include "VoTravelURL.h"

// A channel's kind, sent below CHTYPE_MAX.
enum EChannelType : int32_t
{
    CHTYPE_None = 0,
    CHTYPE_Control = 1,
    CHTYPE_Actor = 2,
    CHTYPE_File = 3,
    CHTYPE_MAX = 8,
};

enum EConnectionState : int32_t
{
    USOCK_Invalid = 0,
    USOCK_Closed = 1,
    USOCK_Pending = 2,
    USOCK_Open = 3,
};

class UChannel : public UObject
{
    DECLARE_CLASS(UChannel, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The class made for each channel type; each kind enters itself when it registers.
    static UClass* ChannelClasses[CHTYPE_MAX];
    static bool IsKnownChannelType(int32_t Type);

    void Destroy() override;

    virtual void Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally);
    virtual void SetClosing();
    // Sends the closing bunch, reliably; the channel stays until the peer acknowledges it.
    virtual void Close();
    // One line of state, as the driver's connection listing prints it.
    virtual FString Describe();
    // One bunch in order; each kind reads its payload.
    virtual void ProcessBunch(FInBunch& Bunch) = 0;
    // Whether a received bunch holds together, found before any of it is applied: one that does
    // not is dropped whole, and its sequence stays free for the bunch its peer sent there.
    virtual UBOOL IsWellFormed(FInBunch& Bunch);
    // Whether no bunch has reached the channel: one a dropped bunch opened goes unheard again.
    virtual UBOOL HasTakenNothing();
    // The packet was lost: resends the reliable bunches it carried, in a new packet.
    virtual void ProcessNak(int32_t PacketNumber);
    // Channel 0 resends its unacknowledged lines every second until its opening is acknowledged
    // and the login welcomed; nothing else times out.
    virtual void Tick();

    // Whether optional data may go: not while RELIABLE_BUFFER - 1 reliable bunches wait.
    UBOOL IsReadyToSend(UBOOL Saturate);
    // Writes the bunch into the connection's packet, numbering a reliable one and keeping a
    // copy until it is acknowledged; the number of the packet that carries it.
    int32_t SendBunch(FOutBunch* Bunch, UBOOL Merge);
    // A bunch that passed the connection's header checks: delivered now, or queued when it is
    // reliable and arrived ahead of a missing one.
    void ProcessRawBunch(FInBunch& Bunch);
    // One in-order bunch; true when it closed (and so deleted) the channel.
    bool DeliverBunch(FInBunch& Bunch);
    // Releases the acknowledged bunches at the head of the sent list; deletes the channel once
    // its closing bunch, or the opening of a temporary channel, is acknowledged.
    void ProcessAcks();

    UNetConnection* Connection;
    UBOOL OpenAcknowledged;
    UBOOL Closing;
    int32_t ChIndex;
    UBOOL OpenedLocally;
    int32_t OpenPacketNumber; // -1 until the opening bunch went (or, received, arrived)
    UBOOL OpenedUnreliably;   // a temporary channel: unreliable bunches only, gone once acknowledged
    int32_t ChType;           // from the class's default object
    int32_t NumInRec;
    int32_t NumOutRec;
    int32_t PeerVersion;
    FInBunch* InQueue;        // early reliable bunches, ascending by sequence (a few may share one)
    FOutBunch* OutRec;        // sent reliable bunches not yet acknowledged, ascending by sequence

protected:
    // Enters a kind's class in ChannelClasses and its type in the default object.
    static void RegisterChannelType(UObject* DefaultObject, EChannelType Type);

private:
    // Delivers the queued bunches that are next in order, until one closes the channel.
    void DeliverQueued();
    void QueueEarlyBunch(FInBunch& Bunch);
    // Whether the bunch is dropped as malformed; true too when that deleted the channel.
    bool DropsMalformed(FInBunch& Bunch, bool& bDeleted);
    // Frees a sent-list entry, which the connection may hold as the bunch to merge into.
    void ForgetOutBunch(FOutBunch* Bunch);
};
VO_CLASS_SCHEMA_OF(UChannel, VO_NO_PROPERTIES)

// Text lines: the login conversation and what the program writes to a connection.
class UControlChannel : public UChannel
{
    DECLARE_CLASS(UControlChannel, UChannel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static void StaticConstructor(UObject* DefaultObject);

    FString Describe() override;
    void ProcessBunch(FInBunch& Bunch) override;
};
VO_CLASS_SCHEMA_OF(UControlChannel, VO_NO_PROPERTIES)

// The replication of one actor.
class UActorChannel : public UChannel
{
    DECLARE_CLASS(UActorChannel, UChannel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static void StaticConstructor(UObject* DefaultObject);

    // Frees the values last sent.
    void Destroy() override;
    // Takes the level from the driver's notify; a new channel looks overdue.
    void Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally) override;
    // Leaves the connection's map of actor channels first.
    void SetClosing() override;
    // The base close; the channel forgets its actor in any case.
    void Close() override;
    FString Describe() override;
    // The first bunch spawns or finds the actor; then runs of values and remote calls. A bunch
    // that breaks the format is dropped whole (see VoActorChannelReceive.cpp).
    void ProcessBunch(FInBunch& Bunch) override;
    UBOOL IsWellFormed(FInBunch& Bunch) override;
    UBOOL HasTakenNothing() override;
    // The base resend; the values that went unreliably in the lost packet go again.
    void ProcessNak(int32_t PacketNumber) override;

    // Binds the channel to its actor and enters it in the connection's map.
    void SetActor(AActor* InActor);
    // Sends the actor's changes in one bunch (the first one opens the channel).
    void ReplicateActor();

    // Per replication slot: the packets of the newest value received and of the last one sent.
    struct FSlotHistory
    {
        int32_t LastInPacket = INDEX_NONE;
        int32_t LastOutPacket = INDEX_NONE;
        uint8_t SentReliably = 0;
    };

    ULevel* Level = nullptr;
    AActor* Actor = nullptr;
    UClass* ActorClass = nullptr;
    double LastRelevantTime = 0.0;
    double LastReplicationTime = 0.0;
    UBOOL OpenAckSeen = 0;            // a replication saw the opening acknowledged
    TArray<uint8_t> LastSentValues; // the actor as last sent; empty for a temporary actor
    TArray<uint8_t> ConditionResults; // per condition: 2 evaluated, | 1 held
    TArray<int32_t> ResendSlots;      // slots whose values were lost: sent again next time
    TArray<FSlotHistory> SlotHistory; // one record per replication slot of the class

private:
    // Appends the slot to ResendSlots unless it is there already.
    void MarkForResend(int32_t Slot);
    // Once the opening is acknowledged: the values sent unreliably before go again.
    void ResendUnreliableValues();
    // The spawn location sent is what the peer has: it is compared from now on.
    void KeepSentLocation();
    // The slots written into the packet: no longer to be resent, and when and how they went.
    void NoteSentSlots(const int32_t* Begin, const int32_t* End, int32_t PacketNumber, UBOOL bReliable);
};
VO_CLASS_SCHEMA_OF(UActorChannel, VO_NO_PROPERTIES)

// One package file, from the server to a client that lacks it. The client opens the channel
// with the package's GUID (UNetConnection::RequestPackage); the server answers with the file in
// reliable bunches, one a packet, the last one closing; the client writes them to a temporary
// file of the cache folder and, when the channel goes, moves it to "<GUID>.txx" there.
//
// Both sides take the peer as hostile: the server serves only packages that the map offers for
// download, one file at a time per connection, and refuses anything else with a closing bunch;
// the client takes no byte beyond the size the server advertised.
class UFileChannel : public UChannel
{
    DECLARE_CLASS(UFileChannel, UChannel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr int32_t NAME_ROOM = 256;

    static void StaticConstructor(UObject* DefaultObject);

    // On the downloading side: the download ends here, in the cache or with its error.
    void Destroy() override;
    void Init(UNetConnection* InConnection, int32_t InChIndex, UBOOL InOpenedLocally) override;
    FString Describe() override;
    // The server: the request. The client: the file's next bytes.
    void ProcessBunch(FInBunch& Bunch) override;
    // The server sends what the reliable window and the net speed allow.
    void Tick() override;

    char Filename[NAME_ROOM] = "";    // the client's temporary file; the server's package file
    char PackageName[NAME_ROOM] = ""; // shown in the progress texts
    char Error[NAME_ROOM] = "";       // the localised reason of a failure; empty while all is well
    FArchive* FileAr = nullptr;       // a reader on the server, a writer on the client
    int32_t Transferred = 0;
    int32_t PackageIndex = INDEX_NONE; // in the connection's package map

private:
    void ServeRequest(FInBunch& Bunch);
    // Whether another file channel of the connection is sending a file.
    bool ConnectionServesAnother() const;
    // "NetInvalid" in the log and the channel closed.
    void RefuseRequest();
    void SendFileData();
    void ReceiveFileData(FInBunch& Bunch);
    // Opens the temporary file of the first data.
    void BeginReceiving();
    // The local side gives up: the error, then the close.
    void Fail(const FString& Text);
    void FinishDownload();
};
VO_CLASS_SCHEMA_OF(UFileChannel, VO_NO_PROPERTIES)

// A level being travelled to: the engine, the URL and the drivers of a level not yet loaded,
// and how far its login got. The engine ticks it every frame until it failed (FailureText) or
// is ready (LoginSucceeded, no package missing), then loads its map and hands its drivers over.
class UPendingLevel : public UObject, public FNetworkNotify
{
    DECLARE_CLASS(UPendingLevel, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The class default object's: the URL defaults, no engine, no driver.
    UPendingLevel();
    // The engine and a copy of the URL; no driver yet.
    void InitPending(UEngine* InEngine, const FTravelURL& InURL);

    // Deletes the drivers it still owns.
    void Destroy() override;
    // The URL; a reference collector also sees the engine and the two drivers.
    void Serialize(FArchive& Ar) override;
    // Shown on the player's HUD by the engine.
    void NotifyProgress(const char* Str1, const char* Str2, float Seconds) override;

    virtual void Tick(float DeltaSeconds) = 0;
    virtual UNetDriver* GetDriver() = 0;
    virtual void SendJoin() = 0;

    UEngine* Engine = nullptr;
    FTravelURL URL;
    UNetDriver* NetDriver = nullptr;
    UNetDriver* DemoRecDriver = nullptr;
    UBOOL LoginSucceeded = 0;  // the server welcomed the client
    UBOOL JoinSent = 0;
    UBOOL LonePlayer = 0;      // the welcome's "LONE=": no join is sent
    int32_t PackagesMissing = 0;
    FString FailureText;       // why the travel failed; empty while all is well
};
VO_CLASS_SCHEMA_OF(UPendingLevel, VO_NO_PROPERTIES)

// The pending level of a demo being played back: the demo driver replays the recorded login,
// one packet a tick, and the recorded welcome names the map. Every channel the recording opens
// is accepted; nothing is sent (the demo has no server to hear it).
class UDemoPlayPendingLevel : public UPendingLevel
{
    DECLARE_CLASS(UDemoPlayPendingLevel, UPendingLevel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Made in the transient package for the engine and the URL (whose map is the demo file):
    // its driver, from the class of "ini:Engine.Engine.DemoRecordingDevice", opens the file.
    // Without a driver afterwards, FailureText says why.
    static UDemoPlayPendingLevel* Create(UEngine* InEngine, const FTravelURL& InURL);

    // The driver's two ticks; a playback whose connection closed before the welcome counts
    // as failed ("ConnectionFailed").
    void Tick(float DeltaSeconds) override;
    UNetDriver* GetDriver() override { return DemoRecDriver; }
    // Nothing to send: only notes that the join happened.
    void SendJoin() override { JoinSent = 1; }
    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Reject; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    UBOOL NotifyAcceptingChannel(UChannel*) override { return 1; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    // The recorded login lines: USES and WELCOME.
    void NotifyReceivedText(UNetConnection* Connection, const char* Text) override;
    UBOOL NotifySendingFile(UNetConnection*, FGuid) override { return 0; }
    void NotifyReceivedFile(UNetConnection*, int32_t, const char*) override {}

private:
    void ReceiveWelcome(UNetConnection* Connection, const char* Text);
    // The failure is kept (the first one) and the playback's connection closes.
    void FailPlayback(UNetConnection* Connection, const FString& Text);
};
VO_CLASS_SCHEMA_OF(UDemoPlayPendingLevel, VO_NO_PROPERTIES)

// The client's way into a server: its driver connects, greets the server and logs in over the
// control channel; the welcome names the map and the packages, and the missing ones are
// downloaded one at a time. Every line of the server is checked: a name the server gives must be
// a plain file name, the package list is bounded, and a second welcome is ignored.
class UNetPendingLevel : public UPendingLevel
{
    DECLARE_CLASS(UNetPendingLevel, UPendingLevel)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr int32_t MAX_PACKAGES = 1024; // "USES" lines a login takes

    // Made in the transient package for the engine and the URL: its driver, from the class of
    // "ini:Engine.Engine.NetworkDevice", connects and the greeting goes. Without a driver
    // afterwards, FailureText says why.
    static UNetPendingLevel* Create(UEngine* InEngine, const FTravelURL& InURL);

    // "ConnectionFailed" once the server connection closed; else the driver's two ticks.
    void Tick(float DeltaSeconds) override;
    UNetDriver* GetDriver() override { return NetDriver; }
    // "JOIN", sent at once.
    void SendJoin() override;

    EAcceptConnection NotifyAcceptingConnection() override { return ACCEPTC_Reject; }
    void NotifyAcceptedConnection(UNetConnection*) override {}
    // The server opens no channel of a client's.
    UBOOL NotifyAcceptingChannel(UChannel*) override { return 0; }
    ULevel* NotifyGetLevel() override { return nullptr; }
    // The login lines.
    void NotifyReceivedText(UNetConnection* Connection, const char* Text) override;
    // A client sends no files.
    UBOOL NotifySendingFile(UNetConnection* Connection, FGuid GUID) override;
    // One download ended: the next one, or the first failure kept.
    void NotifyReceivedFile(UNetConnection* Connection, int32_t PackageIndex, const char* Error) override;

private:
    void Connect();
    void ReceiveUpgrade(const char* Text);
    void ReceiveUses(UNetConnection* Connection, const char* Text);
    void ReceiveChallenge(UNetConnection* Connection, const char* Text);
    void ReceiveWelcome(UNetConnection* Connection, const char* Text);
    // The login fails with Text and the connection closes.
    void FailLogin(UNetConnection* Connection, const FString& Text);
    // Asks for the first package still needed, when there is one.
    void RequestNextPackage(UNetConnection* Connection);
};
VO_CLASS_SCHEMA_OF(UNetPendingLevel, VO_NO_PROPERTIES)

// One link between this program and one peer. The transport derives from it and hands the
// finished packets to the outside (SendPacketBytes); what arrives goes to ProcessRawPacket.
//
// The connection measures its link once per statistics interval of driver time: rates, loss,
// out-of-order packets and lag (the time from sending a packet to its acknowledgement, found
// through a ring of the last 256 packets sent). For tests it can lose, reorder, duplicate and
// delay its own packets (the command line's "PktLoss=", "PktOrder=", "PktDup=", "PktLag=").
class UNetConnection : public UPlayer
{
    DECLARE_CLASS(UNetConnection, UPlayer)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    static constexpr int32_t LAG_SLOTS = 256;
    // Lag and its reference before the first interval with samples.
    static constexpr float UNMEASURED_LAG = 9999.0f;

    UNetConnection();

    void Serialize(FArchive& Ar) override;
    void Destroy() override;
    // "GETPING" and "GETLOSS"; anything else is the player's.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // One line of text to the peer on the control channel, reliably (SendLine).
    void Serialize(const char* Text, FName Event) override;
    // The line, reliably; 0 when there is no open control channel or the line does not fit
    // one bunch (logged).
    UBOOL SendLine(const char* Text);
    // Whether the next line the peer's traffic makes goes to the log: a burst in full, then a
    // few a second; the count of those left out goes first, so that the log tells how many.
    UBOOL MayLogPeerLine();
    // The peer's input arrives in its packets: no poll of its own.
    void ReadInput(float) override {}

    virtual FString GetRemoteAddressText() = 0;
    virtual FString DescribeLink() = 0;
    // Hands one finished packet to the wire.
    virtual void SendPacketBytes(uint8_t* Data, int32_t Count) = 0;
    // An empty packet of MaxPacket bytes.
    virtual void ResetOutPacket();
    virtual void CheckValid();
    // Acknowledges a packet of the peer; a first acknowledgement is repeated in the next packet.
    virtual void SendAck(int32_t AckPacketId, UBOOL FirstTime = 1);
    // Closes and sends the packet being assembled, or a keep-alive when it is due.
    virtual void FlushPacket();
    // Once per driver flush: held test packets, statistics, the net-speed budget, the
    // time-out, channel resends, repeated acknowledgements, the packet.
    virtual void Tick();
    virtual UBOOL IsReadyToSend(UBOOL Saturate);
    // On a client, the pawn the server made for this player takes the local viewport; the
    // connection, pending until then, opens.
    virtual void AttachLocalPlayer(APlayerPawn* Pawn);

    // The link as made for a driver and a URL: the clocks, the test settings, the player's net
    // speed for the URL, and the connection's own level package map. The transport then sets
    // the packet size and the state.
    void InitConnection(UNetDriver* InDriver, const FTravelURL& InURL);
    // Both halves at once, as a transport does: the above, then MaxPacket and State.
    void InitConnection(UNetDriver* InDriver, int32_t InMaxPacket, EConnectionState InState,
                        const FTravelURL& InURL = FTravelURL());
    // A channel of a type at an index (-1: the lowest free one); null when all are taken.
    UChannel* CreateChannel(int32_t ChType, UBOOL bOpenedLocally, int32_t ChIndex = -1);
    // One "USES" line per package of the map, for a client that logged in.
    void SendPackageList();
    // On a client: a file channel asks the server for the package at PackageIndex of the map.
    // Without a free channel the driver's notify hears at once that the download failed.
    void RequestPackage(int32_t PackageIndex);
    // Appends a bunch to the packet; the number of the packet that carries it.
    int32_t WriteBunch(FOutBunch& Bunch, UBOOL AllowMerge);
    void ResendQueuedAcks();
    // One datagram from the transport: framing checks, then the packet.
    void ProcessRawPacket(const uint8_t* Data, int32_t Count);
    void ProcessPacket(FBitReader& Reader);
    // The net speed's allowance since the last tick comes off the bytes sent; credit left
    // unspent is kept for at most two ticks' worth.
    void ReplenishNetSpeedBudget();

    UNetDriver* Driver = nullptr;
    int32_t State = USOCK_Invalid;
    // Why the link closed, in words a player can read ("Nothing heard from ... for 30 seconds"):
    // what the pending level and the client show beside their failure; empty while the link
    // lasts or when it closed on this side's own wish.
    FString CloseReason;
    FTravelURL URL;                // the URL the connection was made with
    UPackageMap* PackageMap = nullptr;
    int32_t MaxPacket = 0;         // largest packet in bytes, set by the transport
    int32_t PacketOverhead = 0;    // bytes the transport adds to every packet, counted against the net speed
    UBOOL AcksInternal = 0;        // a demo link: nothing is acknowledged on the wire
    int32_t ChallengeNumber = 0;   // the number of the login's CHALLENGE line
    int32_t PeerVersion = ENGINE_VERSION;
    int32_t UserFlag = 0;          // the integer of the last USERFLAG line
    FString LoginURL;              // on a server, the URL of the client's LOGIN line
    UBOOL bWelcomed = 0;           // the login was welcomed: on a server the client may join
    // The peer's control lines lately logged, as a level that decays at the rate allowed, when
    // it was last brought up to date, and the lines left out of the log since the last one in it.
    float LinesLoggedLately = 0.0f;
    double LinesLoggedTime = 0.0;
    int32_t LinesNotLogged = 0;
    int32_t TickCount = 0;         // server passes over this client
    double LastReplicationTime = 0.0;
    UBOOL bShowActorStats = 0;     // statistics lines sent to the player
    UBOOL bShowNetStats = 0;
    TArray<AActor*> TemporaryActorsSent;
    TMap<AActor*, UActorChannel*> ActorChannelMap;
    double TimeLastReceived = 0.0;
    double TimeLastSent = 0.0;
    double TimeLastTicked = 0.0;
    int32_t QueuedByteCount = 0;   // bytes sent beyond the net-speed allowance (negative: credit)
    FBitWriterPosition PositionBeforeLastBunch;
    FBitWriterPosition PositionAfterLastBunch; // its bit count is 0 after a flush: no merge across packets
    UBOOL MergeAllowed = 0;
    UBOOL FlushThisTick = 0;
    FOutBunch* LastOutBunch = nullptr; // the sent-list entry of the last bunch, null when unreliable
    FOutBunch LastOut;             // copy of the last bunch sent, for merging

    // The last statistics interval: rates a second, loss in percent, lag in seconds.
    double StatPeriodBegin = 0.0;
    float StatInterval = 1.0f;
    float InBytesPerSecond = 0.0f;
    float OutBytesPerSecond = 0.0f;
    float InPacketsPerSecond = 0.0f;
    float OutPacketsPerSecond = 0.0f;
    float InBunchesPerSecond = 0.0f;
    float OutBunchesPerSecond = 0.0f;
    float InLossPercent = 0.0f;
    float OutLossPercent = 0.0f;
    float InOrderPerSecond = 0.0f;
    float OutOrderPerSecond = 0.0f;
    float AverageLag = UNMEASURED_LAG;
    float LagReference = UNMEASURED_LAG; // samples of 1.25 times this or more are not counted
    // The counters of the current interval.
    float LagSum = 0.0f;
    int32_t InLostCount = 0;
    int32_t OutLostCount = 0;
    int32_t InPacketCount = 0;
    int32_t OutPacketCount = 0;
    int32_t InBunchCount = 0;
    int32_t OutBunchCount = 0;
    int32_t InByteCount = 0;
    int32_t OutByteCount = 0;
    int32_t InOrderCount = 0;
    int32_t OutOrderCount = 0;
    int32_t LagSampleCount = 0;

    FBitWriter Out{0};             // the packet being assembled
    double LagSlotTime[LAG_SLOTS] = {};   // driver time each packet was sent, by its low 8 bits
    int32_t LagSlotPacket[LAG_SLOTS] = {}; // the packet number in each slot
    int32_t HighestInPacket = -1;
    int32_t InPacketsTaken = 0;    // packets taken into the flow, from the first
    // The packets last taken, each number + 1 in the slot of its low 8 bits (0: none yet).
    static constexpr int32_t RECENT_IN_PACKETS = 256; // a power of two
    int32_t RecentInPackets[RECENT_IN_PACKETS] = {};
    int32_t InPacketsRefused = 0;  // packets not taken since the last one taken
    int32_t NextOutPacket = 0;
    int32_t HighestAckedPacket = -1;
    UChannel* Channels[MAX_CHANNELS] = {};
    int32_t OutReliable[MAX_CHANNELS] = {};
    int32_t InReliable[MAX_CHANNELS] = {};
    TArray<int32_t> AcksInThisPacket;
    TArray<int32_t> AcksToRepeat;
    TArray<UChannel*> OpenChannels;

    // The test settings: loss and duplication in percent, reordering on or off, added lag in
    // milliseconds; and the packets held back by reordering or lag.
    int32_t PktLoss = 0;
    int32_t PktOrder = 0;
    int32_t PktDup = 0;
    int32_t PktLag = 0;
    struct FDelayedPacket
    {
        TArray<uint8_t> Data;
        double SendTime = 0.0; // by appClockSeconds
    };
    TArray<FDelayedPacket> LaggedPackets;

private:
    // Sends the packet first when Bits more would not fit, then starts an empty one.
    void PreSend(int32_t Bits);
    void PostSend();
    // The finished packet to the transport, as the test settings have it.
    void SendWithTestSettings();
    // Held packets whose time came go to the transport.
    void ReleaseLaggedPackets();
    // In a demo link everything sent counts as acknowledged at once.
    void AcknowledgeAllInternally();
    // At the end of each statistics interval: the interval's rates, loss and lag.
    void UpdateStatistics();
    // Whether the link has gone quiet too long; closes it once when it has.
    bool TimedOut();
    // Whether the packet's number lies in the window that follows the last one received.
    bool IsInFlow(int32_t PacketId) const;
    // Whether each reliable bunch of the packet (read from a copy) fits its channel's sequence.
    bool HoldsOnlyFittingBunches(FBitReader Reader, int32_t PacketId) const;
    // Whether a packet shortly before PacketId has not been taken (lost, or still on its way).
    bool MissesPacketBefore(int32_t PacketId) const;
    void ReceiveAck(int32_t AckPacketId);
    // The packets the acknowledgement skipped were lost: their reliable bunches go again.
    void ProcessLostPackets(int32_t AckPacketId);
    // One bunch item; false when the rest of the packet is to be ignored.
    bool ReceiveBunch(FBitReader& Reader, int32_t PacketId);
    // The channel the peer opens with the bunch, or null when the level refuses it.
    UChannel* AcceptChannel(const FInBunch& Bunch);
};
VO_CLASS_SCHEMA_OF(UNetConnection, VO_NO_PROPERTIES)

// The link to a demo file. Recording: every finished packet is appended to the file as a
// record; playback: the driver hands the file's packets to ProcessRawPacket, and whatever the
// client side writes is dropped (its packet writer keeps no room). Nothing is acknowledged on
// the wire, and replication is never throttled.
class UDemoRecConnection : public UNetConnection
{
    DECLARE_CLASS(UDemoRecConnection, UNetConnection)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr int32_t DEMO_MAX_PACKET = 512;

    // 512-byte packets, acknowledged internally.
    UDemoRecConnection();

    FString GetRemoteAddressText() override { return FString(); }
    FString DescribeLink() override { return FString("Demo recording driver connection"); }
    // Appends a record while recording; nothing during playback.
    void SendPacketBytes(uint8_t* Data, int32_t Count) override;
    // The ordinary flush while recording; nothing during playback.
    void FlushPacket() override;
    UBOOL IsReadyToSend(UBOOL) override { return 1; }
    // The recorded player's pawn arrived: it, or with a third-person playback a spectator at
    // the first player start, takes the viewport, and the level's music.
    void AttachLocalPlayer(APlayerPawn* Pawn) override;

private:
    // Third person: a spectator of the driver's class takes the viewport; the spectator.
    APlayerPawn* AttachSpectator(APlayerPawn* Pawn);
};
VO_CLASS_SCHEMA_OF(UDemoRecConnection, VO_NO_PROPERTIES)

// The owner of the connections of one network role, and their clock.
//
// Its ten settings (category "Client") are declared on the class by its static constructor and
// read from the main ini's section of the driver's class (for the UDP driver,
// "IpDrv.TcpNetDriver"); MaxClientRate defaults to 25000. They lie first among the members, so
// that a package of the class lays them out where the native class has them.
class UNetDriver : public USubsystem
{
    DECLARE_CLASS(UNetDriver, USubsystem)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr int32_t DEFAULT_MAX_CLIENT_RATE = 25000;
    static constexpr int32_t DEFAULT_MAX_CONNECTIONS_PER_ADDRESS = 128;

    // Declares the ten settings.
    static void StaticConstructor(UObject* DefaultObject);
    // The settings take the class's configured values (the members' initialisers reset them);
    // the role properties, the master map and the profiling switch.
    void ConstructFields();

    // Deletes the connections, closes the transport and lets go of the master map.
    void Destroy() override;
    // The connections, the master map and the role properties, for the garbage collector.
    void Serialize(FArchive& Ar) override;
    // "SOCKETS": every connection with its open channels.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // Closes the transport's own link (a socket, a file); called once, on destruction.
    virtual void CloseTransport() = 0;
    // The driver takes its notify; a transport calls these first, then opens its link and
    // answers 0 with Error when it cannot.
    virtual UBOOL InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error);
    virtual UBOOL InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error);

    // At the start of a level tick: the clock advances, and a server lets go of the clients
    // whose connections closed. A transport reads its input after this.
    virtual void TickReceive(float DeltaSeconds);
    // At the end of a level tick: every connection ticks and sends its packet.
    virtual void TickConnections();
    // The driver's own address as text; a driver without one (the demo driver) gives "".
    virtual FString GetLocalAddressText() { return FString(); }
    // The actor left the level: every client's channel of it closes, and a temporary actor
    // leaves each client's list of those already sent.
    virtual void NotifyActorDestroyed(AActor* Actor);
    // Why a server takes no more logins or joins of Connection's (the text of its FAILURE
    // line); empty when it may come in. The base bounds the players in play.
    virtual FString RefusalOfAnother(UNetConnection* Connection);

    float ConnectionTimeout = 0.0f;   // an established link closes after this long without a packet
    float InitialConnectTimeout = 0.0f; // the same while pending or without a pawn
    float KeepAliveTime = 0.0f;       // an idle connection sends an empty packet after this
    float RelevantTimeout = 0.0f;     // an actor no longer relevant keeps its channel this long
    float SpawnPrioritySeconds = 0.0f; // how overdue a channel-less actor looks
    float ServerTravelPause = 0.0f;   // how long a server waits before it travels
    int32_t MaxClientRate = 0;        // the highest net speed a server grants a client
    int32_t NetServerMaxTickRate = 0; // frames a second of a server on the internet
    int32_t LanServerMaxTickRate = 0; // and on a LAN ("lanplay")
    UBOOL AllowDownloads = 0;         // whether clients may download packages

    FNetworkNotify* Notify = nullptr; // the level or pending level that owns the driver
    double Time = 0.0;                // the network clock, in seconds
    TArray<UNetConnection*> ClientConnections; // on a server (a demo recorder: its demo link)
    UNetConnection* ServerConnection = nullptr; // on a client, and on a demo player
    UPackageMap* MasterMap = nullptr; // the server's packages, copied to each client at login
    UBOOL ProfileStats = 0;
    // The actor class's "Role" and "RemoteRole", which replication swaps; null until a package
    // declares them.
    UProperty* RoleProperty = nullptr;
    UProperty* RemoteRoleProperty = nullptr;
    int32_t SendCycles = 0;
    int32_t RecvCycles = 0;
    // For the transport's report, which resets them: packets its connections did not take (a
    // number outside the flow, a reliable bunch outside its channel's sequence), greetings and
    // logins that came on a connection already welcomed, and bunches whose content did not hold
    // together.
    int32_t PacketsOutOfFlow = 0;
    int32_t LoginLinesOfWelcomed = 0;
    int32_t MalformedBunches = 0; // dropped whole, the connection kept
    // A server's bounds, 0 for none, read from the driver class's ini section as it starts
    // ("MaxPlayers", "MaxConnectionsPerAddress"): players in play, and connections of one
    // address (the transport's to count).
    int32_t MaxPlayers = 0;
    int32_t MaxConnectionsPerAddress = DEFAULT_MAX_CONNECTIONS_PER_ADDRESS;

private:
    void InitBase(FNetworkNotify* InNotify);
};
VO_CLASS_SCHEMA_OF(UNetDriver, VO_NO_PROPERTIES)

// The driver of a demo file: its first client connection records, its server connection plays
// back. The file is a run of records, each a packet with the frame and time it left at (see
// Net/Demo/VoDemoRecords.cpp). Its one setting, DemoSpectatorClass (category "Client"), lies
// first among its members, as for the net driver's settings.
class UDemoRecDriver : public UNetDriver
{
    DECLARE_CLASS(UDemoRecDriver, UNetDriver)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr const char* DEFAULT_SPECTATOR_CLASS = "Engine.Spectator";

    // Declares DemoSpectatorClass.
    static void StaticConstructor(UObject* DefaultObject);
    // The base's, then the configured spectator class.
    void ConstructFields();

    // Playback: the file opens for reading; the driver gets a pending server connection.
    UBOOL InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override;
    // Recording: the file is created, the level's packages mapped and the demo link welcomed
    // like a new client.
    UBOOL InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error) override;
    // "Closing down demo driver." and the file closes.
    void CloseTransport() override;
    // The clock and the frame count; a playback then hands over the records that are due.
    void TickReceive(float DeltaSeconds) override;
    // DEMOREC, DEMOPLAY and STOPDEMO while a demo runs; nothing else.
    UBOOL Exec(const char* Cmd, FOutputDevice& Ar) override;

    // Appends one record of the packet (Net/Demo/VoDemoRecords.cpp).
    void WriteRecord(const uint8_t* Data, int32_t Count);

    FString DemoSpectatorClass;           // empty: DEFAULT_SPECTATOR_CLASS
    FString DemoFilename;                 // the demo file
    FArchive* DemoFileArchive = nullptr;  // the file's writer or reader
    UBOOL ThirdPerson = 0;                // playback through a spectator
    UBOOL TimeBased = 0;                  // records are due by time, not by frame
    UBOOL NoFrameCap = 0;                 // no waiting for real time
    int32_t FrameNum = 0;                 // +1 a receive tick

private:
    // DemoFilename and the clocks, as both directions begin.
    void BeginDemo(const FTravelURL& URL);
    // Hands the due records to the server connection (Net/Demo/VoDemoRecords.cpp).
    void ReadRecords();
    // The read failed: "Failed to read demo file packet" and the playback closes.
    void FailRead();
    // Before a frame-based record of a later time: real time catches up with it.
    void WaitForRecordTime(double RecordTime);
};
VO_CLASS_SCHEMA_OF(UDemoRecDriver, VO_NO_PROPERTIES)

// The package map of one connection: besides the objects of the map's packages, it carries
// references to the actors replicated on the connection, as the index of their actor channel.
// References read from the peer are checked against the class the reader expects.
class UPackageMapLevel : public UPackageMap
{
    DECLARE_CLASS(UPackageMapLevel, UPackageMap)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Null, any object but an actor, a static actor, or an actor with a channel here.
    UBOOL CanSerializeObject(UObject* Object) override;
    // 1, but for an actor written as its channel's index: whether the channel's opening was
    // acknowledged (the peer knows the actor only then).
    UBOOL SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object) override;

    UNetConnection* Connection = nullptr;

private:
    void WriteObject(FArchive& Ar, UObject* Object, UBOOL& Result);
    UObject* ReadObject(FArchive& Ar);
};
VO_CLASS_SCHEMA_OF(UPackageMapLevel, VO_NO_PROPERTIES)
