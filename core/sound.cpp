// Sound layer (see sound.h).
#include "core/sound.h"

#include <strings.h>

#include <cstring>

#include "core/base/pool.h"
#include "core/base/wrap.h"
#include "core/sstage/sstage.h"
#include "platform/plat_cd.h"

// ---- sound state ------------------------------------------------------------------------------
sList *sound_sample_list;    // loaded samples
sList *sound_playing_list;   // playing records
uint32_t sound_next_id = 1;  // next play id
sVolumeSettings sound_volume_settings = {0, 0xFFFF, 0xFFFF};

namespace {

// Each bucket is a singly linked chain through next, newest first; play id 70 lands in bucket 70 &
// 63 = 6.
sSoundPlaying *sound_hash[SOUND_HASH_SIZE];  // playing records by play id & 63

// The music line (the CD-audio volume control).
struct MixerLine {
  int found;
  int32_t minimum, maximum;
  uint32_t saved;  // volume at start-up, put back at shut-down
};
MixerLine line;
// The option last passed to the stage, so sound_update calls the stage only when the setting
// changes.
uint32_t last_option;

// 0xFFFF maps to exactly 1.0; otherwise v / 65535, so 32768 gives about 0.5.
float desc_volume(uint16_t v) { return v == 0xFFFF ? 1.0f : static_cast<float>(v) / 65535.0f; }

// The stage's velocity units: (v * 10) >> 8 per component, in 32-bit arithmetic.
int32_t velocity_part(int32_t v) { return wrap::sar(wrap::mul(v, 10), 8); }
// For a component of 256: 256 * 10 = 2560, shifted right by 8 gives 10.
sVector scaled_velocity(const sVector &v) {
  return {velocity_part(v.x), velocity_part(v.y), velocity_part(v.z)};
}

void mixer_open() {
  line = MixerLine{};
  // A music control is used only when it reports a range with maximum above minimum; its volume at
  // start-up is kept so shutdown can restore it.
  if (plat_cd_line_find(&line.minimum, &line.maximum) && line.maximum > line.minimum) {
    line.found = 1;
    line.saved = sound_mixer_get();
  }
}

sSoundPlaying *find(int32_t id) {
  for (sSoundPlaying *p = sound_hash[static_cast<uint32_t>(id) & 63]; p; p = p->next)
    if (p->id == id) return p;
  return nullptr;
}

void hash_insert(sSoundPlaying *p) {
  // hash_insert assigns the play id itself, so the bucket is picked from the new id.
  p->id = static_cast<int32_t>(sound_next_id);
  // After 0xFFFFFFFF the counter starts again at 1: 0 is never a play id.
  sound_next_id++;
  if (sound_next_id == 0) sound_next_id = 1;
  uint32_t b = static_cast<uint32_t>(p->id) & 63;
  p->next = sound_hash[b];
  sound_hash[b] = p;
}

void hash_unlink(sSoundPlaying *p) {
  // Walks the bucket by the address of each link, so the head and inner nodes are unlinked the
  // same way; a record not found leaves the chain unchanged.
  for (sSoundPlaying **at = &sound_hash[static_cast<uint32_t>(p->id) & 63]; *at; at = &(*at)->next)
    if (*at == p) {
      *at = p->next;
      return;
    }
}

// Pushes a record's descriptor to its stage instance.
void apply_desc(const sSoundPlaying *p) {
  const sSoundDesc &d = p->desc;
  sVector v = scaled_velocity(d.velocity);
  // Position and velocity go only when their flags are set; a null pointer leaves the stage's
  // stored value as it was.
  sstage_update_inst(p->inst, (d.flags & SOUND_POSITIONAL) ? &d.position : nullptr,
                     (d.flags & SOUND_VELOCITY) ? &v : nullptr, nullptr);
  sstage_set_inst_volume(p->inst, desc_volume(d.volume));
  if (d.flags & SOUND_FREQUENCY) sstage_set_inst_frequency(p->inst, d.frequency);
}

// Stops every record whose instance has gone.
void stop_finished() {
  if (!sound_playing_list) return;
  for (sListNode *n = sound_playing_list->next; n != sound_playing_list;) {
    // The next node is read before sound_stop can free the current one.
    sListNode *next = n->next;
    auto *p = reinterpret_cast<sSoundPlaying *>(n->data);
    if (!sstage_inst_valid(p->inst)) sound_stop(p->id);
    n = next;
  }
}

}  // namespace

int sound_init() {
  mixer_open();
  // If the stage fails to open, 0 is returned before the lists or the buckets are touched.
  if (!sstage_mixer_open()) return 0;
  if (!sstage_init()) return 0;
  if (!sound_sample_list) sound_sample_list = list_new();
  if (!sound_playing_list) sound_playing_list = list_new();
  // Play ids restart at 1 and every bucket is emptied on each successful start.
  sound_next_id = 1;
  std::memset(sound_hash, 0, sizeof sound_hash);
  return 1;
}

