// Fetching over the network for the updater, in a module of its own: Qt Network and the TLS, Kerberos and proxy
// libraries under it load with the first fetch rather than with every start of the application.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>

#include "Gridloom/shell/updater.h"

namespace gridloom {
namespace {

Updater::Fetcher makeFetcher(QObject* owner) {
  auto* manager = new QNetworkAccessManager(owner);
  manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  return [manager](const QUrl& url, qint64 maxBytes, std::function<void(Updater::Fetched)> done) {
    QNetworkRequest request(url);
    request.setTransferTimeout(60'000);
    QNetworkReply* reply = manager->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes, tooLarge](qint64 received, qint64) {
      if (received > maxBytes && !*tooLarge) {
        *tooLarge = true;
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done, tooLarge] {
      reply->deleteLater();
      Updater::Fetched fetched;
      fetched.finalURL = reply->url();
      if (*tooLarge) fetched.error = QStringLiteral("the download is larger than expected");
      else if (reply->error() != QNetworkReply::NoError) fetched.error = reply->errorString();
      else fetched.body = reply->readAll();
      done(fetched);
    });
  };
}

}  // namespace
}  // namespace gridloom

extern "C" Q_DECL_EXPORT void gridloomMakeNetworkFetcher(QObject* owner, gridloom::Updater::Fetcher* out) {
  *out = gridloom::makeFetcher(owner);
}
