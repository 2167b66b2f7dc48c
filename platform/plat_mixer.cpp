// Sound mixer (see plat_mixer.h).
#include "platform/plat_mixer.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/plat_audio.h"
#include "platform/plat_audio_private.h"

namespace {

// loops counts further passes and is decremented once per pass; -1 never counts down, so that wave
// repeats until it is flushed or freed.
struct Queued {
  sPlatWave *wave;
  int32_t loops;
};

// The first count entries of queue are live. pos is measured from the start of queue[0], with 32
// integer and 32 fraction bits, and is set to 0 whenever a new wave takes queue[0].
struct Channel {
  int open;
  Queued queue[PLAT_MIXER_QUEUE];  // queue[0] plays
  int count;
  uint64_t pos;    // 32.32 frame position in the playing wave
  int32_t freq;    // -1 the wave's rate
  int32_t volume;  // 0..32767
  int on3d;
  float src[3];  // (x, z, y)
  float vel[3];
};

}  // namespace

// There is only one instance, session. live marks it initialised, active gates plat_mixer_mix, and
// options is only stored.
struct sPlatMixer {
  int live;
  int active;
  int channels;
  uint32_t options;
  float front[3], up[3];  // (x, z, y)
  Channel ch[PLAT_MIXER_CHANNELS];
};

namespace {

// plat_mixer_init hands out this object's address while plat_mixer_mix reads it directly, and init
// refuses while it is live.
sPlatMixer session;

// Checks the session and the channel's range but not whether the channel is open, so the setters
// also act on closed channels.
bool bad_channel(sPlatMixer *m, int ch) { return !m || !m->live || ch < 0 || ch >= m->channels; }

// Keeps count from going below 0 on an empty queue. Resetting pos makes the next wave start at its
// first frame.
void pop_front(Channel &c) {
  for (int i = 1; i < c.count; i++) c.queue[i - 1] = c.queue[i];
  if (c.count > 0) c.count--;
  c.pos = 0;
}

// Gains of a channel: centred channels play at full volume on both sides; a 3-D channel is
// panned by the cosine between its direction and the listener's right axis.
void gains(const sPlatMixer &m, const Channel &c, float *l, float *r) {
  // Volume 32767 gives gain 1.0.
  float v = c.volume / 32767.0f;
  float pan = 0;
  if (c.on3d) {
    const float *f = m.front, *u = m.up;
    // front x up in the (x, z, y) order. With init's defaults front (0,1,0) and up (0,0,1), right
    // is (1,0,0), the +x axis.
    float right[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    float rl = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
    float sl = std::sqrt(c.src[0] * c.src[0] + c.src[1] * c.src[1] + c.src[2] * c.src[2]);
    // pan is the cosine, -1..1, and stays 0 (centred) when either vector has no length. The far
    // side is attenuated: pan 1 gives l 0, r v; pan -0.5 gives l v, r 0.5v.
    if (rl > 1e-6f && sl > 1e-6f)
      pan = (right[0] * c.src[0] + right[1] * c.src[1] + right[2] * c.src[2]) / (rl * sl);
  }
  *l = v * (pan > 0 ? 1 - pan : 1);
  *r = v * (pan < 0 ? 1 + pan : 1);
}

}  // namespace

// Adds into accum (interleaved stereo floats, frames pairs) without clearing it, so the caller's
// contents are kept and every open channel sums on top.
void plat_mixer_mix(float *accum, int frames) {
  sPlatMixer &m = session;
  if (!m.live || !m.active) return;
  for (int k = 0; k < m.channels; k++) {
    Channel &c = m.ch[k];
    if (!c.open || c.count == 0) continue;
    float gl, gr;
    gains(m, c, &gl, &gr);
    float *out = accum;
    int left = frames;
    while (left > 0 && c.count > 0) {
      const sPlatWave *w = c.queue[0].wave;
      int32_t hz = c.freq > 0 ? c.freq : w->rate;
      // The source advance per output frame. A wave at PLAT_AUDIO_RATE gives 1<<32, one source
      // frame each; half that rate gives 0x80000000.
      uint64_t step = (static_cast<uint64_t>(hz) << 32) / PLAT_AUDIO_RATE;
      uint64_t end = static_cast<uint64_t>(w->frames) << 32;
      const int16_t *s = w->samples;
      // Frames until the wave's end, so the loop below runs without that test. Linear
      // interpolation between neighbouring frames: the wave holds a copy of its last frame
      // after it, so the neighbour always exists.
      uint64_t until_end = c.pos < end ? (end - c.pos + step - 1) / step : 0;
      // Rounds up so every frame starting before end is rendered. With pos 0, a 10-frame wave and
      // step 1.5 frames, until_end is 7: positions 0, 1.5, … 9.
      int n = until_end < static_cast<uint64_t>(left) ? static_cast<int>(until_end) : left;
      uint64_t pos = c.pos;
      for (int k = 0; k < n; k++) {
        const int16_t *f = s + 2 * (pos >> 32);
        // The top 16 bits of the fraction give the weight of the next frame, 0..65535/65536.
        float t = static_cast<float>(static_cast<int32_t>((pos >> 16) & 0xFFFF)) * (1.0f / 65536.0f);
        float a0 = f[0], a1 = f[1];
        out[0] += gl * (a0 + t * (f[2] - a0));
        out[1] += gr * (a1 + t * (f[3] - a1));
        out += 2;
        pos += step;
      }
      c.pos = pos;
      left -= n;
      if (c.pos >= end) {
        Queued &q = c.queue[0];
        if (q.loops != 0) {
          if (q.loops > 0) q.loops--;
          // Carries the overshoot past end into the next pass. If one step jumps more than a whole
          // wave, restarts at 0 instead.
          c.pos -= end;
          if (c.pos >= end) c.pos = 0;
        } else {
          // The while loop goes straight on with the next queued wave within the same buffer.
          pop_front(c);
        }
      }
    }
  }
}

// Takes channels 1..PLAT_MIXER_CHANNELS and refuses while a session is live. The audio device
// opens first, then the state is reset under plat_audio_lock.
sPlatMixer *plat_mixer_init(int channels) {
  if (channels < 1 || channels > PLAT_MIXER_CHANNELS || session.live) return nullptr;
  if (!plat_audio_open()) return nullptr;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  session = sPlatMixer{};
  session.live = 1;
  session.channels = channels;
  session.front[1] = 1;  // straight ahead along y, up along z, as (x, z, y)
  session.up[2] = 1;
  // -1 selects each wave's own rate. The mixer also falls back for any value of 0 or less.
  for (auto &c : session.ch) c.freq = -1;
  return &session;
}

int32_t plat_mixer_activate(sPlatMixer *m, int on) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  m->active = on != 0;
  return PLAT_MIXER_OK;
}

