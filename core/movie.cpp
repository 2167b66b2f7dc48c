// Movies (see movie.h).
#include "core/movie.h"

#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "core/cd.h"
#include "core/dxerr.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/sstage/sstage.h"
#include "game/mainloop.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "platform/plat_audio.h"
#include "platform/plat_movie.h"

// ---- movie state ------------------------------------------------------------------------------
sFFRoot *movie_root;       // where movies are found
// Set by movie_play only after movie_start succeeds, and cleared by movie_stop, which also closes
// the movie it names.
sMovie *movie_current;     // the movie being played
// movie_play's loop runs while this is 0. movie_stop sets 1, and movie_frame overwrites that with
// 2 after stopping on Escape, so those two steps must stay in that order.
int movie_done_code;       // how the last movie ended
// movie_start drops MOVIE_SOUND from a movie while this is null. movie_sound_init fills it from
// the sound stage, or with the address of own_device_token.
void *movie_direct_sound;  // the audio device of the movie sound

namespace {

constexpr int32_t DSERR_NODRIVER = static_cast<int32_t>(0x88780078u);
// movie_sound_release closes the audio layer only when this is set, so a device borrowed from the
// sound stage stays open.
int own_device;        // movie_direct_sound was opened here
// Only its address is used: it gives movie_direct_sound a non-null value when the audio layer was
// opened here and no device pointer exists to hold.
int own_device_token;  // what movie_direct_sound points at when it is ours

// Finds the movie folder. When vidpath.dat exists in the working root, its first line names the
// folder; otherwise the folder is "video" under the working directory. movie_root stays null when
// neither opens, so movie_play calls this again for the next movie.
void open_movie_root() {
  char line[MOVIE_NAME_MAX + 1];
  // A missing working root or file falls through to the "video" folder. A found file always
  // returns after its line is read, even when the folder it names cannot be opened.
  if (sFFStream *s = ff_cwd_root ? ff_fopen(ff_cwd_root, "vidpath.dat", "r") : nullptr) {
    int got = ff_read_line(s, line, sizeof line);
    ff_fclose(s);
    // A line naming no folder leaves the root unset; the next movie tries again.
    if (got) movie_root = ff_open_root(line, nullptr);
    return;
  }
  if (ff_cwd_dir) movie_root = ff_open_root("video", ff_cwd_dir);
}

// Fills every row of the screen surface with black on both sides of gfx_end_frame, so the surface
// is black after the frame ends as well as before.
void fill_black_twice() {
  drv_fill_rows(gfx_screen_surface, 0, 0, gfx_screen_height - 1, &gfx_black);
  gfx_end_frame();
  drv_fill_rows(gfx_screen_surface, 0, 0, gfx_screen_height - 1, &gfx_black);
}

// Movies draw only into 16-bit direct-colour or 8-bit palettised surfaces, and movie_start refuses
// any other format.
bool depth16(const sSurface *s) {
  return (s->format & PIXFMT_DEPTH_MASK) == 16 && !(s->format & PIXFMT_PALETTISED);
}
bool depth8(const sSurface *s) {
  return (s->format & PIXFMT_DEPTH_MASK) == 8 && (s->format & PIXFMT_PALETTISED);
}

// A new palette: the pixel table for a 16-bit target, the palette of a palettised one.
void set_palette(sMovie *m, const uint32_t palette[256]) {
  // Called from movie_advance whenever the player reports a palette change, and before any frame
  // is blitted with the new indices.
  sSurface *t = m->target;
  // On a palettised target the movie's colours go into the surface palette; entries 0-9 and
  // 246-255 are written as zero.
  if (depth8(t)) {
    sColour colours[256];
    for (int i = 0; i < 256; i++) {
      // The low byte of each palette word goes to the colour's first member, the next byte to the
      // second and the third byte to the third. For example, 0x00FF8040 gives 0x40, 0x80, 0xFF,
      // with 255 last.
      uint32_t c = palette[i];
      bool kept = i >= 10 && i <= 245;  // the system's entries stay black
      colours[i] = kept ? sColour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                  static_cast<uint8_t>(c >> 16), 255}
                        : sColour{0, 0, 0, 0};
    }
    gfx_palette_set_entries(t, 0, 256, colours);
  }
  for (int i = 0; i < 256; i++) {
    uint32_t c = palette[i];
    const sColour colour{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                         255};
    // For a 16-bit target each index maps to the surface's packed pixel. For a palettised target
    // the table is the identity, because blit writes the indices directly.
    m->blit_table[i] = depth8(t) ? static_cast<uint32_t>(i) : t->pack(t, &colour);
  }
}

