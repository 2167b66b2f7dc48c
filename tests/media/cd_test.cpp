// CD audio: track scans, stops with and without the finished callback, the retry scheme tick by
// tick against a scripted device, and a real track's end through the music folder stand-in.
#include "core/cd.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/plat_cd.h"
#include "platform/plat_window.h"
#include "tests/media/media_fixture.h"
#include "tests/support/child.h"
#include "tests/support/wait_until.h"

namespace {

// The scripted disc: replies by command.
struct Disc {
  const char *count = "9";  // null: the count query fails
  int audio_from = 2;       // tracks below are data tracks
  const char *length = "3:20:10";
  bool play_ok = true;
  std::vector<std::string> log;
};
Disc disc;

int32_t scripted(const char *command, char *reply, int n) {
  disc.log.emplace_back(command);
  auto answer = [&](const char *text) {
    std::snprintf(reply, static_cast<size_t>(n), "%s", text);
    return 0;
  };
  int t;
  if (std::strcmp(command, "status QUARL_CD number of tracks") == 0)
    return disc.count ? answer(disc.count) : 1;
  if (std::sscanf(command, "status QUARL_CD type track %d", &t) == 1)
    return answer(t >= disc.audio_from ? "audio" : "other");
  if (std::sscanf(command, "status QUARL_CD length track %d", &t) == 1) return answer(disc.length);
  if (std::strncmp(command, "play ", 5) == 0) return disc.play_ok ? 0 : 1;
  return 0;
}

int calls;
void count_call(intptr_t argument, int zero) {
  EXPECT_EQ(argument, 42);
  EXPECT_EQ(zero, 0);
  calls++;
}

class CdTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    disc = Disc{};
    calls = 0;
    plat_cd_set_responder(scripted);
  }
  void TearDown() override {
    cd_close();
    cd_free_tracks();
    plat_cd_set_responder(nullptr);
    plat_cd_set_folder(nullptr);
    MediaTest::TearDown();
  }
  static int plays() {
    int n = 0;
    for (const std::string &c : disc.log) n += c.rfind("play ", 0) == 0;
    return n;
  }
};

TEST_F(CdTest, ScansKeepTheAudioTracksOfADiscThatAnswers) {
  struct Case {
    const char *count;
    int audio_from;
    const char *length;
    int records;
  } cases[] = {
      {"9", 2, "3:20:10", 8},                   // a data track 1 and audio tracks 2 to 9
      {"0", 1, "3:20:10", 0},                   // no tracks: no disc
      {"101", 1, "3:20:10", 0},                 // more than 100: no disc
      {"100", 1, "3:20:10", 100},               //
      {nullptr, 1, "3:20:10", 0},               // the query fails
      {"99999999999999999999", 1, "1:0:0", 0},  // a count that does not fit is no count
      {"abc", 1, "1:0:0", 0},
      {"3", 1, "0:0:74", 0},  // tracks under a second are dropped
      {"3", 1, "0:1:0", 3},
      {"3", 1, "99999999999:1:0", 0},  // lengths that do not fit are failed queries
      {"3", 1, "1:2", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.count ? c.count : "(fails)") << " " << c.length);
    disc.count = c.count;
    disc.audio_from = c.audio_from;
    disc.length = c.length;
    EXPECT_EQ(cd_open(), c.records ? 1 : 0);
    EXPECT_EQ(cd_scan_tracks(), c.records);
    EXPECT_EQ(cd_last_track, c.records ? c.records + 1 : 0);
    if (c.records == 8) {
      EXPECT_EQ(cd_find_track(1), nullptr);
      sCdTrack *t = cd_find_track(9);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->minutes, 3);
      EXPECT_EQ(t->seconds, 20);
      EXPECT_EQ(t->frames, 10);
      EXPECT_EQ(t->flags, CD_TRACK_AUDIO);
    }
    cd_close();
  }
}

TEST_F(CdTest, StopsAndTheFinishedCallback) {
  ASSERT_EQ(cd_open(), 1);
  cd_set_finished_callback(count_call, 42);
  cd_play_track(2);
  EXPECT_EQ(cd_requested_track, 2);
  cd_update();
  EXPECT_EQ(cd_playing_track, 2);
  EXPECT_EQ(disc.log.back(), "play QUARL_CD from 2 to 2:3:20:10 notify");
  // A new track stops the playing one silently: no callback for it.
  EXPECT_EQ(cd_play_track(3), 0);
  EXPECT_EQ(cd_stopped_track, 2);
  for (int k = 0; k < 5; k++) cd_update();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(cd_playing_track, 3);
  // A loud stop calls the callback at the next update, not before.
  EXPECT_EQ(cd_stop(0), 0);
  EXPECT_EQ(calls, 0);
  cd_update();
  EXPECT_EQ(calls, 1);
  cd_update();
  EXPECT_EQ(calls, 1);
  // The device's end-of-track notice schedules it too; other messages do nothing.
  cd_notify(PLAT_MSG_KEYDOWN, 0, 0);
  cd_update();
  EXPECT_EQ(calls, 1);
  cd_notify(PLAT_MSG_CD_NOTIFY, 0, 0);
  EXPECT_EQ(calls, 1);
  cd_update();
  EXPECT_EQ(calls, 2);
  // Stopping a request that had not started returns it.
  cd_play_track(4);
  EXPECT_EQ(cd_stop(1), 4);
}

