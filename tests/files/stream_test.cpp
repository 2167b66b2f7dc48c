// The stream token reader and writer, run on a plain file and on an archive member alike.
#include <cstring>

#include "tests/files/files_fixture.h"

namespace {

// Every HeldText test runs twice, once with the text in a plain file and once as an archive
// member; the suffix comes from holder_name, so a failure reads as "Holders/HeldText.Name/plain"
// or ".../member".
INSTANTIATE_TEST_SUITE_P(Holders, HeldText, ::testing::Values(Holder::Plain, Holder::Member),
                         [](const auto &info) { return std::string(holder_name(info.param)); });

// One read and what it should give.
struct TokenCase {
  const char *text;
  // Passed to the reader as its limit, terminator included; "abcdefgh" with n 5 stores the four
  // bytes "abcd" and leaves 'e' unread.
  int n;  // buffer size
  // 1 when a token was stored, 0 when the reader found none.
  int result;
  const char *value;
  // Read with ff_getc after the call, so it shows exactly where the reader stopped; in the member
  // holder, -1 proves the reader halted at the member's end instead of running into the "NEXT"
  // member that follows with no Ctrl-Z between.
  int next;  // the byte left unread afterwards (-1: the end)
};

// Comments run from '#' to the line end and are skipped before a token; quoted tokens unescape
// backslash pairs but still end at a line feed, a tab or a control byte.
TEST_P(HeldText, TokenReaderSkipsCommentsAndReadsQuotesAndEscapes) {
  const TokenCase cases[] = {
      {"  word rest", 32, 1, "word", ' '},
      {"# comment line\r\n\t# another\n  word", 32, 1, "word", -1},
      {"#only a comment", 32, 0, "", -1},
      {"word\tnext", 32, 1, "word", '\t'},                 // the tab stays
      {"\"a b\" c", 32, 1, "a b", ' '},                    // the closing quote is consumed
      {"\"a\\\"b\\\"c\"", 32, 1, "a\"b\"c", -1},           // escaped quotes
      {"\"back\\\\slash\" x", 32, 1, "back\\slash", ' '},  // a doubled backslash is one
      {"\"back\\\\\" x", 32, 1, "back\\", ' '},            // ... and does not escape the quote
      {"\"broken\nline\"", 32, 1, "broken", '\n'},         // a line feed ends a quoted token
      {"\"tab\tinside\"", 32, 1, "tab", '\t'},             // so does a tab
      {"abc\x01"
       "def",
       32, 1, "abc", 1},                // a control byte ends it, left unread
      {"abcdefgh", 5, 1, "abcd", 'e'},  // a full buffer ends it
      {"\"\"", 32, 0, "", -1},          // an empty string stores nothing
      {"   ", 32, 0, "", -1},
  };
  // Each case opens its own stream, so no case starts where the previous one stopped.
  for (const TokenCase &c : cases) {
    SCOPED_TRACE(c.text);
    sFFStream *s = open_text(c.text);
    ASSERT_NE(s, nullptr);
    char buf[64];
    // c.n is passed rather than sizeof buf, so the full-buffer case can cut the token at n - 1
    // characters.
    EXPECT_EQ(ff_read_token(s, buf, c.n), c.result);
    EXPECT_STREQ(buf, c.value);
    EXPECT_EQ(ff_getc(s), c.next);
    ff_fclose(s);
  }
}

// The three readers share one signature, so one table drives them through a function pointer.
TEST_P(HeldText, WordNameAndQuotedReaders) {
  struct Case {
    int (*reader)(sFFStream *, char *, int);
    const char *text;
    int n, result;
    const char *value;
    int next;
  } cases[] = {
      {ff_read_word, "abcd efg", 5, 1, "abcd", 'e'},     // n - 1 characters and a blank fit
      {ff_read_word, "abcde fg", 5, 0, "abcd", ' '},     // n characters do not
      {ff_read_word, "# c\n  last", 16, 1, "last", -1},  // a word ended by the end is taken
      {ff_read_word, "\r\n", 16, 0, "", -1},
      {ff_read_name, "name1 x", 16, 1, "name1", 'x'},
      {ff_read_name, "1name x", 16, 0, "", '1'},  // must start with a letter; nothing consumed
      {ff_read_name, "last", 16, 0, "last", -1},  // a name ended by the end fails
      {ff_read_quoted, " \"a\\\"b\\\\c\" x", 16, 1, "a\"b\\c", ' '},
      {ff_read_quoted, "word", 16, 0, "", 'w'},  // not a quote: the byte stays
      {ff_read_quoted, "\"unterminated", 32, 0, "unterminated", -1},
      {ff_read_quoted, "\"toolong\"", 4, 0, "too", 'l'},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    sFFStream *s = open_text(c.text);
    ASSERT_NE(s, nullptr);
    char buf[64];
    EXPECT_EQ(c.reader(s, buf, c.n), c.result);
    EXPECT_STREQ(buf, c.value);
    // next tells whether the ending byte was consumed: "name1 x" leaves 'x', so the blank went
    // with the name, while "1name x" leaves '1', so a failed name consumes nothing.
    EXPECT_EQ(ff_getc(s), c.next);
    ff_fclose(s);
  }
}

// All the reads share one stream, so each case starts where the one before it stopped.
TEST_P(HeldText, NumberReaders) {
  sFFStream *s = open_text("# header\n+12x -7 - 3 99999999999 4294967295 -1 1.5e2 -.25 . 1 2 3 1 2");
  ASSERT_NE(s, nullptr);
  int32_t i = -1;
  EXPECT_EQ(ff_read_int(s, &i), 1);
  EXPECT_EQ(i, 12);
  // The first read skipped the comment line and stopped before 'x'; this ff_getc consumes it so
  // the next read starts at " -7".
  EXPECT_EQ(ff_getc(s), 'x');
  EXPECT_EQ(ff_read_int(s, &i), 1);
  EXPECT_EQ(i, -7);
  // In "- 3" the lone minus fails and stores 0, yet the following read gets 3, so the minus is
  // consumed and the digit is not.
  EXPECT_EQ(ff_read_int(s, &i), 0) << "a lone minus sign";
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ff_read_int(s, &i), 1);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(ff_read_int(s, &i), 1);
  // 99999999999 does not fit in 32 bits, and the expected value is its low 32 bits.
  EXPECT_EQ(i, static_cast<int32_t>(99999999999LL & 0xFFFFFFFF)) << "wraps in 32 bits";
  uint32_t u = 0;
  EXPECT_EQ(ff_read_uint(s, &u), 1);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(ff_read_uint(s, &u), 1);
  EXPECT_EQ(u, 4294967295u) << "\"%u\" takes a minus sign";
  float f = 0;
  EXPECT_EQ(ff_read_float(s, &f), 1);
  EXPECT_FLOAT_EQ(f, 150.0f);
  EXPECT_EQ(ff_read_float(s, &f), 1);
  EXPECT_FLOAT_EQ(f, -0.25f);
  // "." holds no digits and fails; the next token is "1", so the triple read sees "1 2 3", and the
  // weighted sum 1 + 2*10 + 3*100 = 321 checks that the order is kept.
  EXPECT_EQ(ff_read_float(s, &f), 0);
  int32_t three[3] = {};
  EXPECT_EQ(ff_read_int3(s, three), 1);
  EXPECT_EQ(three[0] + three[1] * 10 + three[2] * 100, 321);
  EXPECT_EQ(ff_read_int3(s, three), 0) << "only two values left";
  ff_fclose(s);

