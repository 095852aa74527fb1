// The figures of the mover scene on map MoverMap (script classes of SampleGame.u that the
// fixture tool builds in VoMoverScene.cpp, placed by mkmap), shared with the launch test that
// runs it. Every mover is a brush mover of two keys: key 0 where the map places it, key 1 its
// offset from there. A mover that would encroach on what cannot make way for it goes back to
// the key it came from.
//
// - MoverDoor: a sliding door "Closed" across the walker's beat; a bump sends it "Opening": up
//   to key 1 in MOVER_DOOR_TIME, open for MOVER_DOOR_OPEN seconds, then closed again.
// - MoverWalker (an AI pawn): its state "Pacing" walks to one end of its beat through the
//   door, waits MOVER_WALKER_WAIT seconds and walks there again (a walk that the closed door
//   stopped goes on through the open door), then the same back.
// - MoverLift: "Shuttling", it waits MOVER_LIFT_WAIT seconds at each key and takes
//   MOVER_LIFT_TIME between them; MoverRider (a pawn "Riding", no moves of its own) stands on
//   it and rides up and down, based on it.
// - MoverPusher: "Shuttling" as the lift, along X across the -Y lane. It pushes MoverStander
//   (a pawn "Guarding" its post, "Shoved" for a second by each push) and the crate
//   MoverCrate0 toward the +X wall, where MoverCrate1 stands; pressed against that crate,
//   MoverCrate0 cannot make way, and the pusher goes back before it reaches key 1.
// - MoverCrusher: "Shuttling" as the lift, from under the ceiling down to the floor, over
//   MoverVictim (a pawn "Waiting") and the crate MoverCrate2; it crushes what it pins against
//   the floor (destroys it, and goes on).
// - MoverCrate (a decoration): "Resting" until a mover pushes it ("Pushed") or it bumps or is
//   bumped ("Bumped").
#pragma once

inline constexpr const char* MOVER_MAP = "MoverMap";
inline constexpr float MOVER_FLOOR = -256.0f;
inline constexpr float MOVER_STEP_HEIGHT = 25.0f; // of every pawn of the scene

inline constexpr float MOVER_DOOR_X = 0.0f, MOVER_DOOR_Y = 300.0f;
inline constexpr float MOVER_DOOR_HALF[3] = {8.0f, 48.0f, 64.0f};
inline constexpr float MOVER_DOOR_RISE = 136.0f;
inline constexpr float MOVER_DOOR_TIME = 1.0f;
inline constexpr float MOVER_DOOR_OPEN = 2.0f;
inline constexpr float MOVER_WALKER_X = 300.0f; // the beat runs from -X to +X along the door's Y
inline constexpr float MOVER_WALKER_WAIT = 1.5f;

inline constexpr float MOVER_LIFT_X = -300.0f, MOVER_LIFT_Y = -60.0f;
inline constexpr float MOVER_LIFT_HALF[3] = {48.0f, 48.0f, 8.0f};
inline constexpr float MOVER_LIFT_RISE = 160.0f;
inline constexpr float MOVER_LIFT_TIME = 2.0f;
inline constexpr float MOVER_LIFT_WAIT = 1.5f;

inline constexpr float MOVER_PUSHER_X = -420.0f, MOVER_PUSHER_Y = -350.0f;
inline constexpr float MOVER_PUSHER_HALF[3] = {16.0f, 120.0f, 48.0f};
inline constexpr float MOVER_PUSHER_TRAVEL = 820.0f;
inline constexpr float MOVER_PUSHER_TIME = 4.0f;
inline constexpr float MOVER_PUSHER_WAIT = 1.0f;
inline constexpr float MOVER_STANDER_X = -200.0f, MOVER_STANDER_Y = -280.0f;
inline constexpr float MOVER_CRATE_Y = -420.0f;
inline constexpr float MOVER_CRATE_X[2] = {-200.0f, 480.0f};
inline constexpr float MOVER_CRATE_SIZE = 24.0f; // its collision radius and height
inline constexpr float MOVER_CRUSHER_X = 300.0f, MOVER_CRUSHER_Y = -60.0f, MOVER_CRUSHER_Z = 200.0f;
inline constexpr float MOVER_CRUSHER_HALF[3] = {64.0f, 64.0f, 16.0f};
inline constexpr float MOVER_CRUSHER_DROP = MOVER_CRUSHER_Z - (MOVER_FLOOR + 16.0f);
inline constexpr float MOVER_CRUSHER_TIME = 2.0f;
inline constexpr float MOVER_CRUSHER_WAIT = 3.0f;
inline constexpr float MOVER_VICTIM_X = 280.0f;
inline constexpr float MOVER_CRUSHED_CRATE_X = 340.0f;
