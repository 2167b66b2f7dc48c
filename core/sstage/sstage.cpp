// Sound stage (see sstage.h): handles, instances, the listener and the channel assignment.
#include "core/sstage/sstage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/wrap.h"
#include "core/sym.h"
#include "platform/plat_mixer.h"

// ---- stage state ------------------------------------------------------------------------------
sSstageChannel sstage_channel_table[SSTAGE_CHANNELS];  // per slot: channel and playing instance
sList *sstage_waiting_list;                            // instances waiting for a channel
sList *sstage_playing_list;                            // instances on a channel
sList *sstage_release_list;                            // handles waiting to be freed
char sstage_error_text[SSTAGE_ERROR_SIZE];             // the last error, formatted
int32_t sstage_error_count;                            // errors since the last reset

namespace {

// Reported as the source of the stage's errors.
const char *const SOURCE_NAME = "core\\sstage\\Sstage";
// The size of every path buffer here: the sample prefix, the full sample path and the prefix built
// from a root.
constexpr int PREFIX_SIZE = 260;

struct Listener {
  // Compared with an instance's owner to apply SSTAGE_OWNER_ONLY and SSTAGE_NOT_OWNER.
  uint32_t owner;
  float pos[3];
  float vel[3];
  float front[3];  // (x, z, y)
  float up[3];     // (x, z, y)
  // Stored in (x, y, z) order, unlike front and up.
  float right[3];
};

sPlatMixer *mixer;  // the mixer session, null when closed
int mixer_open;
// Tested by most public calls; set only when sstage_init has activated the mixer and made all
// three lists.
int ready;
// Multiplies every channel volume; changed only through sstage_set_master_volume.
float master_volume = 1.0f;
// Attenuation distances in stage units, copied into each instance when it is made.
float shape_min = 1.0f, shape_max = 10000.0f;
// Put in front of every sample name when a file is opened.
char sample_prefix[PREFIX_SIZE] = "wavs\\";
Listener listener;

// Id tables: a used slot holds its record; free ids chain through next[] from head to tail.
sSound_handle *handle_table[SSTAGE_MAX_HANDLES + 1];
// Index 0 is unused so that 0 can mean no id; the record tables are indexed by id directly.
int32_t handle_next[SSTAGE_MAX_HANDLES + 1];
int32_t handle_head, handle_tail;
sSound_inst *inst_table[SSTAGE_MAX_INSTS + 1];
int32_t inst_next[SSTAGE_MAX_INSTS + 1];
int32_t inst_head, inst_tail;

// With count 3: next[1] = 2, next[2] = 3, next[3] = 0, head 1, tail 3; any earlier order of free
// ids is forgotten.
void chain_ids(int32_t *next, int32_t count, int32_t *head, int32_t *tail) {
  for (int32_t i = 1; i <= count; i++) next[i] = i < count ? i + 1 : 0;
  *head = 1;
  *tail = count;
}

// Pops the head; 0 when the chain is empty, and emptying it also clears the tail.
int32_t take_id(int32_t *next, int32_t *head, int32_t *tail) {
  int32_t id = *head;
  if (id == 0) return 0;
  *head = next[id];
  if (*head == 0) *tail = 0;
  next[id] = 0;
  return id;
}

// Appends at the tail, so a returned id is handed out again only after every id already free.
void give_id(int32_t id, int32_t *next, int32_t *head, int32_t *tail) {
  next[id] = 0;
  if (*tail)
    next[*tail] = id;
  else
    *head = id;
  *tail = id;
}

// Takes a given id off the free chain; 1 when it was there.
int unchain_id(int32_t id, int32_t *next, int32_t *head, int32_t *tail) {
  // prev is the previous free id, so removing the tail moves the tail back to it, or to 0 when the
  // chain empties.
  int32_t prev = 0;
  for (int32_t at = *head; at; prev = at, at = next[at]) {
    if (at != id) continue;
    if (prev)
      next[prev] = next[at];
    else
      *head = next[at];
    if (*tail == at) *tail = prev;
    next[at] = 0;
    return 1;
  }
  return 0;
}

void report(const char *text) {
  std::snprintf(sstage_error_text, sizeof sstage_error_text, "%s", text);
  // The count goes through wrap::add instead of overflowing; the text keeps only the newest error.
  sstage_error_count = wrap::add(sstage_error_count, 1);
}

// A mixer status: non-zero ones are reported with the source and line.
int32_t check(int line, int32_t status) {
  if (status != 0) {
    char text[200];  // the mixer's texts are short; the whole report stays within the buffer
    plat_mixer_error_text(status, text, sizeof text);
    std::snprintf(sstage_error_text, sizeof sstage_error_text, "%s %d %s", SOURCE_NAME, line, text);
    sstage_error_count = wrap::add(sstage_error_count, 1);
  }
  // The status is returned unchanged so callers can both report and test it.
  return status;
}

void register_name(const char *name, int32_t value) {
  // The name is interned and given an integer value; when sym_intern returns null the name is
  // skipped.
  if (sSymbol *s = sym_intern(name)) s->value = sym_value_int(value);
}

void handle_release(int32_t id) {
  // Ids outside 1..SSTAGE_MAX_HANDLES are reported; an id with no record does nothing, so a
  // repeated release has no effect.
  if (id < 1 || id > SSTAGE_MAX_HANDLES) {
    report("Local - Attempted to free illegal sSound_handle structure");
    return;
  }
  sSound_handle *h = handle_table[id];
  if (!h) return;
  handle_table[id] = nullptr;
  give_id(id, handle_next, &handle_head, &handle_tail);
  // The wave is freed through the mixer while a session is open, and directly otherwise.
  if (mixer)
    plat_mixer_free_wave(mixer, h->wave);
  else
    plat_wav_free(h->wave);
  if (h->path) pool_free(h->path, std::strlen(h->path) + 1);
  pool_free(h, sizeof *h);
}

void handle_unref(int32_t id) {
  // Only the count drops; the handle is released later, in sstage_update_replay, once it is queued
  // for release and its count is below 1.
  if (id >= 1 && id <= SSTAGE_MAX_HANDLES && handle_table[id]) handle_table[id]->refs--;
}

// Frees an instance: drops its handle references, leaves every list and its channel slot.
void inst_free(sSound_inst *i) {
  handle_unref(i->handle_id);
  if (i->more_handles) {
    for (sListNode *n = i->more_handles->next; n != i->more_handles; n = n->next)
      handle_unref(static_cast<int32_t>(n->data));
    list_destroy(i->more_handles);
  }
  // The id is removed from both lists because it may be on either, depending on whether it holds a
  // channel.
  list_remove(static_cast<uintptr_t>(i->id), sstage_playing_list);
  list_remove(static_cast<uintptr_t>(i->id), sstage_waiting_list);
  // A slot never keeps the id of a freed instance: the id may be reused at once.
  for (auto &slot : sstage_channel_table)
    if (slot.inst == i->id) slot.inst = 0;
  inst_table[i->id] = nullptr;
  give_id(i->id, inst_next, &inst_head, &inst_tail);
  pool_free(i, sizeof *i);
}

void inst_evaluate(sSound_inst *i) {
  // Distance fades linearly between min_dist and max_dist: with min 1, max 11 and distance 6, a =
  // 0.5, so priority 6 becomes 3 and volume 0.8 becomes 0.4. A priority above 8 becomes 9 at any
  // distance.
  if (i->flags & SSTAGE_NON_POSITIONAL) {
    i->distance = 0;
    i->eff_priority = i->priority;
    i->eff_volume = i->volume;
  } else {
    // rel is relative to the listener and is reused by push_3d.
    for (int k = 0; k < 3; k++) i->rel[k] = i->pos[k] - listener.pos[k];
    i->distance = sstage_approx_distance(i->rel);
    float a;
    if (i->distance < i->min_dist)
      a = 0;
    else if (i->distance > i->max_dist)
      a = 1;
    else
      a = i->max_dist > i->min_dist ? (i->distance - i->min_dist) / (i->max_dist - i->min_dist) : 1;
    i->eff_priority = i->priority > 8 ? 9 : static_cast<int32_t>((1 - a) * static_cast<float>(i->priority));
    i->eff_volume = (1 - a) * i->volume;
  }
  // Owner rules silence the sound but leave its priority, so it still holds or competes for a
  // channel.
  if (((i->flags & SSTAGE_OWNER_ONLY) && listener.owner != i->owner) ||
      ((i->flags & SSTAGE_NOT_OWNER) && listener.owner == i->owner))
    i->eff_volume = 0;
}

int32_t channel_volume(const sSound_inst *i) {
  float v = i->eff_volume * master_volume * 32767.0f;
  // The negated test also catches NaN. Example: eff_volume 0.5 at master 1.0 gives 16383.5, stored
  // as 16383.
  if (!(v >= 0)) v = 0;
  if (v > 32767) v = 32767;
  return static_cast<int32_t>(v);
}

void push_3d(sSound_inst *i) {
  int ch = i->channel;
  // An instance not on a channel has channel -1 and is skipped.
  if (ch < 0 || ch >= SSTAGE_CHANNELS) return;
  // A requested frequency is sent once and then cleared.
  if (i->freq_request) {
    check(__LINE__, plat_mixer_set_frequency(mixer, ch, i->freq_request));
    i->freq_in_use = i->freq_request;
    i->freq_request = 0;
  }
  if (i->flags & SSTAGE_NON_POSITIONAL) {
    const float zero[3] = {0, 0, 0};
    check(__LINE__, plat_mixer_set_source_position(mixer, ch, zero));
  } else {
    // Positions are divided by max_dist, or by 1 when it is not positive, and y and z are swapped
    // into the mixer's order.
    float d = i->max_dist > 0 ? i->max_dist : 1;
    const float pos[3] = {i->rel[0] / d, i->rel[2] / d, i->rel[1] / d};
    check(__LINE__, plat_mixer_set_source_position(mixer, ch, pos));
    // Velocity is relative to the listener, in the same swapped order.
    const float vel[3] = {i->vel[0] - listener.vel[0], i->vel[2] - listener.vel[2],
                          i->vel[1] - listener.vel[1]};
    check(__LINE__, plat_mixer_set_source_velocity(mixer, ch, vel));
  }
  int32_t v = channel_volume(i);
  // The volume call is sent only when the value changed since the last one.
  if (v != i->last_volume) {
    check(__LINE__, plat_mixer_set_volume(mixer, ch, v));
    i->last_volume = v;
  }
}

// The slot for an instance (or for none): a free one, else the weakest strictly weaker one.
int choose_channel(const sSound_inst *i) {
  // A free slot is taken first; the instance is needed only when every slot is in use, and with
  // none (as from sstage_play_inst) a full table gives -1.
  for (int k = 0; k < SSTAGE_CHANNELS; k++)
    if (sstage_channel_table[k].inst == 0) return k;
  if (!i) return -1;
  int best = -1;
  int32_t lowest = i->eff_priority;
  // Only a strictly lower eff_priority can be displaced, and the lowest wins, the earliest slot on
  // ties: slots at 3, 1, 1 and a newcomer at 2 give slot 1.
  for (int k = 0; k < SSTAGE_CHANNELS; k++) {
    const sSound_inst *p = sstage_inst(sstage_channel_table[k].inst);
    if (p && p->eff_priority < lowest) {
      lowest = p->eff_priority;
      best = k;
    }
  }
  return best;
}

sPlatMixerPlay play_params(const sSound_inst *i, int ch, sPlatWave *wave, uint32_t flags) {
  sPlatMixerPlay p{};
  p.mixer = mixer;
  p.channel = ch;
  p.wave = wave;
  p.flags = flags;
  p.loops = static_cast<int16_t>(i->loops);
  // last_volume is -1 until a volume is computed; it is sent as 0 then.
  p.volume = i->last_volume < 0 ? 0 : i->last_volume;
  return p;
}

// Starts an instance on a slot: 1 when it plays, 0 when it could not start.
int start_on_channel(sSound_inst *i, int slot) {
  sSound_handle *h = sstage_handle(i->handle_id);
  if (!h || !mixer) return 0;
  // The slot's channel, not the slot number, is what the mixer calls use.
  int ch = sstage_channel_table[slot].channel;
  // playing and channel are set before evaluation so push_3d, which skips an instance without a
  // channel, sends this instance's position.
  i->playing = 1;
  i->channel = ch;
  inst_evaluate(i);
  i->last_volume = channel_volume(i);  // goes with the play call, so push_3d does not resend it
  sPlatMixerPlay p = play_params(i, ch, h->wave, PLAT_MIXER_PLAY_START);
  push_3d(i);
  check(__LINE__, plat_mixer_set_frequency(mixer, ch, -1));
  // The last argument is 1 for positional sounds and 0 for non-positional ones.
  check(__LINE__, plat_mixer_enable_channel(mixer, ch, (i->flags & SSTAGE_NON_POSITIONAL) ? 0 : 1));
  if (check(__LINE__, plat_mixer_play(&p)) != 0) {
    // On failure the slot is cleared and the caller frees the instance.
    sstage_channel_table[slot].inst = 0;
    i->playing = 0;
    i->channel = -1;
    return 0;
  }
  if (i->more_handles)
    for (sListNode *n = i->more_handles->next; n != i->more_handles; n = n->next)
      if (sSound_handle *more = sstage_handle(static_cast<int32_t>(n->data))) {
        sPlatMixerPlay q = play_params(i, ch, more->wave, 0);
        check(__LINE__, plat_mixer_play(&q));
      }
  // If the channel already reports done, the start call is repeated up to 5 more times.
  for (int tries = 0; tries < 5 && plat_mixer_is_channel_done(mixer, ch); tries++)
    check(__LINE__, plat_mixer_play(&p));
  // The slot records the instance only after success, and the instance joins the playing list.
  sstage_channel_table[slot].inst = i->id;
  i->freq_in_use = -1;
  i->freq_request = 0;
  list_push_front(static_cast<uintptr_t>(i->id), sstage_playing_list);
  return 1;
}

// Takes a slot's instance off its channel: an endless one waits again, any other is freed.
void preempt(int slot) {
  sSound_inst *p = sstage_inst(sstage_channel_table[slot].inst);
  // The channel is flushed and the slot cleared even when the slot's instance no longer exists.
  check(__LINE__, plat_mixer_flush_channel(mixer, sstage_channel_table[slot].channel));
  sstage_channel_table[slot].inst = 0;
  if (!p) return;
  // loops == -1 marks an endless sound, which keeps its id and waits for a channel again; a finite
  // one is freed.
  if (p->loops == -1) {
    list_remove(static_cast<uintptr_t>(p->id), sstage_playing_list);
    p->channel = -1;
    p->playing = 0;
    list_push_front(static_cast<uintptr_t>(p->id), sstage_waiting_list);
  } else {
    inst_free(p);
  }
}

void free_all_handles() {
  // Every handle goes regardless of its reference count, and the release queue is emptied since
  // its ids now point at nothing.
  for (int32_t id = 1; id <= SSTAGE_MAX_HANDLES; id++)
    if (handle_table[id]) {
      sSound_handle *h = handle_table[id];
      handle_table[id] = nullptr;
      if (mixer)
        plat_mixer_free_wave(mixer, h->wave);
      else
        plat_wav_free(h->wave);
      if (h->path) pool_free(h->path, std::strlen(h->path) + 1);
      pool_free(h, sizeof *h);
    }
  if (sstage_release_list) list_clear(sstage_release_list);
}

// The stage's units: positions use 1/1024, velocities 25/256 and direction vectors 1/4096, so 2048
// in a position becomes 2.0.
void to_units(const sVector *v, float scale, float out[3]) {
  out[0] = static_cast<float>(v->x) * scale;
  out[1] = static_cast<float>(v->y) * scale;
  out[2] = static_cast<float>(v->z) * scale;
}

}  // namespace

