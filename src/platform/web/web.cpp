#include "platform/web/web.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tav::web {

namespace {

ExternalOpener& externalOpener() {
    static ExternalOpener opener;
    return opener;
}

bool isWebAddress(const QUrl& u) {
    const QString s = u.scheme().toLower();
    return (s == QLatin1String("http") || s == QLatin1String("https")) && !u.host().isEmpty();
}

QString siteHost(const QUrl& u) {
    QString h = u.host().toLower();
    if (h.startsWith(QLatin1String("www."))) h = h.mid(4);
    return h;
}

}  // namespace

// The page of a WebView: decides which navigations the view follows.
class ViewPage : public QWebEnginePage {
public:
    explicit ViewPage(WebView* view) : QWebEnginePage(QWebEngineProfile::defaultProfile(), view), view_(view) {
        // addresses of schemes the browser does not know are never passed to the
        // desktop by the browser itself: what leaves the view is decided below
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            // no second window: the address is shown here or handed out; leaving the
            // request unanswered makes no window
            const QUrl url = request.requestedUrl();
            if (url.isEmpty()) return;
            if (view_->keeps(url)) setUrl(url);
            else if (request.isUserInitiated() && view_->userJustActed()) view_->handOut(url);
            else emit view_->refused(url);
        });
    }

    WebView* view() const { return view_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame) return true;   // frames inside the page are part of it
        switch (type) {
            case NavigationTypeTyped:        // the program's own loads
            case NavigationTypeReload:
            case NavigationTypeBackForward:
                return true;
            case NavigationTypeRedirect:     // the server or the page moving itself on, to a web page
                if (view_->keeps(url) || isWebAddress(url)) return true;
                emit view_->refused(url);
                return false;
            default:
                break;
        }
        if (view_->keeps(url)) return true;
        // only the user's click leaves the view; a script's own move elsewhere stays refused
        if ((type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) && view_->userJustActed())
            view_->handOut(url);
        else emit view_->refused(url);
        return false;
    }

private:
    WebView* view_;
};


// Downloads arrive at the profile, which all views share.
void takeDownload(QWebEngineDownloadRequest* request) {
    auto* page = dynamic_cast<ViewPage*>(request->page());
    if (!page || page->view()->downloadFolder().isEmpty()) return;   // not accepted: refused
    page->view()->take(request);
}

namespace {

void listenForDownloads() {
    static bool listening = false;
    if (listening) return;
    listening = true;
    QObject::connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested,
                     QWebEngineProfile::defaultProfile(), &takeDownload);
}

}  // namespace

void prepareProcess() {
#ifdef Q_OS_UNIX
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::optional<QUrl> address(const std::string& setting) {
    const QString text = QString::fromStdString(setting).trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (QDir::isAbsolutePath(text) && !text.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid()) return std::nullopt;
    if (isWebAddress(u)) return u;
    if (u.isLocalFile() && !u.toLocalFile().isEmpty()) return u;
    return std::nullopt;
}

bool sameSite(const QUrl& a, const QUrl& b) {
    if (a.isLocalFile() && b.isLocalFile()) return true;
    return isWebAddress(a) && isWebAddress(b) && siteHost(a) == siteHost(b);
}

void setExternalOpener(ExternalOpener opener) { externalOpener() = std::move(opener); }

bool openExternally(const QUrl& url) {
    if (const ExternalOpener& o = externalOpener()) return o(url);
    return QDesktopServices::openUrl(url);
}

// ---- WebView ----

// The process is readied before the view's own construction reaches the browser.
WebView::WebView(QWidget* parent) : QWebEngineView((prepareProcess(), parent)) {
    listenForDownloads();
    setPage(new ViewPage(this));
    // a click on one page is no click on the next
    connect(this, &QWebEngineView::loadStarted, this, [this] { lastInput_.invalidate(); });
}

namespace {
bool isUserInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}
// How long after a click or key a page's move counts as the user's.
constexpr qint64 kUserActionMs = 1500;
}  // namespace

bool WebView::userJustActed() const { return lastInput_.isValid() && lastInput_.elapsed() <= kUserActionMs; }

bool WebView::eventFilter(QObject* watched, QEvent* event) {
    if (isUserInput(event->type())) lastInput_.start();
    return QWebEngineView::eventFilter(watched, event);
}

bool WebView::event(QEvent* event) {
    // the page is drawn, and takes the input, in a child widget the view makes itself
    if (event->type() == QEvent::ChildAdded)
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    if (isUserInput(event->type())) lastInput_.start();
    return QWebEngineView::event(event);
}

WebView::~WebView() = default;

void WebView::open(const QUrl& home) {
    home_ = home;
    setUrl(home);
}

bool WebView::keeps(const QUrl& url) const {
    const QString s = url.scheme().toLower();
    if (s == QLatin1String("about") || s == QLatin1String("data") || s == QLatin1String("blob")) return true;
    return sameSite(url, home_) || sameSite(url, page()->url());
}

bool WebView::leaves(const QUrl& url) const {
    const QString s = url.scheme().toLower();
    if (url.host().isEmpty()) return false;
    if (s == QLatin1String("https")) return true;
    // plain http only for a site that itself is shown over it
    return s == QLatin1String("http") && page()->url().scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

void WebView::handOut(const QUrl& url) {
    if (!leaves(url)) {
        emit refused(url);
        return;
    }
    emit handedOut(url);
    openExternally(url);
}

void WebView::take(QWebEngineDownloadRequest* request) {
    const QString folder = downloadFolder_;
    if (!QDir().mkpath(folder)) return;   // refused: nowhere to save it
    request->setDownloadDirectory(folder);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, folder] {
        if (request->state() != QWebEngineDownloadRequest::DownloadCompleted) return;
        emit downloadSaved(QDir(folder).filePath(request->downloadFileName()));
        // the folder is shown; what was saved is left for the user to look at
        openExternally(QUrl::fromLocalFile(folder));
    });
    request->accept();
}

}  // namespace tav::web
