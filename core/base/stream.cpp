/*
 * Reads and writes the tokens of data files on an sFFStream; every read goes through read_byte
 * (one byte, with unread putting it back) or read_block (a run of bytes). For an archive member
 * both keep pos in step with the bytes taken and stop at offset + size; for a plain file pos is
 * left alone and the C stream's own end applies. The typed readers call ff_skip_blanks first, then
 * scan with one byte of lookahead and put back the byte that ended a token, so the next reader
 * starts on it. Nothing here clears end_flag once a read has set it, and ff_feof and ff_fread
 * report it. The writers follow each value with a blank, which the readers' white-space skipping
 * consumes.
 */
#include "core/base/stream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- byte access -------------------------------------------------------------------------
// Every read goes through here, so that a member ends at its last byte (never running on into
// the next member's bytes) and a text stream ends at a Ctrl-Z, as a text file does on Windows.

static int64_t member_end(const sFFStream *s) { return int64_t{s->entry->offset} + s->entry->size; }

static int read_byte(sFFStream *s) {
  if (!s || !s->file) return -1;
  // The member's bound is checked before touching the file, because the bytes after a member
  // belong to the next one.
  if (s->entry && s->pos >= member_end(s)) {
    s->end_flag = 1;
    return -1;
  }
  int c = std::fgetc(s->file);
  if (c == EOF) {
    s->end_flag = 1;
    return -1;
  }
  // The Ctrl-Z is pushed back rather than consumed, so every later read stops on it again and the
  // stream keeps reporting its end.
  if (!s->binary && c == FF_CTRL_Z) {
    std::ungetc(c, s->file);
    s->end_flag = 1;
    return -1;
  }
  // Only a member tracks pos; unread undoes this step, so a peek leaves pos unchanged.
  if (s->entry) s->pos++;
  return c;
}

// Puts back the one byte just read (the end is never put back).
static void unread(sFFStream *s, int c) {
  // At the end nothing was taken, so nothing is put back and pos stays as it is.
  if (c < 0) return;
  std::ungetc(c, s->file);
  if (s->entry) s->pos--;
}

static size_t read_block(sFFStream *s, uint8_t *buffer, size_t n) {
  if (!s || !s->file || !buffer) return 0;
  size_t want = n;
  if (s->entry) {
    // A member's remainder caps the request; asking past it sets the end flag even though the
    // bytes up to the end are still returned.
    const int64_t left = member_end(s) - s->pos;
    const size_t room = left > 0 ? static_cast<size_t>(left) : 0;
    if (want > room) {
      want = room;
      s->end_flag = 1;
    }
  }
  size_t got = want ? std::fread(buffer, 1, want, s->file) : 0;
  if (got < want) s->end_flag = 1;
  if (!s->binary) {
    // Seeks back over the Ctrl-Z and whatever followed it: with got 10 and the Ctrl-Z at index 4,
    // keep is 4 and the file moves back 6, so the next read starts on the Ctrl-Z again.
    if (auto *z = static_cast<uint8_t *>(std::memchr(buffer, FF_CTRL_Z, got))) {
      const size_t keep = static_cast<size_t>(z - buffer);
      std::fseek(s->file, -static_cast<long>(got - keep), SEEK_CUR);
      got = keep;
      s->end_flag = 1;
    }
  }
  if (s->entry) s->pos += static_cast<int64_t>(got);
  return got;
}

static bool is_white(int c) {
  return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f' || c == ' ';
}
static bool is_digit(int c) { return c >= '0' && c <= '9'; }
static bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int ff_getc(sFFStream *stream) { return read_byte(stream); }

int ff_peek(sFFStream *stream) {
  // A peek at the end returns -1 but still sets the end flag through read_byte.
  int c = read_byte(stream);
  unread(stream, c);
  return c;
}

int ff_feof(sFFStream *stream) {
  if (!stream || !stream->file) return 1;
  // A member is at its end once pos reaches offset + size, even before any read has failed there.
  if (stream->entry) return stream->pos >= member_end(stream) || stream->end_flag;
  return stream->end_flag || std::feof(stream->file);
}

