// The launcher's choices and lookups without a window: language, string tables, registry file,
// CD drives, RES.DAT lines and command lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/base/list.h"
#include "launcher/launcher.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_registry.h"
#include "platform/launcher/plat_spawn.h"
#include "platform/launcher/plat_strings.h"
#include "tests/launcher/launcher_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs f with the current folder set to dir.
template <class F>
void in_dir(const std::string &dir, F f) {
  // The lookups below read LANG.DAT from the current folder, so each runs inside dir. The old
  // folder is put back after f returns, so later tests start where they expect.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  f();
  fs::current_path(before);
}

// table is the name launcher_choose_language must return; a null table means it must return null,
// which EXPECT_STREQ treats as equal only to null.
struct LangCase {
  const char *file;  // lang.dat's bytes
  const char *table;
};

TEST(LauncherLookups, LangDatFirstCharacterOfTheFirstWordChoosesTheTable) {
  // Leading blanks and blank lines are skipped, and case does not matter: "german" gives qz_ger
  // and "e" gives qz_eng. "Deutsch" gives null because its first character, D, names no table;
  // "#english" starts with '#', and an empty or all-blank file has no word at all.
  const LangCase cases[] = {
      {"  \r\n\n german\n", "qz_ger"},
      {"Spanish", "qz_spa"},
      {"s", "qz_spa"},
      {"English", "qz_eng"},
      {"e", "qz_eng"},
      {"Francais", "qz_fre"},
      {"italiano", "qz_ita"},
      {"Deutsch", nullptr},
      {"", nullptr},
      {"   \n", nullptr},
      {"#english", nullptr},
  };
  // One folder serves every case; LANG.DAT is rewritten before each lookup, so a case sees only
  // its own bytes.
  const std::string dir = launcher_temp_dir();
  for (const LangCase &c : cases) {
    launcher_write_file(dir + "/LANG.DAT", c.file);
    in_dir(dir, [&] {
      const char *t = launcher_choose_language();
      EXPECT_STREQ(t, c.table) << "lang.dat \"" << c.file << "\"";
    });
  }
  // A first word far longer than any buffer: only its first character is read.
  launcher_write_file(dir + "/LANG.DAT", "G" + std::string(100000, 'x'));
  // The first character is G, so the 100001-byte word still gives qz_ger.
  in_dir(dir, [&] { EXPECT_STREQ(launcher_choose_language(), "qz_ger"); });
}

// Puts LANG, LC_ALL and LC_MESSAGES back as the test found them: later tests of the program start
// processes that read them.
struct LocaleEnvRestore {
  // set[] keeps "unset" apart from "set to an empty value", so the destructor can unset a variable
  // rather than leave it set to "".
  const char *names[3] = {"LANG", "LC_ALL", "LC_MESSAGES"};
  std::string values[3];
  bool set[3] = {};
  // Values are copied into std::string because the pointer getenv returns may not survive the
  // setenv calls the test makes.
  LocaleEnvRestore() {
    for (int i = 0; i < 3; i++)
      if (const char *v = getenv(names[i])) set[i] = true, values[i] = v;
  }
  ~LocaleEnvRestore() {
    for (int i = 0; i < 3; i++) set[i] ? setenv(names[i], values[i].c_str(), 1) : unsetenv(names[i]);
  }
};

struct LocaleCase {
  // Unlike LANG.DAT, every locale picks some table: unknown languages, C, POSIX and an unset LANG
  // all fall back to qz_eng.
  const char *lang;  // LANG, with LC_ALL and LC_MESSAGES unset; null: unset
  const char *table;
};

