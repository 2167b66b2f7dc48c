// Test support: the file layer's roots that the game keeps in globals (movies, data, sounds,
// tanks, menus, textures, world shapes) are opened once and kept. A test that shuts the file
// layer down frees them; file_roots_forget() clears every such global, so that the next test of
// the same process opens its roots afresh instead of reading freed ones.
#pragma once

// Shuts the file layer down and forgets every kept root.
void file_roots_shutdown();
// Forgets every kept root (the file layer has freed them, or is about to start again).
void file_roots_forget();
