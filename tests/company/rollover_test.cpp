// The roll-over on a data folder that already holds work of 2026-27: nothing of it
// is lost, what was missing is added, each year gets its own last date, and the
// backup questions decide whether it runs at all.
#include "company/rollover.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "company/backup.h"
#include "company/rollover_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/archive/archive.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/startup.h"
#include "shell/templates.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::company;
using dbf::Date;
using dbf::Table;
using schema::Folder;
namespace answer = ui::answer;

namespace tav::dbf {
void PrintTo(const Date& d, std::ostream* os) { *os << (d.isEmpty() ? "(empty)" : d.dmy()); }
}  // namespace tav::dbf

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << "x";
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// The live rows of a table, keyed by code and year.
std::map<std::pair<std::string, std::string>, uint32_t> rowsByKey(Table& t, const char* codeField) {
    std::map<std::pair<std::string, std::string>, uint32_t> out;
    for (uint32_t r : t.rows()) {
        auto k = std::pair{trimmed(t.record(r).text(codeField)), trimmed(t.record(r).text("year"))};
        EXPECT_FALSE(out.count(k)) << "two rows of " << k.first << " " << k.second << " in " << t.path();
        out[k] = r;
    }
    return out;
}

class Rollover : public ::testing::Test {
protected:
    void SetUp() override {
        app = fs::path(tmp.path()) / "app";
        backups = fs::path(tmp.path()) / "backups";
        fs::create_directories(app);
        paths::setAppDir(app.string());
        shell::resetGlobals();
        shell::clearOpeners();
        shell::clearQuitRequest();
        shell::globals().xwdir = app.string() + "/";
        shell::prepareAppFolder();
        clock::setFixedDate(Date(2025, 6, 10));
        saveBackupFolder(backups.string());
        makeData();
    }
    void TearDown() override {
        clock::setFixed(std::nullopt);
        shell::clearOpeners();
        shell::clearQuitRequest();
        paths::setAppDir({});
    }

    std::string at(std::initializer_list<const char*> parts) const {
        fs::path p = app;
        for (const char* part : parts) p /= part;
        return p.string();
    }

    void makeTable(const char* name, Folder folder, const std::string& path) {
        schema::createTable(schema::table(name, folder), path, true);
    }