float sstage_approx_distance(const float v[3]) {
  float a = std::fabs(v[0]), b = std::fabs(v[1]), c = std::fabs(v[2]);
  // The largest component plus a quarter of the other two: (4, 2, 2) gives 4 + 1 = 5, against a
  // true length of about 4.9.
  if (a >= b && a >= c) return a + (b + c) / 4;
  if (b >= c) return b + (a + c) / 4;
  return c + (a + b) / 4;
}

// Both lookups give null for 0, for out-of-range ids and for free ids.
sSound_inst *sstage_inst(int32_t id) { return id >= 1 && id <= SSTAGE_MAX_INSTS ? inst_table[id] : nullptr; }
sSound_handle *sstage_handle(int32_t id) {
  return id >= 1 && id <= SSTAGE_MAX_HANDLES ? handle_table[id] : nullptr;
}

int sstage_mixer_open() {
  // A second open keeps the existing session. Handle ids are chained here, instance ids only in
  // sstage_init.
  if (mixer) return 1;
  mixer = plat_mixer_init(SSTAGE_CHANNELS);
  if (!mixer) return 0;
  mixer_open = 1;
  chain_ids(handle_next, SSTAGE_MAX_HANDLES, &handle_head, &handle_tail);
  return 1;
}

int sstage_init() {
  if (!mixer) return 0;
  // A failure in either call returns 0 with ready still 0, so the stage calls that test it do
  // nothing.
  if (check(__LINE__, plat_mixer_activate(mixer, 1)) != 0) return 0;
  if (check(__LINE__, plat_mixer_open_channel(mixer, 0, 1)) != 0) return 0;
  if (!sstage_playing_list) sstage_playing_list = list_new();
  if (!sstage_waiting_list) sstage_waiting_list = list_new();
  if (!sstage_release_list) sstage_release_list = list_new();
  // ready is set only when all three lists exist; instance ids, slots and the listener are reset
  // on each such start.
  if (sstage_playing_list && sstage_waiting_list && sstage_release_list) {
    chain_ids(inst_next, SSTAGE_MAX_INSTS, &inst_head, &inst_tail);
    // Slot k starts on channel k with no instance.
    for (int k = 0; k < SSTAGE_CHANNELS; k++) sstage_channel_table[k] = {k, 0};
    listener = Listener{};
    listener.front[1] = 1;  // (0, 1, 0) and (0, 0, 1), already in the mixer's (x, z, y) order
    listener.up[2] = 1;
    check(__LINE__, plat_mixer_set_listener_orientation(mixer, listener.front, listener.up));
    ready = 1;
  }
  // These names are interned with the values 1 to 9 whether or not the stage became ready.
  register_name("sstage_open_file_replay", 1);
  register_name("sstage_make_inst", 2);
  register_name("sstage_play_inst", 3);
  register_name("sstage_update_inst", 4);
  register_name("sstage_sound_attenuation_shape", 5);
  register_name("sstage_update_replay", 6);
  register_name("sstage_set_listener", 7);
  register_name("sstage_free_handle", 8);
  register_name("sstage_kill_inst", 9);
  return 1;
}

