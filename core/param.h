// Parameter text: the parenthesised key/value text of a world-file object, handed to the
// MSG_PARAMS handlers in one shared block. Keys begin with ":" and are matched exactly; every
// search starts again from the beginning of the block, so keys may come in any order.
#pragma once
#include <cstdint>

constexpr int PARAM_TEXT_MAX = 1024;  // text bytes including the terminating zero

struct sParamBlock {
  int32_t size;               // characters of text (at most PARAM_TEXT_MAX - 1)
  int32_t pos;                // read position
  char text[PARAM_TEXT_MAX];  // the text and a terminating zero
};

// ---- parameter state ------------------------------------------------------------------------
extern sParamBlock param_block;  // the one block filled per world-file object

// Empties the block (size 0, position 0, empty text).
void param_clear(sParamBlock *block);
// Copies the next token into out; 1 when text remains after it, else 0. Past the last token the
// token is one blank and the result 0.
int param_next_token(sParamBlock *block, char (&out)[PARAM_TEXT_MAX]);
// Positions the block just after the first token equal to key; 1 when found with text after it,
// else 0 (position 0).
int param_find_key(sParamBlock *block, const char *key);
// Typed readers of the next token: 1 when a value was stored, else 0 with out unchanged. Ints
// read T/t as 1, F/f as 0, else the leading decimal number (0 when none); short and byte keep
// the low 16 or 8 bits.
int param_read_int(sParamBlock *block, int32_t *out);
int param_read_short(sParamBlock *block, int16_t *out);
int param_read_byte(sParamBlock *block, uint8_t *out);
int param_read_float(sParamBlock *block, float *out);
// As param_next_token.
int param_read_word(sParamBlock *block, char (&out)[PARAM_TEXT_MAX]);

// Conversions of the typed readers (leading white space, sign, digits; never overflowing:
// values beyond the type saturate).
int32_t param_atoi(const char *text);
double param_atof(const char *text);