    void makeData() {
        {
            Table c = Table::open(at({"company"}));
            c.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"cname", "ALPHA"}, {"l_date", Date(2025, 3, 31)},
                      {"P24Q1", "R2526"}, {"tan_no", "ABCD12345E"}});
            // work already done in the new year
            c.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"cname", "ALPHA RENAMED"},
                      {"l_date", Date(2026, 3, 31)}, {"P24Q1", "RCPT2627"}});
            c.append({{"ccode", "CD456"}, {"year", "2025-26"}, {"cname", "BETA"}, {"P26Q2", "R2"}});
            Table c2 = Table::open(at({"company2"}));
            c2.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"c1", "from 2025-26"}, {"l1", true}});
            c2.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"c1", "kept"}});
            c2.append({{"ccode", "CD456"}, {"year", "2025-26"}, {"c1", "beta"}});
        }
        for (const char* code : {"AB123", "CD456"}) {
            fs::create_directories(app / code);
            makeTable("ot_mast", Folder::Company, at({code, "ot_mast"}));
            makeTable("192", Folder::Company, at({code, "192"}));
        }
        {
            Table m = Table::open(at({"AB123", "ot_mast"}));
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", " d001"}, {"name", "RAM KUMAR"},
                      {"section", "194C"}, {"tds_r_at", 1}});
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", "D002"}, {"name", "LOW RATE"},
                      {"section", "194J"}, {"tds_r_at", 2}, {"cert_no", "CERT1"}});
            m.append({{"ccode", "AB123"}, {"year", "2025-26"}, {"ocode", "D003"}, {"name", "OLD NAME"},
                      {"section", "194C"}, {"tds_r_at", 1}});
            m.append({{"ccode", "AB123"}, {"year", "2026-27"}, {"ocode", "D003"}, {"name", "Entered In 2026"},
                      {"section", "194C"}, {"tds_r_at", 1}, {"trate", Decimal(2)}});
            Table s = Table::open(at({"AB123", "192"}));
            s.append({{"ccode", "AB123"}, {"year", "2025-26"}});
            Table s2 = Table::open(at({"CD456", "192"}));
            s2.append({{"ccode", "CD456"}, {"year", "2026-27"}, {"t_ded1", 500}});
        }
        shell::globals().xccode = "AB123";
        ASSERT_TRUE(shell::setidir());
        shell::globals().xccode.clear();
        {
            Table a = Table::open(at({"AB123", "zarel", "assessee"}));
            a.append({{"year", "2025-26"}, {"code", "E0001"}, {"name", "ravi"}, {"taxon", 1}, {"panno", "ABCDE1234F"}});
            a.append({{"year", "2025-26"}, {"code", "E0002"}, {"name", "LEFT EARLY"}, {"taxon", 1}});
            a.append({{"year", "2025-26"}, {"code", "E0003"}, {"name", "LEAVES IN 2025"}, {"taxon", 1}});
            a.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "RAVI"}, {"taxon", 1}, {"t_salary", 900000}});
            Table e = Table::open(at({"AB123", "zarel", "empmast"}));
            e.append({{"year", "2025-26"}, {"code", "E0001"}, {"name", "ravi"}, {"date_join", Date(2020, 4, 1)},
                      {"tax1", 700}, {"t_ded1", 700}});
            e.append({{"year", "2025-26"}, {"code", "E0002"}, {"name", "LEFT EARLY"}, {"date_leave", Date(2024, 6, 15)}});
            e.append({{"year", "2025-26"}, {"code", "E0003"}, {"name", "LEAVES IN 2025"},
                      {"date_leave", Date(2025, 10, 10)}, {"tax2", 300}});
            e.append({{"year", "2026-27"}, {"code", "E0001"}, {"name", "RAVI"}, {"tax1", 1000}, {"t_ded1", 1000},
                      {"adj1", 1000}});
            Table s = Table::open(at({"AB123", "zarel", "ass2"}));
            s.append({{"year", "2025-26"}, {"code", "E0001"}, {"email", "ravi@example.in"}});
            s.append({{"year", "2025-26"}, {"code", "E0002"}});
            s.append({{"year", "2025-26"}, {"code", "E0003"}});
        }
        // the program's leftovers, and files that are the user's
        for (const char* f : {"pexo21.zip", "upg2526.exe", "PEXO17.EXE", "mydata.zip", "old.bak"}) touch(app / f);
        touch(app / "download" / "pexo18.exe");
        touch(app / "sub" / "x.zip");
    }

    tav::test::TempDir tmp;
    fs::path app, backups;
};

}  // namespace