int sstage_shutdown() {
  // Whatever is still loaded goes with the session.
  if (ready) sstage_kill_all();
  // Handles are freed while the session is still open, so their waves go back through the mixer.
  free_all_handles();
  ready = 0;
  mixer_open = 0;
  if (!mixer) return 0;
  int ok = check(__LINE__, plat_mixer_close_channel(mixer, 0, 1)) == 0;
  // Both closes are attempted; the result is 1 only when both report success.
  ok = check(__LINE__, plat_mixer_close_session(mixer)) == 0 && ok;
  mixer = nullptr;
  return ok;
}

void sstage_kill_all() {
  // Walks ids rather than lists, so waiting and playing instances both go.
  for (int32_t id = 1; id <= SSTAGE_MAX_INSTS; id++)
    if (inst_table[id]) sstage_kill_inst(id);
}

void sstage_reset() {
  if (!ready) return;
  sstage_kill_all();
  // Ids are re-chained after everything is freed so numbering starts again at 1; the error count
  // is cleared too.
  chain_ids(inst_next, SSTAGE_MAX_INSTS, &inst_head, &inst_tail);
  free_all_handles();
  chain_ids(handle_next, SSTAGE_MAX_HANDLES, &handle_head, &handle_tail);
  sstage_error_count = 0;
}

