// Stream token reader and writer: typed readers that skip white space and "#" comments, readers
// of words, names, quoted strings and lines, raw byte readers and the matching writers, on a
// packed-file stream (core/base/ff.h). They behave the same on a plain file and on an archive
// member; a member ends at its last byte, and a text-mode stream ends at a Ctrl-Z byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/ff.h"

// Bytes: the next byte 0..255, or -1 at the end; ff_peek leaves it unread.
int ff_getc(sFFStream *stream);
int ff_peek(sFFStream *stream);
// Non-zero at the end: a plain file's end flag; a member's position at or past its last byte.
int ff_feof(sFFStream *stream);
// Raw little-endian values; 1 when every byte was there.
int ff_read_u8(sFFStream *stream, uint8_t *out);
int ff_read_u16(sFFStream *stream, uint16_t *out);
int ff_read_u32(sFFStream *stream, uint32_t *out);

// White space (LF, CR, tab, VT, FF, blank): 1 when any was consumed.
int ff_skip_white(sFFStream *stream);
// One "#" comment up to its line feed (and a CR right after it): 1 when there was one.
int ff_skip_comment(sFFStream *stream);
// Comments and white space until neither is next.
void ff_skip_blanks(sFFStream *stream);

// Numbers (each skips blanks first): 1 when a value was read.
int ff_read_int(sFFStream *stream, int32_t *out);  // sign and digits; out 0 without digits
int ff_read_int16(sFFStream *stream, int16_t *out);
int ff_read_int8(sFFStream *stream, int8_t *out);
int ff_read_uint(sFFStream *stream, uint32_t *out);   // as "%u"
int ff_read_float(sFFStream *stream, float *out);     // as "%f"
int ff_read_int3(sFFStream *stream, int32_t out[3]);  // as "%d %d %d"

// Words into buffers of n bytes (at most n - 1 characters and a terminator).
int ff_read_word(sFFStream *stream, char *buffer, int n);    // up to white space or the end
int ff_read_name(sFFStream *stream, char *buffer, int n);    // a word starting with a letter
int ff_read_token(sFFStream *stream, char *buffer, int n);   // a bare word or a quoted string
int ff_read_quoted(sFFStream *stream, char *buffer, int n);  // "..." with backslash escapes
// Consumes the next byte when it is c: 1 then, else 0.
int ff_expect_char(sFFStream *stream, int c);
// One line without its end (CR, LF, CR LF or LF CR); 0 only at the end with nothing read.
int ff_read_line(sFFStream *stream, char *buffer, int n);
// Skips past the next line end (LF on a text stream, CR and a following LF on a binary one).
int ff_skip_line(sFFStream *stream);

// Blocks: 1 unless the end or an error was met; ff_read_bytes gives the number of bytes read.
int ff_fread(sFFStream *stream, void *buffer, size_t size, size_t count);
int ff_read_bytes(sFFStream *stream, void *buffer, int n);

// Writers: each value followed by a blank; 1 when written.
int ff_write_int(sFFStream *stream, int32_t value);
int ff_write_uint(sFFStream *stream, uint32_t value);
int ff_write_float(sFFStream *stream, float value);
int ff_write_int3(sFFStream *stream, const int32_t values[3]);
// ff_read_int3 when mode is 1, else ff_write_int3.
int ff_rw_int3(sFFStream *stream, int mode, int32_t values[3]);
// text right-aligned in n - 1 columns, then a blank.
int ff_write_word(sFFStream *stream, const char *text, int n);
// At most n - 1 characters of text in double quotes, " and \ escaped with a backslash.
int ff_write_quoted(sFFStream *stream, const char *text, int n);
// The line end (CR LF binary, LF text); line_pos := the position after it.
int ff_write_newline(sFFStream *stream);
// text, then the line end; 0 when the text could not be written.
int ff_write_line(sFFStream *stream, const char *text);
int ff_fwrite(sFFStream *stream, const void *buffer, size_t size, size_t count);
int ff_is_binary(sFFStream *stream);
