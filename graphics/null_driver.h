// The null driver: every operation does nothing (or reports the harmless result), so a call
// through any drv_ slot is safe before set-up, during screen changes and after shut-down.
#pragma once

// Fills all 44 drv_ slots with the null stubs.
void null_install();
