#include "shell/support.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <exception>
#include <optional>

#include "platform/dbf/table.h"
#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/support_form.h"

namespace tav::shell {
namespace {

constexpr int kNoticeLines = 5;
constexpr int kMostContactLines = 9;

std::string appFolder() { return globals().xwdir.empty() ? paths::appDir() : globals().xwdir; }

// A value as text; an unquoted comma makes the settings reader split it, so the
// parts are joined back.
std::optional<std::string> textOf(const QSettings& s, const QString& key) {
    if (!s.contains(key)) return std::nullopt;
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", ")).toStdString();
    return v.toString().toStdString();
}

}  // namespace

SupportSettings defaultSupportSettings() {
    SupportSettings s;
    s.newsPage = "https://www.halvoric.example/news";
    s.homePage = "https://www.halvoric.example/";
    s.taxDiarySite = "https://www.incometaxindia.gov.in";
    s.makerName = "Halvoric";
    s.contactLines = {"Support : support@halvoric.example"};
    s.legalNotice = {
        "Warning : This program is protected by copyright law and international",
        "treaties. Unauthorised reproduction or distribution of this program,",
        "or of any part of it, may result in severe civil and criminal",
        "penalties, and will be prosecuted to the maximum extent possible",
        "under the law.",
    };
    return s;
}

SupportSettings loadSupportSettings(const std::string& appDir) {
    SupportSettings out = defaultSupportSettings();
    const auto file = paths::findExisting(paths::join({appDir, kSettingsFileName}));
    if (!file) return out;
    QSettings s(QString::fromStdString(*file), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("support"));
    auto take = [&](const char* key, std::string& into) {
        if (auto v = textOf(s, QString::fromLatin1(key))) into = *v;
    };
    take("news_page", out.newsPage);
    take("home_page", out.homePage);
    take("tax_diary_site", out.taxDiarySite);
    take("maker_name", out.makerName);
    std::vector<std::string> contacts;
    for (int i = 1; i <= kMostContactLines; ++i)
        if (auto v = textOf(s, QStringLiteral("contact%1").arg(i))) contacts.push_back(*v);
    if (!contacts.empty()) out.contactLines = contacts;
    for (int i = 1; i <= kNoticeLines; ++i)
        if (auto v = textOf(s, QStringLiteral("notice%1").arg(i))) out.legalNotice[size_t(i - 1)] = *v;
    return out;
}

SupportSettings supportSettings() { return loadSupportSettings(appFolder()); }

std::string taxDiaryAddress(const SupportSettings& s) {
    std::string site = s.taxDiarySite;
    while (!site.empty() && (site.back() == '/' || site.back() == ' ')) site.pop_back();
    return site + "/Pages/deadline.aspx?lang=eng";
}

AboutInfo aboutInfo(const std::string& appDir) {
    AboutInfo info;
    try {
        const std::string path = paths::join({appDir, "version"});
        if (dbf::Table::exists(path)) {
            dbf::Table t = dbf::Table::open(path);
            const auto rows = t.rows();
            if (!rows.empty()) {
                const dbf::RecordView r = t.record(rows.front());
                if (t.hasField("version")) info.version = r.number("version").toString(2);
                if (t.hasField("date")) info.releaseDate = r.date("date").dmy();
            }
        }
    } catch (const std::exception&) {
        // an unreadable table leaves the two values empty; the box still opens
    }
    info.softwarePath = QDir::toNativeSeparators(QDir::currentPath()).toStdString();
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    info.machine = (QSysInfo::machineHostName() + QStringLiteral(" / ") + user).toStdString();
    if (auto pic = paths::findExisting(paths::join({appDir, "index.png"}))) info.picture = *pic;
    return info;
}

std::string remoteSupportProgram(const std::string& appDir) {
    return paths::findExisting(paths::join({appDir, "SUPPORT", "anydesk.exe"})).value_or(std::string());
}

bool startRemoteSupport(const ui::Ask& ask) {
    const std::string dir = appFolder();
    const std::string program = remoteSupportProgram(dir);
    if (program.empty()) {
        ask("SUPPORT\\anydesk.exe is not in the application folder " + dir + ", so it cannot be started.",
            ui::style::Exclamation);
        return false;
    }
    if (launch::launcher().start(program, {}, dir)) return true;
    ask("SUPPORT\\anydesk.exe could not be started.", ui::style::Exclamation);
    return false;
}

std::string downloadFolder() { return paths::resolve(paths::join({appFolder(), "download"})); }

void registerSupportOpeners() {
    registerOpener("about", [] { showAbout(); });
    registerOpener("newfeature", [] { openNewsStrip(); });
    registerOpener("supportbar", [] { openSupportBar(); });
    registerOpener("halvweb", [] { openMakerPage(); });
    registerOpener("taxdiary", [] { openTaxDiary(); });
}

}  // namespace tav::shell
