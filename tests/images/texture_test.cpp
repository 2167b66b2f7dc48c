// The texture cache: names without regard to case, kinds and their folders and lists, failed
// loads that are not retried, freeing by list, the mesh root override and the level root.
#include "graphics/texture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/images/images_fixture.h"

namespace {

// Fixture over ImagesTest. It points the install directory at this test's folder, opens roots on
// its common and ingame folders, and makes an empty level folder that becomes the level root.
// TearDown frees every list, drains what is left in the cache and puts each global back.
class TextureTest : public ImagesTest {
 protected:
  // Holds ff_cwd_dir as it was before SetUp, so TearDown can restore it.
  sFFBaseDir *cwd = nullptr;
  void SetUp() override {
    ImagesTest::SetUp();
    // The level root opens on the install directory's base: this test's folder.
    cwd = ff_cwd_dir;
    ff_cwd_dir = base;
    common_root = root("common");
    ingame_root = root("ingame");
    level("level");
    // A fatal failure here keeps the test body from running without a level root.
    ASSERT_NE(set_level_root("level"), nullptr);
  }
  void TearDown() override {
    // Freeing by kind removes the listed entries and their surfaces, so what stays in the cache
    // afterwards is only what no list owns.
    for (int kind : {TEX_INGAME, TEX_COMMON, TEX_LEVEL}) free_textures(kind);
    // Unlisted entries stay in the cache until exit; a test drops them itself.
    while (texture_cache && texture_cache->next != texture_cache)
      texture_cache_free(reinterpret_cast<sTexture *>(texture_cache->next->data));
    // A null mesh_texture_root lets each kind read its own folder again in the next test.
    common_root = ingame_root = level_root = mesh_texture_root = nullptr;
    ff_cwd_dir = cwd;
    ImagesTest::TearDown();
  }
  // A one-level 8 x 4 texture whose every index is the given value.
  void picture(const std::string &rel, uint8_t value) {
    sample_sur sur;
    sur.width = 8;
    sur.height = 4;
    // Every texel holds the same index, so sampling the one texel at 0,0 shows which file was
    // loaded.
    sur.texel = [value](int, int, int) { return uint32_t{value}; };
    sur.formats = {{0, 0, 0, 1, "", nullptr}};
    write(rel, sample_sur_bytes(sur));
  }
  // A null texture, or one without a surface, reads as 0. Every picture uses a non-zero index, so
  // 0 means nothing was loaded.
  static uint32_t index_of(const sTexture *t) { return t && t->surface ? raw(t->surface, 0, 0, 0) : 0; }