TEST(LauncherLookups, WithoutLangDatTheLocaleChooses) {
  // Only the language before the underscore counts, so de_CH gives qz_ger just as de_DE does;
  // pt_BR and ja_JP have no table of their own and get qz_eng.
  const LocaleCase cases[] = {
      {"de_DE.UTF-8", "qz_ger"}, {"de_CH.UTF-8", "qz_ger"}, {"fr_CA.UTF-8", "qz_fre"},
      {"es_ES", "qz_spa"},       {"it_IT@euro", "qz_ita"},  {"en_US.UTF-8", "qz_eng"},
      {"en_GB", "qz_eng"},       {"pt_BR.UTF-8", "qz_eng"}, {"ja_JP.UTF-8", "qz_eng"},
      {"C", "qz_eng"},           {"POSIX", "qz_eng"},       {nullptr, "qz_eng"},
  };
  // restore is built first so its destructor runs at the test's end even when the ASSERT_EQ below
  // returns early.
  const LocaleEnvRestore restore;
  const std::string dir = launcher_temp_dir();
  // With LC_ALL and LC_MESSAGES unset, LANG alone decides each case in the table.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const LocaleCase &c : cases) {
    if (c.lang) {
      setenv("LANG", c.lang, 1);
    } else {
      unsetenv("LANG");
    }
    // No LANG.DAT is written in dir by this test, so the locale decides.
    in_dir(dir, [&] { EXPECT_STREQ(launcher_choose_language(), c.table) << (c.lang ? c.lang : "(unset)"); });
  }
  // LC_ALL wins over LANG.
  setenv("LANG", "fr_FR", 1);
  // With LANG=fr_FR still set, LC_ALL=de_AT gives qz_ger rather than qz_fre.
  setenv("LC_ALL", "de_AT", 1);
  in_dir(dir, [&] { EXPECT_STREQ(launcher_choose_language(), "qz_ger"); });
  unsetenv("LC_ALL");
  char id[32];
  setenv("LANG", "de_CH", 1);
  // The result is 1 and the id is written as text into the 32-byte buffer.
  ASSERT_EQ(plat_locale_language(id, sizeof id), 1);
  EXPECT_STREQ(id, "0807");
}

TEST(LauncherLookups, OwnTableLacksTheLibraryOnlyTexts) {
  // With no language library, launcher_text can only use the launcher's own table.
  lang_library = nullptr;
  char text[LAUNCHER_TEXT_SIZE];
  for (int id : {18, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 13, 19}) {
    // "junk" is written first so the test shows that a missing text clears the buffer to "" rather
    // than leaving it untouched.
    std::strcpy(text, "junk");
    EXPECT_EQ(launcher_text(id, text, LAUNCHER_TEXT_SIZE - 1), 0) << id;
    EXPECT_STREQ(text, "") << id;
  }
  launcher_text(IDS_PLAY, text, LAUNCHER_TEXT_SIZE - 1);
  EXPECT_STREQ(text, "Play Kravolt");
  launcher_text(IDS_LAUNCHER_CLASS, text, LAUNCHER_TEXT_SIZE - 1);
  EXPECT_STREQ(text, "Kravolt Startup");
  // The 255 passed as the size keeps 254 characters.
  launcher_text(IDS_INSERT_CD, text, 20);
  // A size of 20 leaves room for 19 characters and the zero, so the longer insert-CD text is cut
  // to 19.
  EXPECT_EQ(std::strlen(text), 19u);
}

TEST(LauncherLookups, StringTablesBesideTheProgram) {
  const std::string dir = launcher_program_dir();
  // Each table is loaded by absolute path from the program's folder; a bare name is refused, as
  // the last check shows.
  for (const char *name : {"qz_eng", "qz_fre", "qz_ger", "qz_ita", "qz_spa"}) {
    sPlatStrings *t = plat_strings_load((dir + "/" + name).c_str());
    ASSERT_NE(t, nullptr) << name;
    char text[256];
    // Every id the launcher uses has a text, and the window names are the own table's.
    for (int id :
         {12, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38})
      EXPECT_GT(plat_strings_get(t, static_cast<uint32_t>(id), text, sizeof text), 0) << name << " " << id;
    // Texts 22, 25, 26 and 27 must match launcher_own_text in every language, so the window names
    // stay the same whatever table is loaded.
    for (int id : {22, 25, 26, 27}) {
      plat_strings_get(t, static_cast<uint32_t>(id), text, sizeof text);
      EXPECT_STREQ(text, launcher_own_text(id)) << name << " " << id;
    }
    plat_strings_free(t);
  }
  // By absolute path only.
  EXPECT_EQ(plat_strings_load("qz_eng"), nullptr);
}

