/*
 * Exercises the section-195 master against real tables in a temporary company folder, without
 * windows. The first tests call the free mapping functions for PAN status, country positions and
 * under-sections. The later ones put rows into ot_mast, open a NonResidentMaster, go through the
 * steps a window would trigger (leave a box, check, then save, modify or delete) and read the
 * table back. Year and section come from shell::globals(), so they have to be set before the
 * master is opened. Messages land in scripted boxes, where the tests compare their text.
 */
#include "masters/otmast95.h"

#include <gtest/gtest.h>

#include "otmast_fixture.h"
#include "platform/dbf/table.h"
#include "schema/layouts.h"
#include "shell/globals.h"

using namespace tav;
using namespace tav::masters;
using tav::test::MastersFolder;

// ---------------------------------------------------------------- rules

TEST(NonResidentRules, StatusFromTheFourthLetterOfThePan) {
    // P gives 2, C gives 1, H gives 3, F gives 7 and T gives 10, in either case. The placeholders
    // have N and A in fourth place and fall to 10, as do texts too short to have a fourth letter.
    const std::pair<const char*, int> cases[] = {
        {"ABCPD1234E", 2}, {"ABCCD1234E", 1}, {"ABCHD1234E", 3}, {"ABCFD1234E", 7}, {"ABCTD1234E", 10},
        {"abcpd1234e", 2}, {"PANNOTAVBL", 10}, {"PANAPPLIED", 10}, {"", 10},         {"ABC", 10},
    };
    for (const auto& [pan, status] : cases) EXPECT_EQ(status195FromPan(pan), status) << pan;
}

TEST(NonResidentRules, CountryPositionsSkipCode100) {
    // Up to 99 position and code are equal; from position 100 the code is one higher, so 100 gives
    // 101 and 266 gives 267. Each pair is checked in both directions.
    const std::pair<int, int> positionCode[] = {{0, 0}, {1, 1}, {98, 98}, {99, 99}, {100, 101}, {101, 102}, {266, 267}};
    for (const auto& [pos, code] : positionCode) {
        EXPECT_EQ(countryCodeOfPosition(pos), code) << pos;
        EXPECT_EQ(countryPositionOfCode(code), pos) << code;
    }
    // Codes 99 and 100 both lead to position 99, so the way back from there gives 99.
    EXPECT_EQ(countryPositionOfCode(100), 99);   // a code no country has shows at 99
}

TEST(NonResidentRules, UnderSectionsAndTheirStoredFormsByYear) {
    // Each pair holds the text shown and the form stored, which has at most five characters:
    // 194LBB loses its leading 1, and the long 194LC texts shrink to LC1, LC2 or LC3. The order
    // counts too, because the master stores the position in this list.
    const std::vector<std::pair<const char*, const char*>> from2024 = {
        {"194E", "194E"},   {"195", "195"},   {"196A", "196A"},   {"196B", "196B"}, {"196C", "196C"},
        {"196D", "196D"},   {"194LB", "194LB"}, {"194LC(2)(i) & (ia)-  LC1", "LC1"}, {"194LC(2)(ib)-  LC2", "LC2"},
        {"194LC(2)(ic)-  LC3", "LC3"}, {"194LD", "194LD"}, {"194LBB", "94LBB"}, {"194LBC", "94LBC"}, {"194T", "194T"}};
    // A single 194LC stands here for the three later ones and 194T is absent, so 11 entries
    // instead of 14. 194LBB is therefore tenth here but twelfth from 2024-25 on: a stored position
    // can only be read together with its year.
    const std::vector<std::pair<const char*, const char*>> earlier = {
        {"194E", "194E"}, {"195", "195"},   {"196A", "196A"},   {"196B", "196B"},   {"196C", "196C"}, {"196D", "196D"},
        {"194LB", "194LB"}, {"194LC", "194LC"}, {"194LD", "194LD"}, {"194LBB", "94LBB"}, {"194LBC", "94LBC"}};
    const std::pair<const char*, const std::vector<std::pair<const char*, const char*>>*> years[] = {
        {"2010-11", &earlier}, {"2023-24", &earlier}, {"2024-25", &from2024}, {"2025-26", &from2024},
        {"2026-27", &from2024}};
    for (const auto& [year, expected] : years) {
        const std::vector<std::string>& list = underSections(year);
        // Must stop here on a difference: the loop below indexes the expected pairs by the length
        // of the actual list.
        ASSERT_EQ(list.size(), expected->size()) << year;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i], (*expected)[i].first) << year;
            EXPECT_EQ(storedUnderSection(list[i]), (*expected)[i].second) << year << " " << list[i];
        }
    }
}

