#include "Gridloom/shell/desktop_portal.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace gridloom {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kInterfaceSettings = QStringLiteral("org.gnome.desktop.interface");
const QString kEnableAnimations = QStringLiteral("enable-animations");

// Some portal versions answer a variant inside a variant.
QVariant unwrap(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value;
}

std::optional<quint32> unsignedValue(const QVariant& value) {
  bool ok = false;
  const uint number = value.toUInt(&ok);
  return ok ? std::optional<quint32>(number) : std::nullopt;
}

// Takes one setting into `desktop`; true when it was one of ours.
bool takeSetting(DesktopAppearance& desktop, const QString& nameSpace, const QString& key, const QVariant& raw) {
  const QVariant value = unwrap(raw);
  if (nameSpace == kAppearance && key == kColorScheme) {
    desktop.portalColorScheme = unsignedValue(value);
    return true;
  }
  if (nameSpace == kAppearance && key == kReducedMotion) {
    desktop.portalReducedMotion = unsignedValue(value);
    return true;
  }
  if (nameSpace == kInterfaceSettings && key == kEnableAnimations) {
    desktop.portalEnableAnimations =
        value.userType() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
    return true;
  }
  return false;
}

QDBusMessage readAllCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadAll"));
  call << QStringList{kAppearance, kInterfaceSettings};
  return call;
}

}  // namespace

DesktopPortal::DesktopPortal(QDBusConnection bus, std::function<GtkAppearance()> gtk, std::function<void()> changed,
                             QObject* parent)
    : QObject(parent), bus_(std::move(bus)), gtk_(std::move(gtk)), changed_(std::move(changed)) {}

void DesktopPortal::start() {
  current_.gtk = gtk_ ? gtk_() : GtkAppearance{};
  setDesktopAppearance(current_);
  if (!bus_.isConnected()) return;
  // The slot takes the whole message: a slot with a QDBusVariant parameter is refused (false, no error) until that
  // type's name is registered with the meta-type system, which nothing guarantees this early.
  followsChanges_ = bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), QStringLiteral("ssv"),
                                 this, SLOT(settingChanged(QDBusMessage)));
  if (!followsChanges_)
    qWarning("Gridloom: cannot follow the desktop's appearance changes: %s", qPrintable(bus_.lastError().message()));
  // One call for both namespaces. Asked, not awaited: a portal started on demand may take a while.
  pending_ = new QDBusPendingCallWatcher(bus_.asyncCall(readAllCall()), this);
  connect(pending_, &QDBusPendingCallWatcher::finished, this, [this] { takeAnswerIfArrived(); });
}

void DesktopPortal::takeAnswerIfArrived() {
  // The reply is marked finished on D-Bus's own thread, before its queued delivery here.
  if (!pending_ || !pending_->isFinished()) return;
  const QDBusMessage reply = pending_->reply();
  pending_->disconnect(this);  // its queued delivery of the same answer comes to nothing
  pending_->deleteLater();
  pending_ = nullptr;
  if (reply.type() != QDBusMessage::ReplyMessage) return;  // no portal: the GTK answer stands
  takeReply(reply);
  store();
}

void DesktopPortal::takeReply(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const QVariant first = reply.arguments().constFirst();
  if (!first.canConvert<QDBusArgument>()) return;
  const QDBusArgument arg = first.value<QDBusArgument>();
  if (arg.currentType() != QDBusArgument::MapType) return;
  arg.beginMap();
  while (!arg.atEnd()) {
    QString nameSpace;
    QVariantMap values;
    arg.beginMapEntry();
    arg >> nameSpace >> values;
    arg.endMapEntry();
    for (auto it = values.cbegin(); it != values.cend(); ++it) takeSetting(current_, nameSpace, it.key(), it.value());
  }
  arg.endMap();
}

void DesktopPortal::settingChanged(const QDBusMessage& signal) {
  const QVariantList args = signal.arguments();
  if (args.size() != 3) return;
  if (takeSetting(current_, args[0].toString(), args[1].toString(), args[2])) store();
}

void DesktopPortal::store() {
  if (gtk_) current_.gtk = gtk_();
  const DesktopAppearance before = desktopAppearance();
  setDesktopAppearance(current_);
  if (before != current_ && changed_) changed_();
}

DesktopPortal* followDesktopAppearance(QObject* owner) {
  auto* portal = new DesktopPortal(
      QDBusConnection::sessionBus(), [] { return readGtkAppearance(); }, [] { applyAppearanceToApplication(); }, owner);
  portal->start();
  return portal;
}

}  // namespace gridloom
