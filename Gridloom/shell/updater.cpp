/*
 * Checks for, downloads and verifies update archives. configFrom turns build information into a
 * feed address and public key. checkForUpdates hands the feed to the fetcher; feedArrived parses
 * it and decides whether to fetch the archive; archiveArrived writes the bytes to a partial file,
 * verifies them and renames the file into place. Every stage reports through finish, which sets
 * the state and text and emits statusChanged, and callbacks hold a QPointer so a destroyed Updater
 * ignores late answers. networkFetcher loads the real network module at its first fetch.
 */
#include "Gridloom/shell/updater.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVersionNumber>

#include "Gridloom/model/text_catalogue.h"
#include "Gridloom/shell/app_folders.h"
#include "Gridloom/window/settings_window.h"

namespace gridloom {

namespace {

// Compares the scheme exactly with lowercase "https"; an invalid URL never passes.
bool isHttps(const QUrl& url) { return url.isValid() && url.scheme() == QLatin1String("https"); }

QString versionShown(const QString& v) { return v.isEmpty() ? QStringLiteral("?") : v; }

// The archive's file name: the last part of its address, kept only when it is a plain file name.
QString archiveName(const QUrl& url, const QString& version) {
  const QString name = url.fileName();
  // A name of 1 to 121 characters that starts with a letter or digit and holds no slash, so ".."
  // or a path cannot reach outside the folder. For example, "Gridloom-1.1.0.tar.gz" is kept, while
  // an address ending in "/" gives "Gridloom-1.1.0.update".
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._+-]{0,120}$"));
  if (plain.match(name).hasMatch()) return name;
  return QStringLiteral("Gridloom-%1.update").arg(version);
}

}  // namespace

std::optional<Updater::Config> Updater::configFrom(const BuildInfo& info) {
  const QString feed = info.value(BuildInfoKey::updateFeed);
  const QString key = info.value(BuildInfoKey::updatePublicKey).trimmed();
  if (!feed.startsWith(QLatin1String("https://")) || key.isEmpty() || key.contains(QLatin1String("REPLACE")))
    return std::nullopt;
  // Aborting on bad characters makes text like "@@@@" fail instead of decoding to fewer bytes.
  const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
  const QUrl url(feed, QUrl::StrictMode);
  if (!isHttps(url) || url.host().isEmpty()) return std::nullopt;
  return Config{url, *decoded};
}

// The configuration is computed once here; an empty fetcher is replaced by the network fetcher,
// with the Updater as its owner.
Updater::Updater(const BuildInfo& info, QString downloadFolder, Fetcher fetcher, QObject* parent)
    : QObject(parent),
      config_(configFrom(info)),
      currentVersion_(info.value(BuildInfoKey::version)),
      downloadFolder_(std::move(downloadFolder)),
      fetcher_(fetcher ? std::move(fetcher) : networkFetcher(this)) {}

Updater& Updater::shared() {
  // Created on first call and never deleted, so it lives until the process ends.
  static Updater* updater = new Updater(buildInfo(), QDir(applicationDataFolder()).filePath(QStringLiteral("updates")));
  return *updater;
}

QByteArray Updater::signedMessage(const QByteArray& archive, const QString& version) {
  // For version "1.1.0" the message is "gridloom-update 1.1.0\n" followed by the archive bytes.
  return QByteArrayLiteral("gridloom-update ") + version.toUtf8() + '\n' + archive;
}

