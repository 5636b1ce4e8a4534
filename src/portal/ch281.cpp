/*
 * Opens the e-payment site in a window of its own and fills its forms by running script in the
 * pages as they finish loading. openCh281 checks the open company and the configured address,
 * reads the company's particulars and hands both to the window. On each load the window asks
 * ch281Step what the page calls for, moves its counter with ch281Counter and runs the text that
 * ch281Script builds. The counter is the only memory between pages: the start page sets it to 1,
 * the next two pages of the same host take it to 2 and 3, and then nothing more runs until the
 * start page loads again.
 */
#include "portal/ch281.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "company/companyform.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "platform/web/web.h"
#include "portal/portal.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/support.h"

namespace tav::portal {

using strings::trimmed;

namespace {

QString q(const std::string& s) { return ui::fromCp1252(s); }

// A text as a script string literal.
QString js(const std::string& cp1252) {
    const QString s = q(cp1252);
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\') + c;
        else if (u < 0x20 || u == 0x2028 || u == 0x2029 || c == QLatin1Char('<') || c == QLatin1Char('>'))
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else out += c;
    }
    return out + QLatin1Char('"');
}

// Looks up forms and fields by name; a missing one is skipped, so a page the site
// changed is left as it is.
constexpr const char* kPrelude = R"(
  function fm(n) { return document.forms[n] || null; }
  function el(f, n) { return f && f.elements ? (f.elements[n] || null) : null; }
  function set(f, n, v) { var e = el(f, n); if (e) e.value = v; return e; }
  function quiet() {
    window.alert = function() {};
    window.confirm = function() { return true; };
    window.prompt = function() { return null; };
    window.onbeforeunload = null;
  }
)";

// the e-payment page's own name of the choice between tax and non-tax challans
constexpr const char* kChallanKindField = "tdsnontds";

}  // namespace

Ch281Company ch281Company(const std::string& appDir, const std::string& ccode, const std::string& year) {
    Ch281Company c;
    c.year = year;
    {
        dbf::Table t = dbf::Table::open(paths::join({appDir, "company"}));
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (v.text("ccode") != ccode || v.text("year") != year) continue;
            c.tan = trimmed(v.text("tan_no"));
            for (int i = 0; i < 5; ++i) c.lines[size_t(i)] = trimmed(v.text("cadd" + std::to_string(i + 1)));
            c.stateCode = trimmed(v.text("cstatecode"));
            c.pin = v.text("cpin");
            break;
        }
    }
    // This table is optional: without it the email and telephone stay empty. The company table has
    // no such test before it is opened.
    const std::string c2 = paths::join({appDir, "company2"});
    if (dbf::Table::exists(c2)) {
        dbf::Table t = dbf::Table::open(c2);
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (v.text("ccode") != ccode || v.text("year") != year) continue;
            c.email = strings::rtrimmed(v.text("c1"));
            const int i = t.fieldIndex("c_r_tele");
            if (i >= 0) c.telephone = std::string(v.raw(i));   // as stored, blanks included
            break;
        }
    }
    return c;
}

Ch281Step ch281Step(const QUrl& loaded, int counter, const QUrl& epaymentPage) {
    const bool secure = loaded.scheme() == QLatin1String("https") && epaymentPage.scheme() == QLatin1String("https");
    if (!secure || loaded.host().compare(epaymentPage.host(), Qt::CaseInsensitive) != 0 ||
        loaded.port(443) != epaymentPage.port(443))
        return Ch281Step::None;
    // Tested before the counter, so a return to the start page begins the sequence again at any
    // count. Only the leading text is compared, so a query string after the address makes no
    // difference.
    if (loaded.toString().startsWith(epaymentPage.toString(), Qt::CaseInsensitive)) return Ch281Step::Select;
    if (counter == 1) return Ch281Step::Fill;
    if (counter == 2) return Ch281Step::Quiet;
    return Ch281Step::None;
}

// None keeps the counter, so a page of another host uses up no step: with the counter at 1 it
// stays 1, and the next page of the site is still the one that gets filled.
int ch281Counter(Ch281Step step, int counter) {
    switch (step) {
    case Ch281Step::Select: return 1;
    case Ch281Step::Fill: return 2;
    case Ch281Step::Quiet: return 3;
    case Ch281Step::None: break;
    }
    return counter;
}

