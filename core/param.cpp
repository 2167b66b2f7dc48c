// Parameter text: tokeniser, key search and typed readers.
#include "core/param.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

// ---- parameter state ------------------------------------------------------------------------
sParamBlock param_block;  // filled per world-file object, valid during MSG_PARAMS only

void param_clear(sParamBlock *block) {
  block->size = 0;
  block->pos = 0;
  block->text[0] = 0;
}

static inline bool is_space(unsigned char c) { return c == ' ' || c == '\t'; }
static inline bool ends_token(unsigned char c) { return c == '\t' || c == '(' || c == ')'; }

int param_next_token(sParamBlock *block, char (&out)[PARAM_TEXT_MAX]) {
  // A block whose size or position was set out of range is read as far as its buffer holds.
  int32_t size = block->size;
  if (size < 0) size = 0;
  if (size > PARAM_TEXT_MAX - 1) size = PARAM_TEXT_MAX - 1;
  if (block->pos < 0) block->pos = 0;
  int32_t pos = block->pos;
  if (pos >= size) {
    // Past the last token: one blank, and no text remains.
    out[0] = ' ';
    out[1] = 0;
    return 0;
  }
  const auto *text = reinterpret_cast<const unsigned char *>(block->text);
  unsigned char c;
  do {
    c = text[pos++];
  } while (is_space(c) && pos < size);
  int n = 0;
  if (c == '(' || c == ')') {
    out[n++] = static_cast<char>(c);
  } else if (c == '"') {
    while (pos < size) {
      unsigned char d = text[pos];
      if (d == '"') {
        pos++;  // the closing quote is consumed
        break;
      }
      if (ends_token(d)) break;
      out[n++] = static_cast<char>(d);
      pos++;
    }
  } else {
    out[n++] = static_cast<char>(c);
    while (pos < size) {
      unsigned char d = text[pos];
      if (d == ' ' || ends_token(d)) break;
      out[n++] = static_cast<char>(d);
      pos++;
    }
  }
  out[n] = 0;
  block->pos = pos;
  return pos < size ? 1 : 0;
}

int param_find_key(sParamBlock *block, const char *key) {
  char token[PARAM_TEXT_MAX];
  block->pos = 0;
  if (!key) return 0;
  for (;;) {
    int more = param_next_token(block, token);
    if (more && std::strcmp(token, key) == 0) return 1;
    if (!more) break;  // the text ended, or the match was the last token
  }
  block->pos = 0;
  return 0;
}

// Skips the white space that atoi and atof skip.
static const char *skip_white(const char *s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') s++;
  return s;
}

int32_t param_atoi(const char *text) {
  const char *s = skip_white(text);
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    v = v * 10 + (*s - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;  // saturate
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

double param_atof(const char *text) {
  // Only the plain decimal form counts (sign, digits, point, digits, exponent): no hexadecimal,
  // infinity or not-a-number, so values always convert to finite numbers.
  const char *s = skip_white(text);
  const char *start = s;
  if (*s == '+' || *s == '-') s++;
  const char *digits = s;
  while (*s >= '0' && *s <= '9') s++;
  if (*s == '.') {
    s++;
    while (*s >= '0' && *s <= '9') s++;
  }
  if (s == digits || (s == digits + 1 && *digits == '.')) return 0.0;
  if (*s == 'e' || *s == 'E') {
    const char *e = s + 1;
    if (*e == '+' || *e == '-') e++;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') e++;
      s = e;
    }
  }
  char buf[PARAM_TEXT_MAX];
  size_t n = static_cast<size_t>(s - start);
  if (n >= sizeof buf) n = sizeof buf - 1;
  std::memcpy(buf, start, n);
  buf[n] = 0;
  double v = std::strtod(buf, nullptr);
  if (v > DBL_MAX) v = DBL_MAX;
  if (v < -DBL_MAX) v = -DBL_MAX;
  return v;
}

int param_read_int(sParamBlock *block, int32_t *out) {
  char token[PARAM_TEXT_MAX];
  if (!param_next_token(block, token)) return 0;
  if (token[0] == 'T' || token[0] == 't')
    *out = 1;
  else if (token[0] == 'F' || token[0] == 'f')
    *out = 0;
  else
    *out = param_atoi(token);
  return 1;
}

int param_read_short(sParamBlock *block, int16_t *out) {
  int32_t v;
  if (!param_read_int(block, &v)) return 0;
  *out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
  return 1;
}

int param_read_byte(sParamBlock *block, uint8_t *out) {
  int32_t v;
  if (!param_read_int(block, &v)) return 0;
  *out = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
  return 1;
}

int param_read_float(sParamBlock *block, float *out) {
  char token[PARAM_TEXT_MAX];
  if (!param_next_token(block, token)) return 0;
  double v = param_atof(token);
  // Beyond the float range the value saturates rather than overflowing the conversion.
  if (v > FLT_MAX) v = FLT_MAX;
  if (v < -FLT_MAX) v = -FLT_MAX;
  *out = static_cast<float>(v);
  return 1;
}

int param_read_word(sParamBlock *block, char (&out)[PARAM_TEXT_MAX]) { return param_next_token(block, out); }
