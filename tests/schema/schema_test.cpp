// The schema: every table can be made with its tags and read by another reader, the
// tag keys order as the program relies on, and older layouts are told apart from the
// current one by their field counts and widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "fixtures/fixtures.h"
#include "fixtures/peer.h"
#include "platform/dbf/table.h"
#include "schema/company_lists.h"
#include "schema/layouts.h"
#include "schema/schema.h"

using namespace tav;
using namespace tav::schema;
using dbf::Date;
using dbf::FieldList;
using dbf::Table;

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

std::vector<std::string> names(const FieldList& fields) {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(upper(f.name));
    return out;
}

std::vector<std::string> tagNames(const std::vector<dbf::TagDef>& tags) {
    std::vector<std::string> out;
    for (const auto& t : tags) out.push_back(upper(t.name));
    return out;
}

std::map<std::string, std::pair<int, int>> readByDbfread(const std::string& dir) {
    std::string failure;
    auto seen = tav::test::readByDbfread(dir, &failure);
    if (seen.empty()) ADD_FAILURE() << "dbfread said: " << failure;
    return seen;
}

const char* folderDir(Folder f) {
    switch (f) {
        case Folder::App: return "app";
        case Folder::Company: return "company";
        case Folder::Zarel: return "zarel";
        case Folder::Employee: return "employee";
    }
    return "x";
}

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbf::setVariableResolver([this](std::string_view name) -> std::optional<dbf::Value> {
            if (name == "XYEAR") return dbf::Value(xyear);
            return std::nullopt;
        });
    }
    void TearDown() override { dbf::setVariableResolver({}); }

    std::string make(const TableDef& def, bool withTags = true) {
        std::string path = dir.path() + "/" + def.name;
        createTable(def, path, withTags);
        return path;
    }

    test::TempDir dir;
    std::string xyear = "2026-27";
};

}  // namespace

TEST_F(SchemaTest, LooksTablesUpByNameWithinTheirFolder) {
    EXPECT_EQ(&table("DP_TRANS", Folder::Company), &table("dp_trans", Folder::Company));
    EXPECT_EQ(table("194a", Folder::Company).name, "194A");
    EXPECT_EQ(table("Company", Folder::App).name, "company");
    EXPECT_EQ(find("dp_trans", Folder::App), nullptr);
    EXPECT_EQ(find("assessee", Folder::Employee), nullptr);
    EXPECT_THROW(table("nosuch", Folder::Company), dbf::DbfError);
    // the users' group is part of the registry
    EXPECT_NE(find("users", Folder::App), nullptr);

    std::set<std::pair<int, std::string>> seen;
    for (const TableDef& t : tables()) EXPECT_TRUE(seen.insert({int(t.folder), upper(t.name)}).second) << t.name;
    EXPECT_EQ(tablesIn(Folder::Company).size(), 17u + 12u);
}

TEST_F(SchemaTest, EveryTableIsMadeWithItsTagsAndReadsBackInAnotherReader) {
    std::map<std::string, const TableDef*> made;
    for (Folder folder : {Folder::App, Folder::Company, Folder::Zarel, Folder::Employee}) {
        std::string sub = dir.path() + "/" + folderDir(folder);
        std::filesystem::create_directories(sub);
        for (const TableDef* def : tablesIn(folder)) {
            std::string path = sub + "/" + def->name;
            ASSERT_NO_THROW(createTable(*def, path, true)) << def->name;
            Table t = Table::open(path);
            EXPECT_EQ(names(t.fields()), names(def->fields)) << def->name;
            EXPECT_EQ(tagNames(t.tags()), tagNames(def->tags)) << def->name;
            made[std::string(folderDir(folder)) + "/" + def->name + ".dbf"] = def;
        }
    }
    auto seen = readByDbfread(dir.path());
    for (const auto& [file, def] : made) {
        ASSERT_TRUE(seen.count(file)) << file;
        EXPECT_EQ(seen[file].first, int(def->fields.size())) << file;
    }
}

