// Private to plat_raster.cpp, which includes it twice: the vector spans, once for SSE2 and once
// compiled for AVX2 (chosen at run time when the processor has it). Both compute exactly what the
// portable spans compute. Bilinear filtering reads each row's two texels of a point in one 8-byte
// load where they lie side by side; with KV_RASTER_AVX2 set it works on eight points at once,
// mixes four per register and takes a span in chunks of three passes (coordinates, texels,
// pixels), and what that does not cover (keyed corners, wrapping sizes that are not powers of two,
// corners split by a wrapped texture edge) goes through the SSE2 form.
// No include guard: it is meant to be included twice, inside a namespace each time.

inline __m128i div255(__m128i p) {
  __m128i t = _mm_add_epi16(p, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}
// Eight channel values (0..255) from two groups of four 16.16 fixed-point values.
inline __m128i channels(__m128i lo, __m128i hi) {
  const __m128i half = _mm_set1_epi32(0x8000);
  __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), 16),
                              _mm_srai_epi32(_mm_add_epi32(hi, half), 16));
  return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}
inline __m128i floor4(__m128 f) {
  __m128i i = _mm_cvttps_epi32(f);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
}
inline __m128i clamp4(__m128i x, int32_t hi) {
  x = _mm_and_si128(x, _mm_cmpgt_epi32(x, _mm_setzero_si128()));
  __m128i h = _mm_set1_epi32(hi), over = _mm_cmpgt_epi32(x, h);
  return _mm_or_si128(_mm_and_si128(over, h), _mm_andnot_si128(over, x));
}
// The texel columns (or rows) of n that four coordinates lie in: clamped (clamping sends every
// negative coordinate to 0, so there truncation serves as floor), masked (n a power of two), or
// left for folding.
inline __m128i cell4(__m128 f, int32_t n, bool clamp, bool pow2) {
  if (clamp) return clamp4(_mm_cvttps_epi32(f), n - 1);
  if (pow2) return _mm_and_si128(floor4(f), _mm_set1_epi32(n - 1));
  return floor4(f);
}
// A ramp ready for eight pixels at a time: its start and step, and the steps of four lanes.
struct Ramp8 {
  int32_t start, step;
  __m128i lanes, four;  // {0, 1, 2, 3} * step and 4 * step, wrapping like Ramp::at
  Ramp8() : start(0), step(0), lanes(_mm_setzero_si128()), four(_mm_setzero_si128()) {}
  explicit Ramp8(const Ramp &r) : start(r.start), step(r.step) {
    auto u = static_cast<uint32_t>(r.step);
    lanes = _mm_set_epi32(static_cast<int32_t>(3 * u), static_cast<int32_t>(2 * u), r.step, 0);
    four = _mm_set1_epi32(static_cast<int32_t>(4 * u));
  }
  // The same ramp when the triangle's lanes for its step are at hand.
  Ramp8(const Ramp &r, const __m128i *pre, int32_t pre_step) : Ramp8() {
    if (r.step == pre_step) {
      start = r.start;
      step = r.step;
      lanes = pre[0];
      four = pre[1];
    } else {
      *this = Ramp8(r);
    }
  }
};
// A ramp walked eight pixels at a time from pixel 0: each next() gives the channel values of the
// next eight pixels, k * step added to the start for pixel k with the wrap of Ramp::at (adding
// 8 * step a block wraps alike, so it is exact).
struct RampWalk {
  __m128i lo, hi, eight;
  RampWalk() : lo(_mm_setzero_si128()), hi(lo), eight(lo) {}
  explicit RampWalk(const Ramp8 &r)
      : lo(_mm_add_epi32(_mm_set1_epi32(r.start), r.lanes)),
        hi(_mm_add_epi32(lo, r.four)),
        eight(_mm_add_epi32(r.four, r.four)) {}
  __m128i next() {
    const __m128i v = channels(lo, hi);
    lo = _mm_add_epi32(lo, eight);
    hi = _mm_add_epi32(hi, eight);
    return v;
  }
};
// Lanes 0 .. m-1 set.
alignas(16) const uint16_t first_lanes[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};
// Planar channel values (16-bit lanes) of a 5-6-5 pixel group, widened by repeating bits.
inline void unpack565(__m128i d, __m128i *r, __m128i *g, __m128i *b) {
  __m128i r5 = _mm_srli_epi16(d, 11), g6 = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(63));
  __m128i b5 = _mm_and_si128(d, _mm_set1_epi16(31));
  *r = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
  *g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
  *b = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
}

// The four texel columns or rows around sample points (clamped, masked or folded as bilinear()
// does), and the weight of the second one (0..256).
inline void corners4(__m128 g, int32_t n, uint32_t mode, __m128i *i0, __m128i *i1, __m128i *w) {
  __m128i i = floor4(g);
  *w = _mm_cvttps_epi32(
      _mm_add_ps(_mm_mul_ps(_mm_sub_ps(g, _mm_cvtepi32_ps(i)), _mm_set1_ps(256.0f)), _mm_set1_ps(0.5f)));
  __m128i j = _mm_add_epi32(i, _mm_set1_epi32(1));
  if (mode == PLAT_ADDRESS_CLAMP) {
    *i0 = clamp4(i, n - 1);
    *i1 = clamp4(j, n - 1);
  } else if ((n & (n - 1)) == 0) {
    *i0 = _mm_and_si128(i, _mm_set1_epi32(n - 1));
    *i1 = _mm_and_si128(j, _mm_set1_epi32(n - 1));
  } else {
    alignas(16) int32_t a[4], b[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(a), i);
    _mm_store_si128(reinterpret_cast<__m128i *>(b), j);
    for (int k = 0; k < 4; ++k) {
      a[k] = static_cast<int32_t>(fold(a[k], n, false, false));
      b[k] = static_cast<int32_t>(fold(b[k], n, false, false));
    }
    *i0 = _mm_load_si128(reinterpret_cast<const __m128i *>(a));
    *i1 = _mm_load_si128(reinterpret_cast<const __m128i *>(b));
  }
}

// One pair of pixels filtered: their four corner texels (two per register, channels in 16-bit
// lanes) mixed across by wu and down by wv exactly as bilinear() does.
inline __m128i mix_pair(__m128i a00, __m128i a10, __m128i a01, __m128i a11, __m128i wu, __m128i wv) {
  const __m128i full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
  __m128i iu = _mm_sub_epi16(full, wu), iv = _mm_sub_epi16(full, wv);
  __m128i top = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a00, iu), _mm_mullo_epi16(a10, wu)), half), 8);
  __m128i bot = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a01, iu), _mm_mullo_epi16(a11, wu)), half), 8);
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, iv), _mm_mullo_epi16(bot, wv)), half), 8);
}

// Two 0xAARRGGBB texels as eight 16-bit channel lanes.
inline __m128i texel_pair(const uint32_t *c) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(c)), _mm_setzero_si128());
}

