// The master server's datagrams: a game server's heartbeat is challenged, its answer checked
// with the validation the game's links compute, and an approved server kept alive by its
// heartbeats. A server is known by its sender's address and port, never by what it says.
#include <cmath>
#include <cstdlib>

#include "Servers/VoServers.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
constexpr int32_t CHALLENGE_SIZE = 6;
constexpr int32_t ANSWER_SIZE = 8;
constexpr char CHALLENGE_HEADER[] = "\\basic\\\\secure\\";

// A count of draw * Range - 0.5, rounded to the nearest integer with ties to even: 0 to Range - 1.
int32_t DrawCount(int32_t Range)
{
    return static_cast<int32_t>(std::nearbyint(appRandFloat() * static_cast<float>(Range) - 0.5f));
}

// '1' to '9' for about a fifth, 'B' to 'Z' for a quarter, 'c' to '{' for the rest.
char ChallengeCharacter()
{
    const float Kind = appRandFloat();
    if (Kind < 0.18f)
        return static_cast<char>('9' - DrawCount(9));
    if (Kind < 0.43f)
        return static_cast<char>('Z' - DrawCount(25));
    return static_cast<char>('{' - DrawCount(25));
}

// The announced port, when the text starts with a number from 1 to 65535; else 0. Whatever
// follows the number is dropped, so that only the number reaches the list's clients.
int32_t AnnouncedPort(const FString& Text)
{
    const char* Digits = *Text;
    char* End = nullptr;
    const long Port = std::strtol(Digits, &End, 10);
    return End != Digits && Port >= 1 && Port <= 65535 ? static_cast<int32_t>(Port) : 0;
}
} // namespace

void FMasterServer::ServiceMessage(const FSocketAddress& From, const char* Text)
{
    MessagesServiced++;
    const FString Key = FSocketLayer::AddressText(From.AddrNetOrder, From.Port());
    FString Token;
    while (ParseNextToken(Text, Token))
    {
        if (appStricmp(*Token, "heartbeat") == 0)
        {
            FString Port;
            ParseNextToken(Text, Port);
            Heartbeat(Key, Port, From);
        }
        else if (appStricmp(*Token, "validate") == 0)
        {
            FString Answer;
            ParseNextToken(Text, Answer);
            Validate(Key, Answer);
        }
    }
}

void FMasterServer::Heartbeat(const FString& Key, const FString& PortText, const FSocketAddress& From)
{
    const int32_t Port = AnnouncedPort(PortText);
    if (!Port)
    {
        Console.Log("< Unknown Error Processing Port >");
        return;
    }
    if (FApproved* Server = ApprovedServers.Find(Key))
    {
        *Server = FApproved{Port, SERVER_LIFE};
        return;
    }
    SendChallenge(Key, Port, From);
}

void FMasterServer::SendChallenge(const FString& Key, int32_t Port, const FSocketAddress& From)
{
    char Challenge[CHALLENGE_SIZE + 1] = {};
    for (int32_t i = 0; i < CHALLENGE_SIZE; i++)
        Challenge[i] = ChallengeCharacter();
    const FString Message = FString(CHALLENGE_HEADER) + Challenge;
    const int32_t Sent = Transport.SendTo(UdpSocket, From, *Message, Message.Len());
    if (Sent < 0)
        Console.Log("ServiceMessage: Failed to send ValidationChallenge.");
    else
        BytesSent += Sent;
    PendingServers.Set(*Key, FPending{FString(Challenge), Port});
}

void FMasterServer::Validate(const FString& Key, const FString& Answer)
{
    if (Answer.Len() != ANSWER_SIZE)
        return;
    const FPending* Pending = PendingServers.Find(Key);
    if (!Pending || !Pending->Challenge.Len())
    {
        Ignored++;
        return;
    }
    if (appStricmp(*ComputeValidation(*Pending->Challenge), *Answer) != 0)
        Rejected++;
    else
    {
        if (!ApprovedServers.Find(Key))
            Approved++;
        ApprovedServers.Set(*Key, FApproved{Pending->Port, SERVER_LIFE});
    }
    PendingServers.Remove(Key);
}
