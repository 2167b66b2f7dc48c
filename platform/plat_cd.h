// CD audio: the stand-in for the CD device's command strings. The tracks of the game CD are
// audio files in the install folder's "music" folder, named trackNN with any extension SDL_mixer
// decodes; track 1 is the data track and the disc's track count is the highest NN. A play runs
// one file once; its natural end posts the window message PLAT_MSG_CD_NOTIFY (stops post
// nothing). The music line of the mixer stands in for the CD-audio volume control.
#pragma once
#include <cstdint>

constexpr int32_t PLAT_CD_OK = 0;
constexpr int32_t PLAT_CD_ERR_COMMAND = 1;  // not a command we know
constexpr int32_t PLAT_CD_ERR_DEVICE = 2;   // no audio device, or the alias is not open
constexpr int32_t PLAT_CD_ERR_TRACK = 3;    // no such track
constexpr int32_t PLAT_CD_ERR_PLAY = 4;     // the track could not be decoded or played

// Sends a command string; the reply (when any) goes into reply (n bytes). 0 on success.
int32_t plat_cd_command(const char *command, char *reply, int n);
// Tests: a scripted responder answers every command instead of the folder (null restores it).
using plat_cd_responder_fn = int32_t (*)(const char *command, char *reply, int n);
void plat_cd_set_responder(plat_cd_responder_fn fn);
// Tests: the folder the tracks are read from (default "music", relative to the current folder).
void plat_cd_set_folder(const char *path);

// The music volume line: 1 when there is one, with its bounds (0..128).
int plat_cd_line_find(int32_t *minimum, int32_t *maximum);
// Reads and sets the line's value; 1 on success.
int plat_cd_line_get(int32_t *value);
int plat_cd_line_set(int32_t value);
