// The software driver (screen type 11): a CPU implementation of the driver operations over
// 16-bit display pages, with the software rasteriser as its polygon operation. gfx_setup,
// gfx_config, gfx_build_driver_list and gfx_tidyup reach it through these calls.
#pragma once

struct sScreenConfig;

// Adds the software descriptor at the front of gfx_driver_list.
void swr_register();
// Removes it and frees its mode list.
void swr_unregister();
// Sets the software display up for a configuration (completed in place); 1 / 0.
int swr_setup(sScreenConfig *config);
// Tidies up and sets up the new configuration, falling back to the old one; 1 / 0.
int swr_config(sScreenConfig *config);
// Releases the display pages and every surface's driver part.
void swr_tidyup();
