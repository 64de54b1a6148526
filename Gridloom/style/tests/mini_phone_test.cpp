// The mini phone: which items are drawn where for every device form, and the edge cases of its page list, its dock
// and widgets past the last row. One render per form is left in the test artifacts.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "Gridloom/style/mini_phone.h"
#include "Gridloom/style/tests/sample_icon_source.h"

using namespace gridloom;

namespace {

HomeItem app(const std::string& id) { return styletest::appItem(id, id); }
HomeItem widget(const std::string& id, WidgetSize size) { return {ItemID(id), kind::Widget{size}, id, {}}; }

Page apps(const std::string& prefix, int n) {
  Page page;
  for (int i = 0; i < n; ++i) page.push_back(app(prefix + std::to_string(i)));
  return page;
}

std::vector<std::string> pageIDs(const MiniPhonePicture& picture, int slot) {
  std::vector<std::string> out;
  for (const auto& t : picture.tiles)
    if (!t.inDock && t.slot == slot) out.push_back(t.item.id.raw());
  return out;
}
std::vector<std::string> dockIDs(const MiniPhonePicture& picture) {
  std::vector<std::string> out;
  for (const auto& t : picture.tiles)
    if (t.inDock) out.push_back(t.item.id.raw());
  return out;
}

}  // namespace

