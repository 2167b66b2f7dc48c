// Obstacle: every solid track object that tanks can hit (boxes, signs, barrels and, through its
// subclasses, bouncing, spinning, moving, falling, closing and crushable objects, power-ups and
// mines). Obstacles live in the 8 x 8 obstacle grid in which tanks look them up, and can break
// apart by shattering their own mesh into flying triangles or into separately defined pieces.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "game/kvworld.h"
#include "graphics/sprite.h"

struct sShapeMesh;
struct sSoundSample;
struct sParamBlock;

// One face of a shattered mesh flying on its own.
struct sFragment {
  int32_t vx, vy, vz;  // velocity
  int32_t spin_x, spin_y, spin_z;
  int32_t lifetime;      // ms
  int16_t extra_vertex;  // second face of a pair: its vertex the first face lacks; -1 none
  int16_t pair_role;     // 2 alone, 0 first of a pair, 1 second of a pair
};

// The mesh-fragment effect (":shatter").
struct sShatterFx {
  sShapeMesh *mesh;      // private copy of the fragment mesh, made at the first shatter
  char mesh_name[16];    // the fragment mesh's name
  sFragment *fragments;  // one per face
  int32_t face_count;
  int32_t fragments_size;  // allocated bytes: a power of two
  uint8_t keep_shape;      // Powerup: the first shatter sends MSG_KEEP_SHAPE and the copy stays
  uint8_t loaded;          // the copy of a keep_shape object exists
  uint8_t running;         // the fragments fly
  int32_t done_count;
  int32_t ground_y;
  int32_t gravity;     // 150
  sMulShf bounce;      // {500, 10}
  sMulShf friction;    // {800, 10}
  sMulShf push;        // {150, 10}
  sMulShf vel;         // {1, 13}
  sMulShf rotvel;      // {1, 16}
  uint32_t mesh_size;  // free size of the copy
  void *vertex_buffer;
  int32_t vertex_buffer_size;
  void *face_buffer;
  int32_t face_buffer_size;
};

// One separately defined piece.
struct sPiece {
  sVector velocity;
  sVector position;
  sShapeMesh *mesh;  // mesh pieces
  sMatrix orientation;
  int32_t last_pitch;  // tipping pieces: -1 unset
  int16_t kick;        // velocity share, >> 7
  int16_t spin;        // spin gain
  uint32_t flags;      // PIECE_*
  int32_t spin_x, spin_y, spin_z;
  int32_t sprite_angle;  // sprite pieces
};
constexpr uint32_t PIECE_FLYING = 0x01;
constexpr uint32_t PIECE_AT_REST = 0x02;
constexpr uint32_t PIECE_TIPPING = 0x04;
constexpr uint32_t PIECE_STANDING = 0x08;

// An animated sprite played from a sheet of cells.
struct sAnimSprite {
  int16_t time;  // ms accumulator
  int16_t loops_done;
  int16_t loops_wanted;
  sSprite sprite;
  int16_t sheet_size;
  int16_t cell_size;
  int16_t growth;
  int32_t start_size;
};

// The pieces effect (":shatter3d" with shapes, ":shatter3dvfp" with sprites).
struct sPieceFx {
  sVector offset;
  sPiece *pieces;
  int32_t pieces_size;  // allocated bytes: a power of two
  int16_t count;
  int16_t done_count;
  uint32_t flags;  // PIECES_*
  int32_t track_y;
  int32_t gravity;   // 4096
  int32_t friction;  // 2048
  sAnimSprite *anim;
  int32_t bounce_dir;
  sSprite *sprite;  // the shared sprite of sprite pieces
};
constexpr uint32_t PIECES_BROKEN = 0x01;
constexpr uint32_t PIECES_BANG = 0x02;
constexpr uint32_t PIECES_KICK = 0x04;
constexpr uint32_t PIECES_ANIM = 0x08;
constexpr uint32_t PIECES_STILL_FALL = 0x10;
constexpr uint32_t PIECES_BOUNCE_DIR = 0x40;
constexpr uint32_t PIECES_SPRITES = 0x80;
constexpr uint32_t PIECES_ZELTHS = 0x100;
constexpr uint32_t PIECES_VISIBLE = 0x400;
constexpr uint32_t PIECES_SLOWER = 0x800;

// Obstacle's instance data.
struct sObstacleData {
  sGenObstData gen;
  int32_t threshold;  // rest threshold of Bounce, Spin and Mover
  int32_t moving;     // 1 while a subclass object moves and updates
  sSoundSample *bash_sound;
  sShatterFx *shatter;
  sPieceFx *pieces;
  int32_t grid_cell;      // z cell | x cell << 16; -1 when not entered
  int32_t min_act_speed;  // world units; 0 always a hit
  uint8_t net_index;
  char net_shape_name[8];  // not terminated when 8 long
  int16_t coll_radius;
};

