// Private to platform/: the SDL objects the stand-ins share. Only platform .cpp files include it.
#pragma once

struct SDL_Window;

// The game window, or null before it is created and after shutdown.
SDL_Window *plat_sdl_window();

// The window must be drawn again at the next presentation whatever the page holds (it was
// exposed, shown or restored).
void plat_present_invalidate();