// Weights of pixels 2p and 2p + 1 of eight, each repeated over its four channel lanes.
template <int P>
inline __m128i weight_pair(__m128i w8) {
  __m128i w = _mm_srli_si128(w8, 4 * P);
  w = _mm_unpacklo_epi16(w, w);
  return _mm_unpacklo_epi32(w, w);
}

// Two pixels' corner pairs as the four 16-bit channel registers mix_pair takes: p0 and p1 each hold
// a texel and its right-hand neighbour (8 bytes) for one pixel.
inline void split_pairs(__m128i p0, __m128i p1, __m128i *left, __m128i *right) {
  const __m128i both = _mm_unpacklo_epi32(p0, p1);  // left0, left1, right0, right1
  *left = _mm_unpacklo_epi8(both, _mm_setzero_si128());
  *right = _mm_unpackhi_epi8(both, _mm_setzero_si128());
}

// Bilinear filtering of eight sample points (texel coordinates fu, fv; at_idx the texel each lies
// in), the same values as bilinear().
__attribute__((always_inline)) inline void filter8_pairs(const sRasterState &s, const float *fu,
                                                         const float *fv, const int32_t *at_idx,
                                                         uint32_t *c) {
  const sRasterTexture &t = *s.texture;
  const uint32_t w = static_cast<uint32_t>(t.width);
  const bool pow2_w = (w & (w - 1)) == 0;
  const __m128i shift = _mm_cvtsi32_si128(std::countr_zero(w));
  // Texel indices of the four corners of each point.
  alignas(16) int32_t i00[8], i10[8], i01[8], i11[8];
  __m128i wu[2], wv[2];
  __m128i apart = _mm_setzero_si128();  // lanes whose right-hand corner is not the next texel
  const __m128 half = _mm_set1_ps(0.5f);
  for (int h = 0; h < 2; ++h) {
    __m128i x0, x1, y0, y1;
    corners4(_mm_sub_ps(_mm_load_ps(fu + 4 * h), half), t.width, s.address_u, &x0, &x1, &wu[h]);
    corners4(_mm_sub_ps(_mm_load_ps(fv + 4 * h), half), t.height, s.address_v, &y0, &y1, &wv[h]);
    apart = _mm_or_si128(
        apart, _mm_xor_si128(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, _mm_set1_epi32(1))), _mm_set1_epi32(-1)));
    __m128i r0, r1;
    if (pow2_w) {
      r0 = _mm_sll_epi32(y0, shift);
      r1 = _mm_sll_epi32(y1, shift);
    } else {
      alignas(16) int32_t a[4], b[4];
      _mm_store_si128(reinterpret_cast<__m128i *>(a), y0);
      _mm_store_si128(reinterpret_cast<__m128i *>(b), y1);
      for (int k = 0; k < 4; ++k) a[k] *= static_cast<int32_t>(w), b[k] *= static_cast<int32_t>(w);
      r0 = _mm_load_si128(reinterpret_cast<const __m128i *>(a));
      r1 = _mm_load_si128(reinterpret_cast<const __m128i *>(b));
    }
    _mm_store_si128(reinterpret_cast<__m128i *>(i00 + 4 * h), _mm_add_epi32(r0, x0));
    _mm_store_si128(reinterpret_cast<__m128i *>(i10 + 4 * h), _mm_add_epi32(r0, x1));
    _mm_store_si128(reinterpret_cast<__m128i *>(i01 + 4 * h), _mm_add_epi32(r1, x0));
    _mm_store_si128(reinterpret_cast<__m128i *>(i11 + 4 * h), _mm_add_epi32(r1, x1));
  }
  __m128i wu8 = _mm_packs_epi32(wu[0], wu[1]), wv8 = _mm_packs_epi32(wv[0], wv[1]);
  __m128i a00[4], a10[4], a01[4], a11[4];
  const bool keyed = s.colour_key && t.keyed;
  if (!keyed && _mm_movemask_epi8(apart) == 0) {
    // Every right-hand corner is the next texel of its row: each row's pair comes in one load.
    const uint32_t *argb = t.argb;
    for (int p = 0; p < 4; ++p) {
      const int j = 2 * p;
      split_pairs(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(argb + i00[j])),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i *>(argb + i00[j + 1])), &a00[p], &a10[p]);
      split_pairs(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(argb + i01[j])),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i *>(argb + i01[j + 1])), &a01[p], &a11[p]);
    }
  } else {
    alignas(16) uint32_t c00[8], c10[8], c01[8], c11[8];
    for (int j = 0; j < 8; ++j) {
      c00[j] = t.argb[i00[j]];
      c10[j] = t.argb[i10[j]];
      c01[j] = t.argb[i01[j]];
      c11[j] = t.argb[i11[j]];
    }
    if (keyed) {
      // Keyed corners take the colour of the texel the point lies in.
      const uint8_t *k = t.keyed;
      for (int j = 0; j < 8; ++j) {
        if (!(k[i00[j]] | k[i10[j]] | k[i01[j]] | k[i11[j]])) continue;
        uint32_t near = t.argb[at_idx[j]];
        if (k[i00[j]]) c00[j] = near;
        if (k[i10[j]]) c10[j] = near;
        if (k[i01[j]]) c01[j] = near;
        if (k[i11[j]]) c11[j] = near;
      }
    }
    for (int p = 0; p < 4; ++p) {
      a00[p] = texel_pair(c00 + 2 * p);
      a10[p] = texel_pair(c10 + 2 * p);
      a01[p] = texel_pair(c01 + 2 * p);
      a11[p] = texel_pair(c11 + 2 * p);
    }
  }
  __m128i r01 = mix_pair(a00[0], a10[0], a01[0], a11[0], weight_pair<0>(wu8), weight_pair<0>(wv8));
  __m128i r23 = mix_pair(a00[1], a10[1], a01[1], a11[1], weight_pair<1>(wu8), weight_pair<1>(wv8));
  __m128i r45 = mix_pair(a00[2], a10[2], a01[2], a11[2], weight_pair<2>(wu8), weight_pair<2>(wv8));
  __m128i r67 = mix_pair(a00[3], a10[3], a01[3], a11[3], weight_pair<3>(wu8), weight_pair<3>(wv8));
  _mm_store_si128(reinterpret_cast<__m128i *>(c), _mm_packus_epi16(r01, r23));
  _mm_store_si128(reinterpret_cast<__m128i *>(c + 4), _mm_packus_epi16(r45, r67));
}

