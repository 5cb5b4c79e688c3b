// The frame loop driven headless: event order, alarms, instances changing
// during iteration, depth order, views and the async and error paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/ds.hpp"
#include "rt/loop.hpp"

namespace {

// Runs a headless game frame by frame and checks what its instances did. The test objects append
// short strings to the shared journal from their event overrides, game_step walks the events, and
// the tests compare the entries and their order. The Frame fixture empties the journal and starts
// a game with an empty room before each test, then shuts it down. Recorder also writes on Create,
// so tests that expect exact contents clear the journal once their instances exist. Later groups
// feed in views, scripted dialog answers and thrown errors in the same way.
std::vector<std::string> journal;

struct Recorder : rt::Instance {
  static constexpr const char* object_name = "o_recorder";
  std::string tag = "r";
  // The tag is read when the event runs, so one assigned after creation marks the later entries
  // while the Create entry still carries "r".
  void log(const std::string& e) { journal.push_back(tag + ":" + e); }
  void on_create() override { log("create"); }
  void on_destroy() override { log("destroy"); }
  void on_begin_step() override { log("begin_step"); }
  void on_alarm(int i) override { log("alarm" + std::to_string(i)); }
  void on_key_press(int vk) override { log("key" + std::to_string(vk)); }
  void on_step() override { log("step"); }
  void on_end_step() override { log("end_step"); }
  void on_async_dialog() override { log("async_dialog"); }
  // The suffix is the view being drawn, which lets a test tell the passes of one frame apart. With
  // views off it is 0.
  void on_draw() override { log("draw" + std::to_string(rt::loop_view_current())); }
  void on_draw_gui() override { log("draw_gui"); }
  void on_game_end() override { log("game_end"); }
  void on_user_event(int i) override { log("user" + std::to_string(i)); }
};

// An object with no events at all.
struct Plain : rt::Instance {
  static constexpr const char* object_name = "o_plain";
};

class Frame : public ::testing::Test {
 protected:
  // Graphics hooks and the error handler are set outside the game itself, so both are cleared
  // before game_start to keep one test's settings out of the next.
  void SetUp() override {
    journal.clear();
    rt::set_graphics_hooks({});
    rt::exception_unhandled_handler(nullptr);
    rt::game_start({}, {});
  }
  // The game stops while its hooks are still in place, and they are cleared afterwards. Views
  // installs a hook that points into the fixture object, so it has to go before that object is
  // destroyed.
  void TearDown() override {
    rt::game_shutdown();
    rt::set_graphics_hooks({});
    rt::exception_unhandled_handler(nullptr);
  }
};

TEST_F(Frame, OneFrameRunsTheEventsInOrder) {
  auto* r = rt::instance_create_depth<Recorder>(0, 0, 0);
  // A count of 1 reaches zero in the very next frame, so the alarm event lands in the single frame
  // under test.
  r->alarm[3] = 1;
  rt::headless::key_down(rt::vk_enter);
  journal.clear();
  rt::game_step();
  std::vector<std::string> expected = {"r:begin_step", "r:alarm3", "r:key13", "r:step", "r:end_step", "r:draw0", "r:draw_gui"};
  EXPECT_EQ(journal, expected);
}

// Reads its alarms in Step and Draw, after the alarm phase of the frame.
struct AlarmWatcher : rt::Instance {
  static constexpr const char* object_name = "o_alarm_watcher";
  // A bit mask of the alarms that have an event. Alarms without a bit here don't count down, even
  // though on_alarm is overridden.
  static constexpr uint32_t alarm_events = rt::alarm_bit(0) | rt::alarm_bit(3);
  std::vector<double> seen_in_step, seen_in_draw, seen_in_event;
  // Also stores the alarm's value as its own event sees it, which is 0: the change to -1 comes
  // only with the next frame.
  void on_alarm(int i) override {
    journal.push_back("alarm" + std::to_string(i));
    seen_in_event.push_back(alarm[static_cast<size_t>(i)]);
  }
  void on_step() override { seen_in_step.push_back(alarm[0]); }
  void on_draw() override { seen_in_draw.push_back(alarm[0]); }
};

// Set to 3, the alarm reads 2, 1 and 0 in frames 1 to 3, fires in frame 3 and reads -1 from frame
// 4. Step and Draw come after the alarm phase, so both see the value already lowered in that
// frame.
TEST_F(Frame, AnAlarmFiresInTheFrameItReachesZeroAndReadsMinusOneFromTheNext) {
  auto* w = rt::instance_create_depth<AlarmWatcher>(0, 0, 0);
  w->alarm[0] = 3;
  std::vector<int> fired_at;
  for (int frame = 1; frame <= 5; ++frame) {
    journal.clear();
    rt::game_step();
    // Step and Draw of this object write to their own vectors, so the journal holds exactly one
    // entry in a frame where the alarm fired and none otherwise.
    if (journal == std::vector<std::string>{"alarm0"}) fired_at.push_back(frame);
  }
  EXPECT_EQ(fired_at, std::vector<int>{3});
  EXPECT_EQ(w->seen_in_event, std::vector<double>{0});
  EXPECT_EQ(w->seen_in_step, (std::vector<double>{2, 1, 0, -1, -1}));
  EXPECT_EQ(w->seen_in_draw, (std::vector<double>{2, 1, 0, -1, -1}));
}

TEST_F(Frame, AlarmsCountDownOnlyWhereTheObjectHasAnEventForThem) {
  auto* w = rt::instance_create_depth<AlarmWatcher>(0, 0, 0);  // events for alarms 0 and 3
  auto* r = rt::instance_create_depth<Recorder>(0, 0, 0);      // overrides on_alarm: every alarm
  auto* p = rt::instance_create_depth<Plain>(0, 0, 0);         // no alarm event
  w->alarm[3] = 2;
  w->alarm[5] = 2;
  r->alarm[11] = 2;
  p->alarm[0] = 2;
  // Four frames take a counting alarm from 2 through 1 and 0 to -1, with one frame left over to
  // show that it stays there. Alarms without an event keep their 2.
  rt::game_step(4);
  EXPECT_EQ(w->alarm[3], -1);
  EXPECT_EQ(w->alarm[5], 2);
  EXPECT_EQ(r->alarm[11], -1);
  EXPECT_EQ(p->alarm[0], 2);
  EXPECT_FALSE(rt::object_has_alarm_event(rt::object_index<Plain>(), 0));
  EXPECT_TRUE(rt::object_has_alarm_event(rt::object_index<AlarmWatcher>(), 3));
  EXPECT_FALSE(rt::object_has_alarm_event(rt::object_index<AlarmWatcher>(), 5));
}

// The event belongs to the step from a positive count down to zero. A zero written by hand skips
// it and simply becomes -1 in the next frame.
TEST_F(Frame, AZeroSetDirectlyRestsWithoutFiring) {
  auto* w = rt::instance_create_depth<AlarmWatcher>(0, 0, 0);
  w->alarm[0] = 0;
  journal.clear();
  rt::game_step();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(w->alarm[0], -1);
}

// A start delay of 10 armed at creation, as a dialog has: the alarm reads -1
// from the 11th frame after the frame the instance was created in.
struct Delayed : rt::Instance {
  static constexpr const char* object_name = "o_delayed";
  static constexpr uint32_t alarm_events = rt::alarm_bit(0);
  void on_create() override { alarm[0] = 10; }
  void on_alarm(int) override {}
  void on_draw() override {
    if (alarm[0] == -1) journal.push_back("ready" + std::to_string(rt::game_frame_count()));
  }
};
struct DelayedSpawner : rt::Instance {
  static constexpr const char* object_name = "o_delayed_spawner";
  // Creating from Step matters: the alarm phase of that frame is already over, so the new
  // instance's alarm is first lowered in the following frame.
  void on_step() override {
    if (rt::game_frame_count() == 4) rt::instance_create_depth<Delayed>(0, 0, 0);  // in the 5th frame
  }
};

TEST_F(Frame, AStartDelayOfTenEndsInTheEleventhFrameAfterCreation) {
  rt::instance_create_depth<DelayedSpawner>(0, 0, 0);
  journal.clear();
  // The alarm goes from 10 to 9 at frame count 5, reaches 0 at 14 and -1 at 15. Seventeen frames
  // cover counts 0 to 16, so "ready" is written more than once and only the first entry is
  // compared.
  rt::game_step(17);
  ASSERT_FALSE(journal.empty());
  // Created in frame 5 (frame count 4 while it runs): ready in frame 16.
  EXPECT_EQ(journal.front(), "ready" + std::to_string(4 + 11));
}

struct Rearming : rt::Instance {
  static constexpr const char* object_name = "o_rearming";
  int fired = 0;
  void on_alarm(int i) override {
    ++fired;
    // This value has to survive the end of the event. If the loop wrote -1 over it afterwards, the
    // alarm would fire only once.
    alarm[static_cast<size_t>(i)] = 2;  // set again inside its own event
  }
};

TEST_F(Frame, AnAlarmSetInsideItsEventRunsAgain) {
  auto* r = rt::instance_create_depth<Rearming>(0, 0, 0);
  r->alarm[2] = 1;
  // From 2 the alarm needs two more frames to reach zero, which gives every other frame.
  rt::game_step(5);  // fires at frames 1, 3, 5
  EXPECT_EQ(r->fired, 3);
}

struct Spawner : rt::Instance {
  static constexpr const char* object_name = "o_spawner";
  void on_step() override {
    // Creates one more of its kind and destroys the next one in line.
    journal.push_back("step" + std::to_string(id()));
    // Relies on ids being handed out in sequence from first_instance_id, so the first instance can
    // name the second. Only that one acts, otherwise each instance would spawn another.
    if (id() == rt::first_instance_id) {
      rt::instance_create_depth<Spawner>(0, 0, 0);
      rt::instance_destroy(rt::first_instance_id + 1);
    }
  }
};

// The first of three instances destroys the second and creates a fourth during its Step. The walk
// must then skip the second, still reach the third, and leave the fourth for a later frame. The
// count ends at 3 - 1 + 1 = 3.
TEST_F(Frame, StepSkipsInstancesDestroyedAndCreatedDuringTheWalk) {
  for (int k = 0; k < 3; ++k) rt::instance_create_depth<Spawner>(0, 0, 0);
  rt::game_step();
  std::vector<std::string> expected = {"step" + std::to_string(rt::first_instance_id),
                                       "step" + std::to_string(rt::first_instance_id + 2)};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(rt::instance_number(rt::object_index<Spawner>()), 3);
  EXPECT_FALSE(rt::instance_exists(rt::first_instance_id + 1));
}

TEST_F(Frame, WithVisitsTheInstancesAliveWhenItStarts) {
  std::vector<rt::InstanceId> ids;
  for (int k = 0; k < 3; ++k) ids.push_back(rt::instance_create_depth<Plain>(0, 0, 0)->id());
  std::vector<rt::InstanceId> visited;
  // The first visit removes ids[1] before its turn and adds an instance. The removed one must be
  // passed over and the new one not visited, although it belongs to the same object.
  rt::with<Plain>([&](Plain& p) {
    visited.push_back(p.id());
    if (p.id() == ids[0]) {
      rt::instance_destroy(ids[1]);
      rt::instance_create_depth<Plain>(0, 0, 0);
    }
    p.x = 7;  // still valid after destroying itself below
    if (p.id() == ids[2]) rt::instance_destroy(&p);
  });
  EXPECT_EQ(visited, (std::vector<rt::InstanceId>{ids[0], ids[2]}));
  // Of the three originals only ids[0] is left, plus the one created during the walk. Valid
  // positions for instance_find are therefore 0 and 1, and position 2 gives noone.
  EXPECT_EQ(rt::instance_number(rt::object_index<Plain>()), 2);
  EXPECT_EQ(rt::instance_find(rt::object_index<Plain>(), 0), ids[0]);
  EXPECT_EQ(rt::instance_find(rt::object_index<Plain>(), 2), rt::noone);
}

struct SelfDestroying : rt::Instance {
  static constexpr const char* object_name = "o_self_destroying";
  int destroys = 0;
  // The nested call must do nothing on an instance already being destroyed; otherwise the event
  // would call itself without end.
  void on_destroy() override {
    ++destroys;
    rt::instance_destroy(this);  // again, from its own Destroy event
  }
};

TEST_F(Frame, DestroyRunsItsEventOnce) {
  auto* s = rt::instance_create_depth<SelfDestroying>(0, 0, 0);
  rt::instance_destroy(s);
  // Reading the id and the counter through the pointer works because a destroyed instance keeps
  // its memory until a later frame releases it.
  rt::instance_destroy(s->id());
  EXPECT_EQ(s->destroys, 1);
  EXPECT_FALSE(rt::instance_exists(rt::object_index<SelfDestroying>()));
  rt::game_step();  // frees it
}

// instance_destroy accepts an instance id, an object index or rt::all. With an object index it
// runs Destroy on each instance of that object and leaves the Plain instance alone.
TEST_F(Frame, DestroyingAnObjectDestroysEachOfItsInstances) {
  for (int k = 0; k < 3; ++k) rt::instance_create_depth<Recorder>(0, 0, 0);
  rt::InstanceId plain = rt::instance_create_depth<Plain>(0, 0, 0)->id();
  journal.clear();
  rt::instance_destroy(rt::object_index<Recorder>());
  EXPECT_EQ(journal, (std::vector<std::string>{"r:destroy", "r:destroy", "r:destroy"}));
  EXPECT_FALSE(rt::instance_exists(rt::object_index<Recorder>()));
  EXPECT_TRUE(rt::instance_exists(plain));
  rt::instance_destroy(rt::all);
  EXPECT_FALSE(rt::instance_exists(plain));
  EXPECT_EQ(rt::instance_number(rt::all), 0);
}

TEST_F(Frame, LowerDepthIsDrawnLater) {
  struct Case {
    double depth;
    const char* tag;
  };
  // Drawing goes from high depth to low: 10, 0, 0, -100, -110. The two at depth 0 keep their
  // creation order, so "a" comes before "e".
  for (Case c : {Case{0, "a"}, Case{-110, "b"}, Case{-100, "c"}, Case{10, "d"}, Case{0, "e"}}) {
    rt::instance_create_depth<Recorder>(0, 0, c.depth)->tag = c.tag;
  }
  auto* hidden = rt::instance_create_depth<Recorder>(0, 0, 0);
  hidden->tag = "h";
  hidden->visible = false;
  journal.clear();
  rt::game_step();
  std::vector<std::string> draws;
  for (const std::string& e : journal) {
    // Matching the full ":draw0" ending leaves out the GUI entries, and one character is enough
    // for the tag because each tag here is a single letter.
    if (e.ends_with(":draw0")) draws.push_back(e.substr(0, 1));
  }
  EXPECT_EQ(draws, (std::vector<std::string>{"d", "a", "e", "c", "b"}));
}

// game_end only asks for the end. The frame that follows still runs Step once, then Game End is
// the last event, and the other two of the three requested frames are not run.
TEST_F(Frame, GameEndRunsTheGameEndEventAndStops) {
  rt::instance_create_depth<Recorder>(0, 0, 0);
  rt::game_end();
  journal.clear();
  EXPECT_FALSE(rt::game_step(3));
  EXPECT_EQ(journal.back(), "r:game_end");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "r:step"), 1);
  // Once the game has ended, game_run returns its exit code: 0 here, against 1 after an unhandled
  // error.
  EXPECT_EQ(rt::game_run(), 0);
}