int sstage_set_sample_dir(const sFFRoot *root) {
  if (!root || !root->name) return 0;
  // With base directories, the first one's path is put before the root name; with an empty list
  // the prefix is left unchanged.
  if (root->bases) {
    if (list_count(root->bases) == 0) return 1;
    auto *base = reinterpret_cast<const sFFBaseDir *>(root->bases->next->data);
    if (!base || !base->path) return 0;
    char prefix[PREFIX_SIZE];
    // Built in a temporary buffer so an overlong result leaves the old prefix in place.
    if (std::snprintf(prefix, sizeof prefix, "%s%s", base->path, root->name) >= PREFIX_SIZE) return 0;
    std::memcpy(sample_prefix, prefix, sizeof prefix);
    return 1;
  }
  // Without base directories the root name alone is the prefix; an overlong one empties it.
  if (std::snprintf(sample_prefix, sizeof sample_prefix, "%s", root->name) >= PREFIX_SIZE) {
    sample_prefix[0] = 0;
    return 0;
  }
  return 1;
}

int32_t sstage_open_file_replay(const char *name, int32_t open_mode, int32_t id) {
  if (!ready || !name) return 0;
  // Id 0 asks for the next free handle id; a non-zero id must be in range and unused, and is taken
  // off the free chain.
  if (id == 0) {
    id = take_id(handle_next, &handle_head, &handle_tail);
    if (id == 0) return 0;
  } else {
    if (id < 1 || id > SSTAGE_MAX_HANDLES || handle_table[id]) return 0;
    unchain_id(id, handle_next, &handle_head, &handle_tail);
  }
  char path[PREFIX_SIZE];
  sPlatWave *wave = nullptr;
  // A path that does not fit is treated like a missing file.
  if (std::snprintf(path, sizeof path, "%s%s", sample_prefix, name) < PREFIX_SIZE)
    wave = plat_mixer_open_wave(mixer, path);
  auto *h = wave ? static_cast<sSound_handle *>(pool_alloc_zeroed(sizeof(sSound_handle))) : nullptr;
  char *copy = h ? static_cast<char *>(pool_alloc(std::strlen(path) + 1)) : nullptr;
  // copy is null when the wave, the record or the copy failed, so one branch reports, undoes
  // whatever was made and returns the id to the chain.
  if (!copy) {
    char text[SSTAGE_ERROR_SIZE];
    std::snprintf(text, sizeof text, "Failed to open sample file %s", name);
    report(text);
    if (h) pool_free(h, sizeof *h);
    plat_wav_free(wave);
    give_id(id, handle_next, &handle_head, &handle_tail);
    return 0;
  }
  std::memcpy(copy, path, std::strlen(path) + 1);
  h->id = id;
  h->open_mode = open_mode;
  h->path = copy;
  h->wave = wave;
  handle_table[id] = h;
  return id;
}

