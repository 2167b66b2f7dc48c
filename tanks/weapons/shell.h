// Shells: every shot of a tank is a Shell object (its class Project adds nothing). fire_shell
// launches it from the gun; its update flies it (ballistic arcs, the ground-hugging homing
// missile, the steering warp shell), sweeps its path against the tanks, explodes it and hands
// the hit to the tank with an sShellHit; it draws its glow and a trail of puffs.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "game/kvworld.h"
#include "graphics/sprite.h"

struct sShellHit;
struct sBombSpec;

// sShellData.flags
constexpr int32_t SHELL_DONE = 1;       // exploded or expired
constexpr int32_t SHELL_FLASH = 2;      // screen flash running
constexpr int32_t SHELL_RIDING = 4;     // a UFO shell stuck to its victim
constexpr int32_t SHELL_TUMBLE = 0x10;  // a tumbling bomb

constexpr int SHELL_KINDS = 6;
constexpr int SHELL_PUFFS = 15;
constexpr int32_t SHELL_MAX_AGE_MS = 6000;
constexpr int SHELL_NET_RECORD_SIZE = 25;

// One trail puff.
struct sShellPuff {
  uint8_t alive;
  int16_t age;
  sVector velocity;
  int32_t spin;
  sSprite sprite;
};

// The Shell's instance data.
struct sShellData {
  sKvWorldData kv;  // kv.velocity is the shell's velocity (position += v x ms >> 8)
  uint32_t owner;   // the firing tank
  int32_t kind;     // SHELL_*
  int32_t age;      // ms since firing
  int32_t flags;    // SHELL_*
  sSprite glow;     // its rotation angle is the spin
  sShellPuff puffs[SHELL_PUFFS];
  int16_t puff_count;
  int16_t next_puff;
  int32_t puff_timer;
  uint8_t flash_on[2];
  int16_t flash_level;
  uint32_t target;  // homing missile and warp shell: the tank steered at, 0 none
  int32_t ground_y;
  sVector prev_pos;
  sMatrix homer_matrix;
  int32_t pitch;
  int16_t roll;
  int16_t weave;
  int32_t glow_timer;
  uint32_t ufo;    // UFO shell: the summoned Ufo
  sVector offset;  // UFO shell: hit point in the victim's frame; bomb: glow offset
  uint8_t netobj;
  uint32_t net_owner;
  int32_t remote;
};

// ---- shell state ---------------------------------------------------------------------------------
extern sClass *shell_class;
extern sTexture *shell_glow_textures[SHELL_KINDS];
extern sTexture *shell_puff_textures[SHELL_KINDS];
extern sTexture *shell_explosion_texture;  // "a_exp02": the fireball cells
extern sTexture *shell_smoke_texture;      // "smoke2" or "pcsmoke"
extern sSprite homer_glow;                 // the glow shared by every homing missile
extern sSprite conc_glow;                  // the concussion shell's second glow
extern int32_t homer_aim_offset;           // sideways aim of the last homing missile

inline sShellData *shell_data(uint32_t id) { return static_cast<sShellData *>(object_data(id)); }

// Course load: the explosion, smoke, glow and puff textures and the two shared glows.
void project_load_textures();
// Creates and launches a shell of the kind (SHELL_*) from the tank's gun; its id, 0 for none
// (a kind outside 0..5 makes no shell).
uint32_t fire_shell(uint32_t tank, int kind);
// A Bomber's bomb: a shell of the bomb's kind, shape, glow, position, velocity and orientation,
// flying in the special draw list (networked on a host); its id, 0 for none.
uint32_t shell_new_bomb(const sBombSpec *bomb);
// The shell's look by kind.
void shell_init_type(sShellData *shell);
// The tank the homing missile or warp shell steers at: ahead of the turret within 5460 of
// straight ahead and 102400, nearest in z; 0 none.
uint32_t shell_choose_target(uint32_t firer, const sVector *from, const sMatrix *turret);
// The shell goes off at the point: explosion, sound, area blast and flash, and with a record the
// hit message to the tank.
void shell_impact(uint32_t id, const sVector *point, sShellHit *hit);
// A shielded tank throws the shell off.
void shell_deflect(uint32_t id, uint32_t tank);
// Per-frame trail, flash.
void shell_emit_trail(sShellData *shell);
void shell_update_trail(sShellData *shell);
void shell_update_flash(sShellData *shell);
// Writes the 25-byte network record into the buffer (bits not named keep what it held).
void shell_pack_record(const sShellData *shell, uint8_t *buffer);
