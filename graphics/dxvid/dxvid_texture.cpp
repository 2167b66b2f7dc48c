// The Direct3D driver's textures: a surface becomes a device texture on first selection; on devices
// that texture only from video memory each texture gets a video-memory copy kept in a cache that
// evicts a texture not used in the frame being drawn (the same size and format first, else the
// least recently used). Selection sets the texture and its per-texture render states.
#include <cstring>

#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"

// The surface whose texture is currently selected; cleared by select_none, by releasing that
// surface, by dxvid_install_textures and by dxvid_release_all_textures.
sSurface *dxvid_selected;

namespace {

// Chosen once in dxvid_install_textures: RAMP when the screen flags ask for it, else CACHED when
// the device has DXC_TEXTURES_IN_VIDEO, else DIRECT. RAMP also gives each level a material.
enum Policy { DIRECT, RAMP, CACHED };
Policy policy = DIRECT;
sList *texture_list;  // every device texture, newest first
// select_texture moves a texture to the back on its first use in a frame, so textures already used
// this frame gather at the end; evict_for stops its walk at the first of them.
sList *cache_list;    // cached policy: textures with a video copy, least recently used first
sDxSurface *selected_part;
// Index into selected_part->levels, always clamped into the surface's own levels.
int selected_level;
// Ramp colour as fractions of 255, fed into every material; ramp_colour keeps the raw value so
// that an unchanged colour can be skipped.
float ramp_red = 1.0f, ramp_green = 1.0f, ramp_blue = 1.0f;
sColour ramp_colour = {255, 255, 255, 255};
// Ramp policy only: the material used when no texture is selected, built with texture handle 0.
sPlatMaterial *untextured;
uint32_t untextured_handle;

bool in_video(const sDxSurface *part) { return (part->flags & DXS_VIDEO) != 0; }

bool set_material(sPlatMaterial *m, uint32_t texture_handle) {
  // Alpha is fixed at 1.0; the colour comes from the current ramp values, so dxvid_set_ramp_colour
  // must call this again for every material.
  sPlatMaterialDesc d = {ramp_red, ramp_green, ramp_blue, 1.0f, texture_handle, dxvid.ramp_size};
  return dxvid_ok(plat_material_set(m, &d));
}

// Handles and materials of the surface's own levels (direct and ramp policies).
bool make_direct(sSurface *s, sDxSurface *part) {
  // levels[0].system_texture marks the handles as already made, so a repeated call only clears
  // DXS_FAILED. On a failure partway through, texture_create's call to drv_texture_release resets
  // the levels already marked.
  if (!part->levels[0].system_texture) {
    const int own = dxvid_own_levels(s);
    for (int k = 0; k < own; k++) {
      sDxLevel &l = part->levels[k];
      // A level with no system surface cannot have a handle, so the whole build fails.
      if (!l.system) return false;
      l.system_texture = 1;
      if (!dxvid_ok(plat_texture_get_handle(dxvid.device, l.system, &l.texture_handle))) {
        dxvid_report(1, "Unable to get texture surface handle");
        return false;
      }
      if (policy != RAMP) continue;
      if (!dxvid_ok(plat_material_create(dxvid.device, &l.material))) {
        dxvid_report(1, "Unable to create texture material");
        return false;
      }
      if (!set_material(l.material, l.texture_handle)) {
        dxvid_report(1, "Unable to set up texture material");
        // The half-built material is released here so the level keeps none that lacks a handle.
        plat_material_release(l.material);
        l.material = nullptr;
        return false;
      }
      if (!dxvid_ok(plat_material_get_handle(l.material, dxvid.device, &l.material_handle))) {
        dxvid_report(1, "Unable to get texture material handle");
        plat_material_release(l.material);
        l.material = nullptr;
        l.material_handle = 0;
        return false;
      }
    }
    // Pushed only when the handles are first made, so dxvid_set_ramp_colour and
    // dxvid_release_all_textures reach each texture once.
    list_push_front(reinterpret_cast<uintptr_t>(s), texture_list);
  }
  // Clearing DXS_FAILED lets texture_create try again in the same frame after a success.
  part->flags &= ~DXS_FAILED;
  return true;
}

bool same_kind(const sSurface *a, const sSurface *b) {
  // Height is not compared: two 64-wide textures with the same depth and last level count as the
  // same kind even when their heights differ.
  return (a->format & PIXFMT_DEPTH_MASK) == (b->format & PIXFMT_DEPTH_MASK) &&
         a->log2_width == b->log2_width && a->last_level == b->last_level;
}

// Frees video memory for s by releasing one cached texture; false when none may go.
bool evict_for(const sSurface *s) {
  sSurface *first = nullptr, *match = nullptr;
  // The walk starts at the least recently used texture.
  for (sListNode *n = cache_list->next; !list_is_head(n); n = n->next) {
    auto *t = reinterpret_cast<sSurface *>(n->data);
    if (t->last_use == gfx_frame_count) break;  // this and every later texture is in use
    // Textures with SURF_KEEP_TEXTURE are never evicted.
    if (t->flags & SURF_KEEP_TEXTURE) continue;
    if (!first) first = t;
    if (same_kind(t, s)) {
      match = t;
      break;
    }
  }
  // A texture of the same kind is preferred, since its memory can hold s; otherwise the least
  // recently used free texture goes.
  sSurface *victim = match ? match : first;
  if (!victim) {
    dxvid_report(0, "Unable to allocate texture video memory, nothing to unload");
    return false;
  }
  // drv_texture_release frees the victim's video surfaces, unlinks it and clears SURF_IS_TEXTURE,
  // so its next selection rebuilds it.
  drv_texture_release(victim);
  return true;
}

bool load_copies(sSurface *s, sDxSurface *part) {
  const int own = dxvid_own_levels(s);
  for (int k = 0; k < own; k++) {
    sDxLevel &l = part->levels[k];
    // Levels that lack either surface are skipped, not treated as failures.
    if (l.video && l.system && !dxvid_ok(plat_texture_load(l.video, l.system))) {
      dxvid_report(1, "Unable to copy texture into video memory");
      return false;
    }
  }
  return true;
}

bool make_cached(sSurface *s, sDxSurface *part) {
  // A surface already in video memory needs no copy, so it takes the direct path.
  if (in_video(part)) return make_direct(s, part);
  const int levels = dxvid_level_count(s), own = dxvid_own_levels(s);
  if (!part->levels[0].video) {
    // system_texture records which levels have a system surface; texture_palette_changed checks it
    // on level 0.
    for (int k = 0; k < levels; k++) part->levels[k].system_texture = part->levels[k].system != nullptr;
    // Each out-of-video-memory failure evicts one cached texture and retries the whole allocation.
    // The loop ends on success, on any other error, or when nothing can be evicted.
    for (;;) {
      PlatResult r = PLAT_OK;
      int k = 0;
      for (; k < own; k++) {
        sPlatSurfaceDesc d{};
        d.caps = PLAT_SURF_TEXTURE | PLAT_SURF_VIDEO_MEMORY | PLAT_SURF_ALLOC_ON_LOAD;
        if (!dxvid.mip_off && levels > 1) {
          d.caps |= PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX;
          d.mip_count = levels;
        }
        // Each level halves the size but never drops below 1: a 256-wide surface at level 9 gives
        // 256 >> 9 = 0, so the width becomes 1.
        d.width = s->width >> k > 0 ? s->width >> k : 1;
        d.height = s->height >> k > 0 ? s->height >> k : 1;
        d.has_format = 1;
        d.format = part->format;
        if (part->flags & DXS_KEYED) d.has_colour_key = 1;
        r = plat_surface_create(&d, &part->levels[k].video);
        dxvid.last_result = r;
        if (r != PLAT_OK) break;
      }
      if (r == PLAT_OK) break;
      // The levels made in this attempt are released so that a retry starts from nothing.
      for (int j = k - 1; j >= 0; j--) {
        plat_surface_release(part->levels[j].video);
        part->levels[j].video = nullptr;
      }
      // Slot k is the one whose creation failed; it is cleared as well.
      part->levels[k].video = nullptr;
      if (r != PLAT_ERR_OUT_OF_VIDEO_MEMORY) {
        dxvid_report(1, "Unable to allocate texture video memory");
        return false;
      }
      if (!evict_for(s)) return false;
    }
    for (int k = 0; k < levels; k++) {
      sDxLevel &l = part->levels[k];
      // With mipmaps on, lower levels are the surfaces attached to the level above. They get no
      // palette and no handle of their own, and only level 0 is selected.
      if (k > 0 && !dxvid.mip_off) {
        if (!dxvid_ok(plat_surface_get_attached(part->levels[k - 1].video, PLAT_SURF_MIPMAP, &l.video))) {
          dxvid_report(1, "Unable to get video texture interface");
          return false;
        }
        l.video_texture = 1;
        continue;
      }
      if ((s->format & PIXFMT_PALETTISED) && s->palette && s->palette->device &&
          !dxvid_ok(plat_surface_set_palette(l.video, static_cast<sPlatPalette *>(s->palette->device)))) {
        dxvid_report(1, "Unable to attach palette to top video surface");
        return false;
      }
      l.video_texture = 1;
      if (!dxvid_ok(plat_texture_get_handle(dxvid.device, l.video, &l.texture_handle))) {
        dxvid_report(1, "Unable to get texture surface handle");
        return false;
      }
    }
    // The new texture goes to the back of cache_list as the most recently used.
    list_insert_before(reinterpret_cast<uintptr_t>(s), cache_list);
    list_push_front(reinterpret_cast<uintptr_t>(s), texture_list);
  }
  if (s->flags & SURF_COPY_DUE) {
    if (!load_copies(s, part)) return false;
    // The flag is cleared only after a successful copy, so a failed copy is tried again on a later
    // call.
    s->flags &= static_cast<uint16_t>(~SURF_COPY_DUE);
  }
  part->flags &= ~DXS_FAILED;
  return true;
}

// ---- the slots -------------------------------------------------------------------------------

int32_t texture_create(sSurface *s) {
  sDxSurface *part = dxvid_part(s);
  if (!part || !dxvid.device) return 0;
  if (s->flags & SURF_IS_TEXTURE) {
    // For an existing texture only a pending copy is redone, and the flag stays set if that copy
    // fails.
    if (policy == CACHED && !in_video(part) && (s->flags & SURF_COPY_DUE) && load_copies(s, part))
      s->flags &= static_cast<uint16_t>(~SURF_COPY_DUE);
    return 1;
  }
  // A surface that failed in this frame is not rebuilt until a later frame, which avoids retrying
  // the allocation on every selection.
  if ((part->flags & DXS_FAILED) && s->last_use == gfx_frame_count) return 0;
  // This is set before the build because texture_release returns early without it, and the failure
  // path relies on that release to undo a partial build.
  s->flags |= SURF_IS_TEXTURE;
  if (policy == CACHED) s->flags |= SURF_COPY_DUE;
  bool ok = policy == CACHED ? make_cached(s, part) : make_direct(s, part);
  if (ok) return 1;
  drv_texture_release(s);
  part->flags |= DXS_FAILED;
  s->last_use = gfx_frame_count;
  return 0;
}

void release_level_texture(sDxLevel &l) {
  if (l.texture_handle && dxvid.device) plat_texture_free_handle(dxvid.device, l.texture_handle);
  l.texture_handle = 0;
  if (l.material) plat_material_release(l.material);
  l.material = nullptr;
  l.material_handle = 0;
  l.system_texture = 0;
}

void texture_release(sSurface *s) {
  if (!s || !(s->flags & SURF_IS_TEXTURE)) return;
  sDxSurface *part = dxvid_part(s);
  if (part) {
    if (policy != CACHED || in_video(part)) {
      for (int k = 0; k < dxvid_own_levels(s); k++) release_level_texture(part->levels[k]);
    } else {
      // Only level 0, or every level when mipmaps are off, owns its video surface; attached mip
      // levels are only forgotten.
      for (int k = dxvid_level_count(s) - 1; k >= 0; k--) {
        sDxLevel &l = part->levels[k];
        if (l.video && (k == 0 || dxvid.mip_off)) {
          if (l.texture_handle && dxvid.device) plat_texture_free_handle(dxvid.device, l.texture_handle);
          plat_surface_release(l.video);
        }
        l.video = nullptr;
        l.video_texture = 0;
        l.system_texture = 0;
        l.texture_handle = 0;
      }
      if (cache_list) list_remove(reinterpret_cast<uintptr_t>(s), cache_list);
    }
  }
  if (texture_list) list_remove(reinterpret_cast<uintptr_t>(s), texture_list);
  if (dxvid_selected == s) {
    dxvid_selected = nullptr;
    selected_part = nullptr;
    selected_level = 0;
  }
  // Clearing both flags makes the next selection rebuild the texture and copy its pixels again.
  s->flags &= static_cast<uint16_t>(~(SURF_IS_TEXTURE | SURF_COPY_DUE));
}

void select_none() {
  dxvid_selected = nullptr;
  selected_part = nullptr;
  selected_level = 0;
  if (policy == RAMP) dxvid_set_ls(PLAT_LS_MATERIAL, untextured_handle);
  dxvid_set_rs(PLAT_RS_TEXTURE_HANDLE, 0);
  // The keyed and alpha blend bits describe the selected texture, so they go with it: left set,
  // an untextured polygon would blend by its vertex alpha only because of the texture drawn
  // before it, and its look would depend on the order of drawing.
  dxvid_texture_blend_bits();
}

int32_t select_texture(sSurface *s, int32_t level) {
  sDxSurface *part = dxvid_part(s);
  // With no driver data, or with texturing off, polygons are drawn untextured and the call still
  // reports success.
  if (!part || !(gfx_driver_render_flags & RF_TEXTURE)) {
    select_none();
    return 1;
  }
  if (!(s->flags & SURF_IS_TEXTURE) && !texture_create(s)) {
    select_none();
    return 0;
  }
  if (policy == CACHED && !in_video(part)) {
    if (s->flags & SURF_COPY_DUE) load_copies(s, part);
    // Only the first selection in a frame moves the texture to the back of cache_list. This keeps
    // the list least recently used first, with this frame's textures at the end.
    if (s->last_use != gfx_frame_count && cache_list) {
      list_remove(reinterpret_cast<uintptr_t>(s), cache_list);
      list_insert_before(reinterpret_cast<uintptr_t>(s), cache_list);
    }
  }
  s->flags &= static_cast<uint16_t>(~SURF_COPY_DUE);
  // Marks the texture as in use this frame, which protects it from evict_for.
  s->last_use = gfx_frame_count;
  dxvid_selected = s;
  selected_part = part;
  // The caller's level picks the surface only under ramp policy, or when device mipmapping is off
  // and a mip filter is asked for.
  const bool picks_levels = dxvid.mip_off && (gfx_driver_min_filter == FILTER_MIP_NEAREST ||
                                              gfx_driver_min_filter == FILTER_MIP_LINEAR);
  selected_level = (policy == RAMP || picks_levels) ? level : 0;
  // A level outside the own levels falls back to 0: asking for level 5 on a surface with 3 own
  // levels selects level 0.
  if (selected_level < 0 || selected_level >= dxvid_own_levels(s)) selected_level = 0;
  const sDxLevel &l = part->levels[selected_level];
  if (policy == RAMP) dxvid_set_ls(PLAT_LS_MATERIAL, l.material_handle);
  dxvid_set_rs(PLAT_RS_TEXTURE_HANDLE, l.texture_handle);
  dxvid_set_rs(PLAT_RS_TEXTURE_ADDRESS, (s->flags & SURF_WRAP) ? dxvid.wrap_address : dxvid.clamp_address);
  dxvid_set_rs(PLAT_RS_COLOUR_KEY_ENABLE, (part->flags & DXS_KEYED) ? 1 : 0);
  dxvid_texture_blend_bits();
  return 1;
}

void texture_palette_changed(sSurface *s, int32_t first, int32_t count) {
  sDxSurface *part = dxvid_part(s);
  if (!part || !(s->format & PIXFMT_PALETTISED) || !s->palette || !s->palette->device) return;
  const sDxLevel &l = part->levels[0];
  // Only a built texture has a palette to update; its video copy is updated too when one exists.
  if (!l.system_texture) return;
  plat_texture_palette_changed(l.system, first, count);
  if (l.video_texture && l.video) plat_texture_palette_changed(l.video, first, count);
}

}  // namespace