  void level(const std::string &dirname) { std::filesystem::create_directories(dir + "/" + dirname); }
};

TEST_F(TextureTest, EachKindLoadsFromItsFolder) {
  picture("common/a.SUR", 10);
  picture("ingame/a.SUR", 11);
  picture("level/b.SUR", 12);
  picture("ingame/c.SUR", 13);
  picture("common/d.SUR", 14);
  // a exists under both common and ingame, and the common kind reads 10 from its own folder.
  EXPECT_EQ(index_of(load_texture("a", TEX_COMMON)), 10u);
  EXPECT_EQ(index_of(load_texture("b", TEX_LEVEL)), 12u);
  EXPECT_EQ(index_of(load_texture("c", TEX_INGAME)), 13u);
  // d exists only under common, so both the unlisted kind and the out-of-range kind 7 are expected
  // to read the common folder.
  EXPECT_EQ(index_of(load_texture("d", TEX_UNLISTED)), 14u);
  EXPECT_EQ(index_of(load_texture("d", 7)), 14u);
  // c is already cached from the in-game load above, so both lookups return that one entry
  // whatever order they run in.
  EXPECT_EQ(load_texture("c", TEX_COMMON), load_texture("c", TEX_INGAME));
}

TEST_F(TextureTest, NamesDifferingInCaseAreOneTexture) {
  picture("common/Crater.SUR", 20);
  sTexture *t = load_texture("crater", TEX_COMMON);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(load_texture("CRATER", TEX_COMMON), t);
  EXPECT_EQ(load_texture("CrAtEr", TEX_LEVEL), t);
  // The file on disk is spelled Crater, but the entry carries the lower-case name.
  EXPECT_STREQ(t->name, "crater");
  // Three spellings and two kinds made a single entry.
  EXPECT_EQ(list_count(texture_cache), 1);
}

TEST_F(TextureTest, AFailedLoadIsNotRetried) {
  EXPECT_EQ(load_texture("late", TEX_COMMON), nullptr);
  picture("common/late.SUR", 30);
  // The file exists now, but the cached miss is returned as null for any kind and spelling.
  EXPECT_EQ(load_texture("late", TEX_COMMON), nullptr);
  EXPECT_EQ(load_texture("LATE", TEX_INGAME), nullptr);
  EXPECT_EQ(list_count(texture_cache), 1);
  // Freed with its list, the name is looked up again.
  free_textures(TEX_COMMON);
  EXPECT_EQ(index_of(load_texture("late", TEX_COMMON)), 30u);
}

// The common load owns the entry. A level lookup returns it without moving it to the level list,
// so freeing the level list keeps it. Only freeing the common list lets the level folder's own
// file, index 41, load.
TEST_F(TextureTest, ATextureBelongsToTheListOfTheKindThatLoadedIt) {
  picture("common/shared.SUR", 40);
  picture("level/shared.SUR", 41);
  sTexture *t = load_texture("shared", TEX_COMMON);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(load_texture("shared", TEX_LEVEL), t);
  free_textures(TEX_LEVEL);
  EXPECT_EQ(load_texture("shared", TEX_LEVEL), t);
  EXPECT_EQ(index_of(t), 40u);
  free_textures(TEX_COMMON);
  EXPECT_EQ(index_of(load_texture("shared", TEX_LEVEL)), 41u);
}

TEST_F(TextureTest, FreeingAListDestroysItsSurfacesOnly) {
  picture("common/c1.SUR", 1);
  picture("ingame/i1.SUR", 2);
  picture("ingame/i2.SUR", 3);
  picture("level/l1.SUR", 4);
  for (auto [name, kind] :
       {std::pair{"c1", TEX_COMMON}, {"i1", TEX_INGAME}, {"i2", TEX_INGAME}, {"l1", TEX_LEVEL}})
    ASSERT_NE(load_texture(name, kind), nullptr) << name;
  EXPECT_EQ(list_count(gfx_surface_list), 4);
  free_textures(TEX_INGAME);
  // Freeing the in-game list removed i1 and i2, with their two surfaces and two cache entries, and
  // left c1 and l1.
  EXPECT_EQ(list_count(gfx_surface_list), 2);
  EXPECT_EQ(list_count(texture_cache), 2);
  free_textures(TEX_UNLISTED);  // no list: nothing happens
  EXPECT_EQ(list_count(texture_cache), 2);
  sTexture *l1 = load_texture("l1", TEX_LEVEL);
  // Frees one entry by pointer and kind, which removes one surface and one cache entry and leaves
  // c1.
  free_texture(l1, TEX_LEVEL);
  EXPECT_EQ(list_count(gfx_surface_list), 1);
  EXPECT_EQ(list_count(texture_cache), 1);
}

TEST_F(TextureTest, TheMeshRootOverridesEveryKind) {
  sFFRoot *shapes = root("shapes");
  picture("shapes/m.SUR", 50);
  picture("common/m.SUR", 51);
  mesh_texture_root = shapes;
  sTexture *t = load_texture("m", TEX_COMMON);
  // Cleared at once so that the later load reads the common folder.
  mesh_texture_root = nullptr;
  EXPECT_EQ(index_of(t), 50u);
  // It joined the in-game list.
  free_textures(TEX_INGAME);
  // Freeing the in-game list dropped the override load, so the same name now reads common/m.SUR
  // and gets 51.
  EXPECT_EQ(index_of(load_texture("m", TEX_COMMON)), 51u);
}

TEST_F(TextureTest, NamesTooLongForTheFileNameAreNoTexture) {
  picture("common/elevenchars.SUR", 60);
  // "elevenchars" has eleven characters and loads. "twelve_chars" has twelve and, like the longer
  // name and a null name, gives no texture.
  EXPECT_EQ(index_of(load_texture("elevenchars", TEX_COMMON)), 60u);
  EXPECT_EQ(load_texture("twelve_chars", TEX_COMMON), nullptr);
  EXPECT_EQ(load_texture("a_name_far_longer_than_any_field", TEX_COMMON), nullptr);
  EXPECT_EQ(load_texture(nullptr, TEX_COMMON), nullptr);
}

TEST_F(TextureTest, SurfaceSizeThroughGetTextureSurface) {
  picture("level/sz.SUR", 70);
  int32_t w = 0, h = 0;
  sSurface *s = get_texture_surface("sz", TEX_LEVEL, &w, &h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  EXPECT_TRUE(s->flags & SURF_TEXTURE);
  EXPECT_EQ(get_texture_surface("none", TEX_LEVEL, &w, &h), nullptr);
}

TEST_F(TextureTest, SetLevelRootSwitchesTheLevelFolder) {
  level("other");
  picture("other/x.SUR", 80);
  EXPECT_EQ(load_texture("x", TEX_LEVEL), nullptr);
  // The miss left a cached failure in the level list. Without freeing it, the lookup after the
  // switch would return that null again.
  free_textures(TEX_LEVEL);
  ASSERT_NE(set_level_root("other"), nullptr);
  EXPECT_EQ(index_of(load_texture("x", TEX_LEVEL)), 80u);
  // A folder that does not exist returns null and leaves no level root at all.
  EXPECT_EQ(set_level_root("missing"), nullptr);
  EXPECT_EQ(level_root, nullptr);
  load_texture_set("OTHER.TS", level_root, TEX_LEVEL);  // names a set, reads nothing
}

}  // namespace
