/*
 * Does the work behind the portal windows without drawing them: it reads the addresses and the
 * list of requests, builds the calls that start the sign-in programs, and fetches the utility
 * files. Requests live in the company's reqcpc table; pendingRequests lists the rows whose
 * download flag is not set, and markDownloaded sets that flag on one of them. downloadCsi checks
 * the TAN, clears that TAN's earlier files and then starts the call that csiCall builds. The two
 * download functions report to the user through the ask function handed in by the caller.
 */
#include "portal/portal.h"

#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

#include <array>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/launch/launch.h"
#include "platform/net/net.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/support.h"

namespace fs = std::filesystem;

namespace tav::portal {

using dbf::Date;
using dbf::Table;
using strings::trimmed;

namespace {

// The company code becomes a folder name, so it is checked before the path is joined. A refused
// code throws, and both functions that open the table pass that exception on to their callers.
std::string reqcpcPath(const Place& p) {
    if (!paths::isSafeCode(p.ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", p.ccode));
    return paths::join({p.appDir, p.ccode, "reqcpc"});
}

// Keeps the last two digits of a number that is not negative: 7 gives "07", 31 gives "31".
std::string twoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

const std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string isoDate(const Date& d) {
    return std::to_string(d.year()) + "-" + twoDigits(d.month()) + "-" + twoDigits(d.day());
}

// A folder of the application folder, found whatever its case, made when missing.
std::string subFolder(const std::string& appDir, const char* name) {
    const std::string dir = paths::resolve(paths::join({appDir, name}));
    paths::makeDirs(dir);
    return dir;
}

std::string native(const std::string& path) { return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString(); }

}  // namespace

// ---- settings ----

PortalSettings defaultPortalSettings() {
    PortalSettings s;
    s.downloadSite = "https://www.halvoric.example/downloads";
    s.epaymentPage = "https://onlineservices.tin.egov-nsdl.com/etaxnew/tdsnontds.jsp";
    return s;
}

PortalSettings loadPortalSettings(const std::string& appDir) {
    // The defaults are laid down first and a key replaces only its own value, so a missing file or
    // key keeps the default. A key that is present but empty does replace it, and the https test
    // made before the address is used then turns it down.
    PortalSettings out = defaultPortalSettings();
    const auto file = paths::findExisting(paths::join({appDir, shell::kSettingsFileName}));
    if (!file) return out;
    QSettings s(QString::fromStdString(*file), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("portal"));
    if (s.contains("download_site")) out.downloadSite = s.value("download_site").toString().toStdString();
    if (s.contains("epayment_page")) out.epaymentPage = s.value("epayment_page").toString().toStdString();
    return out;
}

// ---- TRACES downloads ----

std::vector<RequestRow> pendingRequests(const Place& p) {
    std::vector<RequestRow> out;
    Table t = Table::open(reqcpcPath(p));
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (v.boolean(v.index("download"))) continue;
        out.push_back({r, v.text("finyr"), v.text("formno"), v.text("qrtr"), v.text("requestty"), v.text("requestno"),
                       v.text("requestdt")});
    }
    return out;
}

bool markDownloaded(const Place& p, const std::string& requestno, const Date& day) {
    Table t = Table::open(reqcpcPath(p));
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        // Padding on either side makes no difference to the match. Rows already flagged are passed
        // over, so when a number occurs twice the first call marks the first row and a second call
        // the next one.
        if (v.boolean(v.index("download")) || trimmed(v.text("requestno")) != trimmed(requestno)) continue;
        // Keep the order: the group stands before the first write, and the table is closed before
        // the commit, so that what closing writes belongs to the group too.
        dbf::WriteGroup group(std::filesystem::path(t.path()).parent_path().string());   // durable, a failure told
        t.replace(r, {{"download", dbf::Value(true)}, {"downloaddt", dbf::Value(day)}});
        t.close();
        group.commit();
        // The loop has to end here, because the table it walks is closed.
        return true;
    }
    return false;
}

std::string tracesFolder(const std::string& appDir) { return subFolder(appDir, "traces"); }

company::PortalCall downloadCall(const std::string& traces, const std::string& requestno) {
    company::PortalCall c = company::signInCall(6, traces, {trimmed(requestno)});
    return c;
}

std::string downloadQuestion(const std::string& requestno) {
    return "Have you successfully download the File for Request No. " + requestno;
}

// ---- PAN verification ----

company::PortalCall panVerifyCall(const std::string& folder, const std::string& typedPan) {
    return company::signInCall(2, folder, {strings::upper(typedPan)});
}

// ---- CSI ----

std::optional<DateFault> csiDateFault(const Date& from, const Date& to) {
    // The blank tests come first, so the comparison sees two real dates. Equal dates pass, which
    // allows a period of a single day.
    if (from.isEmpty()) return DateFault{"From Date cannot be Blank !", 0};
    if (to.isEmpty()) return DateFault{"Date cannot be Blank !", 1};
    if (to < from) return DateFault{"Report Ending Date cannot be less than Starting Date !", 1};
    return std::nullopt;
}

bool isCsiTan(const std::string& tan) {
    if (tan.size() != 10) return false;
    for (size_t i = 0; i < tan.size(); ++i) {
        const unsigned char c = (unsigned char)tan[i];
        // The limit of 128 keeps both tests to ASCII, whatever the locale says of accented
        // letters.
        const bool letter = c < 128 && std::isalpha(c), digit = c < 128 && std::isdigit(c);
        // Indexes 0 to 3 and 9 must be letters, 4 to 8 digits, in either case: ABCD12345E passes,
        // ABC123456D fails at index 3.
        if ((i < 4 || i == 9) ? !letter : !digit) return false;
    }
    return true;
}

std::string refusedTanMessage(const std::string& tan) {
    return "The TAN \"" + tan +
           "\" of this company is not four letters, five digits and a letter, so no CSI file can be downloaded for "
           "it. Correct it through Company > Modify.";
}

int deleteCsiFiles(const std::string& folder, const std::string& tan) {
    // Without a well-formed TAN nothing is deleted.
    if (!isCsiTan(tan)) return 0;
    int n = 0;
    std::error_code ec;
    // A folder that cannot be opened sets ec and gives an empty walk, so the result is 0 and
    // nothing is thrown for it.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        // Ten characters of TAN, six digits and four of ".csi" make 20, as in
        // ABCD12345E010424.csi. This test also keeps the fixed positions used below inside the
        // name. The six digits are not read as a date, so files of all days go.
        if (name.size() != 20) continue;
        if (strings::upper(name.substr(0, 10)) != strings::upper(tan)) continue;
        if (!std::all_of(name.begin() + 10, name.begin() + 16, [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (strings::upper(name.substr(16)) != ".CSI") continue;
        if (fs::remove(e.path(), ec)) ++n;
    }
    return n;
}

std::string csiFolder(const std::string& appDir) { return subFolder(appDir, "CSI"); }

company::PortalCall csiCall(CsiSite site, const std::string& folder, const std::string& tan, const Date& from,
                            const Date& to, const std::string& csiPath) {
    company::PortalCall c;
    if (site == CsiSite::Nsdl) {
        c.program = company::PortalProgram::Login;
        c.mode = 8;
        c.args = {folder, tan};
        // Each date adds three arguments: 1 April 2024 gives "01", "Apr", "2024". The month must
        // be 1 to 12, as it picks entry month - 1 of the table.
        for (const Date& d : {from, to}) {
            c.args.push_back(twoDigits(d.day()));
            c.args.push_back(kMonths[size_t(d.month() - 1)]);
            c.args.push_back(std::to_string(d.year()));
        }
        return c;
    }
    c.program = company::PortalProgram::Main;
    c.mode = 15;
    c.args = {"-t", tan, "-p", "", "-cof", csiPath, "-sd", isoDate(from), "-ed", isoDate(to)};
    c.secret = company::PortalCall::Secret::IncomeTax;
    // Index 3 is the empty text after "-p": entries 0 to 2 are "-t", the TAN and "-p". An argument
    // put in before it must move this index too.
    c.passwordAt = 3;
    return c;
}

bool downloadCsi(CsiSite site, const Date& from, const Date& to, const ui::Ask& ask) {
    const std::string app = company::portalFolder();
    const std::string tan = trimmed(shell::globals().xtanno);
    if (!isCsiTan(tan)) {
        ask(refusedTanMessage(tan), ui::style::Exclamation);
        return false;
    }
    const std::string folder = csiFolder(app);
    // The earlier files are gone even when the program then does not start.
    deleteCsiFiles(folder, tan);
    // Only the file name is taken from csiFilePath; the folder is the one just cleared, so
    // deletion and download work in the same place.
    const std::string file = paths::join({folder, fs::path(company::csiFilePath(tan)).filename().string()});
    return company::portalCall(csiCall(site, folder, tan, from, to, file), ask);
}

// ---- utilities ----

namespace {
// The path on the site and the saved name are kept apart because they can differ, as they do for
// pdfconv.
constexpr std::array<Utility, 3> kUtilities{{
    {"rpu", "/e-TDS-TCS_RPU.exe", "e-TDS-TCS_RPU.exe", "Downloading,Please wait"},
    {"pdfconv", "/TRACES-PDF-CONVERTER.rar", "TRACES-PDF-CONVERTER.zip", "Downloading ,Please wait"},
    {"just", "/TRACES-Justification-Report-Generation-Utility.xls", "TRACES-Justification-Report-Generation-Utility.xls",
     "Downloading ,Please wait"},
}};
}  // namespace

const Utility& utility(const std::string& opener) {
    // The result refers into a constant table, so a caller may hold on to it.
    for (const Utility& u : kUtilities)
        if (opener == u.opener) return u;
    throw std::invalid_argument("no utility " + opener);
}

std::string downloadedMessage(const std::string& downloadDir) {
    return "File downloaded in folder \"" + native(downloadDir) + "\" ";
}

bool downloadUtility(const Utility& u, const std::string& site, const std::string& downloadDir, const ui::Ask& ask,
                     int idleLimitMs, int totalLimitMs) {
    const QUrl base(QString::fromStdString(trimmed(site)));
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty()) {
        ask("The download site \"" + site + "\" set as download_site in " + shell::kSettingsFileName +
                " is not an https address, so nothing was downloaded.",
            ui::style::Stop);
        return false;
    }
    QString address = base.toString();
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
    const QUrl url(address + QString::fromLatin1(u.path));
    const net::Reply reply = net::get(url, idleLimitMs, totalLimitMs);
    if (!reply.ok) {
        // named as the site has it: the file it would have been saved as may end otherwise
        const std::string fetched = fs::path(u.path).filename().string();
        ask("The download of " + fetched + " from " + url.toString().toStdString() + " failed: " + reply.error +
                ". No file was written.",
            ui::style::Stop);
        return false;
    }
    std::error_code ec;
    // The error code is not looked at: a folder that could not be made shows itself when the file
    // in it fails to open.
    fs::create_directories(downloadDir, ec);
    const QString target = QString::fromStdString(paths::join({downloadDir, u.file}));
    QSaveFile out(target);
    // write() returns the number of bytes taken, so a body cut short counts as a failure and the
    // commit is skipped, which leaves an earlier copy of the file as it was.
    bool written = out.open(QIODevice::WriteOnly) && out.write(reply.body) == reply.body.size();
    written = written && out.commit();
    if (!written) {
        out.cancelWriting();
        ask(std::string("The downloaded ") + u.file + " could not be written in " + native(downloadDir) + ": " +
                out.errorString().toStdString() + ".",
            ui::style::Stop);
        return false;
    }
    ask(downloadedMessage(downloadDir), ui::style::Information);
    // The file is saved by now, so a folder that cannot be shown brings a second message but still
    // returns true.
    if (!launch::launcher().openFolder(downloadDir))
        ask("No file browser could be started to show the folder " + native(downloadDir) + ".", ui::style::Exclamation);
    return true;
}

}  // namespace tav::portal
