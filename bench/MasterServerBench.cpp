// The master server on 127.0.0.1: 10,000 heartbeat-and-answer exchanges from a python3 client
// (bench/master_server_client.py: the heartbeat, the challenge, the answer computed by the
// python3 validation), each from a sender of its own, served by the server's loop in this
// process; beside the same client against a python3 UDP echo server that answers the same
// datagrams, in the same run. Exchanges a second, by the client's clock, six rounds each taken
// in turn; the best and the median. The server's side should keep up with the echo's. The
// client sets that rate (it waits for each challenge and computes each answer in python3), so
// each side's CPU time per exchange is given too: this process's for the master server, what
// the echo process reports of its serving (its start left out) for the echo. Both are then
// compared with the echo's, an exchange's time by the client's clock and its CPU time on the
// server's side, the least and the median of the rounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CoreGlobals.h"
#include "FMallocAnsi.h"
#include "Servers/VoServers.h"
#include "VoName.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"

extern char** environ;

namespace
{
constexpr int32_t EXCHANGES = 10000;
constexpr int32_t ROUNDS = 6;
const std::string SCRIPT = std::string(TARVEX_BENCH_SCRIPTS) + "/master_server_client.py";

// A python3 run of the script with its standard output on a pipe.
struct FPython
{
    explicit FPython(const std::vector<std::string>& Arguments)
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            std::abort();
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
        std::vector<std::string> Words = {"python3", SCRIPT};
        Words.insert(Words.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> Argv;
        for (std::string& Word : Words)
            Argv.push_back(Word.data());
        Argv.push_back(nullptr);
        if (posix_spawnp(&Pid, "python3", &Actions, nullptr, Argv.data(), environ) != 0)
        {
            std::fprintf(stderr, "python3 is missing (scripts/setup installs it)\n");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[1]);
        Output = Pipe[0];
    }
    ~FPython()
    {
        close(Output);
        waitpid(Pid, nullptr, 0);
    }

    // Reads what is there without waiting; true once the output ended.
    bool Drain()
    {
        pollfd Waiting{Output, POLLIN, 0};
        while (poll(&Waiting, 1, 0) > 0)
        {
            char Buffer[256];
            const ssize_t Count = read(Output, Buffer, sizeof(Buffer));
            if (Count <= 0)
                return true;
            Text.append(Buffer, static_cast<size_t>(Count));
        }
        return false;
    }
    void WaitForLine()
    {
        while (Text.find('\n') == std::string::npos && !Drain())
            usleep(1000);
    }

    pid_t Pid = 0;
    int Output = -1;
    std::string Text;
};

class FQuiet : public FOutputDevice
{
public:
    void Serialize(const char*, FName) override {}
};

int32_t FreeUdpPort()
{
    const int Probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    socklen_t Size = sizeof(Address);
    getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Size);
    close(Probe);
    return ntohs(Address.sin_port);
}

// A round's exchanges a second by the client's clock, and the CPU seconds of the server's side.
struct FRound
{
    double Rate;
    double ServerSeconds;
};

// One round against the master server, whose loop runs here until the client is done.
FRound MasterRound()
{
    FQuiet Console;
    FSocketTransport Transport;
    FMasterServer Server(Transport, Console);
    const int32_t Port = FreeUdpPort();
    Server.UdpSocket = OpenServerSocket(Console, "", SOCK_DGRAM, Port);
    SetReceiveWait(Server.UdpSocket, ROUND_WAIT_MS);
    FPython Client({"client", std::to_string(Port), std::to_string(EXCHANGES)});
    const double Start = ProcessCpuSeconds();
    // The client's end is looked for every 50 ms, so that the server's rounds pay no extra call.
    for (double NextCheck = appSeconds();; Server.Step())
    {
        if (appSeconds() < NextCheck)
            continue;
        if (Client.Drain())
            break;
        NextCheck = appSeconds() + 0.05;
    }
    Server.Step(); // the last answer, sent as the client ended
    const double ServerSeconds = ProcessCpuSeconds() - Start;
    if (Server.Approved != EXCHANGES)
        std::fprintf(stderr, "only %i of %i servers approved\n", Server.Approved, EXCHANGES);
    return {std::atof(Client.Text.c_str()), ServerSeconds};
}

FRound EchoRound()
{
    const int32_t Port = FreeUdpPort();
    FPython Echo({"echo", std::to_string(Port)});
    Echo.WaitForLine();
    double Rate = 0.0;
    {
        FPython Client({"client", std::to_string(Port), std::to_string(EXCHANGES)});
        while (!Client.Drain())
            usleep(1000);
        Rate = std::atof(Client.Text.c_str());
    }
    // The echo writes the CPU seconds it spent serving as it ends.
    kill(Echo.Pid, SIGTERM);
    while (!Echo.Drain())
        usleep(1000);
    const size_t Served = Echo.Text.find('\n');
    return {Rate, Served == std::string::npos ? -1.0 : std::atof(Echo.Text.c_str() + Served + 1)};
}

// The best and the median of the rates, and the least and the median CPU time of the server's
// side per exchange (the rate is the client's: it waits for each challenge and computes each
// answer in python3, so the server's own cost shows in its CPU time).
void Report(const char* Name, const std::vector<FRound>& Rounds)
{
    std::vector<double> Rates, Micros;
    for (const FRound& Round : Rounds)
    {
        Rates.push_back(Round.Rate);
        Micros.push_back(Round.ServerSeconds * 1e6 / EXCHANGES);
    }
    std::sort(Rates.begin(), Rates.end());
    std::sort(Micros.begin(), Micros.end());
    std::printf("%-28s best %9.1f  median %9.1f exchanges/s; server's CPU min %6.2f median %6.2f us an exchange\n",
                Name, Rates.back(), Rates[Rates.size() / 2], Micros.front(), Micros[Micros.size() / 2]);
}

// Each round's seconds an exchange by the client's clock, or of the server's side's CPU time;
// below zero for a round that gave no figure.
std::vector<double> ExchangeSeconds(const std::vector<FRound>& Rounds, bool bServerCpu)
{
    std::vector<double> Seconds;
    for (const FRound& Round : Rounds)
        Seconds.push_back(bServerCpu ? Round.ServerSeconds / EXCHANGES : Round.Rate > 0.0 ? 1.0 / Round.Rate : -1.0);
    return Seconds;
}

void Compare(const std::vector<FRound>& Master, const std::vector<FRound>& Echo)
{
    PrintComparison("heartbeat exchange, the client's clock", SpreadOf(ExchangeSeconds(Master, false)),
                    "python3 UDP echo", SpreadOf(ExchangeSeconds(Echo, false)), 1e6, "us");
    PrintComparison("heartbeat exchange, the server's CPU", SpreadOf(ExchangeSeconds(Master, true)),
                    "python3 UDP echo", SpreadOf(ExchangeSeconds(Echo, true)), 1e6, "us");
}
} // namespace

int main()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    GLog = GNull;
    FName::StaticInit();
    std::vector<FRound> Master;
    std::vector<FRound> Echo;
    // Which side goes first alternates, so that neither always follows the other's wind-down.
    for (int32_t Round = 0; Round < ROUNDS; Round++)
    {
        if (Round % 2)
            Echo.push_back(EchoRound());
        Master.push_back(MasterRound());
        if (Round % 2 == 0)
            Echo.push_back(EchoRound());
    }
    std::printf("%i heartbeat-and-answer exchanges from python3 on 127.0.0.1, %i rounds\n", EXCHANGES, ROUNDS);
    Report("master server", Master);
    Report("python3 UDP echo (reference)", Echo);
    Compare(Master, Echo);
    return 0;
}
