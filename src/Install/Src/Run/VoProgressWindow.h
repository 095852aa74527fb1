// The installation's progress window and its worker thread.
//
// The worker runs the install; the main thread meanwhile shows a small window with SDL3's
// 2-D renderer and debug text (the file being installed, the megabytes done, a bar) and turns
// the user's closing of the window, or a quit request, into a cancel. Without a display, or
// when no window or renderer can be made, the install runs all the same.
//
// Threads: the worker never touches SDL3. The main thread reads the run's counters and status
// as the run's own comment allows, sets `bCancel`, and reads the results only after the join.
// While the worker runs, the main thread allocates nothing, since the program's allocator
// serves one thread at a time.
#pragma once

#include "VoInstall.h"

struct SDL_Renderer;

// Runs the install on a worker thread behind the window; returns after the worker has been
// joined, with `bResult` and `Error` set, the seconds the run took.
double RunInstallWithProgress(FInstall& Install);

// The worker's body: the run, its result, the text of a cancel, then `bDone`.
void InstallWorker(FInstall& Install);

// The status line: the status cut or padded to 40 characters, then the megabytes done and in all.
void FormatProgressStatus(char (&Line)[256], const char* Status, uint64_t BytesCopied, uint64_t BytesTotal);

// The bar's filled part, 0 while the total isn't known.
float ProgressFraction(uint64_t BytesCopied, uint64_t BytesTotal);

// Draws and presents one frame of the window.
void DrawProgressFrame(SDL_Renderer* Renderer, FInstall& Install);