// ---------------------------------------------------------------- the master

namespace {

class NonResidentMasterTest : public MastersFolder {
protected:
    // The base class resets the globals and chooses 194C, so section 195 can only be set after it.
    // The code keeps its trailing blank, the same four characters the rows carry.
    void SetUp() override {
        MastersFolder::SetUp();
        shell::Globals& g = shell::globals();
        g.xsec = "195 ";
        g.xsecd = "Other sums payable to a non-resident";
    }
    // Every call opens anew with the globals of that moment, which lets a test change the year and
    // open again.
    NonResidentMaster opened() {
        NonResidentMaster m(ui::boxes());
        m.open();
        return m;
    }
    // Status 5 differs from what the PANs used here give (2 or 10), so a test can tell a status
    // derived from the PAN from one read out of the row.
    static dbf::Assignments master(const char* year, const char* code, const char* pan, int country) {
        return {{"year", dbf::Value(year)},     {"section", dbf::Value("195 ")}, {"ocode", dbf::Value(code)},
                {"name", dbf::Value("Abroad")}, {"panno", dbf::Value(pan)},      {"status", dbf::Value(5)},
                {"tds_r_at", dbf::Value(1)},    {"country", dbf::Value(country)}, {"nature", dbf::Value(6)},
                {"ussec", dbf::Value("94LBB")}, {"ussecl", dbf::Value(12)},      {"trate", dbf::Value(20)}};
    }
    // A country list long enough to reach the default position.
    void shipCountries(int rows) {
        // Row n gets the code of position n, so 270 rows end at code 271 and none has code 100.
        // The table lies in the application folder, which all tests of the suite share.
        const std::string p = paths::join({app(), "country"});
        schema::createTable(schema::table("country", schema::Folder::App), p, true);
        dbf::Table t = dbf::Table::open(p, dbf::OpenMode::Exclusive);
        for (int pos = 1; pos <= rows; ++pos)
            t.append({{"code", dbf::Value(std::to_string(countryCodeOfPosition(pos)))},
                      {"name", dbf::Value("Country " + std::to_string(pos))}});
    }
    // The base class gives each test a new company folder but not a new application folder, so
    // countries left here would switch later tests from a typed code to the list.
    void TearDown() override {
        // the shipped (empty) country list for the next test
        schema::createTable(schema::table("country", schema::Folder::App), paths::join({app(), "country"}), true);
        MastersFolder::TearDown();
    }
    // Goes through the leave steps in the order of the boxes. leavePan() is what sets the status,
    // so a test that fills m.boxes directly keeps the status it had.
    static void fill(NonResidentMaster& m, const char* code, const char* name, const char* pan) {
        m.boxes.code = code;
        m.leaveCode();
        m.boxes.name = name;
        m.leaveName();
        m.boxes.pan = pan;
        m.leavePan();
    }
};

dbf::FieldList fieldsOf(const std::string& path) { return dbf::Table::open(path).fields(); }

// Compares names without regard to case; 0 means the column is absent.
int widthOf(const std::string& path, const char* field) {
    for (const auto& f : fieldsOf(path))
        if (upper(f.name) == upper(field)) return f.width;
    return 0;
}

}  // namespace

