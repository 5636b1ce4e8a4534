#pragma once
// Fetching a file from a web address. One GET, waited for in a local event loop, over
// HTTPS with the certificate checked against the system's trusted authorities (and
// those a test adds); no redirect to a less safe address is followed.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <string>

namespace tav::net {

struct Reply {
    bool ok = false;     // a whole answer with a success status (200 to 299)
    int status = 0;      // the HTTP status, 0 when no answer came
    QByteArray body;     // the whole body of a successful answer, else empty
    std::string error;   // what failed, for the user; empty when ok
};

// Sends one GET for `url` and waits for the whole answer. `idleLimitMs`: the longest
// time without any data before the transfer is given up; `totalLimitMs` (when above
// 0): the longest the whole transfer may take. An address that is not https is
// refused without a request.
Reply get(const QUrl& url, int idleLimitMs, int totalLimitMs = 0);

// Tests: authorities trusted besides the system's (a local test server's certificate).
void setExtraTrustedCertificates(const QList<QSslCertificate>& certificates);

}  // namespace tav::net
