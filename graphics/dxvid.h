// The Direct3D driver (screen type 5): set-up, reconfiguration and tidy-up of the display and
// device, the device list, and the choice of a device for a configuration. gfx_setup,
// gfx_config, gfx_build_driver_list and gfx_tidyup reach it through these calls.
#pragma once

struct sScreenConfig;

// Captures the desktop, chooses and resolves the configuration in place, builds the display;
// 1 / 0.
int dxvid_setup(sScreenConfig *config);
// Reconfigures while active; 1 / 0.
int dxvid_config(sScreenConfig *config);
// Full tear-down, window restored.
void dxvid_tidyup();
// Lists the usable Direct3D devices into gfx_driver_list (once, before the software driver).
void dxvid_list_devices();
// Frees and unlinks every type-5 descriptor of gfx_driver_list.
void dxvid_free_descriptors();
