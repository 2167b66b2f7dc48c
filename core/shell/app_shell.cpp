#include "core/shell/app.h"

int WinMain(void *, void *, const char *, int) { return 0; }
