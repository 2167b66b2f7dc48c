// BckgrdOb and Bomber: invisible track events. A BckgrdOb waits for view 0's camera, then shakes
// it or sends a Ufo to carry a named object elsewhere, and deletes itself. A Bomber drops bombs
// from the sky or fires shells from a fixed gun while the camera is near or the players are in
// its trigger box; its bombs are shells of kind SHELL_KIND4.
#pragma once
#include <cstdint>

#include "game/kvworld.h"

struct sSymbol;
struct sShapeMesh;
struct sTexture;

constexpr int32_t BCKGRDOB_NONE = 0, BCKGRDOB_UFO = 1, BCKGRDOB_SHAKE = 2;

struct sBckgrdObData {
  sGenObstData gen;
  int32_t kind;  // BCKGRDOB_*
  sSymbol *target_symbol;
  int32_t target;  // object id, resolved at course load (0 none)
  sVector new_pos;
  int32_t triggered;
  int32_t inrange;  // renderer units
  int16_t shake_time;
  int32_t shake_amount;
  uint8_t shake_view;
};

struct sBomberData {
  sGenObstData gen;
  int32_t timer;
  int32_t bomber_kind;  // 0 sky, 1 gun
  sVector offset;
  int32_t x_angle;
  int32_t trigger;  // 0 view, 1 box
  int32_t box[4];   // min x, min z, max x, max z
  int32_t interval;
  sTexture *bomb_texture;
  uint8_t bomb_colour[3];
  uint8_t bomb_alpha;  // sprite type: 255 none, 0 sub, 1 add
  sShapeMesh *bomb_shape;
  int32_t size;
  sVector glow_offset;
  int32_t asteroid;
};

// What a bomb is made of: the shell record that bomber_make_bomb fills.
struct sBombSpec {
  uint32_t owner;  // 0
  int32_t kind;    // SHELL_KIND4
  sShapeMesh *shape;
  int32_t sprite_type;
  sTexture *texture;  // null: the shell's default glow
  int32_t width, height;
  uint8_t red, green, blue;
  sVector glow_offset;
  sVector position;
  sVector velocity;
  sMatrix orientation;
  int32_t tumble;  // SHELL_TUMBLE
};

// ---- event state ---------------------------------------------------------------------------------
extern sClass *bckgrdob_class, *bomber_class;
extern sList *bckgrdob_ufo_list;  // the ufo-kind objects

// Course load, after the world files: every ufo event finds its target; unload: list emptied.
void bckgrdob_reset();
void bckgrdob_list_clear();
// The bomb of the bomber's current shot; its shell id (0 none).
uint32_t bomber_make_bomb(uint32_t bomber, const sVector *position, const sVector *velocity,
                          const sMatrix *orientation, int tumble);