#if KV_RASTER_AVX2
// Largest integers not above eight floats, as floor4 gives them.
inline __m256i floor8(__m256 f) {
  const __m256i i = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), f, _CMP_GT_OQ)));
}
// The texel columns (or rows) of n that eight coordinates lie in, as the blocks' own way finds
// them: clamped (truncation serves as floor there, every negative coordinate going to 0) or
// masked (n a power of two).
inline __m256i cell8(__m256 f, int32_t n, bool clamp) {
  if (clamp)
    return _mm256_min_epi32(_mm256_max_epi32(_mm256_cvttps_epi32(f), _mm256_setzero_si256()),
                            _mm256_set1_epi32(n - 1));
  return _mm256_and_si256(floor8(f), _mm256_set1_epi32(n - 1));
}
// The four texel columns or rows around eight sample points, clamped or masked (sizes that are
// powers of two) as corners4 does, and the weight of the second one.
inline void corners8(__m256 g, int32_t n, bool clamp, __m256i *i0, __m256i *i1, __m256i *w) {
  const __m256i i = floor8(g);
  *w = _mm256_cvttps_epi32(_mm256_add_ps(
      _mm256_mul_ps(_mm256_sub_ps(g, _mm256_cvtepi32_ps(i)), _mm256_set1_ps(256.0f)), _mm256_set1_ps(0.5f)));
  __m256i j = _mm256_add_epi32(i, _mm256_set1_epi32(1));
  if (clamp) {
    const __m256i zero = _mm256_setzero_si256(), hi = _mm256_set1_epi32(n - 1);
    *i0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), hi);
    *i1 = _mm256_min_epi32(_mm256_max_epi32(j, zero), hi);
  } else {
    *i0 = _mm256_and_si256(i, _mm256_set1_epi32(n - 1));
    *i1 = _mm256_and_si256(j, _mm256_set1_epi32(n - 1));
  }
}

// Four points' corner pairs (one gather: each 8 bytes a texel and its right-hand neighbour) as
// the left and right corners in 16-bit channel lanes, points 0 and 1 in the low half.
inline void split_gathered(__m256i g, __m256i *left, __m256i *right) {
  const __m256i s = _mm256_shuffle_epi32(g, _MM_SHUFFLE(3, 1, 2, 0));
  *left = _mm256_unpacklo_epi8(s, _mm256_setzero_si256());
  *right = _mm256_unpackhi_epi8(s, _mm256_setzero_si256());
}

// Weights of four points (lanes first .. first + 3 of w8) over their four channel lanes each.
inline __m256i spread_weights(__m256i w8, __m256i lanes) {
  const __m256i w = _mm256_permutevar8x32_epi32(w8, lanes);
  return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

inline __m256i mix4(__m256i a00, __m256i a10, __m256i a01, __m256i a11, __m256i wu, __m256i wv) {
  const __m256i full = _mm256_set1_epi16(256), half = _mm256_set1_epi16(128);
  const __m256i iu = _mm256_sub_epi16(full, wu), iv = _mm256_sub_epi16(full, wv);
  const __m256i top = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a00, iu), _mm256_mullo_epi16(a10, wu)), half), 8);
  const __m256i bot = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a01, iu), _mm256_mullo_epi16(a11, wu)), half), 8);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, iv), _mm256_mullo_epi16(bot, wv)), half), 8);
}

// Sixteen pixels at a time (AVX2): channels in the sixteen 16-bit lanes of a register, pixels
// 0 .. 7 of a group in the low half, 8 .. 15 in the high one.
inline __m256i div255_16(__m256i p) {
  const __m256i t = _mm256_add_epi16(p, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}
// A RampWalk taken sixteen pixels at a time: lo holds pixels 0 .. 3 and 8 .. 11 of the group,
// hi 4 .. 7 and 12 .. 15, so that one in-lane pack puts them in order. It starts where the
// RampWalk stands and hands its place back (the low halves are the walk's next eight pixels).
struct RampWalk16 {
  __m256i lo, hi, sixteen;
  explicit RampWalk16(const RampWalk &w)
      : lo(_mm256_set_m128i(_mm_add_epi32(w.lo, w.eight), w.lo)),
        hi(_mm256_set_m128i(_mm_add_epi32(w.hi, w.eight), w.hi)),
        sixteen(_mm256_set_m128i(_mm_add_epi32(w.eight, w.eight), _mm_add_epi32(w.eight, w.eight))) {}
  __m256i next() {
    const __m256i half = _mm256_set1_epi32(0x8000);
    const __m256i v = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, half), 16),
                                         _mm256_srai_epi32(_mm256_add_epi32(hi, half), 16));
    lo = _mm256_add_epi32(lo, sixteen);
    hi = _mm256_add_epi32(hi, sixteen);
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
  }
  void hand_back(RampWalk *w) const {
    w->lo = _mm256_castsi256_si128(lo);
    w->hi = _mm256_castsi256_si128(hi);
  }
};
// Sixteen 0xAARRGGBB texels (c in pixel order) as four channel registers.
inline void texels16(const uint32_t *c, __m256i *r, __m256i *g, __m256i *b, __m256i *a) {
  const __m256i c0 = _mm256_load_si256(reinterpret_cast<const __m256i *>(c));
  const __m256i c1 = _mm256_load_si256(reinterpret_cast<const __m256i *>(c + 8));
  // Pixels 0 .. 3 and 8 .. 11, then 4 .. 7 and 12 .. 15, for the in-lane packs.
  const __m256i lo = _mm256_permute2x128_si256(c0, c1, 0x20), hi = _mm256_permute2x128_si256(c0, c1, 0x31);
  const __m256i mask8 = _mm256_set1_epi32(0xFF);
  *r = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(lo, 16), mask8),
                          _mm256_and_si256(_mm256_srli_epi32(hi, 16), mask8));
  *g = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(lo, 8), mask8),
                          _mm256_and_si256(_mm256_srli_epi32(hi, 8), mask8));
  *b = _mm256_packs_epi32(_mm256_and_si256(lo, mask8), _mm256_and_si256(hi, mask8));
  *a = _mm256_packs_epi32(_mm256_srli_epi32(lo, 24), _mm256_srli_epi32(hi, 24));
}
inline void unpack565_16(__m256i d, __m256i *r, __m256i *g, __m256i *b) {
  const __m256i r5 = _mm256_srli_epi16(d, 11);
  const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(d, 5), _mm256_set1_epi16(63));
  const __m256i b5 = _mm256_and_si256(d, _mm256_set1_epi16(31));
  *r = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
  *g = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
  *b = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
}

// Where eight sample points' texels lie: for each point the first texel of its upper and of its
// lower pair (a texel and its right-hand neighbour), and the weights that mix them.
struct Pairs8 {
  alignas(32) int32_t top[8], bottom[8];
  __m256i wu, wv;
};