int ff_read_u8(sFFStream *stream, uint8_t *out) {
  int c = read_byte(stream);
  if (c < 0) return 0;
  if (out) *out = static_cast<uint8_t>(c);
  return 1;
}

int ff_read_u16(sFFStream *stream, uint16_t *out) {
  uint8_t b[2];
  if (read_block(stream, b, 2) != 2) return 0;
  // Little-endian: the bytes 0x34 0x12 give 0x1234. In text mode a Ctrl-Z inside the two bytes
  // shortens the block and the read fails.
  if (out) *out = static_cast<uint16_t>(b[0] | b[1] << 8);
  return 1;
}

int ff_read_u32(sFFStream *stream, uint32_t *out) {
  uint8_t b[4];
  if (read_block(stream, b, 4) != 4) return 0;
  if (out) *out = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return 1;
}

// ---- skipping ----------------------------------------------------------------------------

int ff_skip_white(sFFStream *stream) {
  int any = 0;
  for (;;) {
    int c = read_byte(stream);
    if (!is_white(c)) {
      // The byte that ended the run is put back so the caller sees it; at the end nothing is put
      // back.
      unread(stream, c);
      return any;
    }
    any = 1;
  }
}

int ff_skip_comment(sFFStream *stream) {
  int c = read_byte(stream);
  if (c != '#') {
    unread(stream, c);
    return 0;
  }
  do c = read_byte(stream);
  while (c >= 0 && c != '\n');
  // A CR right after the LF is taken as part of an LF CR line end. A comment that runs to the end
  // of the stream still counts as one.
  if (c == '\n') {
    int d = read_byte(stream);
    if (d != '\r') unread(stream, d);
  }
  return 1;
}

void ff_skip_blanks(sFFStream *stream) {
  for (;;) {
    // Repeats because comments and white space can alternate, for example a blank line between two
    // comment lines.
    int white = ff_skip_white(stream);
    int comment = ff_skip_comment(stream);
    if (!white && !comment) return;
  }
}

// ---- numbers -----------------------------------------------------------------------------

// Sign and decimal digits, wrapping in 32 bits. Returns the number of digits read.
static int scan_decimal(sFFStream *s, uint32_t *value) {
  uint32_t v = 0;
  bool negative = false;
  int c = read_byte(s);
  if (c == '+' || c == '-') {
    // A sign followed by no digit stays consumed; only the byte after it is put back, and the
    // count of 0 reports the failure.
    negative = c == '-';
    c = read_byte(s);
  }
  int digits = 0;
  while (is_digit(c)) {
    // Wraps modulo 2^32: "4294967297" gives 1, and "-12" gives 0u - 12, which reads back as -12 in
    // ff_read_int.
    v = v * 10u + static_cast<uint32_t>(c - '0');
    digits++;
    c = read_byte(s);
  }
  unread(s, c);
  *value = negative ? 0u - v : v;
  return digits;
}

int ff_read_int(sFFStream *stream, int32_t *out) {
  ff_skip_blanks(stream);
  uint32_t v = 0;
  int digits = scan_decimal(stream, &v);
  // out is written even without digits, so a failed read leaves 0 there.
  if (out) *out = static_cast<int32_t>(v);
  return digits > 0;
}

int ff_read_int16(sFFStream *stream, int16_t *out) {
  int32_t v = 0;
  int ok = ff_read_int(stream, &v);
  // Keeps the low 16 bits of the 32-bit value: 70000 becomes 4464. The 8-bit reader below does the
  // same with 8 bits, so 300 becomes 44.
  if (out) *out = static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
  return ok;
}

int ff_read_int8(sFFStream *stream, int8_t *out) {
  int32_t v = 0;
  int ok = ff_read_int(stream, &v);
  if (out) *out = static_cast<int8_t>(static_cast<uint32_t>(v) & 0xFFu);
  return ok;
}

int ff_read_uint(sFFStream *stream, uint32_t *out) {
  ff_skip_blanks(stream);
  uint32_t v = 0;
  // Unlike ff_read_int, out is left untouched when no digit was read; "-1" gives 4294967295.
  if (!scan_decimal(stream, &v)) return 0;
  if (out) *out = v;
  return 1;
}

