// Private to platform/: the SDL objects the stand-ins share. Only platform .cpp files include it.
#pragma once

struct SDL_Window;

// The game window, or null before it is created and after shutdown.
SDL_Window *plat_sdl_window();
