// The duplicate deductee-code check and its report `dupdetail`.
#include "company/dupcheck.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>

#include "company_fixture.h"
#include "fixtures/qtapp.h"

using namespace tav;
using namespace tav::company;
using dbf::OpenMode;
using dbf::Table;

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. Registration happens
// while the globals are initialised, which puts the environment's setup ahead of the first test.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Rows that leave out the fifth value fall in 2026-27, so only a case about another year has to
// name one.
struct Master {
    const char* code;
    const char* name;
    const char* pan;
    const char* section;
    const char* year = "2026-27";
};

class DupCheck : public test::CompanyFixture {
protected:
    // The base fixture goes first because root and the company folder come from it. The layouts
    // folder must exist before the copy, since copy_file creates no parent folders and fails if
    // the target is already there.
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("ABC12", "ABC TRADERS");
        shell::globals().xcname = "ABC TRADERS";
        std::filesystem::create_directories(root + "layouts");
        std::filesystem::copy_file(std::string(TAV_SOURCE_DIR) + "/data/layouts/dupdetail.json",
                                   root + "layouts/dupdetail.json");
        // The lambda holds this fixture's address, so it must not stay installed after the test;
        // TearDown replaces it with an empty one.
        setDupReportViewer([this] { ++shownReports; });
    }
    void TearDown() override {
        setDupReportViewer({});
        CompanyFixture::TearDown();
    }

    // Builds ot_mast anew from the rows, in the order given. The loop over cases calls this
    // repeatedly and relies on no row of the previous case being left. The town is made from the
    // name, so Beta gets "Town of Beta", which lets a test find a row's address in the report.
    void masters(const std::vector<Master>& rows) {
        const std::string path = companyDir() + "ot_mast";
        Table::create(path, schema::table("ot_mast", schema::Folder::Company).fields);
        Table t = Table::open(path, OpenMode::Exclusive);
        for (const Master& m : rows)
            t.append({{"ccode", "ABC12"}, {"year", m.year}, {"ocode", m.code}, {"name", m.name}, {"panno", m.pan},
                      {"section", m.section}, {"add5", std::string("Town of ") + m.name}});
    }
    // Names come back in the order rows() yields them, so comparing the result checks the order of
    // the table as well as its content.
    std::vector<std::string> namesIn(const std::string& table) {
        std::vector<std::string> out;
        Table t = Table::open(companyDir() + table);
        for (uint32_t r : t.rows()) out.push_back(t.record(r).text("name"));
        return out;
    }

    int shownReports = 0;
};

TEST_F(DupCheck, RepeatedCodesAreReportedOncePerPanAndSection) {
    struct Case {
        const char* what;
        std::vector<Master> rows;
        std::vector<std::string> reported;   // names of the rows of `temp`, in order
    };
    // Two cases pin down less obvious rules. With D1 and D2 each repeated under one PAN and
    // section, four rows shrink to Alpha alone, so the reduction runs across codes. In "codes
    // first seen in name order" D2 precedes D1 because its Alpha is the first name, and each
    // code's rows stay together: Alpha, Delta, Beta, Gamma, which is neither code order nor plain
    // name order.
    const Case cases[] = {
        {"same PAN and section", {{"D1", "Beta", "AAAPB1111C", "194C"}, {"D1", "Alpha", "AAAPB1111C", "194C"}}, {"Alpha"}},
        {"same PAN, two sections",
         {{"D1", "Beta", "AAAPB1111C", "194C"}, {"D1", "Alpha", "AAAPB1111C", "194J"}},
         {"Alpha", "Beta"}},
        {"two PANs", {{"D1", "Alpha", "AAAPB1111C", "194C"}, {"D1", "Beta", "AAAPB2222C", "194C"}}, {"Alpha", "Beta"}},
        {"the second without PAN", {{"D1", "Alpha", "AAAPB1111C", "194C"}, {"D1", "Beta", "PANNOTAVBL", "194J"}}, {}},
        {"repeated in another year",
         {{"D1", "Alpha", "AAAPB1111C", "194C"}, {"D1", "Beta", "AAAPB2222C", "194C", "2025-26"}},
         {}},
        {"two codes, one PAN and section",
         {{"D2", "Delta", "AAAPX9999C", "194C"},
          {"D1", "Alpha", "AAAPX9999C", "194C"},
          {"D2", "Gamma", "AAAPX9999C", "194C"},
          {"D1", "Beta", "AAAPX9999C", "194C"},
          {"D3", "Omega", "AAAPY8888C", "194C"}},
         {"Alpha"}},
        {"codes first seen in name order",
         {{"D2", "Alpha", "AAAPB1111C", "194C"},
          {"D1", "Beta", "AAAPB2222C", "194C"},
          {"D2", "Delta", "AAAPB3333C", "194C"},
          {"D1", "Gamma", "AAAPB4444C", "194C"}},
         {"Alpha", "Delta", "Beta", "Gamma"}},
        {"no repeated code", {{"D1", "Alpha", "AAAPB1111C", "194C"}, {"D2", "Beta", "AAAPB1111C", "194C"}}, {}},
    };
    for (const Case& c : cases) {
        masters(c.rows);
        // All cases share one fixture object, so the count has to restart or a later case would
        // see the reports of earlier ones.
        shownReports = 0;
        ui::ScriptedMessageBoxes shown{ui::answer::Ok};
        const bool found = duplicateCheck(ui::boxes());
        EXPECT_EQ(found, !c.reported.empty()) << c.what;
        EXPECT_EQ(namesIn("temp"), c.reported) << c.what;
        if (c.reported.empty()) {
            EXPECT_TRUE(shown.records().empty()) << c.what;
            EXPECT_EQ(shownReports, 0) << c.what;
        } else {
            // Fatal on purpose: the next lines read records()[0], which does not exist if no box
            // was shown. A failure here also ends the remaining cases.
            ASSERT_EQ(shown.records().size(), 1u) << c.what;
            EXPECT_EQ(shown.records()[0].text, kDuplicateMessage);
            EXPECT_EQ(shown.records()[0].flags, 64);
            EXPECT_EQ(shownReports, 1) << c.what;
        }
    }
}

