#include "shell/support_form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/paths/paths.h"
#include "platform/ui/windows.h"
#include "platform/web/web.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "shell/startup.h"

namespace tav::shell {
namespace {

constexpr int kNewsStripRise = 270;    // its top edge above the bottom of the screen
constexpr int kNewsStripHeight = 150;
constexpr int kWebWindowWidth = 1280;
constexpr int kWebWindowHeight = 768;

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string appFolder() { return globals().xwdir.empty() ? paths::appDir() : globals().xwdir; }

QRect screenRect() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
    return {0, 0, 1280, 1024};
}


// The support windows stand above the main window, when there is one.
QWidget* owner() { return mainWindow(); }

WebContentFactory& contentFactory() {
    static WebContentFactory f;
    return f;
}

// A web page with a plain line in its place for when the page cannot be loaded, so
// that no browser error page is shown.
class PageOrLine : public QStackedWidget {
public:
    PageOrLine(QWidget* page, const QString& line, QWidget* parent) : QStackedWidget(parent), page_(page) {
        setObjectName("pageorline");
        auto* l = new QLabel(line, this);
        l->setObjectName("offline");
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        page->setParent(this);
        addWidget(page);
        line_ = l;
        addWidget(l);
        setCurrentWidget(page);
    }
    void loaded(bool ok) { setCurrentWidget(ok ? page_ : line_); }

private:
    QWidget* page_;
    QWidget* line_ = nullptr;
};

QWidget* browserContent(const std::string& address, QWidget* parent) {
    const auto url = web::address(address);
    if (!url) {
        auto* l = new QLabel(QStringLiteral("This page has no address to show. Set a web address for it in %1 "
                                            "in the program's folder.")
                                 .arg(QString::fromLatin1(kSettingsFileName)),
                             parent);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    }
    auto* view = new web::WebView(parent);
    view->setDownloadFolder(q(downloadFolder()));
    QObject::connect(view, &QWebEngineView::loadFinished, view, [view](bool ok) { pageLoaded(view, ok); });
    view->open(*url);
    return view;
}

QWidget* webContent(const std::string& address, QWidget* parent) {
    const WebContentFactory& f = contentFactory();
    return f ? f(address, parent) : browserContent(address, parent);
}

void fill(QWidget* window, QWidget* content) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// ---- the about box ----

class AboutBox : public QWidget {
public:
    AboutBox() : QWidget(owner(), Qt::Window | Qt::FramelessWindowHint) { setObjectName("about"); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }
};

QLabel* line(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    return l;
}

// Windows that live for the whole run: a close is refused until the program quits.
class StayingWindow : public QWidget {
public:
    StayingWindow(const char* name, Qt::WindowFlags flags) : QWidget(owner(), flags) { setObjectName(name); }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (quitRequested()) e->accept();
        else e->ignore();
    }
};

QPointer<QWidget>& newsStripSlot() {
    static QPointer<QWidget> w;
    return w;
}

QPointer<QWidget>& supportBarSlot() {
    static QPointer<QWidget> w;
    return w;
}

// A window of 1280 by 768 with one web page, held by `owebform`.
QWidget* openWebWindow(const char* name, const std::string& caption, const std::string& address) {
    auto* w = new QWidget(owner(), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(q(caption));
    if (auto icon = paths::findExisting(paths::join({appFolder(), "doc.ico"}))) w->setWindowIcon(QIcon(q(*icon)));
    w->setFixedSize(kWebWindowWidth, kWebWindowHeight);
    fill(w, webContent(address, w));

    QPointer<QWidget>& slot = globals().owebform;
    const QPointer<QWidget> before = slot;
    slot = w;
    if (before) before->close();
    ui::centreInWorkArea(w);
    w->show();
    return w;
}

}  // namespace

QWidget* makeAboutBox(const AboutInfo& info, const SupportSettings& settings) {
    auto* box = new AboutBox;
    auto* outer = new QHBoxLayout(box);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(16);
    if (!info.picture.empty()) {
        auto* pic = line(QString(), box, "picture");
        pic->setPixmap(QPixmap(q(info.picture)));
        pic->setAlignment(Qt::AlignTop);
        outer->addWidget(pic);
    }
    auto* texts = new QVBoxLayout;
    outer->addLayout(texts);

    QLabel* name = line(QStringLiteral("Tavrolenix"), box, "product");
    QFont big = name->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    texts->addWidget(name);
    texts->addWidget(line(QStringLiteral("(Software on Tax  Deducted at Source)"), box));
    texts->addWidget(line(QStringLiteral("ver ") + q(info.version), box, "version"));
    texts->addWidget(line(QStringLiteral("Release Date : ") + q(info.releaseDate), box, "releasedate"));
    texts->addSpacing(8);
    texts->addWidget(line(q(settings.makerName), box, "maker"));
    for (const std::string& c : settings.contactLines) texts->addWidget(line(q(c), box));
    texts->addSpacing(8);
    auto* path = new QHBoxLayout;
    path->addWidget(line(QStringLiteral("Software Path"), box));
    path->addWidget(line(q(info.softwarePath), box, "softwarepath"), 1);
    texts->addLayout(path);
    texts->addWidget(line(q(info.machine), box, "machine"));
    texts->addSpacing(8);
    QStringList notice;
    for (const std::string& n : settings.legalNotice) notice << q(n);
    texts->addWidget(line(notice.join('\n'), box, "notice"));
    return box;
}