TEST_F(NonResidentMasterTest, OpeningBringsTheTableUpToItsColumns) {
    const auto& current = schema::table("ot_mast", schema::Folder::Company).fields;
    struct Case {
        size_t fields;
        int ussecl;   // width before; 0 when the table has no ussecl
    };
    // Takes the first 25, 29 or 33 of the current columns as older layouts. The 25-column one also
    // has a narrower status, and the last case already has the current widths, so opening must
    // leave it as it is.
    for (const Case& c : {Case{25, 0}, Case{29, 1}, Case{33, 1}, Case{33, 2}}) {
        dbf::FieldList old(current.begin(), current.begin() + long(c.fields));
        for (auto& f : old) {
            if (f.name == "ussecl") f.width = c.ussecl;
            if (f.name == "status" && c.fields == 25) f.width = 1;
        }
        // Replaces the table the fixture made. Only columns are passed, no tags, and the row goes
        // in before opening so that its survival can be checked.
        dbf::Table::create(path("ot_mast"), old);
        addMaster({{"year", dbf::Value("2026-27")}, {"section", dbf::Value("195 ")}, {"ocode", dbf::Value("K1")}});
        NonResidentMaster m = opened();
        EXPECT_EQ(fieldsOf(path("ot_mast")).size(), 33u) << c.fields;
        EXPECT_EQ(widthOf(path("ot_mast"), "ussecl"), 2) << c.fields;
        ASSERT_EQ(rows("ot_mast").size(), 1u);
        EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "ocode"), "K1");
        EXPECT_TRUE(dbf::Table::open(path("ot_mast")).hasTag("yearocod"));
        NonResidentMaster again = opened();   // a second opening adds nothing
        EXPECT_EQ(fieldsOf(path("ot_mast")).size(), 33u);
    }
}

TEST_F(NonResidentMasterTest, CarryForwardFromThePreviousYear) {
    // The copy needs the same code and the same PAN in both years. K1 meets both, K3 had another
    // PAN last year, and K4 has no row there.
    addMaster(master("2025-26", "K1", "ABCPD1234E", 101));
    addMaster(master("2025-26", "K2", "ABCPD1234E", 55));
    addMaster(master("2025-26", "K3", "XYZPD1234E", 7));
    const uint32_t k1 = addMaster({{"year", dbf::Value("2026-27")}, {"section", dbf::Value("195 ")},
                                   {"ocode", dbf::Value("K1")}, {"panno", dbf::Value("ABCPD1234E")},
                                   {"trate", dbf::Value(5)}});
    const uint32_t k3 = addMaster({{"year", dbf::Value("2026-27")}, {"section", dbf::Value("195 ")},
                                   {"ocode", dbf::Value("K3")}, {"panno", dbf::Value("ABCPD1234E")}});
    const uint32_t k4 = addMaster({{"year", dbf::Value("2026-27")}, {"section", dbf::Value("195 ")},
                                   {"ocode", dbf::Value("K4")}, {"panno", dbf::Value("ABCPD1234E")}});
    // The result is dropped on purpose: the copying happens while opening, and the rows are then
    // read by the record numbers taken before.
    opened();
    EXPECT_EQ(number("ot_mast", k1, "country"), Decimal(101));
    EXPECT_EQ(number("ot_mast", k1, "nature"), Decimal(6));
    EXPECT_EQ(text("ot_mast", k1, "ussec"), "94LBB");
    EXPECT_EQ(number("ot_mast", k1, "ussecl"), Decimal(12));
    EXPECT_EQ(number("ot_mast", k1, "trate"), Decimal(5));    // nothing else is copied
    EXPECT_EQ(number("ot_mast", k1, "status"), Decimal(0));
    EXPECT_EQ(number("ot_mast", k3, "country"), Decimal(0));  // another PAN last year
    EXPECT_EQ(number("ot_mast", k4, "country"), Decimal(0));  // no master last year
}

TEST_F(NonResidentMasterTest, OpensWithTheListsOfTheYear) {
    shipCountries(270);
    NonResidentMaster m = opened();
    EXPECT_EQ(m.caption(), "Master Maintenance - Other sums payable to a non-resident");
    EXPECT_EQ(m.countryPos, 266);
    EXPECT_EQ(m.naturePos, 1);
    EXPECT_EQ(m.status, 2);
    // Positions count from 1, so 2 is the second entry, 195 itself. The year 2026-27 gives the
    // list of 14, and 2023-24 below the one of 11.
    EXPECT_EQ(m.underSectionPos, 2);
    EXPECT_EQ(m.underSectionList().size(), 14u);
    EXPECT_FALSE(m.lowRateEnabled);
    shell::globals().xyear = "2023-24";
    EXPECT_EQ(opened().underSectionList().size(), 11u);
}

