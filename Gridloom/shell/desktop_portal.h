#pragma once
// Reads the desktop's appearance from the freedesktop settings portal over D-Bus, follows its SettingChanged signal
// and re-themes the running application on a change. Start-up waits for the portal at most a short timeout; a portal
// that answers later still gets its answer applied.
#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <functional>

#include "Gridloom/style/desktop_appearance.h"

class QDBusVariant;
class QDBusMessage;

namespace gridloom {

inline constexpr std::chrono::milliseconds kPortalStartTimeout{200};

class DesktopPortal : public QObject {
  Q_OBJECT
 public:
  // `gtk`: read once per answer (the GTK side has no change signal we could follow). `changed`: called after each new
  // answer was stored with setDesktopAppearance().
  DesktopPortal(QDBusConnection bus, std::function<GtkAppearance()> gtk, std::function<void()> changed,
                QObject* parent = nullptr);

  // Reads the portal, waiting at most `timeout`, stores the answer and starts following changes.
  void start(std::chrono::milliseconds timeout = kPortalStartTimeout);

  const DesktopAppearance& current() const { return current_; }

 private slots:
  void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void takeReply(const QDBusMessage& reply);
  void store();

  QDBusConnection bus_;
  std::function<GtkAppearance()> gtk_;
  std::function<void()> changed_;
  DesktopAppearance current_;
};

// Starts following the desktop for this process on the session bus, re-theming the application on each change.
void followDesktopAppearance(QObject* owner);

}  // namespace gridloom
