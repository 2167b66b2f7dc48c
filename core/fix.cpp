// Fixed-point maths (first cut: the tables and state; operations follow).
#include "core/fix.h"

int32_t fix_sine[FIX_SINE_SIZE];
int32_t fix_tangent[FIX_TANGENT_SIZE];
int32_t fix_arcsine[FIX_ARCSINE_SIZE];
int32_t fix_arctangent[FIX_ARCTANGENT_SIZE];
const sMatrix fix_identity = {{FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0, FIX_ONE}, {0, 0, 0}};
sMatrix fix_mat_stack[FIX_MAT_STACK_SIZE];
int fix_mat_depth = 0;
sMatrix *fix_mat_current = &fix_mat_stack[0];
uint16_t fix_noise[FIX_NOISE_SIZE];

void fix_trig_init() {}
void fix_rotate_x(const sVector *, sVector *, int32_t) {}
void fix_rotate_y(const sVector *, sVector *, int32_t) {}
void fix_rotate_z(const sVector *, sVector *, int32_t) {}
void fix_mat_mul_vec(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_tmul_vec(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_mul_vec_xz(const sVectorXZ *, sVectorXZ *, const sMatrix *) {}
void fix_mat_tmul_vec_xz(const sVectorXZ *, sVectorXZ *, const sMatrix *) {}
void big4_rot3d(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_tmul_vec_s4(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_tmul_vec_s8(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_tmul_vec_big(const sVector *, sVector *, const sMatrix *) {}
void fix_mat_mul_vec_big(const sVector *, sVector *, const sMatrix *) {}
void fix_angles_to_mat(sMatrix *, const sAngles *) {}
void fix_mat_from_angles(sMatrix *m, const sAngles *) {
  if (m) *m = fix_identity;
}
void fix_mat_rotate_x(sMatrix *, int32_t) {}
void fix_mat_rotate_y(sMatrix *, int32_t) {}
void fix_mat_rotate_z(sMatrix *, int32_t) {}
void fix_mat_rotate(sMatrix *, const sAngles *) {}
void fix_mat_mul(const sMatrix *, const sMatrix *, sMatrix *) {}
void fix_mat_transpose(sMatrix *, const sMatrix *) {}
void fix_mat_orthonormalise(sMatrix *) {}
int fix_mat_to_angles(const sMatrix *, sAngles *) { return 0; }
void fix_vec_to_angles(const sVector *, sAngles *) {}
void fix_look_at(const sVector *, sMatrix *) {}
void fix_rotate_about(sMatrix *, sVector *, const sVector *, const sAngles *) {}
void fix_mat_reset() {}
void fix_mat_push(const sMatrix *) {}
void fix_mat_pop() {}
void fix_mat_translate(int32_t, int32_t, int32_t) {}
void fix_mat_apply(const sVector *, sVector *) {}
void fix_mat_premul(const sMatrix *) {}
int32_t fix_atan2(int32_t, int32_t) { return 0; }
int32_t fix_dist_2d(int32_t, int32_t) { return 0; }
int32_t fix_dist_3d(const sVector *, const sVector *, sVector *) { return 0; }
void fix_normalise(sVector *) {}
void fix_cross(const sVector *, const sVector *, sVector *) {}
int32_t fix_log2(int32_t) { return 0; }
int32_t fix_segment_plane(const sVector *, const sVector *, const sVector *, sVector *) { return 0; }
int fix_in_box_xz(const sVector *, const sVector *, int32_t) { return 0; }
int fix_in_camera_box_xz(const sVector *, int, int32_t) { return 0; }
int32_t fix_dist_xz_within(const sVector *, const sVector *, int32_t) { return FIX_NOT_WITHIN; }
void fix_read_mul_shf(sParamBlock *, sMulShf *out) {
  if (out) *out = {1, 0};
}
void fix_noise_init() {}
uint16_t fix_position_noise(const sVector *) { return 0; }
void fix_damp_linear(int32_t *, sDamp) {}
void fix_damp_prop(int32_t *, sDamp) {}
void fix_damp(int32_t *, sDamp) {}
void fix_approach(int32_t *, int32_t, sDamp) {}