TEST_F(NonResidentMasterTest, WithoutACountryListTheCodeIsTakenAsTyped) {
    NonResidentMaster m = opened();
    EXPECT_TRUE(m.countryTyped());
    EXPECT_EQ(m.countryPos, 0);
    fill(m, "N1", "Nobody", "ABCPD1234E");
    m.save();
    EXPECT_EQ(number("ot_mast", rows("ot_mast")[0], "country"), Decimal(0));

    // the code number typed is stored, shown again, and kept by a Modify
    fill(m, "N2", "Jos\xE9 M\xFCller", "ABCPD1234E");
    // A typed number is the code itself and is stored unshifted. Taken as a list position, 113
    // would have become 114.
    m.typedCountry = 113;
    m.save();
    EXPECT_EQ(m.typedCountry, 0);   // cleared for the next entry
    const uint32_t r = rows("ot_mast")[1];
    EXPECT_EQ(number("ot_mast", r, "country"), Decimal(113));
    // Looks the row up by its code, since its place in the list need not follow the order of
    // entry.
    for (size_t i = 0; i < m.masters().size(); ++i)
        if (m.masters()[i].code == "N2") m.showMaster(i, true);
    EXPECT_EQ(m.typedCountry, 113);
    m.modify();
    EXPECT_EQ(number("ot_mast", r, "country"), Decimal(113));

    // with a shipped list the position holds, as before
    shipCountries(270);
    NonResidentMaster listed = opened();
    EXPECT_FALSE(listed.countryTyped());
}

TEST_F(NonResidentMasterTest, SaveChecksAndTheirMessages) {
    addMaster(master("2026-27", "K10", "ABCPD1234E", 1));
    addMaster({{"year", dbf::Value("2026-27")}, {"section", dbf::Value("194A")}, {"ocode", dbf::Value("R1")}});
    struct Case {
        const char* code;
        const char* name;
        const char* pan;
        const char* expected;
        Box focus;
    };
    // All faults go into one message, one per line, and the focus goes to the first box at fault.
    // The code r1 is refused although R1 is in capitals and belongs to another section: a code is
    // unique across sections within the year.
    const Case cases[] = {
        {"", "", "", "=> Code can't be Blank \n=> Name can't be Blank\n=> PAN Number is Blank", Box::Code},
        {"r1", "X", "ABCPD1234E", "=> This Code already entered in Section 194A", Box::Code},
        {"K2", "", "ABCPD", "=> Name can't be Blank\n=> Enter proper PAN Number", Box::Name},
        {"K1", "X", "ABCPD1234E", nullptr, Box::None},   // the beginning of K10 is free
        {"K3", "X", "PANAPPLIED", nullptr, Box::None},   // no format check on Save
    };
    for (const Case& c : cases) {
        NonResidentMaster m = opened();
        m.boxes.code = c.code;
        m.boxes.name = c.name;
        m.boxes.pan = c.pan;
        // Collects for this case alone, so that the count of one is not mixed with messages of
        // earlier cases.
        ui::ScriptedMessageBoxes seen;
        const Step s = m.checkSave();
        EXPECT_EQ(s.focus, c.focus) << c.code;
        if (c.expected) {
            ASSERT_EQ(seen.texts().size(), 1) << c.code;
            EXPECT_EQ(seen.texts().front().toStdString(), c.expected);
            EXPECT_EQ(seen.records().front().flags, ui::style::Ok + ui::style::Exclamation);
        } else {
            EXPECT_TRUE(seen.texts().isEmpty()) << c.code;
            m.save();
        }
    }
    // K10 and R1 from the start plus the saved K1 and K3; save() is called only where the check
    // passed.
    EXPECT_EQ(rows("ot_mast").size(), 4u);
}

TEST_F(NonResidentMasterTest, LeavingThePan) {
    NonResidentMaster m = opened();
    m.boxes.pan = "";
    EXPECT_EQ(m.leavePan().focus, Box::Placeholders);
    EXPECT_EQ(m.status, 10);
    m.pickPlaceholder(2);
    EXPECT_EQ(m.boxes.pan, "PANAPPLIED");
    EXPECT_TRUE(shown().empty());          // a placeholder passes without the format check
    m.boxes.pan = "abchd1234e";
    EXPECT_EQ(m.leavePan().focus, Box::Status);
    EXPECT_EQ(m.status, 3);
    // A digit in first place breaks the format, so the focus stays on the PAN; the lower-case PAN
    // before it was accepted.
    m.boxes.pan = "1BCHD1234E";
    EXPECT_EQ(m.leavePan().focus, Box::Pan);
    EXPECT_EQ(shown(), " PAN is not in Proper Format XXXXX1111X");
}

