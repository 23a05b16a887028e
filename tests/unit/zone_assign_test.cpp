/*
 * Checks how wm_zone hands zones of the screen to the objects they lie over. A test stacks
 * objects, adds unassigned zones, runs wm_zone and reads the list back. The short expected lists
 * follow a walk from the top object down: a transparent object gets a copy appended, an opaque one
 * takes the record itself, and a part outside the opaque object becomes a further record for the
 * objects below. Where a list is spelled out, the order of its records counts too.
 */
#include <map>
#include <random>

#include "scene_fixture.h"
#include "wm/compose.h"
#include "wm/invariants.h"

namespace {

class ZoneAssign : public SceneTest {
 protected:
  // The base SetUp resets the platform, so the screen must come after it. The background is
  // created first and so lies below whatever a test adds.
  void SetUp() override {
    SceneTest::SetUp();
    screen(200, 150);
    background = object(0, 0, 200, 150, opaque, 0xff101010);
  }

  // For every object, no pixel may be covered twice by zones assigned to it: that would compose
  // the object twice there.
  static void expect_each_object_once_per_pixel() {
    // Counts visits by object and pixel number. The number is unique only for x below the canvas
    // width, which holds for zones clipped to the screen; unassigned zones are left out.
    std::map<std::pair<const wm_object_entry*, int>, int> seen;
    for (uint64_t i = 0; i < wm->zone_count; ++i) {
      const wm_zone_entry& z = wm->zone_list[i];
      if (z.object == nullptr) continue;
      for (int y = z.y; y < z.y + z.height; ++y) {
        for (int x = z.x; x < z.x + z.width; ++x) {
          EXPECT_EQ(++seen[std::make_pair(z.object, y * wm->canvas.width + x)], 1)
              << "object " << z.object << " twice at " << x << ", " << y;
        }
      }
    }
  }

  // Belongs to the state that SetUp built. A test that calls fake::reset() again must create its
  // own background before using this pointer.
  wm_object_entry* background = nullptr;
};

TEST_F(ZoneAssign, AZoneOverTheBackgroundAloneGoesToIt) {
  add_zone(10, 10, 20, 20);
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, background}}));
}

TEST_F(ZoneAssign, AZoneInsideAnOpaqueWindowGoesToTheWindowOnly) {
  wm_object_entry* window = object(5, 5, 50, 50, opaque, 0xff0000ff);
  add_zone(10, 10, 20, 20);
  // A z other than 0 beforehand shows that wm_zone clears it on assignment.
  wm->zone_list[0].z = 3;
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, window}}));
  EXPECT_EQ(wm->zone_list[0].z, 0);
}

TEST_F(ZoneAssign, AnInvisibleObjectIsPassedOver) {
  object(5, 5, 50, 50, 0, 0xff0000ff);
  add_zone(10, 10, 20, 20);
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, background}}));
}

TEST_F(ZoneAssign, ATransparentObjectGetsACopyAndTheOpaqueOneBelowTheZone) {
  wm_object_entry* window = object(5, 5, 50, 50, opaque, 0xff0000ff);
  wm_object_entry* glass = object(0, 0, 60, 60, transparent, 0x80ffffff);
  add_zone(10, 10, 20, 20);
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, window}, {10, 10, 20, 20, glass}}));
}

TEST_F(ZoneAssign, TwoTransparentObjectsAboveAnOpaqueOneGetOneCopyEach) {
  wm_object_entry* window = object(5, 5, 50, 50, opaque, 0xff0000ff);
  wm_object_entry* lower = object(0, 0, 60, 60, transparent, 0x80ffffff);
  wm_object_entry* upper = object(0, 0, 60, 60, transparent, 0x80ffffff);
  add_zone(10, 10, 20, 20);
  wm_zone();
  // The walk meets upper before lower, so its copy is appended first; the original record goes to
  // the window, where the walk ends.
  EXPECT_EQ(zones(),
            (std::vector<ZoneRect>{
                {10, 10, 20, 20, window}, {10, 10, 20, 20, upper}, {10, 10, 20, 20, lower}}));
}

TEST_F(ZoneAssign, TouchingAnObjectAlongAnEdgeIsNotSplittingIt) {
  // The zone covers columns 10 to 29 and the object starts at 10 + 20 = 30, so they share an edge
  // but no pixel.
  object(30, 10, 20, 20, opaque, 0xff0000ff);
  add_zone(10, 10, 20, 20);
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20, background}}));
}

TEST_F(ZoneAssign, WithAnEmptyStackingListEveryZoneStaysUnassigned) {
  // Drops the background from SetUp, so that there is no object to walk.
  fake::reset();
  screen(200, 150);
  add_zone(10, 10, 20, 20);
  add_zone(50, 10, 20, 20);
  wm_zone();
  EXPECT_EQ(zones(), (std::vector<ZoneRect>{{10, 10, 20, 20}, {50, 10, 20, 20}}));
}

TEST_F(ZoneAssign, AZoneAcrossAWindowEdgeIsCutAlongIt) {
  wm_object_entry* window = object(50, 50, 100, 50, opaque, 0xff0000ff);
  // The zone covers columns 30 to 69 and the window starts at 50: columns 50 to 69 stay in the
  // first record, and 30 to 49 are appended for the background.
  add_zone(30, 60, 40, 20);
  wm_zone();
  EXPECT_EQ(zones(),
            (std::vector<ZoneRect>{{50, 60, 20, 20, window}, {30, 60, 20, 20, background}}));
}

