// Movies: the start-up, award and credit movies (".SMK"), shown full size and centred with their
// sound inside movie_play, which loops over movie frames and window messages until the movie
// ends or is skipped (Enter skips one movie, Escape also asks the caller to skip the rest).
#pragma once
#include <cstdint>

#include "graphics/surface.h"

struct sFFRoot;
struct sPlatMovie;

constexpr int32_t MOVIE_KIND_NONE = 0;
constexpr int32_t MOVIE_KIND_SMACKER = 2;
constexpr uint32_t MOVIE_SOUND = 0x1;   // movie_start flag: play the sound
constexpr uint32_t MOVIE_BLIT_2 = 0x8;  // movie_start flag: the blitter's second mode
constexpr int MOVIE_NAME_MAX = 260;     // longest movie file name or path, terminator included

// One open movie.
struct sMovie {
  int32_t kind;  // MOVIE_KIND_*
  char name[MOVIE_NAME_MAX];
  sFFRoot *root;
  sPlatMovie *handle;
  int32_t width, height;
  sSurface *target;
  int32_t level;
  sRect rect;
  uint32_t flags;         // MOVIE_SOUND, MOVIE_BLIT_2
  int32_t sound_pending;  // switch the sound on with the next frame
  uint8_t *buffer;        // width x height indices of the current frame
  int32_t blit_open;      // the palette-to-pixel table below is ready
  uint32_t blit_table[256];
  int32_t frame;  // frames shown
};

// ---- movie state ------------------------------------------------------------------------------
extern sFFRoot *movie_root;    // the movie folder (vidpath.dat's line or "video"), opened once
extern sMovie *movie_current;  // the movie movie_play runs
// 0 while no movie has finished, 1 ended or skipped with Enter, 2 skipped with Escape.
extern int movie_done_code;
extern void *movie_direct_sound;  // the audio device the movie sound uses; null without one

// Plays name (".SMK" is added) to its end or until skipped: 1 when it ran, 0 when it could not
// be opened or started (movie_done_code stays 0 then).
int movie_play(const char *name);
// One step of the playing movie with the skip keys.
void movie_frame();
// Ends the playing movie; movie_done_code := 1.
void movie_stop();
// Opens a movie file in root (a plain file only), or the path itself without a root.
sMovie *movie_open(sFFRoot *root, const char *name, int32_t extra);
// Prepares a movie to show at a rectangle of a surface level; 1 or 0.
int movie_start(sMovie *movie, sSurface *surface, int32_t level, const sRect *rect, uint32_t flags);
// Shows the next frame when it is due: 1 while frames remain, 0 after the last or when the
// target cannot be locked.
int movie_advance(sMovie *movie);
void movie_close(sMovie *movie);

// The sound device the movies play through; 1, or 0 on failure.
int movie_sound_init();
int movie_sound_release();
