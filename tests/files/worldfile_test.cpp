// World files: versions 1 to 5 from the sample writer, the order of the messages the reader
// sends, names standing for objects, the update pass over what was loaded, and every fatal text
// from a bad file.
#include "core/worldfile.h"

#include <cstring>
#include <filesystem>

#include "core/objects.h"
#include "core/param.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"
#include "tests/files/files_fixture.h"
#include "tests/support/msg_log.h"

namespace {

class WorldFileTest : public FilesTest {
 protected:
  sFFRoot *level = nullptr;
  sList *loaded = nullptr;

  // FilesTest::SetUp runs first so the file layer exists before symbols and objects; "Logged" and
  // "Other" are registered on world_class, and the root named "levels\\test" lies on the disk
  // folder "levels/test".
  void SetUp() override {
    FilesTest::SetUp();
    sym_init();
    objects_init();
    objects_init_world();
    msg_log_clear();
    msg_log_class_create("Logged", world_class);
    msg_log_class_create("Other", world_class);
    level = root("levels\\test", "levels/test");
    loaded = list_new();
  }
  // This undoes SetUp in reverse, with FilesTest::TearDown last; the tests also call this pair
  // mid-test to give each case fresh object ids and names.
  void TearDown() override {
    list_destroy(loaded);
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    msg_log_clear();
    FilesTest::TearDown();
  }

  void write_world(const char *name, const std::string &text) {
    write(std::string("levels/test/") + name, text);
  }
  void write_world(const char *name, const sample_world &w) { write_world(name, sample_world_text(w)); }
  // Loads name and returns the fatal text ("" when it loaded).
  std::string load(const char *name) {
    // fatal_text_of gives "" when the call returned without a fatal; in that case load_worldfile
    // must also have returned 1.
    return fatal_text_of([&] { EXPECT_EQ(load_worldfile(level, name, loaded), 1); });
  }
  std::vector<uint32_t> ids() {
    std::vector<uint32_t> out;
    // loaded is a circular list with a head node; the walk stops when it comes back to the head,
    // and the ids come out in insertion order.
    for (sListNode *n = loaded->next; n != loaded; n = n->next) out.push_back(static_cast<uint32_t>(n->data));
    return out;
  }
};

sample_world_object obj(const char *cls, const char *name, double x, double y, double z,
                        const char *params = "") {
  sample_world_object o;
  o.cls = cls;
  o.name = name;
  o.x = x, o.y = y, o.z = z;
  o.params = params;
  return o;
}

TEST_F(WorldFileTest, EveryVersionLoadsPositionsAnglesAndParameters) {
  struct Case {
    int version;
    bool crlf;
    double x, y, z;
    // Stored positions are the file values times 1024, cut to integers: 1.5 gives 1536, 0.01 gives
    // 10 (10.24) and 100.75 gives 103168.
    int32_t ex, ey, ez;  // stored positions
  } cases[] = {
      {1, true, 1, 2, 3, 1024, 2048, 3072},       {2, false, -4, 0, 7, -4096, 0, 7168},
      {3, true, 1, 2, 3, 1024, 2048, 3072},       {4, false, 1, 2, 3, 1024, 2048, 3072},
      {5, true, 1.5, -2, 0.25, 1536, -2048, 256}, {5, false, 0.01, -0.01, 100.75, 10, -10, 103168},
  };
  int serial = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << (c.crlf ? " CR LF" : " LF"));
    sample_world w;
    w.version = c.version;
    w.crlf = c.crlf;
    w.comment = "written by the tests";
    sample_world_object o = obj("Logged", "nil", c.x, c.y, c.z, ":speed 12 :name \"two words\"");
    o.pitch = 90;
    o.heading = -45;
    o.roll = 1;
    w.objects = {o, obj("Other", "nil", 0, 0, 0)};
    const std::string name = "v" + std::to_string(serial++) + ".dat";
    write_world(name.c_str(), w);
    // Only the list and the log are cleared per case; the object system stays, so ids keep growing
    // across cases and ids() is read afresh each time.
    list_clear(loaded);
    msg_log_clear();
    ASSERT_EQ(load(name.c_str()), "");
    EXPECT_EQ(wf_version, c.version);
    ASSERT_EQ(ids().size(), 2u);
    sWorldData *d = world_data(ids()[0]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->base.x, c.ex);
    EXPECT_EQ(d->base.y, c.ey);
    EXPECT_EQ(d->base.z, c.ez);
    EXPECT_EQ(d->base.name, sym_nil());
    EXPECT_EQ(d->mesh, nullptr);
    EXPECT_TRUE(d->base.flags & OBJ_ACTIVE);
    std::string params;
    for (const MsgLogEntry &e : msg_log)
      if (e.id == ids()[0] && e.message == "MSG_PARAMS") params = e.detail;
    // The parameter text reaches MSG_PARAMS with a blank at each end, inside the parentheses the
    // sample writer puts around it.
    EXPECT_EQ(params, " :speed 12 :name \"two words\" ");
    EXPECT_STREQ(object_class(ids()[1])->name, "Other");
  }
}

