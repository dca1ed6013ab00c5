// Whether the cube is solved, and the watch that a Mix starts: the first
// quarter turn after a Mix that leaves every side in one colour reports it.
#pragma once

// Every side of the cube in one colour: on each of the six outer layers, the
// nine faces that point outward have the same diffuse colour.
bool IsCubeSolved();

// Mix starts the watch; Reset and a new device stop it.
void SolvedWatchStart();
void SolvedWatchStop();
bool SolvedWatchRunning();

// After each committed quarter turn: true exactly once, for the first turn
// after the watch started that leaves the cube solved (the watch then
// stops).
bool SolvedWatchOnTurnCommitted();
