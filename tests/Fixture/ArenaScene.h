// The figures of the arena scene on map ArenaMap (script classes of SampleGame.u that the fixture
// tool builds in VoArenaScene.cpp, placed by mkmap), shared with the launch test that runs it.
//
// - ArenaLauncher: its state "Firing" spawns an ArenaShot, turns ARENA_TURN, sleeps
//   ARENA_FIRE_SECONDS, spawns an ArenaSlowShot, turns and sleeps again, over and over.
// - ArenaShot (a projectile): its state "Flying" sets off along its rotation at its Speed and
//   sets a timer of ARENA_SHOT_LIFE seconds; the state's HitWall, Touch and Timer destroy it. An
//   ArenaShot flies ARENA_SHOT_SPEED and meets a wall or an actor first; an ArenaSlowShot flies
//   ARENA_SLOW_SPEED and its timer ends it in the open.
// - ArenaTarget: a decoration that shots touch.
// - ArenaTrigger: "Waiting" until an actor touches it ("Occupied"), back when one leaves.
// - ArenaWalker and ArenaWalkerBack (AI pawns): their state "Pacing" walks to one end of their
//   beat, jumps and falls back, walks to the other end, over and over; the two beats run toward
//   each other through the trigger, so the walkers bump.
#pragma once

inline constexpr const char* ARENA_MAP = "ArenaMap";
inline constexpr float ARENA_FIRE_SECONDS = 0.1f;
inline constexpr int ARENA_TURN = 7000;
inline constexpr float ARENA_SHOT_SPEED = 700.0f;
inline constexpr float ARENA_SLOW_SPEED = 120.0f;
inline constexpr float ARENA_SHOT_LIFE = 1.5f;
inline constexpr float ARENA_JUMP_SPEED = 300.0f;
// Where the walkers' beats end (X, along Y = ARENA_BEAT_Y on the floor).
inline constexpr float ARENA_BEAT_X = 320.0f;
inline constexpr float ARENA_BEAT_Y = -160.0f;
