// The roll-over on a data folder that already holds work of 2026-27: nothing of it
// is lost, what was missing is added, each year gets its own last date, and the
// backup questions decide whether it runs at all.
#include "company/rollover_fixture.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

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