TEST_F(CdTest, RetrySchemeTickByTick) {
  disc.count = nullptr;  // no disc
  EXPECT_EQ(cd_open(), 0);
  cd_set_finished_callback(count_call, 42);
  cd_play_track(5);
  auto scans = [] {
    int n = 0;
    for (const std::string &c : disc.log) n += c == "status QUARL_CD number of tracks";
    return n;
  };
  disc.log.clear();
  int tick = 0;
  auto run_to = [&](int until) {
    while (tick < until) {
      tick++;
      cd_update();
    }
  };
  run_to(1);  // first attempt: the scan fails, wait 100 ticks
  EXPECT_EQ(scans(), 1);
  EXPECT_EQ(cd_retry_state, 1);
  run_to(101);
  EXPECT_EQ(scans(), 1);
  run_to(102);  // rescan
  EXPECT_EQ(scans(), 2);
  run_to(202);
  EXPECT_EQ(scans(), 2);
  disc.count = "9";      // a disc arrives,
  disc.play_ok = false;  // but its track will not play
  run_to(203);
  EXPECT_EQ(scans(), 3);
  EXPECT_EQ(cd_retry_state, 2);
  EXPECT_EQ(plays(), 0);
  run_to(204);  // tried once more
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(cd_retry_state, 3);
  EXPECT_EQ(calls, 0);
  run_to(205);  // abandoned with a finish notice
  EXPECT_EQ(cd_requested_track, 0);
  EXPECT_EQ(cd_stopped_track, 5);
  EXPECT_EQ(cd_retry_state, 0);
  EXPECT_EQ(calls, 0);
  run_to(206);
  EXPECT_EQ(calls, 1);
  run_to(400);
  EXPECT_EQ(plays(), 1);
  // A later request on a working disc starts at the next tick.
  disc.play_ok = true;
  cd_play_track(6);
  run_to(401);
  EXPECT_EQ(cd_playing_track, 6);
}

TEST_F(CdTest, RealTrackEndReachesTheNotifyOnce) {
  plat_cd_set_responder(nullptr);
  plat_audio_set_offline(0);
  ASSERT_EQ(plat_video_init(), 1);
  plat_flush_messages();
  wave("music/TRACK02.WAV", 11025, 1, 8, sample_tone(11025, 1, 330, 1.2, 0.3));
  wave("music/track03.wav", 11025, 1, 8, sample_tone(11025, 1, 330, 0.5, 0.3));  // under a second
  plat_cd_set_folder((dir / "music").c_str());
  ASSERT_EQ(cd_open(), 1);
  EXPECT_EQ(cd_last_track, 2);
  sCdTrack *t = cd_find_track(2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->seconds, 1);
  EXPECT_NEAR(t->frames, 15, 1);
  cd_set_finished_callback(count_call, 42);
  cd_play_track(2);
  cd_update();
  ASSERT_EQ(cd_playing_track, 2);
  auto pump = [] {
    sPlatMsg m;
    while (plat_peek_message() && plat_get_message(&m) == 1) cd_notify(m.message, m.wparam, m.lparam);
    cd_update();
  };
  auto pump_for = [&](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  wait_until("the track's end to reach the notify", [&] {
    pump();
    return calls != 0;
  });
  EXPECT_EQ(calls, 1);
  pump_for(300);
  EXPECT_EQ(calls, 1);
  // A stop posts no notice: no callback, neither now nor late.
  cd_play_track(2);
  cd_update();
  pump_for(200);
  cd_stop(1);
  pump_for(300);
  EXPECT_EQ(calls, 1);
  cd_close();
  plat_video_shutdown();
}

// Only regular files are tracks: a FIFO named like one is passed over (the music library would
// wait on it for good), so the scan neither blocks nor lists it. The scan runs in a child with a
// deadline, so that a scan that blocks fails the test instead of holding it.
TEST_F(CdTest, AFifoNamedLikeATrackIsNoTrack) {
  plat_cd_set_responder(nullptr);
  plat_audio_set_offline(0);
  std::filesystem::create_directories(dir / "music");
  ASSERT_EQ(mkfifo((dir / "music/track02.ogg").c_str(), 0600), 0);
  wave("music/track03.wav", 11025, 1, 8, sample_tone(11025, 1, 330, 1.2, 0.3));  // a second or more:
  wave("music/track04.wav", 11025, 1, 8, sample_tone(11025, 1, 330, 1.2, 0.3));  // audio tracks
  plat_cd_set_folder((dir / "music").c_str());
  const int got = run_in_child([] {
    if (cd_open() != 1) return 1;
    char reply[32] = {};
    if (plat_cd_command("status QUARL_CD type track 2", reply, sizeof reply) != PLAT_CD_OK) return 2;
    if (std::strcmp(reply, "other") != 0) return 3;
    if (cd_find_track(2) != nullptr) return 4;
    if (!cd_find_track(3) || !cd_find_track(4)) return 5;
    return 7;
  });
  EXPECT_EQ(got, 7) << (got == -1 ? "the scan blocked" : "");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "music/track02.ogg"));
}

}  // namespace
