// The web view: local pages load, links and windows that leave the site go to the
// system browser hook and are not followed, downloads are saved and their folder
// shown. Runs on a real (virtual) X display; nothing here reaches the network: every
// address outside the temporary folder is refused before it is fetched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <functional>
#include <vector>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/web/web.h"

namespace {

// The browser must be readied before the application object is made.
const bool kReady = (tav::web::prepareProcess(), true);
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

using tav::web::WebView;

// Lets the event loop run until `done` holds or a generous limit passes (a safety
// net for a hung browser, not a measure of speed).
bool waitFor(const std::function<bool()>& done) {
    QDeadlineTimer limit(60000);
    while (!done()) {
        if (limit.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

QString writePage(const std::string& dir, const QString& name, const QString& body) {
    const QString path = QDir(QString::fromStdString(dir)).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + name + "</title>"
             "<style>body{margin:0} a{display:block;width:400px;height:300px}</style></head><body>" +
             body + "</body></html>")
                .toUtf8());
    return path;
}

// A click of the mouse where the user would click, inside the page's first link.
void clickLink(WebView& view) { tav::test::sendClick(view.focusProxy() ? view.focusProxy() : &view, QPointF(40, 40)); }

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tav::web::setExternalOpener([this](const QUrl& url) {
            handedOut.push_back(url);
            return true;
        });
        view.resize(800, 600);
        view.show();
    }
    void TearDown() override { tav::web::setExternalOpener({}); }

    // Opens a page and waits until it is shown.
    void load(const QString& path) {
        bool finished = false, ok = false;
        auto c = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
            finished = true;
            ok = result;
        });
        view.open(QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        QObject::disconnect(c);
        ASSERT_TRUE(ok);
        // the page is painted and takes input once the widget that renders it exists
        ASSERT_TRUE(waitFor([&] { return view.focusProxy() != nullptr; }));
    }

    QString title() { return view.page()->title(); }

    tav::test::TempDir dir;
    std::vector<QUrl> handedOut;
    WebView view;
};

TEST_F(WebViewTest, LocalPageLoads) {
    load(writePage(dir.path(), "home.html", "<p>news of the day</p>"));
    EXPECT_EQ(title(), "home.html");
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(QDir(QString::fromStdString(dir.path())).filePath("home.html")));
    EXPECT_TRUE(handedOut.empty());
}

TEST_F(WebViewTest, LinkToAnotherSiteGoesToTheSystemBrowserAndIsNotFollowed) {
    const QString home = writePage(dir.path(), "home.html", "<a href=\"https://elsewhere.example/page?a=1\">out</a>");
    load(home);
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return !handedOut.empty(); }));
    EXPECT_EQ(handedOut.front(), QUrl("https://elsewhere.example/page?a=1"));
    // the view stays where it was
    QCoreApplication::processEvents();
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(home));
    EXPECT_EQ(title(), "home.html");
}

TEST_F(WebViewTest, LinkWithinTheSiteIsFollowedInTheView) {
    writePage(dir.path(), "second.html", "<p>second</p>");
    load(writePage(dir.path(), "home.html", "<a href=\"second.html\">on</a>"));
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return title() == "second.html"; }));
    EXPECT_TRUE(handedOut.empty());
}

TEST_F(WebViewTest, NewWindowMakesNoWindow) {
    // to another site: handed out; within the site: shown in this view
    const QString home =
        writePage(dir.path(), "home.html", "<a target=\"_blank\" href=\"https://elsewhere.example/\">out</a>");
    load(home);
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return !handedOut.empty(); }));
    EXPECT_EQ(handedOut.front(), QUrl("https://elsewhere.example/"));
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(home));

    handedOut.clear();
    writePage(dir.path(), "second.html", "<p>second</p>");
    load(writePage(dir.path(), "home2.html", "<a target=\"_blank\" href=\"second.html\">on</a>"));
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return title() == "second.html"; }));
    EXPECT_TRUE(handedOut.empty());
    // no top-level window besides the view itself
    int webWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QWebEngineView*>(w)) ++webWindows;
    EXPECT_EQ(webWindows, 1);
}