void dxvid_texture_blend_bits() {
  // Bit 0x4 means keyed and 0x8 means alpha. Both are cleared first, so with nothing selected
  // neither is set.
  dxvid_blend_bits &= ~0xCu;
  if (!selected_part) return;
  uint32_t bits = 0;
  if (selected_part->flags & DXS_KEYED) bits |= 0x4;
  if (selected_part->flags & DXS_ALPHA) bits |= 0x8;
  // A keyed alpha texture gives 0x4 when RF_ALPHA is off, and 0 when RF_COLOUR_KEY is off.
  if (!(gfx_driver_render_flags & RF_ALPHA)) bits &= ~0x8u;
  if (!(gfx_driver_render_flags & RF_COLOUR_KEY)) bits = 0;
  dxvid_blend_bits |= bits;
}

int dxvid_install_textures() {
  // A ramp size outside 2 to 32 falls back to 8.
  if (dxvid.ramp_size < 2 || dxvid.ramp_size > 32) dxvid.ramp_size = 8;
  ramp_colour = gfx_white;
  ramp_red = ramp_green = ramp_blue = 1.0f;
  policy = (gfx_screen_flags & GFX_CFG_RAMP)           ? RAMP
           : (gfx_driver_caps & DXC_TEXTURES_IN_VIDEO) ? CACHED
                                                       : DIRECT;
  if (policy == RAMP) {
    // If the untextured material fails, install returns 0 before any driver slot is set.
    if (!dxvid_ok(plat_material_create(dxvid.device, &untextured)) || !set_material(untextured, 0) ||
        !dxvid_ok(plat_material_get_handle(untextured, dxvid.device, &untextured_handle)))
      return 0;
  }
  // The lists are created once and kept across installs until dxvid_release_all_textures.
  if (policy == CACHED && !cache_list) cache_list = list_new();
  if (!texture_list) texture_list = list_new();
  if (!texture_list || (policy == CACHED && !cache_list)) return 0;
  // The slots are set only after every list and material is ready.
  drv_texture_create = texture_create;
  drv_texture_release = texture_release;
  drv_select_texture = select_texture;
  drv_texture_palette_changed = texture_palette_changed;
  dxvid_selected = nullptr;
  selected_part = nullptr;
  selected_level = 0;
  return 1;
}