TEST_F(Rollover, CarriesForwardWithoutLosingTheNewYearsWork) {
    ui::ScriptedMessageBoxes boxes{answer::No, answer::Ok, answer::Ok, answer::Ok};
    const RolloverReport rep = runRollover(ui::boxes());
    EXPECT_EQ(rep.outcome, RolloverOutcome::Done);
    EXPECT_TRUE(rep.faults.empty()) << rep.faults.front();
    EXPECT_EQ(boxes.texts().last(), "Software Upgraded");
    EXPECT_TRUE(boxes.notes().isEmpty()) << boxes.notes().join("|").toStdString();

    // the archive was written before anything changed, and its day recorded
    EXPECT_TRUE(rep.backupWritten);
    auto entries = archive::list((backups / "u20250610.zip").string());
    ASSERT_TRUE(entries);
    EXPECT_EQ(Table::open(at({"backdt"})).record(1).date("date"), Date(2025, 6, 10));
    EXPECT_EQ(shell::globals().xyear, "2026-27");

    // company: the 2026-27 row of AB123 untouched, the missing years added
    {
        Table c = Table::open(at({"company"}));
        auto rows = rowsByKey(c, "ccode");
        EXPECT_EQ(rows.size(), 8u);
        auto kept = c.record(rows.at({"AB123", "2026-27"}));
        EXPECT_EQ(kept.text("cname"), "ALPHA RENAMED");
        EXPECT_EQ(kept.text("P24Q1"), "RCPT2627");
        const struct {
            const char* code;
            const char* year;
            Date lastDate;
        } added[] = {{"AB123", "2027-28", Date(2027, 3, 31)}, {"AB123", "2028-29", Date(2028, 3, 31)},
                     {"CD456", "2026-27", Date(2026, 3, 31)}, {"CD456", "2027-28", Date(2027, 3, 31)},
                     {"CD456", "2028-29", Date(2028, 3, 31)}};
        for (const auto& a : added) {
            ASSERT_TRUE(rows.count({a.code, a.year})) << a.code << " " << a.year;
            auto r = c.record(rows.at({a.code, a.year}));
            EXPECT_EQ(r.date("l_date"), a.lastDate) << a.code << " " << a.year;
            EXPECT_EQ(r.text("P24Q1"), "") << a.year;
            EXPECT_EQ(r.text("P26Q2"), "") << a.year;
        }
        EXPECT_EQ(c.record(rows.at({"AB123", "2027-28"})).text("tan_no"), "ABCD12345E");
        EXPECT_EQ(c.record(rows.at({"AB123", "2025-26"})).text("P24Q1"), "R2526");
        EXPECT_EQ(rep.companyRowsAdded, 5);
    }
    {
        Table c2 = Table::open(at({"company2"}));
        auto rows = rowsByKey(c2, "ccode");
        EXPECT_EQ(rows.size(), 8u);
        EXPECT_EQ(c2.record(rows.at({"AB123", "2026-27"})).text("c1"), "kept");
        EXPECT_EQ(c2.record(rows.at({"AB123", "2028-29"})).text("c1"), "from 2025-26");
        EXPECT_TRUE(c2.record(rows.at({"AB123", "2028-29"})).get("l1").boolean());
    }

    // deductee masters: full rate only; the 2026-27 master of D003 stays as entered
    {
        Table m = Table::open(at({"AB123", "ot_mast"}));
        auto rows = rowsByKey(m, "ocode");
        ASSERT_TRUE(rows.count({"D001", "2026-27"}));
        EXPECT_EQ(m.record(rows.at({"D001", "2026-27"})).text("name"), "Ram Kumar");
        EXPECT_FALSE(rows.count({"D002", "2026-27"}));
        EXPECT_EQ(m.record(rows.at({"D003", "2026-27"})).text("name"), "Entered In 2026");
        EXPECT_EQ(m.record(rows.at({"D003", "2026-27"})).number("trate"), Decimal(2));
        EXPECT_FALSE(rows.count({"D001", "2027-28"}));
        EXPECT_TRUE(Table::exists(at({"AB123", "tuot_mast"})));
    }

    // salary dates: a row for AB123; CD456's own 2026-27 row kept, none added
    {
        Table s = Table::open(at({"AB123", "192"}));
        auto rows = rowsByKey(s, "ccode");
        ASSERT_TRUE(rows.count({"AB123", "2026-27"}));
        auto r = s.record(rows.at({"AB123", "2026-27"}));
        EXPECT_EQ(r.date("d_date1"), Date(2025, 4, 30));
        EXPECT_EQ(r.date("d_date11"), Date(2026, 2, 28));
        EXPECT_EQ(r.date("d_date12"), Date(2026, 3, 31));
        EXPECT_EQ(r.date("due1"), Date(2025, 5, 7));
        EXPECT_EQ(r.date("due11"), Date(2026, 3, 7));
        EXPECT_EQ(r.date("due12"), Date(2026, 4, 30));
        EXPECT_FALSE(rows.count({"AB123", "2027-28"}));
        Table s2 = Table::open(at({"CD456", "192"}));
        ASSERT_EQ(s2.liveCount(), 1u);
        EXPECT_EQ(s2.record(1).number("t_ded1"), Decimal(500));
    }

    // employees: the 2026-27 row of E0001 keeps its salary and tax; who left before
    // a year began is not in it
    {
        Table a = Table::open(at({"AB123", "zarel", "assessee"}));
        auto rows = rowsByKey(a, "code");
        EXPECT_EQ(a.record(rows.at({"E0001", "2026-27"})).number("t_salary"), Decimal(900000));
        EXPECT_EQ(a.record(rows.at({"E0001", "2026-27"})).number("taxon"), Decimal(1));
        auto next = a.record(rows.at({"E0001", "2027-28"}));
        EXPECT_EQ(next.number("taxon"), Decimal(2));
        EXPECT_EQ(next.text("name"), "RAVI");
        EXPECT_EQ(next.text("panno"), "ABCDE1234F");
        EXPECT_FALSE(rows.count({"E0002", "2026-27"}));
        EXPECT_FALSE(rows.count({"E0002", "2027-28"}));
        EXPECT_TRUE(rows.count({"E0003", "2026-27"}));
        EXPECT_FALSE(rows.count({"E0003", "2027-28"}));

        Table e = Table::open(at({"AB123", "zarel", "empmast"}));
        auto erows = rowsByKey(e, "code");
        auto kept = e.record(erows.at({"E0001", "2026-27"}));
        EXPECT_EQ(kept.number("tax1"), Decimal(1000));
        EXPECT_EQ(kept.number("adj1"), Decimal(1000));
        auto carried = e.record(erows.at({"E0001", "2027-28"}));
        EXPECT_EQ(carried.number("tax1"), Decimal(0));
        EXPECT_EQ(carried.date("date_join"), Date(2020, 4, 1));
        auto leaving = e.record(erows.at({"E0003", "2026-27"}));
        EXPECT_EQ(leaving.number("tax2"), Decimal(0));
        EXPECT_TRUE(leaving.date("date_leave").isEmpty());   // the new year starts in service
        EXPECT_TRUE(carried.date("date_leave").isEmpty());
        EXPECT_FALSE(erows.count({"E0002", "2026-27"}));

        Table s = Table::open(at({"AB123", "zarel", "ass2"}));
        auto srows = rowsByKey(s, "code");
        EXPECT_EQ(s.record(srows.at({"E0001", "2026-27"})).text("email"), "ravi@example.in");
        EXPECT_TRUE(srows.count({"E0003", "2026-27"}));
        EXPECT_FALSE(srows.count({"E0002", "2026-27"}));
        EXPECT_FALSE(srows.count({"E0001", "2027-28"}));
    }

    // only the program's leftovers went
    for (const char* gone : {"pexo21.zip", "upg2526.exe", "PEXO17.EXE"}) EXPECT_FALSE(fs::exists(app / gone)) << gone;
    EXPECT_FALSE(fs::exists(app / "download" / "pexo18.exe"));
    for (const char* kept : {"mydata.zip", "old.bak"}) EXPECT_TRUE(fs::exists(app / kept)) << kept;
    EXPECT_TRUE(fs::exists(app / "sub" / "x.zip"));

    // once rolled over it is no longer due, and a second run adds nothing
    EXPECT_FALSE(shell::packCompanyAndTestRollover(at({"company"})));
    ui::ScriptedMessageBoxes again{answer::No, answer::Ok, answer::Ok, answer::Ok};
    const RolloverReport second = runRollover(ui::boxes());
    EXPECT_EQ(second.companyRowsAdded + second.company2RowsAdded, 0);
    for (const CompanyCarry& c : second.companies)
        EXPECT_EQ(c.masters + c.assessee + c.empmast + c.ass2 + int(c.salaryDates), 0) << c.code;
}

