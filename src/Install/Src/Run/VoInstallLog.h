// The installer's messages: each goes to standard output behind "Install: " (a failure, which
// ends the run, to standard error as every fatal error does) and, while the
// installer log "Install.log" is open, as a line of its own into it. Both are flushed at once,
// so that a message from either thread is out before the next begins. The log is opened
// before the worker starts and closed after it has been joined, so the handle never changes
// while two threads may write.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// The open installer log, null when there is none.
extern FILE* GInstallLog;

void InstallLog(const std::string& Text);
void InstallLogFailure(const std::string& Text);

// Creates the log empty; when that fails, messages go to standard output only.
void OpenInstallLog(const std::filesystem::path& Path);

void CloseInstallLog();
