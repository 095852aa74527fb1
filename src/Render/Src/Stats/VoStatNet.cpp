// The NET page: the server connection's rates, loss and lag each frame, and one log line each
// time the connection closes a statistics interval, with the column headers again whenever the
// page was off the frame before (so a log that is read later keeps its headers near its lines).
#include "CoreGlobals.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoStats.h"

namespace
{
int32_t OpenChannels(const UNetConnection& Connection)
{
    int32_t Count = 0;
    for (const UChannel* Channel : Connection.Channels)
        Count += Channel ? 1 : 0;
    return Count;
}

// "*" beside a byte rate the connection's net speed cannot carry.
const char* Saturated(const UNetConnection& Connection, float BytesPerSecond)
{
    return float(Connection.CurrentNetSpeed) < 0.95f * BytesPerSecond ? "*" : " ";
}

void DrawNetLines(URender& Render, FSceneFrame& Frame, const UNetConnection& C)
{
    Render.StatLine(&Frame, "NET (IN/OUT):");
    Render.StatLine(&Frame, "  % 4i          Ping", int32_t(C.AverageLag * 1000.0f));
    Render.StatLine(&Frame, "  % 4i          Channels", OpenChannels(C));
    Render.StatLine(&Frame, "  % 4i    % 4i  Unordered/Sec", int32_t(C.InOrderPerSecond), int32_t(C.OutOrderPerSecond));
    Render.StatLine(&Frame, " % 4i%%   % 4i%%  Packet Loss", int32_t(C.InLossPercent), int32_t(C.OutLossPercent));
    Render.StatLine(&Frame, "% 6i  % 6i  Packets/Sec", int32_t(C.InPacketsPerSecond), int32_t(C.OutPacketsPerSecond));
    Render.StatLine(&Frame, "% 6i  % 6i  Bunches/Sec", int32_t(C.InBunchesPerSecond), int32_t(C.OutBunchesPerSecond));
    Render.StatLine(&Frame, "% 6i%s % 6i%s Bytes/Sec", int32_t(C.InBytesPerSecond), Saturated(C, C.InBytesPerSecond),
                    int32_t(C.OutBytesPerSecond), Saturated(C, C.OutBytesPerSecond));
    Render.StatLine(&Frame, "% 6i  % 6i  %sSpeed", C.CurrentNetSpeed, C.CurrentNetSpeed,
                    C.URL.HasOption("LAN") ? "Lan" : "Net");
    Render.StatLine(&Frame, " ");
}

// A row a second is for a log read later: on the terminal it would bury every other line.
void LogNetStats(const UNetConnection& C)
{
    if (C.StatPeriodBegin == GStatState.NetStatsTime)
        return;
    GStatState.NetStatsTime = C.StatPeriodBegin;
    FLogFileOnly Quiet;
    if (!GStatState.NetPageWasOn)
    {
        GLog->Log("Ping  Ch Loss IRate ORate IBnch OBnch  IPkt  OPkt ILoss OLoss");
        GLog->Log("---- --- ---- ----- ----- ----- ----- ----- ----- ----- -----");
    }
    GLog->Logf("% 4i % 3i % 3i%% % 5i % 5i % 5i % 5i % 5i % 5i % 5i % 5i", int32_t(C.AverageLag * 1000.0f),
               OpenChannels(C), int32_t(C.InLossPercent), int32_t(C.InBytesPerSecond), int32_t(C.OutBytesPerSecond),
               int32_t(C.InBunchesPerSecond), int32_t(C.OutBunchesPerSecond), int32_t(C.InPacketsPerSecond),
               int32_t(C.OutPacketsPerSecond), int32_t(C.InLossPercent), int32_t(C.OutLossPercent));
}
}

void DrawNetPage(URender& Render, FSceneFrame& Frame)
{
    const UNetConnection* Connection =
        Render.StatNet && Frame.Level && Frame.Level->NetDriver ? Frame.Level->NetDriver->ServerConnection : nullptr;
    if (Connection)
    {
        DrawNetLines(Render, Frame, *Connection);
        LogNetStats(*Connection);
    }
    GStatState.NetPageWasOn = Render.StatNet;
}