TEST_F(WebViewTest, OnlyWebAddressesLeaveTheViewAndOnlyOnTheUsersClick) {
    std::vector<QUrl> refused;
    QObject::connect(&view, &WebView::refused, [&](const QUrl& u) { refused.push_back(u); });
    struct Case {
        const char* what;
        const char* body;
        bool click;
        const char* refusedUrl;
    } cases[] = {
        // another scheme, clicked: neither followed nor handed out
        {"smb link", "<a href=\"smb://fileserver/share/ledger.xlsx\">share</a>", true,
         "smb://fileserver/share/ledger.xlsx"},
        // a custom scheme a script opens, even on the user's click
        {"custom scheme window", "<a href=\"#\" onclick=\"window.open('vnd.x-custom://run?c=1'); return false\">x</a>",
         true, "vnd.x-custom://run?c=1"},
        // plain http from a page that is not itself http
        {"http link", "<a href=\"http://elsewhere.example/\">out</a>", true, "http://elsewhere.example/"},
        // a script moving the page off the site with no click of the user
        {"script move", "<script>setTimeout(function(){ location.href = 'https://elsewhere.example/x'; }, 100)</script>",
         false, "https://elsewhere.example/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refused.clear();
        handedOut.clear();
        const QString home = writePage(dir.path(), "home.html", c.body);
        load(home);
        // the view refuses the address itself, or the browser refuses the scheme (a failed load)
        bool failed = false;
        auto watch = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { failed = failed || !ok; });
        if (c.click) clickLink(view);
        ASSERT_TRUE(waitFor([&] { return !refused.empty() || failed; }));
        QObject::disconnect(watch);
        if (!refused.empty()) {
            EXPECT_EQ(refused.front(), QUrl(c.refusedUrl));
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(handedOut.empty()) << handedOut.front().toString().toStdString();
        EXPECT_EQ(view.url(), QUrl::fromLocalFile(home));
    }
    // a script's window of a custom scheme without any click is not handed out either
    handedOut.clear();
    load(writePage(dir.path(), "home.html",
                   "<script>window.open('vnd.x-custom://run?c=2'); document.title = 'tried';</script>"));
    ASSERT_TRUE(waitFor([&] { return title() == "tried"; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(handedOut.empty());
}

TEST_F(WebViewTest, DownloadIsSavedAndItsFolderShownNotRun) {
    const QString folder = QDir(QString::fromStdString(dir.path())).filePath("download");
    view.setDownloadFolder(folder);
    {
        QFile f(QDir(QString::fromStdString(dir.path())).filePath("tool.bin"));
        f.open(QIODevice::WriteOnly);
        f.write("not to be run");
    }
    QString saved;
    QObject::connect(&view, &WebView::downloadSaved, [&](const QString& p) { saved = p; });
    load(writePage(dir.path(), "home.html", "<a href=\"tool.bin\" download>get</a>"));
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }));
    EXPECT_EQ(QFileInfo(saved).dir().absolutePath(), QDir(folder).absolutePath());
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not to be run"));
    ASSERT_TRUE(waitFor([&] { return !handedOut.empty(); }));
    // what is shown is the folder, never the file
    ASSERT_EQ(handedOut.size(), 1u);
    EXPECT_EQ(handedOut.front(), QUrl::fromLocalFile(folder));
}

TEST_F(WebViewTest, WithoutDownloadFolderNothingIsSaved) {
    {
        QFile f(QDir(QString::fromStdString(dir.path())).filePath("tool.bin"));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    bool requested = false;
    QObject::connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested,
                     &view, [&](QWebEngineDownloadRequest*) { requested = true; });
    QString saved;
    QObject::connect(&view, &WebView::downloadSaved, [&](const QString& p) { saved = p; });
    load(writePage(dir.path(), "home.html", "<a href=\"tool.bin\" download>get</a>"));
    clickLink(view);
    ASSERT_TRUE(waitFor([&] { return requested; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(handedOut.empty());
}

// ---- the rules, without a display ----

TEST(WebAddress, SettingTexts) {
    struct Case {
        const char* setting;
        const char* url;   // nullptr: refused
    } cases[] = {
        {"https://news.example/today", "https://news.example/today"},
        {"  http://news.example  ", "http://news.example"},
        {"file:///srv/pages/news.html", "file:///srv/pages/news.html"},
        {"/srv/pages/news.html", "file:///srv/pages/news.html"},
        {"", nullptr},
        {"   ", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://news.example/", nullptr},
        {"https://", nullptr},
        {"news.example/today", nullptr},   // no scheme: not guessed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const auto got = tav::web::address(c.setting);
        if (!c.url) {
            EXPECT_FALSE(got.has_value()) << got->toString().toStdString();
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, QUrl(c.url));
        }
    }
}

TEST(WebAddress, SameSite) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://news.example/a", "https://news.example/b?x=1", true},
        {"http://news.example/a", "https://news.example/", true},
        {"https://www.news.example/", "https://NEWS.example/x", true},
        {"https://news.example/", "https://other.example/", false},
        {"https://news.example/", "https://sub.news.example/", false},
        {"https://news.example.evil.example/", "https://news.example/", false},
        {"file:///a/one.html", "file:///b/two.html", true},
        {"file:///a/one.html", "https://news.example/", false},
        {"mailto:help@news.example", "https://news.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(tav::web::sameSite(QUrl(c.a), QUrl(c.b)), c.same);
        EXPECT_EQ(tav::web::sameSite(QUrl(c.b), QUrl(c.a)), c.same);
    }
}

}  // namespace
