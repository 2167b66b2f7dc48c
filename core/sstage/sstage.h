// Sound stage: the positional sound mixer. It owns the mixer session with its eight channels,
// the loaded waves (handles, by id), the instances that want to be heard (by id), the listener
// and the per-frame assignment of instances to channels by priority, pre-empting weaker
// sounds. Only the sound layer (core/sound.h) calls it; the movie sound asks for its device.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"

struct sPlatWave;
struct sFFRoot;

constexpr int SSTAGE_MAX_HANDLES = 2047;  // handle ids 1..2047
constexpr int SSTAGE_MAX_INSTS = 63;      // instance ids 1..63
constexpr int SSTAGE_CHANNELS = 8;
constexpr int SSTAGE_ERROR_SIZE = 256;

// Instance flags.
constexpr int32_t SSTAGE_NON_POSITIONAL = 1;
constexpr int32_t SSTAGE_OWNER_ONLY = 2;  // heard only by its owner
constexpr int32_t SSTAGE_NOT_OWNER = 4;   // not heard by its owner

// One loaded wave.
struct sSound_handle {
  int32_t id;         // 1..2047
  int32_t refs;       // instances using it
  int32_t open_mode;  // 1 from a file
  char *path;         // copy of the full path
  sPlatWave *wave;
};

// One sound that wants to be heard.
struct sSound_inst {
  int32_t id;  // 1..63
  int32_t flags;
  uint32_t owner;  // compared with the listener's owner
  int32_t handle_id;
  sList *more_handles;  // handle ids queued after the first wave
  int32_t loops;        // -1 endless, 0 once
  int32_t priority;     // higher wins
  float pos[3];         // units
  float vel[3];
  float volume;  // 0..1
  float min_dist, max_dist;
  float rel[3];  // position relative to the listener
  float distance;
  int32_t eff_priority;
  float eff_volume;
  int32_t freq_in_use;   // -1 the wave's own
  int32_t freq_request;  // 0 none
  int32_t last_volume;   // -1 before any
  int32_t playing;
  int32_t channel;  // 0..7, -1 none
  float orient[3];  // stored only
};

struct sSstageChannel {
  int32_t channel;  // mixer channel 0..7
  int32_t inst;     // playing instance id or 0
};

// ---- stage state ------------------------------------------------------------------------------
extern sSstageChannel sstage_channel_table[SSTAGE_CHANNELS];
extern sList *sstage_waiting_list;                 // instance ids made but not on a channel, newest first
extern sList *sstage_playing_list;                 // instance ids on a channel
extern sList *sstage_release_list;                 // handle ids to free once no instance uses them
extern char sstage_error_text[SSTAGE_ERROR_SIZE];  // last error (nothing reads it)
extern int32_t sstage_error_count;

// Opens the mixer session; 1 or 0.
int sstage_mixer_open();
// Opens the channels, lists and tables and makes the stage ready; 1 or 0.
int sstage_init();
// Closes the channels and the session; 1 or 0.
int sstage_shutdown();
// Kills every instance and frees every handle (course changes).
void sstage_reset();
// Makes a root's directory the sample directory; 1 or 0.
int sstage_set_sample_dir(const sFFRoot *root);
// Opens a wave from the sample directory; its handle id or 0. id 0 takes the next free id.
int32_t sstage_open_file_replay(const char *name, int32_t open_mode, int32_t id);
int32_t sstage_open_file(const char *name);
// Schedules a handle for release once no instance uses it; 1 or 0.
int sstage_free_handle(int32_t id);
// Makes an instance; its id or 0. position in world units (1/1024), or null.
int32_t sstage_make_inst(int32_t handle_id, int32_t flags, uint32_t owner, float volume,
                         const sVector *position, int32_t priority, int32_t loops);
// Starts an instance when a channel is free, else leaves it to the next update; the id or 0.
int32_t sstage_play_inst(int32_t id);
// Stores what is given (world units, velocity units, 16-bit angles); 1 or 0.
int sstage_update_inst(int32_t id, const sVector *position, const sVector *velocity,
                       const sVector *orientation);
void sstage_set_inst_volume(int32_t id, float volume);
// A frequency request of 11025..44100 Hz, applied at the next update; 1 or 0.
int sstage_set_inst_frequency(int32_t id, int32_t hz);
int sstage_inst_valid(int32_t id);
int sstage_kill_inst(int32_t id);
void sstage_kill_all();
// The listener: position in world units, front/up/right in 4.12, velocity or null.
void sstage_set_listener(uint32_t owner, const sVector *position, const sVector *front, const sVector *up,
                         const sVector *right, const sVector *velocity);
// Returns the previous master volume; accepted in 0..1.
float sstage_set_master_volume(float volume);
// Attenuation distances for instances made afterwards, in world units (1/1024).
void sstage_sound_attenuation_shape(int32_t minimum, int32_t maximum);
void sstage_set_mixer_option(int on);
// The audio device the movie sound shares, or null.
void *sstage_get_direct_sound();
// The per-frame step.
void sstage_update_replay();

// Lookups for the sound layer and tests (null when absent).
sSound_inst *sstage_inst(int32_t id);
sSound_handle *sstage_handle(int32_t id);
// Approximate distance: the largest absolute component plus a quarter of the other two.
float sstage_approx_distance(const float v[3]);