TEST_F(NonResidentMasterTest, BasisOfDeductionAndTheRateBoxes) {
    NonResidentMaster m = opened();
    m.boxes.trate = Decimal(10);
    m.boxes.certNo = "CERT";
    // Basis 2 works with the low rate: the normal rate is emptied and its boxes are locked, while
    // the certificate number stays. The second argument only changes where the focus goes, to the
    // certificate number or to the low rate.
    EXPECT_EQ(m.applyTdsAt(2, true).focus, Box::CertNo);
    EXPECT_TRUE(m.boxes.trate.isZero());
    EXPECT_EQ(m.boxes.certNo, "CERT");
    EXPECT_TRUE(m.lowRateEnabled && !m.rateBoxesEnabled);
    EXPECT_EQ(m.applyTdsAt(2, false).focus, Box::LowRate);
    m.boxes.lrate = Decimal(3);
    // Basis 3 empties and locks the low rate again. Basis 4 below drops the certificate number and
    // frees the rate boxes.
    EXPECT_EQ(m.applyTdsAt(3, true).focus, Box::CertNo);
    EXPECT_TRUE(m.boxes.lrate.isZero() && !m.lowRateEnabled);
    EXPECT_EQ(m.applyTdsAt(4, true).focus, Box::Rate);
    EXPECT_TRUE(m.boxes.certNo.empty());
    EXPECT_TRUE(m.rateBoxesEnabled);
}

TEST_F(NonResidentMasterTest, AsPerDtaaStoresTheTreatyRate) {
    shipCountries(270);
    NonResidentMaster m = opened();
    fill(m, "T1", "treaty payee", "ABCCD1234E");
    EXPECT_EQ(m.status, 1);
    m.applyTdsAt(4, true);
    m.boxes.trate = Decimal(10);
    m.recomputeTotal();
    EXPECT_EQ(m.boxes.total, Decimal(10));
    // The saved total must come from the rates, 10 here, and not from this 99.
    m.boxes.total = Decimal(99);   // whatever the box shows
    // Entry 12 of the 2026-27 list is 194LBB. Both its stored form 94LBB and the position 12 are
    // written. The country is left at its default position 266, which is saved as code 267.
    m.underSectionPos = 12;
    m.naturePos = 6;
    m.boxes.email = "a@b.c";
    m.save();
    const uint32_t r = rows("ot_mast")[0];
    EXPECT_EQ(number("ot_mast", r, "trate"), Decimal(10));
    EXPECT_EQ(number("ot_mast", r, "lrate"), Decimal(0));
    EXPECT_EQ(number("ot_mast", r, "total_rat"), Decimal(10));
    EXPECT_EQ(number("ot_mast", r, "tds_r_at"), Decimal(4));
    EXPECT_EQ(number("ot_mast", r, "country"), Decimal(267));
    EXPECT_EQ(text("ot_mast", r, "ussec"), "94LBB");
    EXPECT_EQ(number("ot_mast", r, "ussecl"), Decimal(12));
    EXPECT_EQ(number("ot_mast", r, "nature"), Decimal(6));
    EXPECT_EQ(text("ot_mast", r, "name"), "Treaty Payee");
    EXPECT_EQ(text("ot_mast", r, "section"), "195");
    EXPECT_EQ(text("ot_mast", r, "email"), "a@b.c");
    EXPECT_EQ(text("ot_mast", r, "state"), "");   // the resident fields are left alone
    EXPECT_TRUE(m.boxes.code.empty() && m.boxes.email.empty());
    EXPECT_EQ(m.basis, 4);   // the basis stays for the next entry
}

