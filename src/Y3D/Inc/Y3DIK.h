// Inverse kinematics on a posed bone-node tree.
//
// A chain of the mesh (`Y3DIKCHAIN`) runs from a base bone to an end bone, carries an effector
// fixed to the end bone and lists the joints that may turn, each about one Euler axis. A
// position target bends the chain by cyclic coordinate descent until the effector is within
// the chain's tolerance of the goal; an orientation target turns the base joint alone so that
// the effector frame takes the target's rotation. Either result is blended into the animated
// pose by the target's weight, and only the chain's own nodes change. The solve starts from
// the pose the last `PoseSkeleton` left (or from identity joints with `ResetChain`), so it runs
// after posing and before skinning. Nothing here allocates.
#pragma once

#include "Y3DMeshState.h"

// The three generation timers, in `appCycles` ticks: the whole IK pass, its position solves
// and its orientation solves. They wrap; the renderer's statistics show them and reset them
// every frame.
extern uint32_t GenTime1;
extern uint32_t GenTime2;
extern uint32_t GenTime3;

// Solves one chain of ChainMesh (the state's mesh or one of its alternative meshes) for Target.
void Y3DSolveIKChain(Y3DMESHSTATE& State, const Y3DMESH& ChainMesh, const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target);