// Of the three masters only Beta reaches temp1: Alpha carries PANNOTAVBL and Gamma belongs to
// 2025-26. With one row left for D1 there is no duplicate, and temp stays empty.
TEST_F(DupCheck, ScratchTablesAreRewrittenAndTheMastersLeftAlone) {
    masters({{"D1", "Beta", "AAAPB1111C", "194C"}, {"D1", "Alpha", "PANNOTAVBL", "194C"},
             {"D2", "Gamma", "AAAPB3333C", "194J", "2025-26"}});
    // Taken after masters() has written the table, so a later change of the time can only come
    // from the check itself.
    const auto before = std::filesystem::last_write_time(companyDir() + "ot_mast.dbf");
    EXPECT_FALSE(duplicateCheck(ui::boxes()));
    EXPECT_EQ(namesIn("temp1"), std::vector<std::string>{"Beta"});
    EXPECT_TRUE(namesIn("temp").empty());
    EXPECT_EQ(test::tagNamesOf(companyDir() + "temp"), std::set<std::string>{"PAN"});
    EXPECT_EQ(std::filesystem::last_write_time(companyDir() + "ot_mast.dbf"), before);
    EXPECT_EQ(Table::open(companyDir() + "ot_mast").recCount(), 3u);
}

TEST_F(DupCheck, ACompanyWithoutMastersIsNoDuplicate) {
    // remove() does not fail on a missing file, so the test holds whether or not the fixture
    // created the table.
    std::filesystem::remove(companyDir() + "ot_mast.dbf");
    ui::ScriptedMessageBoxes shown;
    EXPECT_FALSE(duplicateCheck(ui::boxes()));
    EXPECT_TRUE(shown.records().empty());
}

// renderDupDetail gets no rows as an argument; findDuplicateCodes must run first to fill temp. D7
// under two PANs gives two rows.
TEST_F(DupCheck, TheReportListsTheRowsOfTemp) {
    masters({{"D7", "Ramesh Transport", "AAAPR1111C", "194C"}, {"D7", "Ramesh Tpt Co", "AAAPR2222C", "194C"}});
    ASSERT_EQ(findDuplicateCodes().size(), 2u);

    report::TextDump dump;
    const report::Rendered r = renderDupDetail(&dump);
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(r.pages, 1);
    // The single quotes are part of the searched text, so a value has to appear whole in the dump
    // and not merely as a piece of a longer one.
    for (const char* text : {"'ABC TRADERS (ABC12)'", "'Assessment Year 2026-27'", "'Ramesh Transport'",
                             "'Ramesh Tpt Co'", "'AAAPR1111C'", "'AAAPR2222C'", "'D7'", "'194C'",
                             "'Town of Ramesh Transport'", "'Rows: 2'"})
        EXPECT_NE(dump.text.find(text), std::string::npos) << text << "\n" << dump.text;

    // This part comes last because GTEST_SKIP returns from the test; the checks on the dump have
    // already run on a machine without the tool.
    const std::string pdftotext = "/usr/bin/pdftotext";
    if (!std::filesystem::exists(pdftotext)) GTEST_SKIP() << "poppler-utils is not installed: PDF text not checked";
    const std::string pdf = root + "dupdetail.pdf";
    renderDupDetail(report::PdfFile{pdf});
    QProcess p;
    // The final "-" sends the text to standard output, where the test reads it, and -layout keeps
    // the words of a line in their printed arrangement.
    p.start(QString::fromStdString(pdftotext), {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const std::string text = p.readAllStandardOutput().toStdString();
    for (const char* t : {"Ramesh Transport", "Ramesh Tpt Co", "AAAPR2222C", "Assessment Year 2026-27"})
        EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

}  // namespace
