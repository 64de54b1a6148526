/*
 * Tests SettingsWindow and its CommandBlock copy boxes, building each window from a
 * SettingsActions whose callbacks record into a Calls struct. The tests cover the tab order and
 * size, the Screen Time toggle that stays off, and the assistants toggle stored under
 * "aiAssistantsEnabled" in the default QSettings. They also check the setup texts that quote the
 * helper path and the copy button's timed "Copied" state, driven by a FakeScheduler. The updates,
 * language and licence panes are checked against what the actions supply. Renders are saved to
 * GRIDLOOM_TEST_ARTIFACTS.
 */
#include "Gridloom/window/settings_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "Gridloom/shell/updater.h"
#include "Gridloom/style/chrome_buttons.h"

namespace gridloom {
namespace {

// The lambdas from actions() capture this by reference, so it must outlive every window built from
// them.
struct Calls {
  QList<bool> assistants;
  int updateChecks = 0;
};

SettingsActions actions(Calls& calls) {
  SettingsActions a;
  a.assistantsChanged = [&calls](bool on) { calls.assistants << on; };
  a.checkForUpdates = [&calls] { ++calls.updateChecks; };
  // The space in the path forces the setup texts to quote it.
  a.helperPath = "/opt/Grid loom/bin/gridloom-mcp";
  a.version = "1.0.0";
  return a;
}

// Collects the text of every descendant label, including ones nested deep in the pane.
QStringList labelTexts(QWidget* w) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>()) out << l->text();
  return out;
}

void saveRender(QWidget& w, const QString& name) {
  w.grab().save(QDir(GRIDLOOM_TEST_ARTIFACTS).filePath(name));
}

TEST(SettingsWindow, FiveTabsInOrderAtTheFixedSizeStartingOnUsage) {
  Calls calls;
  SettingsWindow window(actions(calls));
  QTabWidget* tabs = window.tabs();
  ASSERT_EQ(tabs->count(), 5);
  const QStringList titles = {"Usage Sources", "AI Assistants", "Updates", "Language", "Open Source"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(tabs->tabText(i), titles[i]);
    // Each pane's objectName equals toString of its tab in allSettingsTabs order, the same name
    // used for the render files below.
    EXPECT_EQ(tabs->widget(i)->objectName(), toString(allSettingsTabs[i]));
  }
  EXPECT_EQ(window.tab(), SettingsTab::usage);
  EXPECT_EQ(tabs->size(), QSize(720, 460));
  EXPECT_EQ(settingsTabFromString("licences"), SettingsTab::licences);
  // Lookup is case-sensitive.
  EXPECT_EQ(settingsTabFromString("Licences"), std::nullopt);
  window.show();
  for (SettingsTab t : allSettingsTabs) {
    window.setTab(t);
    saveRender(window, "settings_" + toString(t) + ".png");
  }
}

TEST(SettingsWindow, ScreenTimeToggleStaysOffAndDisabled) {
  Calls calls;
  SettingsWindow window(actions(calls));
  auto* toggle = window.findChild<QCheckBox*>("screenTime");
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->isEnabled());
  EXPECT_FALSE(toggle->isChecked());
  toggle->click();
  EXPECT_FALSE(toggle->isChecked());
}

TEST(SettingsWindow, AssistantsToggleStoresAndReportsOnlyChangesMadeHere) {
  // Removed first so the toggle starts unchecked whatever an earlier run stored.
  QSettings().remove("aiAssistantsEnabled");
  Calls calls;
  {
    // Scoped so this window is gone before the one that reads the stored value back.
    SettingsWindow window(actions(calls));
    auto* toggle = window.findChild<QCheckBox*>("assistantsToggle");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(QSettings().value("aiAssistantsEnabled").toBool());
    toggle->click();
    EXPECT_FALSE(QSettings().value("aiAssistantsEnabled").toBool());
    EXPECT_EQ(calls.assistants, (QList<bool>{true, false}));
  }
  QSettings().setValue("aiAssistantsEnabled", true);
  Calls reopened;
  SettingsWindow window(actions(reopened));
  EXPECT_TRUE(window.findChild<QCheckBox*>("assistantsToggle")->isChecked());
  // A stored value shown at construction does not invoke assistantsChanged; only clicks report.
  EXPECT_TRUE(reopened.assistants.isEmpty());
  QSettings().remove("aiAssistantsEnabled");
}

