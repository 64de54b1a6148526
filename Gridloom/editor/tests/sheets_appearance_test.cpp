// The editor's sheets in light and dark: their background follows the appearance and their text stays readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "Gridloom/editor/sheets.h"
#include "Gridloom/model/tests/model_fixture.h"
#include "Gridloom/style/desktop_appearance.h"
#include "Gridloom/style/tests/appearance_checks.h"

namespace gridloom {
namespace {

class SheetAppearanceTest : public testing::ModelTest {
 protected:
  // The application palette is saved here so TearDown can put it back, and a light or dark palette
  // set by a test does not carry into later tests.
  void SetUp() override {
    testing::ModelTest::SetUp();
    palette_ = QApplication::palette();
  }
  void TearDown() override {
    // Clearing the variable as well as restoring the palette returns the process to its default
    // appearance before the fixture's own teardown runs.
    qunsetenv("GRIDLOOM_APPEARANCE");
    QApplication::setPalette(palette_);
    testing::ModelTest::TearDown();
  }
  // Opens the sample with a zero delay, waits for it, then pumps events so the draft is loaded
  // before callers read its pages.
  AppModel& sample() {
    AppModel& m = model();
    QCoro::waitFor(m.openSample(std::chrono::milliseconds{0}));
    testing::pump();
    return m;
  }

 private:
  QPalette palette_;
};

// Renders `sheet`, saves it for a reviewer and checks its background and the text of each of its labels.
void expectFollows(QWidget& sheet, const QString& name, bool dark) {
  sheet.adjustSize();
  const QImage image = sheet.grab().toImage();
  image.save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(QStringLiteral("%1-%2.png").arg(name, dark ? "dark" : "light")));
  const QColor background = testing::dominantColour(image, image.rect());
  // Lightness below 0.25 counts as dark, and it must match the expected appearance both ways: a
  // dark background under light fails just as a light one under dark does.
  EXPECT_EQ(background.lightnessF() < 0.25, dark) << name.toStdString() << " background " << background.name().toStdString();
  // Widget geometry is in logical pixels but the grab is in device pixels, so positions and sizes
  // are scaled; at ratio 2 a 100×16 label at (10, 20) is read from a 200×32 area at (20, 40).
  const double ratio = image.devicePixelRatio();
  int checked = 0;
  for (const QLabel* label : sheet.findChildren<QLabel*>()) {
    // Empty or hidden labels paint no text, so they are not measured.
    if (label->text().isEmpty() || !label->isVisibleTo(&sheet)) continue;
    const QRect area(label->mapTo(&sheet, QPoint(0, 0)) * ratio, label->size() * ratio);
    EXPECT_GE(testing::textContrast(image, area), 4.5) << name.toStdString() << ": " << label->text().toStdString();
    ++checked;
  }
  // Requiring at least one measured label stops a sheet with no visible text from passing without
  // any contrast check.
  EXPECT_GT(checked, 0) << name.toStdString();
  for (const QLineEdit* field : sheet.findChildren<QLineEdit*>()) {
    const QRect area(field->mapTo(&sheet, QPoint(0, 0)) * ratio, field->size() * ratio);
    // Each text field's own background must follow the appearance too, judged with the same 0.25
    // lightness cut.
    EXPECT_EQ(testing::dominantColour(image, area).lightnessF() < 0.25, dark) << name.toStdString() << " field";
  }
}

TEST_F(SheetAppearanceTest, EverySheetFollowsLightAndDark) {
  AppModel& m = sample();
  const Page& first = m.draft()->pages.front();
  // Dark runs first, then light. Each sheet is built after its appearance is applied, so it is
  // created under the palette being tested.
  for (const bool dark : {true, false}) {
    qputenv("GRIDLOOM_APPEARANCE", dark ? "dark" : "light");
    applyAppearanceToApplication();
    CreateFolderSheet folder(m, FolderDraft{QUuid::createUuid(), {first[0].id, first[1].id}, "Work"});
    expectFollows(folder, QStringLiteral("sheet-new-folder"), dark);
    MoveSheet move(m, MoveRequest{QUuid::createUuid(), {first[0].id}, false});
    expectFollows(move, QStringLiteral("sheet-move"), dark);
    SaveProfileSheet save(m);
    expectFollows(save, QStringLiteral("sheet-save-profile"), dark);
    FindSheet find(m);
    // The first two characters of the first app's name are typed so the find sheet is rendered
    // with a query in it rather than empty.
    find.field()->setText(QString::fromStdString(first.front().name.substr(0, 2)));
    expectFollows(find, QStringLiteral("sheet-find"), dark);
  }
}

}  // namespace
}  // namespace gridloom
