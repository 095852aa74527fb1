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