TEST_F(WorldFileTest, MessagesArriveInFileOrderAndTheUpdatePassReachesEveryObjectOnce) {
  sample_world w;
  w.objects = {obj("Logged", "first", 0, 0, 0), obj("Other", "nil", 1, 0, 0),
               obj("Logged", "third", 2, 0, 0)};
  write_world("order.dat", w);
  ASSERT_EQ(load("order.dat"), "");
  const std::vector<uint32_t> got = ids();
  ASSERT_EQ(got.size(), 3u);
  // The expected sequence repeats these seven messages per object in file order, so any
  // interleaving of objects fails the compare.
  const std::vector<std::string> per_object = {"MSG_ALLOC_DATA",  "MSG_INIT",   "MSG_READ_WORLD",
                                               "MSG_BEFORE_READ", "MSG_PARAMS", "MSG_ACTIVATE",
                                               "MSG_AFTER_READ"};
  std::vector<std::string> expect;
  for (int i = 0; i < 3; i++)
    for (const std::string &m : per_object) expect.push_back(std::to_string(got[i]) + " " + m);
  std::vector<std::string> seen;
  for (const MsgLogEntry &e : msg_log) seen.push_back(std::to_string(e.id) + " " + e.message);
  EXPECT_EQ(seen, expect) << "each object is created, read and activated before the next";

  // Names stand for their objects; anonymous objects keep the nil symbol.
  sSymbol *first = sym_intern("FIRST");
  // The file names the object "first", and the lookup under "FIRST" finds it bound to the first
  // id.
  EXPECT_EQ(first->value.tag, SYM_OBJECT);
  EXPECT_EQ(static_cast<uint32_t>(first->value.value), got[0]);
  EXPECT_EQ(world_data(got[0])->base.name, first);
  EXPECT_EQ(world_data(got[1])->base.name, sym_nil());

  // The active list holds them in file order; each pass updates each once.
  std::vector<uint32_t> active;
  for (sListNode *n = world_active_list->next; n != world_active_list; n = n->next)
    active.push_back(static_cast<uint32_t>(n->data));
  EXPECT_EQ(active, got);
  // Two passes check that updating does not add or drop objects: each pass logs exactly one
  // MSG_UPDATE per object.
  for (int pass = 1; pass <= 2; pass++) {
    msg_log_clear();
    world_update_all();
    EXPECT_EQ(msg_log_names(), std::vector<std::string>(3, "MSG_UPDATE"));
    for (uint32_t id : got) EXPECT_EQ(msg_log_names(id), std::vector<std::string>{"MSG_UPDATE"});
  }
}