int ff_read_float(sFFStream *stream, float *out) {
  ff_skip_blanks(stream);
  // The text of a decimal number as formatted input takes it: sign, digits, a point and more
  // digits, an exponent. Far longer numbers than any data file holds stop at the buffer's end.
  char text[128];
  int n = 0, digits = 0;
  auto take = [&](int c) {
    text[n++] = static_cast<char>(c);
    return read_byte(stream);
  };
  // Keeps one byte of text free for the terminator: at most 127 characters are taken, and the byte
  // that stopped the scan is put back.
  auto room = [&] { return n < static_cast<int>(sizeof text) - 1; };
  int c = read_byte(stream);
  if (c == '+' || c == '-') c = take(c);
  while (is_digit(c) && room()) c = take(c), digits++;
  if (c == '.' && room()) {
    c = take(c);
    while (is_digit(c) && room()) c = take(c), digits++;
  }
  // An exponent is only taken after at least one digit. For "-2.5e3x" the text is "-2.5e3" and the
  // x is put back; when only the "e" is present, strtof parses the digits before it.
  if (digits && (c == 'e' || c == 'E') && room()) {
    c = take(c);
    if ((c == '+' || c == '-') && room()) c = take(c);
    while (is_digit(c) && room()) c = take(c);
  }
  unread(stream, c);
  text[n] = 0;
  // With no digit the bytes taken so far, such as a lone sign or point, stay consumed.
  if (!digits) return 0;
  if (out) *out = std::strtof(text, nullptr);
  return 1;
}

int ff_read_int3(sFFStream *stream, int32_t out[3]) {
  ff_skip_blanks(stream);
  for (int i = 0; i < 3; i++) {
    // Between the three values only white space is skipped, not comments; on a failure the values
    // already stored in out stay there.
    ff_skip_white(stream);
    uint32_t v = 0;
    if (!scan_decimal(stream, &v)) return 0;
    if (out) out[i] = static_cast<int32_t>(v);
  }
  return 1;
}

// ---- words -------------------------------------------------------------------------------