TEST_F(SchemaTest, SectionTablesShareOneLayoutAndTheirFifteenTags) {
    const TableDef& model = table("193", Folder::Company);
    ASSERT_EQ(model.tags.size(), 15u);
    ASSERT_EQ(sectionTables().size(), 17u);
    for (const std::string& code : sectionTables()) {
        const TableDef& t = table(code, Folder::Company);
        SCOPED_TRACE(code);
        EXPECT_EQ(FieldList(t.fields.begin(), t.fields.begin() + 25), FieldList(model.fields.begin(), model.fields.begin() + 25));
        EXPECT_EQ(upper(t.fields.back().name), "CHQ");
        EXPECT_EQ(t.tags, model.tags);
        if (int before = sectionCountBeforeChq(code)) {
            EXPECT_EQ(int(t.fields.size()), before + 1);
        }
    }
    // the registers count on this
    EXPECT_EQ(table("194A", Folder::Company).fields.size(), 29u);
    EXPECT_EQ(names(table("194S", Folder::Company).fields), names(table("194C", Folder::Company).fields));
    EXPECT_EQ(names(table("194T", Folder::Company).fields), names(table("194C", Folder::Company).fields));
    EXPECT_FALSE(isSectionTable("192"));
    EXPECT_TRUE(isSectionTable("4lba"));
}