// The piece split off below the cursor lies inside the cursor's copy already; walking it from the
// top again would give the cursor a second copy over it and blend the cursor twice there.
TEST_F(ZoneAssign, APieceSplitOffBelowATransparentObjectGetsNoSecondCopy) {
  wm_object_entry* window = object(50, 50, 100, 50, opaque, 0xff0000ff);
  // Covers columns 20 to 79 and rows 40 to 99, hence the whole zone, so its copy is 40 wide and is
  // appended before the window cuts the zone.
  wm_object_entry* cursor = object(20, 40, 60, 60, transparent, 0x80ffffff);
  add_zone(30, 60, 40, 20);
  wm_zone();
  EXPECT_EQ(zones(),
            (std::vector<ZoneRect>{
                {50, 60, 20, 20, window}, {30, 60, 40, 20, cursor}, {30, 60, 20, 20, background}}));
  expect_each_object_once_per_pixel();
}

TEST_F(ZoneAssign, UnderTransparentObjectsOnlyTheirCopiesRemain) {
  fake::reset();
  screen(200, 150);
  wm_object_entry* lower = object(0, 0, 100, 100, transparent, 0x80ffffff);
  wm_object_entry* upper = object(20, 20, 100, 100, transparent, 0x80ffffff);
  add_zone(10, 10, 30, 30);
  wm_zone();
  expect_each_object_once_per_pixel();
  // Areas are summed because a copy may be cut into several records. The zone spans 10 to 39 both
  // ways: lower covers all of it, upper only 20 to 39.
  int lower_pixels = 0, upper_pixels = 0;
  for (const ZoneRect& r : zones()) {
    if (r.object == lower) lower_pixels += r.width * r.height;
    if (r.object == upper) upper_pixels += r.width * r.height;
  }
  EXPECT_EQ(lower_pixels, 30 * 30);
  EXPECT_EQ(upper_pixels, 20 * 20);
}

TEST_F(ZoneAssign, RandomScenesKeepTheInvariantsAndComposeEachObjectOncePerPixel) {
  // The fixed seed repeats the scenes on every run of the same build. Positions from -30 to 90 on
  // an 80 by 60 screen put some objects and zones partly or wholly outside it.
  std::mt19937 random(5);
  for (int round = 0; round < 100; ++round) {
    fake::reset();
    screen(80, 60);
    std::uniform_int_distribution<int> position(-30, 90), size(1, 60), kind(0, 3), count(0, 6);
    for (int n = count(random); n > 0; --n) {
      const uint16_t flags[] = {opaque, transparent, 0, WM_OBJECT_FLAG_TRANSPARENT};
      object(position(random), position(random), size(random), size(random), flags[kind(random)],
             0xff000000);
    }
    for (int n = count(random) + 1; n > 0; --n) {
      add_zone(position(random), position(random), size(random), size(random));
    }
    wm_zone();
    ASSERT_EQ(wm_invariant_broken(), nullptr);
    expect_each_object_once_per_pixel();
    for (const ZoneRect& r : zones()) {
      if (r.object == nullptr) continue;
      const wm_object_entry* o = r.object;
      // Right and bottom edges are exclusive, so equal edges are still inside.
      EXPECT_TRUE(o->x <= r.x && o->y <= r.y && r.x + r.width <= o->x + o->width &&
                  r.y + r.height <= o->y + o->height)
          << r << " outside its object";
    }
  }
}

// Every column crosses the window, so each leaves two pieces: more than the list holds. The whole
// screen is then composed from one zone per visible object.
TEST_F(ZoneAssign, WhenThePiecesDoNotFitEveryVisibleObjectIsComposedWhole) {
  fake::reset();
  screen(12000, 6);
  background = object(0, 0, 12000, 6, opaque, 0xff101010);
  // Spans -10 to 12009 on rows 2 and 3, so each column would become three records, 36000 in all.
  // Its own zone below is clipped to 0 to 11999.
  wm_object_entry* window = object(-10, 2, 12020, 2, opaque, 0xff0000ff);
  object(5, 0, 4, 4, 0, 0xff00ff00);
  for (int x = 0; x < 12000; ++x) add_zone(x, 0, 1, 6);
  wm_zone();
  EXPECT_EQ(zones(),
            (std::vector<ZoneRect>{
                {0, 0, 12000, 6}, {0, 2, 12000, 2, window}, {0, 0, 12000, 6, background}}));
  wm_fill();
  wm_sync();
  // Column 5 also lies under the hidden object, which must not show. Rows 2 and 3 must show the
  // window although the background's record comes after it.
  for (int x : {0, 5, 6000, 11999}) {
    EXPECT_EQ(p().screen(x, 1), 0x101010u);
    EXPECT_EQ(p().screen(x, 2), 0x0000ffu);
    EXPECT_EQ(p().screen(x, 3), 0x0000ffu);
    EXPECT_EQ(p().screen(x, 4), 0x101010u);
  }
}

}  // namespace
