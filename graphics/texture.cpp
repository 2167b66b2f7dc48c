// Textures by name and kind: the cache, the kind lists and the roots they load from.
#include "graphics/texture.h"

#include <strings.h>

#include <cstring>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "graphics/picture.h"

// ---- texture state -----------------------------------------------------------------------------
sList *texture_cache = nullptr;
sFFRoot *common_root = nullptr;
sFFRoot *ingame_root = nullptr;
sFFRoot *level_root = nullptr;
sFFRoot *mesh_texture_root = nullptr;
// Created on the first load_texture call and indexed by kind 0 to 2 in free_textures and
// free_texture.
static sList *kind_lists[3] = {nullptr, nullptr, nullptr};  // common, in-game and level lists

static sTexture *entry_of(const sListNode *node) { return reinterpret_cast<sTexture *>(node->data); }

// The cache lookup is a case-insensitive linear search. A name already present with a null surface
// returns null without a new load.
sTexture *texture_cache_load(const char *name, sList *list, sFFRoot *root) {
  if (!texture_cache) texture_cache = list_new();
  if (!texture_cache || !name) return nullptr;
  for (sListNode *n = texture_cache->next; n != texture_cache; n = n->next) {
    sTexture *t = entry_of(n);
    if (strcasecmp(t->name, name) == 0) return t->surface ? t : nullptr;
  }
  // A name too long for the entry and its file name is never a texture.
  const size_t length = std::strlen(name);
  // With 11 characters the name, ".SUR" and a terminator take exactly TEXTURE_NAME_SIZE bytes.
  if (length > TEXTURE_NAME_MAX) return nullptr;
  auto *t = static_cast<sTexture *>(pool_alloc_zeroed(sizeof(sTexture)));
  if (!t) return nullptr;
  // The entry enters the cache before the picture is loaded, so a failed load is remembered as
  // well.
  if (!list_insert_before(reinterpret_cast<uintptr_t>(t), texture_cache)) {
    pool_free(t, sizeof(sTexture));
    return nullptr;
  }
  if (list) list_insert_before(reinterpret_cast<uintptr_t>(t), list);
  // Copies the terminator too; a name such as "ROAD" loads the file "ROAD.SUR".
  std::memcpy(t->name, name, length + 1);
  char file[TEXTURE_NAME_SIZE];
  std::memcpy(file, name, length);
  std::memcpy(file + length, ".SUR", 5);
  t->surface = load_ssurface(root, file, SURF_TEXTURE);
  return t->surface ? t : nullptr;
}

void texture_cache_free(sTexture *texture) {
  if (!texture) return;
  if (texture->surface) ssurface_destroy(texture->surface);
  texture->surface = nullptr;
  // Only the cache is updated here; callers take the entry out of its kind list first.
  if (texture_cache) list_remove(reinterpret_cast<uintptr_t>(texture), texture_cache);
  pool_free(texture, sizeof(sTexture));
}

sTexture *load_texture(const char *name, int kind) {
  for (sList *&l : kind_lists)
    if (!l) l = list_new();
  sFFRoot *root = common_root;
  sList *list = nullptr;
  switch (kind) {
    case TEX_COMMON: list = kind_lists[0]; break;
    case TEX_INGAME: root = ingame_root, list = kind_lists[1]; break;
    case TEX_LEVEL: root = level_root, list = kind_lists[2]; break;
    default: break;
  }
  // While mesh_texture_root is set it overrides the root and list of every kind, including
  // unlisted ones.
  if (mesh_texture_root) root = mesh_texture_root, list = kind_lists[1];
  return texture_cache_load(name, list, root);
}

sSurface *get_texture_surface(const char *name, int kind, int32_t *width, int32_t *height) {
  sTexture *t = load_texture(name, kind);
  if (!t) return nullptr;
  if (width) *width = t->surface->width;
  if (height) *height = t->surface->height;
  return t->surface;
}

void free_textures(int kind) {
  if (kind < 0 || kind > 2 || !kind_lists[kind]) return;
  sList *list = kind_lists[kind];
  // texture_cache_free does not touch this list, so its nodes stay valid through the walk until
  // list_clear drops them together.
  for (sListNode *n = list->next; n != list; n = n->next) texture_cache_free(entry_of(n));
  list_clear(list);
}

void free_texture(sTexture *texture, int kind) {
  if (kind >= 0 && kind <= 2 && kind_lists[kind])
    list_remove(reinterpret_cast<uintptr_t>(texture), kind_lists[kind]);
  texture_cache_free(texture);
}

void free_texture_listed(sTexture *texture) {
  if (!texture) return;
  for (sList *l : kind_lists)
    if (l) list_remove(reinterpret_cast<uintptr_t>(texture), l);
  texture_cache_free(texture);
}

sFFRoot *set_level_root(const char *directory) {
  // The old root is closed before the new one opens; level_root then holds whatever ff_open_root
  // returns.
  if (level_root) ff_close_root(level_root);
  level_root = ff_open_root(directory, ff_cwd_dir);
  return level_root;
}

// Nothing is read; textures load one at a time when first asked for.
void load_texture_set(const char *, sFFRoot *, int) {}