bool Updater::verify(const QByteArray& archive, const QString& version, const QByteArray& signature,
                     const QByteArray& publicKey) {
  // Length checks come first because libsodium reads fixed-length buffers from these pointers.
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
  // sodium_init may be called repeatedly; only a negative result means failure.
  if (sodium_init() < 0) return false;
  const QByteArray message = signedMessage(archive, version);
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     static_cast<unsigned long long>(message.size()),
                                     reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

void Updater::finish(State state, const QString& text) {
  state_ = state;
  status_ = text;
  emit statusChanged();
}

void Updater::checkForUpdates() {
  // Reported before the running-check guard, so an unconfigured updater answers every call.
  if (!config_) {
    finish(State::notSetUp, catalogue::text("updates.notSetUp"));
    return;
  }
  // A call during a running check returns without a signal.
  if (state_ == State::checking) return;
  // Cleared so archivePath is empty unless this check ends with a download.
  archivePath_.clear();
  finish(State::checking, catalogue::text("updates.checking"));
  QPointer<Updater> self(this);
  // A synchronous fetcher runs feedArrived, and possibly the whole check, before this call
  // returns.
  fetcher_(config_->feed, maxFeedBytes, [self](Fetched fetched) {
    if (self) self->feedArrived(fetched);
  });
}

void Updater::feedArrived(const Fetched& fetched) {
  const auto refuse = [this](const char* reasonKey) {
    finish(State::refused, catalogue::text("updates.refused", {catalogue::text(reasonKey)}));
  };
  if (!fetched.error.isEmpty()) {
    finish(State::failed, catalogue::text("updates.failed", {fetched.error}));
    return;
  }
  // A redirect that left https is refused before the body is read.
  if (!isHttps(fetched.finalURL)) return refuse("updates.reason.insecure");
  // A body that is not a JSON object gives an empty object, hence an empty version and the feed
  // failure below.
  const QJsonObject feed = QJsonDocument::fromJson(fetched.body).object();
  const QString version = feed.value(QLatin1String("version")).toString();
  const QUrl url(feed.value(QLatin1String("url")).toString(), QUrl::StrictMode);
  const auto signature = QByteArray::fromBase64Encoding(feed.value(QLatin1String("signature")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
  const QVersionNumber offered = QVersionNumber::fromString(version);
  if (offered.isNull() || !url.isValid() || !signature) {
    finish(State::failed, catalogue::text("updates.failed", {catalogue::text("updates.reason.feed")}));
    return;
  }
  // Example: offered 1.1.0 against 1.0.0 is positive and goes on; 0.9.0 is negative and is refused
  // before the archive is requested.
  const int order = QVersionNumber::compare(offered, QVersionNumber::fromString(currentVersion_));
  if (order == 0) {
    finish(State::upToDate, catalogue::text("updates.upToDate", {versionShown(currentVersion_)}));
    return;
  }
  if (order < 0) return refuse("updates.reason.downgrade");
  // The archive address must be https before it is fetched at all.
  if (!isHttps(url)) return refuse("updates.reason.insecure");
  QPointer<Updater> self(this);
  // Version, decoded signature and URL are copied into the callback, since this frame is gone when
  // the archive arrives.
  fetcher_(url, maxArchiveBytes, [self, version, sig = *signature, url](Fetched archive) {
    if (self) self->archiveArrived(archive, version, sig, url);
  });
}

void Updater::archiveArrived(const Fetched& fetched, const QString& version, const QByteArray& signature,
                             const QUrl& url) {
  if (!fetched.error.isEmpty()) {
    finish(State::failed, catalogue::text("updates.failed", {fetched.error}));
    return;
  }
  // The download lands in a file of its own; whatever is refused is deleted before anyone could open it.
  QDir folder(downloadFolder_);
  // mkpath succeeds when the folder already exists.
  if (!QDir().mkpath(downloadFolder_)) {
    finish(State::failed, catalogue::text("updates.failed", {downloadFolder_}));
    return;
  }
  // For version 1.1.0 the partial file is "Gridloom-1.1.0.download", distinct from the final name.
  const QString partial = folder.filePath(QStringLiteral("Gridloom-%1.download").arg(version));
  {
    QFile file(partial);
    // A short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(fetched.body) != fetched.body.size()) {
      file.remove();
      finish(State::failed, catalogue::text("updates.failed", {file.errorString()}));
      return;
    }
  }
  const char* reason = nullptr;
  if (!isHttps(fetched.finalURL)) reason = "updates.reason.insecure";
  else if (!verify(fetched.body, version, signature, config_->publicKey)) reason = "updates.reason.signature";
  if (reason) {
    QFile::remove(partial);
    finish(State::refused, catalogue::text("updates.refused", {catalogue::text(reason)}));
    return;
  }
  const QString target = folder.filePath(archiveName(url, version));
  // QFile::rename fails when the target exists, so an older copy is removed first.
  QFile::remove(target);
  if (!QFile::rename(partial, target)) {
    // On a failed rename the partial file is removed, so no unverified name remains.
    QFile::remove(partial);
    finish(State::failed, catalogue::text("updates.failed", {target}));
    return;
  }
  archivePath_ = target;
  finish(State::downloaded, catalogue::text("updates.ready", {version, target}));
}

Updater::Fetcher networkFetcher(QObject* owner) {
  struct Loaded {
    bool tried = false;
    Updater::Fetcher fetch;
    QString error;
  };
  // Shared by every copy of the returned fetcher, so the module is looked up at most once.
  auto loaded = std::make_shared<Loaded>();
  return [loaded, owner](const QUrl& url, qint64 maxBytes, std::function<void(Updater::Fetched)> done) {
    if (!loaded->tried) {
      // Set before loading, so a failed load is not retried; every later fetch reports the same
      // error.
      loaded->tried = true;
      // Beside the program in a build, in the library folder's gridloom/ once installed. Never unloaded.
      const QString folder = QCoreApplication::applicationDirPath();
      QLibrary library;
      // The build location is tried first, then the installed library folder.
      for (const QString& path : {folder + QStringLiteral("/libgridloom_network.so"),
                                  folder + QStringLiteral("/../" GRIDLOOM_INSTALL_LIBDIR "/gridloom/libgridloom_network.so")}) {
        library.setFileName(path);
        if (library.load()) break;
      }
      using Make = void (*)(QObject*, Updater::Fetcher*);
      // resolve fails on a library that never loaded, so errorString then describes the last
      // failed attempt.
      if (const auto make = reinterpret_cast<Make>(library.resolve("gridloomMakeNetworkFetcher")))
        make(owner, &loaded->fetch);
      else
        loaded->error = library.errorString();
    }
    if (!loaded->fetch) {
      Updater::Fetched fetched;
      fetched.error = QStringLiteral("network support could not be loaded (%1)").arg(loaded->error);
      done(fetched);
      return;
    }
    // Each request goes straight to the module's fetcher, with its callback passed on.
    loaded->fetch(url, maxBytes, std::move(done));
  };
}

void watchUpdater(SettingsActions& actions, Updater& updater) {
  // Both lambdas keep a reference to `updater`, which must outlive `actions`.
  actions.updateStatus = [&updater] { return updater.statusText(); };
  actions.watchUpdateStatus = [&updater](QObject* receiver, std::function<void()> changed) {
    // Tying the connection to `receiver` ends it when the receiver is destroyed.
    QObject::connect(&updater, &Updater::statusChanged, receiver, std::move(changed));
  };
}

}  // namespace gridloom
