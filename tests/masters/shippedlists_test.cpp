#include "masters/shippedlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "fixtures/fixtures.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "schema/company_lists.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_format.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::masters;

namespace {

const std::string kLists = std::string(TAV_SOURCE_DIR) + "/data/lists";

std::vector<std::string> years() {
    std::vector<std::string> out;
    for (int y = 2010; y <= 2026; ++y) out.push_back(std::to_string(y) + "-" + std::to_string(y + 1).substr(2));
    return out;
}

class ShippedLists : public ::testing::Test {
protected:
    void SetUp() override {
        report = makeShippedLists(tmp.path(), kLists);
        shell::resetGlobals();
        shell::globals().xwdir = tmp.path() + "/";
    }
    void TearDown() override { shell::resetGlobals(); }
    dbf::Table open(const std::string& name) const { return dbf::Table::open(paths::join({tmp.path(), name})); }

    test::TempDir tmp;
    ShippedListsReport report;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST_F(ShippedLists, AllListsAreMadeFromTheDataFolder) {
    for (const std::string& f : report.faults) ADD_FAILURE() << f;
    const std::set<std::string> made(report.made.begin(), report.made.end());
    EXPECT_EQ(made, (std::set<std::string>{"section", "trate", "TTRATE", "state", "country", "nature"}));
}

TEST_F(ShippedLists, SectionsAreTheSectionTablesWithTheirLookups) {
    const std::vector<SectionEntry> sections = sectionList(tmp.path());
    std::vector<std::string> codes = shippedSectionCodes(tmp.path());
    std::vector<std::string> tables = schema::sectionTables();
    std::sort(codes.begin(), codes.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(codes, tables);
    for (const SectionEntry& s : sections) {
        EXPECT_EQ(s.code.size(), 4u);
        EXPECT_FALSE(s.desc.empty()) << s.code;
    }
    // the picker's codes keep their blank, as xsec holds them
    EXPECT_TRUE(std::any_of(sections.begin(), sections.end(), [](const SectionEntry& s) { return s.code == "195 "; }));
    // the code lookups read the shipped tag and the description with its code
    EXPECT_EQ(shell::nsconv("194I").substr(0, 4), "Rent");
    EXPECT_EQ(shell::sdconv("Rent"), "194I");
    EXPECT_EQ(shell::sdconv("Dividends"), "194 ");
    EXPECT_TRUE(open("section").hasTag("sec"));
}

// Every year the masters offer has categories for every resident section that existed
// in it, and none before the section came in.
TEST_F(ShippedLists, RatesCoverEveryYearAndSection) {
    struct Since {
        const char* section;
        const char* firstYear;
    };
    const Since sections[] = {{"193 ", "2010-11"}, {"194 ", "2010-11"}, {"194A", "2010-11"}, {"194B", "2010-11"},
                              {"194C", "2010-11"}, {"194D", "2010-11"}, {"194H", "2010-11"}, {"194I", "2010-11"},
                              {"194J", "2010-11"}, {"4LBA", "2015-16"}, {"4LBB", "2016-17"}, {"94IC", "2018-19"},
                              {"194Q", "2022-23"}, {"194R", "2023-24"}, {"194S", "2023-24"}, {"194T", "2026-27"}};
    for (const std::string& y : years())
        for (const Since& s : sections)
            for (int status : {1, 2}) {
                const std::vector<Category> c = categories(tmp.path(), y, s.section, status);
                EXPECT_EQ(!c.empty(), y >= s.firstYear) << y << " " << s.section << " status " << status;
                for (size_t i = 0; i < c.size(); ++i) {
                    EXPECT_EQ(c[i].sno, int(i + 1)) << y << " " << s.section;
                    EXPECT_TRUE(c[i].surcharge.isZero() && c[i].cess.isZero()) << y << " " << s.section;
                    EXPECT_EQ(c[i].total, c[i].trate) << y << " " << s.section;
                }
            }
    EXPECT_TRUE(categories(tmp.path(), "2026-27", "195 ", 1).empty());
}

TEST_F(ShippedLists, RatesOfTheYears) {
    struct Case {
        const char* year;
        const char* section;
        int status, sno;
        const char* rate;
    };
    const Case cases[] = {
        {"2010-11", "194C", 1, 1, "2"},   {"2010-11", "194C", 1, 2, "1"},   {"2011-12", "194C", 1, 1, "1"},
        {"2011-12", "194C", 1, 4, "2"},   {"2026-27", "194C", 2, 3, "2"},   {"2010-11", "194I", 1, 1, "15"},
        {"2010-11", "194I", 1, 3, "20"},  {"2010-11", "194I", 2, 2, "10"},  {"2012-13", "194I", 1, 4, "2"},
        {"2017-18", "194H", 1, 1, "10"},  {"2018-19", "194H", 2, 1, "5"},   {"2025-26", "194H", 1, 1, "5"},
        {"2026-27", "194H", 1, 1, "2"},   {"2017-18", "194D", 1, 1, "10"},  {"2018-19", "194D", 1, 1, "5"},
        {"2026-27", "194D", 1, 1, "2"},   {"2026-27", "194D", 2, 1, "10"},  {"2020-21", "194J", 1, 2, "10"},
        {"2021-22", "194J", 1, 2, "2"},   {"2018-19", "194J", 2, 5, "2"},   {"2022-23", "194Q", 1, 1, "0.1"},
        {"2023-24", "194R", 2, 1, "10"},  {"2023-24", "194S", 1, 1, "1"},   {"2026-27", "194T", 1, 1, "10"},
        {"2015-16", "4LBA", 1, 1, "10"},  {"2024-25", "193 ", 2, 1, "10"},  {"2024-25", "194B", 1, 1, "30"},
        {"2013-14", "194A", 1, 1, "10"},  {"2026-27", "194 ", 2, 1, "10"},
    };
    for (const Case& c : cases) {
        const std::vector<Category> cats = categories(tmp.path(), c.year, c.section, c.status);
        ASSERT_GE(int(cats.size()), c.sno) << c.year << " " << c.section;
        EXPECT_EQ(cats[size_t(c.sno - 1)].trate, *Decimal::parse(c.rate))
            << c.year << " " << c.section << " " << c.status << "/" << c.sno;
    }
    // categories appear in the year their rule came in, at the end of the list
    EXPECT_EQ(categories(tmp.path(), "2012-13", "194J", 1).size(), 3u);
    EXPECT_EQ(categories(tmp.path(), "2013-14", "194J", 1).size(), 4u);
    EXPECT_EQ(categories(tmp.path(), "2021-22", "194J", 1).size(), 6u);
}

TEST_F(ShippedLists, ExactSectionComparison) {
    EXPECT_TRUE(sameSection("194 ", "194"));
    EXPECT_TRUE(sameSection("194a", "194A"));
    EXPECT_FALSE(sameSection("194 ", "194A"));
    EXPECT_FALSE(sameSection("194", "194C"));
    for (const Category& c : categories(tmp.path(), "2026-27", "194 ", 1)) EXPECT_EQ(c.descript, "Dividends");
}

TEST_F(ShippedLists, WorkingCopyHoldsTheRates) {
    EXPECT_EQ(open("TTRATE").liveCount(), open("trate").liveCount());
    EXPECT_GT(open("trate").liveCount(), 600u);
    EXPECT_TRUE(open("trate").hasTag("ys"));
}

TEST_F(ShippedLists, StatesFollowTheStatementCodes) {
    const std::vector<std::string> names = stateNames(tmp.path());
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names[8], "DELHI");
    EXPECT_EQ(names[35], "OTHERS");
    // the company form's list is the same list
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], schema::states[i].name) << i + 1;
    dbf::Table t = open("state");
    EXPECT_EQ(t.record(t.rows()[35]).text("code"), "99");
    EXPECT_EQ(t.record(t.rows()[8]).text("code"), "09");
}