TEST(SettingsWindow, SetupTextsNameTheRealHelperPath) {
  Calls calls;
  SettingsWindow window(actions(calls));
  const QList<CommandBlock*> blocks = window.findChildren<CommandBlock*>();
  ASSERT_EQ(blocks.size(), 2);
  EXPECT_EQ(blocks[0]->text(),
            "claude mcp add --transport stdio --scope user gridloom -- '/opt/Grid loom/bin/gridloom-mcp'");
  EXPECT_TRUE(blocks[1]->text().contains("\"command\": \"/opt/Grid loom/bin/gridloom-mcp\""));
}

// A helper path long enough to wrap the command and the snippet's line: both boxes keep their whole height, down to
// the snippet's closing braces; the pane scrolls instead.
TEST(SettingsWindow, TheSetupTextsAreNeverCutOff) {
  Calls calls;
  SettingsActions a = actions(calls);
  // Long enough to wrap both the command and the snippet line.
  a.helperPath = "/home/someone/Projects/gridloom-checkout/build-relwithdebinfo/Gridloom/gridloom-mcp";
  SettingsWindow window(a);
  window.setTab(SettingsTab::assistants);
  window.show();
  QApplication::processEvents();
  const QList<CommandBlock*> blocks = window.findChildren<CommandBlock*>();
  ASSERT_EQ(blocks.size(), 2);
  for (CommandBlock* block : blocks) {
    QLabel* box = nullptr;
    // Picks the label that shows the block's own text; if several match, the last one wins.
    for (QLabel* l : block->findChildren<QLabel*>())
      if (l->text() == block->text()) box = l;
    ASSERT_NE(box, nullptr);
    // The label is at least as tall as its wrapped text needs, so no line is clipped.
    EXPECT_GE(box->height(), box->heightForWidth(box->width())) << block->text().toStdString();
    // More than one and a half line spacings proves the text runs to more than one line.
    EXPECT_GT(box->heightForWidth(box->width()), box->fontMetrics().lineSpacing() * 1.5);  // it wraps
  }
  saveRender(window, "settings-assistants-long-path.png");
}

TEST(CommandBlock, CopyPutsPlainTextAndShowsCopiedUntilTwoSecondsAfterTheLastClick) {
  using namespace std::chrono_literals;
  // A fake clock, so advance() moves time deterministically and timers fire only when told.
  auto time = std::make_shared<FakeScheduler>();
  CommandBlock block("Title", "Hint", "echo 'hi'", nullptr, time);
  EXPECT_EQ(block.copyButton()->text(), "Copy");
  block.copyButton()->click();
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), "Copied");
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text(), "echo 'hi'");
  EXPECT_EQ(data->formats(), QStringList{"text/plain"});
  // Worked times: the first click is at 0 ms and the second at 1500 ms; at 3499 ms the button
  // still reads Copied, and at 3500 ms, exactly 2000 ms after the last click, it is back to Copy.
  time->advance(1500ms);
  block.copyButton()->click();  // a second click starts the 2 s again
  time->advance(1999ms);
  EXPECT_TRUE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), "Copied");
  time->advance(1ms);
  EXPECT_FALSE(block.copied());
  EXPECT_EQ(block.copyButton()->text(), "Copy");
  // Nothing is left scheduled once the copied state has ended.
  EXPECT_EQ(time->pendingCount(), 0);
}

// On screen the change to "Copied" animates: the primary look fades in over the secondary one.
TEST(CommandBlock, CopiedLookFadesIn) {
  CommandBlock block("Title", "Hint", "echo 'hi'");
  block.show();
  EXPECT_EQ(block.copyButton()->kind(), AppButtonKind::secondary);
  block.copyButton()->click();
  EXPECT_EQ(block.copyButton()->kind(), AppButtonKind::primary);
  EXPECT_EQ(block.copyButton()->symbol(), "checkmark");
  // Right after the click the fade toward the primary look has only begun.
  EXPECT_LT(block.copyButton()->lookChange(), 0.5);
  // Resetting goes straight back to the secondary look and the copy symbol.
  block.resetCopied();
  EXPECT_EQ(block.copyButton()->kind(), AppButtonKind::secondary);
  EXPECT_EQ(block.copyButton()->symbol(), "doc.on.doc");
}

