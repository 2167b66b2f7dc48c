// Textures by name and kind: every texture is asked for by a short name and a kind and loaded on
// first use from the picture named by the name followed by ".SUR" in the kind's folder. One cache
// holds each name once, whatever kind asked first; the kind lists say what is freed together (the
// common and in-game lists when a course is unloaded; the level list stays until exit).
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "graphics/surface.h"

struct sFFRoot;

// Texture kinds: the folder searched and the list the texture joins.
constexpr int TEX_COMMON = 0;    // common_root, common list
constexpr int TEX_INGAME = 1;    // ingame_root, in-game list
constexpr int TEX_LEVEL = 2;     // level_root, level list
constexpr int TEX_UNLISTED = 3;  // 3 or more: common_root, no list

constexpr int TEXTURE_NAME_SIZE = 16;  // name field with its terminator
// Longest texture name: the file name (the name and ".SUR") with its terminator fits 16 bytes.
constexpr int TEXTURE_NAME_MAX = 11;

// A texture handle; the surface is null when loading the picture failed (never retried).
struct sTexture {
  char name[TEXTURE_NAME_SIZE];
  sSurface *surface;
};

// ---- texture state -----------------------------------------------------------------------------
extern sList *texture_cache;        // every sTexture, in order of first request
extern sFFRoot *common_root;        // "common": opened by the renderer's start-up, kept until exit
extern sFFRoot *ingame_root;        // "ingame": likewise
extern sFFRoot *level_root;         // the course's folder (or the front end's "gui"), set_level_root
extern sFFRoot *mesh_texture_root;  // while set, every request uses it and the in-game list

// The texture of that name and kind, loading it on first request; null when the picture is
// missing (then null for that name until the entry is freed with its list).
sTexture *load_texture(const char *name, int kind);
// load_texture, then the surface's width and height; the surface or null.
sSurface *get_texture_surface(const char *name, int kind, int32_t *width, int32_t *height);
// Frees every texture of the kind's list and empties it (nothing for kind 3 or more).
void free_textures(int kind);
// Removes one texture from the kind's list and frees it.
void free_texture(sTexture *texture, int kind);
// Removes one texture from whichever kind list holds it and frees it.
void free_texture_listed(sTexture *texture);
// Closes the current level_root and opens the named folder of the install directory instead.
sFFRoot *set_level_root(const char *directory);
// Names a texture set (".TS"); textures load one by one on demand, so nothing is read.
void load_texture_set(const char *name, sFFRoot *root, int kind);
// The cache operations: find or load a texture into the cache (and the list, when given).
sTexture *texture_cache_load(const char *name, sList *list, sFFRoot *root);
// Destroys the texture's surface, frees the entry and removes it from the cache.
void texture_cache_free(sTexture *texture);