// Copies the frame buffer row by row into the locked rectangle. A palettised target takes each row
// of indices through write_indices; a 16-bit target looks each index up in blit_table.
void blit(const sMovie *m, const sLockDesc &d) {
  for (int32_t y = 0; y < m->height; y++) {
    const uint8_t *src = m->buffer + static_cast<size_t>(y) * static_cast<size_t>(m->width);
    if (depth8(m->target)) {
      d.write_indices(&d, 0, y, m->width, src);
      continue;
    }
    // Rows advance by pitch bytes, not by width x 2. For example, pitch 1280 and y 3 start the row
    // at byte 3840.
    auto *row = reinterpret_cast<uint16_t *>(d.pixels + static_cast<intptr_t>(y) * d.pitch);
    for (int32_t x = 0; x < m->width; x++) row[x] = static_cast<uint16_t>(m->blit_table[src[x]]);
  }
}

}  // namespace

int movie_play(const char *name) {
  cd_stop(0);
  movie_done_code = 0;
  if (!movie_root) open_movie_root();
  char file[MOVIE_NAME_MAX];
  // A name that does not fit with ".SMK" is refused rather than cut, because snprintf returns the
  // full length. For example, a 256-character name needs 260 characters plus the terminator,
  // snprintf returns 260, and the name is refused.
  if (!name || std::snprintf(file, sizeof file, "%s.SMK", name) >= static_cast<int>(sizeof file)) return 0;
  sMovie *m = movie_open(movie_root, file, 0);
  if (!m) return 0;
  // Centres with integer halves. A 640x480 screen and a 320x200 movie give x 160 and y 140.
  const sRect rect = {gfx_screen_width / 2 - m->width / 2, gfx_screen_height / 2 - m->height / 2, m->width,
                      m->height};
  // Without this, characters typed before the movie would be read by movie_frame as Enter or
  // Escape skips.
  input_flush_chars();
  fill_black_twice();
  // Drawing goes to the front surface while the movie runs; movie_stop and the start failure below
  // switch this back off.
  drv_draw_to_front(1);
  if (!movie_start(m, gfx_screen_surface, 0, &rect, MOVIE_SOUND)) {
    drv_draw_to_front(0);
    movie_close(m);
    return 0;
  }
  movie_current = m;
  render_custom_hook = no_op;
  // Each pass shows one frame and then pumps window messages. The loop ends only through
  // movie_stop, called directly or from movie_frame.
  while (movie_done_code == 0) {
    movie_frame();
    app_pump_messages();
  }
  return 1;
}

// When movie_advance fails or the last frame has been shown, the movie stops with code 1 and no
// key is read. Otherwise at most one typed character is taken per frame: Enter (13) stops with
// code 1, and Escape (27) stops and then overwrites the code with 2.
void movie_frame() {
  if (!movie_advance(movie_current)) {
    movie_stop();
    return;
  }
  int c = input_get_char();
  if (c == 13) {
    movie_stop();
  } else if (c == 27) {
    movie_stop();
    movie_done_code = 2;
  }
}

// Setting code 1 is what ends movie_play's loop, so it must come after the movie is closed and the
// screen blacked.
void movie_stop() {
  movie_close(movie_current);
  movie_current = nullptr;
  drv_draw_to_front(0);
  fill_black_twice();
  movie_done_code = 1;
}

// Accepts only names shorter than MOVIE_NAME_MAX that end in upper-case "SMK". With a root, the
// name is resolved through the file system to a real path; without one, the name is the path. The
// third argument is ignored.
sMovie *movie_open(sFFRoot *root, const char *name, int32_t) {
  if (!name) return nullptr;
  size_t len = std::strlen(name);
  if (len >= MOVIE_NAME_MAX || len < 3 || std::strcmp(name + len - 3, "SMK") != 0) return nullptr;
  char path[MOVIE_NAME_MAX];
  if (root) {
    sFFStream *s = ff_fopen(root, name, "r");
    if (!s) return nullptr;
    // A member of an archive cannot be played: only a plain file has a path.
    bool plain = !s->entry && s->path && std::strlen(s->path) < sizeof path;
    if (plain) std::memcpy(path, s->path, std::strlen(s->path) + 1);
    ff_fclose(s);
    if (!plain) return nullptr;
  } else {
    std::memcpy(path, name, len + 1);
  }
  int32_t type = gfx_screen_type;
  // Screen types 1 to 5 and the software screen pass; any other type is refused before the
  // platform player opens.
  if (!((type >= 1 && type <= 5) || type == GFX_SCREEN_SOFTWARE)) return nullptr;
  sPlatMovie *h = plat_movie_open(path);
  if (!h) return nullptr;
  // The record is zeroed, so frame, flags, buffer and blit_open start at 0 until movie_start fills
  // them.
  auto *m = static_cast<sMovie *>(pool_alloc_zeroed(sizeof(sMovie)));
  if (!m) {
    plat_movie_close(h);
    return nullptr;
  }
  m->kind = MOVIE_KIND_SMACKER;
  std::memcpy(m->name, name, len + 1);
  m->root = root;
  m->handle = h;
  sPlatMovieInfo info;
  plat_movie_info(h, &info);
  m->width = info.width;
  m->height = info.height;
  return m;
}

