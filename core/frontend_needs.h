// What the menus use of the sound, CD, movie and force-feedback layers that is not built yet.
// Declared here until those layers' own headers hold them.
#pragma once
#include <cstdint>

struct sSoundSample;

// A sound to play: sample, flags (1 loop, 2 positional, 0x10 frequency given), volume
// (0xFFFF full), position, frequency in Hz.
struct sSoundDesc {
  sSoundSample *sample;
  uint16_t flags;
  uint16_t volume;
  int32_t position[3];
  uint16_t frequency;
};
// The playing sound's id, 0 when it cannot play.
int sound_play(const sSoundDesc *desc);
void sound_stop(int id);
// The live descriptor of a playing sound; null when it has ended.
sSoundDesc *sound_get_desc(int id);

// The number of music tracks found (0 without any).
extern int cd_track_count;
// Plays a movie to its end; 0 when it cannot be opened.
int movie_play(const char *name);

extern int32_t feedback_option;
int feedback_present();
void feedback_enable();
void feedback_disable();
