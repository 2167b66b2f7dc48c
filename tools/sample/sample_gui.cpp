// The sample menu files: the writer of the ".gui" format and the installation's menus, one
// layout for all five languages with the texts of each.
#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/sample/sample_gui_local.h"

// ---- the writer --------------------------------------------------------------------------------
static void put32(sample_bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}
static void put16(sample_bytes &b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

sample_bytes sample_gui_bytes(const sample_gui &g) {
  sample_bytes out;
  put32(out, uint32_t(g.screens.size() * 44));
  put32(out, uint32_t(g.buttons.size() * 64));
  put32(out, uint32_t(g.widgets.size() * 56));
  put32(out, uint32_t(g.pool.size()));
  put32(out, uint32_t(g.texts.size()));
  put32(out, g.fixed_text_base);
  for (const sample_gui_screen &s : g.screens) {
    put32(out, 0);
    put32(out, uint32_t(s.back));
    put32(out, s.two_player);
    put32(out, s.kind);
    put32(out, uint32_t(s.col));
    put32(out, uint32_t(s.row));
    put32(out, s.button_count);
    put32(out, s.first_button);
    put32(out, s.widget_count);
    put32(out, s.first_widget);
    put32(out, s.centre);
  }
  for (const sample_gui_button &b : g.buttons) {
    put32(out, b.kind);
    put32(out, b.caption);
    put32(out, b.line2);
    put32(out, b.line3);
    char course[8] = {};
    memcpy(course, b.course.data(), b.course.size() < 8 ? b.course.size() : 8);
    out.insert(out.end(), course, course + 8);
    put32(out, b.icon);
    put32(out, uint32_t(b.x));
    put32(out, uint32_t(b.y));
    out.push_back(b.enabled);
    out.push_back(b.visible);
    out.push_back(uint8_t(b.link));
    out.push_back(uint8_t(b.tank));
    put16(out, uint16_t(b.condition_arg));
    out.push_back(b.plate);
    out.push_back(b.language);
    put32(out, b.race_start);
    put32(out, uint32_t(b.widget));
    put32(out, b.condition);
    put32(out, b.action);
    put32(out, uint32_t(b.vehicle_class));
  }
  for (const sample_gui_widget &w : g.widgets) {
    put32(out, w.type);
    put32(out, uint32_t(w.x));
    put32(out, uint32_t(w.y));
    put16(out, uint16_t(w.width));
    out.push_back(w.enabled);
    out.push_back(w.visible);
    put32(out, uint32_t(w.min));
    put32(out, uint32_t(w.max));
    put32(out, uint32_t(w.value));
    put32(out, uint32_t(w.position));
    put32(out, uint32_t(w.slot));
    put32(out, w.condition);
    put32(out, w.calibration);
    put32(out, w.source);
    put32(out, uint32_t(w.setting));
    put32(out, w.label);
  }
  out.insert(out.end(), g.pool.begin(), g.pool.end());
  for (const auto &t : g.texts) out.insert(out.end(), t.begin(), t.end());
  return out;
}

std::array<char, 80> sample_gui_text(const std::vector<std::string> &lines) {
  std::array<char, 80> t{};
  size_t at = 0;
  for (const std::string &l : lines) {
    // Every string ends inside the record: the last byte stays 0.
    const size_t n = l.size() < 79 - at ? l.size() : 79 - at;
    memcpy(t.data() + at, l.data(), n);
    at += n + 1;
    if (at >= 79) break;
  }
  return t;
}

// ---- the installation's menus -----------------------------------------------------------------
namespace {

enum Screen {
  S_MAIN,
  S_QUIT,
  S_SINGLE_CLASS,
  S_TANK_B,
  S_TANK_S,
  S_TANK_G,
  S_COURSE_B,
  S_COURSE_S,
  S_COURSE_G,
  S_CHAMP_CLASS,
  S_CTANK_B,
  S_CTANK_S,
  S_CTANK_G,
  S_GRID_B,
  S_GRID_S,
  S_GRID_G,
  S_BEST,
  S_TWO,
  S_PICK_RACE,
  S_PICK_BATTLE,
  S_OPTIONS,
  S_KEYS1,
  S_KEYS2,
  S_JOY,
  S_SOUND,
  S_GAME,
  S_SCREENPOS,
  S_PAPER,
  S_MUSIC,
  S_MUSIC2,
  S_LOADSAVE,
  S_AWARDS,
  S_LANGUAGE,
  S_CREDITS,
  S_CONNECT,
  S_NETWORK,
  S_SESSIONS,
  S_JOIN_ROOM,
  S_HOST,
  S_OTHER_ROOM,
  S_HOST_ROOM,
  S_SERIAL,
  S_MODEM,
  S_LOBBY_HOST,
  S_LOBBY,
  S_COUNT
};

// The championship orders of the classes (course indexes) and the course names by index.
const int orders[3][6] = {{0, 1, 2, 4, -1, -1}, {3, 2, 6, 1, 5, -1}, {6, 3, 4, 0, 5, 7}};
const char *const courses[8] = {"england", "mexico", "swamp", "east", "theme", "bio", "monaco", "circuit"};

// A caption in the five languages: lines separated by '|'.
struct Cap {
  const char *text[5];
};

// The course names as item captions: the names of the course texts, on two lines where one
// would be wider than a bubble.
const Cap course_captions[8] = {
    {{"England", "Angleterre", "England", "Inglaterra", "Inghilterra"}},
    {{"Mexico", "Mexique", "Mexiko", "M\xE9xico", "Messico"}},
    {{"Swamp", "Marais", "Sumpf", "Pantano", "Palude"}},
    {{"Far East", "Extr\xEAme-|Orient", "Fernost", "Lejano|Oriente", "Estremo|Oriente"}},
    {{"Theme Park", "Parc", "Freizeitpark", "Parque", "Luna Park"}},
    {{"Bio Dome", "", "", "", ""}},
    {{"Monaco", "", "", "M\xF3naco", ""}},
    {{"Circuit", "", "Rennstrecke", "Circuito", "Circuito"}}};

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t bar = s.find('|', from);
    out.push_back(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return out;
    from = bar + 1;
  }
}

struct Builder {
  sample_gui g;
  int lang;
  int next_text = SAMPLE_GUI_CAPTIONS;
  std::map<std::string, int> numbers;  // captions by their English text
  std::map<std::string, uint32_t> icons;
  int current = -1;

  explicit Builder(int language) : lang(language) {
    g.texts.assign(SAMPLE_GUI_TEXTS, std::array<char, 80>{});
    g.fixed_text_base = SAMPLE_GUI_BASE;
    size_t n;
    const sample_gui_tr *t = sample_gui_fixed_texts(&n);
    for (size_t i = 0; i < n; i++)
      g.texts[size_t(t[i].number - 1)] = sample_gui_text(split(sample_gui_pick(t[i], lang)));
    t = sample_gui_base_texts(&n);
    for (size_t i = 0; i < n; i++)
      g.texts[size_t(SAMPLE_GUI_BASE + t[i].number - 1)] =
          sample_gui_text(split(sample_gui_pick(t[i], lang)));
  }

  // A caption's text number, and the offsets of its second and third line.
  void caption(sample_gui_button &b, const Cap &c) {
    const char *chosen = c.text[lang - 1] && c.text[lang - 1][0] ? c.text[lang - 1] : c.text[0];
    const std::vector<std::string> lines = split(chosen);
    auto found = numbers.find(c.text[0]);
    int n;
    if (found != numbers.end()) {
      n = found->second;
    } else {
      // The captions fill the numbers from SAMPLE_GUI_CAPTIONS to the end of the table.
      if (next_text > SAMPLE_GUI_TEXTS) abort();
      n = next_text++;
      numbers[c.text[0]] = n;
      g.texts[size_t(n - 1)] = sample_gui_text(lines);
    }
    b.caption = uint32_t(n);
    b.line2 = lines.size() > 1 ? uint32_t(lines[0].size() + 1) : 0;
    b.line3 = lines.size() > 2 ? uint32_t(lines[0].size() + lines[1].size() + 2) : 0;
  }
  // An existing text as a one-line caption.
  void caption_text(sample_gui_button &b, int number) { b.caption = uint32_t(number), b.line2 = b.line3 = 0; }

  uint32_t icon(const std::string &name) {
    auto found = icons.find(name);
    if (found != icons.end()) return found->second;
    const uint32_t at = uint32_t(g.pool.size() + 1);
    g.pool += name;
    g.pool.push_back('\0');
    icons[name] = at;
    return at;
  }

  void screen(int index, uint32_t kind, int col, int row, int back, uint32_t two_player = 0) {
    (void)index;
    sample_gui_screen s;
    s.kind = kind, s.col = col, s.row = row, s.back = back, s.two_player = two_player;
    s.first_button = uint32_t(g.buttons.size());
    s.first_widget = uint32_t(g.widgets.size());
    g.screens.push_back(s);
    current = int(g.screens.size()) - 1;
  }
  sample_gui_button &item(int x, int y, const Cap *c = nullptr) {
    sample_gui_button b;
    b.x = x, b.y = y;
    if (c) caption(b, *c);
    g.buttons.push_back(b);
    g.screens[size_t(current)].button_count++;
    return g.buttons.back();
  }
  sample_gui_button &item(int x, int y, const Cap &c) { return item(x, y, &c); }
  // A text of its own for a caption (labels use them too).
  uint32_t text_number(const Cap &c) {
    sample_gui_button b;
    caption(b, c);
    return b.caption;
  }
  sample_gui_button &link(int x, int y, const Cap &c, int to) {
    sample_gui_button &b = item(x, y, &c);
    b.kind = 1;
    b.link = int8_t(to);
    return b;
  }
  // A widget of the current screen; its index among the screen's widgets.
  int widget(const sample_gui_widget &w) {
    g.widgets.push_back(w);
    return int(g.screens[size_t(current)].widget_count++);
  }
  // A flat-plate item with a widget beside it (its centre dx to the right of the item's).
  sample_gui_button &setting(int x, int y, const Cap &c, sample_gui_widget w, int dx = 150) {
    w.x = x + dx, w.y = y;
    const int index = widget(w);
    sample_gui_button &b = item(x, y, &c);
    b.plate = 1;
    b.widget = index;
    return b;
  }
};

sample_gui_widget toggle(uint32_t source, uint32_t condition = 0, int32_t setting = 0) {
  sample_gui_widget w;
  w.type = 4, w.source = source, w.condition = condition, w.setting = setting;
  return w;
}

sample_gui_widget list_box(uint32_t source, int lines, uint32_t condition = 0) {
  sample_gui_widget w;
  w.type = 9, w.source = source, w.width = int16_t(lines), w.condition = condition;
  return w;
}

sample_gui_widget text_field(uint32_t source, int width, uint32_t condition = 0) {
  sample_gui_widget w;
  w.type = 8, w.source = source, w.width = int16_t(width), w.condition = condition;
  return w;
}

void class_screen(Builder &b, int index, int col, int row, const int tanks[3]) {
  static const Cap names[3] = {{{"BRONZE", "BRONZE", "BRONZE", "BRONCE", "BRONZO"}},
                               {{"SILVER", "ARGENT", "SILBER", "PLATA", "ARGENTO"}},
                               {{"GOLD", "OR", "GOLD", "ORO", "ORO"}}};
  b.screen(index, 0, col, row, S_MAIN);
  for (int c = 0; c < 3; c++) {
    sample_gui_button &i = b.link(-200 + 200 * c, 0, names[c], tanks[c]);
    i.vehicle_class = c;
    i.icon = b.icon("hoop");
    if (c == 1) i.condition = 35;
    if (c == 2) i.condition = 36;
  }
}

void tank_screen(Builder &b, int index, int col, int row, int back, int cls, int to) {
  b.screen(index, 0, col, row, back);
  for (int t = 0; t < 5; t++) {
    sample_gui_button &i = b.item(-190 + 105 * t, 120);
    i.kind = 1, i.link = int8_t(to);
    i.tank = int8_t(5 * cls + t + 1);
  }
}

// Two rows of three rounds or courses, high enough that a question over an item of the
// second row stays clear of the first, with the course panel below them. The panel's picture
// leaves its top rows clear (the course pictures do), so that it stands below the second row and
// below the championship marker's way along it.
int course_x(int k) { return -200 + 200 * (k % 3); }
int course_y(int k) { return k < 3 ? -115 : 20; }

void course_screen(Builder &b, int index, int col, int row, int back, int cls) {
  b.screen(index, 0, col, row, back);
  sample_gui_widget panel;
  panel.type = 7, panel.x = 0, panel.y = 140;
  b.widget(panel);
  // Bubbles, so that a course still locked in this class shows as a grey bubble.
  for (int k = 0; k < 6 && orders[cls][k] >= 0; k++) {
    const int c = orders[cls][k];
    sample_gui_button &i = b.item(course_x(k), course_y(k), course_captions[c]);
    i.course = courses[c];
    i.race_start = 2;
  }
}

// The grid's rows stand further apart than the course screen's: the marker rests in the gap
// below its round (its tank 63 to 72 pixels below the round's middle) with room to spare
// before the next row's bubbles, and under the second row above the course panel's picture;
// the question over a first-row round stays below the top bar. The columns stand wider, so
// that the marker under the last round rests right of the panel's titles.
int round_x(int k) { return -212 + 212 * (k % 3); }
int round_y(int k) { return k < 3 ? -126 : 20; }

void grid_screen(Builder &b, int index, int col, int row, int back, int cls) {
  b.screen(index, 4, col, row, back);
  // The panel stands left of where the marker rests under the last round, so that its titles
  // stay clear of it, with its picture 16 pixels in from the screen's left side.
  sample_gui_widget panel;
  panel.type = 7, panel.x = -64, panel.y = 140;
  b.widget(panel);
  // Two rows of three rounds: the marker runs along a row and wraps to the next.
  for (int k = 0; k < 6 && orders[cls][k] >= 0; k++) {
    const int c = orders[cls][k];
    sample_gui_button &i = b.item(round_x(k), round_y(k), course_captions[c]);
    i.course = courses[c];
    i.race_start = 1;
  }
}

void pick_screen(Builder &b, int index, int col, int row, uint32_t race_start) {
  b.screen(index, 0, col, row, S_TWO, 1);
  for (int t = 0; t < 5; t++) {
    sample_gui_button &i = b.item(-256 + 128 * t, 120);
    i.tank = int8_t(t + 1);
    i.race_start = race_start;
  }
}

void keys_screen(Builder &b, int index, int col, int player) {
  static const Cap names[11] = {
      {{"STEER LEFT", "GAUCHE", "LINKS", "IZQUIERDA", "SINISTRA"}},
      {{"STEER RIGHT", "DROITE", "RECHTS", "DERECHA", "DESTRA"}},
      {{"THROTTLE", "ACC\xC9L\xC9RER", "GAS", "ACELERAR", "ACCELERA"}},
      {{"BRAKE", "FREIN", "BREMSE", "FRENO", "FRENO"}},
      {{"FIRE", "TIR", "FEUER", "DISPARO", "FUOCO"}},
      {{"HORN", "KLAXON", "HUPE", "CLAXON", "CLACSON"}},
      {{"TURRET LEFT", "TOURELLE G.", "TURM LINKS", "TORRETA IZQ.", "TORRETTA SX"}},
      {{"TURRET RIGHT", "TOURELLE D.", "TURM RECHTS", "TORRETA DER.", "TORRETTA DX"}},
      {{"LOOK BACK", "VUE ARRI\xC8RE",
        "R\xDC"
        "CKBLICK",
        "MIRAR ATR\xC1S", "GUARDA|DIETRO"}},
      {{"CAMERA VIEW", "VUE CAM\xC9RA", "KAMERASICHT", "VISTA|C\xC1MARA", "VISTA|CAMERA"}},
      {{"HANDBRAKE", "FREIN \xC0 MAIN", "HANDBREMSE", "FRENO MANO", "FRENO|A MANO"}}};
  // Look-back is held; the camera view key steps the chase camera near, far and first person.
  static const int slots[11] = {1, 2, 5, 6, 12, 9, 10, 11, 13, 14, 15};
  static const Cap titles[2] = {
      {{"PLAYER 1 KEYS", "TOUCHES JOUEUR 1", "TASTEN SPIELER 1", "TECLAS JUGADOR 1", "TASTI GIOCATORE 1"}},
      {{"PLAYER 2 KEYS", "TOUCHES JOUEUR 2", "TASTEN SPIELER 2", "TECLAS JUGADOR 2", "TASTI GIOCATORE 2"}}};
  b.screen(index, 0, col, -1, S_OPTIONS);
  for (int k = 0; k < 11; k++) {
    sample_gui_widget w;
    w.type = 5, w.slot = slots[k], w.setting = player;
    b.setting(k < 6 ? -250 : 60, -150 + 60 * (k % 6), names[k], w);
  }
  // The title, after the bindings (the reset key and the hint look at the first widget), in the
  // place left free beside the last binding of the left column.
  sample_gui_widget title;
  title.type = 6, title.x = 135, title.y = 150;
  title.label = b.text_number(titles[player]);
  b.widget(title);
}

}  // namespace

