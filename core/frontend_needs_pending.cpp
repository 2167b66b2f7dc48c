// PENDING(media): force feedback reports its device with the media layer; until then no
// force-feedback device is ever present.
#include "core/frontend_needs.h"

int feedback_present() { return 0; }