int32_t plat_mixer_open_channel(sPlatMixer *m, int ch, int all) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  for (int k = 0; k < m->channels; k++)
    if (all || k == ch) m->ch[k].open = 1;
  // With all 0 and an out-of-range ch nothing is opened and ERR_CHANNEL is returned.
  return all || (ch >= 0 && ch < m->channels) ? PLAT_MIXER_OK : PLAT_MIXER_ERR_CHANNEL;
}

int32_t plat_mixer_close_channel(sPlatMixer *m, int ch, int all) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  for (int k = 0; k < m->channels; k++)
    if (all || k == ch) {
      m->ch[k].open = 0;
      // Closing empties the queue; pos is left as it was.
      m->ch[k].count = 0;
    }
  return all || (ch >= 0 && ch < m->channels) ? PLAT_MIXER_OK : PLAT_MIXER_ERR_CHANNEL;
}

int32_t plat_mixer_close_session(sPlatMixer *m) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  {
    std::lock_guard<std::mutex> hold(plat_audio_lock());
    *m = sPlatMixer{};
  }
  plat_audio_close();
  return PLAT_MIXER_OK;
}

sPlatWave *plat_mixer_open_wave(sPlatMixer *m, const char *path) {
  if (!m || !m->live) return nullptr;
  return plat_wav_load(path);
}

int32_t plat_mixer_free_wave(sPlatMixer *m, sPlatWave *wave) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  if (!wave) return PLAT_MIXER_ERR_WAVE;
  {
    std::lock_guard<std::mutex> hold(plat_audio_lock());
    // Removes every queued entry of this wave on every channel before freeing it. If the playing
    // entry goes, the new queue[0] starts at frame 0.
    for (auto &c : m->ch)
      for (int i = 0; i < c.count;)
        if (c.queue[i].wave == wave) {
          for (int j = i + 1; j < c.count; j++) c.queue[j - 1] = c.queue[j];
          c.count--;
          if (i == 0) c.pos = 0;
        } else {
          i++;
        }
  }
  plat_wav_free(wave);
  return PLAT_MIXER_OK;
}

