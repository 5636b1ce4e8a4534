#include "platform/net/net.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace tav::net {
namespace {

QList<QSslCertificate>& extraCertificates() {
    static QList<QSslCertificate> certs;
    return certs;
}

}  // namespace

void setExtraTrustedCertificates(const QList<QSslCertificate>& certificates) { extraCertificates() = certificates; }

Reply get(const QUrl& url, int idleLimitMs, int totalLimitMs) {
    Reply out;
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
        out.error = "the address " + url.toString().toStdString() + " is not an https address";
        return out;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(idleLimitMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!extraCertificates().isEmpty()) ssl.addCaCertificates(extraCertificates());
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // a server that keeps sending a byte now and then is never idle: the whole
    // transfer has its own limit
    bool overTime = false;
    QTimer whole;
    whole.setSingleShot(true);
    QObject::connect(&whole, &QTimer::timeout, reply, [&] {
        overTime = true;
        reply->abort();
    });
    if (totalLimitMs > 0) whole.start(totalLimitMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    whole.stop();

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (overTime) {
        out.error = "the download from " + url.host().toStdString() + " took longer than " +
                    std::to_string((totalLimitMs + 999) / 1000) + " seconds and was stopped";
    } else if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
        out.error = "no answer came from " + url.host().toStdString() + " in time";
    } else if (out.status != 0 && (out.status < 200 || out.status > 299)) {
        out.error = "the site answered " + std::to_string(out.status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString();
    } else if (reply->error() != QNetworkReply::NoError) {
        out.error = reply->errorString().toStdString();
    } else if (length.isValid() && length.toLongLong() != body.size()) {
        // an answer cut short is no file
        out.error = "the answer was cut short (" + std::to_string(body.size()) + " of " +
                    std::to_string(length.toLongLong()) + " bytes)";
    } else {
        out.ok = true;
        out.body = body;
    }
    reply->deleteLater();
    return out;
}

}  // namespace tav::net
