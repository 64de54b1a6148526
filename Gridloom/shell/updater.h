#pragma once
// Software updates: the feed address and the Ed25519 public key come from the build information. There is a
// controller only when the feed is https and a usable key is set. A check reads the feed (a small JSON document:
// "version", "url", "signature"), refuses anything not newer than this build, downloads the archive over https
// only, and verifies its signature with libsodium before anything opens it; a refused archive is deleted. A verified
// archive stays in the updates folder for the person to install.
//
// The signature covers "gridloom-update <version>\n" followed by the archive's bytes, so an old signed archive
// cannot be offered under a newer version number.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Gridloom/shell/build_info.h"

namespace gridloom {

struct SettingsActions;

class Updater : public QObject {
  Q_OBJECT
 public:
  struct Fetched {
    QByteArray body;
    QUrl finalURL;  // after redirects
    QString error;  // empty on success
  };
  // Fetches a URL, at most maxBytes, and calls back once on the GUI thread.
  using Fetcher = std::function<void(const QUrl& url, qint64 maxBytes, std::function<void(Fetched)> done)>;

  struct Config {
    QUrl feed;
    QByteArray publicKey;  // 32 bytes
  };
  // The configuration a build's information gives, or none when updates are off: the feed must begin with
  // "https://" exactly, the key must be set, hold no "REPLACE" and decode to an Ed25519 public key.
  static std::optional<Config> configFrom(const BuildInfo& info);

  enum class State { idle, notSetUp, checking, upToDate, downloaded, refused, failed };

  static constexpr qint64 maxFeedBytes = 64 * 1024;
  static constexpr qint64 maxArchiveBytes = 512LL * 1024 * 1024;

  // `downloadFolder` receives verified archives; `fetcher` defaults to the network.
  Updater(const BuildInfo& info, QString downloadFolder, Fetcher fetcher = {}, QObject* parent = nullptr);

  bool hasController() const { return config_.has_value(); }
  // Starts a user-initiated check; does nothing while one runs.
  void checkForUpdates();

  State state() const { return state_; }
  // What the last check found, for the person to read.
  const QString& statusText() const { return status_; }
  // The verified archive of the last check, when one was downloaded.
  const QString& archivePath() const { return archivePath_; }

  // The one updater of the process, made on first use from this build's information.
  static Updater& shared();

  // Whether `signature` (64 bytes) signs `archive` as version `version` under `publicKey` (32 bytes).
  static bool verify(const QByteArray& archive, const QString& version, const QByteArray& signature,
                     const QByteArray& publicKey);
  // The bytes a release signs.
  static QByteArray signedMessage(const QByteArray& archive, const QString& version);

 signals:
  void statusChanged();

 private:
  void finish(State state, const QString& text);
  void feedArrived(const Fetched& fetched);
  void archiveArrived(const Fetched& fetched, const QString& version, const QByteArray& signature, const QUrl& url);

  std::optional<Config> config_;
  QString currentVersion_;
  QString downloadFolder_;
  Fetcher fetcher_;
  State state_ = State::idle;
  QString status_;
  QString archivePath_;
};

// Fetches over the network with QNetworkAccessManager: redirects that leave https are refused, bodies above the
// limit are cut off with an error. Qt Network lives in a module (libgridloom_network.so) loaded at the first fetch;
// without it each fetch ends with an error.
Updater::Fetcher networkFetcher(QObject* owner);

// The Settings window's Updates pane shows `updater`'s status and follows its changes.
void watchUpdater(SettingsActions& actions, Updater& updater);

}  // namespace gridloom