sample_gui sample_gui_menus(int language) {
  Builder b(language < 1 || language > 5 ? 1 : language);
  // Main menu.
  b.screen(S_MAIN, 0, 0, 0, S_MAIN);
  b.link(-240, -80, {{"SINGLE|RACE", "COURSE|SIMPLE", "EINZEL-|RENNEN", "CARRERA|SIMPLE", "GARA|SINGOLA"}},
         S_SINGLE_CLASS);
  b.link(-80, -80, {{"CHAMPION-|SHIP", "CHAMPION-|NAT", "MEISTER-|SCHAFT", "CAMPEO-|NATO", "CAMPIO-|NATO"}},
         S_CHAMP_CLASS);
  b.link(80, -80, {{"TWO|PLAYERS", "DEUX|JOUEURS", "ZWEI|SPIELER", "DOS|JUGADORES", "DUE|GIOCATORI"}}, S_TWO);
  b.link(240, -80, {{"BEST|TIMES", "MEILLEURS|TEMPS", "BESTZEITEN", "MEJORES|TIEMPOS", "TEMPI|MIGLIORI"}},
         S_BEST);
  b.link(-240, 90, {{"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI"}}, S_OPTIONS);
  b.link(-80, 90, {{"NETWORK", "R\xC9SEAU", "NETZWERK", "RED", "RETE"}}, S_CONNECT);
  b.link(80, 90,
         {{"CREDITS",
           "CR\xC9"
           "DITS",
           "MITWIR-|KENDE",
           "CR\xC9"
           "DITOS",
           "RICONO-|SCIMENTI"}},
         S_CREDITS);
  b.item(240, 90, Cap{{"QUIT", "QUITTER", "BEENDEN", "SALIR", "ESCI"}}).action = 4;
  // The quit question (drawn in place of the current screen; 0 quits, 1 stays).
  b.screen(S_QUIT, 23, 9, 9, S_MAIN);
  b.item(-80, 40, Cap{{"QUIT", "QUITTER", "BEENDEN", "SALIR", "ESCI"}}).action = 19;
  b.item(80, 40, Cap{{"STAY", "RESTER", "BLEIBEN", "SEGUIR", "RESTA"}});
  {
    sample_gui_widget question;
    question.type = 6, question.x = 0, question.y = -60, question.label = 27;
    b.widget(question);
  }
  // Single race: class, tank, course.
  const int single_tanks[3] = {S_TANK_B, S_TANK_S, S_TANK_G};
  class_screen(b, S_SINGLE_CLASS, 1, 0, single_tanks);
  tank_screen(b, S_TANK_B, 2, 0, S_SINGLE_CLASS, 0, S_COURSE_B);
  tank_screen(b, S_TANK_S, 2, 1, S_SINGLE_CLASS, 1, S_COURSE_S);
  tank_screen(b, S_TANK_G, 2, 2, S_SINGLE_CLASS, 2, S_COURSE_G);
  course_screen(b, S_COURSE_B, 3, 0, S_TANK_B, 0);
  course_screen(b, S_COURSE_S, 3, 1, S_TANK_S, 1);
  course_screen(b, S_COURSE_G, 3, 2, S_TANK_G, 2);
  // Championship: class, tank, grid.
  const int champ_tanks[3] = {S_CTANK_B, S_CTANK_S, S_CTANK_G};
  class_screen(b, S_CHAMP_CLASS, 0, 1, champ_tanks);
  tank_screen(b, S_CTANK_B, 1, 1, S_CHAMP_CLASS, 0, S_GRID_B);
  tank_screen(b, S_CTANK_S, 1, 2, S_CHAMP_CLASS, 1, S_GRID_S);
  tank_screen(b, S_CTANK_G, 1, 3, S_CHAMP_CLASS, 2, S_GRID_G);
  grid_screen(b, S_GRID_B, 0, 2, S_CTANK_B, 0);
  grid_screen(b, S_GRID_S, 0, 3, S_CTANK_S, 1);
  grid_screen(b, S_GRID_G, 0, 4, S_CTANK_G, 2);
  b.screen(S_BEST, 1, -1, 0, S_MAIN);
  // Two players: the mode (with its course), then both pick a tank.
  b.screen(S_TWO, 0, -1, 1, S_MAIN);
  {
    sample_gui_button &r = b.link(
        -120, 0, {{"SPLIT|RACE", "COURSE|\xC0 DEUX", "GETEILTES|RENNEN", "CARRERA|DIVIDIDA", "GARA|DIVISA"}},
        S_PICK_RACE);
    r.action = 18, r.course = "england", r.vehicle_class = 0;
    sample_gui_button &a = b.link(
        120, 0,
        {{"SPLIT|BATTLE", "BATAILLE|\xC0 DEUX", "GETEILTER|KAMPF", "BATALLA|DIVIDIDA", "BATTAGLIA|DIVISA"}},
        S_PICK_BATTLE);
    a.action = 17, a.course = "bm1", a.vehicle_class = 0;
  }
  pick_screen(b, S_PICK_RACE, -2, 1, 4);
  pick_screen(b, S_PICK_BATTLE, -2, 2, 3);
  // Options.
  b.screen(S_OPTIONS, 0, 0, -1, S_MAIN);
  {
    const Cap names[12] = {{{"KEYS P1", "TOUCHES J1", "TASTEN S1", "TECLAS J1", "TASTI G1"}},
                           {{"KEYS P2", "TOUCHES J2", "TASTEN S2", "TECLAS J2", "TASTI G2"}},
                           {{"JOYSTICK", "MANETTE", "JOYSTICK", "JOYSTICK", "JOYSTICK"}},
                           {{"SOUND", "SON", "TON", "SONIDO", "SUONO"}},
                           {{"GAME", "JEU", "SPIEL", "JUEGO", "GIOCO"}},
                           {{"SCREEN",
                             "\xC9"
                             "CRAN",
                             "BILDSCHIRM", "PANTALLA", "SCHERMO"}},
                           {{"PAPER", "PAPIER", "PAPIER", "PAPEL", "CARTA"}},
                           {{"MUSIC", "MUSIQUE", "MUSIK", "M\xDASICA", "MUSICA"}},
                           {{"CD TRACKS", "PISTES CD", "CD-TITEL", "PISTAS CD", "TRACCE CD"}},
                           {{"LOAD/SAVE", "CHARGER", "LADEN", "CARGAR", "CARICA"}},
                           {{"AWARDS",
                             "TROPH\xC9"
                             "ES",
                             "PREISE", "PREMIOS", "PREMI"}},
                           {{"LANGUAGE", "LANGUE", "SPRACHE", "IDIOMA", "LINGUA"}}};
    const int to[12] = {S_KEYS1, S_KEYS2, S_JOY,    S_SOUND,    S_GAME,   S_SCREENPOS,
                        S_PAPER, S_MUSIC, S_MUSIC2, S_LOADSAVE, S_AWARDS, S_LANGUAGE};
    for (int k = 0; k < 12; k++) b.link(-200 + 200 * (k % 3), -135 + 90 * (k / 3), names[k], to[k]).plate = 1;
  }
  keys_screen(b, S_KEYS1, 1, 0);
  keys_screen(b, S_KEYS2, 2, 1);
  // Joystick.
  b.screen(S_JOY, 0, -1, -1, S_OPTIONS);
  {
    b.setting(-250, -150, {{"JOYSTICK", "MANETTE", "JOYSTICK", "JOYSTICK", "JOYSTICK"}}, toggle(22));
    b.setting(-250, -80,
              {{"PEDAL AXIS",
                "AXE P\xC9"
                "DALES",
                "PEDALACHSE", "EJE PEDALES", "ASSE PEDALI"}},
              toggle(23, 37));
    b.setting(-250, -10, {{"STEERING", "DIRECTION", "LENKUNG", "DIRECCI\xD3N", "STERZO"}},
              list_box(24, 3, 37));
    b.setting(-250, 80, {{"SECOND AXIS", "AXE 2", "ACHSE 2", "EJE 2", "ASSE 2"}}, list_box(25, 3, 37));
    sample_gui_widget fire;
    fire.type = 10, fire.slot = 12, fire.condition = 37;
    b.setting(60, -150, {{"FIRE BUTTON", "BOUTON TIR", "FEUERKNOPF", "BOT\xD3N|DISPARO", "TASTO FUOCO"}},
              fire);
    sample_gui_widget select;
    select.type = 10, select.slot = 21, select.condition = 37;
    b.setting(60, -80,
              {{"MENU BUTTON", "BOUTON MENU",
                "MEN\xDC"
                "KNOPF",
                "BOT\xD3N MEN\xDA", "TASTO MENU"}},
              select);
    b.setting(60, -10, {{"FEEDBACK", "RETOUR|DE FORCE", "FORCE FEEDB.", "VIBRACI\xD3N", "VIBRAZIONE"}},
              toggle(28, 40));
    b.setting(60, 60, {{"DEVICE MODE", "MODE", "MODUS", "MODO", "MODALIT\xC0"}}, toggle(2, 3, 0));
    b.setting(60, 130, {{"DEVICE|OPTION", "OPTION", "OPTION", "OPCI\xD3N", "OPZIONE"}}, toggle(1, 14, 0));
    sample_gui_widget pedals;
    pedals.type = 6, pedals.condition = 12, pedals.x = -100, pedals.y = 170;
    pedals.label = b.text_number({{"PEDALS IN USE",
                                   "P\xC9"
                                   "DALES ACTIVES",
                                   "PEDALE AKTIV", "PEDALES ACTIVOS", "PEDALI ATTIVI"}});
    b.widget(pedals);
    sample_gui_button &second = b.item(-250, 170, Cap{{"JOYSTICK 2", "", "", "", ""}});
    second.plate = 1, second.condition = 2, second.condition_arg = 1;
    sample_gui_button &never =
        b.item(250, 170, Cap{{"CALIBRATE", "CALIBRER", "KALIBRIEREN", "CALIBRAR", "CALIBRA"}});
    never.plate = 1, never.condition = 1;
  }
  // Sound.
  b.screen(S_SOUND, 0, -2, -1, S_OPTIONS);
  {
    sample_gui_widget fx;
    fx.type = 1, fx.source = 4, fx.min = 0, fx.max = 0xFFFF, fx.width = 120;
    b.setting(-200, -100, {{"EFFECTS", "EFFETS", "EFFEKTE", "EFECTOS", "EFFETTI"}}, fx);
    sample_gui_widget music = fx;
    music.source = 5;
    b.setting(-200, -20, {{"MUSIC", "MUSIQUE", "MUSIK", "M\xDASICA", "MUSICA"}}, music);
    b.setting(-200, 60, {{"MIXER", "MIXAGE", "MISCHER", "MEZCLADOR", "MIXER"}}, toggle(21));
  }
  // Game options.
  b.screen(S_GAME, 0, 0, -2, S_OPTIONS);
  {
    const Cap names[7] = {
        {{"TWO STICKS", "DEUX|MANCHES", "ZWEI HEBEL", "DOS|PALANCAS", "DUE LEVE"}},
        {{"ENGINE HUM", "MOTEUR", "MOTOR-|BRUMMEN", "MOTOR", "MOTORE"}},
        {{"TOP VIEW", "VUE DU HAUT", "DRAUFSICHT", "VISTA A\xC9REA", "VISTA ALTO"}},
        {{"NEW SOUNDS", "AUTRES SONS", "ANDERE T\xD6NE", "OTROS|SONIDOS", "ALTRI SUONI"}},
        {{"BOOST", "TURBO", "SCHUB", "TURBO", "TURBO"}},
        {{"WOBBLE", "ROULIS", "WACKELN", "BALANCEO", "ONDEGGIO"}},
        {{"LOW GRAVITY", "APESANTEUR", "MOND-|SCHWERE", "BAJA|GRAVEDAD", "BASSA|GRAVIT\xC0"}}};
    const uint32_t sources[7] = {6, 7, 8, 9, 10, 26, 27};
    for (int k = 0; k < 7; k++)
      b.setting(k < 4 ? -250 : 60, -120 + 75 * (k % 4), names[k], toggle(sources[k]));
  }
  b.screen(S_SCREENPOS, 2, 1, -2, S_OPTIONS);
  b.screen(S_PAPER, 7, 2, -2, S_OPTIONS);
  b.screen(S_MUSIC, 8, -1, -2, S_OPTIONS);
  b.screen(S_MUSIC2, 9, -2, -2, S_OPTIONS);
  // Load and save.
  b.screen(S_LOADSAVE, 0, 3, -1, S_OPTIONS);
  b.item(-240, 0, Cap{{"LOAD", "CHARGER", "LADEN", "CARGAR", "CARICA"}}).action = 1;
  b.item(-80, 0, Cap{{"SAVE", "SAUVER", "SPEICHERN", "GUARDAR", "SALVA"}}).action = 2;
  b.item(80, 0, Cap{{"SAVE NOW", "SAUVER VITE", "SOFORT", "GUARDAR YA", "SALVA ORA"}}).action = 22;
  b.item(240, 0,
         Cap{{"BACK", "RETOUR",
              "ZUR\xDC"
              "CK",
              "VOLVER", "INDIETRO"}})
      .action = 3;
  // Awards: one plate per award, the medal movies once the championships are won.
  b.screen(S_AWARDS, 0, 3, -2, S_OPTIONS);
  {
    struct Award {
      uint32_t condition, action;
      Cap name;
    };
    const Award awards[] = {
        {15,
         0,
         {{"TROPHIES",
           "TROPH\xC9"
           "ES",
           "POKALE", "TROFEOS", "TROFEI"}}},
        {16, 0, {{"EARLY BIRD", "", "", "", ""}}},
        {17, 0, {{"STREAKS", "S\xC9RIES", "SERIEN", "RACHAS", "SERIE"}}},
        {18, 0, {{"GOLD SHIELD", "BOUCLIER OR", "GOLDSCHILD", "ESCUDO ORO", "SCUDO ORO"}}},
        {19, 0, {{"AWARD 8", "", "", "", ""}}},
        {20, 0, {{"AWARD 0", "", "", "", ""}}},
        {21, 0, {{"AWARD 1", "", "", "", ""}}},
        {22, 0, {{"AWARD 2", "", "", "", ""}}},
        {23, 0, {{"AWARD 3", "", "", "", ""}}},
        {24, 0, {{"GOLD FLAME", "FLAMME OR", "GOLDFLAMME", "LLAMA ORO", "FIAMMA ORO"}}},
        {25, 0, {{"GOLD STREAK", "", "", "", ""}}},
        {26, 0, {{"GOLD CROWN", "COURONNE OR", "GOLDKRONE", "CORONA ORO", "CORONA ORO"}}},
        {27,
         7,
         {{"BRONZE|MOVIE", "FILM|BRONZE", "BRONZE-|FILM",
           "V\xCD"
           "DEO|BRONCE",
           "FILMATO|BRONZO"}}},
        {28,
         8,
         {{"SILVER|MOVIE", "FILM|ARGENT", "SILBER-|FILM",
           "V\xCD"
           "DEO|PLATA",
           "FILMATO|ARGENTO"}}},
        {29,
         9,
         {{"GOLD|MOVIE", "FILM|OR", "GOLD-|FILM",
           "V\xCD"
           "DEO|ORO",
           "FILMATO|ORO"}}},
        {38, 0, {{"BRONZE|BADGE", "INSIGNE|BRONZE", "BRONZE", "INSIGNIA", "BRONZO"}}},
        {39, 0, {{"SILVER|BADGE", "INSIGNE|ARGENT", "SILBER", "INSIGNIA", "ARGENTO"}}},
    };
    int k = 0;
    for (const Award &a : awards) {
      sample_gui_button &i = b.item(-240 + 160 * (k % 4), -160 + 70 * (k / 4), &a.name);
      i.plate = 1, i.condition = a.condition, i.action = a.action;
      k++;
    }
  }
  // Language.
  // Each language in its own place, on a flat plate of its own (wider than the tank screens'
  // rings, so that every name stays on a face); the file's own language comes first, so that
  // the screen opens on it and a player who waits there keeps it.
  b.screen(S_LANGUAGE, 6, 4, -1, S_OPTIONS);
  {
    const char *names[5] = {"ENGLISH", "FRAN\307AIS", "DEUTSCH", "ESPA\xD1OL", "ITALIANO"};
    const int x[5] = {-200, 0, 200, -100, 100}, y[5] = {-50, -50, -50, 60, 60};
    Cap caps[5];
    for (int l = 0; l < 5; l++) {
      caps[l] = Cap{{names[l], "", "", "", ""}};
      b.text_number(caps[l]);  // the same text numbers in every file
    }
    for (int k = 0; k < 5; k++) {
      const int l = k == 0 ? b.lang - 1 : (k <= b.lang - 1 ? k - 1 : k);
      sample_gui_button &i = b.item(x[l], y[l], caps[l]);
      i.language = uint8_t(l + 1);
      i.plate = 1;
    }
  }
  b.screen(S_CREDITS, 10, 4, 0, S_MAIN);
  // Network.
  b.screen(S_CONNECT, 11, 5, 0, S_MAIN);
  b.screen(S_NETWORK, 12, 6, 0, S_CONNECT);
  b.setting(-250, -140, {{"NAME", "NOM", "NAME", "NOMBRE", "NOME"}}, text_field(13, 120));
  b.link(-160, 60,
         {{"HOST",
           "CR\xC9"
           "ER",
           "ERSTELLEN", "CREAR", "OSPITA"}},
         S_HOST);
  b.link(160, 60, {{"JOIN", "REJOINDRE", "BEITRETEN", "UNIRSE", "UNISCITI"}}, S_SESSIONS);
  b.screen(S_SESSIONS, 13, 7, 0, S_NETWORK);
  b.setting(-250, -140, {{"GAMES", "PARTIES", "SPIELE", "PARTIDAS", "PARTITE"}}, list_box(12, 5));
  b.setting(-250, 20, {{"ADDRESS", "ADRESSE", "ADRESSE", "DIRECCI\xD3N", "INDIRIZZO"}},
            text_field(11, 120, 32));
  // The connections, then a little lower (so that down reaches them) REFRESH and JOIN.
  b.item(-250, 115, Cap{{"TCP/IP", "", "", "", ""}}).condition = 30;
  b.item(-90, 115,
         Cap{{"PHONE", "T\xC9L\xC9PHONE", "TELEFON",
              "TEL\xC9"
              "FONO",
              "TELEFONO"}})
      .condition = 31;
  b.item(90, 145, Cap{{"REFRESH", "ACTUALISER", "AKTUALI-|SIEREN", "ACTUALIZAR", "AGGIORNA"}}).action = 25;
  {
    sample_gui_button &j =
        b.link(250, 145, {{"JOIN", "REJOINDRE", "BEITRETEN", "UNIRSE", "UNISCITI"}}, S_JOIN_ROOM);
    j.action = 16, j.condition = 34;
  }
  // A room: the tanks in a row under the statistics panel, their names above the game's line.
  b.screen(S_JOIN_ROOM, 14, 8, 0, S_SESSIONS);
  for (int t = 0; t < 5; t++) b.item(-260 + 100 * t, 90).tank = int8_t(t + 1);
  b.screen(S_HOST, 18, 6, 1, S_NETWORK);
  b.setting(-250, -140, {{"GAME NAME", "NOM PARTIE", "SPIELNAME", "NOMBRE", "NOME PARTITA"}},
            text_field(14, 120));
  // The mode with its course and class, packed into the session when hosting starts: a battle
  // on the arena, a race on england. Each links back to this screen, so that choosing it asks
  // the session's option (whether a tank without a power-up fires shells) and the host stays
  // here to choose how it plays and to start hosting.
  {
    sample_gui_button &a =
        b.link(-240, -20, {{"BATTLE", "BATAILLE", "KAMPF", "BATALLA", "BATTAGLIA"}}, S_HOST);
    a.action = 13, a.course = "bm1", a.vehicle_class = 0;
    sample_gui_button &r = b.link(-80, -20, {{"RACE", "COURSE", "RENNEN", "CARRERA", "GARA"}}, S_HOST);
    r.action = 14, r.course = "england", r.vehicle_class = 0;
  }
  b.item(80, -20, Cap{{"SERVER|ONLY", "SERVEUR|SEUL", "NUR|SERVER", "SOLO|SERVIDOR", "SOLO|SERVER"}}).action =
      11;
  b.item(240, -20, Cap{{"PLAY TOO", "JOUER AUSSI", "MITSPIELEN", "JUGAR", "GIOCA"}}).action = 12;
  b.link(-240, 140,
         {{"START|HOSTING", "OUVRIR",
           "ER\xD6"
           "FFNEN",
           "ABRIR", "APRI"}},
         S_OTHER_ROOM)
      .action = 15;
  // (START HOSTING stands left of the host's name and addresses, which are drawn from the
  // middle of the screen to its right.)
  b.screen(S_OTHER_ROOM, 14, 7, 1, S_HOST);
  for (int t = 0; t < 5; t++) {
    sample_gui_button &i = b.item(-260 + 100 * t, 90);
    i.tank = int8_t(t + 1), i.condition = 33;
  }
  {
    // After the last tank in its row, within reach of the left and right keys (the only moves of
    // a room), under the statistics panel. Its grey plate, while it waits for a second player,
    // keeps the rings' gap from the last tank's ring and stays clear of the screen's edge.
    sample_gui_button &s = b.item(250, 90, Cap{{"START", "D\xC9PART", "START", "SALIDA", "VIA"}});
    s.race_start = 9, s.condition = 41;
  }
  b.screen(S_HOST_ROOM, 19, 8, 1, S_HOST);
  // The chat line's field starts right of its plate.
  b.setting(-250, 170, {{"CHAT", "DISCUTER", "CHAT", "CHAT", "CHAT"}}, text_field(15, 300), 235);
  b.item(200, -130, Cap{{"START", "D\xC9PART", "START", "SALIDA", "VIA"}}).race_start = 9;
  b.screen(S_SERIAL, 16, 5, 1, S_CONNECT);
  {
    const Cap names[5] = {{{"PORT", "", "", "PUERTO", "PORTA"}},
                          {{"SPEED", "VITESSE", "TEMPO", "VELOCIDAD", "VELOCIT\xC0"}},
                          {{"STOP BITS", "", "STOPPBITS", "BITS PARADA", "BIT STOP"}},
                          {{"PARITY", "PARIT\xC9", "PARIT\xC4T", "PARIDAD", "PARIT\xC0"}},
                          {{"FLOW", "FLUX", "FLUSS", "FLUJO", "FLUSSO"}}};
    for (int k = 0; k < 5; k++) b.setting(-250, -150 + 70 * k, names[k], list_box(uint32_t(16 + k), 1));
    b.link(250, 150, {{"GO ON", "SUITE", "WEITER", "SEGUIR", "AVANTI"}}, S_NETWORK).plate = 1;
  }
  b.screen(S_MODEM, 17, 5, 2, S_CONNECT);
  b.screen(S_LOBBY_HOST, 20, 6, 2, S_MAIN);
  b.item(0, 0, Cap{{"START", "D\xC9PART", "START", "SALIDA", "VIA"}}).race_start = 9;
  b.screen(S_LOBBY, 21, 7, 2, S_MAIN);
  b.item(0, 100, Cap{{"LEAVE", "QUITTER", "VERLASSEN", "SALIR", "ESCI"}}).action = 20;
  return b.g;
}
