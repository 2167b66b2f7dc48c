// Graphics-card fix-ups: adjustments of the Direct3D driver for named graphics cards, chosen on
// the command line.
#pragma once

// Selects a fix-up by card name ("3DFX", "3DLABS", "ATI", "MATROX", "PVR", "RENDITION", "S3").
void dxvid_select_card(const char *name);
// Sets the Direct3D material ramp size.
void dxvid_set_ramp_size(int size);