TEST_F(Rollover, TheBackupQuestionsDecideWhetherItRuns) {
    auto companyRows = [&] { return Table::open(at({"company"})).liveCount(); };

    // Yes, then No to the confirmation: the program ends with nothing rolled over
    {
        ui::ScriptedMessageBoxes boxes{answer::Yes, answer::No};
        EXPECT_EQ(runRollover(ui::boxes()).outcome, RolloverOutcome::Refused);
        EXPECT_TRUE(shell::quitRequested());
        EXPECT_EQ(boxes.texts()[0], "Have you taken full \"Tavrolenix\" folder backup ?");
        EXPECT_EQ(boxes.texts()[1], "You are confirming that you have taken backup of your \"Tavrolenix Folder\", "
                                    "Data lost reposibility is total Yours,Continue ");
        EXPECT_EQ(boxes.records()[1].flags, 4 + 32);
    }
    EXPECT_EQ(companyRows(), 3u);
    EXPECT_TRUE(fs::exists(app / "pexo21.zip"));
    // the copies of that step were made
    EXPECT_EQ(Table::open(at({"kcom"})).liveCount(), 3u);
    EXPECT_TRUE(fs::exists(backups / "upgtds" / "company.dbf"));
    EXPECT_TRUE(fs::exists(backups / "upgtds" / "company2.dbf"));
    shell::clearQuitRequest();

    // No, and no backup can be written: it does not go on
    saveBackupFolder((app / "pexo21.zip" / "BACKTDS").string());
    {
        ui::ScriptedMessageBoxes boxes{answer::No, answer::Ok, answer::Ok, answer::Ok};
        EXPECT_EQ(runRollover(ui::boxes()).outcome, RolloverOutcome::NoBackup);
        EXPECT_TRUE(shell::quitRequested());
        EXPECT_TRUE(boxes.texts().join("\n").contains("No backup could be written."));
    }
    EXPECT_EQ(companyRows(), 3u);
    EXPECT_TRUE(Table::open(at({"backdt"})).rows().empty());
    shell::clearQuitRequest();

    // Yes twice: it runs, in its window; no backup of its own, so no date recorded
    saveBackupFolder(backups.string());
    // every question is asked with the window saying that an answer is awaited
    struct Watching : ui::ScriptedMessageBoxes {
        using ScriptedMessageBoxes::ScriptedMessageBoxes;
        UpgradeWindow* window = nullptr;
        QStringList boxTexts;
        int show(const ui::MessageRecord& box) override {
            boxTexts << window->progressBox()->text();
            return ScriptedMessageBoxes::show(box);
        }
    };
    Watching boxes{answer::Yes, answer::Yes, answer::Ok, answer::Ok};
    UpgradeWindow window;
    boxes.window = &window;
    QStringList titles;
    QObject::connect(&window, &QWidget::windowTitleChanged, [&](const QString& t) { titles << t; });
    const RolloverReport rep = window.run();
    EXPECT_EQ(rep.outcome, RolloverOutcome::Done);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(boxes.texts()[2], "Upgrade will start ");
    EXPECT_TRUE(titles.contains("Upgrading Software for AY 2026-27 for Company Code AB123")) << titles.join("|").toStdString();
    EXPECT_EQ(companyRows(), 8u);
    EXPECT_TRUE(Table::open(at({"backdt"})).rows().empty());
    EXPECT_FALSE(fs::exists(backups / "u20250610.zip"));
    ASSERT_GE(boxes.boxTexts.size(), 3);
    for (const QString& t : boxes.boxTexts) EXPECT_EQ(t, "Waiting for your answer");
    EXPECT_EQ(window.howFar()->text(), "2 of 2 companies");
    EXPECT_EQ(window.bar()->value(), window.bar()->maximum());
}
