#pragma once
// The settings window: five tabs (Usage Sources, AI Assistants, Updates, Language, Open Source) in a fixed
// 720 × 460 frame. The panes reach the rest of the application only through SettingsActions.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Gridloom/model/scheduler.h"
#include "Gridloom/style/chrome_buttons.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace gridloom {

enum class SettingsTab { usage, assistants, updates, language, licences };
inline constexpr SettingsTab allSettingsTabs[] = {SettingsTab::usage, SettingsTab::assistants, SettingsTab::updates,
                                                  SettingsTab::language, SettingsTab::licences};
QString toString(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromString(const QString& text);

struct SettingsActions {
  std::function<void(bool enabled)> assistantsChanged;  // the toggle changed while shown
  std::function<void()> checkForUpdates;
  bool screenTimeAvailable = false;
  // The status line of the Updates pane: the status now, and `watchUpdateStatus` calls `changed` at every change
  // for as long as `receiver` lives. Without a status the line is not shown.
  std::function<QString()> updateStatus;
  std::function<void(QObject* receiver, std::function<void()> changed)> watchUpdateStatus;
  QString helperPath;          // the assistant helper program, beside the application
  QString version;             // this build's version text
  QString noticesFile;         // the open-source notices; empty when not bundled
  // Opens the desktop's language and region settings; none when this desktop has none we know.
  std::function<void()> openRegionSettings;
};

// A title, a hint and a command the person copies: the copy button says "Copied" for 2 s after the last click.
class CommandBlock : public QWidget {
  Q_OBJECT
 public:
  static constexpr int copiedMilliseconds = 2000;
  // `scheduler`: where the 2 s are timed; none takes the real timers.
  CommandBlock(const QString& title, const QString& hint, const QString& text, QWidget* parent = nullptr,
               std::shared_ptr<Scheduler> scheduler = nullptr);

  bool copied() const { return copied_; }
  ChromeButton* copyButton() const { return copyButton_; }
  const QString& text() const { return text_; }

 public slots:
  void copy();
  // The 2 s after the last copy are over.
  void resetCopied();

 private:
  void setCopied(bool copied);
  QString text_;
  bool copied_ = false;
  ChromeButton* copyButton_ = nullptr;
  std::shared_ptr<Scheduler> scheduler_;
  TimerHandle reset_;
};

class SettingsWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int tabWidth = 720;
  static constexpr int tabHeight = 460;

  explicit SettingsWindow(SettingsActions actions, QWidget* parent = nullptr);

  SettingsTab tab() const;
  void setTab(SettingsTab tab);
  QTabWidget* tabs() const { return tabs_; }

 private:
  QWidget* usagePane();
  QWidget* assistantsPane();
  QWidget* updatesPane();
  QWidget* languagePane();
  QWidget* licencesPane();

  SettingsActions actions_;
  QTabWidget* tabs_ = nullptr;
};

// The command that opens this desktop's language and region settings, found through `findProgram` (returns the
// program's full path or empty); none when no known settings program is installed.
struct ProgramCall {
  QString program;
  QStringList arguments;
  bool operator==(const ProgramCall&) const = default;
};
std::optional<ProgramCall> regionSettingsCall(const std::function<QString(const QString&)>& findProgram);

// Where the installed open-source notices live relative to the application folder; empty when not present.
QString findNoticesFile(const QString& applicationFolder);

}  // namespace gridloom