AboutEnd showAbout(int waitMs) {
    static QPointer<QWidget> current;
    if (current) return AboutEnd::AlreadyOpen;
    QWidget* box = makeAboutBox(aboutInfo(appFolder()), supportSettings());
    box->setAttribute(Qt::WA_DeleteOnClose);
    ui::centreOnScreen(box);
    current = box;
    box->show();
    box->raise();
    box->activateWindow();
    box->setFocus(Qt::OtherFocusReason);

    // the program goes on meanwhile; the wait ends early when the box goes (Esc) or
    // the program is told to quit
    QEventLoop wait;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &wait, &QEventLoop::quit);
    timer.start(waitMs);
    wait.exec();
    if (!current) return AboutEnd::Closed;
    current->close();
    return AboutEnd::TimedOut;
}

namespace {

// The news strip. Inside the main window, when there is one, so that every other
// window of the program stands above it; kept at its place on the screen as the main
// window moves or changes size.
class NewsStrip : public StayingWindow {
public:
    explicit NewsStrip(QWidget* mainWin)
        : StayingWindow("newfeature", mainWin ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint) {
        if (mainWin) mainWin->installEventFilter(this);
    }

    void place() {
        const QRect screen = screenRect();
        const int height = globals().screenHeight > 0 ? globals().screenHeight : screen.height();
        const QPoint top(screen.x(), screen.y() + height - kNewsStripRise);
        if (isWindow()) {
            setGeometry(top.x(), top.y(), screen.width(), kNewsStripHeight);
            return;
        }
        setGeometry(QRect(parentWidget()->mapFromGlobal(top), QSize(screen.width(), kNewsStripHeight)));
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parentWidget()) switch (e->type()) {
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::LayoutRequest: place(); break;
                default: break;
            }
        return StayingWindow::eventFilter(watched, e);
    }
};

}  // namespace

void pageLoaded(QWidget* page, bool ok) {
    for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* pane = dynamic_cast<PageOrLine*>(w)) {
            pane->loaded(ok);
            return;
        }
}

QWidget* openNewsStrip() {
    QPointer<QWidget>& slot = newsStripSlot();
    if (slot) return slot;
    auto* w = new NewsStrip(owner());
    QWidget* page = webContent(supportSettings().newsPage, w);
    auto* content = new PageOrLine(page, QStringLiteral("The news page cannot be reached now."), w);
    content->setFixedHeight(kNewsStripHeight);
    fill(w, content);
    w->place();
    slot = w;
    w->show();
    return w;
}

QWidget* newsStrip() { return newsStripSlot(); }

QWidget* openSupportBar() {
    QPointer<QWidget>& slot = supportBarSlot();
    if (slot) return slot;
    auto* w = new StayingWindow("supportbar", Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* anydesk = new QPushButton(QStringLiteral("A N Y D E S K"), w);
    anydesk->setObjectName("anydesk");
    auto* diary = new QPushButton(QStringLiteral("TAX DIARY"), w);
    diary->setObjectName("taxdiary");
    layout->addWidget(anydesk);
    layout->addWidget(diary);
    QObject::connect(anydesk, &QPushButton::clicked, w, [] { startRemoteSupport(ui::boxes()); });
    QObject::connect(diary, &QPushButton::clicked, w, [] { runOpener("taxdiary"); });
    w->adjustSize();
    // the top right corner of the screen's working area
    QRect area = screenRect();
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    w->move(area.right() - w->width() + 1, area.top());
    slot = w;
    w->show();
    return w;
}

QWidget* supportBar() { return supportBarSlot(); }

QWidget* openMakerPage() {
    const SupportSettings s = supportSettings();
    return openWebWindow("halvweb", s.makerName, s.homePage);
}

QWidget* openTaxDiary() { return openWebWindow("taxdiary", "IT", taxDiaryAddress(supportSettings())); }

void setWebContentFactory(WebContentFactory factory) { contentFactory() = std::move(factory); }

}  // namespace tav::shell