// The pairs of eight sample points (texel coordinates fu, fv); false when some corner does not
// come that way (a wrapped edge, a keyed texel, a texture too narrow or wrapping a size that is
// not a power of two), for filter8_pairs to filter.
__attribute__((always_inline)) inline bool pairs_of8(const sRasterState &s, const float *fu, const float *fv,
                                                     Pairs8 *p) {
  const sRasterTexture &t = *s.texture;
  const int32_t w = t.width, h = t.height;
  const bool clamp_u = s.address_u == PLAT_ADDRESS_CLAMP, clamp_v = s.address_v == PLAT_ADDRESS_CLAMP;
  if (w < 2 || (!clamp_u && (w & (w - 1))) || (!clamp_v && (h & (h - 1)))) return false;
  const __m256 half = _mm256_set1_ps(0.5f);
  // The span stored the coordinates eight at a time (loaded the same way, they come straight from
  // the store).
  const __m256 u8 = _mm256_load_ps(fu);
  const __m256 v8 = _mm256_load_ps(fv);
  __m256i x0, x1, y0, y1, wu, wv;
  corners8(_mm256_sub_ps(u8, half), w, clamp_u, &x0, &x1, &wu);
  corners8(_mm256_sub_ps(v8, half), h, clamp_v, &y0, &y1, &wv);
  if (clamp_u) {
    // A clamped point past a side column has both corners on that column, which the pair beside
    // it gives with all the weight on that column: 0 on the left side (the pair starts there),
    // 256 on the right (the pair ends there). Each mix then gives the column's texel, as the two
    // equal corners would.
    const __m256i same = _mm256_cmpeq_epi32(x1, x0);
    const __m256i right = _mm256_and_si256(same, _mm256_cmpeq_epi32(x0, _mm256_set1_epi32(w - 1)));
    x0 = _mm256_add_epi32(x0, right);
    wu = _mm256_andnot_si256(same, wu);
    wu = _mm256_or_si256(wu, _mm256_and_si256(right, _mm256_set1_epi32(256)));
  } else {
    // A wrapped right-hand corner is not the next texel: it cannot come in the same 8 bytes as its
    // left-hand one.
    const __m256i next = _mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, _mm256_set1_epi32(1)));
    if (_mm256_movemask_epi8(next) != -1) return false;
  }
  __m256i r0, r1;  // first texel of each row
  if ((w & (w - 1)) == 0) {
    const __m128i shift = _mm_cvtsi32_si128(std::countr_zero(static_cast<uint32_t>(w)));
    r0 = _mm256_sll_epi32(y0, shift);
    r1 = _mm256_sll_epi32(y1, shift);
  } else {
    const __m256i width = _mm256_set1_epi32(w);
    r0 = _mm256_mullo_epi32(y0, width);
    r1 = _mm256_mullo_epi32(y1, width);
  }
  const __m256i i00 = _mm256_add_epi32(r0, x0), i01 = _mm256_add_epi32(r1, x0);
  _mm256_store_si256(reinterpret_cast<__m256i *>(p->top), i00);
  _mm256_store_si256(reinterpret_cast<__m256i *>(p->bottom), i01);
  p->wu = wu;
  p->wv = wv;
  if (s.colour_key && t.keyed) {
    // Keyed corners take another colour: only pairs free of keyed texels are mixed here.
    const uint8_t *k = t.keyed;
    uint32_t any = 0;
    for (int j = 0; j < 8; ++j) {
      uint16_t a, b;
      std::memcpy(&a, k + p->top[j], 2);
      std::memcpy(&b, k + p->bottom[j], 2);
      any |= a | b;
    }
    if (any) return false;
  }
  return true;
}

// The filtered colours of eight points from their pairs, the same values as bilinear().
__attribute__((always_inline)) inline void mix_pairs8(const sRasterTexture &t, const Pairs8 &p, uint32_t *c) {
  // Each pair comes in one 8-byte load (plain loads: gathers are slow on many processors).
  const uint32_t *argb = t.argb;
  auto pairs = [argb](const int32_t *idx) {
    long long p[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&p[k], argb + idx[k], 8);
    return _mm256_setr_epi64x(p[0], p[1], p[2], p[3]);
  };
  __m256i a00[2], a10[2], a01[2], a11[2];
  split_gathered(pairs(p.top), &a00[0], &a10[0]);
  split_gathered(pairs(p.top + 4), &a00[1], &a10[1]);
  split_gathered(pairs(p.bottom), &a01[0], &a11[0]);
  split_gathered(pairs(p.bottom + 4), &a01[1], &a11[1]);
  const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3),
                second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i m0 =
      mix4(a00[0], a10[0], a01[0], a11[0], spread_weights(p.wu, first), spread_weights(p.wv, first));
  const __m256i m1 =
      mix4(a00[1], a10[1], a01[1], a11[1], spread_weights(p.wu, second), spread_weights(p.wv, second));
  // Packed: points 0, 1, 4, 5 in the low half, 2, 3, 6, 7 in the high one.
  const __m256i packed = _mm256_packus_epi16(m0, m1);
  _mm256_store_si256(reinterpret_cast<__m256i *>(c),
                     _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)));
}

// Where eight sample points' 2 x 2 blocks lie (sRasterTexture::quads): for each point the texel
// its block starts at, and the weights that mix the block.
struct Quads8 {
  alignas(32) int32_t at[8];
  __m256i wu, wv;
};

// The blocks of eight sample points (texel coordinates fu, fv); false when a size that wraps is
// not a power of two.
__attribute__((always_inline)) inline bool quads_of8(const sRasterState &s, const float *fu, const float *fv,
                                                     Quads8 *p) {
  const sRasterTexture &t = *s.texture;
  const int32_t w = t.width, h = t.height;
  const bool clamp_u = s.address_u == PLAT_ADDRESS_CLAMP, clamp_v = s.address_v == PLAT_ADDRESS_CLAMP;
  if ((!clamp_u && (w & (w - 1))) || (!clamp_v && (h & (h - 1)))) return false;
  const __m256 half = _mm256_set1_ps(0.5f);
  __m256i x0, x1, y0, y1, wu, wv;
  corners8(_mm256_sub_ps(_mm256_load_ps(fu), half), w, clamp_u, &x0, &x1, &wu);
  corners8(_mm256_sub_ps(_mm256_load_ps(fv), half), h, clamp_v, &y0, &y1, &wv);
  // A clamped point before the first column (row) or past the last has both corners on that
  // column, but its block holds the column and the next (wrapped): all the weight goes to the
  // first, and the mix gives that column's texel, as the two equal corners would.
  if (clamp_u) wu = _mm256_andnot_si256(_mm256_cmpeq_epi32(x0, x1), wu);
  if (clamp_v) wv = _mm256_andnot_si256(_mm256_cmpeq_epi32(y0, y1), wv);
  __m256i r0;
  if ((w & (w - 1)) == 0)
    r0 = _mm256_sll_epi32(y0, _mm_cvtsi32_si128(std::countr_zero(static_cast<uint32_t>(w))));
  else
    r0 = _mm256_mullo_epi32(y0, _mm256_set1_epi32(w));
  _mm256_store_si256(reinterpret_cast<__m256i *>(p->at), _mm256_add_epi32(r0, x0));
  p->wu = wu;
  p->wv = wv;
  return true;
}

// Four points' blocks (two 16-byte loads into each register: points 0 and 2, 1 and 3) as the
// four corners in 16-bit channel lanes, points 0 and 1 in the low half, as split_gathered gives.
inline void split_quads(const uint32_t *q, const int32_t *at, __m256i *a00, __m256i *a10, __m256i *a01,
                        __m256i *a11) {
  auto block = [q](int32_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 4 * i)); };
  const __m256i a = _mm256_set_m128i(block(at[2]), block(at[0]));
  const __m256i b = _mm256_set_m128i(block(at[3]), block(at[1]));
  const __m256i top = _mm256_unpacklo_epi32(a, b), bottom = _mm256_unpackhi_epi32(a, b);
  *a00 = _mm256_unpacklo_epi8(top, _mm256_setzero_si256());
  *a10 = _mm256_unpackhi_epi8(top, _mm256_setzero_si256());
  *a01 = _mm256_unpacklo_epi8(bottom, _mm256_setzero_si256());
  *a11 = _mm256_unpackhi_epi8(bottom, _mm256_setzero_si256());
}

