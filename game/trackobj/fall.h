// Fall: knock-down objects (signs, boards) that swing round to face the tank that hits them,
// topple over their base edge, bounce and lie still; the course's arrow and hand signs stand up
// again at a later lap. A network game creates them from the host's object list.
#pragma once
#include <cstdint>

#include "game/trackobj/obstacle.h"

constexpr uint32_t FALL_KNOCKED = 0x01;
constexpr uint32_t FALL_SWINGING = 0x02;
constexpr uint32_t FALL_OTHER_WAY = 0x04;
constexpr uint32_t FALL_REVERSING = 0x08;
constexpr uint32_t FALL_RESETTABLE = 0x20;

struct sFallData {
  sObstacleData ob;  // ob.moving is the active flag
  int32_t rest_orientation[9];
  int32_t hitter;
  int32_t turn_speed;
  uint32_t fall_flags;  // FALL_*
  int32_t fall_speed;
  int32_t fall_angle;
  int32_t land_angle;
  sList *attached;  // symbols of the objects that fall with it
};

// One Fall of the network object list, as it travels (43 bytes, little-endian).
#pragma pack(push, 1)
struct sNetFallEntry {
  int32_t x, y, z;
  uint32_t rotation[5];  // entries 2i and 2i+1 in bits 0-13 and 14-27 of word i (14-bit signed)
  uint8_t index;
  char shape[8];  // not terminated when 8 long
  int16_t margin;
};
#pragma pack(pop)
static_assert(sizeof(sNetFallEntry) == 43, "the network Fall entry is 43 bytes");

// ---- fall state -------------------------------------------------------------------------------
extern sClass *fall_class;
extern sShapeMesh *chevron_mesh, *handsign_mesh;
extern sList *fall_list;  // the resettable signs

// Course load: the sign shape of the course; unload: the sign list emptied.
void fall_load_sign_shape(const char *name);
void fall_list_clear();
// Stands a knocked-over, resting sign up again and re-enters it in the grid.
void fall_reset(uint32_t id);
// A Fall from the host's object list; its id, or 0 when the entry names no usable shape.
uint32_t fall_create_from_net(const sNetFallEntry *entry);