void dxvid_release_all_textures() {
  if (texture_list) {
    // texture_release unlinks the front node each time, and other entries are unlinked directly,
    // so every pass removes the front and the loop ends.
    while (!list_is_head(texture_list->next)) {
      auto *s = reinterpret_cast<sSurface *>(texture_list->next->data);
      if (s && (s->flags & SURF_IS_TEXTURE))
        texture_release(s);
      else
        list_unlink(texture_list->next);
    }
    list_destroy(texture_list);
  }
  texture_list = nullptr;
  if (cache_list) list_destroy(cache_list);
  cache_list = nullptr;
  if (untextured) plat_material_release(untextured);
  untextured = nullptr;
  untextured_handle = 0;
  dxvid_selected = nullptr;
  selected_part = nullptr;
  selected_level = 0;
}

void dxvid_set_ramp_colour(const sColour *c) {
  // A null colour or an unchanged sColour, compared byte for byte, does nothing.
  if (!c || std::memcmp(c, &ramp_colour, sizeof ramp_colour) == 0) return;
  ramp_colour = *c;
  ramp_red = c->red / 255.0f;
  ramp_green = c->green / 255.0f;
  ramp_blue = c->blue / 255.0f;
  // Outside ramp policy no materials exist, so only the stored values change.
  if (policy != RAMP) return;
  if (untextured) set_material(untextured, 0);
  if (!texture_list) return;
  // Every level material of every texture is rebuilt with the new colour and its own texture
  // handle.
  for (sListNode *n = texture_list->next; !list_is_head(n); n = n->next) {
    auto *s = reinterpret_cast<sSurface *>(n->data);
    sDxSurface *part = dxvid_part(s);
    if (!part) continue;
    for (int k = 0; k < dxvid_own_levels(s); k++)
      if (part->levels[k].material) set_material(part->levels[k].material, part->levels[k].texture_handle);
  }
}