// The filtered colours of eight points from their blocks, the same values as bilinear().
__attribute__((always_inline)) inline void mix_quads8(const uint32_t *q, const Quads8 &p, uint32_t *c) {
  __m256i a00[2], a10[2], a01[2], a11[2];
  split_quads(q, p.at, &a00[0], &a10[0], &a01[0], &a11[0]);
  split_quads(q, p.at + 4, &a00[1], &a10[1], &a01[1], &a11[1]);
  const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3),
                second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i m0 =
      mix4(a00[0], a10[0], a01[0], a11[0], spread_weights(p.wu, first), spread_weights(p.wv, first));
  const __m256i m1 =
      mix4(a00[1], a10[1], a01[1], a11[1], spread_weights(p.wu, second), spread_weights(p.wv, second));
  const __m256i packed = _mm256_packus_epi16(m0, m1);
  _mm256_store_si256(reinterpret_cast<__m256i *>(c),
                     _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)));
}

// The filtered colours of eight points whose block weights are all 0 or 256: each point's colour
// is the one corner of its block the weights pick. False (nothing written) when some weight lies
// between.
__attribute__((always_inline)) inline bool corner_quads8(const uint32_t *q, const Quads8 &p, uint32_t *c) {
  if (!_mm256_testz_si256(_mm256_or_si256(p.wu, p.wv), _mm256_set1_epi32(255))) return false;
  const __m256i corner = _mm256_add_epi32(_mm256_srli_epi32(p.wu, 8), _mm256_srli_epi32(p.wv, 7));
  alignas(32) int32_t idx[8];
  _mm256_store_si256(
      reinterpret_cast<__m256i *>(idx),
      _mm256_add_epi32(_mm256_slli_epi32(_mm256_load_si256(reinterpret_cast<const __m256i *>(p.at)), 2),
                       corner));
  for (int j = 0; j < 8; ++j) c[j] = q[idx[j]];
  return true;
}

// The filtered colours of eight points whose weights are all 0 or 256 (points on texel centres,
// as a texture drawn one texel to a pixel has them): each mix then gives one corner unchanged,
// so that corner is read alone. False (nothing written) when some weight lies between.
__attribute__((always_inline)) inline bool corner_pairs8(const sRasterTexture &t, const Pairs8 &p,
                                                         uint32_t *c) {
  if (!_mm256_testz_si256(_mm256_or_si256(p.wu, p.wv), _mm256_set1_epi32(255))) return false;
  const __m256i lower = _mm256_cmpeq_epi32(p.wv, _mm256_set1_epi32(256));
  const __m256i row =
      _mm256_blendv_epi8(_mm256_load_si256(reinterpret_cast<const __m256i *>(p.top)),
                         _mm256_load_si256(reinterpret_cast<const __m256i *>(p.bottom)), lower);
  alignas(32) int32_t idx[8];
  _mm256_store_si256(reinterpret_cast<__m256i *>(idx), _mm256_add_epi32(row, _mm256_srli_epi32(p.wu, 8)));
  for (int j = 0; j < 8; ++j) c[j] = t.argb[idx[j]];
  return true;
}

// Bilinear filtering of eight sample points, the same values as bilinear().
__attribute__((always_inline)) inline void filter8(const sRasterState &s, const float *fu, const float *fv,
                                                   const int32_t *at_idx, uint32_t *c) {
  Pairs8 p;
  if (pairs_of8(s, fu, fv, &p))
    mix_pairs8(*s.texture, p, c);
  else
    filter8_pairs(s, fu, fv, at_idx, c);
}
#else
__attribute__((always_inline)) inline void filter8(const sRasterState &s, const float *fu, const float *fv,
                                                   const int32_t *at_idx, uint32_t *c) {
  filter8_pairs(s, fu, fv, at_idx, c);
}
#endif