TEST_F(WorldFileTest, ObjectCountsAndTheEndMarker) {
  auto three = [] {
    sample_world w;
    w.objects = {obj("Logged", "nil", 0, 0, 0), obj("Logged", "nil", 1, 0, 0), obj("Logged", "nil", 2, 0, 0)};
    return w;
  };
  struct Case {
    const char *what;
    int version, count;
    bool paths;
    int paths_after;  // write "Paths" after this many records (-1: at the end when paths)
    size_t loaded;
  } cases[] = {
      {"count 2 of three records", 3, 2, false, -1, 2}, {"count 3 without Paths", 4, 3, false, -1, 3},
      {"Paths before the count", 1, 3, false, 1, 1},    {"version 5 up to Paths", 5, -1, true, -1, 3},
      {"version 5 Paths early", 5, -1, false, 2, 2},    {"count 0", 2, 0, false, -1, 0},
  };
  int serial = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sample_world w = three();
    w.version = c.version;
    w.count = c.count;
    w.paths = c.paths;
    std::string text = sample_world_text(w);
    if (c.paths_after >= 0) {
      size_t at = 0;
      // This skips c.paths_after + 1 line feeds, or one more below version 5, where an "Objects"
      // count line follows the header; for version 1 with paths_after 1 it passes the header, the
      // count and one record, so one object loads.
      for (int k = 0; k <= c.paths_after + (c.version < 5 ? 1 : 0); k++) at = text.find('\n', at) + 1;
      text.insert(at, "Paths\r\n");
    }
    const std::string name = "c" + std::to_string(serial++) + ".dat";
    write_world(name.c_str(), text);
    list_clear(loaded);
    ASSERT_EQ(load(name.c_str()), "");
    EXPECT_EQ(ids().size(), c.loaded);
  }
}