int32_t sstage_open_file(const char *name) { return sstage_open_file_replay(name, 1, 0); }

int sstage_free_handle(int32_t id) {
  // A handle is queued once; the actual release happens in sstage_update_replay when no instance
  // refers to it.
  if (!ready || !sstage_handle(id) || list_contains(static_cast<uintptr_t>(id), sstage_release_list))
    return 0;
  return list_insert_before(static_cast<uintptr_t>(id), sstage_release_list) != nullptr;
}

int32_t sstage_make_inst(int32_t handle_id, int32_t flags, uint32_t owner, float volume,
                         const sVector *position, int32_t priority, int32_t loops) {
  if (!ready) return 0;
  sSound_handle *h = sstage_handle(handle_id);
  if (!h) {
    char text[SSTAGE_ERROR_SIZE];
    std::snprintf(text, sizeof text, "Attempted to create instance with non-existant Sound handle %d",
                  handle_id);
    report(text);
    return 0;
  }
  auto *i = static_cast<sSound_inst *>(pool_alloc_zeroed(sizeof(sSound_inst)));
  if (!i) return 0;
  int32_t id = take_id(inst_next, &inst_head, &inst_tail);
  // With no free instance id, the record is freed again and 0 returned.
  if (id == 0) {
    pool_free(i, sizeof *i);
    return 0;
  }
  i->id = id;
  inst_table[id] = i;
  // The reference keeps the handle from being released while this instance exists.
  h->refs++;
  i->handle_id = handle_id;
  i->flags = flags;
  i->owner = owner;
  i->volume = volume;
  if (position) to_units(position, 1.0f / 1024.0f, i->pos);
  i->priority = priority;
  i->loops = loops;
  // The current attenuation shape is copied in, so later shape changes leave this instance alone.
  i->min_dist = shape_min;
  i->max_dist = shape_max;
  i->freq_in_use = -1;
  i->freq_request = 0;
  i->last_volume = -1;
  i->channel = -1;
  inst_evaluate(i);
  // A new instance starts on the waiting list; it reaches a channel through sstage_play_inst or a
  // later update.
  list_push_front(static_cast<uintptr_t>(id), sstage_waiting_list);
  return id;
}

