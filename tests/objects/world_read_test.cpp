// World's part of a world-file record (position, angles, shape, parameter text) and its writer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/stream.h"
#include "core/param.h"
#include "core/worldfile.h"
#include "tests/objects/objects_fixture.h"

namespace {

// fix_trig_init runs before any read that builds a matrix from angles. wf_version is saved here
// and restored in TearDown, and the read position is cleared before the base tear-down runs.
class WorldReadTest : public ObjectsTest {
 protected:
  sClass *logged = nullptr;
  int saved_version = 5;
  void SetUp() override {
    ObjectsTest::SetUp();
    fix_trig_init();
    logged = msg_log_class_create("Logged", world_class);
    saved_version = wf_version;
  }
  void TearDown() override {
    wf_version = saved_version;
    wf_size = 0;
    wf_pos = 0;
    ObjectsTest::TearDown();
  }
  // Puts the rest of a record (after its class and name) into the body and reads it.
  static int read(uint32_t id, int version, const std::string &rest) {
    wf_version = version;
    std::memcpy(wf_text, rest.data(), rest.size());
    wf_size = static_cast<int32_t>(rest.size());
    wf_pos = 0;
    return msg_send1(id, MSG_READ_WORLD, 0);
  }
};

struct PositionCase {
  const char *name;
  int version;
  const char *rest;
  int32_t x, y, z;
};

class WorldPositionTest : public WorldReadTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(WorldPositionTest, PositionsBecomeWorldUnits) {
  const PositionCase &c = GetParam();
  uint32_t id = new_object(logged);
  EXPECT_EQ(read(id, c.version, c.rest), static_cast<int>(id));
  const sWorldData *w = world_data(id);
  EXPECT_EQ(w->base.x, c.x);
  EXPECT_EQ(w->base.y, c.y);
  EXPECT_EQ(w->base.z, c.z);
}

// Version 5 multiplies decimals by 1024, so 1.5 becomes 1536 and 0.25 becomes 256. Version 4 takes
// the integer part first, so 1.9 gives 1024 and -2.5 gives -2048. Results are truncated toward
// zero, so -1.0009 × 1024 ≈ -1024.9 becomes -1024. Version 1 multiplies by 1024 with 32-bit
// wrapping, so 2097152 × 1024 = 2^31 wraps to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldPositionTest,
    ::testing::Values(
        PositionCase{"Version5Decimals", 5, "1.5 -2 0.25 0 0 0 nil ( )", 1536, -2048, 256},
        PositionCase{"Version4Integers", 4, "1 2 3 0 0 0 nil ( )", 1024, 2048, 3072},
        PositionCase{"Version4ReadsDecimalsAsIntegers", 4, "1.9 -2.5 0 0 0 0 nil ( )", 1024, -2048, 0},
        PositionCase{"TruncatedTowardZero", 5, "-0.0009 0.0009 -1.0009 0 0 0 nil ( )", 0, 0, -1024},
        PositionCase{"HugeValuesHeldInRange", 5, "1e12 -1e12 0 0 0 0 nil ( )", INT32_MAX, INT32_MIN, 0},
        PositionCase{"Version1ShiftWraps", 1, "2097152 -2097153 0 0 0 0 nil ( )", INT32_MIN, 2147482624, 0},
        PositionCase{"CarriageReturnsSeparate", 5, "1\r\n2\r\n3 0 0 0 nil\r\n( )", 1024, 2048, 3072}),
    [](const auto &info) { return std::string(info.param.name); });

// Each degree is 182 units, so 90 degrees gives 16380. That must differ from a matrix built from a
// true quarter turn of 16384.
TEST_F(WorldReadTest, AnglesAreDegreesTimes182) {
  uint32_t id = new_object(logged);
  read(id, 5, "0 0 0 90 0 0 nil ( )");
  sMatrix expect;
  sAngles a = {16380, 0, 0};  // not 16384
  fix_mat_from_angles(&expect, &a);
  const sWorldData *w = world_data(id);
  EXPECT_EQ(std::memcmp(&w->matrix, &expect, sizeof expect), 0);
  EXPECT_EQ(w->matrix_ptr, &w->matrix);
  sMatrix quarter;
  sAngles q = {16384, 0, 0};
  fix_mat_from_angles(&quarter, &q);
  EXPECT_NE(std::memcmp(&w->matrix, &quarter, sizeof quarter), 0);

  uint32_t other = new_object(logged);
  read(other, 5, "0 0 0 -45 30 10 nil ( )");
  sAngles b = {-45 * 182, 30 * 182, 10 * 182};
  fix_mat_from_angles(&expect, &b);
  EXPECT_EQ(std::memcmp(&world_data(other)->matrix, &expect, sizeof expect), 0);
}

