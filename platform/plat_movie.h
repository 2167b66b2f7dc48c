// Movies: the stand-in for the movie decoder. A .SMK file (or an image of one in memory) is read
// by FFmpeg's Smacker demuxer and decoders on the calling thread; each frame comes out as 8-bit
// indices with its 256-colour palette, and the first audio track is resampled into the audio
// device's movie stream while sound is on. Outside data: sizes are capped, and a frame whose
// size differs from the movie's ends it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PLAT_MOVIE_MAX_SIDE = 2048;       // larger movies are refused
constexpr int PLAT_MOVIE_MAX_FRAMES = 1 << 20;  // so are longer ones (29 hours at 10 fps)

struct sPlatMovie;

struct sPlatMovieInfo {
  int32_t width, height;
  int32_t frames;    // frame count the file gives
  int32_t frame_us;  // time of one frame in microseconds
  int32_t has_audio;
};

// Opens a movie file (a game path, found without regard to case); null when it is no movie.
sPlatMovie *plat_movie_open(const char *path);
// Opens a movie image held in memory (not copied: it must outlive the movie).
sPlatMovie *plat_movie_open_memory(const uint8_t *data, size_t size);
void plat_movie_info(const sPlatMovie *movie, sPlatMovieInfo *info);
// Decodes the next frame: width x height indices into pixels (rows of width bytes) and the
// palette as 0x00RRGGBB into palette; *changed is 1 when the palette differs from the last
// frame's (always for the first). 1 for a frame, 0 at the end or on a bad frame.
int plat_movie_next_frame(sPlatMovie *movie, uint8_t *pixels, uint32_t palette[256], int *changed);
// Audio on (pushed into the movie stream as it is decoded) or off.
void plat_movie_sound(sPlatMovie *movie, int on);
// Sleeps until the next frame is due (the first is due at once).
void plat_movie_wait(sPlatMovie *movie);
void plat_movie_close(sPlatMovie *movie);

// Tests: with real time off, waits return at once.
void plat_movie_set_real_time(int on);
// Frames decoded by every movie since the program started (a diagnostic for tests).
uint32_t plat_movie_frames_decoded();
