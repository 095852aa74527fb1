// The update server: a table of keys and responses from its ini file, answered to any sender
// over UDP, and a log file that clients append lines to. A client's log text is network input
// written into a file of lines, so its control characters become blanks and it cannot forge
// a line of its own.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "Servers/VoServers.h"
#include "VoArchive.h"
#include "VoConfig.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
// The text with every control character a blank.
FString PlainLine(const FString& Text)
{
    FString Line = Text;
    for (int32_t i = 0; i < Line.Len(); i++)
    {
        const uint8_t Character = static_cast<uint8_t>(Line(i));
        if (Character < 0x20 || Character == 0x7F)
            Line(i) = ' ';
    }
    return Line;
}
} // namespace

FUpdateServer::FUpdateServer(FServerTransport& InTransport, FOutputDevice& InConsole)
    : Transport(InTransport), Console(InConsole)
{
}

FUpdateServer::~FUpdateServer()
{
    if (UdpSocket != INVALID_SOCKET_HANDLE)
        FSocketLayer::CloseSocket(UdpSocket);
    delete LogWriter;
}

void FUpdateServer::Start(const char* InIniFile)
{
    IniFile = InIniFile;
    Console.Logf("Init: Config File: %s", *IniFile);
    OpenLog();
    LoadPairs();
    OpenSocket();
    Console.Log("Status: Listening for and servicing messages.");
}

void FUpdateServer::OpenLog()
{
    FString LogFile;
    GConfig->GetString("UpdateServer", "LogFile", LogFile, *IniFile);
    if (LogFile.Len())
        LogWriter = GFileManager->CreateFileWriter(*LogFile, FILEWRITE_Unbuffered | FILEWRITE_Append, GNull);
}

void FUpdateServer::LoadPairs()
{
    Console.Log("Init: Reading key/response pairs.");
    GConfig->Flush(1, *IniFile); // the file is read afresh: the operator may have changed it
    KeyResponses.Empty();
    int32_t NumPairs = 0;
    GConfig->GetInt("KeyResponsePairs", "NumPairs", NumPairs, *IniFile);
    Console.Logf("Init: Reading %i pairs.", NumPairs);
    for (int32_t i = 0; i < NumPairs; i++)
    {
        FString Key;
        FString Response;
        GConfig->GetString("KeyResponsePairs", *FString::Printf("Key(%i)", i), Key, *IniFile);
        GConfig->GetString("KeyResponsePairs", *FString::Printf("Response(%i)", i), Response, *IniFile);
        KeyResponses.Set(*Key, *Response);
    }
}

void FUpdateServer::OpenSocket()
{
    Console.Log("Init: Initializing sockets.");
    int32_t Port = 0;
    GConfig->GetInt("UpdateServer", "Port", Port, *IniFile);
    FString Error;
    if (!FSocketLayer::Init(Error) && Error.Len())
        Console.Logf("  %s", *Error);
    UdpSocket = OpenServerSocket(Console, "  ", SOCK_DGRAM, Port);
    if (UdpSocket != INVALID_SOCKET_HANDLE)
        SetReceiveWait(UdpSocket, ROUND_WAIT_MS);
}

UBOOL FUpdateServer::Step(int32_t Key)
{
    if (IsQuitKey(Key))
        return 0;
    if (Key == 'R' || Key == 'r')
    {
        Console.Log("Status: Reloading settings.");
        LoadPairs();
    }
    if (UdpSocket == INVALID_SOCKET_HANDLE)
        WaitForTraffic(INVALID_SOCKET_HANDLE, INVALID_SOCKET_HANDLE, RoundWaitMs());
    else
        ReceiveOne();
    return 1;
}

// One datagram, waited for up to a round's time.
void FUpdateServer::ReceiveOne()
{
    FReceivedDatagram Received;
    int32_t Error = 0;
    const int32_t Count = ReceiveDatagrams(UdpSocket, &Received, 1, RoundWaitMs() > 0, Error);
    if (Count < 0)
        Console.Logf("!! Error while polling socket: %i", Error);
    if (Count <= 0 || Received.Refused)
        return;
    BytesReceived += Received.Length;
    ServiceRequest(Received.From, Received.Text);
}

void FUpdateServer::Finish()
{
    Console.Log("Status: Cleaning up and exiting.");
    if (UdpSocket != INVALID_SOCKET_HANDLE)
        FSocketLayer::CloseSocket(UdpSocket);
    UdpSocket = INVALID_SOCKET_HANDLE;
    Console.Log("===================");
    Console.Log("Session statistics.");
    Console.Logf("  Messages Serviced: %i", MessagesServiced);
    Console.Logf("  Bytes Received:    %i", BytesReceived);
    Console.Logf("  Bytes Sent:        %i", BytesSent);
    delete LogWriter;
    LogWriter = nullptr;
}

void FUpdateServer::ServiceRequest(const FSocketAddress& From, const char* Text)
{
    MessagesServiced++;
    FString Token;
    while (ParseNextToken(Text, Token))
    {
        if (!Token.Len())
            continue;
        if (appStricmp(*Token, "log") == 0)
        {
            FString LogText;
            ParseNextToken(Text, LogText);
            WriteLogLine(From, LogText);
        }
        else
            Answer(Token, From);
    }
}

void FUpdateServer::Answer(const FString& Query, const FSocketAddress& From)
{
    const FString* Response = KeyResponses.Find(Query);
    if (!Response)
        return;
    const int32_t Sent = Transport.SendTo(UdpSocket, From, **Response, Response->Len());
    if (Sent < 0)
        Console.Log("Error: Error sending response.");
    else
        BytesSent += Sent;
}

void FUpdateServer::WriteLogLine(const FSocketAddress& From, const FString& Text)
{
    if (!LogWriter)
        return;
    const FString Line = FString::Printf("%s|%s|", appTimestamp(), *FSocketLayer::AddressText(From.AddrNetOrder)) +
                         PlainLine(Text) + "\r\n";
    LogWriter->Serialize(const_cast<char*>(*Line), Line.Len());
    LogWriter->Flush(); // each line reaches the file as it comes, not when the server ends
}
