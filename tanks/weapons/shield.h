// The shield power-up: a spinning, slowly recolouring dome round a tank. It grows, holds (a
// local player's for 4 s outside network games), shrinks and fades to black; while its strength
// is above 0 the tank is protected. One shared mesh serves every tank.
#pragma once
#include <cstdint>

struct sTank;
struct sShapeMesh;

constexpr uint8_t SHIELD_GROWING = 1;
constexpr uint8_t SHIELD_HOLDING = 2;
constexpr uint8_t SHIELD_SHRINKING = 4;
constexpr int32_t SHIELD_FULL = 27955;
constexpr int32_t SHIELD_HOLD = 16307;
constexpr int32_t SHIELD_SMALL = 931;
constexpr int32_t SHIELD_HOLD_MS = 4000;

// ---- shield state --------------------------------------------------------------------------------
extern sShapeMesh *shield_mesh;        // "shield.sm" from the in-game shapes
extern uint8_t shield_count;           // shields up
extern uint8_t shield_colour_stepped;  // the last update made a colour step

// Course load: the shield mesh; no shield up.
void load_shield_shape();
// Raises the tank's shield; grows, holds and shrinks it each tick; draws it.
void raise_shield(uint32_t tank);
void update_shield(sTank *tank);
void draw_shield(sTank *tank);