template <bool TEX, bool PERSP, bool LINEAR, int BLEND>
void span(const SpanTri &tri, uint16_t *dst, uint16_t *zp, int32_t n, int32_t room, const double *at) {
  const sRasterState &s = *tri.s;
  const sRasterTexture *t = s.texture;
  const bool key = TEX && s.colour_key && t->keyed;
  const bool fog = s.fog, has_specular = s.specular;
  const bool ztest = zp != nullptr, zwrite = s.z_write != 0;
  const uint32_t zfunc = s.z_func, tblend = s.texture_blend;
  const int32_t *st = tri.step;
  const Ramp8 r8(Ramp(at[A_R], st[A_R], n), tri.lanes[A_R], st[A_R]);
  const Ramp8 g8(Ramp(at[A_G], st[A_G], n), tri.lanes[A_G], st[A_G]);
  const Ramp8 b8(Ramp(at[A_B], st[A_B], n), tri.lanes[A_B], st[A_B]);
  const Ramp8 a8(Ramp(at[A_A], st[A_A], n), tri.lanes[A_A], st[A_A]);
  RampWalk rr(r8), rg(g8), rb(b8), ra(a8);
  RampWalk rsr, rsg, rsb, rf;
  if (has_specular) {
    rsr = RampWalk(Ramp8(Ramp(at[A_SR], st[A_SR], n), tri.lanes[A_SR], st[A_SR]));
    rsg = RampWalk(Ramp8(Ramp(at[A_SG], st[A_SG], n), tri.lanes[A_SG], st[A_SG]));
    rsb = RampWalk(Ramp8(Ramp(at[A_SB], st[A_SB], n), tri.lanes[A_SB], st[A_SB]));
  }
  if (fog) rf = RampWalk(Ramp8(Ramp(at[A_FOG], st[A_FOG], n), tri.lanes[A_FOG], st[A_FOG]));
  const __m128i fog_r = _mm_set1_epi16(static_cast<int16_t>((s.fog_colour >> 16) & 0xFF));
  const __m128i fog_g = _mm_set1_epi16(static_cast<int16_t>((s.fog_colour >> 8) & 0xFF));
  const __m128i fog_b = _mm_set1_epi16(static_cast<int16_t>(s.fog_colour & 0xFF));
  const __m128i c255 = _mm_set1_epi16(255), mask8 = _mm_set1_epi32(0xFF);
  const float z0 = static_cast<float>(at[A_Z]), dz = tri.dz;
  int32_t iw = 1, ih = 1;
  bool clamp_u = false, clamp_v = false, pow2_u = false, pow2_v = false, tex_alpha = false;
  const uint32_t *argb = nullptr;
  __m128 tu0 = _mm_setzero_ps(), tv0 = tu0, rhw0 = tu0, dtu = tu0, dtv = tu0, drhw = tu0;
  int shift_w = -1;  // log2 of a power-of-two width
  if constexpr (TEX) {
    iw = t->width;
    ih = t->height;
    tu0 = _mm_set1_ps(static_cast<float>(at[A_U] * iw));
    tv0 = _mm_set1_ps(static_cast<float>(at[A_V] * ih));
    rhw0 = _mm_set1_ps(static_cast<float>(at[A_RHW]));
    dtu = _mm_set1_ps(tri.dtu);
    dtv = _mm_set1_ps(tri.dtv);
    drhw = _mm_set1_ps(tri.drhw);
    clamp_u = s.address_u == PLAT_ADDRESS_CLAMP;
    clamp_v = s.address_v == PLAT_ADDRESS_CLAMP;
    pow2_u = (iw & (iw - 1)) == 0;
    pow2_v = (ih & (ih - 1)) == 0;
    tex_alpha = t->has_alpha != 0;
    argb = t->argb;
    if (pow2_u) shift_w = std::countr_zero(static_cast<uint32_t>(iw));
  }
  const __m128 lim = _mm_set1_ps(COORD_LIMIT), nlim = _mm_set1_ps(-COORD_LIMIT), tiny = _mm_set1_ps(1e-30f);
  const __m128 one = _mm_set1_ps(1.0f);
  // With 1/w flat along the row every pixel divides by the same value: once for the span.
  const bool flat_rhw = PERSP && tri.flat_rhw;
  const __m128 w0 = _mm_div_ps(one, _mm_max_ps(rhw0, tiny));
  // Filtering needs the coordinates, and with a key the texel each point lies in; nearest sampling
  // that texel alone. On AVX2 a chunk of the span goes through three short passes: its coordinates
  // (eight in a register), its texels, then its pixels below. Blocks of one pass do not depend on
  // each other, so the processor overlaps them instead of waiting on each block's one long chain of
  // divides and loads. (Where the texel a point lies in is needed of a size that wraps without
  // being a power of two, the blocks take their own way.)
#if KV_RASTER_AVX2
  const bool cells = (clamp_u || pow2_u) && (clamp_v || pow2_v);  // cell8 finds the texels
  const bool wide = TEX && (LINEAR ? !key || cells : cells);
#else
  const bool wide = false;
#endif
#if KV_RASTER_AVX2
  // The common pixels (no depth test, specular or fog; a plain, translucent or additive blend)
  // go sixteen at a time where the texels (and with a key the texel each point lies in) come
  // from the chunk passes above.
  const bool fast16 = BLEND != BLEND_OTHER && !ztest && !has_specular && !fog && (!TEX || wide);
#endif
  constexpr int32_t CHUNK = 64;
  alignas(32) uint32_t cc[CHUNK];  // the chunk's filtered texels
  alignas(32) int32_t ci[CHUNK];   // with a key, the texel each of its points lies in
  alignas(16) uint16_t tail[8];
  for (int32_t chunk = 0; chunk < n; chunk += CHUNK) {
    const int32_t chunk_end = n - chunk < CHUNK ? n : chunk + CHUNK;
#if KV_RASTER_AVX2
    if constexpr (TEX) {
      if (wide) {
        alignas(32) float cu[CHUNK], cv[CHUNK];
        for (int32_t b = chunk; b < chunk_end; b += 8) {
          const __m256 k8 = _mm256_cvtepi32_ps(
              _mm256_add_epi32(_mm256_set1_epi32(b), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
          __m256 u = _mm256_add_ps(_mm256_set_m128(tu0, tu0), _mm256_mul_ps(k8, _mm256_set_m128(dtu, dtu)));
          __m256 v = _mm256_add_ps(_mm256_set_m128(tv0, tv0), _mm256_mul_ps(k8, _mm256_set_m128(dtv, dtv)));
          if constexpr (PERSP) {
            __m256 w = _mm256_set_m128(w0, w0);
            if (!flat_rhw) {
              const __m256 r =
                  _mm256_add_ps(_mm256_set_m128(rhw0, rhw0), _mm256_mul_ps(k8, _mm256_set_m128(drhw, drhw)));
              w = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(r, _mm256_set1_ps(1e-30f)));
            }
            u = _mm256_mul_ps(u, w);
            v = _mm256_mul_ps(v, w);
          }
          const __m256 lim8 = _mm256_set1_ps(COORD_LIMIT), nlim8 = _mm256_set1_ps(-COORD_LIMIT);
          u = _mm256_min_ps(_mm256_max_ps(u, nlim8), lim8);
          v = _mm256_min_ps(_mm256_max_ps(v, nlim8), lim8);
          _mm256_store_ps(cu + (b - chunk), u);
          _mm256_store_ps(cv + (b - chunk), v);
          if (key || !LINEAR) {
            const __m256i x = cell8(u, iw, clamp_u), y = cell8(v, ih, clamp_v);
            _mm256_store_si256(reinterpret_cast<__m256i *>(ci + (b - chunk)),
                               _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(iw)), x));
          }
        }
        if constexpr (LINEAR) {
          // The texture's 2 x 2 blocks serve where it has them (with a key, where it has their
          // key flags: blocks holding a keyed texel are filtered the general way).
          const uint32_t *q = tri.quads && (!key || t->quads_keyed) ? t->quads : nullptr;
          if (q) {
            // Where the blocks lie, then the blocks read and mixed.
            Quads8 quads[CHUNK / 8];
            bool mixable[CHUNK / 8];
            for (int32_t b = chunk; b < chunk_end; b += 8) {
              Quads8 &p = quads[(b - chunk) / 8];
              bool ok = quads_of8(s, cu + (b - chunk), cv + (b - chunk), &p);
              if (ok && key) {
                uint8_t any = 0;
                for (int j = 0; j < 8; ++j) any |= t->quads_keyed[p.at[j]];
                ok = any == 0;
              }
              mixable[(b - chunk) / 8] = ok;
            }
            for (int32_t b = chunk; b < chunk_end; b += 8) {
              const Quads8 &p = quads[(b - chunk) / 8];
              if (!mixable[(b - chunk) / 8])
                filter8_pairs(s, cu + (b - chunk), cv + (b - chunk), ci + (b - chunk), cc + (b - chunk));
              else if (!tri.corners || !corner_quads8(q, p, cc + (b - chunk)))
                mix_quads8(q, p, cc + (b - chunk));
            }
          } else {
            // Where the texels lie, then the texels read and mixed.
            Pairs8 pairs[CHUNK / 8];
            bool mixable[CHUNK / 8];
            for (int32_t b = chunk; b < chunk_end; b += 8)
              mixable[(b - chunk) / 8] =
                  pairs_of8(s, cu + (b - chunk), cv + (b - chunk), &pairs[(b - chunk) / 8]);
            for (int32_t b = chunk; b < chunk_end; b += 8) {
              if (mixable[(b - chunk) / 8]) {
                if (!tri.corners || !corner_pairs8(*t, pairs[(b - chunk) / 8], cc + (b - chunk)))
                  mix_pairs8(*t, pairs[(b - chunk) / 8], cc + (b - chunk));
              } else
                filter8_pairs(s, cu + (b - chunk), cv + (b - chunk), ci + (b - chunk), cc + (b - chunk));
            }
          }
        } else {
          // Nearest: the texels the points lie in (every block whole, its spare lanes included).
          for (int32_t j = 0; j < (chunk_end - chunk + 7) / 8 * 8; ++j) cc[j] = argb[ci[j]];
        }
      }
    }
#endif
    int32_t base = chunk;
#if KV_RASTER_AVX2
    if (fast16) {
      // Groups of sixteen while more than eight pixels of the chunk are left and the group lies
      // in the row's memory; the rest go the eight-pixel way below, the ramps handed back.
      RampWalk16 r16(rr), g16(rg), b16(rb), a16(ra);
      // A colour the same along the span is taken once; white leaves modulated texels as they
      // are (div255(t * 255) is t for every byte t).
      const bool still = tri.still_colour && r8.step == 0 && g8.step == 0 && b8.step == 0 && a8.step == 0;
      const __m256i still_r = r16.next(), still_g = g16.next(), still_b = b16.next(), still_a = a16.next();
      const bool white = still && fixed_channel(r8.start) == 255 && fixed_channel(g8.start) == 255 &&
                         fixed_channel(b8.start) == 255;
      if (!still) r16 = RampWalk16(rr), g16 = RampWalk16(rg), b16 = RampWalk16(rb), a16 = RampWalk16(ra);
      for (; chunk_end - base > 8 && base + 16 <= room; base += 16) {
        const int m = n - base < 16 ? n - base : 16;
        uint16_t *d = dst + base;
        __m256i cr = still_r, cg = still_g, cb = still_b, ca = still_a;
        if (!still) cr = r16.next(), cg = g16.next(), cb = b16.next(), ca = a16.next();
        if constexpr (TEX) {
          __m256i tr, tg, tb, ta;
          texels16(cc + (base - chunk), &tr, &tg, &tb, &ta);
          if (tblend == PLAT_TBLEND_DECAL || tblend == PLAT_TBLEND_COPY) {
            cr = tr, cg = tg, cb = tb, ca = ta;
          } else {
            if (white) {
              cr = tr, cg = tg, cb = tb;
            } else {
              cr = div255_16(_mm256_mullo_epi16(tr, cr));
              cg = div255_16(_mm256_mullo_epi16(tg, cg));
              cb = div255_16(_mm256_mullo_epi16(tb, cb));
            }
            if (tblend == PLAT_TBLEND_MODULATE_ALPHA)
              ca = div255_16(_mm256_mullo_epi16(ta, ca));
            else if (tex_alpha)
              ca = ta;
          }
        }
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d));
        if constexpr (BLEND != BLEND_NONE) {
          const __m256i c255_16 = _mm256_set1_epi16(255);
          __m256i dr, dg, db;
          unpack565_16(old, &dr, &dg, &db);
          if constexpr (BLEND == BLEND_TRANSLUCENT) {
            const __m256i na = _mm256_sub_epi16(c255_16, ca);
            cr = div255_16(_mm256_add_epi16(_mm256_mullo_epi16(cr, ca), _mm256_mullo_epi16(dr, na)));
            cg = div255_16(_mm256_add_epi16(_mm256_mullo_epi16(cg, ca), _mm256_mullo_epi16(dg, na)));
            cb = div255_16(_mm256_add_epi16(_mm256_mullo_epi16(cb, ca), _mm256_mullo_epi16(db, na)));
          } else {
            cr = _mm256_min_epi16(_mm256_add_epi16(dr, div255_16(_mm256_mullo_epi16(cr, ca))), c255_16);
            cg = _mm256_min_epi16(_mm256_add_epi16(dg, div255_16(_mm256_mullo_epi16(cg, ca))), c255_16);
            cb = _mm256_min_epi16(_mm256_add_epi16(db, div255_16(_mm256_mullo_epi16(cb, ca))), c255_16);
          }
        }
        const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(cr, 3), 11),
                                                           _mm256_slli_epi16(_mm256_srli_epi16(cg, 2), 5)),
                                           _mm256_srli_epi16(cb, 3));
        // Lanes 0 .. m - 1 take the new pixels, unless their texel is keyed out; the others
        // write back what they read.
        __m256i keep16 =
            _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(m)),
                               _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        if (key) {
          alignas(32) uint16_t keyed[16];
          const int32_t *ap = ci + (base - chunk);
          for (int j = 0; j < 16; ++j) keyed[j] = t->keyed[ap[j]];
          keep16 = _mm256_andnot_si256(
              _mm256_cmpgt_epi16(_mm256_load_si256(reinterpret_cast<const __m256i *>(keyed)),
                                 _mm256_setzero_si256()),
              keep16);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_blendv_epi8(old, px, keep16));
      }
      r16.hand_back(&rr);
      g16.hand_back(&rg);
      b16.hand_back(&rb);
      a16.hand_back(&ra);
    }
