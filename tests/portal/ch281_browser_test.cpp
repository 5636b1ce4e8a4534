// The challan 281 window in the embedded browser, on pages of a local HTTPS server
// standing in for the e-payment site: the first page is set to challan 281 and sent
// on, the next one gets the company's particulars.
#include "portal/ch281.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>

#include "fixtures/qtapp.h"
#include "platform/web/web.h"
#include "portal/https_server.h"
#include "portal/portal_fixture.h"
#include "shell/support_form.h"

using namespace tav;
using namespace tav::portal;

namespace {

// Chromium trusts the test certificate by its key, for this test program only; the
// program itself keeps certificate errors fatal.
const bool kFlags = [] {
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS",
             (std::string("--ignore-certificate-errors-spki-list=") + test::kTestKeyPin).c_str(), 1);
    // Chromium reads the flags variable from the environment when the engine starts, so it is set
    // before this call. The lambda runs while the program's globals are built, ahead of main and
    // of any test.
    web::prepareProcess();
    return true;
}();

// googletest takes ownership of the environment, so it must not be deleted here. It is registered
// while globals are built, after kFlags above, and its set-up runs before the first test.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// sendrequest packs the form's state into the query of the next address, so the server's list of
// paths shows what the page held when it was called. The method starts as get and both text fields
// start empty, so m=post, bt=IE and k=Y can only come from the script under test.
constexpr const char* kSelectPage = R"(<html><body>
<form name="selectform" method="get" action="/nowhere">
  <input name="browser_type" value=""><input name="tdsnontds" value="">
  <input type="radio" name="r2" value="280"><input type="radio" name="r2" value="281">
</form>
<script>
function sendrequest(n) {
  var f = document.forms['selectform'];
  location.href = '/etaxnew/challan.jsp?n=' + n + '&m=' + f.method + '&bt=' + f.browser_type.value +
                  '&k=' + f.tdsnontds.value + '&r2=' + f.r2.value;
}
</script></body></html>)";

// The two forms share field names such as tan and add_pin, so a value put into only one of them
// shows up as a gap in the other. inputarray starts as x to make its clearing visible. In tax281
// the year and the state are lists, read back below by index.
constexpr const char* kChallanPage = R"(<html><body>
<form name="populateBankForm"><input name="tan"><input name="add_pin"><input name="assessyear">
  <input name="add_state"><input name="challanno"><input name="majorheadradio"><input name="minorheadradio"></form>
<form name="tax281"><input name="inputarray" value="x"><input name="inputrequest"><input name="browser_type">
  <input name="flag_var"><input name="flag"><input name="tan"><input name="add_pin">
  <select name="assessyear"><option>2025-26</option><option>2026-27</option></select>
  <select name="add_state"><option>ANDHRA</option><option>BIHAR</option><option>DELHI</option><option>GOA</option></select>
  <input name="add_line1"><input name="add_line2"><input name="add_line3"><input name="add_line4"><input name="add_line5">
  <input name="add_email"><input name="add_mobile">
  <select name="naturepayment"><option>200</option><option>400</option></select></form>
</body></html>)";

// Runs a script in the page and waits for its answer.
QString pageValue(QWebEnginePage* page, const QString& script) {
    // An empty result means either an empty value or no answer within 10 seconds; callers that
    // poll treat both as not ready yet.
    QString out;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        out = v.toString();
        done = true;
    });
    // The answer comes back through this thread's event loop, so the wait has to keep processing
    // events; a plain sleep would hold the callback back.
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return out;
}

class Ch281Browser : public test::PortalFixture {};

}  // namespace

