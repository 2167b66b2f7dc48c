// Force feedback on the first force-feedback joystick: recoil, rumble, surface and bump effects.
#pragma once

void feedback_init();
void feedback_shutdown();
// Takes the device again after the window was inactive.
void feedback_reacquire();
// Switch the effects on and off (the settings file's force-feedback flag).
void feedback_enable();
void feedback_disable();