QString ch281Script(Ch281Step step, const Ch281Company& c) {
    QString body;
    switch (step) {
    case Ch281Step::None: return {};
    case Ch281Step::Select:
        body = QStringLiteral(
                   "var f = fm('selectform');\n"
                   "if (f) { f.method = 'post'; set(f, 'browser_type', 'IE'); set(f, '%1', 'Y'); set(f, 'r2', '281'); }\n"
                   "if (typeof sendrequest === 'function') sendrequest(281);\n")
                   .arg(QLatin1String(kChallanKindField));
        break;
    case Ch281Step::Fill: {
        // js() puts the quotation marks on, so %1 to %3 stand bare in the script text below.
        const QString year = js(c.year), tan = js(c.tan), pin = js(c.pin);
        // The state code goes in as a list position: "7" selects entry 7, and an empty code gives
        // 0.
        body = QStringLiteral(
                   "var b = fm('populateBankForm');\n"
                   "if (b) { b.method = 'post'; b.action = 'PopulateBankServlet';\n"
                   "  set(b, 'majorheadradio', '1'); set(b, 'minorheadradio', '1'); set(b, 'tan', %1);\n"
                   "  set(b, 'add_pin', %2); set(b, 'assessyear', %3); set(b, 'add_state', 'Delhi');\n"
                   "  set(b, 'challanno', '281'); }\n"
                   "var f = fm('tax281');\n"
                   "if (f) { f.method = 'post'; set(f, 'inputarray', ''); set(f, 'inputrequest', 'Y');\n"
                   "  set(f, 'browser_type', 'IE'); set(f, 'flag_var', 'null'); set(f, 'flag', '281');\n"
                   "  var e = el(f, 'tan'); if (e) { if (e.focus) e.focus(); e.value = %1; }\n"
                   "  set(f, 'add_pin', %2);\n"
                   "  e = el(f, 'assessyear'); if (e) { e.value = %3; if (e.click) e.click(); e.selectedIndex = 1; }\n"
                   "  e = el(f, 'add_state'); if (e) { e.value = 'DELHI'; if (e.click) e.click();\n"
                   "    e.selectedIndex = %4; if (e.click) e.click(); }\n")
                   .arg(tan, pin, year)
                   .arg(std::atoi(c.stateCode.c_str()));
        // These lines land inside the `if (f) {` block opened above; its closing brace comes with
        // the email and telephone text that follows.
        for (int i = 0; i < 5; ++i)
            body += QStringLiteral("  set(f, 'add_line%1', %2);\n").arg(i + 1).arg(js(c.lines[size_t(i)]));
        body += QStringLiteral(
                    "  set(f, 'add_email', %1); set(f, 'add_mobile', %2);\n"
                    "  e = el(f, 'naturepayment'); if (e) e.selectedIndex = 0; }\n"
                    "quiet();\n")
                    .arg(js(c.email), js(c.telephone));
        break;
    }
    case Ch281Step::Quiet: body = QStringLiteral("quiet();\n"); break;
    }
    // The function called at once keeps fm, el, f and e out of the page's own globals.
    return QStringLiteral("(function() {") + QLatin1String(kPrelude) + body + QStringLiteral("})();");
}

namespace {

// The view is 20 pixels shorter than the window; the stretch at the end of the layout takes up
// that strip and keeps the view at the top.
constexpr int kWidth = 1024, kHeight = 600, kViewHeight = 580;

// Holds its own copy of the company's particulars, so opening another company meanwhile does not
// change what this window fills in.
class Ch281Window : public QWidget {
public:
    Ch281Window(const Ch281Company& c, const QUrl& page)
        : QWidget(shell::mainWindow(), Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
          company_(c),
          page_(page) {
        setObjectName("ch281");
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("TDS TAX DEPOSIT "));
        if (auto icon = paths::findExisting(paths::join({company::companyform::appFolder(), "doc.ico"})))
            setWindowIcon(QIcon(QString::fromStdString(*icon)));
        setFixedSize(kWidth, kHeight);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        view_ = new web::WebView(this);
        view_->setFixedSize(kWidth, kViewHeight);
        view_->setDownloadFolder(QString::fromStdString(shell::downloadFolder()));
        l->addWidget(view_);
        l->addStretch();
        // Connected before open(), so the first load cannot be missed. The success flag is
        // dropped: pageLoaded goes by the address alone.
        connect(view_, &QWebEngineView::loadFinished, this, [this](bool) { pageLoaded(); });
        view_->open(page_);
    }

private:
    void pageLoaded() {
        const QUrl loaded = view_->url();
        const Ch281Step step = ch281Step(loaded, counter_, page_);
        if (step == Ch281Step::None) return;
        // Moved on before the script runs, since the script may itself set off the next load,
        // which must find the new count.
        counter_ = ch281Counter(step, counter_);
        view_->page()->runJavaScript(ch281Script(step, company_));
    }

    Ch281Company company_;
    QUrl page_;
    web::WebView* view_ = nullptr;
    int counter_ = 0;
};

}  // namespace

QWidget* openCh281() {
    const shell::Globals& g = shell::globals();
    if (g.xccode.empty()) {
        ui::messagebox(QStringLiteral("No company is open. Open a company first."), ui::style::Exclamation);
        return nullptr;
    }
    const std::string setting = loadPortalSettings(company::companyform::appFolder()).epaymentPage;
    const QUrl page(q(trimmed(setting)));
    // Refused here because ch281Step gives None for every page when the configured address is not
    // https, so the window would open and fill nothing.
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty()) {
        ui::messagebox(q("The e-payment page \"" + setting + "\" set as epayment_page in " + shell::kSettingsFileName +
                         " is not an https address."),
                       ui::style::Stop);
        return nullptr;
    }
    Ch281Company c;
    // When the tables cannot be read no window is made, and the one already in the slot stays
    // open.
    if (!ui::guarded([&] { c = ch281Company(company::companyform::appFolder(), g.xccode, g.xyear); })) return nullptr;
    auto* w = new Ch281Window(c, page);
    QPointer<QWidget>& slot = shell::globals().owebform;
    // The new window takes the slot before the old one closes, so whatever the closing sets off
    // already finds the new one there.
    const QPointer<QWidget> before = slot;
    slot = w;
    if (before) before->close();
    ui::centreOnScreen(w);
    w->show();
    return w;
}

}  // namespace tav::portal