TEST(LauncherLookups, StringTableLinesAreBounded) {
  const std::string text =
      "14 Spielen\r\n"
      "   15 \xC4nderung\n"       // Latin-1 kept as it is
      "99999999999999999999 x\n"  // saturates beyond any id
      "65536 too big\n"
      "16\n"  // an empty text
      "17x no blank\n"
      "# 18 comment\n"
      "20 " +
      std::string(5000, 'a') + "\n";
  sPlatStrings *t = plat_strings_parse(text.data(), text.size());
  char buf[2048];
  // The line ends in CR LF, yet the result is 7, the length of "Spielen": the CR is not part of
  // the text.
  EXPECT_EQ(plat_strings_get(t, 14, buf, sizeof buf), 7);
  EXPECT_STREQ(buf, "Spielen");
  // Blanks before the id are allowed, and the byte 0xC4 comes back unchanged.
  plat_strings_get(t, 15, buf, sizeof buf);
  EXPECT_STREQ(buf, "\xC4nderung");
  // A line holding only an id is an entry with an empty text: the result is 0 and the buffer is
  // cleared.
  EXPECT_EQ(plat_strings_get(t, 16, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  // Ids 17 (no blank after the number) and 18 (a comment line) are no entries, so the buffer keeps
  // "kept". This is how a missing id is told apart from id 16's empty one.
  std::strcpy(buf, "kept");
  EXPECT_EQ(plat_strings_get(t, 17, buf, sizeof buf), 0);
  EXPECT_EQ(plat_strings_get(t, 18, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "kept");
  // The 5000-character text is cut to PLAT_STRINGS_TEXT_MAX. With a size of 10, only 9 characters
  // fit beside the zero.
  EXPECT_EQ(plat_strings_get(t, 20, buf, sizeof buf), PLAT_STRINGS_TEXT_MAX);
  EXPECT_EQ(plat_strings_get(t, 20, buf, 10), 9);
  // The four entries are 14, 15, 16 and 20. The saturated id and 65536 are dropped, and 17 and 18
  // never became entries.
  EXPECT_EQ(plat_strings_count(t), 4);
  plat_strings_free(t);
}

// ---- registry ---------------------------------------------------------------------------------
struct RegistryCase {
  std::string text;
  int32_t read;      // read_app_path_value's result
  int installed;     // launcher_install_dir's
  std::string path;  // the value read
};

TEST(LauncherLookups, RegistryValuesAndTheInstalledTest) {
  const std::string key =
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kravolt.exe]\n";
  const std::string v127(127, 'd'), v128(128, 'd');
  // A Path of " " or "" is read (1) but is not an installation (0). Key and value names match
  // regardless of case, CR LF and blanks around the name are accepted, and "Paths", another
  // program's key, the parent key or no key at all read nothing.
  const RegistryCase cases[] = {
      {key + "Path=/games/kravolt\n", 1, 1, "/games/kravolt"},
      {key + "Path= \n", 1, 0, " "},
      {key + "Path=\n", 1, 0, ""},
      {key + "Path=/" + v127.substr(1) + "\n", 1, 1, "/" + v127.substr(1)},  // 127 characters and the zero
      {key + "Path=/" + v128.substr(1) + "\n", 0, 0, ""},                    // 129 bytes: unreadable
      {"[hkey_local_machine\\software\\microsoft\\WINDOWS\\currentversion\\app paths\\KRAVOLT.EXE]\r\n  path "
       "=/x\r\n",
       1, 1, "/x"},
      {key + "Paths=/x\n", 0, 0, ""},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\other.exe]\nPath=/x\n",
       0, 0, ""},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\nPath=/x\n", 0, 0, ""},
      {"Path=/x\n", 0, 0, ""},
      {"", 0, 0, ""},
  };
  const std::string dir = launcher_temp_dir();
  // KRAVOLT_REGISTRY points every registry read at the test's own file; it is left set after this
  // test.
  setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
  for (const RegistryCase &c : cases) {
    launcher_write_file(dir + "/registry", c.text);
    // out is zeroed for each case so a refused read shows up as "".
    char out[LAUNCHER_PATH_SIZE] = {};
    EXPECT_EQ(read_app_path_value("kravolt.exe", "Path", out), c.read) << c.text;
    EXPECT_EQ(std::string(out), c.path) << c.text;
    // launcher_install_dir overwrites out, so it runs only after the read value has been checked.
    EXPECT_EQ(launcher_install_dir(out), c.installed) << c.text;
  }
  // No file at all.
  setenv("KRAVOLT_REGISTRY", (dir + "/missing").c_str(), 1);
  char out[LAUNCHER_PATH_SIZE] = {};
  EXPECT_EQ(read_app_path_value("kravolt.exe", "Path", out), 0);
  // A sub-key name that does not fit its buffer is refused, not copied past it.
  EXPECT_EQ(read_app_path_value(std::string(128, 'k').c_str(), "Path", out), 0);
}

