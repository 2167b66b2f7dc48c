// Writers of the game's file formats and of the sample installation. mksample calls
// sample_write_installation; tests call the single writers to make small fixtures.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using sample_bytes = std::vector<uint8_t>;

// Writes bytes to a file, creating its folders; false on failure. Inside the folder of an
// installation being written (below), no link is followed on the way to the file or at its name:
// such a link, and a RES.DAT of any spelling in the top folder, are left as they are. There the
// file is written whole into a temporary file beside its name (".NAME.kvsample.PID.xxxxxxxx")
// and renamed over the name: a hard link at the name is replaced, not written through, and a
// writer killed halfway leaves its temporary file, which the next writer of that folder removes.
// The temporary file is 0600 until it is given the files' mode (0666 less the umask) before the
// rename. Each name is written once in an installation: a second write fails. A failure there is
// said on stderr (the entry, the reason, how to recover), and every later write fails unsaid.
// MKSAMPLE_STOP_AFTER=N in the environment kills the writer once N files are in place.
bool sample_write_file(const std::string &path, const sample_bytes &bytes);
bool sample_write_text(const std::string &path, const std::string &text);
// Reads a regular file whole, and lists the regular files of a folder (sorted, the writers'
// temporary files left out), inside an installation being written without following links (a
// folder behind a link lists as empty).
bool sample_read_file(const std::string &path, sample_bytes &bytes);
bool sample_list_files(const std::string &folder, std::vector<std::string> &names);
// The writes under dir from now on are those of an installation; written (when not null)
// collects the names of the files written, relative to dir. False when dir cannot be opened.
bool sample_begin_installation(const std::string &dir, std::set<std::string> *written);
void sample_end_installation();

// Writes the whole sample installation under dir; false on failure. written as above.
bool sample_write_installation(const std::string &dir, std::set<std::string> *written = nullptr);

// ---- The course plan ----------------------------------------------------------------------------
// Objects, waypoints, starts and cameras of the sample courses are placed on a plan in which the
// racing line runs round the square (0, 0) - (100, 100) units. The built course stretches that
// square to SAMPLE_PLAN_SIDE units a side so that the long straights leave room for the
// camera-distance rules: a plan coordinate within 20 units of a side of the square keeps its
// distance from that side (so whatever stands on, beside or at a corner of the road stays there),
// and the middle of the square stretches evenly.
constexpr double SAMPLE_PLAN_SIDE = 400.0;
constexpr double sample_plan(double c) {
  constexpr double stretch = (SAMPLE_PLAN_SIDE - 40.0) / 60.0;
  if (c <= 20.0) return c;
  if (c >= 80.0) return c + (SAMPLE_PLAN_SIDE - 100.0);
  return 20.0 + (c - 20.0) * stretch;
}

// ---- Pictures (.SUR), PCX and TARGA images (sample_pictures.cpp) -------------------------------
// A texel source: the colour of pixel (x, y) of mip level `level` as 0xAARRGGBB (in memory the
// sColour bytes blue, green, red, alpha); palettised pictures take the low byte as the index.
using sample_texel_fn = std::function<uint32_t(int level, int x, int y)>;
// A flat image source: pixel (x, y), as above.
using sample_pixel_fn = std::function<uint32_t(int x, int y)>;

// One entry of a picture's format table (version 1 writes only the first).
struct sample_sur_format {
  uint16_t kind = 2;        // format kind 0..3: what the driver's texture class looks for
  uint16_t pixel_kind = 2;  // 0 palette indices, 2 true colour
  uint16_t bpp = 0;         // bits per pixel; 0 takes 8 for indices and 32 for true colour
  uint16_t coding = 0;      // 0 plain, 1 run-length per level, 2 run-length per row
  std::string external;     // a PCX or TARGA image holding the pixels; empty: they follow
  sample_texel_fn texel;    // null: the picture's own source
};