void sound_shutdown() {
  // Records go first; the saved music volume is then written back while the control is still
  // marked found, since sound_mixer_set does nothing once found is 0.
  sound_free_all();
  sound_mixer_set(line.saved);
  line.found = 0;
  sstage_shutdown();
}

void sound_free_all() {
  // Only pool memory is freed here; the stage handles and instances behind these records go with
  // sstage_reset at the end.
  if (sound_sample_list) {
    while (sound_sample_list->next != sound_sample_list) {
      auto *s = reinterpret_cast<sSoundSample *>(list_pop_front(sound_sample_list));
      if (s->id) pool_free(s->id, sizeof(int32_t));
      pool_free(s, sizeof *s);
    }
  }
  if (sound_playing_list) {
    while (sound_playing_list->next != sound_playing_list)
      pool_free(reinterpret_cast<sSoundPlaying *>(list_pop_front(sound_playing_list)), sizeof(sSoundPlaying));
  }
  // The buckets are emptied because every record they chain has just been freed.
  std::memset(sound_hash, 0, sizeof sound_hash);
  sstage_reset();
}

void sound_set_sample_root(const sFFRoot *root) { sstage_set_sample_dir(root); }

sSoundSample *sound_find_sample(const char *name) {
  if (!sound_sample_list || !name) return nullptr;
  for (sListNode *n = sound_sample_list->next; n != sound_sample_list; n = n->next) {
    auto *s = reinterpret_cast<sSoundSample *>(n->data);
    // strcasecmp makes the match ignore letter case; a name not found is loaded, so a miss costs a
    // file open.
    if (strcasecmp(s->name, name) == 0) return s;
  }
  return sound_load_sample(name);
}

sSoundSample *sound_load_sample(const char *name) {
  // A name longer than the record holds is refused like a missing file.
  if (!name || !sound_sample_list || std::strlen(name) > SOUND_NAME_MAX) return nullptr;
  // 15 name characters, 4 of the extension and the terminator: a 15-character name exactly fills
  // the 20 bytes.
  char file[SOUND_NAME_MAX + 5];
  std::memcpy(file, name, std::strlen(name));
  std::memcpy(file + std::strlen(name), ".WAV", 5);
  int32_t handle = sstage_open_file(file);
  if (!handle) return nullptr;
  auto *s = static_cast<sSoundSample *>(pool_alloc_zeroed(sizeof(sSoundSample)));
  auto *id = s ? static_cast<int32_t *>(pool_alloc(sizeof(int32_t))) : nullptr;
  // A sample without its id word could never play: it is refused whole.
  if (!id || !list_push_front(reinterpret_cast<uintptr_t>(s), sound_sample_list)) {
    if (id) pool_free(id, sizeof(int32_t));
    if (s) pool_free(s, sizeof *s);
    sstage_free_handle(handle);
    return nullptr;
  }
  // Copied with its terminator only after success; the length check above keeps it within the
  // record's 16 bytes.
  std::memcpy(s->name, name, std::strlen(name) + 1);
  *id = handle;
  s->id = id;
  return s;
}

void sound_free_sample(sSoundSample *sample) {
  if (!sample) return;
  if (sample->id) {
    // The handle is only queued for release by the stage; it is freed in a later
    // sstage_update_replay once no instance refers to it.
    sstage_free_handle(*sample->id);
    pool_free(sample->id, sizeof(int32_t));
  }
  if (sound_sample_list) list_remove(reinterpret_cast<uintptr_t>(sample), sound_sample_list);
  pool_free(sample, sizeof *sample);
}

int32_t sound_play(const sSoundDesc *desc) {
  if (!desc || !desc->sample || !desc->sample->id || !sound_playing_list) return 0;
  float volume = desc_volume(desc->volume);
  int positional = (desc->flags & SOUND_POSITIONAL) != 0;
  int32_t inst =
      sstage_make_inst(*desc->sample->id, positional ? 0 : SSTAGE_NON_POSITIONAL, 0, volume,
                       positional ? &desc->position : nullptr, 3, (desc->flags & SOUND_LOOP) ? -1 : 0);
  if (!inst) return 0;
  // With no free channel the instance stays waiting and still counts as valid; the next stage
  // update decides.
  sstage_play_inst(inst);
  // An instance that failed to start is gone already; its id may soon be another sound's.
  if (!sstage_inst_valid(inst)) return 0;
  auto *p = static_cast<sSoundPlaying *>(pool_alloc_zeroed(sizeof(sSoundPlaying)));
  // An untracked sound could never be stopped (a looping one would play for good): it goes.
  if (!p || !list_push_front(reinterpret_cast<uintptr_t>(p), sound_playing_list)) {
    if (p) pool_free(p, sizeof *p);
    sstage_kill_inst(inst);
    return 0;
  }
  // The play id is assigned here, so no id ever exists for a sound that failed to start.
  hash_insert(p);
  p->inst = inst;
  p->desc = *desc;
  // The stage's make call takes no velocity, so it is sent afterwards, in the same scaled units
  // sound_update uses.
  if (desc->flags & SOUND_VELOCITY) {
    sVector v = scaled_velocity(desc->velocity);
    sstage_update_inst(inst, positional ? &desc->position : nullptr, &v, nullptr);
  }
  return p->id;
}

