// Fixed-point maths: the trigonometric tables, vectors and matrices in 4.12, rotations, the
// renderer's matrix stack, approximate distances and frame-time damping. Every geometric value
// of the game goes through here; all of it is 32-bit integer arithmetic that wraps, and each
// operation states whether it truncates toward zero or shifts arithmetically.
#pragma once
#include <cstdint>

struct sParamBlock;

// ---- units ----------------------------------------------------------------------------------
constexpr int32_t FIX_ONE = 4096;           // 1.0 in 4.12
constexpr int32_t ANGLE_FULL_TURN = 65536;  // 16-bit angles: 0x4000 is a quarter turn
constexpr int32_t ANGLE_PER_DEGREE = 182;   // angles read in degrees are multiplied by this
constexpr int FIX_SINE_SIZE = 20480;        // 1.25 turns of 16384 steps: cosine = +4096
constexpr int FIX_TANGENT_SIZE = 4096;
constexpr int FIX_ARCSINE_SIZE = 4097;    // indexed by a sine in 4.12, 0..4096
constexpr int FIX_ARCTANGENT_SIZE = 256;  // indexed by 256 x smaller / larger
constexpr int FIX_MAT_STACK_SIZE = 10;
constexpr int FIX_NOISE_SIZE = 16;
// What fix_dist_xz_within returns when the points are not within the limit.
constexpr int32_t FIX_NOT_WITHIN = static_cast<int32_t>(0xFEB2A2B4u);

// ---- types ----------------------------------------------------------------------------------
// A position in world units (1024 = one unit) or a direction in 4.12; y is up.
struct sVector {
  int32_t x, y, z;
};
// The x and z parts of a vector, for the flat (ground-plane) variants.
struct sVectorXZ {
  int32_t x, z;
};
// Three 16-bit angles (only the low 16 bits count): x pitch, y heading, z roll.
struct sAngles {
  int32_t x, y, z;
};
// Orientation as three axis rows in 4.12 (m[0..2] the object's x axis, m[3..5] its y axis,
// m[6..8] its z axis, the forward direction) followed by a translation.
struct sMatrix {
  int32_t m[9];
  sVector trans;
};
// A damping parameter in one 32-bit word: speed in bits 0-15, mul in 16-23, shf in 24-31.
struct sDamp {
  int16_t speed;
  uint8_t mul;
  uint8_t shf;
};
static_assert(sizeof(sDamp) == 4);
// A scale from parameter text: value x mul >> shf.
struct sMulShf {
  int16_t mul;
  int16_t shf;
};
static_assert(sizeof(sMulShf) == 4);

// ---- tables and state (tables filled by fix_trig_init) ---------------------------------------
extern int32_t fix_sine[FIX_SINE_SIZE];              // sine of step i (16384 per turn) in 4.12
extern int32_t fix_tangent[FIX_TANGENT_SIZE];        // tangent of step i in 4.12
extern int32_t fix_arcsine[FIX_ARCSINE_SIZE];        // angle whose cosine is n / 4096; [4096] = 0
extern int32_t fix_arctangent[FIX_ARCTANGENT_SIZE];  // angle whose tangent is i / 256
extern const sMatrix fix_identity;                   // 4096 on the diagonal, translation 0
extern sMatrix fix_mat_stack[FIX_MAT_STACK_SIZE];    // the renderer's matrix stack
extern int fix_mat_depth;                            // push count; may run past the stack's ends
extern sMatrix *fix_mat_current;                     // the entry in use (never outside the stack)
extern uint16_t fix_noise[FIX_NOISE_SIZE];           // 16 random values for position noise

// Builds the four tables (graphics start-up; tests call it themselves).
void fix_trig_init();

// Table sine and cosine of a 16-bit angle in 4.12 (index (angle & 0xFFFC) / 4).
inline int32_t fix_sin(int32_t angle) { return fix_sine[(angle & 0xFFFF) >> 2]; }
inline int32_t fix_cos(int32_t angle) { return fix_sine[((angle & 0xFFFF) >> 2) + 4096]; }

// ---- rotations of vectors (src and dst may be the same; results truncate toward zero) -------
void fix_rotate_x(const sVector *src, sVector *dst, int32_t angle);
void fix_rotate_y(const sVector *src, sVector *dst, int32_t angle);
void fix_rotate_z(const sVector *src, sVector *dst, int32_t angle);

// ---- matrix times vector (src and dst may be the same; nothing for a null matrix) -----------
// Object to world: x·axis0 + y·axis1 + z·axis2, >> 12.
void fix_mat_mul_vec(const sVector *src, sVector *dst, const sMatrix *m);
// World to object: dot products with the axes, >> 12.
void fix_mat_tmul_vec(const sVector *src, sVector *dst, const sMatrix *m);
// The same on (x, z) with the x and z parts of the matrix only.
void fix_mat_mul_vec_xz(const sVectorXZ *src, sVectorXZ *dst, const sMatrix *m);
void fix_mat_tmul_vec_xz(const sVectorXZ *src, sVectorXZ *dst, const sMatrix *m);
// Large vectors: inputs >> 4, sum >> 8, object to world; a null matrix is fatal.
void big4_rot3d(const sVector *src, sVector *dst, const sMatrix *m);
// World to object with inputs >> 4 and sum >> 8.
void fix_mat_tmul_vec_s4(const sVector *src, sVector *dst, const sMatrix *m);
// World to object with inputs >> 8 and sum >> 4.
void fix_mat_tmul_vec_s8(const sVector *src, sVector *dst, const sMatrix *m);
// World-scale vectors: the larger of x and z >> 8, the others >> 4 with their products >> 4.
void fix_mat_tmul_vec_big(const sVector *src, sVector *dst, const sMatrix *m);
void fix_mat_mul_vec_big(const sVector *src, sVector *dst, const sMatrix *m);

