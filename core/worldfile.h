// World files: the text files that place a course's objects, one record per object (class,
// symbolic name, position, angles, shape and a parenthesised parameter text). load_worldfile
// creates each object through the object system and lets World read its record (core/world.h)
// with the in-memory body readers below. Every error in a world file is fatal.
#pragma once
#include <cstdint>

#include "core/base/list.h"

struct sClass;
struct sFFRoot;
struct sFFStream;

constexpr int WF_TEXT_SIZE = 40000;     // bytes of the body read in one piece
constexpr int WF_HEADER_TOKEN = 80;     // the first token's buffer
constexpr int WF_KEYWORD_SIZE = 32;     // "VUVED" and "Objects" are compared over this many
constexpr int WF_CLASS_WORD = 32;       // class word buffer
constexpr int WF_NAME_WORD = 64;        // symbolic name buffer
constexpr int WF_BLOCK_EXAMINE = 1024;  // a parameter text ends within this many characters
constexpr int WF_VERSION_MAX = 5;

// ---- world-file reader state ----------------------------------------------------------------
extern char wf_text[WF_TEXT_SIZE];  // the body of the file being read
extern int32_t wf_size;             // bytes of the body in wf_text; nothing past it is read
extern int32_t wf_pos;              // read position in wf_text
extern int32_t wf_version;          // the version of the last file read (5 before any)

// Which objects a reader creates: true for an object of class cls (the "Unknown" class for a class
// word no class has), false to read its line and skip it. No filter creates every object.
using WfClassFilter = bool (*)(const sClass *cls);

// Loads the world file name of root: its objects are created in file order, and each id that
// World's reader keeps is appended to list (when given). Returns 1; failures are fatal.
int load_worldfile(sFFRoot *root, const char *name, sList *list, WfClassFilter keep = nullptr);
// Reads the body of an open world file whose header was read (wf_version set) and creates its
// objects: 1, or 0 when a version 1 to 4 file lacks "Objects" or the body ends before its end
// ("Paths", or the count of objects).
int load_objects(sFFStream *stream, sList *list, WfClassFilter keep = nullptr);
// Reads the rest of an open world file into wf_text from its start, noting whether the file held
// more than fits (a word touching the end of a cut body is then not taken for a whole one).
void wf_read_body(sFFStream *stream);

// In-memory body readers (World's reader uses them). Words are separated by blanks, carriage
// returns and line feeds only.
// The next word, at most n - 1 characters of it, terminated; wf_pos passes the whole word.
// 1 when a word was there, 0 at the end of the body (the buffer is then empty).
int wf_read_word(char *buffer, int n);
// The next word converted as atoi (wrapping in 32 bits) or atof.
int32_t wf_read_int();
double wf_read_float();
// The text between the next "(" and its matching ")" into buffer (n bytes), terminated; its
// length, or -1 when its length would reach n - 1 (so n - 2 characters fit), when it runs past
// WF_BLOCK_EXAMINE characters or past the end of the body.
int wf_read_block(char *buffer, int n);
