// Shared inside the front end only.
#pragma once
#include <cstdint>

struct sTexture;
struct sGuiScreen;

// The glyph sheet of a character-map font: 0 "gfont", 2 "gfont3", any other "gfont2b".
sTexture *fe_font(uint32_t font);
// The course picture of a course index 0-7, else null.
sTexture *fe_course_picture(int course);
// Team badges: large (team 0-4), small (team 0-4), tank pictures (1-15), language bubbles (1-5).
sTexture *fe_team_badge(int team);
sTexture *fe_team_badge_small(int team);
sTexture *fe_tank_picture(int tank);
sTexture *fe_language_bubble(int language);
// Copies a text into a fixed buffer, cut to fit with its terminator.
void fe_copy_text(char *dst, int size, const char *src);
// 1 when the move of a screen change has reached its goal on both axes.
int fe_scroll_arrived();
// The red glow dot of the initials entry, with the best-times screen's origin.
void fe_draw_initials_dot(int x, int y);