// ---- matrices -------------------------------------------------------------------------------
// Builds the rotation from pitch, heading and roll directly (translation untouched).
void fix_angles_to_mat(sMatrix *m, const sAngles *angles);
// Identity (translation 0), then rotations about Y by the heading, X by the pitch, Z by the roll.
void fix_mat_from_angles(sMatrix *m, const sAngles *angles);
// Rotate the matrix about its own axis; nothing for a null matrix or angle 0.
void fix_mat_rotate_x(sMatrix *m, int32_t angle);
void fix_mat_rotate_y(sMatrix *m, int32_t angle);
void fix_mat_rotate_z(sMatrix *m, int32_t angle);
// Y by the heading, then X by the pitch, then Z by the roll.
void fix_mat_rotate(sMatrix *m, const sAngles *angles);
// out = a·b (3 x 3, row-major); nothing when out is a or b or any is null.
void fix_mat_mul(const sMatrix *a, const sMatrix *b, sMatrix *out);
// out = the transposed 3 x 3 of in; nothing when out is in or either is null.
void fix_mat_transpose(sMatrix *out, const sMatrix *in);
// One Newton step toward unit length on the rows, then on the columns.
void fix_mat_orthonormalise(sMatrix *m);
// One Newton step toward the nearest rotation, m := (3·m - m·mT·m) / 2 (translation untouched):
// it squares the axes up as well as bringing them to unit length. Axes left to drift off square
// make a matrix that stretches every vector it turns one way and back.
void fix_mat_square_up(sMatrix *m);
// The angles of a rotation -> 1; 0 when the pitch's cosine is 0 or the matrix is null.
int fix_mat_to_angles(const sMatrix *m, sAngles *angles);
// Heading and pitch of a direction (roll 0).
void fix_vec_to_angles(const sVector *v, sAngles *angles);
// The rotation that looks along the direction (translation untouched).
void fix_look_at(const sVector *direction, sMatrix *m);
// Rotates the orientation by the angles and moves the position so that the local pivot stays.
void fix_rotate_about(sMatrix *m, sVector *position, const sVector *pivot, const sAngles *angles);

// ---- the matrix stack -----------------------------------------------------------------------
// The current matrix becomes entry 0, loaded with the identity; the depth is not changed.
void fix_mat_reset();
// Depth + 1; within the stack the new entry gets a copy of m (or of the entry below when null).
void fix_mat_push(const sMatrix *m);
// Depth - 1; within the stack the current matrix becomes that entry.
void fix_mat_pop();
// The current translation := its rotation applied to (x, y, z), with 12 extra fraction bits.
void fix_mat_translate(int32_t x, int32_t y, int32_t z);
// Object-to-world rotation by the current matrix, >> 12.
void fix_mat_apply(const sVector *src, sVector *dst);
// current := m · current.
void fix_mat_premul(const sMatrix *m);

// ---- scalars and vectors --------------------------------------------------------------------
// The angle whose sine side is a and cosine side is b.
int32_t fix_atan2(int32_t a, int32_t b);
// |a| + |b| - min(|a|, |b|) / 2.
int32_t fix_dist_2d(int32_t a, int32_t b);
// diff := to - from; returns its approximate length (largest + the others >> 2).
int32_t fix_dist_3d(const sVector *from, const sVector *to, sVector *diff);
// Scales the vector to about 4096 by the same approximate length.
void fix_normalise(sVector *v);
// out = a x b, each component >> 12 (out may be a or b).
void fix_cross(const sVector *a, const sVector *b, sVector *out);
// floor(log2 n) for n >= 2, else 0.
int32_t fix_log2(int32_t n);
// Where the segment point + direction·t/4096 meets the plane through the origin with the normal.
int32_t fix_segment_plane(const sVector *normal, const sVector *point, const sVector *direction,
                          sVector *out);
// 1 when |a.x - b.x| < d and |a.z - b.z| < d.
int fix_in_box_xz(const sVector *a, const sVector *b, int32_t d);
// 1 when the position >> 3 lies within d of the view's camera on x and z.
int fix_in_camera_box_xz(const sVector *position, int view, int32_t d);
// fix_dist_2d of the x and z differences when below the limit, else FIX_NOT_WITHIN.
int32_t fix_dist_xz_within(const sVector *a, const sVector *b, int32_t limit);
// Reads mul (1 when absent) and shf (0 when absent) from the parameter text.
void fix_read_mul_shf(sParamBlock *block, sMulShf *out);
// Fills fix_noise from game_random.
void fix_noise_init();
// The noise value of a position's cell on x and z.
uint16_t fix_position_noise(const sVector *position);

// ---- frame-time damping (by game_frame_ms) ---------------------------------------------------
// Moves the value toward 0 by speed x frame time, stopping at 0.
void fix_damp_linear(int32_t *value, sDamp damp);
// value -= (value x frame time) >> shf, never past 0.
void fix_damp_prop(int32_t *value, sDamp damp);
// fix_damp_linear, then fix_damp_prop.
void fix_damp(int32_t *value, sDamp damp);
// Moves the value toward the target, linearly and proportionally; the only user of mul.
void fix_approach(int32_t *value, int32_t target, sDamp damp);