TEST_F(ShippedLists, NaturesAreEightInTheirOrder) {
    const std::vector<std::string> n = natureList(tmp.path());
    ASSERT_EQ(n.size(), 8u);
    EXPECT_EQ(n[0], "DIVIDEND");
    EXPECT_EQ(n[5], "ROYALTY");
}

TEST_F(ShippedLists, CountriesKeepTheCodeRule) {
    const std::vector<CountryEntry> c = countryList(tmp.path());
    for (size_t p = 1; p <= c.size(); ++p) EXPECT_EQ(c[p - 1].code, p <= 99 ? int(p) : int(p) + 1);
    EXPECT_TRUE(dbf::Table::exists(paths::join({tmp.path(), "country"})));
}

TEST_F(ShippedLists, ListsWithRowsAreKeptAndEmptyOnesFilled) {
    // a list the user's folder already holds stays as it is; an empty one is filled
    test::TempDir other;
    schema::createTable(schema::table("state", schema::Folder::App), paths::join({other.path(), "state"}), true);
    {
        dbf::Table t = dbf::Table::open(paths::join({other.path(), "state"}), dbf::OpenMode::Exclusive);
        t.append({{"name", dbf::Value("ONLY")}, {"code", dbf::Value("01")}});
    }
    schema::createTable(schema::table("nature", schema::Folder::App), paths::join({other.path(), "nature"}), true);
    const ShippedListsReport r = makeShippedLists(other.path(), kLists);
    EXPECT_TRUE(r.faults.empty());
    EXPECT_EQ(stateNames(other.path()), std::vector<std::string>{"ONLY"});
    EXPECT_EQ(natureList(other.path()).size(), 8u);
    EXPECT_EQ(std::count(r.made.begin(), r.made.end(), "state"), 0);
}

