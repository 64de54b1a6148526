/*
 * Pins the numbers PhoneGeometry derives from a DeviceProfile for each form: the default island
 * phone, a notch phone, home-button phones, the tablet and the open foldable. It also covers
 * counts clamped to one, phones and tablets laying out one page, roundHalfAway, and the
 * sample-device table. Each test builds a geometry from a factory profile, a sample device or the
 * local profile helper, then compares fields and rects exactly in points. expectRect names the
 * rect that differs, so one failure points at one field.
 */
#include "Gridloom/style/phone_geometry.h"

#include <gtest/gtest.h>

#include "Gridloom/style/sample_device.h"

using namespace gridloom;

namespace {

using Form = DeviceProfile::Form;
using Cutout = DeviceProfile::Cutout;

// Checks x, y, width and height separately with EXPECT_DOUBLE_EQ, so a failure says which
// component is off and, through what, which rect.
void expectRect(const QRectF& actual, double x, double y, double w, double h, const char* what) {
  EXPECT_DOUBLE_EQ(actual.x(), x) << what;
  EXPECT_DOUBLE_EQ(actual.y(), y) << what;
  EXPECT_DOUBLE_EQ(actual.width(), w) << what;
  EXPECT_DOUBLE_EQ(actual.height(), h) << what;
}

// Overload for optional rects; the ASSERT ends only this helper on an empty value, so the calling
// test still runs its later checks.
void expectRect(const std::optional<QRectF>& actual, double x, double y, double w, double h, const char* what) {
  ASSERT_TRUE(actual.has_value()) << what;
  expectRect(*actual, x, y, w, h, what);
}

// Starts from a default DeviceProfile and overrides just these nine fields, passing them through
// unchanged, zero and negative counts included, so tests can reach the clamping paths.
DeviceProfile profile(Form form, Cutout cutout, double w, double h, int cols, int rows, int dock, int pages,
                      double corner) {
  DeviceProfile p;
  p.form = form;
  p.cutout = cutout;
  p.screenWidth = w;
  p.screenHeight = h;
  p.columns = cols;
  p.rows = rows;
  p.dockCapacity = dock;
  p.pagesShownTogether = pages;
  p.cornerRadius = corner;
  return p;
}

}  // namespace

TEST(PhoneGeometry, DefaultPhoneWithIsland) {
  const PhoneGeometry g{DeviceProfile{}};
  EXPECT_EQ(g.form, Form::phone);
  EXPECT_EQ(g.cutout, Cutout::dynamicIsland);
  EXPECT_EQ(g.screen, QSizeF(402, 874));
  EXPECT_EQ(g.cornerRadius, 62);
  EXPECT_EQ(g.bezelSide, 11);
  EXPECT_EQ(g.bezelTop, 11);
  EXPECT_EQ(g.bezelBottom, 11);
  EXPECT_EQ(g.frameWidth, 2.5);
  EXPECT_EQ(g.columns, 4);
  EXPECT_EQ(g.rows, 6);
  EXPECT_EQ(g.dockCount, 4);
  EXPECT_EQ(g.pagesShown, 1);
  EXPECT_EQ(g.icon, 64);
  EXPECT_EQ(g.labelFont, 12);
  EXPECT_EQ(g.labelGap, 6);
  EXPECT_EQ(g.labelHeight, 14);
  EXPECT_DOUBLE_EQ(g.colPitch, 87);
  EXPECT_DOUBLE_EQ(g.rowPitch, 96);
  ASSERT_EQ(g.pageRects.size(), 1u);
  // The page spans the grid exactly: 348 = 4 columns × 87 and 576 = 6 rows × 96, with 27 + 348 +
  // 27 = 402 centring it across the screen.
  expectRect(g.pageRects[0], 27, 72, 348, 576, "page");
  expectRect(g.cutoutRect, 138, 11, 126, 37, "cutout");
  EXPECT_EQ(g.statusBarHeight, 54);
  expectRect(g.dock, 14, 747, 374, 92, "dock");
  EXPECT_FALSE(g.dockVertical);
  EXPECT_EQ(g.dockRadius, 34);
  expectRect(g.searchPill, 157, 703, 88, 30, "search pill");
  EXPECT_FALSE(g.widgetColumn);
  EXPECT_FALSE(g.pageIndicatorY);
  expectRect(g.homeIndicator, 134, 861, 134, 5, "home indicator");
  EXPECT_FALSE(g.homeButtonCenter());
  // Body = screen plus bezels plus frame on both sides: 402 + 2 × 11 + 2 × 2.5 = 429 and 874 + 11
  // + 11 + 5 = 901.
  EXPECT_EQ(g.bodySize(), QSizeF(429, 901));

  EXPECT_EQ(g.itemSize(1, 1), QSizeF(64, 64));
  // A zero span yields the same size as a single cell, the bare 64-point icon.
  EXPECT_EQ(g.itemSize(0, 0), QSizeF(64, 64));
  EXPECT_EQ(g.itemSize(1, 2), QSizeF(71, 158));
  EXPECT_EQ(g.itemSize(2, 2), QSizeF(158, 158));
  EXPECT_EQ(g.itemSize(4, 2), QSizeF(338, 158));
  EXPECT_EQ(g.itemSize(4, 4), QSizeF(338, 354));

  // Three dock slots sit 109.5 apart around the screen centre 201 = 402 / 2, and all share y 793 =
  // 747 + 92 / 2, the dock's middle.
  const auto centres = g.dockCenters(3);
  ASSERT_EQ(centres.size(), 3u);
  EXPECT_DOUBLE_EQ(centres[0].x(), 91.5);
  EXPECT_DOUBLE_EQ(centres[1].x(), 201);
  EXPECT_DOUBLE_EQ(centres[2].x(), 310.5);
  for (const QPointF& c : centres) EXPECT_DOUBLE_EQ(c.y(), 793);
  EXPECT_TRUE(g.dockCenters(0).empty());
  EXPECT_TRUE(g.dockCenters(-2).empty());
  EXPECT_EQ(g.dockRect(1), g.dock);  // only a tablet's platter depends on the count
  EXPECT_EQ(g.dockRect(9), g.dock);
}