struct sample_sur {
  uint16_t version = 3;  // 1 old layout, 2 row records, 3 level by level
  std::string name;      // the header's name (not read by the game)
  uint16_t width = 0, height = 0;
  uint16_t mips = 0;          // index of the smallest stored level (0: one level)
  uint16_t extra_levels = 0;  // versions 1 and 3: smaller levels stored after the last one
  uint16_t scale = 1;
  uint32_t flags = 0;             // surface flags; bits 0-1 the key mode
  std::vector<uint32_t> palette;  // up to 256 colours 0x00RRGGBB (palettised formats)
  std::vector<sample_sur_format> formats;
  sample_texel_fn texel;
};
// The bytes of a .SUR picture.
sample_bytes sample_sur_bytes(const sample_sur &sur);
// Run-length blocks: .SUR (a byte above 192 is a run of its low 6 bits) and PCX (a byte of 192 or
// more is a run); runs never pass the end of the values given.
sample_bytes sample_sur_rle(const uint8_t *values, size_t count);

struct sample_pcx {
  int width = 0, height = 0;
  int planes = 1;  // 1 palette indices, 3 true colour (red, green, blue planes)
  int version = 5;
  int encoding = 1;               // 1 run-length
  int bits = 8;                   // bits per pixel per plane
  bool palette_marker = true;     // one plane: the 256-colour palette after the marker 12
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  sample_pixel_fn pixel;          // index (one plane) or 0xAARRGGBB (three planes)
};
sample_bytes sample_pcx_bytes(const sample_pcx &pcx);

struct sample_tga {
  int width = 0, height = 0;
  int bpp = 32;
  int type = 2;           // 2 uncompressed true colour
  sample_pixel_fn pixel;  // 0xAARRGGBB of (x, y), y = 0 the top row
};
// Rows are stored bottom row first, as the format does.
sample_bytes sample_tga_bytes(const sample_tga &tga);

// The levels 0..last of a texel source side by side, left to right, as one flat image of level
// 0's height (what a picture naming an external image reads); pixels below a level are 0.
sample_pixel_fn sample_mip_strip(sample_texel_fn texel, int width, int height, int last);
int sample_mip_strip_width(int width, int last);

// Recognisable texels: level 0 is cut into four quadrants coloured red, green, blue and white
// (top left, top right, bottom left, bottom right), all opaque; level k turns the colours k
// places (level 1's top left is green). What the sample's course textures hold.
uint32_t sample_quadrant_texel(int width, int height, int level, int x, int y);
constexpr uint32_t sample_quadrant_colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// Writes the sample installation's pictures: loading pictures in the install folder, fonts in
// "common", HUD and effect sprites in "ingame", course textures in "levels\england" and
// "levels\bm1", external PCX and TARGA images, and small odd images under "fuzz\images".
bool sample_write_pictures(const std::string &dir);
// A place's suffix sign of the HUD font ("ST", "ER", "E", "\xBA" (the ordinal sign) ...) as the
// sample's font pictures hold it: the 16 x 16 cell, 0xAARRGGBB row by row, white ink on clear
// texels, whose ink starts one row down (the font reads each cell from its second row).
std::array<uint32_t, 256> sample_hud_suffix_cell(const std::string &sign);

// ---- Packed archives FASTFILE.DAT (sample_fastfile.cpp) ----------------------------------------
struct sample_ff_member {
  std::string name;  // stored upper-cased; at most 12 characters
  sample_bytes data;
};
struct sample_ff_archive {
  std::vector<sample_ff_member> members;  // entries in this order, data in this order
  uint32_t flags = 0;                     // bit 0 set: the archive is refused
  uint32_t first = 0;                     // entries before this index are written but not searched
  bool ctrl_z = true;                     // a Ctrl-Z byte (not counted) after each member's data
};
// The bytes of a FASTFILE.DAT: the header, the entries (count = members - first), then the data.
sample_bytes sample_fastfile_bytes(const sample_ff_archive &archive);
// Writes dir/FASTFILE.DAT.
bool sample_write_fastfile(const std::string &dir, const sample_ff_archive &archive);

