// Derived values, the guided tour, the timed notice, the shared-part history and the fake scheduler.
#include "Gridloom/model/tests/model_fixture.h"
#include "layout/layout_diff.h"

namespace gridloom::testing {
namespace {

using Derived = ModelTest;
using std::chrono::milliseconds;

TEST_F(Derived, DeviceProfileFollowsTheSampleModelThenTheBaseline) {
  AppModel& m = model();
  EXPECT_EQ(m.deviceProfile().columns, 4);
  EXPECT_EQ(m.deviceProfile().screenWidth, 402);
  // openSample is a coroutine; QCoro::waitFor runs it to completion, so the baseline exists before
  // its profile is compared.
  QCoro::waitFor(m.openSample(milliseconds{0}));
  EXPECT_EQ(m.deviceProfile(), m.baseline()->profile);
  m.setSampleDevice(SampleDevice::iPhoneSE);
  EXPECT_EQ(m.deviceProfile(), DeviceProfile::phone("iPhone14,6"));
}

// The displayed layout is chosen in this order: with comparison on it is the baseline layout,
// otherwise a preview layout beats a drag preview. isPreviewing is true for comparison and for a
// preview, but not for a drag preview alone.
TEST_F(Derived, DisplayedLayoutPrefersComparisonThenPreviews) {
  AppModel& m = model();
  m.setComparing(true);
  // With no baseline loaded yet, comparison has nothing to show.
  EXPECT_FALSE(m.displayedLayout());
  holding({{}, {{app("a")}}, {}});
  const Layout preview{{}, {{app("p")}}, {}}, drag{{}, {{app("d")}}, {}};
  m.applyEdits({edit::AddPage{}});
  m.setComparing(true);
  EXPECT_EQ(m.displayedLayout(), m.baselineLayout());
  EXPECT_TRUE(m.isPreviewing());
  m.setComparing(false);
  m.setDragPreview(drag);
  EXPECT_EQ(m.displayedLayout(), drag);
  EXPECT_FALSE(m.isPreviewing());
  // Both previews are now set, and the preview layout is the one displayed.
  m.setPreviewLayout(preview);
  EXPECT_EQ(m.displayedLayout(), preview);
  EXPECT_TRUE(m.isPreviewing());
}

// Only blocking problems stop an apply. A draft that equals the phone's layout cannot be applied
// either, even with no problems at all.
TEST_F(Derived, ProblemsThatDoNotBlockAndCanApply) {
  AppModel& m = holding({{}, {{app("a"), widget("w")}, {app("b")}}, {}});
  EXPECT_FALSE(m.canApply());  // equal to the phone
  ASSERT_TRUE(m.diff() && m.diff()->isEmpty());
  // These edits leave at least one problem, but none that blocks.
  m.applyEdits({edit::AddPage{0}, edit::SendToLibrary{{"b"}}});
  m.removeWidget("w");
  EXPECT_FALSE(m.problems().empty());
  EXPECT_TRUE(m.blockingProblems().empty());
  EXPECT_TRUE(m.canApply());
  m.applyEdits({edit::CreateFolder{"", {"a"}}});  // an empty folder name blocks
  EXPECT_FALSE(m.blockingProblems().empty());
  EXPECT_FALSE(m.canApply());
}

// The draft differs from the phone here, so only the selected device decides: the same draft is
// refused on a device reporting "15.0" and accepted on one reporting "27.0".
TEST_F(Derived, UnsupportedDevicesNeverApply) {
  AppModel& m = holding({{}, {{app("a"), app("b")}}, {}});
  m.applyEdits({edit::Swap{"a", "b"}});
  m.setSelectedDevice(phone("X", "Old", "15.0"));
  EXPECT_FALSE(m.canApply());
  m.setSelectedDevice(phone("X", "New", "27.0"));
  EXPECT_TRUE(m.canApply());
}

// Each memoised value (draft estimate, baseline estimate, diff, problems) must equal a direct
// recomputation after an edit and after a usage change, so both the draft and the usage invalidate
// the caches.
TEST_F(Derived, MemoisedValuesEqualAFreshComputation) {
  AppModel& m = holding({{app("d")}, {{app("a"), app("b")}, {app("c")}}, {}});
  m.setUsage(Usage{Usage::ManualRanking{}, {{"a", 10}, {"c", 90}}});
  // The estimate is copied before the edit, so the inequality below shows the cached value was
  // refreshed and not reused.
  const auto before = *m.draftEstimate();
  m.applyEdits({edit::MovePage{1, 0}});
  EXPECT_EQ(*m.draftEstimate(), SwipeEstimate::estimate(*m.draft(), m.usage()));
  EXPECT_NE(*m.draftEstimate(), before);
  EXPECT_EQ(*m.baselineEstimate(), SwipeEstimate::estimate(*m.baselineLayout(), m.usage()));
  EXPECT_EQ(*m.diff(), LayoutDiff(*m.baselineLayout(), *m.draft()));
  EXPECT_EQ(m.problems(), LayoutValidator::validate(*m.draft(), m.deviceProfile(), m.installedApps(),
                                                    &*m.baselineLayout()));
  // Changing only the usage must still refresh the draft estimate.
  m.setUsage(Usage::none());
  EXPECT_EQ(*m.draftEstimate(), SwipeEstimate::estimate(*m.draft(), Usage::none()));
}

// The baseline's estimate outlives draft edits; a new usage or baseline layout still replaces it.
TEST_F(Derived, BaselineEstimateKeptAcrossEditsFollowsItsOwnInputs) {
  AppModel& m = holding({{app("d")}, {{app("a"), app("b")}, {app("c")}}, {}});
  // Recomputes from the current baseline layout and usage on every call, so it stays correct after
  // either of them changes.
  const auto fresh = [&m] { return SwipeEstimate::estimate(*m.baselineLayout(), m.usage()); };
  m.setUsage(Usage{Usage::ManualRanking{}, {{"a", 10}, {"c", 90}}});
  const SwipeEstimate first = *m.baselineEstimate();
  m.applyEdits({edit::MovePage{1, 0}});
  // After two draft edits the baseline estimate must still equal the first one, so draft edits
  // leave it alone.
  m.applyEdits({edit::Swap{"a", "b"}});
  EXPECT_EQ(*m.baselineEstimate(), fresh());
  EXPECT_EQ(*m.baselineEstimate(), first);
  // Reversing the weights (a 10→90, c 90→10) has to produce a different baseline estimate.
  m.setUsage(Usage{Usage::ManualRanking{}, {{"a", 90}, {"c", 10}}});
  EXPECT_EQ(*m.baselineEstimate(), fresh());
  EXPECT_NE(*m.baselineEstimate(), first);
  const SwipeEstimate second = *m.baselineEstimate();
  // Reading a different layout replaces the baseline layout, and its estimate has to follow.
  m.adoptRead(*m.baseline(), Layout{{app("c")}, {{app("d")}, {app("b"), app("a")}}, {}});
  EXPECT_EQ(*m.baselineEstimate(), fresh());
  EXPECT_NE(*m.baselineEstimate(), second);
}

// Library apps are installed apps that are not placed on a page, in the Dock or in the App Bank.
// Hidden apps and apps whose type is not user are left out. Names are ordered by number, so "App
// 2" comes before "App 10".
TEST_F(Derived, LibraryAppsAreTheUnplacedInstalledAppsInNameOrder) {
  AppModel& m = holding({{}, {{app("placed")}}, {app("banked")}});
  // The baseline snapshot is copied so that only its installed list changes.
  Snapshot s = *m.baseline();
  s.installed = {InstalledApp{"placed", "Placed"},          InstalledApp{"banked", "Banked"},
                 InstalledApp{"z10", "App 10"},             InstalledApp{"z2", "App 2"},
                 InstalledApp{"hidden", "Hidden", InstalledApp::AppType::user, true},
                 InstalledApp{"other", "Other", InstalledApp::AppType::other}};
  m.adoptRead(s, *m.draft());
  std::vector<std::string> names;
  for (const auto& a : m.libraryApps()) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"App 2", "App 10"}));
}