// The parameter text is everything between the outer parentheses, 19 characters here, and it goes
// to MSG_PARAMS through param_block. Reading stops just after the closing ")", so " next" is left
// unread. The object is then on the active list, and the shape nil leaves mesh null.
TEST_F(WorldReadTest, TheRecordSendsItsMessagesInOrderAndActivatesTheObject) {
  uint32_t id = new_object(logged);
  msg_log_clear();
  EXPECT_EQ(read(id, 5, "1 2 3 0 0 0 nil ( :speed 4 (nested) ) next"), static_cast<int>(id));
  EXPECT_EQ(msg_log_names(id), (std::vector<std::string>{"MSG_READ_WORLD", "MSG_BEFORE_READ", "MSG_PARAMS",
                                                         "MSG_ACTIVATE", "MSG_AFTER_READ"}));
  EXPECT_EQ(msg_log[2].detail, " :speed 4 (nested) ");
  EXPECT_EQ(msg_log[2].a, msg_arg(&param_block));
  EXPECT_EQ(param_block.size, 19);
  EXPECT_EQ(std::string(wf_text + wf_pos, static_cast<size_t>(wf_size - wf_pos)),
            " next");  // stops after ")"
  EXPECT_EQ(list_ids(world_active_list), std::vector<uint32_t>{id});
  EXPECT_EQ(world_data(id)->mesh, nullptr);
}

TEST_F(WorldReadTest, TheShapeRootIsClearedAfterEachObject) {
  uint32_t id = new_object(logged);
  // A root on a folder without that shape: the loader looks there and finds nothing.
  sFFRoot *shapes = ff_open_root(KV_SAMPLE_DIR, nullptr);
  ASSERT_NE(shapes, nullptr);
  world_shape_root = shapes;
  read(id, 5, "0 0 0 0 0 0 barrel.sm ( )");
  // The root is reset to null even when the shape is not found. The test closes the root itself.
  EXPECT_EQ(world_shape_root, nullptr);
  EXPECT_EQ(world_data(id)->mesh, nullptr);
  ff_close_root(shapes);
}

struct BlockCase {
  const char *name;
  int length;  // characters between the parentheses
  bool fits;
};

class WorldBlockTest : public WorldReadTest, public ::testing::WithParamInterface<BlockCase> {};

// Up to 1022 characters fit the block, and 1023 or more is fatal with the object's id in the
// message.
TEST_P(WorldBlockTest, AParameterTextMustFitTheBlock) {
  uint32_t id = new_object(logged);
  std::string rest = "0 0 0 0 0 0 nil (" + std::string(static_cast<size_t>(GetParam().length), 'x') + ")";
  std::string text = fatal_text_of([&] { read(id, 5, rest); });
  if (GetParam().fits) {
    EXPECT_EQ(text, "");
    EXPECT_EQ(param_block.size, GetParam().length);
  } else {
    EXPECT_EQ(text, "Error during World file read (object id = " + std::to_string(id) + ")");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldBlockTest,
                         ::testing::Values(BlockCase{"Empty", 0, true}, BlockCase{"Longest", 1022, true},
                                           BlockCase{"OneTooLong", 1023, false},
                                           BlockCase{"FarTooLong", 3000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WorldReadTest, AMissingParameterTextIsFatal) {
  uint32_t id = new_object(logged);
  std::string text = fatal_text_of([&] { read(id, 5, "0 0 0 0 0 0 nil"); });
  EXPECT_EQ(text, "Error during World file read (object id = " + std::to_string(id) + ")");
}

// The box runs from -1024 to 1024 on each axis and includes its bounds, so (1024, -1024, 0) is
// kept. A z of 1.01 becomes 1034, which is outside. That read returns 0, stops after
// MSG_BEFORE_READ and does not activate the object.
TEST_F(WorldReadTest, TheLoadBoxDropsObjectsOutsideIt) {
  world_load_box = {1, -1024, -1024, -1024, 1024, 1024, 1024};
  uint32_t inside = new_object(logged);
  uint32_t outside = new_object(logged);
  EXPECT_EQ(read(inside, 5, "1 -1 0 0 0 0 nil ( )"), static_cast<int>(inside));
  msg_log_clear();
  EXPECT_EQ(read(outside, 5, "0 0 1.01 0 0 0 nil ( )"), 0);
  EXPECT_EQ(msg_log_names(outside), (std::vector<std::string>{"MSG_READ_WORLD", "MSG_BEFORE_READ"}));
  EXPECT_EQ(list_ids(world_active_list), std::vector<uint32_t>{inside});
}

// The written line of an object, through a stream on a temporary file.
std::string written(uint32_t id) {
  sFFStream stream{};
  stream.file = std::tmpfile();
  stream.binary = 1;
  msg_send1(id, MSG_WRITE_WORLD, msg_arg(&stream));
  std::rewind(stream.file);
  char buf[2048] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, stream.file);
  std::fclose(stream.file);
  return std::string(buf, n);
}

// Version 5 writes positions with two decimals. The angles are recovered from the matrix, so the
// written degrees come from it and not from the text. The parameter text is written as "(  )" even
// though ":a 1" was read.
TEST_F(WorldReadTest, TheWriterGivesPositionAnglesAndParameterText) {
  uint32_t id = new_object(logged);
  // The angles come back from the matrix as 16-bit angles: -30 degrees is written as 330.
  read(id, 5, "1.5 -2 0.25 20 -30 10 nil ( :a 1 )");
  EXPECT_EQ(written(id), "1.50 -2.00 0.25 20 330 10 (  )\n");
  // Version 4 writes whole numbers rounded to the nearest integer, so 1535 / 1024 ≈ 1.499 is
  // written as 1.
  wf_version = 4;
  world_data(id)->base.x = 1536;   // 1.5 rounds away from zero
  world_data(id)->base.y = -1536;  // -1.5 too
  world_data(id)->base.z = 1535;
  EXPECT_EQ(written(id), "2 -2 1 20 330 10 (  )\n");
}

}  // namespace