int32_t plat_mixer_play(const sPlatMixerPlay *p) {
  if (!p || !p->mixer || !p->mixer->live) return PLAT_MIXER_ERR_HANDLE;
  sPlatMixer *m = p->mixer;
  if (p->channel < 0 || p->channel >= m->channels || !m->ch[p->channel].open) return PLAT_MIXER_ERR_CHANNEL;
  if (!p->wave) return PLAT_MIXER_ERR_WAVE;
  if (p->volume < 0 || p->volume > 32767) return PLAT_MIXER_ERR_PARAM;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  Channel &c = m->ch[p->channel];
  // Flushing comes before the full-queue test, so a START play always gets in.
  if (p->flags & PLAT_MIXER_PLAY_START) {
    c.count = 0;
    c.pos = 0;
  }
  if (c.count == PLAT_MIXER_QUEUE) return PLAT_MIXER_ERR_QUEUE;
  // Loop counts below -1 are stored as -1 (endless). The volume applies to the whole channel, not
  // just this entry.
  c.queue[c.count++] = Queued{p->wave, p->loops < 0 ? -1 : p->loops};
  c.volume = p->volume;
  return PLAT_MIXER_OK;
}

// Checks the handle, then the channel range, then takes the lock; body runs under it.
#define CHANNEL_CALL(body)                               \
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;      \
  if (bad_channel(m, ch)) return PLAT_MIXER_ERR_CHANNEL; \
  std::lock_guard<std::mutex> hold(plat_audio_lock());   \
  Channel &c = m->ch[ch];                                \
  body;                                                  \
  return PLAT_MIXER_OK

int32_t plat_mixer_set_frequency(sPlatMixer *m, int ch, int32_t hz) {
  // -1 or 100..200000 Hz.
  if (hz != -1 && (hz < 100 || hz > 200000)) return PLAT_MIXER_ERR_PARAM;
  CHANNEL_CALL(c.freq = hz);
}

int32_t plat_mixer_set_volume(sPlatMixer *m, int ch, int32_t volume) {
  if (volume < 0 || volume > 32767) return PLAT_MIXER_ERR_PARAM;
  CHANNEL_CALL(c.volume = volume);
}

int32_t plat_mixer_set_source_position(sPlatMixer *m, int ch, const float xzy[3]) {
  if (!xzy) return PLAT_MIXER_ERR_PARAM;
  // Non-finite coordinates are stored as 0; an all-zero position plays centred.
  CHANNEL_CALL(for (int i = 0; i < 3; i++) c.src[i] = std::isfinite(xzy[i]) ? xzy[i] : 0.0f);
}

int32_t plat_mixer_set_source_velocity(sPlatMixer *m, int ch, const float xzy[3]) {
  if (!xzy) return PLAT_MIXER_ERR_PARAM;
  CHANNEL_CALL(for (int i = 0; i < 3; i++) c.vel[i] = xzy[i]);
}

int32_t plat_mixer_enable_channel(sPlatMixer *m, int ch, int on3d) { CHANNEL_CALL(c.on3d = on3d != 0); }

int32_t plat_mixer_flush_channel(sPlatMixer *m, int ch) { CHANNEL_CALL(c.count = 0; c.pos = 0); }

#undef CHANNEL_CALL

// Non-finite components become 0. If front and up are parallel or zero, right has no length and
// every 3-D channel plays centred.
int32_t plat_mixer_set_listener_orientation(sPlatMixer *m, const float front[3], const float up[3]) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  if (!front || !up) return PLAT_MIXER_ERR_PARAM;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  for (int i = 0; i < 3; i++) {
    m->front[i] = std::isfinite(front[i]) ? front[i] : 0.0f;
    m->up[i] = std::isfinite(up[i]) ? up[i] : 0.0f;
  }
  return PLAT_MIXER_OK;
}

int plat_mixer_is_channel_done(sPlatMixer *m, int ch) {
  // An invalid session or channel reports done.
  if (bad_channel(m, ch)) return 1;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  return m->ch[ch].count == 0;
}

int32_t plat_mixer_set_options(sPlatMixer *m, uint32_t options, uint32_t mask) {
  if (!m || !m->live) return PLAT_MIXER_ERR_HANDLE;
  m->options = (m->options & ~mask) | (options & mask);
  return PLAT_MIXER_OK;
}

void plat_mixer_error_text(int32_t status, char *text, int n) {
  if (!text || n <= 0) return;
  const char *s = "unknown error";
  switch (status) {
    case PLAT_MIXER_OK: s = "no error"; break;
    case PLAT_MIXER_ERR_HANDLE: s = "invalid mixer session"; break;
    case PLAT_MIXER_ERR_CHANNEL: s = "invalid channel"; break;
    case PLAT_MIXER_ERR_WAVE: s = "invalid wave"; break;
    case PLAT_MIXER_ERR_QUEUE: s = "channel queue full"; break;
    case PLAT_MIXER_ERR_PARAM: s = "invalid parameter"; break;
  }
  // snprintf cuts the text to n-1 characters and always terminates it.
  std::snprintf(text, static_cast<size_t>(n), "%s", s);
}

// The token is the session pointer itself, or null when it is not live.
void *plat_mixer_device(sPlatMixer *m) { return m && m->live ? m : nullptr; }
