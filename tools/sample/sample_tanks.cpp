// The tanks' parameter files of the sample installation: surfs.dat, obparams.dat, the fifteen
// tank definitions and the fifteen AI profiles. First values, to be tuned with tools/tune_tanks.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/sample/sample.h"

namespace {

// One surface: drag and slide scaled by value >> 2 (a value of 1 keeps a quarter), grip by
// grip >> grip_shf.
std::string surface_block(const char *name, int drag, int grip, int grip_shf, int slide, int bump_shf) {
  char text[512];
  std::snprintf(
      text, sizeof text,
      "surface %s\n  drag_factor: %d 2 grip_factor: %d %d slide_factor: %d 2\n"
      "  slide_factor_rain_light: %d 3 slide_factor_rain_medium: %d 3 slide_factor_rain_heavy: %d 4\n"
      "  slide_factor_snow_light: %d 3 slide_factor_snow_medium: %d 4 slide_factor_snow_heavy: %d 5\n"
      "  bump_factor: 1 %d\n",
      name, drag, grip, grip_shf, slide, slide, slide, slide, slide, slide, slide, bump_shf);
  return text;
}

// One tank model's tuning. Units: speeds in world units per 16384 ms (300000 is about 18 units a
// second), forces and drags per tick as the physics step applies them.
struct TankTuning {
  int initial_power, power_mul, max_rpm, traction, turn, brakes;
};

TankTuning tuning(int n) {
  const int cls = (n - 1) / 5, model = (n - 1) % 5;
  // Each class is faster; within a class the later models trade acceleration for top speed.
  TankTuning t;
  t.initial_power = 1200000 + 200000 * cls + 40000 * model;
  t.power_mul = 130 - 16 * cls - 3 * model;
  t.max_rpm = 560000 + 60000 * cls;
  t.traction = 100 + 15 * cls + 3 * model;
  t.turn = 260 - 4 * model;
  t.brakes = 1 + cls;
  return t;
}

std::string tank_text(int n) {
  const TankTuning u = tuning(n);
  // Each team (model) of a class has its own painted hull, turret and distance model.
  const int team = (n - 1) % SAMPLE_TEAMS + 1;
  char text[2600];
  std::snprintf(
      text, sizeof text,
      "# tank %d\n"
      "body_node: tbody%d.sm 0 0 0\nturret_node: tturret%d.sm 0 1280 -300\ngun_node: tgun.sm 0 1500 200\n"
      "ltrack_node: tltrack.sm -1500 -900 0\nrtrack_node: trtrack.sm 1500 -900 0\n"
      "under_node: NULL 0 0 0\nend_node: NULL 0 0 0\ndistance_node: tdist%d.sm 0 0 0\n"
      "aerial_node: aerial.sm -600 700 -800\nfbottom_node: tfbottom.sm 0 -100 0\n"
      "glow_offset: 700 400 2200\nmax_rpm: %d\nmax_power: %d\nmax_turn: %d\nmax_turn_battle: %d\n"
      "initial_power: %d\npower_mul: %d\nmax_brakes: %d\nturn_fraction: 1 12\nhill_roll: 1 1\n"
      "understeer_fraction: 1 5\nrearweight_fraction: 1 5\nrearweight_accel_fraction: 1 6\n"
      "traction_limit: %d\ntraction_limit_battle: %d\ncatchup_traction_limit: 60\ninitial_weight: 20000\n"
      "initial_pressure: 1500\npressure_fraction: 1 4\nsidegrip_fraction: 1 10\ncog_offset: 2560\n"
      "forward_drag: 2 1 14\ntrack_drag: 1 1 14\ntrack_air_drag: 1 1 10\ntrack_spin_drag: 1 1 12\n"
      "gravity_drag: 20 0 0\nrotational_drag: 10 1 8\nair_rotational_drag: 50 1 6\n"
      "sideways_drag: 120 1 10\nforce_drag: 0 0 0\nforce_to_susp: 1 14\ndown_force_to_susp: 1 16\n"
      "susp_to_force: 3 0\nsusp_to_rot: 1 6\nspring_pre_shift: 8\nspring: 1 12\neasy_spring: 1 12\n"
      "susp_speed_drag: 1 1 6\nsusp_drag: 4 0 0\naccel_to_rot: 1 4\nsteer_to_rot: 1 4\n"
      "susp_to_shape: 1 6\nshape_min_susp: -300\nshape_max_susp: 400\nturbo_amount: 200000\n"
      "turbo_power_mul: %d\nturbo_offset: 0 700 -2600\n",
      n, team, team, team, u.max_rpm, u.initial_power * 2, u.turn, u.turn + 40, u.initial_power, u.power_mul,
      u.brakes << 23, u.traction, u.traction + 10, u.power_mul / 2);
  return text;
}

std::string profile_text(int n) {
  const int cls = (n - 1) / 5, model = (n - 1) % 5;
  const int slots = cls == 0 ? 4 : cls == 1 ? 5 : 6;
  std::string speeds, rails;
  // Target speeds per championship slot, from about 18 units a second in bronze, 18.5 in silver
  // and 21 in gold; far from every view a tank rides its rails 20000 slower. The winner of a
  // bronze race then finishes three laps of a sample course inside the best-times table's five
  // minutes, and a player driving flat out still races the field (at 310000 in bronze the
  // autopilot no longer qualifies from the first championship round).
  static const int class_speed[3] = {300000, 310000, 350000};
  for (int i = 0; i < slots; i++) {
    speeds += ' ' + std::to_string(class_speed[cls] + 6000 * model + 4000 * i);
    rails += ' ' + std::to_string(class_speed[cls] - 20000 + 6000 * model + 4000 * i);
  }
  char text[2048];
  std::snprintf(
      text, sizeof text,
      "# computer driver %d\naccel 65535\nmax_speed%s\nbraking_power 30000\non_rails_speed%s\n"
      "look_ahead 900\nsteerrange_fac 0.0 20 0 15.0 18 0 40.0 16 0 80.0 12 0\n"
      "igstrrange_fac 0.0 16 0 15.0 14 0 40.0 12 0 80.0 10 0\n"
      "steerspeed_fac 0 1 0 60000 1 0 120000 1 0 180000 1 0 220000 7 3 260000 3 2 300000 5 3 "
      "340000 1 1 380000 1 1\nawareness_threshold 60000\nawareness_inrange 40\nawareness_max_mul 40\n"
      "infront_mul 3\ninfront_shf 1\nawareness_lower_mul 2\nawareness_expl_maxdist 60\n"
      "awareness_expl_max 30000\nawareness_busy_mul 1\nbusy_steering_thresh 40000\nturret_speed 600\n"
      "turret_view_angle 10\nturret_view_time_min 1.0\nturret_view_time_max 3.0\n"
      "turr_viewtime_min_behind 0.5\nturr_viewtime_max_behind 2.0\nturret_error_angle 4\n"
      "turret_warn_time 0.8\nconfusion_time_shell 0.6\nconfusion_time_conc 1.2\nconfusion_time_homer 1.0\n",
      n, speeds.c_str(), rails.c_str());
  return text;
}

// The text of obparams.dat: the object types and the tanks' sections, then extra_sections (the
// other owners' sections, e.g. the cameras' "class camera ( ... )").
std::string sample_obparams_text(const std::string &extra_sections) {
  std::string t =
      "# shared tuning of the game's objects\n"
      "object wood ( :friction 3 :elasticity 200 :solidity 100 :max_deflect 20 :collidable TRUE "
      ":bash_sound woodhit )\n"
      "object stone ( :friction 1 :elasticity 100 :solidity 128 :collidable TRUE :bash_sound clang )\n"
      "class general ( :gravity 5 :circuit_power_mul 70 )\n"
      "class fall ( :min_rot_speed 20000 :max_rot_speed 50000 :squash_angle 30 :fall_elas_mul 1 "
      ":fall_elas_shf 4 :fall_gravity 10 )\n"
      "class shell ( :shell_grav 4.0 :conc_grav 4.0 :shell_speed 50 :conc_speed 40 :sh_elevation 5 "
      ":conc_elevation 5 )\n"
      "class shell_hit ( :plyrturn_mul 1 :plyrturn_shf 0 :aiturn_mul 1 1 1 :aiturn_shf 0 0 0 "
      ":no_slow_dist 300 )\n"
      "class homer_hit ( :plyrturn_mul 1 :aiturn_mul 2 )\n"
      "class moon ( :moongrav_mul 1 :moongrav_shf 2 :aimoongrav_mul 1 :aimoongrav_shf 1 )\n"
      "class homer ( :speed 65 :seek_time 2000 :max_steer 550 )\n"
      "class aitank ( :reverse_time 1.6 :debunch_dist 12 :debunch_accel 9 3 :debunch_slow 7 3 "
      ":moon_slow_mul 1 :moon_slow_shf 1 :icerink_slow_mul 3 :icerink_slow_shf 2 "
      ":crap_dmodel_mul 1 1 1 :crap_dmodel_shf 0 0 0 )\n"
      "class powerup ( :mine 3 :electro_mine 2 :homer 2 :ufo 1 :conc 2 :qmark 1 :turbo 1 :shield 1 "
      ":normal 3 :warper 1 :circuit_fall_xtra 50 )\n"
      "class turbo ( :plyrturbo 6000 :aiturbo 6000 :plyrlossrate 5 :ailossrate 5 )\n"
      "class regen_delays ( :mine 10 8 6 :emine 12 10 8 :homer 14 12 10 :ufo 20 18 16 :conc 12 10 8 "
      ":qmark 10 10 10 :turbo 8 8 8 :shield 12 12 12 :normal 6 6 6 :warper 20 18 16 )\n";
  return t + extra_sections;
}

}  // namespace

