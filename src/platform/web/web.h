#pragma once
// Embedded web pages. A view shows one site: a link the user clicks that leaves it
// goes to the system browser instead, when it is an https address (or http, while the
// page shown is itself http); a new window the page asks for is never made (its
// address is shown here when it stays on the site, handed out on the user's click
// otherwise). Addresses of any other scheme, and whatever a script alone asks for
// off the site, stay refused. A download is saved into the view's download folder and
// that folder shown, never the file run. Pages get no bridge into the program.
//
// The embedded browser needs a real display (an X server; not the offscreen
// platform).
#include <QElapsedTimer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>
#include <optional>
#include <string>

class QWebEngineDownloadRequest;

namespace tav::web {

// Readies the process for the embedded browser; runs by itself before the first view
// is made, and is best called before the QApplication is. Chromium's sandbox cannot
// start as root, so only then is it switched off, for this process alone.
void prepareProcess();

// The address a setting holds: an http or https address with a host, a file:
// address, or an absolute path of a local file. Nothing for an empty text or any
// other kind of address.
std::optional<QUrl> address(const std::string& setting);

// True when both are addresses of one site: http or https of one host (case and a
// leading "www." aside), or two local files.
bool sameSite(const QUrl& a, const QUrl& b);

// Where addresses that leave a view go: the system browser (or the desktop's own
// handler, for mail addresses and for a folder). Tests put their own opener here; an
// empty one restores the system's.
using ExternalOpener = std::function<bool(const QUrl&)>;
void setExternalOpener(ExternalOpener opener);
bool openExternally(const QUrl& url);

class WebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Shows `home`; the view's site is the site of `home`.
    void open(const QUrl& home);
    QUrl home() const { return home_; }

    // Downloads are saved here (the folder is made when needed) and the folder is then
    // shown. Without a folder, downloads are refused.
    void setDownloadFolder(const QString& folder) { downloadFolder_ = folder; }
    QString downloadFolder() const { return downloadFolder_; }

    // Whether a navigation of the main frame to `url` stays in the view: addresses of
    // the home site or of the site shown now, and the browser's own (about:, data:,
    // blob:).
    bool keeps(const QUrl& url) const;

    // Whether an address off the site may go to the system browser: https, or http
    // while the page shown is http.
    bool leaves(const QUrl& url) const;
    // True shortly after a click or key of the user in the view.
    bool userJustActed() const;

signals:
    // An address the view did not follow because it leaves the site.
    void handedOut(const QUrl& url);
    // An address off the site that was neither followed nor handed out.
    void refused(const QUrl& url);
    // A download that was saved, with its full path.
    void downloadSaved(const QString& path);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewPage;
    friend void takeDownload(QWebEngineDownloadRequest* request);
    void handOut(const QUrl& url);
    void take(QWebEngineDownloadRequest* request);

    QUrl home_;
    QString downloadFolder_;
    QElapsedTimer lastInput_;
};

}  // namespace tav::web
