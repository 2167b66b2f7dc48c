// Temporary entry while the engine's services land; replaced by the real shell.
#include "core/shell/app.h"

void *app_instance;
sScreenConfig app_screen_config = {5, 640, 480, 16, 0x0E, 0, 0, 0, {}};
sScreenConfig app_screen_request;
int app_frontend_mode;
float view_fov_factor;
int app_minimised;
void app_game_video_mode() {}

int WinMain(void *, void *, const char *, int) { return 0; }
