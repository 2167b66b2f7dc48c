// PENDING(software): the software driver arrives with its own issue; until then it registers
// no descriptor and its set-up and reconfiguration fail (0), leaving the null driver installed.
#include "graphics/swr_driver.h"

void swr_register() {}
void swr_unregister() {}
int swr_setup(sScreenConfig *) { return 0; }
int swr_config(sScreenConfig *) { return 0; }
void swr_tidyup() {}
