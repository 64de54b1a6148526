#include "Gridloom/shell/desktop_portal.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

#include "tests/wait_until.h"

using SettingsMap = QMap<QString, QVariantMap>;

namespace gridloom {
namespace {

using gridloom::testing::waitUntil;

const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

Appearance stored() { return resolveAppearance(desktopAppearance(), {}); }

// The portal's Settings interface as a desktop offers it, on its own thread so that a blocking call from the test's
// thread gets its answer. `delay` holds the answer back.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  SettingsMap values;
  int delayMs = 0;

 public slots:
  SettingsMap ReadAll(const QStringList& namespaces) {
    SettingsMap out;
    for (const QString& ns : namespaces)
      if (values.contains(ns)) out.insert(ns, values.value(ns));
    if (delayMs > 0) {
      setDelayedReply(true);
      QDBusMessage reply = message().createReply(QVariant::fromValue(out));
      QDBusConnection bus = connection();
      QTimer::singleShot(delayMs, this, [bus, reply]() mutable { bus.send(reply); });
      return {};
    }
    return out;
  }
};

// A private session bus for one test: a dbus-daemon of our own, so the machine's desktop never answers.
class PrivateBus {
 public:
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return;
    process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!process_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~PrivateBus() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  bool ok() const { return !address_.isEmpty(); }
  QString name(const QString& side) const { return side + address_; }
  // Names are unique per bus: a name reused after its bus ended would give back the dead connection.
  QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(address_, name + address_); }

 private:
  QProcess process_;
  QString address_;
};

class DesktopPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qDBusRegisterMetaType<SettingsMap>();
    if (!bus_.ok()) GTEST_SKIP() << "no dbus-daemon";
    saved_ = desktopAppearance();
  }
  void TearDown() override {
    if (portal_ && thread_.isRunning()) {
      QThread* home = QCoreApplication::instance()->thread();
      QMetaObject::invokeMethod(portal_.get(), [p = portal_.get(), home] { p->moveToThread(home); },
                                Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
    side_.reset();
    if (bus_.ok())
      for (const char* name : {"portal-side", "app-side"}) QDBusConnection::disconnectFromBus(bus_.name(QLatin1String(name)));
    if (bus_.ok()) setDesktopAppearance(saved_);
  }

  void offerPortal(SettingsMap values, int delayMs = 0) {
    portal_ = std::make_unique<FakePortal>();
    portal_->values = std::move(values);
    portal_->delayMs = delayMs;
    thread_.start();
    portal_->moveToThread(&thread_);
    side_ = bus_.connect(QStringLiteral("portal-side"));
    ASSERT_TRUE(side_->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_.get(),
                                      QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(side_->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  }

  void emitChange(const QString& ns, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(side_->send(signal));
  }

  PrivateBus bus_;
  QThread thread_;
  std::unique_ptr<FakePortal> portal_;
  std::optional<QDBusConnection> side_;
  DesktopAppearance saved_;
};

TEST_F(DesktopPortalTest, ReadsColourSchemeAndAnimationsAtStart) {
  offerPortal({{kAppearanceNamespace, {{QStringLiteral("color-scheme"), 1u}}},
               {kInterfaceNamespace, {{QStringLiteral("enable-animations"), false}}}});
  int changes = 0;
  DesktopPortal portal(bus_.connect(QStringLiteral("app-side")), [] { return GtkAppearance{}; }, [&] { ++changes; });
  portal.start();
  ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
  EXPECT_EQ(portal.current().portalColorScheme, 1u);
  EXPECT_EQ(portal.current().portalEnableAnimations, false);
  EXPECT_EQ(desktopAppearance(), portal.current());
  EXPECT_EQ(stored(), (Appearance{ColorScheme::dark, true}));
}

// Each SettingChanged the desktop sends while the application runs lands in the stored appearance, in the order
// sent; settings that are not ours change nothing.
TEST_F(DesktopPortalTest, ASettingChangedChangesTheStoredAppearance) {
  offerPortal({{kAppearanceNamespace, {{QStringLiteral("color-scheme"), 1u}}}});
  int changes = 0;
  DesktopPortal portal(bus_.connect(QStringLiteral("app-side")), [] { return GtkAppearance{}; }, [&] { ++changes; });
  portal.start();
  ASSERT_TRUE(portal.followsChanges());
  ASSERT_TRUE(waitUntil([&] { return !portal.awaitingAnswer(); }));
  ASSERT_EQ(stored(), (Appearance{ColorScheme::dark, false}));

  struct Step {
    const char* name;
    QString nameSpace;
    const char* key;
    QVariant value;
    Appearance after;
  };
  const Step steps[] = {
      {"to light", kAppearanceNamespace, "color-scheme", 2u, {ColorScheme::light, false}},
      {"back to dark", kAppearanceNamespace, "color-scheme", 1u, {ColorScheme::dark, false}},
      {"animations off", kInterfaceNamespace, "enable-animations", false, {ColorScheme::dark, true}},
      {"animations on", kInterfaceNamespace, "enable-animations", true, {ColorScheme::dark, false}},
      {"reduced motion asked", kAppearanceNamespace, "reduced-motion", 1u, {ColorScheme::dark, true}},
      {"no preference", kAppearanceNamespace, "color-scheme", 0u, {ColorScheme::light, true}},
  };
  int expectedChanges = changes;
  for (const Step& step : steps) {
    // Another namespace's setting first: it must not count as a change.
    emitChange(kInterfaceNamespace, QStringLiteral("font-name"), QStringLiteral("Cantarell 11"));
    emitChange(step.nameSpace, QLatin1String(step.key), step.value);
    ++expectedChanges;
    ASSERT_TRUE(waitUntil([&] { return stored() == step.after; })) << step.name;
    EXPECT_EQ(changes, expectedChanges) << step.name;
  }
}

TEST_F(DesktopPortalTest, WithoutAPortalTheGtkSettingsDecide) {
  int changes = 0;
  DesktopPortal portal(bus_.connect(QStringLiteral("app-side")),
                       [] { return GtkAppearance{{}, QStringLiteral("Adwaita-dark"), {}, false}; }, [&] { ++changes; });
  portal.start();
  // The GTK answer holds from the start, and the portal's error answer leaves it be.
  EXPECT_EQ(stored(), (Appearance{ColorScheme::dark, true}));
  ASSERT_TRUE(waitUntil([&] { return !portal.awaitingAnswer(); }));
  EXPECT_FALSE(portal.current().portalColorScheme.has_value());
  EXPECT_EQ(stored(), (Appearance{ColorScheme::dark, true}));
  EXPECT_EQ(changes, 0);
}

// Start-up asks and goes on: a slow portal's answer comes later, with a change notice to re-theme.
TEST_F(DesktopPortalTest, StartDoesNotWaitForTheAnswer) {
  offerPortal({{kAppearanceNamespace, {{QStringLiteral("color-scheme"), 1u}}}}, 400);
  int changes = 0;
  DesktopPortal portal(bus_.connect(QStringLiteral("app-side")), [] { return GtkAppearance{}; }, [&] { ++changes; });
  portal.start();
  portal.takeAnswerIfArrived();
  EXPECT_FALSE(portal.current().portalColorScheme.has_value());  // start-up went on without it
  ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
  EXPECT_EQ(stored().scheme, ColorScheme::dark);
}

// The window is built between the question and its first frame, without the event loop running: an answer in by
// then is taken before the first frame.
TEST_F(DesktopPortalTest, AnAnswerInBeforeTheFirstFrameIsTakenWithoutTheEventLoop) {
  offerPortal({{kAppearanceNamespace, {{QStringLiteral("color-scheme"), 1u}}}});
  int changes = 0;
  DesktopPortal portal(bus_.connect(QStringLiteral("app-side")), [] { return GtkAppearance{}; }, [&] { ++changes; });
  portal.start();
  for (int i = 0; i < 500 && !portal.current().portalColorScheme; ++i) {
    QThread::msleep(10);
    portal.takeAnswerIfArrived();
  }
  EXPECT_EQ(portal.current().portalColorScheme, 1u);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(stored().scheme, ColorScheme::dark);
  // Once the reply's watcher is gone, its queued delivery of the same answer can no longer come: it added nothing.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return portal.findChildren<QDBusPendingCallWatcher*>().isEmpty();
  }));
  EXPECT_EQ(changes, 1);
}

TEST(DesktopPortalNoBus, ADisconnectedBusLeavesTheGtkAnswer) {
  const DesktopAppearance saved = desktopAppearance();
  DesktopPortal portal(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")),
                       [] { return GtkAppearance{{}, {}, true, {}}; }, [] {});
  portal.start();
  EXPECT_EQ(resolveAppearance(desktopAppearance(), {}).scheme, ColorScheme::dark);
  setDesktopAppearance(saved);
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

}  // namespace
}  // namespace gridloom

#include "desktop_portal_test.moc"