TEST_F(ShippedLists, FaultyListsAreReportedAndNotMade) {
    test::TempDir other;
    const std::string lists = paths::join({other.path(), "lists"});
    fs::create_directories(lists);
    for (const char* f : {"section.csv", "trate.csv", "country.csv", "nature.csv"})
        fs::copy_file(kLists + "/" + f, lists + "/" + f);
    // a state at the wrong place would store the wrong code
    write(lists + "/state.csv", "name,code\nANDAMAN AND NICOBAR ISLANDS,01\nASSAM,04\n");
    const ShippedListsReport r = makeShippedLists(other.path(), lists);
    ASSERT_EQ(r.faults.size(), 1u);
    EXPECT_NE(r.faults[0].find("line 3: code must be 02"), std::string::npos) << r.faults[0];
    EXPECT_FALSE(dbf::Table::exists(paths::join({other.path(), "state"})));
    EXPECT_TRUE(dbf::Table::exists(paths::join({other.path(), "trate"})));

    fs::remove(lists + "/state.csv");
    const ShippedListsReport again = makeShippedLists(other.path(), lists);
    ASSERT_EQ(again.faults.size(), 1u);
    EXPECT_NE(again.faults[0].find("is missing"), std::string::npos);
}

TEST(ShippedListChecks, RowsThatBreakARuleAreRefused) {
    struct Case {
        const char* table;
        const char* csv;
        const char* fault;   // a part of the fault; empty: accepted
    };
    const Case cases[] = {
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,1,A,1,0,0,1\n", ""},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,2,A,1,0,0,1\n",
         "category number must be 1"},
        {"trate",
         "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,1,A,1,0,0,1\n"
         "2026-27,194C,2,1,B,2,0,0,2\n2026-27,194C,1,2,C,2,0,0,2\n",
         ""},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-28,194C,1,1,A,1,0,0,1\n",
         "no assessment year"},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194Z,1,1,A,1,0,0,1\n",
         "names no section"},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,3,1,A,1,0,0,1\n",
         "status must be 1 or 2"},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,1,A,1,0,0,2\n",
         "total rate"},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,1,A,x,0,0,1\n",
         "not a number"},
        {"trate", "year,section,no,sno,descript,trate,surcharge,cess,total_rat\n2026-27,194C,1,1,A,100,0,0,100\n",
         "does not fit"},
        {"trate", "year,section,rate\n2026-27,194C,1\n", "unknown field"},
        {"section", "section,desc\n194C,Contractors\n194C,Again\n", "twice"},
        {"section", "section,desc\n192,Salary\n", "names no section table"},
        {"country", "code,name\n1,A\n2,B\n", ""},
        {"country", "code,name\n1,A\n3,B\n", "code must be 2"},
        {"nature", "particular\nA\nB\n", "8 natures"},
        {"state", "name,code\nTOO LONG A NAME FOR THE FIELD OF STATES,01\n", "longer than"},
    };
    for (const Case& c : cases) {
        const std::string fault = checkList(c.table, parseCsv(c.csv));
        if (std::string(c.fault).empty()) EXPECT_EQ(fault, "") << c.csv;
        else EXPECT_NE(fault.find(c.fault), std::string::npos) << c.csv << " gave: " << fault;
    }
}

TEST(ShippedListChecks, CsvValuesCommentsAndQuotes) {
    const CsvRows r = parseCsv(
        "\xEF\xBB\xBF# a comment\r\n"
        "name,code\r\n"
        "\r\n"
        "  PLAIN  ,01\r\n"
        "\"A, B\",\"0\"\"2\"\r\n"
        "# another\n"
        "last,\n");
    ASSERT_EQ(r.header, (std::vector<std::string>{"name", "code"}));
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"PLAIN", "01"}));
    EXPECT_EQ(r.rows[1], (std::vector<std::string>{"A, B", "0\"2"}));
    EXPECT_EQ(r.rows[2], (std::vector<std::string>{"last", ""}));
    EXPECT_EQ(r.lines, (std::vector<int>{4, 5, 7}));
    EXPECT_THROW(parseCsv("name\n\"open\n"), std::runtime_error);
}