// visiblePageIndex counts only non-empty pages. Pages 0 to 5 are empty, a, empty, b, overflowing,
// fitting, so p = -1..4 gives none, none, 0, none, 1, 2.
TEST_F(Derived, PageNumbersNamesAndOverflow) {
  // One widget pushes 23 apps over a page's capacity but not 20 apps.
  Page overflowing = apps("o", 23), fitting = apps("f", 20);
  overflowing.push_back(widget("ow"));
  fitting.push_back(widget("fw"));
  AppModel& m = holding({{}, {{}, {app("a", "Alpha")}, {}, {app("b")}, overflowing, fitting}, {}});
  std::vector<std::optional<int>> visible;
  for (int p = -1; p < 5; ++p) visible.push_back(m.visiblePageIndex(p));
  EXPECT_EQ(visible, (std::vector<std::optional<int>>{{}, {}, 0, {}, 1, 2}));
  EXPECT_TRUE(m.pageOverflows(4));
  EXPECT_FALSE(m.pageOverflows(5));
  // A page index out of range reports no overflow.
  EXPECT_FALSE(m.pageOverflows(99));
  EXPECT_EQ(m.itemName("a"), "Alpha");
  // An id that is not in the layout falls back to the id itself.
  EXPECT_EQ(m.itemName("unheard.of"), "unheard.of");
}

// With no device selected the key is "unknown"; otherwise it is the first argument passed to
// phone().
TEST_F(Derived, DeviceKey) {
  AppModel& m = model();
  EXPECT_EQ(m.deviceKey(), "unknown");
  m.setSelectedDevice(phone("U-1"));
  EXPECT_EQ(m.deviceKey(), "U-1");
}