// ---- World files (sample_world.cpp) -------------------------------------------------------------
struct sample_world_object {
  std::string cls;                       // class name
  std::string name = "nil";              // symbolic name, "nil" for none
  double x = 0, y = 0, z = 0;            // units: version 5 writes "%0.2f", 1 to 4 whole numbers
  int pitch = 0, heading = 0, roll = 0;  // degrees
  std::string shape = "nil";             // shape file, "nil" for none
  std::string params;                    // the parameter text, written as "( params )"
};
struct sample_world {
  int version = 5;
  int count = -1;            // versions 1 to 4: the "Objects" count (-1: the number of objects)
  bool objects_word = true;  // versions 1 to 4: write "Objects" and the count
  std::vector<sample_world_object> objects;
  bool paths = true;    // end the list with "Paths"
  std::string comment;  // a "#" comment line before the header (empty: none)
  bool crlf = true;     // line ends CR LF (else LF)
};
// The text of a world file as load_worldfile reads it.
std::string sample_world_text(const sample_world &world);
// The sample course england's world file: objects of several game classes.
sample_world sample_course_world();
// Writes the course's world files into "levels\england": engB.DAT as a plain file, and a
// FASTFILE.DAT holding engB.DAT (shadowed by the plain file), engS.DAT and engG.DAT.
bool sample_write_worlds(const std::string &dir);

// ---- Shape meshes (.SM) and shape sets (.SS) (sample_shapes.cpp) --------------------------------
// One face of a mesh: corners, normal (4.12), colour (face_colour bits), texture bytes, flags and
// texture name (empty: untextured).
struct sample_face {
  uint8_t v[3] = {0, 0, 0};
  int16_t normal[3] = {0, 0, 0};
  uint16_t colour = 0;
  uint8_t overlay = 0;
  uint8_t uv[6] = {0, 0, 0, 0, 0, 0};
  uint16_t flags = 0;
  std::string texture;
};
// A mesh: vertices in renderer units, faces, radius (0: computed from the vertices), far distance,
// optional per-face centre arrays (x, y, z: the corners' average) and per-vertex normals (the
// average of the faces' normals), and the eight face-order lists (empty: far faces first for the
// list's camera octant).
struct sample_mesh {
  std::vector<std::vector<int16_t>> vertices;  // each {x, y, z}
  std::vector<sample_face> faces;
  uint16_t radius = 0;
  uint16_t far_distance = 0;
  bool centres = false;
  bool vertex_normals = false;
  std::vector<std::vector<uint8_t>> orders;  // 8 lists without the end marker, or empty
};
// Face normals from the corners: (v2 - v0) x (v1 - v0) scaled to 4096, the side from which the
// corners run clockwise (ground faces: corners (0,0), (1,0), (0,1) in x, z give an upward normal,
// which is the winding the ground queries' edge tests accept).
void sample_face_normals(sample_mesh &mesh);
// Adds a face and computes its normal.
void sample_add_face(sample_mesh &mesh, int a, int b, int c, uint16_t colour, const std::string &texture = "",
                     uint16_t flags = 0);
// A box of half extents around (x, y, z) with outward faces, untextured when texture is empty.
sample_mesh sample_box_mesh(int hx, int hy, int hz, uint16_t colour, const std::string &texture = "",
                            int x = 0, int y = 0, int z = 0);
// The mesh image (offsets from its head), the ".SM" file (a u32 size, then the image).
sample_bytes sample_mesh_image(const sample_mesh &mesh);
sample_bytes sample_sm_bytes(const sample_mesh &mesh);
struct sample_ss_member {
  std::string name;  // at most 8 characters
  sample_mesh mesh;
};
// A ".SS" shape set keeping its whole size; members at 4-byte aligned offsets in the given order.
sample_bytes sample_ss_bytes(const std::vector<sample_ss_member> &members);
// The sample's shapes: a crate, a tree, a traffic cone, tank parts and the in-game shapes the
// weapons and effects load by name.
sample_mesh sample_crate_mesh();
sample_mesh sample_tree_mesh();
// The tank models are five teams of a class (tank%d.dat numbers 5 x class + team): gun, tracks
// and hull bottom are shared ("tgun", "tltrack", "trtrack", "tfbottom"); hull, turret and distance
// model come once per team 1..5 ("tbody1", "tturret1", "tdist1", ...), painted with the team's
// texture sample_tank_paint_name(team).
constexpr int SAMPLE_TEAMS = 5;
std::vector<sample_ss_member> sample_tank_parts();
std::string sample_tank_paint_name(int team);
// Writes "england.SS" and a separate "tree.sm" (taller than the set's tree, which it hides) in
// "levels\england", "INGAME.SS" in "ingame" and the tank sets "TANKB.SS", "TANKS.SS" and
// "TANKG.SS" in "tanks\bronze", "tanks\silver" and "tanks\gold".
bool sample_write_shapes(const std::string &dir);