int sound_stop(int32_t play_id) {
  sSoundPlaying *p = find(play_id);
  if (!p) return 0;
  // The record leaves the list, its stage instance and its bucket before its memory is returned;
  // an unknown or already stopped id returns 0.
  list_remove(reinterpret_cast<uintptr_t>(p), sound_playing_list);
  sstage_kill_inst(p->inst);
  hash_unlink(p);
  pool_free(p, sizeof *p);
  return 1;
}

sSoundDesc *sound_get_desc(int32_t play_id) {
  sSoundPlaying *p = find(play_id);
  // The pointer stays valid only until the sound is stopped, which sound_update does by itself
  // once the instance is gone.
  return p ? &p->desc : nullptr;
}

int sound_is_playing(int32_t play_id) { return find(play_id) != nullptr; }

void sound_stop_all() {
  // Each sound_stop removes the front node, so the loop ends when the list is empty;
  // sstage_kill_all then ends instances no record tracks.
  if (sound_playing_list)
    while (sound_playing_list->next != sound_playing_list)
      sound_stop(reinterpret_cast<sSoundPlaying *>(sound_playing_list->next->data)->id);
  sstage_kill_all();
}

void sound_update() {
  if (sound_volume_settings.option != last_option) {
    sstage_set_mixer_option(sound_volume_settings.option != 0);
    last_option = sound_volume_settings.option;
  }
  if (sound_playing_list) {
    // Descriptors are pushed before the stage update so this frame's changes reach the mixer; next
    // is saved first because sound_stop frees the current node.
    for (sListNode *n = sound_playing_list->next; n != sound_playing_list;) {
      sListNode *next = n->next;
      auto *p = reinterpret_cast<sSoundPlaying *>(n->data);
      if (sstage_inst_valid(p->inst))
        apply_desc(p);
      else
        sound_stop(p->id);
      n = next;
    }
  }
  sstage_update_replay();
  // The stage update can free instances whose channels finished; this second pass drops their
  // records in the same frame.
  stop_finished();
}

void sound_set_listener(const sMatrix *camera, const sVector *position, int zero_velocity) {
  if (!camera) return;
  // The rows of the camera matrix are taken as right, up and front; the listener's owner is 0.
  const sVector right = {camera->m[0], camera->m[1], camera->m[2]};
  const sVector up = {camera->m[3], camera->m[4], camera->m[5]};
  const sVector front = {camera->m[6], camera->m[7], camera->m[8]};
  const sVector zero = {0, 0, 0};
  sstage_set_listener(0, position, &front, &up, &right, zero_velocity ? &zero : nullptr);
}

void sound_set_attenuation(int32_t minimum, int32_t maximum) {
  // Only instances created after this call use the new distances.
  sstage_sound_attenuation_shape(minimum, maximum);
}

sVolumeSettings *sound_volumes() { return &sound_volume_settings; }

void sound_apply_volumes() {
  sstage_set_master_volume(desc_volume(sound_volume_settings.effects));
  sound_mixer_set(sound_volume_settings.music);
}

void sound_scale_volumes(uint32_t factor) {
  // A 16.16 product: factor 0x8000 with effects 0xFFFF gives 0x7FFF8000, whose top half 0x7FFF is
  // about 0.5 volume; 0xFFFF0000 or above means full.
  uint32_t p = factor * sound_volume_settings.effects;
  sstage_set_master_volume(p >= 0xFFFF0000u ? 1.0f : static_cast<float>(p >> 16) / 65535.0f);
  // The same scaling for the music: (0x8000 * 0xFFFF) >> 16 = 32767.
  sound_mixer_set((factor * sound_volume_settings.music) >> 16);
}

uint32_t sound_mixer_get() {
  int32_t v;
  if (!line.found || !plat_cd_line_get(&v)) return 0;
  if (v < line.minimum) v = line.minimum;
  if (v > line.maximum) v = line.maximum;
  // The reading is clamped into the range and scaled to 0..0xFFFF in 64 bits: with range 0..100,
  // 50 gives 50 * 65535 / 100 = 32767.
  return static_cast<uint32_t>(static_cast<uint64_t>(v - line.minimum) * 0xFFFF /
                               (line.maximum - line.minimum));
}

int sound_mixer_set(uint32_t value) {
  if (!line.found) return 0;
  if (value > 0xFFFF) value = 0xFFFF;
  // The inverse scaling, rounded down: with range 0..100, 32767 gives 3276700 / 65535 = 49.
  int64_t v = line.minimum + static_cast<int64_t>(value) * (line.maximum - line.minimum) / 0xFFFF;
  return plat_cd_line_set(static_cast<int32_t>(v));
}