TEST(LauncherLookups, UninstallValueUnderItsOwnKey) {
  const std::string dir = launcher_temp_dir();
  setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
  // The uninstall command keeps its quotes and blanks exactly as written.
  launcher_write_file(dir + "/registry",
                      launcher_registry_text("/games/kravolt", "/games/kravolt/uninst \"a b\""));
  char out[LAUNCHER_PATH_SIZE] = {};
  ASSERT_EQ(read_uninstall_value("Kravolt", "UninstallString", out), 1);
  EXPECT_STREQ(out, "/games/kravolt/uninst \"a b\"");
  char other[LAUNCHER_PATH_SIZE] = {};
  // Path is found only under the app-path key and UninstallString only under the uninstall key;
  // asking the other reader for either gives 0.
  EXPECT_EQ(read_uninstall_value("kravolt.exe", "Path", other), 0);
  EXPECT_EQ(read_app_path_value("Kravolt", "UninstallString", other), 0);
}

TEST(LauncherLookups, RegistryFileFolder) {
  // The precedence is KRAVOLT_REGISTRY, then XDG_CONFIG_HOME plus "/kravolt/registry", then HOME
  // plus "/.config/kravolt/registry".
  setenv("KRAVOLT_REGISTRY", "/r/file", 1);
  EXPECT_STREQ(plat_reg_file_path(), "/r/file");
  unsetenv("KRAVOLT_REGISTRY");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_STREQ(plat_reg_file_path(), "/cfg/kravolt/registry");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/p", 1);
  EXPECT_STREQ(plat_reg_file_path(), "/home/p/.config/kravolt/registry");
}

// ---- CD drives --------------------------------------------------------------------------------
struct CdFixture : testing::Test {
  std::string dir;
  // The globals game_cd_root and cd_search_cancelled are reset so a CD found or a search cancelled
  // in an earlier test does not carry over.
  void SetUp() override {
    dir = launcher_temp_dir();
    ff_init();
    game_cd_root = nullptr;
    cd_search_cancelled = 0;
  }
  void TearDown() override {
    // This clears the mounts-file override set by mounts().
    plat_drives_set_mounts_file(nullptr);
    ff_shutdown();
    game_cd_root = nullptr;
  }
  std::string make_cd(const std::string &name, bool marker) {
    const std::string cd = dir + "/" + name;
    fs::create_directories(cd + "/KRAVOLT");
    // The marker is written in upper case, while searches name it "kravolt\\kravolt.exe", so the
    // lookup ignores case and uses backslashes.
    if (marker) launcher_write_file(cd + "/KRAVOLT/KRAVOLT.EXE", "x");
    return cd;
  }
  void mounts(const std::string &text) {
    launcher_write_file(dir + "/mounts", text);
    // The file uses mount-table lines: device, mount point, file system type, options, then two
    // numbers.
    plat_drives_set_mounts_file((dir + "/mounts").c_str());
  }
};

using LauncherLookupsCd = CdFixture;

