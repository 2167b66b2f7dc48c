// The tank tests' race: a single race on the sample course, not drawn, with the tanks on the grid.
#pragma once
#include <cstdint>

// The race's frame length (ms).
inline constexpr int32_t DT = 20;

// Starts the race (seed 7), runs its first three frames and sets 20 ms frames.
void tank_race_start();
// The same race through the recording driver (textures load, every polygon of a frame is kept),
// its first five frames run, the HUD left drawing. One game start per test process.
void tank_race_start_recorded();
// The first AI tank of the race (0 when there is none).
uint32_t tank_race_ai_tank();
