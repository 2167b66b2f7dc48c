// What the menus use of the force-feedback layer that is not built yet. Declared here until its
// own header holds it.
#pragma once

// 1 when a force-feedback device is open, else 0.
int feedback_present();
