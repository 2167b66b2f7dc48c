// Sound layer: samples by name, the player's volumes and the mixer. The game loads ".WAV"
// samples by name, plays one from a small descriptor and gets a play id, changes the descriptor
// of a playing sound (applied by sound_update once per frame), and sets the listener from the
// camera. The shell starts and stops it; game code never calls the sound stage directly.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"

struct sFFRoot;

constexpr int SOUND_NAME_MAX = 15;  // characters of a sample name
constexpr int SOUND_HASH_SIZE = 64;

// Descriptor flags.
constexpr uint16_t SOUND_LOOP = 1;
constexpr uint16_t SOUND_POSITIONAL = 2;
constexpr uint16_t SOUND_VELOCITY = 4;
constexpr uint16_t SOUND_FREQUENCY = 0x10;

// A loaded sample.
struct sSoundSample {
  char name[SOUND_NAME_MAX + 1];  // without the extension
  int32_t *id;                    // separately allocated word holding the stage's handle id
};

// The play descriptor.
struct sSoundDesc {
  sSoundSample *sample;
  uint16_t flags;    // SOUND_*
  uint16_t volume;   // 0xFFFF full
  sVector position;  // world units (1/1024)
  sVector velocity;
  uint16_t frequency;  // Hz
};

// One playing sound.
struct sSoundPlaying {
  int32_t id;  // play id
  sSoundDesc desc;
  int32_t inst;         // stage instance id
  sSoundPlaying *next;  // same hash bucket
};

// The player's volumes (saved whole in the settings file); 0xFFFF is full volume.
struct sVolumeSettings {
  uint32_t option;  // non-zero switches the stage's mixer option on
  uint16_t effects;
  uint16_t music;
};

// ---- sound state ------------------------------------------------------------------------------
extern sList *sound_sample_list;   // sSoundSample addresses, newest first
extern sList *sound_playing_list;  // sSoundPlaying addresses, newest first
extern uint32_t sound_next_id;     // the next play id (never 0)
extern sVolumeSettings sound_volume_settings;

// 1, or 0 when the mixer did not open (the game then runs silent).
int sound_init();
void sound_shutdown();
// Frees every sample and playing record and resets the stage.
void sound_free_all();
// Makes the root's directory the sample directory.
void sound_set_sample_root(const sFFRoot *root);
// The loaded sample of that name (any letter case), else loads it; null when none.
sSoundSample *sound_find_sample(const char *name);
// Loads name + ".WAV"; null when it cannot be opened or the name is too long.
sSoundSample *sound_load_sample(const char *name);
void sound_free_sample(sSoundSample *sample);
// Plays a descriptor: the play id, 0 on failure.
int32_t sound_play(const sSoundDesc *desc);
// Stops a sound; 1 or 0 when there is no such sound.
int sound_stop(int32_t play_id);
// The playing sound's descriptor copy (changes apply at the next sound_update), or null.
sSoundDesc *sound_get_desc(int32_t play_id);
// 1 while the sound is tracked.
int sound_is_playing(int32_t play_id);
// Stops every playing sound.
void sound_stop_all();
// The per-frame step.
void sound_update();
// Listener from the camera matrix and position; zero_velocity sets a zero velocity.
void sound_set_listener(const sMatrix *camera, const sVector *position, int zero_velocity);
// Attenuation distances in world units (1/1024) for sounds played afterwards.
void sound_set_attenuation(int32_t minimum, int32_t maximum);
// The volume record.
sVolumeSettings *sound_volumes();
// Applies the volume record.
void sound_apply_volumes();
// Applies the volumes scaled by a 16.16 factor (fades).
void sound_scale_volumes(uint32_t factor);
// The music (CD-line) volume 0..0xFFFF (0 without a control); sets it, returning the result.
uint32_t sound_mixer_get();
int sound_mixer_set(uint32_t value);
