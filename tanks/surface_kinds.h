// The ground surface kinds: the level geometry's surface word under a tank's track, the index of
// ground_surfaces (tanks/ground_surface.h). Tanks, their effects and force feedback switch on them.
#pragma once

constexpr int SURFACE_NONE = 0;
constexpr int SURFACE_TRACK = 1;
constexpr int SURFACE_GRASS = 2;
constexpr int SURFACE_WATER = 3;
constexpr int SURFACE_GRAVEL = 4;
constexpr int SURFACE_SAND = 5;
constexpr int SURFACE_ICE = 6;
constexpr int SURFACE_CATTLE_GRID = 7;
constexpr int SURFACE_SNOW = 8;
constexpr int SURFACE_COUNT = 10;  // record 9 has no name and stays zero
