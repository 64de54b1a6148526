#pragma once
// Reads the desktop's appearance from the freedesktop settings portal over D-Bus, follows its SettingChanged signal
// and re-themes the running application on a change. Start-up never waits for the portal: the question goes out
// first, the window is built meanwhile, and an answer that is in by the time it shows is taken before its first
// frame; a later answer is applied when it comes.
#include <QDBusConnection>
#include <QObject>
#include <functional>

#include "Gridloom/style/desktop_appearance.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace gridloom {

class DesktopPortal : public QObject {
  Q_OBJECT
 public:
  // `gtk`: read once per answer (the GTK side has no change signal we could follow). `changed`: called after each new
  // answer was stored with setDesktopAppearance().
  DesktopPortal(QDBusConnection bus, std::function<GtkAppearance()> gtk, std::function<void()> changed,
                QObject* parent = nullptr);

  // Stores the GTK answer, asks the portal without waiting and starts following changes.
  void start();
  // Takes the portal's answer now if it has arrived (without waiting), ahead of its queued delivery.
  void takeAnswerIfArrived();

  const DesktopAppearance& current() const { return current_; }
  // True from start() until the portal's answer (or its error) has been taken.
  bool awaitingAnswer() const { return pending_ != nullptr; }
  // Whether SettingChanged is followed (false without a bus).
  bool followsChanges() const { return followsChanges_; }

 private slots:
  void settingChanged(const QDBusMessage& signal);

 private:
  void takeReply(const QDBusMessage& reply);
  void store();

  QDBusPendingCallWatcher* pending_ = nullptr;
  bool followsChanges_ = false;

  QDBusConnection bus_;
  std::function<GtkAppearance()> gtk_;
  std::function<void()> changed_;
  DesktopAppearance current_;
};

// Starts following the desktop for this process on the session bus, re-theming the application on each change.
DesktopPortal* followDesktopAppearance(QObject* owner);

}  // namespace gridloom