  // The narrow readers keep the low bits: 70000 & 0xFFFF is 4464, 300 & 0xFF is 44 and -129 & 0xFF
  // is 127.
  s = open_text("70000 300 -129");
  int16_t h = 0;
  int8_t b = 0;
  EXPECT_EQ(ff_read_int16(s, &h), 1);
  EXPECT_EQ(h, static_cast<int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(ff_read_int8(s, &b), 1);
  EXPECT_EQ(b, static_cast<int8_t>(300 & 0xFF));
  EXPECT_EQ(ff_read_int8(s, &b), 1);
  EXPECT_EQ(b, static_cast<int8_t>(-129 & 0xFF));
  ff_fclose(s);
}

TEST_P(HeldText, LinesEndAtCrLfLfCrOrALoneEnd) {
  // "five\n\rsix" gives two lines, so LF CR is one line end, while "six\r\rseven" gives "six", ""
  // and "seven...", so CR CR is two.
  sFFStream *s = open_text("one\r\ntwo\nthree\n\nfour\rfive\n\rsix\r\rseven # not a comment");
  ASSERT_NE(s, nullptr);
  const char *expect[] = {"one", "two", "three", "", "four", "five", "six", "", "seven # not a comment"};
  char line[64];
  for (const char *e : expect) {
    EXPECT_EQ(ff_read_line(s, line, sizeof line), 1);
    EXPECT_STREQ(line, e);
  }
  EXPECT_EQ(ff_read_line(s, line, sizeof line), 0);
  // A null stream gives 0, the same as the end of the text.
  EXPECT_EQ(ff_read_line(nullptr, line, sizeof line), 0);
  ff_fclose(s);

  s = open_text("abcdef\nabc\nx");
  // n 4 holds three characters: "abcdef" yields "abc" and then "def"; "def" fills the buffer but
  // still takes its line end, so the next read is the second line and not an empty one.
  EXPECT_EQ(ff_read_line(s, line, 4), 1);
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(ff_read_line(s, line, 4), 1) << "the rest of a long line is the next read";
  EXPECT_STREQ(line, "def");
  EXPECT_EQ(ff_read_line(s, line, 4), 1) << "a line that fills the buffer takes its end";
  EXPECT_STREQ(line, "abc");
  EXPECT_EQ(ff_read_line(s, line, 4), 1);
  EXPECT_STREQ(line, "x");
  ff_fclose(s);
}

// The same text skips differently by mode: in "rb" only CR LF ends the line, so "a\nb" is passed
// over, while in "rt" the lone LF already ends it.
TEST_P(HeldText, SkipLineDependsOnTheMode) {
  sFFStream *s = open_text("a\nb\r\nc", "rb");
  EXPECT_EQ(ff_skip_line(s), 1);  // binary: to the CR LF
  EXPECT_EQ(ff_getc(s), 'c');
  ff_fclose(s);
  s = open_text("a\nb\r\nc", "rt");
  EXPECT_EQ(ff_skip_line(s), 1);  // text: to the LF
  EXPECT_EQ(ff_getc(s), 'b');
  EXPECT_EQ(ff_skip_line(s), 1);
  EXPECT_EQ(ff_getc(s), 'c');
  // At the end of the text there is no line left to skip, and the call gives 0.
  EXPECT_EQ(ff_skip_line(s), 0);
  ff_fclose(s);
}

// The bytes 02 03 read as 0x0302 and 04 to 07 as 0x07060504, so multi-byte values are
// little-endian.
TEST_P(HeldText, RawValuesAreLittleEndianAndExpectCharConsumesOnlyAMatch) {
  sFFStream *s = open_text(std::string("\x01\x02\x03\x04\x05\x06\x07:", 8));
  uint8_t b = 0;
  uint16_t h = 0;
  uint32_t w = 0;
  EXPECT_EQ(ff_read_u8(s, &b), 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ff_read_u16(s, &h), 1);
  EXPECT_EQ(h, 0x0302);
  EXPECT_EQ(ff_read_u32(s, &w), 1);
  EXPECT_EQ(w, 0x07060504u);
  // A mismatch gives 0 and leaves ':' unread, so the next call still matches it.
  EXPECT_EQ(ff_expect_char(s, ';'), 0);
  EXPECT_EQ(ff_expect_char(s, ':'), 1);
  EXPECT_EQ(ff_read_u8(s, &b), 0);
  EXPECT_TRUE(ff_feof(s));
  ff_fclose(s);
}

// Each mode writes a file and reads it back in "rb", so the line ends that "wt" writes are seen as
// raw bytes.
TEST_F(FilesTest, WritersRoundTripThroughTheReaders) {
  sFFRoot *r = root("out");
  for (const char *mode : {"wb", "wt"}) {
    SCOPED_TRACE(mode);
    sFFStream *w = ff_fopen(r, "round.txt", mode);
    ASSERT_NE(w, nullptr);
    const int32_t three[3] = {-1, 0, 2147483647};
    EXPECT_EQ(ff_write_int(w, -42), 1);
    EXPECT_EQ(ff_write_uint(w, 4000000000u), 1);
    EXPECT_EQ(ff_write_float(w, 2.5f), 1);
    EXPECT_EQ(ff_write_int3(w, three), 1);
    EXPECT_EQ(ff_write_newline(w), 1);
    // line_pos right after the newline is the offset where the second line starts; the reads below
    // seek to it.
    const int32_t line_end = w->line_pos;
    // "word" is right-aligned in n - 1 = 7 columns, so three blanks come first, as the "   w"
    // check shows.
    EXPECT_EQ(ff_write_word(w, "word", 8), 1);
    EXPECT_EQ(ff_write_quoted(w, "say \"hi\" \\ bye", 64), 1);
    // Cut to n - 1 = 4 characters; it reads back as "trun".
    EXPECT_EQ(ff_write_quoted(w, "truncated", 5), 1);
    EXPECT_EQ(ff_write_line(w, " # trailing comment"), 1);
    int32_t rw[3] = {7, 8, 9};
    // With 0 the triple is written; the read-back passes 1 to read it, so this flag picks the
    // direction.
    EXPECT_EQ(ff_rw_int3(w, 0, rw), 1);
    EXPECT_EQ(ff_fwrite(w, "END", 1, 3), 1);
    EXPECT_EQ(ff_fclose(w), 1);

    sFFStream *s = ff_fopen(r, "round.txt", "rb");
    ASSERT_NE(s, nullptr);
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0;
    int32_t got[3] = {};
    char buf[64];
    EXPECT_EQ(ff_read_int(s, &i), 1);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(ff_read_uint(s, &u), 1);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(ff_read_float(s, &f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(ff_read_int3(s, got), 1);
    EXPECT_EQ(got[0], -1);
    EXPECT_EQ(got[2], 2147483647);
    const bool binary = mode[1] == 'b';
    // The line end: CR LF on a binary stream, LF on a text stream.
    ASSERT_TRUE(ff_fseek(s, SEEK_SET, line_end - (binary ? 2 : 1)));
    EXPECT_EQ(ff_getc(s), binary ? '\r' : '\n');
    ASSERT_TRUE(ff_fseek(s, SEEK_SET, line_end));
    EXPECT_EQ(ff_read_bytes(s, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "   w") << "right-aligned in n - 1 columns";
    ASSERT_TRUE(ff_fseek(s, SEEK_SET, line_end));
    EXPECT_EQ(ff_read_token(s, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "word");
    EXPECT_EQ(ff_read_token(s, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "say \"hi\" \\ bye");
    EXPECT_EQ(ff_read_quoted(s, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "trun");
    // The " # trailing comment" text lies between the quoted word and the triple, and the read
    // skips it.
    EXPECT_EQ(ff_rw_int3(s, 1, got), 1) << "the comment is skipped";
    EXPECT_EQ(got[0] * 100 + got[1] * 10 + got[2], 789);
    EXPECT_EQ(ff_read_word(s, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "END");
    ff_fclose(s);
  }
  sFFStream *w = ff_fopen(r, "nl.txt", "wt");
  ff_write_newline(w);
  ff_fclose(w);
  w = ff_fopen(r, "nl.bin", "wb");
  ff_write_newline(w);
  ff_fclose(w);
  // A newline written in "wt" mode is one byte on disk, and in "wb" mode two.
  EXPECT_EQ(std::filesystem::file_size(dir + "/out/nl.txt"), 1u);
  EXPECT_EQ(std::filesystem::file_size(dir + "/out/nl.bin"), 2u);
}

// A stream on an archive member refuses writes with 0, and the member's bytes read back unchanged.
TEST_F(FilesTest, WritersFailOnAMember) {
  sFFRoot *r = root("data");
  sample_ff_archive a;
  a.members = {{"M.TXT", bytes_of("member")}};
  write_archive("data", a);
  sFFStream *s = ff_fopen(r, "m.txt", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ff_write_int(s, 1), 0);
  EXPECT_EQ(ff_write_newline(s), 0);
  EXPECT_EQ(read_all(s), "member");
  ff_fclose(s);
}

}  // namespace
