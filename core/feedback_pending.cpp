// PENDING(feedback): force feedback arrives with its own issue; until then no device is found
// and no effect plays.
#include "core/feedback.h"

void feedback_init() {}
void feedback_shutdown() {}
void feedback_reacquire() {}
