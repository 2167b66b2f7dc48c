// Movies: the start-up, award and credit movies, played inside movie_play with their skip keys.
#pragma once

// 0 while no movie has finished, 1 ended or skipped with Enter, 2 skipped with Escape.
extern int movie_done_code;

// The sound device the movies play through; 1, or 0 on failure.
int movie_sound_init();
int movie_sound_release();

// Plays the named movie to its end (or until Enter or Escape) inside its own loop; 1 when it ran,
// 0 when it could not be opened.
int movie_play(const char *name);