// ---- Level geometry (.BSM, version 4) (sample_course.cpp) --------------------------------------
struct sample_bsm_node {
  sample_mesh mesh;
  uint16_t flags = 0;
  int32_t x = 0, y = 0, z = 0;  // renderer units
};
// Sub-cell entry of column c and row r (each -4..3) of a ground patch.
inline int sample_subcell(int c, int r) { return 28 + c - 8 * r; }
struct sample_bsm_patch {
  int node = 0;  // index into the nodes
  uint16_t shift_x = 4, shift_z = 4;
  int16_t half_x = 2048, half_z = 2048;
  uint16_t surface = 1;
  int16_t values[4] = {0, 0, 0, 0};
  bool extra = false;                          // writes the optional offset at 164
  std::vector<std::vector<uint8_t>> subcells;  // 64 face lists (empty: -1), or none at all
};
struct sample_bsm_group {
  int node = 0;
  int16_t rotation[4] = {4096, 0, 0, 4096};
  int16_t bounds[4] = {-32768, 32767, -32768, 32767};
  std::vector<uint8_t> faces;
};
struct sample_bsm_grid {
  int32_t origin_x = 0, origin_z = 0;
  uint16_t shift_x = 12, shift_z = 12;
  std::vector<std::vector<int>> patches;  // 64 cells (x + 8z) of patch indices, or none
  std::vector<std::vector<int>> groups;   // 64 cells of group indices, or none
};
struct sample_bsm {
  uint32_t version = 4;
  std::vector<sample_bsm_node> nodes;  // the scenery chain in this order
  std::vector<sample_bsm_patch> patches;
  std::vector<sample_bsm_group> groups;
  bool has_grid = true;
  sample_bsm_grid grid;
};
sample_bytes sample_bsm_bytes(const sample_bsm &bsm);

// The sample course "england": flat ground from -4096 to 16384 renderer units on x and z (world
// units / 8), a road ring 3072 wide around the square of the waypoints (0, 0) - (12800, 12800),
// grass elsewhere, a pond in the infield, grass rising 1 in 4 beyond x = 14336, walls around the
// ground with face groups, trees and a building. Ground patches per grid cell and surface.
constexpr int SAMPLE_SURFACE_TRACK = 1, SAMPLE_SURFACE_GRASS = 2, SAMPLE_SURFACE_WATER = 3;
// The surface and the height (renderer units) the course has at (x, z) in renderer units; 0
// surface outside the ground.
int sample_course_surface(int32_t x, int32_t z);
int32_t sample_course_height(int32_t x, int32_t z);
sample_bsm sample_course_bsm();
// Writes "levels\england\england.BSM".
bool sample_write_course(const std::string &dir);

// ---- Backgrounds (.BGN) (sample_sky.cpp) -------------------------------------------------------
// One panel record: index, texture names ("nil" for none), texel rectangles of A and B (u left,
// v top, u right, v bottom) and the gradient's corner colours TL, TR, BL, BR (red, green, blue).
struct sample_bgn_panel {
  int index = 0;
  std::string a = "nil", b = "nil";
  std::array<int, 4> rect_a = {0, 0, 0, 0}, rect_b = {0, 0, 0, 0};
  std::array<std::array<int, 3>, 4> colours = {};
};
// The text of a ".BGN" file with a comment line and one record per line.
std::string sample_bgn_text(const std::vector<sample_bgn_panel> &panels);
// The sample course's ten panels (evening colours for the gold class's "englandg.BGN").
std::vector<sample_bgn_panel> sample_course_sky(bool evening);
// Writes "england.BGN" and "englandg.BGN" in "levels\england".
bool sample_write_backgrounds(const std::string &dir);