TEST_F(LauncherLookupsCd, TheSecondOfTwoCdsHoldsTheMarker) {
  // Only b holds the marker among the CDs; disk holds one too but is mounted as ext4.
  const std::string a = make_cd("cd a", false), b = make_cd("cdb", true), disk = make_cd("disk", true);
  // Listed out of order, with a hard disk holding the marker too: only CD file systems count,
  // in mount-point order. Blanks in mount points come escaped.
  mounts("/dev/sda1 " + disk + " ext4 rw 0 0\n/dev/sr1 " + b + " udf ro 0 0\n/dev/sr0 " + dir +
         "/cd\\040a iso9660 ro 0 0\n");
  const int roots_before = list_count(ff_roots);
  ASSERT_EQ(search_cd_drives("kravolt\\kravolt.exe"), 1);
  ASSERT_NE(game_cd_root, nullptr);
  // The found root is named by its mount point followed by a backslash.
  EXPECT_EQ(std::string(game_cd_root->name), b + "\\");
  // The first CD's root was closed, not dropped: one root more than before, the CD's.
  EXPECT_EQ(list_count(ff_roots), roots_before + 1);
  // A new search closes the old root first.
  mounts("/dev/sr0 " + dir + "/cd\\040a iso9660 ro 0 0\n");
  EXPECT_EQ(search_cd_drives("kravolt\\kravolt.exe"), 0);
  EXPECT_EQ(game_cd_root, nullptr);
  EXPECT_EQ(list_count(ff_roots), roots_before);
  EXPECT_EQ(plat_cd_mounts().size(), 1u);
  // The escaped "\040" in the mount line comes back as a blank, giving the folder "cd a".
  EXPECT_EQ(plat_cd_mounts()[0], a);
}

TEST_F(LauncherLookupsCd, ProbeNeedsARootAndTheFile) {
  const std::string b = make_cd("cd", true);
  // A null root gives 0 rather than a lookup.
  EXPECT_EQ(probe_cd_file(nullptr, "kravolt\\kravolt.exe"), 0);
  sFFRoot *root = ff_open_root(b.c_str(), nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(probe_cd_file(root, "kravolt\\kravolt.exe"), 1);
  EXPECT_EQ(probe_cd_file(root, "kravolt\\setup.exe"), 0);
  ff_close_root(root);
}

TEST_F(LauncherLookupsCd, AFolderIsOnACdByItsLongestMountPrefix) {
  const std::string cd = make_cd("cd", true);
  fs::create_directories(cd + "/inner/deep");
  fs::create_directories(dir + "/cdx");
  mounts("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + cd + " iso9660 ro 0 0\n/dev/sdb1 " + cd +
         "/inner ext4 rw 0 0\n");
  char point[LAUNCHER_PATH_SIZE] = {};
  // point receives the mount point found. Passing nullptr and 0 asks only whether the folder is on
  // a CD.
  EXPECT_EQ(plat_path_on_cd(cd.c_str(), point, sizeof point), 1);
  EXPECT_EQ(std::string(point), cd);
  EXPECT_EQ(plat_path_on_cd((cd + "/KRAVOLT").c_str(), nullptr, 0), 1);
  EXPECT_EQ(plat_path_on_cd((cd + "/inner/deep").c_str(), nullptr, 0), 0);
  // cdx begins with the same characters as cd but is a different folder, so the prefix must end at
  // a path separator.
  EXPECT_EQ(plat_path_on_cd((dir + "/cdx").c_str(), nullptr, 0), 0);  // a name that only begins alike
  EXPECT_EQ(plat_path_on_cd(dir.c_str(), nullptr, 0), 0);
}

// ---- RES.DAT lines and the resolution list ----------------------------------------------------
struct LineCase {
  const char *line;
  sDisplaySettings before, after;
};

TEST(LauncherLookups, ResDatLineScansAsDecimalAndTwoLetters) {
  // The number comes first; then the first letter W means windowed and the second letter L means
  // low draw distance, in any case. Any other letter, such as H or F, clears that flag. An empty
  // line or a missing number keeps the code and clears both flags. Numbers beyond the int32 range
  // saturate, e.g. 2147483648 becomes INT32_MAX. Tabs, CR and LF count as blanks, and "8W" needs
  // no blank before the letter.
  const LineCase cases[] = {
      {"8 w l", {6, 0, 0}, {8, 1, 1}},
      {"1", {6, 1, 1}, {1, 0, 0}},
      {"2 W H", {6, 0, 0}, {2, 1, 0}},
      {"", {5, 1, 1}, {5, 0, 0}},
      {"6 L W", {6, 0, 0}, {6, 0, 0}},
      {"  -7\tW\r\nL", {6, 0, 0}, {-7, 1, 1}},
      {"+4 F L", {6, 0, 0}, {4, 0, 1}},
      {"x 8 W L", {3, 1, 1}, {3, 0, 0}},
      {"- 8 W", {3, 0, 0}, {3, 0, 0}},
      {"99999999999999999999 W L", {6, 0, 0}, {INT32_MAX, 1, 1}},
      {"-99999999999999999999 F", {6, 0, 0}, {INT32_MIN, 0, 0}},
      {"2147483648 W", {6, 0, 0}, {INT32_MAX, 1, 0}},
      {"-2147483648 W", {6, 0, 0}, {INT32_MIN, 1, 0}},
      {"8W L", {6, 0, 0}, {8, 1, 1}},
  };
  for (const LineCase &c : cases) {
    sDisplaySettings s = c.before;
    display_scan_line(c.line, &s);
    EXPECT_EQ(s.video_mode_code, c.after.video_mode_code) << c.line;
    EXPECT_EQ(s.windowed, c.after.windowed) << c.line;
    EXPECT_EQ(s.low_draw_distance, c.after.low_draw_distance) << c.line;
  }
}

TEST(LauncherLookups, ResolutionListCodesAndIndices) {
  // Index i of the resolution list holds codes[i]; for example, index 4 is code 8.
  const int32_t codes[] = {3, 4, 5, 6, 8, 1};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(display_index_to_code(i), codes[i]);
    EXPECT_EQ(display_code_to_index(codes[i]), i);
  }
  // Unknown codes map to index 3, and out-of-range indices map to code 6, which is index 3, so
  // both fallbacks land on the same entry.
  for (int32_t code : {0, 2, 7, 9, 100, -1, INT32_MIN, INT32_MAX})
    EXPECT_EQ(display_code_to_index(code), 3) << code;
  for (int index : {-1, 6, 100}) EXPECT_EQ(display_index_to_code(index), 6) << index;
}