TEST(PhoneGeometry, NotchPhone) {
  const PhoneGeometry g{profile(Form::phone, Cutout::notch, 414, 896, 4, 6, 4, 1, 47)};
  EXPECT_EQ(g.cutout, Cutout::notch);
  EXPECT_EQ(g.cornerRadius, 47);
  EXPECT_EQ(g.bezelSide, 11);
  EXPECT_EQ(g.bezelTop, 11);
  EXPECT_EQ(g.bezelBottom, 11);
  EXPECT_EQ(g.icon, 66);
  EXPECT_DOUBLE_EQ(g.colPitch, 89.5);
  EXPECT_DOUBLE_EQ(g.rowPitch, 98);  // the 96/874 cap wins over (725 - 12 - 65) / 6 = 108
  EXPECT_EQ(g.statusBarHeight, 47);
  // The notch is centred on the screen: 102.5 + 209 / 2 = 207 = 414 / 2, and it starts at the
  // screen's top edge.
  expectRect(g.cutoutRect, 102.5, 0, 209, 30, "cutout");
  ASSERT_EQ(g.pageRects.size(), 1u);
  expectRect(g.pageRects[0], 28, 65, 358, 588, "page");
  expectRect(g.homeIndicator, 140, 883, 134, 5, "home indicator");
  expectRect(g.dock, 14, 769, 386, 92, "dock");
  expectRect(g.searchPill, 163, 725, 88, 30, "search pill");
}

TEST(PhoneGeometry, HomeButtonPhone) {
  const PhoneGeometry g{sampleDeviceProfile(SampleDevice::iPhoneSE)};
  EXPECT_EQ(g.cutout, Cutout::homeButton);
  EXPECT_EQ(g.screen, QSizeF(375, 667));
  EXPECT_EQ(g.icon, 60);
  EXPECT_EQ(g.cornerRadius, 0);
  EXPECT_EQ(g.bezelSide, 18);
  EXPECT_EQ(g.bezelTop, 96);
  EXPECT_EQ(g.bezelBottom, 96);
  EXPECT_EQ(g.statusBarHeight, 20);
  expectRect(g.dock, 8, 571, 359, 88, "dock");
  EXPECT_EQ(g.dockRadius, 28);
  EXPECT_DOUBLE_EQ(g.colPitch, 81.25);
  EXPECT_DOUBLE_EQ(g.rowPitch, 88);
  ASSERT_EQ(g.pageRects.size(), 1u);
  expectRect(g.pageRects[0], 25, 32, 325, 528, "page");
  EXPECT_FALSE(g.cutoutRect);
  EXPECT_FALSE(g.searchPill);
  EXPECT_FALSE(g.homeIndicator);
  EXPECT_FALSE(g.pageIndicatorY);
  EXPECT_FALSE(g.widgetColumn);
  ASSERT_TRUE(g.homeButtonCenter());
  EXPECT_EQ(*g.homeButtonCenter(), QPointF(208, 813.5));
  // Thick home-button bezels make the body 375 + 2 × 18 + 5 = 416 by 667 + 96 + 96 + 5 = 864; the
  // button centre's x of 208 is half that width.
  EXPECT_EQ(g.bodySize(), QSizeF(416, 864));

  // (640 - 42) / 6 = 99.67: the pitch rounds down, never to the nearest point.
  const PhoneGeometry plus{profile(Form::phone, Cutout::homeButton, 414, 736, 4, 6, 4, 1, 0)};
  EXPECT_DOUBLE_EQ(plus.rowPitch, 99);
  // 358 = 4 × 89.5 across and 594 = 6 × 99 down, so the floored row pitch sets the page height
  // directly.
  expectRect(plus.pageRects[0], 28, 32, 358, 594, "plus page");
}