bool sample_write_tank_data(const std::string &dir) {
  bool ok = true;
  // Water holds a tank back: the tracks find a sixteenth of their grip, and a drag (five units a
  // millisecond) takes most of what they still give, so a tank gets under way in it at a fraction
  // of its pace on land and slowly loses the speed it came in with. The drag stays below the
  // weakest tracks' grip there: every tank wades out (a computer tank at a crawl).
  std::string surfs = surface_block("track", 1, 4, 2, 4, 12) + surface_block("grass", 3, 3, 2, 3, 9) +
                      surface_block("water", 10, 1, 4, 1, 10) + surface_block("gravel", 2, 3, 2, 3, 8) +
                      surface_block("sand", 5, 2, 2, 2, 10) + surface_block("ice", 1, 1, 2, 1, 12) +
                      surface_block("cattle_grid", 1, 4, 2, 4, 6) + surface_block("snow", 3, 2, 2, 2, 10);
  ok &= sample_write_text(dir + "/data/surfs.dat", surfs);
  ok &= sample_write_text(
      dir + "/data/obparams.dat",
      sample_obparams_text(sample_obparams_camera_section() + sample_obparams_objects_section()));
  ok &= sample_write_tank_textures(dir);
  for (int n = 1; n <= 15; n++) {
    ok &= sample_write_text(dir + "/data/tank" + std::to_string(n) + ".dat", tank_text(n));
    ok &= sample_write_text(dir + "/data/aitank" + std::to_string(n) + ".dat", profile_text(n));
  }
  return ok;
}

std::string sample_waypoint_tank_keys(const std::vector<sample_course_gate> &gates, size_t i) {
  if (gates.empty()) return "";
  const size_t n = gates.size();
  const sample_course_gate &p = gates[(i + n - 1) % n], &g = gates[i % n], &q = gates[(i + 1) % n];
  const double in = std::atan2(g.z - p.z, g.x - p.x), out = std::atan2(q.z - g.z, q.x - g.x);
  double turn = std::fabs(out - in) * 180.0 / M_PI;
  if (turn > 180) turn = 360 - turn;
  // Straights: a wide aim, no braking. Bends: a narrow aim and a speed to brake to, lower the
  // sharper the bend, from 30 units before the gate.
  if (turn < 30) return " :gate_size 10";
  const int max_speed = turn >= 80 ? 190000 : turn >= 50 ? 230000 : 270000;
  return " :gate_size 6 :braking_range 30 :max_speed " + std::to_string(max_speed);
}