TEST_F(NonResidentMasterTest, CountryPositionsSurviveSaveAndReread) {
    shipCountries(270);
    int n = 0;
    // The positions on both sides of the skipped code: 99 is stored as 99 and 100 as 101, and
    // showing the row must turn each back.
    for (const auto& c : {std::pair{99, 99}, std::pair{100, 101}}) {
        NonResidentMaster m = opened();
        fill(m, ("C" + std::to_string(++n)).c_str(), "Country Case", "ABCPD1234E");
        m.countryPos = c.first;
        m.save();
        // The codes are C1 and then C2, so the master just saved is the last in the list.
        const size_t row = m.masters().size() - 1;
        EXPECT_EQ(number("ot_mast", m.masters()[row].recno, "country"), Decimal(c.second));
        m.showMaster(row, false);
        EXPECT_EQ(m.countryPos, c.first);
    }
    addMaster(master("2026-27", "C100", "ABCPD1234E", 100));
    NonResidentMaster m = opened();
    for (size_t i = 0; i < m.masters().size(); ++i)
        if (m.masters()[i].code == "C100") m.showMaster(i, false);
    EXPECT_EQ(m.countryPos, 99);
}

TEST_F(NonResidentMasterTest, ATreatyRateMasterShowsAgainAsPerDtaa) {
    dbf::Assignments a = master("2026-27", "T4", "ABCPD1234E", 5);
    // The column now occurs twice, first with 1 and then with 4; the later value is the one that
    // has to reach the row.
    a.push_back({"tds_r_at", dbf::Value(4)});   // the list has four entries
    addMaster(a);
    NonResidentMaster m = opened();
    m.showMaster(0, true);
    EXPECT_EQ(m.basis, 4);
    EXPECT_TRUE(m.rateBoxesEnabled);
    EXPECT_FALSE(m.lowRateEnabled);
}

TEST_F(NonResidentMasterTest, StatusIsShownFromThePanAndModifyStoresIt) {
    // The row holds status 5, but X as the fourth letter gives 10. Showing the master displays 10,
    // and modify() then writes it over the 5.
    const uint32_t r = addMaster(master("2026-27", "S1", "ABCXD1234E", 0));
    NonResidentMaster m = opened();
    m.showMaster(0, false);
    EXPECT_EQ(m.status, 10);
    EXPECT_EQ(m.mode(), Mode::View);
    // With true the master is opened for change and the list is locked until modify() returns to
    // Add; with false it is only viewed.
    EXPECT_EQ(m.showMaster(0, true).focus, Box::Name);
    EXPECT_EQ(m.status, 10);
    EXPECT_EQ(m.mode(), Mode::Modify);
    EXPECT_FALSE(m.listEnabled);
    m.boxes.name = "";
    EXPECT_EQ(m.checkModify().focus, Box::Name);
    EXPECT_EQ(shown(), otmasttext::NameBlank);
    m.boxes.name = "renamed";
    m.modify();
    EXPECT_EQ(number("ot_mast", r, "status"), Decimal(10));
    EXPECT_EQ(text("ot_mast", r, "name"), "Renamed");
    EXPECT_EQ(text("ot_mast", r, "ocode"), "S1");
    EXPECT_EQ(m.mode(), Mode::Add);
}

TEST_F(NonResidentMasterTest, APaymentOfAmountZeroBlocksDelete) {
    addMaster(master("2026-27", "P1", "ABCPD1234E", 5));
    // The mere presence of a payment row counts, not its amount. The table is named 195 without
    // the blank that the section code carries.
    addPayment("195", "2026-27", "P1", 0);
    NonResidentMaster m = opened();
    m.showMaster(0, true);
    const Step s = m.checkDelete();
    EXPECT_EQ(s.focus, Box::List);
    EXPECT_FALSE(s.close);
    EXPECT_EQ(shown(), otmasttext::EntryExists);
    EXPECT_EQ(boxes.records().back().flags, ui::style::Ok + ui::style::Stop);
    // A refused delete still leaves the change: the mode is Add again and the boxes are empty,
    // while the row stays.
    EXPECT_EQ(m.mode(), Mode::Add);
    EXPECT_TRUE(m.boxes.code.empty());
    EXPECT_EQ(rows("ot_mast").size(), 1u);
}

TEST_F(NonResidentMasterTest, DeleteWithoutPaymentsAsksNothing) {
    addMaster(master("2026-27", "P1", "ABCPD1234E", 5));
    // Same code in the year before: only the row of the current year may go.
    addMaster(master("2025-26", "P1", "ABCPD1234E", 5));
    NonResidentMaster m = opened();
    m.showMaster(0, true);
    EXPECT_EQ(m.checkDelete().focus, Box::None);
    EXPECT_EQ(m.deleteMaster().focus, Box::List);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(m.masters().empty());
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "year"), "2025-26");
}