// ---- starting programs ------------------------------------------------------------------------
TEST(LauncherLookups, CommandLinesSplitWithoutAShell) {
  struct Case {
    const char *line;
    std::vector<std::string> words;
  };
  // Double quotes group words and are removed, even in mid-word ("a\"b c\"d" gives "ab cd"). Shell
  // signs such as ; $( ) ` and | stay ordinary words, runs of blanks split words, and a blank or
  // empty line gives no words.
  const Case cases[] = {
      {"/u/uninst -a b", {"/u/uninst", "-a", "b"}},
      {"\"/My Games/uninst\" \"a b\"  c", {"/My Games/uninst", "a b", "c"}},
      {"/u/x ;rm -rf /; $(id) `id` | y", {"/u/x", ";rm", "-rf", "/;", "$(id)", "`id`", "|", "y"}},
      {"   ", {}},
      {"", {}},
      {"a\"b c\"d", {"ab cd"}},
  };
  for (const Case &c : cases) EXPECT_EQ(plat_split_command(c.line), c.words) << c.line;
}

TEST(LauncherLookups, SpawnNeedsAnAbsoluteProgram) {
  // A bare program name is refused, just like a path that does not exist.
  EXPECT_EQ(plat_spawn("launcher_standin", {"launcher_standin"}), 0);
  EXPECT_EQ(plat_spawn("/nonexistent/program", {"x"}), 0);
  const std::string dir = launcher_temp_dir();
  // A file that is no program of this machine (a Windows program, say) does not start.
  launcher_write_file(dir + "/setup.exe", "MZ\x90\x00");
  fs::permissions(dir + "/setup.exe", fs::perms::owner_all);
  // The file has owner execute permission, yet plat_spawn still returns 0.
  EXPECT_EQ(plat_spawn((dir + "/setup.exe").c_str(), {"setup.exe"}), 0);
  setenv("KRAVOLT_STANDIN_LOG", (dir + "/log").c_str(), 1);
  ASSERT_EQ(plat_spawn(KV_STANDIN_BINARY, {KV_STANDIN_BINARY, "a b", "\"c\""}), 1);
  // launcher_wait_log waits for the "cwd " line. The child starts in the test's current folder.
  EXPECT_EQ(launcher_wait_log(dir + "/log", "cwd "), std::string("started ") + KV_STANDIN_BINARY +
                                                         "\narg a b\narg \"c\"\ncwd " +
                                                         fs::current_path().string() + "\n");
}

}  // namespace

