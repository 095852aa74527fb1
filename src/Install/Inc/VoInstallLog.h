// The installer's messages: each goes to standard output behind "Install: " and, while the
// installer log is open, as a line of its own into it. Both are flushed at once, so that a
// message from either thread is out before the next begins; the log handle is set before the
// worker starts and cleared after it has been joined.
#pragma once

#include <cstdio>
#include <string>

// The open installer log, null when there is none.
extern FILE* GInstallLog;

void InstallLog(const std::string& Text);