// ---- obstacle state ---------------------------------------------------------------------------
constexpr int OBSTACLE_GRID_SIZE = 8;
extern sClass *obstacle_class;
extern sList *obstacle_grid[OBSTACLE_GRID_SIZE][OBSTACLE_GRID_SIZE];  // [z][x]
extern int32_t obstacle_grid_origin_x, obstacle_grid_origin_z;        // world units
extern int obstacle_grid_shift_x, obstacle_grid_shift_z;              // cell size 1 << shift
extern sList *obstacle_list;  // the host's list for the network object list (never filled)

inline sObstacleData *obstacle_data(uint32_t id) { return static_cast<sObstacleData *>(object_data(id)); }

// The grid (course load after the geometry, and unload) and the network list.
void obstacle_grid_init();
void obstacle_grid_free();
void obstacle_list_init();
void obstacle_list_clear();
// Enters the object in every cell its reach touches; the packed cell, -1 without instance data.
int32_t obstacle_grid_add(uint32_t id);
// Removes the object from the nine cells around the packed cell; nothing for -1.
void obstacle_grid_remove(int32_t packed, uint32_t id);
// Remove, then add; the new cell.
int32_t obstacle_grid_move(int32_t old_packed, uint32_t id);
// Where the segment meets the box (all in the box's frame): 0 not, 1 with the hit point and the
// face normal, 2 when the start lies inside (hit := start).
int segment_box_intersect(const sVector *start, const sVector *end, const sVector *min, const sVector *max,
                          sVector *hit, sVector *normal);
// The first obstacle of the start's grid cell that the segment runs into (0 none), with the hit
// point and the normal in world space; skip is not tested.
uint32_t obstacle_grid_collide(uint32_t skip, const sVector *start, const sVector *end, sVector *hit,
                               sVector *normal);
// Plays the bash sound at the obstacle.
void obstacle_play_bash(sObstacleData *d);
// The tank's questions: the minimum speed for a hit, and whether it is a Fall with a shatter
// effect and fall flags (its knocks do not rumble).
int32_t obstacle_min_act_speed(uint32_t obstacle);
int obstacle_is_soft_fall(uint32_t obstacle);

// Break effects, shared with Powerup.
sShatterFx *obstacle_alloc_shatter(uint32_t id);
void obstacle_alloc_shatter_buffers(uint32_t id);
void obstacle_free_shatter(uint32_t id);
// Reads the break-effect keys (called by obstacle_params).
void obstacle_read_break_keys(uint32_t id, sParamBlock *block);
// Frees both effects (MSG_FREE_DATA).
void obstacle_free_effects(sObstacleData *d);
// Draws the flying pieces and the animation; 1 when the pieces effect drew them.
int obstacle_draw_pieces(uint32_t id);
// The smallest power of two not below n (at least 2).
int32_t obstacle_pow2(int32_t n);

// Obstacle's handlers.
void register_obstacle_class();
int obstacle_init(uint32_t id, intptr_t, intptr_t);
int obstacle_params(uint32_t id, intptr_t block, intptr_t);
int obstacle_show(uint32_t id, intptr_t, intptr_t);
int obstacle_hide(uint32_t id, intptr_t, intptr_t);
int obstacle_kill(uint32_t id, intptr_t, intptr_t);
int obstacle_set_held(uint32_t id, intptr_t on, intptr_t);
int obstacle_relocate(uint32_t id, intptr_t point, intptr_t);
int obstacle_set_collidable(uint32_t id, intptr_t on, intptr_t);
int obstacle_draw(uint32_t id, intptr_t, intptr_t);
int obstacle_hit(uint32_t id, intptr_t hitter, intptr_t);
int obstacle_pieces_step(uint32_t id, intptr_t, intptr_t);
int obstacle_shatter(uint32_t id, intptr_t hitter, intptr_t);
int obstacle_fragments_step(uint32_t id, intptr_t, intptr_t);
int obstacle_shatter_end(uint32_t id, intptr_t, intptr_t);
int obstacle_free(uint32_t id, intptr_t, intptr_t);

// Shared by the track objects: the collision box from the mesh's bounds (graphics/shape.h)
// expanded by the radius, drawing an object's mesh at its place (sort position and distance),
// and the segment test over any list of obstacles (the grid's cells, the Crush list).
// A private copy of the named shape from the course root (".sm" added to a name without an
// extension); null, and no copy, when the shape cannot be loaded.
sShapeMesh *obstacle_copy_mesh(const char *name, uint32_t *free_size);
void obstacle_set_box(sObstacleData *d, int32_t radius);
void obstacle_draw_mesh(uint32_t id);
uint32_t obstacle_scan_collide(sList *list, uint32_t skip, const sVector *start, const sVector *end,
                               sVector *hit, sVector *normal);