namespace {

TEST(LauncherLookups, TheSampleInstallationIsRegistered) {
  setenv("KRAVOLT_REGISTRY", KV_SAMPLE_DIR "/kravolt.reg", 1);
  char dir[LAUNCHER_PATH_SIZE];
  ASSERT_EQ(launcher_install_dir(dir), 1);
  // lexically_normal removes any "." or ".." segments of KV_SAMPLE_DIR before the paths are
  // compared.
  EXPECT_EQ(fs::path(dir), fs::path(KV_SAMPLE_DIR).lexically_normal());
  char command[LAUNCHER_PATH_SIZE] = {};
  // The sample registry holds no uninstall entry.
  EXPECT_EQ(read_uninstall_value("Kravolt", "UninstallString", command), 0);
}

}  // namespace

namespace {

struct ReadCase {
  const char *file;  // res.dat's bytes; null: no file
  sDisplaySettings before, after;
};

TEST(LauncherLookups, ReadDisplaySettingsTakesOneLineOfTheInstallFoldersResDat) {
  const std::string dir = launcher_temp_dir();
  const std::string install = dir + "/Games Folder";
  fs::create_directories(install);
  setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
  launcher_write_file(dir + "/registry", launcher_registry_text(install.c_str(), nullptr));
  const std::string long_line = "8" + std::string(61, ' ') + "W L";  // the letters lie past 62 characters
  // With no file, the settings stay as they were. Only the first line is used, so "6 F L" on the
  // second line is ignored, and an empty first line clears the flags while keeping the code.
  const ReadCase cases[] = {
      {nullptr, {6, 0, 0}, {6, 0, 0}},
      {nullptr, {2, 1, 1}, {2, 1, 1}},
      {"8 w l\r\n", {6, 0, 0}, {8, 1, 1}},
      {"1", {6, 1, 1}, {1, 0, 0}},
      {"2 W H\r\n6 F L\r\n", {6, 0, 0}, {2, 1, 0}},
      {"", {5, 1, 1}, {5, 0, 0}},
      {"6 L W", {6, 0, 0}, {6, 0, 0}},
      {"\r\n8 W L", {6, 1, 1}, {6, 0, 0}},
      {long_line.c_str(), {6, 0, 0}, {8, 0, 0}},
  };
  ff_init();
  for (const ReadCase &c : cases) {
    // RES.DAT is removed before each case so the cases with no file really find none.
    fs::remove(install + "/RES.DAT");
    if (c.file) launcher_write_file(install + "/RES.DAT", c.file);
    // display_settings is a global that read_display_settings updates in place.
    display_settings = c.before;
    read_display_settings();
    EXPECT_EQ(display_settings.video_mode_code, c.after.video_mode_code) << (c.file ? c.file : "(none)");
    EXPECT_EQ(display_settings.windowed, c.after.windowed) << (c.file ? c.file : "(none)");
    EXPECT_EQ(display_settings.low_draw_distance, c.after.low_draw_distance) << (c.file ? c.file : "(none)");
  }
  // Written back: upper-case letters and CR LF, the name's case kept.
  display_settings = {-3, 1, 0};
  // The file is written as "-3 W H" followed by CR LF, and the name RES.DAT keeps its upper case.
  EXPECT_EQ(write_display_settings(), 0);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "-3 W H\r\n");
  // Not installed: nothing is read or written.
  launcher_write_file(dir + "/registry", launcher_registry_text(" ", nullptr));
  display_settings = {4, 0, 0};
  read_display_settings();
  EXPECT_EQ(display_settings.video_mode_code, 4);
  // write_display_settings returns -1, and the old file is left unchanged.
  EXPECT_EQ(write_display_settings(), -1);
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "-3 W H\r\n");
  ff_shutdown();
  // The global is put back to code 6 with both flags clear for the tests that follow.
  display_settings = {6, 0, 0};
}

}  // namespace
