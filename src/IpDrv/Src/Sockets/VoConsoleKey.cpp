// The console key of the server commandlets. A terminal delivers keys only after a line ends
// and echoes them, so the first poll puts it into raw input without echo (one key at a time,
// reads that never wait) and the process's exit puts the saved settings back. Standard input
// that is no terminal (a pipe, a file) is read one byte at a time; its end is no key.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "VoSocketLayer.h"

namespace
{
termios GSavedTerminal{};
bool GTerminalRaw = false;

void RestoreTerminal()
{
    if (GTerminalRaw)
        tcsetattr(STDIN_FILENO, TCSANOW, &GSavedTerminal);
    GTerminalRaw = false;
}

void MakeTerminalRaw()
{
    if (GTerminalRaw || tcgetattr(STDIN_FILENO, &GSavedTerminal) != 0)
        return;
    termios Raw = GSavedTerminal;
    Raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    Raw.c_cc[VMIN] = 0;
    Raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &Raw) != 0)
        return;
    GTerminalRaw = true;
    static bool Registered = false;
    if (!Registered)
        Registered = std::atexit(RestoreTerminal) == 0;
}
} // namespace

// Whether standard input is a terminal is asked once: the servers poll every round.
int32_t PollConsoleKey()
{
    static const bool Terminal = isatty(STDIN_FILENO);
    if (Terminal)
        MakeTerminalRaw();
    pollfd Waiting{STDIN_FILENO, POLLIN, 0};
    if (poll(&Waiting, 1, 0) <= 0 || !(Waiting.revents & (POLLIN | POLLHUP)))
        return 0;
    unsigned char Key = 0;
    return read(STDIN_FILENO, &Key, 1) == 1 ? Key : 0;
}