// ---- Launcher (sample_launcher.cpp) ------------------------------------------------------------
// Writes "kravolt.reg" in dir: the registry file the launcher reads (through KRAVOLT_REGISTRY) for
// an installation in dir, App Paths "kravolt.exe" with "Path" the folder's absolute path, no
// uninstall entry.
bool sample_write_launcher_registry(const std::string &dir);
// ---- HUD texts, game sounds and the cameras' tuning (sample_hud.cpp) ---------------------------
// The names of the game's 53 samples (without ".WAV"), as written under "sound".
std::vector<std::string> sample_game_sound_names();
// The "camera" section of obparams.dat, for the writer of that file.
std::string sample_obparams_camera_section();
// Writes data/{eng,fre,ger,spa,ita}hud.txt and the samples under sound/.
bool sample_write_hud(const std::string &dir);

// ---- Sounds, music tracks and movies (sample_media.cpp) -----------------------------------------
// A PCM wave file: samples interleaved per channel as 16-bit values; 8-bit files store each
// value's high byte as an unsigned sample.
sample_bytes sample_wav_bytes(int rate, int channels, int bits, const std::vector<int16_t> &samples);
// A sine of hz for seconds at rate, the same on every channel, amplitude 0..1.
std::vector<int16_t> sample_tone(int rate, int channels, double hz, double seconds, double amplitude);

// A Smacker movie (.SMK, version 2) with 4 x 4 solid blocks, an 8-bit PCM mono track and full
// palettes. Each 4 x 4 block shows the colour of its top-left pixel.
struct sample_smk_frame {
  std::vector<uint8_t> pixels;    // width x height palette indices, row by row
  std::vector<uint32_t> palette;  // 256 colours 0x00RRGGBB, or empty to keep the last one
  std::vector<uint8_t> audio;     // unsigned 8-bit samples of this frame
};
struct sample_smk {
  int width = 64, height = 48;  // multiples of 4
  int frame_ms = 100;
  int audio_rate = 0;  // 0: no audio track
  std::vector<sample_smk_frame> frames;
};
sample_bytes sample_smk_bytes(const sample_smk &smk);
// The colour a Smacker palette gives for a written colour (six bits per channel, widened).
uint32_t sample_smk_colour(uint32_t rgb);
// A sample movie: 64 x 48, 8 frames at 10 fps, a new palette at frame 4, a 440 Hz track at
// 11025 Hz; variant picks the colours.
sample_smk sample_movie(int variant);

// Writes sound/ (three short waves), music/ (tracks 2 to 4; track 1 is data) and video/ (the
// start-up movies) under dir.
bool sample_write_media(const std::string &dir);

