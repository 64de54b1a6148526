/*
 * Tests the Updater against a fake network whose answers are fixed per URL and delivered
 * synchronously, so each check is finished when checkForUpdates returns. The cases cover when a
 * configuration exists, how signatures, version order and redirects decide the outcome, that only
 * a verified archive stays in the download folder, and how the real network fetcher behaves with
 * and without its module.
 */
#include "Gridloom/shell/updater.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

namespace gridloom {
namespace {

// Each instance makes a fresh Ed25519 key pair, so two instances sign with unrelated keys.
struct KeyPair {
  QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
  QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
  KeyPair() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
  }
  // Signs Updater::signedMessage rather than the raw archive, so a signature binds the archive to
  // one version string.
  QByteArray sign(const QByteArray& archive, const QString& version) const {
    QByteArray sig(crypto_sign_BYTES, '\0');
    const QByteArray message = Updater::signedMessage(archive, version);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
  }
};

// The key is stored base64-encoded, the form configFrom decodes.
BuildInfo info(const QString& feed, const QByteArray& key, const QString& version = "1.0.0") {
  return {{BuildInfoKey::version, version},
          {BuildInfoKey::updateFeed, feed},
          {BuildInfoKey::updatePublicKey, QString::fromLatin1(key.toBase64())}};
}

// Serves fixed answers by URL and records what was asked; answers at once.
struct FakeNetwork {
  // Keyed by the full URL text; asked records every request in order, repeats included.
  QMap<QString, Updater::Fetched> answers;
  QStringList asked;
  Updater::Fetcher fetcher() {
    // The size limit is ignored and done runs before the fetcher returns.
    return [this](const QUrl& url, qint64, std::function<void(Updater::Fetched)> done) {
      asked << url.toString();
      // An unserved URL comes back as an error with an empty body and no redirect.
      Updater::Fetched f = answers.value(url.toString(), Updater::Fetched{{}, url, "not found"});
      done(f);
    };
  }
  // Without finalURL the answer reports no redirect; a different finalURL simulates one.
  void serve(const QString& url, const QByteArray& body, const QString& finalURL = {}) {
    answers[url] = {body, QUrl(finalURL.isEmpty() ? url : finalURL), {}};
  }
};

QByteArray feed(const QString& version, const QString& url, const QByteArray& signature) {
  return QJsonDocument(QJsonObject{{"version", version}, {"url", url}, {"signature", QString::fromLatin1(signature.toBase64())}})
      .toJson();
}

const QString feedURL = "https://updates.example.com/feed.json";
const QString archiveURL = "https://updates.example.com/Gridloom-1.1.0.tar.gz";

TEST(Updater, ControllerOnlyForHttpsFeedAndUsableKey) {
  const KeyPair keys;
  // A well-formed key text that still holds the release template's placeholder.
  const QString placeholder = "REPLACE" + QString::fromLatin1(keys.publicKey.toBase64()).mid(7);
  struct Row {
    const char* name;
    QString feed;
    QString key;
    bool controller;
  } rows[] = {
      {"https and key", feedURL, keys.publicKey.toBase64(), true},
      {"plain http", "http://updates.example.com/feed.json", keys.publicKey.toBase64(), false},
      {"scheme in capitals", "HTTPS://updates.example.com/feed.json", keys.publicKey.toBase64(), false},
      {"no feed", "", keys.publicKey.toBase64(), false},
      {"no key", feedURL, "", false},
      {"placeholder key", feedURL, placeholder, false},
      {"key of wrong length", feedURL, keys.publicKey.left(31).toBase64(), false},
      {"key not base64", feedURL, "@@@@", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No version is set; configFrom looks only at the feed and key.
    BuildInfo b{{BuildInfoKey::updateFeed, row.feed}, {BuildInfoKey::updatePublicKey, row.key}};
    EXPECT_EQ(Updater::configFrom(b).has_value(), row.controller);
  }
}

TEST(Updater, WithoutConfigurationTheCheckSaysSo) {
  FakeNetwork net;
  // Empty build information gives no configuration, so the check ends before any fetch.
  Updater updater(BuildInfo{}, QDir::tempPath(), net.fetcher());
  updater.checkForUpdates();
  EXPECT_EQ(updater.state(), Updater::State::notSetUp);
  EXPECT_EQ(updater.statusText(), "Updates aren't set up in this build.");
  EXPECT_TRUE(net.asked.isEmpty());
}

TEST(Updater, VerifiedArchiveIsKeptAndEveryRefusalDeletesIt) {
  const KeyPair keys, otherKeys;
  const QByteArray archive = "archive bytes \x01\x02\x03";
  struct Row {
    const char* name;
    QString offered;     // version in the feed
    QByteArray signature;
    QString feedFinal;   // where the feed redirect ended
    QString archiveFinal;
    Updater::State state;
    bool asksArchive;
  } rows[] = {
      {"good", "1.1.0", keys.sign(archive, "1.1.0"), feedURL, archiveURL, Updater::State::downloaded, true},
      {"tampered signature", "1.1.0", keys.sign(archive + "x", "1.1.0"), feedURL, archiveURL,
       Updater::State::refused, true},
      {"wrong key", "1.1.0", otherKeys.sign(archive, "1.1.0"), feedURL, archiveURL, Updater::State::refused, true},
      {"old archive under a new number", "1.1.0", keys.sign(archive, "0.9.0"), feedURL, archiveURL,
       Updater::State::refused, true},
      {"downgrade", "0.9.0", keys.sign(archive, "0.9.0"), feedURL, archiveURL, Updater::State::refused, false},
      {"same version", "1.0.0", keys.sign(archive, "1.0.0"), feedURL, archiveURL, Updater::State::upToDate, false},
      {"feed redirected to http", "1.1.0", keys.sign(archive, "1.1.0"), "http://evil.example.com/feed.json",
       archiveURL, Updater::State::refused, false},
      {"archive redirected to http", "1.1.0", keys.sign(archive, "1.1.0"), feedURL,
       "http://evil.example.com/a.tar.gz", Updater::State::refused, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir folder;
    FakeNetwork net;
    net.serve(feedURL, feed(row.offered, archiveURL, row.signature), row.feedFinal);
    net.serve(archiveURL, archive, row.archiveFinal);
    // The updater always trusts keys.publicKey, which is why the otherKeys row is refused.
    Updater updater(info(feedURL, keys.publicKey), folder.path(), net.fetcher());
    int signals_ = 0;
    QObject::connect(&updater, &Updater::statusChanged, [&] { ++signals_; });
    updater.checkForUpdates();
    EXPECT_EQ(updater.state(), row.state) << updater.statusText().toStdString();
    EXPECT_EQ(net.asked.contains(archiveURL), row.asksArchive);
    // Listing the folder also catches a leftover partial download, not only the final archive.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    if (row.state == Updater::State::downloaded) {
      // The kept file is named after the last part of the archive URL.
      EXPECT_EQ(files, QStringList{"Gridloom-1.1.0.tar.gz"});
      QFile kept(updater.archivePath());
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), archive);
    } else {
      EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
    }
    // A synchronous fake can make both signals arrive inside checkForUpdates.
    EXPECT_GE(signals_, 2);  // checking, then the outcome
  }
}

