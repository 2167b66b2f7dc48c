// Packed files and roots: files found by name through named directories, as plain files or
// members of a directory's FASTFILE.DAT.
#pragma once

// Closes every open file stream (the fatal path calls it).
void ff_close_all();
// Start-up and tidy-up of the packed-file layer.
int ff_init();
void ff_shutdown();