TEST_F(Frame, WindowCloseEndsTheGame) {
  rt::instance_create_depth<Recorder>(0, 0, 0);
  rt::headless::request_quit();
  EXPECT_FALSE(rt::game_step());
  EXPECT_EQ(journal.back(), "r:game_end");
}

TEST_F(Frame, UserEventRunsAtOnce) {
  auto* r = rt::instance_create_depth<Recorder>(0, 0, 0);
  journal.clear();
  // No game_step stands between this call and the check, so the event has to run inside
  // event_user.
  rt::event_user(*r, 0);
  EXPECT_EQ(journal, std::vector<std::string>{"r:user0"});
}

TEST_F(Frame, RoomStartCreatesItsInstancesThenRunsItsCode) {
  rt::RoomSetup room;
  room.background_colour = 0x123456;
  // The values are x, y, depth and object. The position becomes xstart and ystart as well, which
  // is what the checks below read.
  room.instances.push_back({5, 6, -3, rt::object_index<Recorder>()});
  room.creation_code = [] { journal.push_back("room"); };
  journal.clear();
  rt::game_start({}, room);
  EXPECT_EQ(journal, (std::vector<std::string>{"r:create", "room"}));
  rt::Instance* r = rt::instance_get(rt::instance_find(rt::object_index<Recorder>(), 0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->xstart, 5);
  EXPECT_EQ(r->ystart, 6);
  EXPECT_EQ(r->depth, -3);
  rt::game_step();
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = rt::headless::window_rgba(w, h);
  ASSERT_EQ(rgba.size(), static_cast<size_t>(w * h * 4));
  // Colours keep red in the lowest byte, so 0x123456 is red 0x56, green 0x34 and blue 0x12, while
  // the image stores red first.
  EXPECT_EQ(rgba[0], 0x56);
  EXPECT_EQ(rgba[1], 0x34);
  EXPECT_EQ(rgba[2], 0x12);
  std::vector<uint8_t> png = rt::headless::window_png();
  ASSERT_GT(png.size(), 8u);
  // A PNG begins with one non-text byte followed by the letters "PNG", so the P is at index 1.
  EXPECT_EQ(png[1], 'P');
}

// The two units are reciprocal: 1000000 / 60 gives 16666.67 microseconds, and 50000 microseconds
// give 20 frames per second. The rejected 0 leaves the 20 in force, as fps shows after the next
// frame.
TEST_F(Frame, GameSpeedIsInFramesPerSecond) {
  rt::game_set_speed(60);
  EXPECT_EQ(rt::game_get_speed(rt::gamespeed_fps), 60);
  EXPECT_NEAR(rt::game_get_speed(rt::gamespeed_microseconds), 16666.67, 0.01);
  rt::game_set_speed(50000, rt::gamespeed_microseconds);
  EXPECT_EQ(rt::game_get_speed(), 20);
  EXPECT_THROW(rt::game_set_speed(0), rt::Error);
  rt::game_step();
  EXPECT_EQ(rt::fps(), 20);
  EXPECT_GT(rt::fps_real(), 0);
}

// Views: port and camera of each, as the graphics side would report them.
class Views : public Frame {
 protected:
  // The base SetUp clears the hooks, so it has to run before they are installed. The game is then
  // started again with them in place.
  void SetUp() override {
    Frame::SetUp();
    views[0] = {true, 0, 0, 800, 40, 0, 0, 800, 40};
    // The fields are visible, the port's x, y, width and height, then the same four for the
    // camera. A camera 250 wide shown in a port 500 wide gives the factor of 2.
    views[1] = {true, 300, 40, 500, 560, 1000, 2000, 250, 280};  // zoomed 2x
    views[2] = {true, 0, 40, 300, 560, 5000, 0, 300, 560};
    rt::GraphicsHooks hooks;
    hooks.views_enabled = [] { return true; };
    // Looks the view up at each call, so a test can change the views array after SetUp and the
    // loop will follow. Indexes from 3 on get a default View.
    hooks.view = [this](int i) { return i < 3 ? views[static_cast<size_t>(i)] : rt::View{}; };
    rt::set_graphics_hooks(hooks);
    rt::game_start({}, {});
  }
  std::array<rt::View, 3> views{};
};

struct MouseProbe : rt::Instance {
  static constexpr const char* object_name = "o_mouse_probe";
  void on_step() override { journal.push_back("step " + pos()); }
  // Step writes one entry and each view pass another, so with three visible views journal[0] is
  // Step and journal[k] is view k - 1.
  void on_draw() override {
    journal.push_back(std::to_string(rt::loop_view_current()) + " " + pos() +
                      (rt::keyboard_check_pressed('A') ? " pressedA" : "") +
                      (rt::mouse_check_button_pressed(rt::mb_left) ? " pressedL" : "") +
                      (rt::mouse_check_button_released(rt::mb_left) ? " releasedL" : ""));
  }
  static std::string pos() { return std::to_string(int(rt::mouse_x())) + "," + std::to_string(int(rt::mouse_y())); }
};

TEST_F(Views, MouseIsInRoomCoordinatesOfTheViewBeingDrawn) {
  rt::instance_create_depth<MouseProbe>(0, 0, 0);
  rt::headless::mouse_move(400, 100);  // inside view 1's port
  rt::game_step();
  // In view 1 the pointer is 100, 60 into the port; halved and added to the camera position that
  // is 1050, 2030. Step uses the view under the pointer. Each Draw uses its own view, even when
  // the pointer lies outside that port, as with 400,100 in view 0.
  std::vector<std::string> expected = {"step 1050,2030", "0 400,100", "1 1050,2030", "2 5400,60"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(rt::window_mouse_get_x(), 400);
  EXPECT_EQ(rt::device_mouse_y_to_gui(0), 100);
}

TEST_F(Views, EdgesAreSeenInEveryViewPassOfTheirFrame) {
  rt::instance_create_depth<MouseProbe>(0, 0, 0);
  rt::headless::mouse_move(10, 10);
  rt::headless::key_down('A');
  rt::headless::mouse_down(rt::mb_left);
  rt::game_step();
  // Starts at 1 to skip the Step entry. A pressed edge must last through all three passes, not be
  // used up by the first.
  for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(journal[k].ends_with(" pressedA pressedL")) << journal[k];
  journal.clear();
  rt::headless::mouse_up(rt::mb_left);
  rt::game_step();
  for (size_t k = 1; k < 4; ++k) EXPECT_TRUE(journal[k].ends_with(" releasedL")) << journal[k];
  EXPECT_TRUE(rt::keyboard_check('A'));
}

// The view is hidden after the game has started, so its flag must be read afresh for the frame.
// The GUI pass still runs once, after the remaining views.
TEST_F(Views, HiddenViewsAreNotDrawn) {
  views[1].visible = false;
  rt::instance_create_depth<Recorder>(0, 0, 0);
  journal.clear();
  rt::game_step();
  std::vector<std::string> draws;
  for (const std::string& e : journal) {
    if (e.find(":draw") != std::string::npos) draws.push_back(e);
  }
  EXPECT_EQ(draws, (std::vector<std::string>{"r:draw0", "r:draw2", "r:draw_gui"}));
}

struct Listener : rt::Instance {
  static constexpr const char* object_name = "o_listener";
  // The same answer is offered as an AsyncLoad and as a DsMap, and both must agree. Asking for the
  // map again within the event must give the same one, not a new map.
  void on_async_dialog() override {
    const rt::AsyncLoad& a = rt::async_load();
    rt::DsMap m = rt::async_load_map();
    EXPECT_EQ(rt::as_string(rt::ds_map_find_value(m, "result")), a.text("result"));
    EXPECT_EQ(rt::as_number(rt::ds_map_find_value(m, "status")), a.number("status"));
    EXPECT_EQ(rt::async_load_map(), m);
    journal.push_back(std::to_string(int(a.number("id"))) + "|" + std::to_string(int(a.number("status"))) + "|" +
                      a.text("result"));
  }
};

TEST_F(Frame, PromptAnswersArriveInTheAsyncDialogEvent) {
  rt::instance_create_depth<Listener>(0, 0, 0);
  rt::headless::answer_prompt(true, "My Chart");
  double first = rt::get_string_async("Project Title", "");
  // The cancelled prompt reports status 0 and an empty result; its default text "old" is not
  // handed back.
  double second = rt::get_string_async("Rename File", "old");  // nothing queued: cancelled
  EXPECT_TRUE(journal.empty());
  rt::game_step();
  std::vector<std::string> expected = {std::to_string(int(first)) + "|1|My Chart", std::to_string(int(second)) + "|0|"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(rt::headless::dialogs_asked(), (std::vector<std::string>{"Project Title", "Rename File"}));
  // The answer exists only while its event runs. A listener that needs it later has to copy it.
  EXPECT_TRUE(rt::async_load().values().empty());
  EXPECT_TRUE(rt::async_load_map().is_none());
}

// Scripted answers are used up one by one. The save dialog takes the only file, so the open dialog
// returns an empty string as if cancelled, and a declined prompt drops its text.
TEST_F(Frame, FileChoosersAndMessagesUseTheScript) {
  rt::headless::answer_file("/tmp/a.tavr");
  EXPECT_EQ(rt::get_save_filename("Tavr file|*.tavr", "a.tavr"), "/tmp/a.tavr");
  EXPECT_EQ(rt::get_open_filename("text file|*.txt", ""), "");
  rt::headless::answer_prompt(true, "DMC 3045");
  rt::headless::answer_prompt(false, "ignored");
  EXPECT_EQ(rt::get_string("What DMC thread is the background?", "Ex: DMC 3045"), "DMC 3045");
  EXPECT_EQ(rt::get_string("What DMC thread is the background?", ""), "");
  rt::show_message("Hello");
  EXPECT_EQ(rt::headless::messages(), std::vector<std::string>{"Hello"});
}

// Error capture.
struct Thrower : rt::Instance {
  static constexpr const char* object_name = "o_thrower";
  // Static, so that Catcher can raise the same two-level error without a Thrower instance.
  static void inner_script() {
    RT_SCRIPT("inner_script");
    rt::raise("boom");
  }
  static void outer_script() {
    RT_SCRIPT("outer_script");
    inner_script();
  }
  void on_step() override { outer_script(); }
};

// The record lists the scripts from the innermost outwards and closes with the event, named from
// object and event without a line. Recorder is created first, so its Step is done before the
// error. The handler sees one error although two frames were asked for, because the first one ends
// the game.
TEST_F(Frame, AnErrorEscapingAnEventReachesTheHandlerWithItsRecord) {
  std::vector<rt::ErrorRecord> seen;
  rt::exception_unhandled_handler([&](const rt::ErrorRecord& r) {
    seen.push_back(r);
    return 0.0;
  });
  rt::instance_create_depth<Recorder>(0, 0, 0);
  rt::instance_create_depth<Thrower>(0, 0, 0);
  journal.clear();
  EXPECT_FALSE(rt::game_step(2));
  ASSERT_EQ(seen.size(), 1u);
  const rt::ErrorRecord& r = seen[0];
  EXPECT_EQ(r.message, "boom");
  EXPECT_EQ(r.script, "inner_script");
  EXPECT_GT(r.line, 0);
  ASSERT_EQ(r.stacktrace.size(), 3u);
  EXPECT_TRUE(r.stacktrace[0].starts_with("inner_script (line "));
  EXPECT_TRUE(r.stacktrace[1].starts_with("outer_script (line "));
  EXPECT_EQ(r.stacktrace[2], "o_thrower_Step");
  EXPECT_NE(r.longMessage.find("boom"), std::string::npos);
  // The frame stopped where the error escaped: no End Step, no Draw.
  EXPECT_EQ(journal.back(), "r:step");
  // The exit code is 1 even though the handler returned 0.
  EXPECT_EQ(rt::game_run(), 1);
}

struct Bad : rt::Instance {
  static constexpr const char* object_name = "o_bad";
  // A standard exception, not an rt::Error: the loop has to capture both kinds.
  void on_create() override { throw std::out_of_range("index 7"); }
};

// The error arises while game_start is still creating the room's instances. It must not reach the
// caller; it ends the game and leaves one message naming both the text and the event.
TEST_F(Frame, WithoutAHandlerTheErrorIsShownAndTheGameEnds) {
  rt::RoomSetup room;
  room.instances.push_back({0, 0, 0, rt::object_index<Bad>()});
  rt::game_start({}, room);
  EXPECT_FALSE(rt::game_running());
  ASSERT_EQ(rt::headless::messages().size(), 1u);
  EXPECT_NE(rt::headless::messages()[0].find("index 7"), std::string::npos);
  EXPECT_NE(rt::headless::messages()[0].find("o_bad_Create"), std::string::npos);
}

TEST_F(Frame, CallstackListsTheScriptFramesInnermostFirst) {
  std::vector<std::string> stack;
  auto b = [&] {
    RT_SCRIPT("b");
    stack = rt::debug_get_callstack();
  };
  auto a = [&] {
    RT_SCRIPT("a");
    b();
  };
  a();
  ASSERT_EQ(stack.size(), 3u);
  EXPECT_TRUE(stack[0].starts_with("b (line "));
  EXPECT_TRUE(stack[1].starts_with("a (line "));
  EXPECT_EQ(stack[2], "");  // terminator
  // Both script frames are gone once the calls have returned, so only the terminator is left.
  EXPECT_EQ(rt::debug_get_callstack(), std::vector<std::string>{""});
}

struct Catcher : rt::Instance {
  static constexpr const char* object_name = "o_catcher";
  void on_step() override {
    try {
      Thrower::outer_script();
    } catch (const rt::Error&) {
    }
    RT_SCRIPT("later_script");
    throw std::runtime_error("second");
  }
};

TEST_F(Frame, ACaughtErrorDoesNotLeakIntoALaterRecord) {
  std::vector<rt::ErrorRecord> seen;
  rt::exception_unhandled_handler([&](const rt::ErrorRecord& r) {
    seen.push_back(r);
    return 0.0;
  });
  rt::instance_create_depth<Catcher>(0, 0, 0);
  rt::game_step();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "second");
  EXPECT_EQ(seen[0].script, "later_script");
  // One entry for later_script and one for the Step event. Four would mean that the frames of the
  // caught error were still in the record.
  EXPECT_EQ(seen[0].stacktrace.size(), 2u);
}

}  // namespace
