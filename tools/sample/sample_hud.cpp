// The sample installation's HUD texts in five languages, the game's 53 sound samples and the
// cameras' tuning section of obparams.dat.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

namespace {

// ---- HUD texts ------------------------------------------------------------------------------

struct hud_line {
  int id;
  const char *eng, *fre, *ger, *spa, *ita;
};

// The 21 ids the game shows; every translation fits its buffer (31 characters, 15 for YES/NO).
const hud_line hud_lines[] = {
    {2, "DEMO - PRESS ESC TO EXIT", "DEMO - ECHAP POUR QUITTER", "DEMO - ENDE MIT ESC",
     "DEMO - ESC PARA SALIR", "DEMO - ESC PER USCIRE"},
    {3, "RESUME", "REPRENDRE", "WEITER", "CONTINUAR", "RIPRENDI"},
    {4, "CHOOSE ANOTHER COURSE", "CHOISIR UN AUTRE CIRCUIT", "ANDERE STRECKE", "OTRO CIRCUITO",
     "ALTRO CIRCUITO"},
    {5, "QUIT RACE", "QUITTER LA COURSE", "RENNEN BEENDEN", "SALIR DE LA CARRERA", "ESCI DALLA GARA"},
    {6, "SOUND FX VOLUME", "VOLUME DES EFFETS", "EFFEKTLAUTSTAERKE", "VOLUMEN EFECTOS", "VOLUME EFFETTI"},
    {7, "MUSIC VOLUME", "VOLUME MUSIQUE", "MUSIKLAUTSTAERKE", "VOLUMEN MUSICA", "VOLUME MUSICA"},
    {8, "MUSIC TRACK", "MORCEAU", "MUSIKSTUECK", "PISTA MUSICAL", "BRANO MUSICALE"},
    {9, "LAP", "TOUR", "RUNDE", "VUELTA", "GIRO"},
    {10, "YOU CAME", "VOUS ETES", "PLATZ", "QUEDASTE", "SEI ARRIVATO"},
    {19, "YOU ARE A WINNER", "VOUS AVEZ GAGNE", "SIE HABEN GEWONNEN", "HAS GANADO", "HAI VINTO"},
    {20, "YOU ARE A LOSER", "VOUS AVEZ PERDU", "SIE HABEN VERLOREN", "HAS PERDIDO", "HAI PERSO"},
    {21, "ARE YOU SURE?", "ETES-VOUS SUR?", "SIND SIE SICHER?", "ESTAS SEGURO?", "SEI SICURO?"},
    {22, "YES", "OUI", "JA", "SI", "SI"},
    {23, "NO", "NON", "NEIN", "NO", "NO"},
    {24, "RESTART RACE", "RECOMMENCER", "NEUSTART", "REINICIAR", "RICOMINCIA"},
    {25, "WRONG WAY", "MAUVAIS SENS", "FALSCHE RICHTUNG", "DIRECCION CONTRARIA", "SENSO VIETATO"},
    {26, "KETCHUP MODE: ON", "RATTRAPAGE: OUI", "AUFHOLEN: AN", "ALCANCE: SI", "RECUPERO: SI"},
    {27, "KETCHUP MODE:OFF", "RATTRAPAGE: NON", "AUFHOLEN: AUS", "ALCANCE: NO", "RECUPERO: NO"},
    {29, "GOT WASTED", "EST DETRUIT", "IST ZERSTOERT", "HA SIDO DESTRUIDO", "E DISTRUTTO"},
    {30, "IS THE WINNER", "A GAGNE", "HAT GEWONNEN", "ES EL GANADOR", "HA VINTO"},
    {31, "Waiting for other players", "Attente des autres joueurs", "Warte auf andere Spieler",
     "Esperando a otros jugadores", "Attesa degli altri giocatori"},
};

std::string hud_file(int language) {
  std::string text;
  for (const hud_line &l : hud_lines) {
    const char *t = language == 0   ? l.eng
                    : language == 1 ? l.fre
                    : language == 2 ? l.ger
                    : language == 3 ? l.spa
                                    : l.ita;
    text += std::to_string(l.id) + " \"" + t + "\"\r\n";
  }
  return text;
}

// ---- sound samples --------------------------------------------------------------------------

// How a sample sounds: a waveform at a pitch for a length, optionally sliding in pitch.
enum wave { SINE, SQUARE, SAW, NOISE };
struct sample_sound {
  const char *name;
  wave shape;
  double hz;      // starting pitch
  double end_hz;  // pitch at the end (the same: steady)
  double seconds;
  bool loop;  // loops keep full level to the end so they repeat without a click
};

// The effect samples (both sets), the engine loops of the three classes, the five horns, the
// horn of the other tanks and the clunk of the snow surface: 53 in all, each at its own pitch.
const sample_sound sounds[] = {
    // normal set
    {"nuskid1", NOISE, 1800, 1800, 0.5, true},
    {"suspdown", SINE, 140, 90, 0.25, false},
    {"fire1", NOISE, 600, 200, 0.3, false},
    {"expldshl", NOISE, 300, 60, 0.7, false},
    {"nuwater1", NOISE, 900, 900, 0.5, true},
    {"strtbeep", SINE, 880, 880, 0.2, false},
    {"gobeep", SINE, 1320, 1320, 0.4, false},
    {"clang3", SQUARE, 1250, 1150, 0.3, false},
    {"shell4-1", SAW, 420, 180, 0.35, false},
    {"homing", SINE, 500, 1500, 0.5, false},
    {"selfx2", SAW, 200, 900, 0.5, false},
    {"shield1", SINE, 330, 330, 0.5, true},
    {"Tankgrnd", SQUARE, 70, 50, 0.3, false},
    {"crash9", NOISE, 450, 150, 0.35, false},
    {"collide", SQUARE, 260, 180, 0.25, false},
    {"crash4", NOISE, 350, 90, 0.5, false},
    {"robcrash", SAW, 160, 80, 0.45, false},
    {"thunder", NOISE, 120, 40, 1.2, false},
    {"clunk7", SQUARE, 110, 90, 0.2, false},
    {"revback", SINE, 1000, 1000, 0.25, false},
    {"rock", SINE, 240, 240, 0.5, true},
    {"pickup10", SINE, 660, 1320, 0.3, false},
    {"splash1", NOISE, 1400, 500, 0.4, false},
    {"turrloop", SAW, 95, 95, 0.5, true},
    // alternative set
    {"humeng", SAW, 150, 150, 0.5, true},
    {"humhorn", SQUARE, 520, 520, 0.5, false},
    {"humskid", NOISE, 2100, 2100, 0.5, true},
    {"humsusp", SINE, 180, 120, 0.25, false},
    {"humfire", NOISE, 700, 250, 0.3, false},
    {"humexpld", NOISE, 250, 50, 0.7, false},
    {"humwat", NOISE, 1100, 1100, 0.5, true},
    {"humcl3", SQUARE, 1400, 1300, 0.3, false},
    {"belch", SAW, 130, 70, 0.4, false},
    {"humhom", SINE, 600, 1800, 0.5, false},
    {"humturbo", SAW, 250, 1100, 0.5, false},
    {"humshgo", SINE, 390, 390, 0.5, true},
    {"humtgrnd", SQUARE, 80, 55, 0.3, false},
    {"humcol2", NOISE, 380, 120, 0.4, false},
    {"humcoll", SQUARE, 300, 200, 0.25, false},
    {"humthun", NOISE, 100, 35, 1.2, false},
    {"humrock", SINE, 280, 280, 0.5, true},
    {"humpick", SINE, 740, 1480, 0.3, false},
    {"humspla", NOISE, 1600, 600, 0.4, false},
    {"humturr", SAW, 110, 110, 0.5, true},
    // engines of the three vehicle classes
    {"enloopb2", SAW, 55, 55, 0.5, true},
    {"enloops2", SAW, 65, 65, 0.5, true},
    {"enloopg3", SAW, 78, 78, 0.5, true},
    // horns of the tank numbers (1-5 and repeating) and of the other tanks
    {"horn1", SQUARE, 392, 392, 0.45, false},
    {"horn2", SQUARE, 440, 440, 0.45, false},
    {"horn3", SQUARE, 494, 494, 0.45, false},
    {"horn4", SQUARE, 523, 523, 0.45, false},
    {"horn5", SQUARE, 587, 587, 0.45, false},
    {"blowhorn", SQUARE, 349, 349, 0.45, false},
};
static_assert(sizeof sounds / sizeof sounds[0] == 53);

constexpr int SAMPLE_RATE = 22050;

// 16-bit mono PCM samples of one sound.
std::vector<int16_t> sound_samples(const sample_sound &s) {
  int count = static_cast<int>(s.seconds * SAMPLE_RATE);
  std::vector<int16_t> out(static_cast<size_t>(count));
  double phase = 0;
  uint32_t noise = 0x12345678u ^ static_cast<uint32_t>(s.hz * 7);
  int16_t held = 0;
  for (int i = 0; i < count; i++) {
    double t = static_cast<double>(i) / count;
    double hz = s.hz + (s.end_hz - s.hz) * t;
    double before = phase;
    phase += hz / SAMPLE_RATE;
    phase -= std::floor(phase);
    double v = 0;
    switch (s.shape) {
      case SINE: v = std::sin(phase * 2 * M_PI); break;
      case SQUARE: v = phase < 0.5 ? 0.6 : -0.6; break;
      case SAW: v = 2 * phase - 1; break;
      case NOISE:
        // Noise held for one period of the pitch, so noises of other pitches sound apart.
        if (phase < before) {
          noise = noise * 1664525u + 1013904223u;
          held = static_cast<int16_t>(static_cast<int32_t>(noise >> 16) - 32768);
        }
        v = held / 32768.0;
        break;
    }
    // Short fade-in; one-shots fade out, loops stay level.
    double env = std::min(1.0, i / 200.0);
    if (!s.loop) env *= 1.0 - t;
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v * env * 20000));
  }
  return out;
}

}  // namespace