int32_t sstage_play_inst(int32_t id) {
  if (!ready) return 0;
  sSound_inst *i = sstage_inst(id);
  // Only an instance still waiting and not playing can be started.
  if (!i || i->playing || !list_contains(static_cast<uintptr_t>(id), sstage_waiting_list)) return 0;
  // With no instance passed, only a free slot is accepted: nothing is preempted here.
  int slot = choose_channel(nullptr);
  if (slot < 0) return id;  // the next update decides
  list_remove(static_cast<uintptr_t>(id), sstage_waiting_list);
  if (!start_on_channel(i, slot)) {
    inst_free(i);
    return 0;
  }
  return id;
}

int sstage_update_inst(int32_t id, const sVector *position, const sVector *velocity,
                       const sVector *orientation) {
  sSound_inst *i = ready ? sstage_inst(id) : nullptr;
  if (!i) return 0;
  if (position) to_units(position, 1.0f / 1024.0f, i->pos);
  // Velocity uses 25/256 and orientation 1/182 per unit; null arguments keep the stored values.
  if (velocity) to_units(velocity, 25.0f / 256.0f, i->vel);
  if (orientation) to_units(orientation, 1.0f / 182.0f, i->orient);
  return 1;
}

void sstage_set_inst_volume(int32_t id, float volume) {
  sSound_inst *i = ready ? sstage_inst(id) : nullptr;
  // A volume outside 0..1 is ignored without notice.
  if (i && volume >= 0 && volume <= 1) i->volume = volume;
}