TEST(MiniPhone, PlacesPageItemsOnTheGridAndTheDockOnItsCentres) {
  const PhoneGeometry g(DeviceProfile{});
  Layout layout{{app("d0"), app("d1")}, {apps("a", 5)}, {app("bank")}};
  const double s = 0.5;
  const MiniPhonePicture picture = miniPhonePicture(layout, {0}, g, s);
  EXPECT_EQ(pageIDs(picture, 0), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
  EXPECT_EQ(dockIDs(picture), (std::vector<std::string>{"d0", "d1"}));
  EXPECT_EQ(picture.dockItems, 2);
  // a4 wraps to column 0 of row 1; icons centred in their column, aligned to its top.
  const QRectF& a4 = picture.tiles[4].rect;
  const QRectF page = g.pageRects.front();
  EXPECT_DOUBLE_EQ(a4.top(), s * (page.top() + g.rowPitch));
  EXPECT_DOUBLE_EQ(a4.center().x(), s * (page.left() + g.colPitch / 2));
  EXPECT_DOUBLE_EQ(a4.width(), s * g.icon);
  const auto centres = g.dockCenters(2);
  const QRectF dock = g.dockRect(2);
  EXPECT_DOUBLE_EQ(picture.tiles[5].rect.center().x(), s * (centres[0].x() - dock.left()));
  EXPECT_DOUBLE_EQ(picture.tiles[5].rect.center().y(), s * (centres[0].y() - dock.top()));
}

TEST(MiniPhone, EdgeCasesOfPagesDockAndWidgets) {
  const PhoneGeometry g(DeviceProfile{});  // 4 × 6, dock 4
  Layout layout{apps("d", 6), {apps("a", 2), apps("b", 3)}, {app("bank")}};
  struct Row {
    const char* what;
    std::vector<int> pages;
    std::vector<std::string> slot0;
  };
  const Row rows[] = {{"no pages", {}, {}},
                      {"below 0", {-1}, {}},
                      {"one past the last", {2}, {}},
                      {"second page", {1}, {"b0", "b1", "b2"}},
                      {"entries past the pages shown are ignored", {0, 1}, {"a0", "a1"}}};
  for (const Row& row : rows) {
    const MiniPhonePicture picture = miniPhonePicture(layout, row.pages, g, 0.5);
    EXPECT_EQ(pageIDs(picture, 0), row.slot0) << row.what;
    EXPECT_TRUE(pageIDs(picture, 1).empty()) << row.what;
    // An overfull dock draws its first four; the App Bank never shows.
    EXPECT_EQ(dockIDs(picture), (std::vector<std::string>{"d0", "d1", "d2", "d3"})) << row.what;
    EXPECT_EQ(picture.dockItems, 4);
    for (const auto& t : picture.tiles) EXPECT_NE(t.item.id.raw(), "bank");
  }

  // A large widget whose rows run past the grid is left out; the items above it stay. At the limit (rows 2…5) it
  // fits; one row lower it does not.
  Page fits = apps("x", 8);
  fits.push_back(widget("big", WidgetSize::large));
  Page past = apps("x", 12);
  past.push_back(widget("big", WidgetSize::large));
  const MiniPhonePicture atLimit = miniPhonePicture(Layout{{}, {fits}, {}}, {0}, g, 1);
  const MiniPhonePicture beyond = miniPhonePicture(Layout{{}, {past}, {}}, {0}, g, 1);
  EXPECT_EQ(pageIDs(atLimit, 0).back(), "big");
  EXPECT_EQ(pageIDs(beyond, 0).size(), 12u);
  EXPECT_EQ(pageIDs(beyond, 0).back(), "x11");
  // The widget's artwork takes its item size, centred in its columns.
  const QRectF big = atLimit.tiles.back().rect;
  EXPECT_EQ(big.size(), g.itemSize(4, 4));
}

TEST(MiniPhone, TwoPagesSideBySideOnTheOpenFoldable) {
  const PhoneGeometry g(DeviceProfile::foldable());
  ASSERT_EQ(g.pagesShown, 2);
  Layout layout{{}, {apps("p", 1), apps("q", 1), apps("r", 1), apps("s", 1), apps("t", 1), apps("u", 1)}, {}};
  const MiniPhonePicture picture = miniPhonePicture(layout, {3, 4, 5}, g, 0.4);
  EXPECT_EQ(pageIDs(picture, 0), std::vector<std::string>{"s0"});
  EXPECT_EQ(pageIDs(picture, 1), std::vector<std::string>{"t0"});
  EXPECT_EQ(pageIDs(picture, 2), std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(picture.tiles[1].rect.top(), picture.tiles[0].rect.top());
  EXPECT_GT(picture.tiles[1].rect.left(), picture.tiles[0].rect.left() + 0.4 * g.pageRects[0].width() * 0.9);
  EXPECT_TRUE(picture.dockItems == 0);
}

TEST(MiniPhone, RendersEveryForm) {
  IconSourceMaps icons;
  const std::vector<styletest::SampleEntry> sample = styletest::loadSampleIcons(icons);
  Page page;
  for (const auto& e : sample)
    if (!e.widget && page.size() < 14) page.push_back(app(e.id));
  page.insert(page.begin() + 4, widget("com.apple.weather.widget", WidgetSize::medium));
  Layout layout{{page[0], page[1], page[2], page[3], page[5]}, {page, page}, {}};
  struct Form {
    const char* name;
    DeviceProfile profile;
    double scale;
  };
  const Form forms[] = {{"phone", DeviceProfile{}, 0.5},
                        {"home-button", DeviceProfile::phone("iPhone14,6"), 0.5},
                        {"foldable", DeviceProfile::foldable(), 0.4},
                        {"tablet", DeviceProfile::tablet(), 0.3}};
  for (const Form& form : forms) {
    const QSizeF size = miniPhoneSize(form.profile, form.scale);
    QImage image((size + QSizeF(10, 10)).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(5, 5);
    drawMiniPhone(p, layout, {0, 1}, form.profile, form.scale, icons, DrawContext{});
    p.end();
    QDir().mkpath(QString::fromUtf8(GRIDLOOM_TEST_ARTIFACTS));
    image.save((QString::fromUtf8(GRIDLOOM_TEST_ARTIFACTS) + QStringLiteral("/mini-phone-%1.png")).arg(QLatin1String(form.name)));
    // The body covers its middle; nothing is drawn past its size plus the edge buttons.
    EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(Qt::white)) << form.name;
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white)) << form.name;
  }
}