std::vector<std::string> sample_game_sound_names() {
  std::vector<std::string> names;
  for (const sample_sound &s : sounds) names.emplace_back(s.name);
  return names;
}

std::string sample_obparams_camera_section() {
  // Chase lag: yaw follows at 120 degrees a second over a scale of 10, pitch at 100 degrees a
  // second; the first-person view drags its pitch and roll a little behind the tank.
  return "# cameras\r\n"
         "class camera (\r\n"
         "  :std_disp 0 2200 -9000\r\n"
         "  :std_view_ang -12\r\n"
         "  :std_disp_far 0 2200 -15000\r\n"
         "  :std_view_ang_far -14\r\n"
         "  :overhead_disp 0 6000 -20000\r\n"
         "  :overhead_view_ang -45\r\n"
         "  :split_screen_disp 0 2200 -14000\r\n"
         "  :split_screen_view_ang -10\r\n"
         "  :split_screen_disp_far 0 2200 -24000\r\n"
         "  :split_scrn_view_ang_far -10\r\n"
         "  :x_rotspeed 100\r\n"
         "  :y_rotspeed 120\r\n"
         "  :scale_yrotspd 10\r\n"
         "  :1stper_stdisp 0 1500 1000\r\n"
         "  :1stpers_xdrag 4 1 7\r\n"
         "  :1stpers_zdrag 4 1 7\r\n"
         ")\r\n";
}

bool sample_write_hud(const std::string &dir) {
  bool ok = true;
  const char *files[5] = {"enghud.txt", "frehud.txt", "gerhud.txt", "spahud.txt", "itahud.txt"};
  for (int i = 0; i < 5; i++) ok &= sample_write_text(dir + "/data/" + files[i], hud_file(i));
  for (const sample_sound &s : sounds)
    ok &= sample_write_file(dir + "/sound/" + s.name + ".WAV",
                            sample_wav_bytes(SAMPLE_RATE, 1, 16, sound_samples(s)));
  return ok;
}