// ---- Race courses (sample_race.cpp) ---------------------------------------------------------------
// A course of the generator: ground tiles on an 8 x 8 grid (renderer units: world units / 8), a
// road along a closed centre line (units), grass elsewhere, an optional pond and slope, walls round
// the ground, trees and box buildings (x, z, half size in units).
struct sample_circuit {
  std::string name, abc;
  int grid_shift = 14;       // cells of 2^shift renderer units
  int grid_origin = -20480;  // renderer units
  int ground_min = -4096;    // the ground's square, renderer units (on cell edges)
  int ground_max = 77824;
  int tile = 2048;        // one ground quad (a patch sub-cell)
  double road_half = 16;  // units either side of the centre line; 0: all of it hard ground
  std::vector<std::array<double, 2>> centre;  // the road's centre line, closed
  std::array<double, 4> pond = {0, 0, 0, 0};  // x0, z0, x1, z1 (units), empty: none
  double slope_start = 0;                     // grass rises 1 in 4 beyond this x (units), 0: flat
  std::string road_texture = "road", grass_texture = "grass", building_texture = "rock";
  uint16_t water_colour = 4 << 1 | 10 << 6 | 28 << 11;  // the tint of the water picture
  std::vector<std::array<double, 2>> trees;
  std::vector<std::array<double, 3>> buildings;
  bool sky_evening = false;
  int32_t shift_x = 0, shift_z = 0;  // renderer units: the whole course moved by this (after building)
};
// The surface (SAMPLE_SURFACE_*, 0 off the ground) and height (renderer units) at a point.
int sample_circuit_surface(const sample_circuit &c, int32_t x, int32_t z);
int32_t sample_circuit_height(const sample_circuit &c, int32_t x, int32_t z);
// The level of the pond's water (renderer units): the highest ground of its shore. The pond's bed
// lies under it, deepest in the middle; the water is drawn over it in the course's "water" picture.
int32_t sample_circuit_water_level(const sample_circuit &c);
sample_bsm sample_circuit_bsm(const sample_circuit &c);
// The courses: england (the square of the plan, SAMPLE_PLAN_SIDE units a side), mexico, swamp and
// the arena bm1.
sample_circuit sample_england();
sample_circuit sample_mexico();
sample_circuit sample_swamp();
// One waypoint gate: position (units), heading (degrees), width (units).
struct sample_course_gate {
  double x, z;
  int heading;
  int width;
};
// The run-off beside the road, units either side, that a gate still spans.
constexpr double SAMPLE_GATE_RUN_OFF = 8;
// The width of a gate on a road of that half width where the centre line turns by turn_degrees
// (0 on a straight): the road and its run-off, and at a corner the whole of a cut corner.
int sample_gate_width(double road_half, double turn_degrees);
// The gates of a closed circuit (mexico, swamp), the lap gate first, in the direction of travel.
std::vector<sample_course_gate> sample_circuit_gates(const sample_circuit &c);
// england's gates, the lap gate first, in the direction of travel.
std::vector<sample_course_gate> sample_england_gates();
// england's tank files: the start grid behind the lap gate (split: player 2 for the last AI tank).
sample_world sample_england_tanks(bool split);
// Writes england's tank files, mexico and swamp whole, and the arena bm1.
bool sample_write_race_courses(const std::string &dir);

// ---- Tanks' parameter files (sample_tanks.cpp) ------------------------------------------------
// Writes data\surfs.dat, data\obparams.dat, data\tank1.dat..tank15.dat, data\aitank1..15.dat.
bool sample_write_tank_data(const std::string &dir);
// The AI's keys of the waypoint gates[i] of a circuit (" :gate_size ..." and, at a bend,
// " :braking_range ... :max_speed ..."), appended to the waypoint's parameter text.
std::string sample_waypoint_tank_keys(const std::vector<sample_course_gate> &gates, size_t i);
// The tank model's textures in each tank set's folder: "thull1" to "thull5" (each team's
// camouflage, 128 texels; sample_tank_paint_name), "ttread" and "ttreadx" (the tracks' tread and
// its sheared copy), "tside" (eight frames of links). The model itself is sample_tank_parts()
// (sample_tank_models.cpp).
bool sample_write_tank_textures(const std::string &dir);

// ---- Track objects of england (sample_objects.cpp) -----------------------------------------------
// Adds england's track objects (obstacles, cones, barrels, a moving car, signs, a gate, a police
// car, the bus, the eagle, flocks, events, lamps, smoke and sound zones) to its world file, and
// gives the course's shape-less Spin and Bounce their shapes.
void sample_england_objects(sample_world &w);
// The shapes the objects add to england.SS: barrel, barrelfr, car, gatearm, bus, plank, house.
std::vector<sample_ss_member> sample_england_object_shapes();
// The object blocks crate, cone and barrel of obparams.dat.
std::string sample_obparams_objects_section();
// Writes lamps.dat, the objects' pictures (splinter, bombglow, burst, common glows) and sounds.
bool sample_write_objects(const std::string &dir);

