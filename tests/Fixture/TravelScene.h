// The figures of the travel scene (script classes of SampleGame.u that the fixture tool builds
// in VoTravelScene.cpp, placed by mkmap), shared with the launch test that runs it.
//
// Three maps send the player round a ring, each asking for the next map in its own way through
// ConsoleCommand("START " $ string(Event)), where Event names the next map:
// - TRAVEL_STATE_MAP: a TravelStateAsker, whose state "Asking" sleeps TRAVEL_ASK_SECONDS,
//   asks, turns by TRAVEL_TURN and stops.
// - TRAVEL_TIMER_MAP: a TravelTimerAsker, whose state "Waiting" sets a timer of
//   TRAVEL_ASK_SECONDS; its Timer asks and turns.
// - TRAVEL_TOUCH_MAP: a TravelGate (a trigger, state "Open"), whose Touch asks and turns, and a
//   TravelFaller that falls onto it from TRAVEL_FALL_HEIGHT above.
//
// On TRAVEL_SAVE_MAP a TravelSaver saves the game and loads it back, the way a game's HUD does:
// its state "Saving" sleeps TRAVEL_SAVE_SECONDS, turns by TRAVEL_TURN and saves as
// TRAVEL_SLOT; a loaded game goes on from there with its transient bSavedHere cleared and
// starts again. The live game sleeps, turns by TRAVEL_UNDONE_TURN (which the load undoes),
// sleeps and asks for "START ?load=<TRAVEL_SLOT>.vxs", then turns by 1 within the same tick.
//
// On TRAVEL_BEGIN_SAVE_MAP a TravelBeginSaver saves the game as TRAVEL_BEGIN_SLOT from its
// BeginPlay, the way a game's autosave at level start does; its state "Reloading" sleeps
// TRAVEL_SAVE_SECONDS and asks for "START ?load=<TRAVEL_BEGIN_SLOT>.vxs", over and over. A
// TravelWalker stands on the floor at (-TRAVEL_WALK_X, TRAVEL_WALK_Y) and walks along +X at
// an Acceleration of TRAVEL_WALK_ACCELERATION.
//
// On TRAVEL_RESTART_MAP a TravelRestarter's state "Restarting" turns by TRAVEL_TURN and goes to
// the state it is in: its code starts again at once, without a wait, for ever.
//
// On TRAVEL_RECONNECT_MAP a TravelReconnecter asks for "RECONNECT" from its BeginPlay: the first
// map of a run goes back to the entry level, whose player start names no class.
//
// Served, TRAVEL_SEND_MAP's TravelSender calls ClientTravel(string(Event)) on every player pawn
// every TRAVEL_SEND_SECONDS (its state "Sending"): a server's remote players go, each on its
// own, to TRAVEL_ARRIVAL_MAP, a room with nothing but its player start, and the server goes on.
// Served, TRAVEL_CHANGE_MAP's TravelChanger checks every tick (its state "Waiting") and, in the
// tick the TRAVEL_CHANGE_PLAYERS-th player pawn is in the level (that of its player's join),
// asks for "SERVERTRAVEL " $ string(Event), TRAVEL_ARRIVAL_MAP: the server changes level with
// its players, the last of them sent along before its client has taken its pawn.
// Served, TRAVEL_LATE_MAP's game is a TravelLateGame (the sample game's, its DefaultGameType),
// whose PreLogin asks for "SERVERTRAVEL " TRAVEL_ARRIVAL_MAP at a login that comes while a player
// pawn is in the level: the player who logs in then was greeted before the change was due and
// joins while it is, after the players in the level were sent along.
#pragma once

inline constexpr const char* TRAVEL_STATE_MAP = "TravelStateMap";
inline constexpr const char* TRAVEL_TIMER_MAP = "TravelTimerMap";
inline constexpr const char* TRAVEL_TOUCH_MAP = "TravelTouchMap";
inline constexpr const char* TRAVEL_SAVE_MAP = "TravelSaveMap";
inline constexpr const char* TRAVEL_SLOT = "TravelSlot";
inline constexpr float TRAVEL_ASK_SECONDS = 0.5f;
inline constexpr float TRAVEL_SAVE_SECONDS = 0.5f;
inline constexpr float TRAVEL_FALL_HEIGHT = 200.0f;
inline constexpr int TRAVEL_TURN = 1000;
inline constexpr int TRAVEL_UNDONE_TURN = 5000;
inline constexpr const char* TRAVEL_BEGIN_SAVE_MAP = "TravelBeginSaveMap";
inline constexpr const char* TRAVEL_BEGIN_SLOT = "TravelBeginSlot";
inline constexpr const char* TRAVEL_RESTART_MAP = "TravelRestartMap";
inline constexpr float TRAVEL_WALK_X = 320.0f;
inline constexpr float TRAVEL_WALK_Y = -160.0f;
inline constexpr float TRAVEL_WALK_ACCELERATION = 1024.0f;
inline constexpr const char* TRAVEL_RECONNECT_MAP = "TravelReconnectMap";
inline constexpr const char* TRAVEL_SEND_MAP = "TravelSendMap";
inline constexpr const char* TRAVEL_CHANGE_MAP = "TravelChangeMap";
inline constexpr const char* TRAVEL_ARRIVAL_MAP = "TravelArrivalMap";
inline constexpr const char* TRAVEL_LATE_MAP = "TravelLateMap";
inline constexpr float TRAVEL_SEND_SECONDS = 0.5f;
inline constexpr float TRAVEL_CHANGE_POLL_SECONDS = 0.0f; // a sleep that ends in the next tick
inline constexpr int TRAVEL_CHANGE_PLAYERS = 2;
