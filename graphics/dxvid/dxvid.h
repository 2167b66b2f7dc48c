// The Direct3D driver (screen type 5): the device list and the choice of a device for a screen
// configuration, the capability check, set-up, reconfiguration and tidy-up of the display and the
// device, the card fix-ups chosen on the command line, and the driver's reports. gfx_setup,
// gfx_config, gfx_build_driver_list, gfx_tidyup and the command line reach it through these calls.
#pragma once
#include <cstdint>

struct sScreenConfig;

// Captures the desktop, chooses and resolves the configuration in place, builds the display;
// 1 / 0 (everything released again).
int dxvid_setup(sScreenConfig *config);
// Reconfigures while active, tearing down only the layers the change needs; 1 / 0.
int dxvid_config(sScreenConfig *config);
// Full tear-down, window restored.
void dxvid_tidyup();
// Lists the usable Direct3D devices into gfx_driver_list (once, before the software driver).
void dxvid_list_devices();
// Frees and unlinks every type-5 descriptor of gfx_driver_list.
void dxvid_free_descriptors();
// Picks a descriptor for the configuration and resolves the configuration in place; 1 / 0.
int dxvid_choose(sScreenConfig *config);
// Decides whether the device whose records the driver holds can be used and derives its
// capability word, render-flag mask and filter mask; may change config flags 0x100 and 0x200.
// 1 usable, 0 refused (with a report).
int dxvid_check_device(uint32_t *config_flags, uint32_t *caps, uint32_t *render_mask, uint32_t *filter_mask);

// Reports a driver failure (category "DXVID") through gfx_warning, with ": " and the last
// result's name appended when with_name is set.
void dxvid_report(int with_name, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same, then fatal_error with the text.
[[noreturn]] void dxvid_fatal(int with_name, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Card fix-ups: selects the hooks of a card named by the word's beginning ("3DFX", "3DLABS",
// "ATI", "MATROX", "PVR", "RENDITION", "S3"); 1 when a hook was installed.
int dxvid_select_card(const char *word);
// Ramp size of the ramp device's materials: stored when 1 < n <= 32.
void dxvid_set_ramp_size(int n);

// Shared with the software driver: 65536 / n rounded to the nearest integer, entry 0 being 0.
constexpr int GFX_RECIPROCAL_ENTRIES = 769;
extern int32_t gfx_reciprocal_table[GFX_RECIPROCAL_ENTRIES];