int sstage_set_inst_frequency(int32_t id, int32_t hz) {
  sSound_inst *i = ready ? sstage_inst(id) : nullptr;
  // Frequencies from 11025 to 44100 Hz are accepted and sent at the next push_3d; anything else
  // returns 0.
  if (!i || hz < 11025 || hz > 44100) return 0;
  i->freq_request = hz;
  return 1;
}

int sstage_inst_valid(int32_t id) { return ready && sstage_inst(id) != nullptr; }

int sstage_kill_inst(int32_t id) {
  sSound_inst *i = ready ? sstage_inst(id) : nullptr;
  if (!i) return 0;
  // Only a playing instance's channel is flushed; a waiting one is just freed.
  if (i->playing && i->channel >= 0) check(__LINE__, plat_mixer_flush_channel(mixer, i->channel));
  inst_free(i);
  return 1;
}

void sstage_set_listener(uint32_t owner, const sVector *position, const sVector *front, const sVector *up,
                         const sVector *right, const sVector *velocity) {
  if (!ready) return;
  listener.owner = owner;
  if (position) to_units(position, 1.0f / 1024.0f, listener.pos);
  if (velocity) to_units(velocity, 25.0f / 256.0f, listener.vel);
  // right is stored as it comes; front and up are swapped into the mixer's (x, z, y) order and
  // sent only when both are given.
  if (right) to_units(right, 1.0f / 4096.0f, listener.right);
  if (front && up) {
    float f[3], u[3];
    to_units(front, 1.0f / 4096.0f, f);
    to_units(up, 1.0f / 4096.0f, u);
    listener.front[0] = f[0], listener.front[1] = f[2], listener.front[2] = f[1];
    listener.up[0] = u[0], listener.up[1] = u[2], listener.up[2] = u[1];
    check(__LINE__, plat_mixer_set_listener_orientation(mixer, listener.front, listener.up));
  }
}

