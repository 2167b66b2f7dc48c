// Sound layer: samples by name, the player's volumes and the mixer. The shell starts and stops
// it; the game plays, changes and stops sounds through it.
#pragma once
#include <cstdint>

#include "core/fix.h"

// The player's volumes (saved whole in the settings file); 0xFFFF is full volume.
struct sVolumeSettings {
  uint32_t option;  // non-zero switches the stage's mixer option on
  uint16_t effects;
  uint16_t music;
};

// 1, or 0 when the mixer did not open (the game then runs silent).
int sound_init();
void sound_shutdown();
// The volume record.
sVolumeSettings *sound_volumes();
// Applies the volume record.
void sound_apply_volumes();
// Stops every playing sound.
void sound_stop_all();
// Listener from the camera matrix and position; zero_velocity sets a zero velocity.
void sound_set_listener(const sMatrix *camera, const sVector *position, int zero_velocity);
