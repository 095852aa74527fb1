// A server's change of level that its players follow, as a game's script makes it (built by
// the fixture tool in VoServerTravel.cpp).
//
// Engine.u: the player pawn's ClientTravel is replicated, reliably, while Role is authority, so
// that a server's call on a remote player's pawn travels on that player's client; the level
// info's ServerTravel (the server's SERVERTRAVEL command, or script) notes the new level in
// NextURL, which makes the server ignore logins, and sends every remote player there through
// the server's address (TRAVEL_FromBase).
//
// SampleGame.u: the sample game's info counts the level's NextSwitchCountdown (the net driver's
// ServerTravelPause from the server's start) down while a change is due, and then starts the new
// level; the players, who left at once, find it listening when they log in again. A remote player
// who joins while the change is due (welcomed just before) is sent along from its PostLogin.
#pragma once

#include "VoFixtureScript.h"

// Engine's part; the level info's class is to be linked again after it.
void BuildServerTravel(FFixtureScript& Script);
// The game info's Tick that carries the due change out.
void BuildSwitchCountdown(FFixtureScript& Script, UClass* Game);
// The game info's PostLogin that sends a network player who joins while a change is due along.
void BuildLateJoinTravel(FFixtureScript& Script, UClass* Game);
// The level info's members that the game info's script reads, public as a compiler's imports
// make them.
void PrepareServerTravelImports();