TEST_F(WorldFileTest, EachFatalTextFromABadFile) {
  // A 1022-character parameter text still loads, as the end of the test shows, and a
  // 1023-character one is fatal.
  const std::string block_1022(1022, 'x'), block_1023(1023, 'x');
  struct Case {
    const char *what;
    std::string text;  // the file ("" with missing: no file)
    std::string fatal;
    bool missing = false;
  } cases[] = {
      {"no file", "", "World file bad.dat not found", true},
      {"empty file", "", "load_worldfile - first line"},
      {"no version", "VUVED\n", "load_worldfile - first line"},
      {"wrong first token", "VUVEX 5\nPaths\n", "load_worldfile - first token VUVEX"},
      {"version 0", "VUVED 0\nPaths\n", "load_worldfile - wrong version 0"},
      {"version 6", "VUVED 6\nPaths\n", "load_worldfile - wrong version 6"},
      {"version 4 without Objects", "VUVED 4\nLogged nil 0 0 0 0 0 0 nil ( )\nPaths\n",
       "Error during load bad.dat"},
      {"version 5 without Paths", "VUVED 5\nLogged nil 0 0 0 0 0 0 nil ( )\n", "Error during load bad.dat"},
      {"fewer records than the count", "VUVED 3\nObjects 2\nLogged nil 0 0 0 0 0 0 nil ( )\n",
       "Error during load bad.dat"},
      {"body ends after the class word", "VUVED 5\nLogged", "Error during load bad.dat"},
      {"class not registered", "VUVED 5\nTank nil 0 0 0 0 0 0 nil ( )\nPaths\n",
       "Loader does not recognise class Tank"},
      {"Paths in lower case", "VUVED 5\npaths\n", "Loader does not recognise class paths"},
      {"a tab joins two words", "VUVED 5\nLogged\tnil 0 0 0 0 0 0 nil ( )\nPaths\n",
       "Loader does not recognise class Logged\tnil"},
      {"parameter text of 1023 characters",
       "VUVED 5\nLogged nil 0 0 0 0 0 0 nil (" + block_1023 + ")\nPaths\n",
       "Error during World file read (object id = 1)"},
      {"no closing parenthesis", "VUVED 5\nLogged nil 0 0 0 0 0 0 nil ( :a 1\nPaths\n",
       "Error during World file read (object id = 1)"},
      {"record cut before its parameters", "VUVED 5\nLogged nil 0 0",
       "Error during World file read (object id = 1)"},
      {"a name used twice",
       "VUVED 5\nLogged twin 0 0 0 0 0 0 nil ( )\nOther twin 0 0 0 0 0 0 nil ( )\nPaths\n",
       "reserved object id already in use new Other exist Logged 1 - can't replace [Symbolic Name: twin]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object system per case, so object ids and names start afresh.
    TearDown();
    SetUp();
    // For "no file" nothing is written, which gives the "not found" text; "empty file" writes an
    // empty one.
    if (!c.missing) write_world("bad.dat", c.text);
    EXPECT_EQ(load("bad.dat"), c.fatal);
  }
  // The longest parameter text that fits.
  TearDown();
  SetUp();
  write_world("ok.dat", "VUVED 5\nLogged nil 0 0 0 0 0 0 nil (" + block_1022 + ")\nPaths\n");
  EXPECT_EQ(load("ok.dat"), "");
}

TEST_F(WorldFileTest, AFileLongerThanTheBodyBufferIsNotCut) {
  // Records of about 950 bytes; blanks after the header place the buffer's end at a chosen
  // point of the 41st record.
  const std::string record = "Logged nil 0.00 0.00 0.00 0 0 0 nil ( " + std::string(900, ' ') + " )\r\n";
  const size_t len = record.size();
  struct Case {
    const char *what;
    size_t into;  // where the buffer ends inside the 41st record
    std::string fatal;
  } cases[] = {
      {"between two records", 0, "Error during load long.dat"},
      {"inside a class word", 3, "Error during load long.dat"},
      {"inside a parameter text", 100, "Error during World file read (object id = 41)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // 40 whole records plus c.into bytes of the 41st lie before the cut.
    const size_t before = 40 * len + c.into;  // body bytes from the records up to the cut
    // This keeps WF_TEXT_SIZE - 1 - before from wrapping below zero in the padding length.
    ASSERT_LT(before + 1, static_cast<size_t>(WF_TEXT_SIZE));
    // One line feed plus the padding plus before bytes make exactly WF_TEXT_SIZE body bytes up to
    // the cut; 45 records keep text going past it.
    std::string body = "\n" + std::string(WF_TEXT_SIZE - 1 - before, ' ');
    for (int k = 0; k < 45; k++) body += record;
    // This checks the layout: the 41st record's class word starts c.into bytes before the cut.
    ASSERT_EQ(body.compare(WF_TEXT_SIZE - c.into, 6, "Logged"), 0);
    write_world("long.dat", "VUVED 5" + body + "Paths\r\n");
    EXPECT_EQ(load("long.dat"), c.fatal);
  }
  // "Paths" inside the buffer with more text after it: what follows is not read.
  TearDown();
  SetUp();
  std::string early = "VUVED 5\n" + record + "Paths\n";
  while (early.size() < 2 * WF_TEXT_SIZE) early += record;
  write_world("early.dat", early);
  EXPECT_EQ(load("early.dat"), "");
  EXPECT_EQ(ids().size(), 1u);
}

TEST_F(WorldFileTest, AnUnknownClassFallsBackToUnknownWhenItExists) {
  // With a class named "Unknown" registered, the unregistered "Mystery" loads as Unknown, and its
  // last logged message is MSG_CLASS_NAME.
  msg_log_class_create("Unknown", world_class);
  write_world("fallback.dat", "VUVED 5\nMystery nil 0 0 0 0 0 0 nil ( )\nPaths\n");
  ASSERT_EQ(load("fallback.dat"), "");
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_STREQ(object_class(ids()[0])->name, "Unknown");
  const std::vector<std::string> names = msg_log_names(ids()[0]);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "MSG_CLASS_NAME");
}

TEST_F(WorldFileTest, TheSampleCourseLoadsAsPlainFileAndAsArchiveMembers) {
  register_game_classes();
  // KV_SAMPLE_DIR is added as a second base directory, and the "levels\\england" root is opened on
  // it; the three files hold the same course, plain and as archive members.
  sFFBaseDir *sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ASSERT_NE(sample, nullptr);
  sFFRoot *england = ff_open_root("levels\\england", sample);
  ASSERT_NE(england, nullptr);
  const sample_world expect = sample_course_world();
  for (const char *file : {"engB.DAT", "engS.DAT", "engG.DAT"}) {
    SCOPED_TRACE(file);
    world_clear();
    objects_delete_all();
    // Each symbol bound to an object is reset to nil, so the names loaded from one file are free
    // again for the next.
    sym_for_each(
        [](sSymbol *s, void *) {
          if (s->value.tag == SYM_OBJECT) s->value = sym_nil_cell;
        },
        nullptr);
    list_clear(loaded);
    ASSERT_EQ(fatal_text_of([&] { load_worldfile(england, file, loaded); }), "");
    const std::vector<uint32_t> got = ids();
    ASSERT_EQ(got.size(), expect.objects.size());
    for (size_t i = 0; i < got.size(); i++) {
      const sample_world_object &o = expect.objects[i];
      SCOPED_TRACE(o.cls + " " + o.name);
      EXPECT_STREQ(object_class(got[i])->name, o.cls.c_str());
      sWorldData *d = world_data(got[i]);
      ASSERT_NE(d, nullptr);
      // The stored coordinates are the sample values times 1024, cut toward zero by the cast.
      EXPECT_EQ(d->base.x, static_cast<int32_t>(o.x * 1024));
      EXPECT_EQ(d->base.y, static_cast<int32_t>(o.y * 1024));
      EXPECT_EQ(d->base.z, static_cast<int32_t>(o.z * 1024));
      if (o.name != "nil") {
        EXPECT_EQ(d->base.name, sym_intern(o.name.c_str()));
        EXPECT_EQ(static_cast<uint32_t>(d->base.name->value.value), got[i]);
      }
    }
    EXPECT_EQ(list_count(world_active_list), static_cast<int>(got.size()));
  }
}

// This drives the body readers directly through the wf_text, wf_size and wf_pos globals and skips
// load_worldfile.
TEST_F(WorldFileTest, BodyReadersStopAtTheEndOfTheText) {
  const char body[] = "  word\tand\r\nnext (a (b) c) (unclosed";
  std::memcpy(wf_text, body, sizeof body - 1);
  wf_size = sizeof body - 1;
  wf_pos = 0;
  char buf[64];
  EXPECT_EQ(wf_read_word(buf, sizeof buf), 1);
  // A tab does not end a body word, while CR LF does.
  EXPECT_STREQ(buf, "word\tand");
  EXPECT_EQ(wf_read_word(buf, 3), 1);
  EXPECT_STREQ(buf, "ne") << "at most n - 1 characters; the position passes the whole word";
  // The block reader keeps the nested parentheses and returns the length of the text between the
  // outer pair, here 7.
  EXPECT_EQ(wf_read_block(buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "a (b) c");
  // "(unclosed" has no closing parenthesis before the end and gives -1.
  EXPECT_EQ(wf_read_block(buf, sizeof buf), -1);
  EXPECT_EQ(wf_read_word(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(wf_read_int(), 0);
  // The -5 is out of range, so the read starts over from the beginning and finds "word\tand"
  // again.
  wf_pos = -5;  // a position out of range reads from the start
  EXPECT_EQ(wf_read_word(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "word\tand");
  std::memcpy(wf_text, "12.75 -3x", 9);
  wf_size = 9;
  wf_pos = 0;
  EXPECT_DOUBLE_EQ(wf_read_float(), 12.75);
  // The integer read stops before the 'x' and gives -3.
  EXPECT_EQ(wf_read_int(), -3);
}

}  // namespace