// The tour starts only in the editor and runs steps 0 to 2. The third advance ends it, and once
// finished it cannot be started again.
TEST_F(Derived, TheTourRunsOnceInTheEditor) {
  AppModel& m = model();
  m.startCoachMarks();
  EXPECT_FALSE(m.coachStep());  // not in the editor
  QCoro::waitFor(m.openSample(milliseconds{0}));
  m.startCoachMarks();
  EXPECT_EQ(m.coachStep(), 0);
  m.advanceCoachMark();
  m.advanceCoachMark();
  EXPECT_EQ(m.coachStep(), 2);
  m.advanceCoachMark();
  EXPECT_FALSE(m.coachStep());
  m.startCoachMarks();
  EXPECT_FALSE(m.coachStep());
}

// A notice lasts 4000 ms from the latest showNotice. The second notice is shown at 3000, is still
// there at 6999 and is gone at 7000.
TEST_F(Derived, ANewNoticeRestartsTheFourSeconds) {
  AppModel& m = model();
  m.showNotice("first");
  scheduler->advance(milliseconds{3000});
  m.showNotice("second");
  scheduler->advance(milliseconds{3999});
  EXPECT_EQ(m.notice(), "second");
  scheduler->advance(milliseconds{1});
  EXPECT_FALSE(m.notice());
}

// Each share is a fraction of the total usage weight, 100+30+10+60 = 200, including the unplaced
// "other". Page 0 holds x and y inside the folder: 40/200 = 0.2. Page 1 is empty: 0. The Dock
// holds d: 100/200 = 0.5. Without usage every share is 0.
TEST_F(Derived, PageUsageShares) {
  AppModel& m = holding({{app("d")}, {{app("a"), folder("f", {{app("x"), app("y")}})}, {}}, {}});
  EXPECT_EQ(m.pageUsageShares(m.draft()->dock, m.draft()->pages), (PageUsageShares{{0, 0}, 0}));
  m.setUsage(Usage{Usage::ManualRanking{}, {{"d", 100}, {"x", 30}, {"y", 10}, {"other", 60}}});
  EXPECT_EQ(m.pageUsageShares(m.draft()->dock, m.draft()->pages), (PageUsageShares{{0.2, 0}, 0.5}));
}

// Storing a layout with earlier steps lets it reuse their unchanged parts. Swapping two apps on
// page 0 changes that page, so the second step cannot share all of its parts. Storing the same
// layout again shares everything with the second step.
TEST(StoredLayout, StepsShareTheirUnchangedParts) {
  Layout layout{{app("d")}, {apps("a", 20), apps("b", 20)}, {}};
  const StoredLayout first = StoredLayout::store(layout);
  std::swap(layout.pages[0][0], layout.pages[0][1]);
  const StoredLayout second = StoredLayout::store(layout, {&first});
  EXPECT_EQ(second.layout(), layout);
  // A StoredLayout compares equal to a plain Layout that has the same content.
  EXPECT_EQ(second, layout);
  EXPECT_FALSE(second == first);
  EXPECT_FALSE(second.sharesAllWith(first));
  const StoredLayout third = StoredLayout::store(layout, {&second});
  EXPECT_TRUE(third.sharesAllWith(second));
}

// Due callbacks run in time order. A cancelled handle, or a callback whose context QObject is
// destroyed, never runs. A callback scheduled during advance runs in that same advance if it falls
// due: 1 runs at 10 and schedules 15 for time 15, which is still within 19.
TEST(Scheduler, FakeTimeRunsCallbacksInOrderAndSkipsCancelledOnes) {
  FakeScheduler s;
  std::vector<int> ran;
  s.schedule(milliseconds{20}, nullptr, [&] { ran.push_back(2); });
  TimerHandle cancelled = s.schedule(milliseconds{10}, nullptr, [&] { ran.push_back(99); });
  s.schedule(milliseconds{10}, nullptr, [&] {
    ran.push_back(1);
    s.schedule(milliseconds{5}, nullptr, [&] { ran.push_back(15); });
  });
  cancelled.cancel();
  {
    QObject gone;
    s.schedule(milliseconds{1}, &gone, [&] { ran.push_back(100); });
  }
  // Only the 20 ms callback and the live 10 ms callback are counted; the cancelled one and the one
  // tied to the destroyed object are not.
  EXPECT_EQ(s.pendingCount(), 2);
  s.advance(milliseconds{19});
  EXPECT_EQ(ran, (std::vector<int>{1, 15}));
  s.advance(milliseconds{1});
  EXPECT_EQ(ran, (std::vector<int>{1, 15, 2}));
  // now() is the sum of all advances: 19 + 1.
  EXPECT_EQ(s.now(), milliseconds{20});
  EXPECT_FALSE(cancelled.isPending());
}

}  // namespace
}  // namespace gridloom::testing
