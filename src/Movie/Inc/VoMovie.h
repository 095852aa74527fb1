// The intro movie player: an AVI file with Cinepak video and optional 16-bit PCM sound, shown
// in a window of its own before the engine starts.
//
// Rules of the player:
// - It runs on the main thread between Core start-up and engine start, and owns its SDL
//   window, renderer and texture and its miniaudio playback device for the length of the
//   movie; SDL's video part is started and stopped again around it.
// - The file is outside input, read whole into memory: every size and offset is checked
//   against the file before it is used, and a damaged file is a logged refusal, never a crash.
// - The sound, when it plays, is the clock: the frame shown is the one the sound frames the
//   device has consumed belong to. Without sound the wall clock drives the frames.
// - A key press (not a repeat), a mouse button or closing the window skips the movie.
#pragma once

// Plays the movie to its end or until skipped; false (with a warning) when the file is no AVI
// with Cinepak video or no window could be opened. "NOSOUND" on the command line and the
// client's "StartupFullscreen" setting apply.
bool appPlayMovie(const char* FileName);