TEST_F(SchemaTest, CatalogueTagsOfTheLedgerAndEmployeeTables) {
    struct Case {
        const char* table;
        Folder folder;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"company", Folder::App, {"CNAME", "YEAR", "CCODEY", "CCODE"}},
        {"company2", Folder::App, {"CCODE", "YEAR", "CCODEY"}},
        {"trate", Folder::App, {"YNS", "YS"}},
        {"192", Folder::Company, {"CCODE", "YEAR"}},
        {"dp_trans", Folder::Company, {"CCODE", "YEAR", "DP_DATE", "YEARDNO", "YEARSECT", "YEARDATE", "BANKADD"}},
        {"dep_adj", Folder::Company, {"CCODE", "YEAR", "DDNO", "YEARDDNO", "YEARPDNO", "YEARSECT", "YEARSECP", "BANKADD"}},
        {"sdep_adj", Folder::Company, {"CCODE", "YEAR", "DDNO", "YEARECDM", "YEAREMDP", "BANKADD"}},
        {"ot_mast", Folder::Company, {"CCODE", "YEAR", "OCODE", "NAME", "YEAROCOD", "SECTNAME"}},
        {"empmast", Folder::Zarel, {"CODE", "YEAR", "YEARCODE", "DATE_LEAVE", "NAME", "TYL"}},
        {"ass2", Folder::Zarel, {"CODE"}},
        {"assessee", Folder::Zarel, {"CODE", "YEAR", "YEARCODE", "NAME"}},
        {"ndeposit", Folder::Employee, {"YEAR", "DATE"}},
        {"mperks", Folder::Employee, {"YEAR", "ENO"}},
        {"rentals", Folder::Employee, {}},
        {"nsc", Folder::Employee, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(tagNames(table(c.table, c.folder).tags), c.tags) << c.table;
    for (const char* t : {"tds", "salary", "sal_leav", "basic", "housepro", "othersou", "dividend", "interest", "winnings",
                          "other", "ded_us80", "setoff", "rebate", "lic", "msalary", "o_all", "rel_89", "tds16a"})
        EXPECT_EQ(tagNames(table(t, Folder::Employee).tags).front(), "YEAR") << t;
}

TEST_F(SchemaTest, DateKeysOrderChronologicallyOrByDayAsTheCatalogueSays) {
    std::string dp = make(table("dp_trans", Folder::Company));
    {
        Table t = Table::open(dp, dbf::OpenMode::Exclusive);
        t.append({{"year", "2026-27"}, {"dno", "MAY"}, {"dp_date", Date(2025, 5, 1)}});
        t.append({{"year", "2026-27"}, {"dno", "APR"}, {"dp_date", Date(2025, 4, 2)}});
        auto order = t.ordered("yeardate");
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(t.record(order[0]).text("dno"), "APR");
        EXPECT_EQ(t.keyOf("yeardate", order[0]), "2026-2720250402");
    }
    std::string sec = make(table("194C", Folder::Company));
    {
        Table t = Table::open(sec, dbf::OpenMode::Exclusive);
        t.append({{"year", "2026-27"}, {"dno", "A1"}, {"ocode", "V1"}, {"date", Date(2025, 4, 2)}, {"due_date", Date(2025, 5, 7)}});
        t.append({{"year", "2026-27"}, {"dno", "A2"}, {"ocode", "V1"}, {"date", Date(2025, 5, 1)}, {"due_date", Date(2025, 6, 7)}});
        // day first: 1 May before 2 April
        EXPECT_EQ(t.record(t.ordered("dnodat")[0]).text("dno"), "A2");
        EXPECT_EQ(t.keyOf("dnodat", 1), "02/04/2025A1        ");
        for (const char* tag : {"ocodedat", "yeardue", "date"}) EXPECT_EQ(t.record(t.ordered(tag)[0]).text("dno"), "A1") << tag;
        EXPECT_EQ(t.keyOf("ocodedat", 1), "V1              20250402");
        EXPECT_TRUE(t.seek("yeardno", dbf::Value("2026-27A2")).has_value());
    }
    std::string sd = make(table("sdep_adj", Folder::Company));
    {
        Table t = Table::open(sd, dbf::OpenMode::Exclusive);
        t.append({{"year", "2026-27"}, {"ecode", "E0001"}, {"month", 10}});
        t.append({{"year", "2026-27"}, {"ecode", "E0001"}, {"month", 2}});
        EXPECT_EQ(t.keyOf("yearecdm", 2), "2026-27E0001 2");
        EXPECT_EQ(t.record(t.ordered("yearecdm")[0]).number("month"), Decimal(2));
    }
}

TEST_F(SchemaTest, RateKeysHoldNumbersInTenAndTellSectionsApart) {
    std::string path = make(table("trate", Folder::App));
    Table t = Table::open(path, dbf::OpenMode::Exclusive);
    t.append({{"year", "2026-27"}, {"section", "194A"}, {"no", 1}, {"sno", 1}});
    t.append({{"year", "2026-27"}, {"section", "194"}, {"no", 1}, {"sno", 2}});
    EXPECT_EQ(t.keyOf("ys", 2), "2026-27194          1         2");
    EXPECT_EQ(t.keyOf("yns", 2), "2026-27         1         2");
    EXPECT_EQ(t.seek("ys", dbf::Value("2026-27194          1         2")), std::optional<uint32_t>(2));
    EXPECT_FALSE(t.seek("ys", dbf::Value("2026-27194          1         1")).has_value());
}

TEST_F(SchemaTest, TylHoldsTheOpenYearsRowsOnly) {
    std::string path = make(table("empmast", Folder::Zarel), false);
    Table t = Table::open(path, dbf::OpenMode::Exclusive);
    t.append({{"year", "2025-26"}, {"code", "E0001"}});
    t.append({{"year", "2026-27"}, {"code", "E0001"}});
    t.append({{"year", "2026-27"}, {"code", "E0002"}});
    t.close();
    buildTags(table("empmast", Folder::Zarel), path, {"tyl"});
    Table r = Table::open(path);
    EXPECT_EQ(r.ordered("tyl"), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(r.seek("tyl", dbf::Value("E0001")), std::optional<uint32_t>(2));
    EXPECT_THROW(buildTags(table("empmast", Folder::Zarel), path, {"nosuch"}), dbf::DbfError);
}

namespace {

FieldList fieldsNamed(int count) {
    FieldList f;
    for (int i = 1; i <= count; ++i) f.push_back({"x" + std::to_string(i), 'C', 5});
    return f;
}

}  // namespace

TEST(OlderLayouts, AreRecognisedByTheirFieldCount) {
    struct Case {
        const char* table;
        Folder folder;
        int fieldCount;
        std::vector<std::string> added;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> vehicleLoans = {"M1_VEH", "M2_VEH", "M3_VEH", "M4_VEH", "M5_VEH", "M6_VEH", "M7_VEH",
                                                   "M8_VEH", "M9_VEH", "M10_VEH", "M11_VEH", "M12_VEH", "PFG75"};
    const Case cases[] = {
        {"company", Folder::App, 52, {"ITPASSWORD", "P24"}},
        {"company", Folder::App, 53, {"ITPASSWORD"}},
        {"company", Folder::App, 54, none},
        {"company", Folder::App, 51, none},
        {"193", Folder::Company, 31, {"CHQ"}},
        {"194B", Folder::Company, 31, {"CHQ"}},
        {"193", Folder::Company, 30, none},
        {"194C", Folder::Company, 30, {"CHQ"}},
        {"194Q", Folder::Company, 30, {"CHQ"}},
        {"194R", Folder::Company, 30, {"CHQ"}},
        {"195", Folder::Company, 29, {"CHQ"}},
        {"194A", Folder::Company, 28, {"CHQ"}},
        {"194J", Folder::Company, 28, {"CHQ"}},
        {"194A", Folder::Company, 29, none},
        {"4LBA", Folder::Company, 28, none},
        {"94IC", Folder::Company, 31, none},
        {"194S", Folder::Company, 30, none},
        {"194T", Folder::Company, 30, none},
        {"dp_trans", Folder::Company, 18, {"FEE"}},
        {"dp_trans", Folder::Company, 19, none},
        {"ot_mast", Folder::Company, 25, {"COUNTRY", "NATURE", "USSEC", "USSECL"}},
        {"ot_mast", Folder::Company, 29, {"EMAIL", "CONTACT", "ADDRESS", "TAXID"}},
        {"ot_mast", Folder::Company, 33, none},
        {"mperks", Folder::Employee, 103, vehicleLoans},
        {"mperks", Folder::Employee, 104, none},
        {"salary", Folder::Employee, 230, {"NLANDLORD1", "PLANDLORD1", "NLANDLORD2", "PLANDLORD2", "NLANDLORD3",
                                           "PLANDLORD3", "NLANDLORD4", "PLANDLORD4"}},
        {"ded_us80", Folder::Employee, 249, {"AMTINV1"}},
        {"housepro", Folder::Employee, 56, {"NLENDER1", "PLENDER1", "NLENDER2", "PLENDER2", "NLENDER3", "PLENDER3",
                                            "NLENDER4", "PLENDER4"}},
        {"dividend", Folder::Employee, 10, {"SLNO"}},
        {"interest", Folder::Employee, 12, {"SLNO"}},
        {"winnings", Folder::Employee, 9, {"SLNO"}},
        {"interest", Folder::Employee, 9, none},
        {"tds16a", Folder::Employee, 8, {"CITY", "STATE", "SCODE", "PIN"}},
        // the count belongs to the table of its folder only
        {"company", Folder::Company, 52, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(columnsToAdd(c.table, c.folder, fieldsNamed(c.fieldCount))), c.added)
            << c.table << " with " << c.fieldCount << " fields";
    EXPECT_EQ(columnsToAdd("housepro", Folder::Employee, fieldsNamed(47)).size(), 17u);

    // a column the table already has is not added twice
    FieldList has = fieldsNamed(51);
    has.push_back({"p24", 'C', 15});
    EXPECT_EQ(names(columnsToAdd("COMPANY", Folder::App, has)), std::vector<std::string>{"ITPASSWORD"});
    // the portal password goes in at the protected width
    EXPECT_EQ(columnsToAdd("company", Folder::App, fieldsNamed(53)).front(), (dbf::FieldDef{"itpassword", 'C', 120}));
}

TEST(OlderLayouts, CurrentLayoutsAreNeverTakenForOlderOnes) {
    for (const CountPatch& p : countPatches()) {
        const TableDef& def = table(p.table, p.folder);
        SCOPED_TRACE(p.table + " " + std::to_string(p.fieldCount));
        EXPECT_NE(int(def.fields.size()), p.fieldCount);
        EXPECT_TRUE(columnsToAdd(p.table, p.folder, def.fields).empty());
        // what the upgrade adds is what a new table has
        for (const auto& f : p.add) {
            auto it = std::find_if(def.fields.begin(), def.fields.end(), [&](const dbf::FieldDef& d) { return upper(d.name) == upper(f.name); });
            ASSERT_NE(it, def.fields.end()) << f.name;
            EXPECT_EQ(it->type, f.type) << f.name;
            EXPECT_EQ(it->nullable, f.nullable) << f.name;
        }
    }
    for (const WidthPatch& p : widthPatches()) EXPECT_TRUE(columnsToWiden(p.table, p.folder, table(p.table, p.folder).fields).empty()) << p.table;
    EXPECT_EQ(table("company", Folder::App).fields.size(), 54u);
    EXPECT_EQ(table("ot_mast", Folder::Company).fields.size(), 33u);
    EXPECT_EQ(table("mperks", Folder::Employee).fields.size(), 116u);
}

TEST(OlderLayouts, UpgradesEndInTheCurrentLayout) {
    test::TempDir dir;
    auto upgrade = [&](const std::string& name, Folder folder, FieldList old) {
        std::string path = dir.path() + "/" + name;
        Table::create(path, old);
        // each step reads the table afresh from its file, as the separate upgrade steps do
        auto fields = [&] {
            Table::invalidate(path);
            return Table::open(path).fields();
        };
        for (;;) {
            FieldList add = columnsToAdd(name, folder, fields());
            if (add.empty()) break;
            Table::open(path, dbf::OpenMode::Exclusive).alter(add, {});
        }
        std::vector<std::pair<std::string, dbf::FieldDef>> widen;
        for (const auto& f : columnsToWiden(name, folder, fields())) widen.push_back({f.name, f});
        if (!widen.empty()) Table::open(path, dbf::OpenMode::Exclusive).alter({}, widen);
        return fields();
    };
    auto without = [](FieldList f, std::set<std::string> drop) {
        f.erase(std::remove_if(f.begin(), f.end(), [&](const dbf::FieldDef& d) { return drop.count(upper(d.name)); }), f.end());
        return f;
    };
    auto same = [](const FieldList& a, const FieldList& b) {
        ASSERT_EQ(names(a), names(b));
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].type, b[i].type) << a[i].name;
            EXPECT_EQ(a[i].width, b[i].width) << a[i].name;
        }
    };

    // a company table of the first layout, its passwords in their old widths
    FieldList company = without(table("company", Folder::App).fields, {"ITPASSWORD", "P24"});
    for (auto& f : company)
        if (upper(f.name) == "PASSWORD") f.width = 18;
    same(upgrade("company", Folder::App, company), table("company", Folder::App).fields);

    // the deductee master's first layout: 25 fields, a one-digit status
    const TableDef& ot = table("ot_mast", Folder::Company);
    FieldList first(ot.fields.begin(), ot.fields.begin() + 25);
    for (auto& f : first)
        if (upper(f.name) == "STATUS") f.width = 1;
    same(upgrade("ot_mast", Folder::Company, first), ot.fields);

    same(upgrade("195", Folder::Company, without(table("195", Folder::Company).fields, {"CHQ"})), table("195", Folder::Company).fields);
}

TEST(CompanyLists, PositionsAreTheStatementCodes) {
    std::string letters;
    for (size_t i = 0; i < deductorCategories.size(); ++i) {
        EXPECT_EQ(deductorCategories[i].position, int(i + 1));
        EXPECT_EQ(deductorCategories[i].text.front(), deductorCategories[i].letter);
        letters += deductorCategories[i].letter;
    }
    EXPECT_EQ(letters, "ASDEGHLNKMPTJBQF");
    EXPECT_EQ(deductorCategories[defaultDeductorCategory - 1].text, "K - Company");
    EXPECT_EQ(deductorLetter(14), 'B');
    EXPECT_EQ(deductorLetter(17), ' ');
    EXPECT_TRUE(isGovernmentDeductor(8));
    EXPECT_FALSE(isGovernmentDeductor(9));
    EXPECT_FALSE(needsBankAndCsi(2));
    EXPECT_TRUE(needsBankAndCsi(3));

    for (size_t i = 0; i < ministries.size(); ++i) EXPECT_EQ(std::stoi(std::string(ministries[i].code)), int(i + 1));
    for (size_t i = 0; i + 1 < states.size(); ++i) EXPECT_EQ(std::stoi(std::string(states[i].code)), int(i + 1));
    EXPECT_EQ(states[defaultStatePosition - 1].name, "DELHI");
    EXPECT_EQ(companyStateCode(9), " 9");
    EXPECT_EQ(companyStateCode(27), "27");
    EXPECT_EQ(companyStateCode(0), "");
    EXPECT_EQ(companyStateCode(37), "");
}