TEST(SettingsWindow, UpdatesPaneShowsVersionChecksAndTheUpdaterStatus) {
  Calls calls;
  SettingsActions a = actions(calls);
  // A default BuildInfo and a fetch function that never calls back; the status text checked below
  // is the one for a build without updates.
  Updater updater(BuildInfo{}, QDir::tempPath(), [](const QUrl&, qint64, std::function<void(Updater::Fetched)>) {});
  watchUpdater(a, updater);
  a.checkForUpdates = [&] { updater.checkForUpdates(); };
  SettingsWindow window(a);
  // Index 2 is the Updates pane in the tab order checked above.
  QWidget* pane = window.tabs()->widget(2);
  EXPECT_TRUE(labelTexts(pane).contains("Version 1.0.0"));
  auto* check = pane->findChild<QPushButton*>("checkForUpdates");
  ASSERT_TRUE(check);
  EXPECT_TRUE(check->isEnabled());
  check->click();
  EXPECT_EQ(pane->findChild<QLabel*>("updateStatus")->text(), "Updates aren't set up in this build.");

  // With an empty version the label still reads "Version " with its trailing space.
  a.version.clear();
  SettingsWindow noVersion(a);
  EXPECT_TRUE(labelTexts(noVersion.tabs()->widget(2)).contains("Version "));
}

TEST(SettingsWindow, LanguageAndLicencePanesFollowWhatThisComputerHas) {
  Calls calls;
  SettingsActions a = actions(calls);
  SettingsWindow bare(a);
  // No openRegionSettings and no noticesFile: the language button is disabled, and in place of the
  // licences button the pane shows a notice label.
  EXPECT_FALSE(bare.findChild<QPushButton*>("openLanguage")->isEnabled());
  EXPECT_FALSE(bare.findChild<QPushButton*>("showLicences"));
  EXPECT_TRUE(labelTexts(bare.tabs()->widget(4)).contains("The licence notices aren’t bundled in this development build."));

  EXPECT_EQ(bare.findChild<QPushButton*>("openLanguage")->text(), "Open Language && Region…");  // "&" shown as is

  int opened = 0;
  a.openRegionSettings = [&] { ++opened; };
  a.noticesFile = "/usr/share/gridloom/ThirdPartyNotices";
  SettingsWindow full(a);
  full.findChild<QPushButton*>("openLanguage")->click();
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(full.findChild<QPushButton*>("showLicences"));
}

TEST(SettingsWindow, RegionSettingsProgramAndNoticesAreFound) {
  // Builds a program lookup that finds only the named program, under /usr/bin, and returns an
  // empty string for any other name.
  const auto only = [](const QString& have) {
    return [have](const QString& p) { return p == have ? "/usr/bin/" + p : QString(); };
  };
  EXPECT_EQ(regionSettingsCall(only("nothing")), std::nullopt);
  // Each desktop's settings program is called with its own argument.
  EXPECT_EQ(regionSettingsCall(only("gnome-control-center")),
            (ProgramCall{"/usr/bin/gnome-control-center", {"region"}}));
  EXPECT_EQ(regionSettingsCall(only("kcmshell5")), (ProgramCall{"/usr/bin/kcmshell5", {"kcm_regionandlang"}}));

  QTemporaryDir root;
  QDir(root.path()).mkpath("bin");
  QDir(root.path()).mkpath("share/gridloom");
  // Searched from the bin folder; an empty string means no notices file was found.
  EXPECT_EQ(findNoticesFile(root.filePath("bin")), QString());
  QFile notices(root.filePath("share/gridloom/ThirdPartyNotices"));
  ASSERT_TRUE(notices.open(QIODevice::WriteOnly));
  notices.close();
  // Compared after QDir::cleanPath, so the returned path is expected in cleaned form.
  EXPECT_EQ(findNoticesFile(root.filePath("bin")), QDir::cleanPath(root.filePath("share/gridloom/ThirdPartyNotices")));
}

}  // namespace
}  // namespace gridloom
