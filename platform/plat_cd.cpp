// CD audio over the music folder (see plat_cd.h).
#include "platform/plat_cd.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_audio.h"
#include "platform/plat_files.h"

namespace {

constexpr int MAX_TRACKS = 99;
const char *const ALIAS = "QUARL_CD";

plat_cd_responder_fn responder;
std::string folder = "music";
int open_count;  // 1 while the alias is open
std::string track_path[MAX_TRACKS + 1];
int highest;  // highest track number found
Mix_Music *music;
int32_t line_volume = MIX_MAX_VOLUME;
// Set while we halt the music ourselves: SDL_mixer calls its finished hook for halts too, and
// only a natural end may post the notice.
std::atomic<int> halting{0};

void SDLCALL music_finished() {
  if (halting.load()) return;
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  e.user.code = 0;
  SDL_PushEvent(&e);
}

void halt_music() {
  halting.store(1);
  if (music) {
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    music = nullptr;
  }
  halting.store(0);
}

// trackNN.<ext>, any letter case: NN or 0.
int track_number(const char *name) {
  if (strncasecmp(name, "track", 5) != 0) return 0;
  if (!std::isdigit(static_cast<unsigned char>(name[5])) ||
      !std::isdigit(static_cast<unsigned char>(name[6])) || name[7] != '.' || name[8] == 0)
    return 0;
  return (name[5] - '0') * 10 + (name[6] - '0');
}

void scan_folder() {
  highest = 0;
  for (auto &p : track_path) p.clear();
  char dir[PLAT_PATH_MAX];
  if (!plat_resolve_path(folder.c_str(), dir, sizeof dir, 0)) return;
  DIR *d = opendir(dir);
  if (!d) return;
  while (dirent *e = readdir(d)) {
    int nn = track_number(e->d_name);
    if (nn < 1 || nn > MAX_TRACKS) continue;
    // Only a regular file (or a link to one) is a track: the music library opens a track with a
    // blocking open, which a FIFO without a writer would hold for good.
    std::string path = std::string(dir) + "/" + e->d_name;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Of several files for one track the first in byte order wins, so the choice is stable.
    if (track_path[nn].empty() || path < track_path[nn]) track_path[nn] = path;
    if (nn > highest) highest = nn;
  }
  closedir(d);
}

int reply_text(char *reply, int n, const char *text) {
  if (reply && n > 0) std::snprintf(reply, static_cast<size_t>(n), "%s", text);
  return PLAT_CD_OK;
}

// The command after "<verb> QUARL_CD": the rest of the string, or null when the alias differs.
const char *after_alias(const char *command, const char *verb) {
  size_t v = std::strlen(verb);
  if (strncasecmp(command, verb, v) != 0 || command[v] != ' ') return nullptr;
  const char *p = command + v + 1;
  size_t a = std::strlen(ALIAS);
  if (strncasecmp(p, ALIAS, a) != 0 || (p[a] != 0 && p[a] != ' ')) return nullptr;
  p += a;
  while (*p == ' ') p++;
  return p;
}

int32_t play(int track) {
  if (track < 1 || track > MAX_TRACKS || track_path[track].empty()) return PLAT_CD_ERR_TRACK;
  halt_music();
  if (!plat_audio_device_open()) return PLAT_CD_ERR_DEVICE;
  music = Mix_LoadMUS(track_path[track].c_str());
  if (!music) return PLAT_CD_ERR_PLAY;
  Mix_VolumeMusic(line_volume);
  if (Mix_PlayMusic(music, 1) != 0) {
    halt_music();
    return PLAT_CD_ERR_PLAY;
  }
  return PLAT_CD_OK;
}

int32_t length(int track, char *reply, int n) {
  if (track < 1 || track > MAX_TRACKS || track_path[track].empty()) return PLAT_CD_ERR_TRACK;
  Mix_Music *m = Mix_LoadMUS(track_path[track].c_str());
  if (!m) return PLAT_CD_ERR_PLAY;
  double seconds = Mix_MusicDuration(m);
  Mix_FreeMusic(m);
  if (!(seconds >= 0) || seconds > 99 * 60) return PLAT_CD_ERR_PLAY;
  auto frames = static_cast<long>(seconds * 75);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames / 4500, frames / 75 % 60, frames % 75);
  return reply_text(reply, n, text);
}

int32_t device_command(const char *c, char *reply, int n) {
  if (reply && n > 0) reply[0] = 0;
  if (strcasecmp(c, "open cdaudio alias QUARL_CD") == 0) {
    if (open_count) return PLAT_CD_ERR_DEVICE;
    if (!plat_audio_open()) return PLAT_CD_ERR_DEVICE;
    Mix_HookMusicFinished(music_finished);
    scan_folder();
    open_count = 1;
    return PLAT_CD_OK;
  }
  if (!open_count) return PLAT_CD_ERR_DEVICE;
  const char *rest;
  int a, b, cc, d, e;
  if ((rest = after_alias(c, "close")) && !*rest) {
    halt_music();
    Mix_HookMusicFinished(nullptr);
    open_count = 0;
    plat_audio_close();
    return PLAT_CD_OK;
  }
  if ((rest = after_alias(c, "set")) && strcasecmp(rest, "time format tmsf") == 0) return PLAT_CD_OK;
  if ((rest = after_alias(c, "stop")) && !*rest) {
    halt_music();
    return PLAT_CD_OK;
  }
  if ((rest = after_alias(c, "play")) &&
      std::sscanf(rest, "from %d to %d:%d:%d:%d notify", &a, &b, &cc, &d, &e) == 5)
    return play(a);
  if ((rest = after_alias(c, "status"))) {
    if (strcasecmp(rest, "number of tracks") == 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", highest);
      return reply_text(reply, n, text);
    }
    if (std::sscanf(rest, "type track %d", &a) == 1) {
      if (a < 1 || a > highest) return PLAT_CD_ERR_TRACK;
      return reply_text(reply, n, a > 1 && !track_path[a].empty() ? "audio" : "other");
    }
    if (std::sscanf(rest, "length track %d", &a) == 1) return length(a, reply, n);
  }
  return PLAT_CD_ERR_COMMAND;
}

}  // namespace

int32_t plat_cd_command(const char *command, char *reply, int n) {
  if (!command) return PLAT_CD_ERR_COMMAND;
  if (responder) return responder(command, reply, n);
  return device_command(command, reply, n);
}

void plat_cd_set_responder(plat_cd_responder_fn fn) { responder = fn; }
void plat_cd_set_folder(const char *path) { folder = path ? path : "music"; }

int plat_cd_line_find(int32_t *minimum, int32_t *maximum) {
  if (minimum) *minimum = 0;
  if (maximum) *maximum = MIX_MAX_VOLUME;
  return 1;
}

int plat_cd_line_get(int32_t *value) {
  if (value) *value = line_volume;
  return 1;
}

int plat_cd_line_set(int32_t value) {
  if (value < 0 || value > MIX_MAX_VOLUME) return 0;
  line_volume = value;
  if (music) Mix_VolumeMusic(value);
  return 1;
}
