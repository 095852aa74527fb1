// The demo file: a run of records, each the recording driver's frame (int32), its time (double),
// a packet's length (int32, at most 512) and the packet, little-endian, with no header.
//
// A demo file is outside input like a datagram: a length outside 0 to 512 or a record cut short
// ends the playback with "Failed to read demo file packet". A record's time only paces the
// playback: one wait for it lasts at most a second, and a time that is no number (NaN,
// infinite) counts as due at once. A playback without its file's reader ends the same way.
#include <cmath>

#include "CoreGlobals.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"

namespace
{
// The frame and the time: what is put back when a record is not due yet.
constexpr int32_t RECORD_STAMP_SIZE = sizeof(int32_t) + sizeof(double);
constexpr double MAX_RECORD_WAIT = 1.0;
constexpr float WAIT_STEP = 0.001f;

struct FRecordStamp
{
    int32_t Frame = 0;
    double Time = 0.0;
};

FRecordStamp ReadStamp(FArchive& Ar)
{
    FRecordStamp Stamp;
    Ar << Stamp.Frame;
    Ar.Serialize(&Stamp.Time, sizeof(Stamp.Time));
    return Stamp;
}
} // namespace

void UDemoRecDriver::WriteRecord(const uint8_t* Data, int32_t Count)
{
    FArchive& Ar = *DemoFileArchive;
    double Stamp = Time;
    Ar << FrameNum;
    Ar.Serialize(&Stamp, sizeof(Stamp));
    Ar << Count;
    Ar.Serialize(const_cast<uint8_t*>(Data), Count);
}

void UDemoRecDriver::FailRead()
{
    GLog->Log(NAME_DevNet, "Failed to read demo file packet");
    ServerConnection->State = USOCK_Closed;
}

void UDemoRecDriver::WaitForRecordTime(double RecordTime)
{
    // The harness's fixed clock stands still while the tick waits: there is nothing to wait for.
    if (TimeBased || NoFrameCap || GFixedClockOn || !std::isfinite(RecordTime) || RecordTime <= Time)
        return;
    const double Wait = RecordTime - Time < MAX_RECORD_WAIT ? RecordTime - Time : MAX_RECORD_WAIT;
    const double Start = appSeconds();
    while (appSeconds() - Start < Wait)
        appSleep(WAIT_STEP);
}

void UDemoRecDriver::ReadRecords()
{
    // A driver whose transport has closed has no reader left to follow.
    if (!DemoFileArchive)
    {
        FailRead();
        return;
    }
    FArchive& Ar = *DemoFileArchive;
    if (Ar.AtEnd())
    {
        ServerConnection->State = USOCK_Closed;
        return;
    }
    while (!Ar.IsError())
    {
        const FRecordStamp Stamp = ReadStamp(Ar);
        if (Ar.IsError())
            break;
        const bool Due = TimeBased ? !(Stamp.Time > Time) || !std::isfinite(Stamp.Time) : Stamp.Frame <= FrameNum;
        if (!Due)
        {
            Ar.Seek(Ar.Tell() - RECORD_STAMP_SIZE);
            return;
        }
        WaitForRecordTime(Stamp.Time);
        int32_t Length = 0;
        Ar << Length;
        if (Ar.IsError() || Length < 0 || Length > UDemoRecConnection::DEMO_MAX_PACKET)
            break;
        uint8_t Packet[UDemoRecConnection::DEMO_MAX_PACKET];
        Ar.Serialize(Packet, Length);
        if (Ar.IsError())
            break;
        ServerConnection->ProcessRawPacket(Packet, Length);
        if (ServerConnection->State != USOCK_Open)
            return; // pending: one packet a tick; closed by what the packet held
        if (Ar.AtEnd())
        {
            ServerConnection->State = USOCK_Closed;
            return;
        }
    }
    FailRead();
}