TEST(PhoneGeometry, Tablet) {
  const PhoneGeometry g{sampleDeviceProfile(SampleDevice::iPadAir11)};
  EXPECT_EQ(g.form, Form::tablet);
  EXPECT_EQ(g.cutout, Cutout::none);
  EXPECT_EQ(g.cornerRadius, 18);
  EXPECT_EQ(g.bezelSide, 18);
  EXPECT_EQ(g.bezelTop, 18);
  EXPECT_EQ(g.bezelBottom, 18);
  EXPECT_EQ(g.icon, 72);
  EXPECT_EQ(g.labelFont, 12);
  EXPECT_EQ(g.statusBarHeight, 32);
  EXPECT_EQ(g.columns, 6);
  EXPECT_EQ(g.rows, 5);
  EXPECT_EQ(g.dockCount, 13);
  EXPECT_DOUBLE_EQ(g.colPitch, 170);
  EXPECT_DOUBLE_EQ(g.rowPitch, 121);
  ASSERT_EQ(g.pageRects.size(), 1u);
  // The tablet page is 6 × 170 = 1020 wide and 5 × 121 = 605 tall.
  expectRect(g.pageRects[0], 80, 56, 1020, 605, "page");
  expectRect(g.dock, 20, 704, 1140, 96, "dock");
  EXPECT_EQ(g.dockRadius, 30);
  EXPECT_FALSE(g.dockVertical);
  ASSERT_TRUE(g.pageIndicatorY);
  EXPECT_EQ(*g.pageIndicatorY, 680);
  expectRect(g.homeIndicator, 490, 807, 200, 5, "home indicator");
  EXPECT_FALSE(g.cutoutRect);
  EXPECT_FALSE(g.searchPill);
  EXPECT_FALSE(g.widgetColumn);
  EXPECT_FALSE(g.homeButtonCenter());

  // A three-item platter is centred: 450 + 280 / 2 = 590, the same x as the middle slot, with
  // slots 88 apart.
  expectRect(g.dockRect(3), 450, 704, 280, 96, "dock for 3");
  const auto centres = g.dockCenters(3);
  ASSERT_EQ(centres.size(), 3u);
  EXPECT_DOUBLE_EQ(centres[0].x(), 502);
  EXPECT_DOUBLE_EQ(centres[1].x(), 590);
  EXPECT_DOUBLE_EQ(centres[2].x(), 678);
  EXPECT_DOUBLE_EQ(centres[0].y(), 752);
  // Counts of zero and one give the same 104-point platter, and large counts stop at the full
  // dock's width.
  EXPECT_DOUBLE_EQ(g.dockRect(0).width(), 104);
  EXPECT_EQ(g.dockRect(0), g.dockRect(1));
  EXPECT_EQ(g.dockRect(40), g.dock);  // never wider than the full dock
}