TEST(Updater, PlainHttpArchiveAddressIsNeverFetched) {
  const KeyPair keys;
  FakeNetwork net;
  const QString http = "http://updates.example.com/Gridloom-1.1.0.tar.gz";
  // The signature is never checked, since the http archive address is refused before any fetch.
  net.serve(feedURL, feed("1.1.0", http, keys.sign("a", "1.1.0")));
  QTemporaryDir folder;
  Updater updater(info(feedURL, keys.publicKey), folder.path(), net.fetcher());
  updater.checkForUpdates();
  EXPECT_EQ(updater.state(), Updater::State::refused);
  EXPECT_FALSE(net.asked.contains(http));
}

TEST(Updater, UnreadableFeedAndNetworkErrorsFailCleanly) {
  const KeyPair keys;
  // The first body is not JSON; the second has a version but neither url nor signature, so both
  // fail as an unreadable feed.
  for (const QByteArray& body : {QByteArray("not json"), QByteArray("{\"version\":\"1.2\"}")}) {
    FakeNetwork net;
    net.serve(feedURL, body);
    // The temp folder is never written to, because these checks stop before the archive stage.
    Updater updater(info(feedURL, keys.publicKey), QDir::tempPath(), net.fetcher());
    updater.checkForUpdates();
    EXPECT_EQ(updater.state(), Updater::State::failed);
  }
  // Nothing is served, so the feed fetch ends with the fake's "not found" error, which must appear
  // in the status text.
  FakeNetwork offline;
  Updater updater(info(feedURL, keys.publicKey), QDir::tempPath(), offline.fetcher());
  updater.checkForUpdates();
  EXPECT_EQ(updater.state(), Updater::State::failed);
  EXPECT_TRUE(updater.statusText().contains("not found"));
}


// The real fetcher lives in a module beside the program: loaded, it fetches (here: a refused connection, an error);
// missing (no module beside this test program), every fetch ends with an error rather than never.
TEST(Updater, NetworkFetchingLoadsItsModuleAndFailsCleanlyWithoutIt) {
  // Spins the event loop in 50 ms slices for up to 20 seconds until the callback runs, then
  // requires exactly one call.
  auto fetchOnce = [](const Updater::Fetcher& fetch) {
    int calls = 0;
    Updater::Fetched got;
    fetch(QUrl(QStringLiteral("https://127.0.0.1:9/feed.json")), 1024, [&](Updater::Fetched f) {
      ++calls;
      got = f;
    });
    QElapsedTimer timer;
    timer.start();
    while (calls == 0 && timer.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(calls, 1);
    return got;
  };
  QObject owner;
  // The test program's folder has no network module, so the first fetch reports the load failure.
  const Updater::Fetched missing = fetchOnce(networkFetcher(&owner));
  EXPECT_TRUE(missing.error.contains("could not be loaded")) << missing.error.toStdString();

  // Loads the module directly from the folder of the file GRIDLOOM_APP_PATH names, bypassing the
  // search networkFetcher does.
  QLibrary module(QFileInfo(QString::fromUtf8(GRIDLOOM_APP_PATH)).dir().filePath("libgridloom_network.so"));
  using Make = void (*)(QObject*, Updater::Fetcher*);
  const auto make = reinterpret_cast<Make>(module.resolve("gridloomMakeNetworkFetcher"));
  ASSERT_NE(make, nullptr) << module.errorString().toStdString();
  Updater::Fetcher fetch;
  // The module's factory fills `fetch` with a working fetcher owned by `owner`.
  make(&owner, &fetch);
  const Updater::Fetched refused = fetchOnce(fetch);
  EXPECT_FALSE(refused.error.isEmpty());
  // An error that comes from the connection itself, not from loading the module.
  EXPECT_FALSE(refused.error.contains("could not be loaded"));
}

}  // namespace
}  // namespace gridloom
