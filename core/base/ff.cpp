// PENDING(files): the packed-file layer with roots and FASTFILE.DAT members; until then no
// root is set up and no stream is ever open.
#include "core/base/ff.h"

void ff_close_all() {}
int ff_init() { return 1; }
void ff_shutdown() {}