TEST(PhoneGeometry, OpenFoldable) {
  const PhoneGeometry g{sampleDeviceProfile(SampleDevice::iPhoneDuo)};
  EXPECT_EQ(g.form, Form::foldableOpen);
  EXPECT_EQ(g.cutout, Cutout::none);  // whatever the profile says
  EXPECT_EQ(g.cornerRadius, 40);
  EXPECT_EQ(g.bezelSide, 10);
  EXPECT_EQ(g.bezelTop, 10);
  EXPECT_EQ(g.bezelBottom, 10);
  EXPECT_EQ(g.labelFont, 11);
  EXPECT_EQ(g.statusBarHeight, 44);
  EXPECT_EQ(g.pagesShown, 2);
  // The foldable lays out a widget column, then two pages edge to edge (232 + 274 = 506), then an
  // upright dock at x 792 on the right.
  expectRect(g.widgetColumn, 20, 56, 196, 530, "widget column");
  ASSERT_EQ(g.pageRects.size(), 2u);
  expectRect(g.pageRects[0], 232, 60, 274, 522, "page 0");
  expectRect(g.pageRects[1], 506, 60, 274, 522, "page 1");
  // 274 = 4 × 68.5 across each page and 522 = 5 × 104.4 down, so these pitches need not be whole
  // points.
  EXPECT_DOUBLE_EQ(g.colPitch, 68.5);
  EXPECT_DOUBLE_EQ(g.rowPitch, 104.4);
  EXPECT_EQ(g.icon, 53);
  expectRect(g.dock, 792, 150, 84, 326, "dock");
  EXPECT_TRUE(g.dockVertical);
  EXPECT_EQ(g.dockRadius, 30);
  expectRect(g.cutoutRect, 856, 12, 18, 42, "punch hole");
  ASSERT_TRUE(g.pageIndicatorY);
  EXPECT_EQ(*g.pageIndicatorY, 596);
  expectRect(g.homeIndicator, 378, 613, 134, 5, "home indicator");
  EXPECT_FALSE(g.searchPill);

  // An upright dock spreads its 53-point icons top to bottom: gaps of (326 - 4 x 53) / 5 = 22.8.
  const auto centres = g.dockCenters(4);
  ASSERT_EQ(centres.size(), 4u);
  // The first centre is the dock top plus one gap plus half an icon; the last mirrors it from the
  // bottom, and every centre sits at 834 = 792 + 84 / 2.
  EXPECT_NEAR(centres[0].y(), 150 + 22.8 + 26.5, 1e-9);
  EXPECT_NEAR(centres[3].y(), 150 + 326 - 22.8 - 26.5, 1e-9);
  for (const QPointF& c : centres) EXPECT_DOUBLE_EQ(c.x(), 834);
}

TEST(PhoneGeometry, CountsBelowOneCountAsOne) {
  // Zero columns, rows, dock capacity and pages each become one; a single column then takes the
  // whole 348-point page width as its pitch.
  const PhoneGeometry g{profile(Form::phone, Cutout::dynamicIsland, 402, 874, 0, 0, 0, 0, 62)};
  EXPECT_EQ(g.columns, 1);
  EXPECT_EQ(g.rows, 1);
  EXPECT_EQ(g.dockCount, 1);
  EXPECT_EQ(g.pagesShown, 1);
  EXPECT_DOUBLE_EQ(g.colPitch, 348);
  // Negative counts clamp the same way, leaving one page rect and a dock sized for a single icon.
  const PhoneGeometry negative{profile(Form::foldableOpen, Cutout::none, 890, 626, -3, -1, -5, -2, 40)};
  EXPECT_EQ(negative.pageRects.size(), 1u);
  EXPECT_EQ(negative.dock.height(), 64 + 2 * 14);
}

TEST(PhoneGeometry, PhonesAndTabletsDrawOnePageWhateverIsShownTogether) {
  DeviceProfile p;
  p.pagesShownTogether = 3;
  const PhoneGeometry phone{p};
  // pagesShown keeps the profile's value, yet only one page rect is laid out for phone and tablet
  // forms.
  EXPECT_EQ(phone.pagesShown, 3);
  EXPECT_EQ(phone.pageRects.size(), 1u);
  DeviceProfile t = DeviceProfile::tablet();
  t.pagesShownTogether = 2;
  EXPECT_EQ(PhoneGeometry{t}.pageRects.size(), 1u);
}

TEST(PhoneGeometry, RoundHalfAwayFromZero) {
  // Halves round away from zero on both signs; values below a half round toward zero.
  EXPECT_EQ(roundHalfAway(2.5), 3);
  EXPECT_EQ(roundHalfAway(-2.5), -3);
  EXPECT_EQ(roundHalfAway(3.5), 4);
  EXPECT_EQ(roundHalfAway(2.49), 2);
}

TEST(SampleDevice, ProfilesAndNames) {
  EXPECT_EQ(sampleDeviceProfile(SampleDevice::iPhone17Pro), DeviceProfile::phone("iPhone17,1"));
  const DeviceProfile e = sampleDeviceProfile(SampleDevice::iPhone16e);
  EXPECT_EQ(e.cutout, Cutout::notch);
  EXPECT_EQ(e.screenWidth, 390);
  EXPECT_EQ(e.screenHeight, 844);
  EXPECT_EQ(sampleDeviceProfile(SampleDevice::iPhoneDuo), DeviceProfile::foldable());
  EXPECT_EQ(sampleDeviceProfile(SampleDevice::iPadAir11), DeviceProfile::tablet());
  // Every sample device's name maps back to the same device; names not in the table and empty
  // input give no device.
  for (SampleDevice d : allSampleDevices) EXPECT_EQ(sampleDeviceFromString(toString(d)), d);
  EXPECT_FALSE(sampleDeviceFromString("iphonese"));
  EXPECT_FALSE(sampleDeviceFromString(""));
}