#endif
    for (; base < chunk_end; base += 8) {
      const int m = n - base < 8 ? n - base : 8;
      uint16_t *d = dst + base;
      // Lanes past the span write back what they read; only past the row's memory does the group
      // go through a copy.
      const bool copy = base + 8 > room;
      if (copy) {
        for (int j = 0; j < 8; ++j) tail[j] = j < m ? d[j] : 0;
        d = tail;
      }
      alignas(16) uint16_t live[8];
      __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i *>(first_lanes[m]));
      alignas(16) uint16_t zv[8];
      if (ztest || key) _mm_store_si128(reinterpret_cast<__m128i *>(live), keep);
      if (ztest) {
        for (int j = 0; j < m; ++j) {
          zv[j] = depth16(z0 + static_cast<float>(base + j) * dz);
          if (!z_pass(zfunc, zv[j], zp[base + j])) live[j] = 0;
        }
      }
      __m128i cr = rr.next(), cg = rg.next(), cb = rb.next();
      __m128i ca = ra.next();
      if constexpr (TEX) {
        alignas(32) float fu[8], fv[8];
        alignas(16) int32_t ix[8], iy[8], at_idx[8];
        alignas(32) uint32_t c[8];
        for (int h = 0; h < 8 && !wide; h += 4) {
          __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(base + h), _mm_set_epi32(3, 2, 1, 0)));
          __m128 u = _mm_add_ps(tu0, _mm_mul_ps(k, dtu)), v = _mm_add_ps(tv0, _mm_mul_ps(k, dtv));
          if constexpr (PERSP) {
            const __m128 w =
                flat_rhw ? w0 : _mm_div_ps(one, _mm_max_ps(_mm_add_ps(rhw0, _mm_mul_ps(k, drhw)), tiny));
            u = _mm_mul_ps(u, w);
            v = _mm_mul_ps(v, w);
          }
          u = _mm_min_ps(_mm_max_ps(u, nlim), lim);
          v = _mm_min_ps(_mm_max_ps(v, nlim), lim);
          _mm_store_ps(fu + h, u);
          _mm_store_ps(fv + h, v);
          // The texel each point lies in: sampled when filtering is nearest, and the key test
          // and keyed corners of linear filtering need it.
          if (!LINEAR || key) {
            const __m128i x = cell4(u, iw, clamp_u, pow2_u), y = cell4(v, ih, clamp_v, pow2_v);
            _mm_store_si128(reinterpret_cast<__m128i *>(ix + h), x);
            _mm_store_si128(reinterpret_cast<__m128i *>(iy + h), y);
            if (shift_w >= 0) {
              // A power-of-two row: the texel index is (y << log2 width) + x.
              __m128i idx = _mm_add_epi32(_mm_sll_epi32(y, _mm_cvtsi32_si128(shift_w)), x);
              _mm_store_si128(reinterpret_cast<__m128i *>(at_idx + h), idx);
            }
          }
        }
        if ((!LINEAR || key) && !wide) {
          if (!clamp_u && !pow2_u)
            for (int j = 0; j < 8; ++j) ix[j] = static_cast<int32_t>(fold(ix[j], iw, false, false));
          if (!clamp_v && !pow2_v)
            for (int j = 0; j < 8; ++j) iy[j] = static_cast<int32_t>(fold(iy[j], ih, false, false));
          if (shift_w < 0 || (!clamp_u && !pow2_u) || (!clamp_v && !pow2_v))
            for (int j = 0; j < 8; ++j) at_idx[j] = iy[j] * iw + ix[j];
        }
        const uint32_t *cp = wide ? cc + (base - chunk) : c;
        if constexpr (LINEAR) {
          if (!wide) filter8(s, fu, fv, at_idx, c);
        } else if (!wide) {
          for (int j = 0; j < 8; ++j) c[j] = argb[at_idx[j]];
        }
        if (key) {
          const int32_t *ap = wide ? ci + (base - chunk) : at_idx;
          for (int j = 0; j < m; ++j) {
            if (t->keyed[ap[j]]) live[j] = 0;
          }
        }
        __m128i c0 = _mm_load_si128(reinterpret_cast<const __m128i *>(cp));
        __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i *>(cp + 4));
        __m128i tr = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(c0, 16), mask8),
                                     _mm_and_si128(_mm_srli_epi32(c1, 16), mask8));
        __m128i tg = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(c0, 8), mask8),
                                     _mm_and_si128(_mm_srli_epi32(c1, 8), mask8));
        __m128i tb = _mm_packs_epi32(_mm_and_si128(c0, mask8), _mm_and_si128(c1, mask8));
        __m128i ta = _mm_packs_epi32(_mm_srli_epi32(c0, 24), _mm_srli_epi32(c1, 24));
        if (tblend == PLAT_TBLEND_DECAL || tblend == PLAT_TBLEND_COPY) {
          cr = tr, cg = tg, cb = tb, ca = ta;
        } else {
          cr = div255(_mm_mullo_epi16(tr, cr));
          cg = div255(_mm_mullo_epi16(tg, cg));
          cb = div255(_mm_mullo_epi16(tb, cb));
          if (tblend == PLAT_TBLEND_MODULATE_ALPHA)
            ca = div255(_mm_mullo_epi16(ta, ca));
          else if (tex_alpha)
            ca = ta;
        }
      }
      if (has_specular) {
        cr = _mm_min_epi16(_mm_add_epi16(cr, rsr.next()), c255);
        cg = _mm_min_epi16(_mm_add_epi16(cg, rsg.next()), c255);
        cb = _mm_min_epi16(_mm_add_epi16(cb, rsb.next()), c255);
      }
      if (fog) {
        __m128i f = rf.next(), g = _mm_sub_epi16(c255, f);
        cr = div255(_mm_add_epi16(_mm_mullo_epi16(cr, f), _mm_mullo_epi16(fog_r, g)));
        cg = div255(_mm_add_epi16(_mm_mullo_epi16(cg, f), _mm_mullo_epi16(fog_g, g)));
        cb = div255(_mm_add_epi16(_mm_mullo_epi16(cb, f), _mm_mullo_epi16(fog_b, g)));
      }
      __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
      if constexpr (BLEND != BLEND_NONE) {
        __m128i dr, dg, db;
        unpack565(old, &dr, &dg, &db);
        if constexpr (BLEND == BLEND_TRANSLUCENT) {
          __m128i na = _mm_sub_epi16(c255, ca);
          cr = div255(_mm_add_epi16(_mm_mullo_epi16(cr, ca), _mm_mullo_epi16(dr, na)));
          cg = div255(_mm_add_epi16(_mm_mullo_epi16(cg, ca), _mm_mullo_epi16(dg, na)));
          cb = div255(_mm_add_epi16(_mm_mullo_epi16(cb, ca), _mm_mullo_epi16(db, na)));
        } else if constexpr (BLEND == BLEND_ADDITIVE) {
          cr = _mm_min_epi16(_mm_add_epi16(dr, div255(_mm_mullo_epi16(cr, ca))), c255);
          cg = _mm_min_epi16(_mm_add_epi16(dg, div255(_mm_mullo_epi16(cg, ca))), c255);
          cb = _mm_min_epi16(_mm_add_epi16(db, div255(_mm_mullo_epi16(cb, ca))), c255);
        } else {
          alignas(16) uint16_t r8[8], g8[8], b8[8], a8[8], dr8[8], dg8[8], db8[8];
          _mm_store_si128(reinterpret_cast<__m128i *>(r8), cr);
          _mm_store_si128(reinterpret_cast<__m128i *>(g8), cg);
          _mm_store_si128(reinterpret_cast<__m128i *>(b8), cb);
          _mm_store_si128(reinterpret_cast<__m128i *>(a8), ca);
          _mm_store_si128(reinterpret_cast<__m128i *>(dr8), dr);
          _mm_store_si128(reinterpret_cast<__m128i *>(dg8), dg);
          _mm_store_si128(reinterpret_cast<__m128i *>(db8), db);
          for (int j = 0; j < 8; ++j) {
            r8[j] = static_cast<uint16_t>(blend_channel(s, r8[j], a8[j], dr8[j]));
            g8[j] = static_cast<uint16_t>(blend_channel(s, g8[j], a8[j], dg8[j]));
            b8[j] = static_cast<uint16_t>(blend_channel(s, b8[j], a8[j], db8[j]));
          }
          cr = _mm_load_si128(reinterpret_cast<const __m128i *>(r8));
          cg = _mm_load_si128(reinterpret_cast<const __m128i *>(g8));
          cb = _mm_load_si128(reinterpret_cast<const __m128i *>(b8));
        }
      }
      __m128i px = _mm_or_si128(
          _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(cr, 3), 11), _mm_slli_epi16(_mm_srli_epi16(cg, 2), 5)),
          _mm_srli_epi16(cb, 3));
      if (ztest || key) keep = _mm_load_si128(reinterpret_cast<const __m128i *>(live));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                       _mm_or_si128(_mm_and_si128(keep, px), _mm_andnot_si128(keep, old)));
      if (copy)
        for (int j = 0; j < m; ++j) dst[base + j] = tail[j];
      if (ztest && zwrite)
        for (int j = 0; j < m; ++j)
          if (live[j]) zp[base + j] = zv[j];
    }
  }
}
