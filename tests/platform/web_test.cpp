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
#include <QMouseEvent>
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
void clickLink(WebView& view) {
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    const QPointF at(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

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