// blit_open is set only when every check passes, and movie_advance refuses a movie without it. A
// failure after the buffer is allocated leaves the buffer for movie_close to free.
int movie_start(sMovie *m, sSurface *surface, int32_t level, const sRect *rect, uint32_t flags) {
  if (!m || !rect) return 0;
  m->target = surface;
  m->level = level;
  m->rect = *rect;
  m->flags = flags;
  // When sound is not asked for, it is switched off on the player at once. When it is asked for
  // but no device exists, the flag is dropped. Otherwise it is switched on with the first frame in
  // movie_advance.
  if (!(flags & MOVIE_SOUND)) {
    plat_movie_sound(m->handle, 0);
  } else if (!movie_direct_sound) {
    m->flags &= ~MOVIE_SOUND;
  } else {
    m->sound_pending = 1;
  }
  m->buffer = static_cast<uint8_t *>(
      pool_alloc_zeroed(static_cast<size_t>(m->width) * static_cast<size_t>(m->height)));
  if (!m->buffer) return 0;
  // The blitter: a 16-bit or palettised target of a screen type that shows movies.
  int32_t type = gfx_screen_type;
  // Types 2 and 4 always qualify. The Direct3D and software types qualify only once a screen
  // surface exists.
  bool type_ok = type == 2 || type == 4 ||
                 ((type == GFX_SCREEN_D3D || type == GFX_SCREEN_SOFTWARE) && gfx_screen_surface);
  if (!type_ok || !surface || !surface->pack || !(depth16(surface) || depth8(surface))) return 0;
  m->blit_open = 1;
  return 1;
}

// frame counts the frames shown. A 100-frame movie therefore returns 1 after frames 1 to 99 and 0
// after the 100th.
int movie_advance(sMovie *m) {
  if (!m || !m->blit_open) return 0;
  if (m->sound_pending) {
    plat_movie_sound(m->handle, 1);
    m->sound_pending = 0;
  }
  plat_movie_wait(m->handle);
  uint32_t palette[256];
  int changed = 0;
  // A decode failure returns 0 without counting the frame.
  if (!plat_movie_next_frame(m->handle, m->buffer, palette, &changed)) return 0;
  if (changed) set_palette(m, palette);
  sLockDesc d{};
  d.flags = LOCK_WRITE_ONLY;
  d.level = static_cast<uint32_t>(m->level);
  d.x = m->rect.x;
  d.y = m->rect.y;
  d.width = m->width;
  d.height = m->height;
  if (!gfx_surface_lock(m->target, &d)) return 0;
  blit(m, d);
  gfx_surface_unlock(&d);
  sPlatMovieInfo info;
  plat_movie_info(m->handle, &info);
  m->frame++;
  return m->frame < info.frames ? 1 : 0;
}

void movie_close(sMovie *m) {
  if (!m) return;
  // The buffer is freed with the size it was allocated with, so width and height must not change
  // after movie_start. A movie that never started has a null buffer.
  if (m->buffer) pool_free(m->buffer, static_cast<size_t>(m->width) * static_cast<size_t>(m->height));
  plat_movie_close(m->handle);
  // What the movie queued is not heard after it.
  plat_audio_stream_clear();
  pool_free(m, sizeof *m);
}

int movie_sound_init() {
  // Borrows the sound stage's device when it has one. Otherwise the audio layer is opened here and
  // marked as owned.
  movie_direct_sound = sstage_get_direct_sound();
  if (!movie_direct_sound) {
    if (!plat_audio_open()) {
      dx_error_name(DSERR_NODRIVER);  // looked up for a report nobody reads
      return 0;
    }
    movie_direct_sound = &own_device_token;
    own_device = 1;
  }
  return 1;
}

int movie_sound_release() {
  // Closes the audio layer only when movie_sound_init opened it. The device is cleared and 1 is
  // returned either way.
  if (own_device) plat_audio_close();
  own_device = 0;
  movie_direct_sound = nullptr;
  return 1;
}