// ---- Network game (sample_net.cpp) ------------------------------------------------------------
// Writes the start positions of england, mexico, swamp ("xxxnet.dat", race) and bm1 (battle and
// race), and the network race's pick-ups of the race courses ("xxxpcb.dat", "xxxpcs.dat",
// "xxxpcg.dat").
bool sample_write_net_courses(const std::string &dir);
// ---- Menus: menu files, character map, menu sprites, credits (sample_gui*.cpp) ---------------
// One record of each kind, with the file's fields (text numbers, line offsets, pool offsets).
struct sample_gui_screen {
  int32_t back = 0;
  uint32_t two_player = 0, kind = 0;
  int32_t col = 0, row = 0;
  uint32_t button_count = 0, first_button = 0, widget_count = 0, first_widget = 0;
  uint32_t centre = 0;
};
struct sample_gui_button {
  uint32_t kind = 0, caption = 0, line2 = 0, line3 = 0;
  std::string course;  // at most 8 characters
  uint32_t icon = 0;   // name-pool offset + 1, 0 none
  int32_t x = 0, y = 0;
  uint8_t enabled = 1, visible = 1;
  int8_t link = 0, tank = 0;
  int16_t condition_arg = 0;
  uint8_t plate = 0, language = 0;
  uint32_t race_start = 0;
  int32_t widget = -1;
  uint32_t condition = 0, action = 0;
  int32_t vehicle_class = -1;
};
struct sample_gui_widget {
  uint32_t type = 6;
  int32_t x = 0, y = 0;
  int16_t width = 0;
  uint8_t enabled = 1, visible = 1;
  int32_t min = 0, max = 0, value = 0, position = 0, slot = 0;
  uint32_t condition = 0, calibration = 0, source = 0;
  int32_t setting = 0;
  uint32_t label = 0;
};
struct sample_gui {
  std::vector<sample_gui_screen> screens;
  std::vector<sample_gui_button> buttons;
  std::vector<sample_gui_widget> widgets;
  std::string pool;                         // NUL-terminated names, packed
  std::vector<std::array<char, 80>> texts;  // text n is texts[n - 1]
  uint32_t fixed_text_base = 0;
};
// The bytes of a menu file.
sample_bytes sample_gui_bytes(const sample_gui &gui);
// The installation's menus in a language (1 English, 2 French, 3 German, 4 Spanish, 5 Italian):
// one layout, five text sets.
sample_gui sample_gui_menus(int language);
// An 80-byte text record holding up to three lines separated by NULs.
std::array<char, 80> sample_gui_text(const std::vector<std::string> &lines);
// Writes GUI\guipc???.gui, GUI\cmap.dat, the menu sprites, data\*cred*.txt and the extra courses.
bool sample_write_gui(const std::string &dir);
// Copies the sample circuit "levels\england" to "theme", "east", "bio", "monaco" and "circuit",
// renaming its files after each course (written last, after every course writer).
bool sample_write_course_copies(const std::string &dir);
// The AI's keys of the waypoint gates[i] of a circuit (" :gate_size ..." and, at a bend,
// " :braking_range ... :max_speed ..."), appended to the waypoint's parameter text.
std::string sample_waypoint_tank_keys(const std::vector<sample_course_gate> &gates, size_t i);
// ---- Weapons (sample_weapons.cpp) -----------------------------------------------------------------
// Adds the course's crates (and england's world-file electro mine) to its world file.
void sample_weapon_objects(const std::string &course, sample_world &w);
// Writes the weapons' effect pictures into "ingame" (over any of the same name).
bool sample_write_weapons(const std::string &dir);
// ---- Front-end media: menu samples, medal movies, music tracks 5 and 6 (sample_femedia.cpp) ---
// One menu sample: a sweep from hz to end_hz with noise (0..1) mixed in.
struct sample_fe_sound {
  const char *name;
  double hz, end_hz, seconds, noise;
};
constexpr int SAMPLE_FE_SOUND_COUNT = 10;
extern const sample_fe_sound sample_fe_sounds[SAMPLE_FE_SOUND_COUNT];  // the names the front end loads
extern const char *const sample_fe_movies[3];                          // BRONZE, SILVER, GOLD
// A medal movie (0 bronze, 1 silver, 2 gold): the start-up movie's picture in the medal's tint.
sample_smk sample_fe_medal_movie(int medal);
// Writes sound\<name>.WAV for each menu sample, video\BRONZE|SILVER|GOLD.SMK, music\track05/06.wav.
bool sample_write_fe_media(const std::string &dir);