float sstage_set_master_volume(float volume) {
  float old = master_volume;
  // The previous value is returned even when the new one is refused for being out of range or the
  // stage not being ready.
  if (ready && volume >= 0 && volume <= 1) master_volume = volume;
  return old;
}

void sstage_sound_attenuation_shape(int32_t minimum, int32_t maximum) {
  if (!ready) return;
  // Game units of 1/1024: 10240 gives a distance of 10.
  shape_min = static_cast<float>(minimum) / 1024.0f;
  shape_max = static_cast<float>(maximum) / 1024.0f;
}

void sstage_set_mixer_option(int on) {
  // The same bit serves as value and mask, so only that bit is set or cleared.
  if (ready) check(__LINE__, plat_mixer_set_options(mixer, on ? 4 : 0, 4));
}

void *sstage_get_direct_sound() { return ready ? plat_mixer_device(mixer) : nullptr; }

void sstage_update_replay() {
  if (!ready) return;
  // 1. Channels that finished free their instances.
  for (int k = 0; k < SSTAGE_CHANNELS; k++) {
    sSound_inst *i = sstage_inst(sstage_channel_table[k].inst);
    if (i && plat_mixer_is_channel_done(mixer, sstage_channel_table[k].channel)) {
      sstage_channel_table[k].inst = 0;
      inst_free(i);
    }
  }
  // 2. Waiting instances, newest first, take a channel or give way.
  int32_t waiting[SSTAGE_MAX_INSTS];
  // The waiting ids are copied first because preempt and inst_free change the waiting list during
  // the pass.
  int n = 0;
  for (sListNode *node = sstage_waiting_list->next; node != sstage_waiting_list && n < SSTAGE_MAX_INSTS;
       node = node->next)
    waiting[n++] = static_cast<int32_t>(node->data);
  for (int w = 0; w < n; w++) {
    sSound_inst *i = sstage_inst(waiting[w]);
    // Entries freed or started earlier in this pass are skipped by checking that they are still
    // waiting.
    if (!i || i->playing || !list_contains(static_cast<uintptr_t>(i->id), sstage_waiting_list)) continue;
    inst_evaluate(i);
    int slot = choose_channel(i);
    if (slot < 0) {
      if (i->loops != -1) inst_free(i);  // a one-shot sound without a channel is dropped
      continue;
    }
    // When the chosen slot is taken, it holds a weaker instance, which is moved off first.
    if (sstage_channel_table[slot].inst) preempt(slot);
    list_remove(static_cast<uintptr_t>(i->id), sstage_waiting_list);
    // A failed start frees the instance instead of leaving it waiting.
    if (!start_on_channel(i, slot)) inst_free(i);
  }
  // 3. Everything on a channel follows its instance.
  for (sListNode *node = sstage_playing_list->next; node != sstage_playing_list; node = node->next) {
    sSound_inst *i = sstage_inst(static_cast<int32_t>(node->data));
    if (!i) continue;
    // Every playing instance is re-evaluated against the current listener on each update.
    inst_evaluate(i);
    push_3d(i);
  }
  // 4. Handles nobody uses any more are released.
  for (sListNode *node = sstage_release_list->next; node != sstage_release_list;) {
    // next is read first because list_unlink removes the current node.
    sListNode *next = node->next;
    auto id = static_cast<int32_t>(node->data);
    sSound_handle *h = sstage_handle(id);
    // A handle still referenced stays queued and is tested again on the next update.
    if (!h || h->refs < 1) {
      handle_release(id);
      list_unlink(node);
    }
    node = next;
  }
}