static int read_word(sFFStream *stream, char *buffer, int n, bool name) {
  if (!buffer || n <= 0) return 0;
  buffer[0] = 0;
  ff_skip_blanks(stream);
  // A name must start with a letter; the first byte is only peeked, so on failure it is left for
  // the next read.
  if (name && !is_letter(ff_peek(stream))) return 0;
  int stored = 0;
  // Reads up to n bytes but stores at most n - 1: with n 4 and "abcd ", the buffer holds "abc",
  // the d is consumed and the result is 0.
  for (int read = 0; read < n; read++) {
    int c = read_byte(stream);
    // The white-space byte that ends a word is consumed, not put back.
    if (c < 0 || is_white(c)) {
      buffer[stored] = 0;
      if (name && c < 0) return 0;  // a name must end before the end of the file
      return stored > 0;
    }
    if (stored < n - 1) buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  return 0;  // n bytes without white space: the word does not fit
}

int ff_read_word(sFFStream *stream, char *buffer, int n) { return read_word(stream, buffer, n, false); }
int ff_read_name(sFFStream *stream, char *buffer, int n) { return read_word(stream, buffer, n, true); }

int ff_read_token(sFFStream *stream, char *buffer, int n) {
  if (!buffer || n <= 0) return 0;
  buffer[0] = 0;
  ff_skip_blanks(stream);
  // The end is checked after the blanks, so a stream holding only white space and comments gives
  // 0.
  if (ff_peek(stream) < 0) return 0;
  int stored = 0;
  bool started = false, quoted = false, escape = false;
  // A token longer than n - 1 characters is cut with 1 returned, and the rest is left for the next
  // read.
  while (stored < n - 1) {
    int c = read_byte(stream);
    if (c < 0) break;
    // Control bytes other than tab, CR and LF end the token and are put back; in binary mode this
    // includes a Ctrl-Z.
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') {
      unread(stream, c);
      break;
    }
    if (!started) {
      // Blanks and tab, CR and LF before the token are passed over; an opening quote switches to
      // quoted mode and is not stored.
      if (c <= 32) continue;
      started = true;
      if (c == '"') {
        quoted = true;
        continue;
      }
      buffer[stored++] = static_cast<char>(c);
      continue;
    }
    if (!quoted) {
      if (c <= 32) {
        unread(stream, c);
        break;
      }
      buffer[stored++] = static_cast<char>(c);
      continue;
    }
    if (c < 32) {
      unread(stream, c);
      break;
    }
    // "a\\b" between quotes yields a\b, and "a\"b" yields a"b; any other character clears the
    // escape, so a backslash before it is kept.
    if (c == '\\') {
      // A second backslash folds into the first; a single one may escape a quote.
      if (escape) {
        escape = false;
      } else {
        buffer[stored++] = '\\';
        escape = true;
      }
      continue;
    }
    if (c == '"') {
      if (escape) {
        buffer[stored - 1] = '"';
        escape = false;
        continue;
      }
      break;  // the closing quote is consumed
    }
    escape = false;
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  // An empty quoted string gives 0, because only the stored count is tested.
  return stored > 0;
}

int ff_read_quoted(sFFStream *stream, char *buffer, int n) {
  if (!buffer || n <= 0) return 0;
  buffer[0] = 0;
  ff_skip_blanks(stream);
  if (!ff_expect_char(stream, '"')) return 0;
  int stored = 0;
  for (;;) {
    int c = read_byte(stream);
    if (c < 0) break;
    // An empty "" succeeds with an empty buffer, unlike ff_read_token.
    if (c == '"') {
      buffer[stored] = 0;
      return 1;
    }
    // A string too long for the buffer gives 0 with its first n - 1 characters stored.
    if (stored >= n - 1) {
      unread(stream, c);  // the string does not fit; the rest stays unread
      break;
    }
    if (c == '\\') {
      // The byte after a backslash is stored as it is, without translation: a backslash and n
      // store n.
      c = read_byte(stream);
      if (c < 0) break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = 0;
  return 0;
}

int ff_expect_char(sFFStream *stream, int c) {
  int d = read_byte(stream);
  if (d >= 0 && d == c) return 1;
  unread(stream, d);
  return 0;
}

// Consumes the other half of a CR LF or LF CR pair after the line end c.
static void finish_line_end(sFFStream *stream, int c) {
  int d = read_byte(stream);
  // Only a CR and LF in either order make a pair: "\n\n" and "\r\r" stay two line ends.
  if (!((c == '\n' && d == '\r') || (c == '\r' && d == '\n'))) unread(stream, d);
}

int ff_read_line(sFFStream *stream, char *buffer, int n) {
  if (!stream || !buffer || n <= 0) return 0;
  int stored = 0;
  bool ended = false;
  while (stored < n - 1) {
    int c = read_byte(stream);
    if (c < 0) break;
    if (c == '\n' || c == '\r') {
      finish_line_end(stream, c);
      ended = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  // With n 4, "abc\n" consumes the LF with the line; for "abcd" the d is put back and 1 is
  // returned, so the next call reads "d".
  if (!ended && stored == n - 1) {
    // A line that exactly fills the buffer takes its line end with it; the rest of a longer
    // line is the next read.
    int c = read_byte(stream);
    if (c == '\n' || c == '\r') {
      finish_line_end(stream, c);
      ended = true;
    } else {
      unread(stream, c);
      ended = c >= 0;
    }
  }
  buffer[stored] = 0;
  // An empty line still returns 1 with an empty buffer; 0 means the end came before any byte.
  return stored > 0 || ended;
}

int ff_skip_line(sFFStream *stream) {
  if (!stream) return 0;
  // On a binary stream a bare LF is not a line end; the text stream matches the line end
  // ff_write_newline writes.
  const int end = stream->binary ? '\r' : '\n';
  for (;;) {
    int c = read_byte(stream);
    if (c < 0) return 0;
    if (c != end) continue;
    if (end == '\r') {
      int d = read_byte(stream);
      if (d != '\n') unread(stream, d);
    }
    return 1;
  }
}

// ---- blocks ------------------------------------------------------------------------------

int ff_fread(sFFStream *stream, void *buffer, size_t size, size_t count) {
  if (!stream || !stream->file || !buffer) return 0;
  // Rejects a size * count that would overflow size_t before reading anything.
  if (size && count > SIZE_MAX / size) return 0;
  read_block(stream, static_cast<uint8_t *>(buffer), size * count);
  // The result reflects the stream's end flag and error state, not only the bytes this call read.
  return !(stream->end_flag || std::feof(stream->file) || std::ferror(stream->file));
}

int ff_read_bytes(sFFStream *stream, void *buffer, int n) {
  if (n <= 0) return 0;
  return static_cast<int>(read_block(stream, static_cast<uint8_t *>(buffer), static_cast<size_t>(n)));
}

// ---- writers -----------------------------------------------------------------------------

static int writable(sFFStream *s) { return s && s->file; }

int ff_write_int(sFFStream *stream, int32_t value) {
  return writable(stream) && std::fprintf(stream->file, "%d ", value) >= 0;
}

int ff_write_uint(sFFStream *stream, uint32_t value) {
  return writable(stream) && std::fprintf(stream->file, "%u ", value) >= 0;
}

int ff_write_float(sFFStream *stream, float value) {
  // "%f" prints six decimals: 1.5 is written as "1.500000 ", and values below 0.0000005 in
  // magnitude print as zeros.
  return writable(stream) && std::fprintf(stream->file, "%f ", static_cast<double>(value)) >= 0;
}

int ff_write_int3(sFFStream *stream, const int32_t values[3]) {
  return writable(stream) && values &&
         std::fprintf(stream->file, "%d %d %d ", values[0], values[1], values[2]) >= 0;
}

int ff_rw_int3(sFFStream *stream, int mode, int32_t values[3]) {
  // Any mode other than 1 writes.
  return mode == 1 ? ff_read_int3(stream, values) : ff_write_int3(stream, values);
}

int ff_write_word(sFFStream *stream, const char *text, int n) {
  if (!writable(stream) || !text) return 0;
  // Pads on the left to n - 1 columns without cutting a longer text: n 6 and "ab" give "   ab ".
  return std::fprintf(stream->file, "%*s ", n > 1 ? n - 1 : 0, text) >= 0;
}

int ff_write_quoted(sFFStream *stream, const char *text, int n) {
  if (!writable(stream) || !text) return 0;
  if (std::fputc('"', stream->file) == EOF) return 0;
  // Escapes the characters ff_read_quoted and ff_read_token take back literally; with n of 1 or
  // less only the two quotes are written.
  for (int i = 0; text[i] && i < n - 1; i++) {
    if ((text[i] == '"' || text[i] == '\\') && std::fputc('\\', stream->file) == EOF) return 0;
    if (std::fputc(static_cast<unsigned char>(text[i]), stream->file) == EOF) return 0;
  }
  return std::fputc('"', stream->file) != EOF;
}

int ff_write_newline(sFFStream *stream) {
  if (!writable(stream)) return 0;
  if (std::fputs(stream->binary ? "\r\n" : "\n", stream->file) == EOF) return 0;
  // line_pos takes ftell's value narrowed to 32 bits, which is -1 when ftell fails.
  stream->line_pos = static_cast<int32_t>(std::ftell(stream->file));
  return 1;
}

int ff_write_line(sFFStream *stream, const char *text) {
  if (!writable(stream) || !text) return 0;
  if (std::fputs(text, stream->file) == EOF) return 0;
  return ff_write_newline(stream);
}

int ff_fwrite(sFFStream *stream, const void *buffer, size_t size, size_t count) {
  if (!writable(stream) || !buffer) return 0;
  std::fwrite(buffer, size, count, stream->file);
  // The C stream's error indicator is sticky, so an error from an earlier write also gives 0 here.
  return !std::ferror(stream->file);
}

int ff_is_binary(sFFStream *stream) { return stream ? stream->binary : 0; }