// Runs the whole chain: the window loads the configured page, the select script calls sendrequest,
// the challan page loads, and the fill script writes the company into both forms.
TEST_F(Ch281Browser, TheSiteIsFilledPageAfterPage) {
    test::HttpsServer server;
    server.answer("/etaxnew/tdsnontds.jsp", 200, kSelectPage, false, "text/html");
    server.answer("/etaxnew/challan.jsp", 200, kChallanPage, false, "text/html");
    {
        // The inner block destroys the table objects before the window is opened and reads the
        // company.
        dbf::Table t = dbf::Table::open(root + "company");
        // The leading blanks are deliberate: " 12 Park Street" must arrive as "12 Park Street",
        // and " 2" as list index 2. \xE9 is the single stored byte for é, which the page must
        // receive as U+00E9.
        t.replace(t.rows().front(), {{"cadd1", " 12 Park Street"}, {"cadd5", "New D\xE9lhi"}, {"cstatecode", " 2"},
                                     {"cpin", "110001"}});
        dbf::Table c2 = dbf::Table::open(root + "company2");
        c2.replace(c2.rows().front(), {{"c1", "tds@sharma.example"}, {"c_r_tele", "9812345678"}});
    }
    // The configured page has to be https and on the same host and port as the pages served, or
    // ch281Step answers None and nothing is filled. The port is known only once the server exists,
    // so the setting is written here.
    test::writeText(root + "tavrolenix.ini", "[portal]\nepayment_page=" + server.site().toStdString() +
                                                 "/etaxnew/tdsnontds.jsp\n");
    QWidget* w = openCh281();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "TDS TAX DEPOSIT ");
    EXPECT_EQ(w->size(), QSize(1024, 600));
    EXPECT_EQ(shell::globals().owebform, w);
    auto* view = w->findChild<web::WebView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(1024, 580));

    // wait for the second page to be filled
    QElapsedTimer t;
    t.start();
    QString line5;
    // The page is questioned only once its path ends in challan.jsp; the query is not part of
    // path(). The script answers '' while the form is missing, and add_line5 is empty until
    // filled, so a non-empty value marks the fill.
    while (t.elapsed() < 30000) {
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        if (!view->url().path().endsWith(QLatin1String("challan.jsp"))) continue;
        line5 = pageValue(view->page(), "document.forms['tax281'] ? document.forms['tax281'].add_line5.value : ''");
        if (!line5.isEmpty()) break;
    }
    // The query is the select form as sendrequest saw it: method post, browser type IE, flag Y and
    // radio button 281. If it is missing, the later values would mean nothing, so the test stops.
    ASSERT_TRUE(server.paths().contains("/etaxnew/challan.jsp?n=281&m=post&bt=IE&k=Y&r2=281"))
        << server.paths().join(' ').toStdString();
    EXPECT_EQ(line5, QStringLiteral("New D\u00E9lhi"));
    // A form's action property gives the resolved absolute address, so everything up to the last
    // slash is cut off to leave the bare servlet name.
    const QString values = pageValue(view->page(), R"((function() {
        var b = document.forms['populateBankForm'], f = document.forms['tax281'];
        return [b.method, b.action.replace(/^.*\//, ''), b.tan.value, b.add_pin.value, b.assessyear.value,
                b.add_state.value, b.challanno.value, f.method, f.inputarray.value, f.inputrequest.value,
                f.flag_var.value, f.flag.value, f.tan.value, f.assessyear.selectedIndex, f.add_state.selectedIndex,
                f.add_line1.value, f.add_email.value, f.add_mobile.value, f.naturepayment.selectedIndex].join('|');
    })())");
    // The empty part after the second post is inputarray, cleared from x. The indexes 1, 2 and 0
    // select 2026-27, DELHI and 200. The TAN and the year are not written by this test but come
    // with the fixture.
    EXPECT_EQ(values, "post|PopulateBankServlet|DELA12345B|110001|2026-27|Delhi|281|post||Y|null|281|DELA12345B|1|2|"
                      "12 Park Street|tds@sharma.example|9812345678|0");
    w->close();
}

TEST_F(Ch281Browser, TheTaxDiaryShowsTheDueDatesPageOfTheConfiguredSite) {
    test::HttpsServer server;
    server.answer("/Pages/deadline.aspx", 200, "<html><body>Due dates</body></html>", false, "text/html");
    // The site is given with a trailing slash, yet the path expected below has a single slash
    // before Pages.
    test::writeText(root + "tavrolenix.ini", "[support]\ntax_diary_site=" + server.site().toStdString() + "/\n");
    QWidget* w = shell::openTaxDiary();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "IT");
    auto* view = w->findChild<QWebEngineView*>();
    ASSERT_TRUE(view);
    QElapsedTimer t;
    t.start();
    // The server matches its answers by path but records the query too, which is how lang=eng is
    // checked. The loop ends once the request has arrived, not when the page has been drawn.
    while (t.elapsed() < 30000 && !server.paths().contains("/Pages/deadline.aspx?lang=eng"))
        QApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(server.paths().contains("/Pages/deadline.aspx?lang=eng")) << server.paths().join(' ').toStdString();
    // the next web window takes its place
    test::writeText(root + "tavrolenix.ini", "[portal]\nepayment_page=" + server.site().toStdString() + "/x.jsp\n");
    // QPointer turns null when the widget is deleted, so the old window can be examined after the
    // new one opens, when w itself may dangle.
    QPointer<QWidget> diary(w);
    QWidget* page = openCh281();
    ASSERT_TRUE(page);
    // Gives a deferred deletion up to 20 rounds of the event loop. The check after it accepts a
    // diary that is either deleted or merely hidden.
    for (int i = 0; i < 20 && diary; ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(diary && diary->isVisible());
    EXPECT_EQ(shell::globals().owebform, page);
    page->close();
}
