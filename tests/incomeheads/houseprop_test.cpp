// The house-property form's logic: the checks before a save, the year's figures, the
// save by mode on the picked row, the serial of a new property, the upgrade of older
// tables and the tax recomputed on closing.
#include "incomeheads/houseprop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "incomeheads/incomeheads_fixture.h"
#include "platform/strings/strings.h"

using namespace tav;
using namespace tav::incomeheads;
using tav::dbf::Date;
using tav::dbf::Table;

namespace {

// An address in Windows-1252 at the field's full width (50).
std::string address(const char* start) {
    // The literal is split before the "e", which would otherwise be read as part of the hex escape
    // \xDF.
    std::string s = std::string(start) + " G\xE4rtnerstra\xDF" "e, K\xF6ln";
    // Filled up with dots and not blanks, so that trimming a stored value does not shorten it and
    // a field cut short would be noticed.
    s.resize(50, '.');
    return s;
}

// A let-out property without faults; the cases below copy it and spoil one thing. Amounts are
// texts, as typed into the form. Saved, it gives an annual value of 100000, less 30 percent for
// repairs and 50000 interest: a total of 20000.
HouseEntry letOut() {
    HouseEntry e;
    e.p_desc1 = address("Flat 4");
    e.p_desc2 = "Bh\xE2ndup";
    e.letout = true;
    e.actualrent = "100000";
    e.mcd_value = "120000";
    e.u_realrent = "10000";
    e.prop_tax = "10000";
    e.p_interest = "50000";
    e.nlender[0] = "St\xE4te Bank";
    e.plender[0] = "AAACS1234F";
    return e;
}

// Not let out, as letout keeps its default. The interest of 250000 is above the limit of 200000 on
// purpose, so that the saved total shows the cap.
HouseEntry selfOccupied() {
    HouseEntry e;
    e.p_desc1 = address("House 9");
    e.do_pur = Date(2005, 6, 15);
    e.p_interest = "250000";
    e.nlender[0] = "Housing Finance";
    e.plender[0] = "AAAHF4321K";
    return e;
}

// Each case checks the lines in order, the box for the focus, which belongs to the first line, and
// panFormat, which is set when a PAN breaks the letter and digit pattern.
TEST(HouseChecks, FaultLinesAndTheBoxThatGetsTheFocus) {
    struct Case {
        const char* what;
        HouseEntry entry;
        std::vector<std::string> lines;
        const char* box;
        bool panFormat;
    };
    HouseEntry noAddress = letOut();
    // Blanks alone count as an empty address.
    noAddress.p_desc1 = "   ";
    HouseEntry noLender = selfOccupied();
    noLender.nlender[0] = "";
    noLender.plender[0] = "";
    // Without interest a missing lender name is no fault, yet a PAN that is filled in must still
    // be valid. This one has ten characters but starts with a digit, so it gives the line and sets
    // panFormat as well.
    HouseEntry lenderWithoutInterest = selfOccupied();
    lenderWithoutInterest.p_interest = "";
    lenderWithoutInterest.nlender[0] = "";
    lenderWithoutInterest.plender[0] = "1AACS1234F";
    // Nine characters that follow the pattern as far as they go: the line appears, but panFormat
    // stays false.
    HouseEntry shortPan = letOut();
    shortPan.plender[0] = "AAACS1234";
    HouseEntry shortPanSecond = shortPan;
    shortPanSecond.p_desc1 = "";
    // One day after the end of the year that 2026-27 assesses; lastDay below is the last date
    // still accepted.
    HouseEntry late = selfOccupied();
    late.do_pur = Date(2026, 4, 1);
    HouseEntry lastDay = selfOccupied();
    lastDay.do_pur = Date(2026, 3, 31);
    HouseEntry lateLetOut = letOut();   // the date does not count for a let-out property
    lateLetOut.do_pur = Date(2026, 4, 1);
    // A deducted tax needs at least one certificate; "0" is refused just when the tax is not zero.
    HouseEntry noCertificate = letOut();
    noCertificate.tds = "5000";
    noCertificate.tds_cert = "0";
    HouseEntry certificate = noCertificate;
    certificate.tds_cert = "1";
    HouseEntry everything = noLender;
    everything.p_desc1 = "";
    everything.do_pur = Date(2027, 1, 1);

    const Case cases[] = {
        {"all well, let out", letOut(), {}, "", false},
        {"all well, self-occupied on the year's last day", lastDay, {}, "", false},
        {"empty address", noAddress, {"=> Propert Discription can't be blank"}, "vp_desc1", false},
        {"interest without a lender",
         noLender,
         {"=> Name of lender Can't Be Blank", "=> PAN of lender Can't Be Blank"},
         "nlender1",
         false},
        {"a lender's PAN is checked also without interest", lenderWithoutInterest, {"=> Invalid PAN of lender"},
         "plender1", true},
        {"nine characters in the right pattern", shortPan, {"=> Invalid PAN of lender"}, "plender1", false},
        {"the PAN line after another one ends in a blank",
         shortPanSecond,
         {"=> Propert Discription can't be blank", "=> Invalid PAN of lender "},
         "vp_desc1",
         false},
        {"a date after the year", late, {"=> Date can't be greater than 31/03/2026"}, "vdo_pur", false},
        {"let out: the date is not checked", lateLetOut, {}, "", false},
        {"tax deducted without a certificate", noCertificate, {"=> No. of TDS Certificate Can't Be Zero"},
         "vcerttds", false},
        {"tax deducted with a certificate", certificate, {}, "", false},
        {"every fault, in order",
         everything,
         {"=> Propert Discription can't be blank", "=> Name of lender Can't Be Blank",
          "=> PAN of lender Can't Be Blank", "=> Date can't be greater than 31/03/2026"},
         "vp_desc1",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HouseFaults f = houseChecks(c.entry, "2026-27");
        EXPECT_EQ(f.lines, c.lines);
        EXPECT_EQ(f.firstBox, c.box);
        EXPECT_EQ(f.panFormat, c.panFormat);
    }
    // The lines are joined by a carriage return and line feed, with none after the last.
    EXPECT_EQ(houseChecks(noLender, "2026-27").text(),
              "=> Name of lender Can't Be Blank\r\n=> PAN of lender Can't Be Blank");
}

// Rows reduced to their total and the let-out flag; the tax deducted and the number of
// certificates stay at zero.
HouseRowFigures let(int total) { return {Decimal(total), true, {}, {}}; }
HouseRowFigures own(int total) { return {Decimal(total), false, {}, {}}; }

// The cap applies to the self-occupied losses of the year together, not to each row: two of
// -200000 count as -200000, while let-out losses count in full. The result goes to p_in_house if
// positive and to n_in_house if negative, and the other one is zero. Example: 300000 - 200000 =
// 100000 in p_in_house.
TEST(HouseYearFigures, SelfOccupiedLossesCountForAtMost200000) {
    struct Case {
        const char* what;
        std::vector<HouseRowFigures> rows;
        int p, n;
    } cases[] = {
        {"two self-occupied at -200000", {own(-200000), own(-200000)}, 0, -200000},
        {"let out -150000, self-occupied -200000", {let(-150000), own(-200000)}, 0, -350000},
        {"let out +300000, two self-occupied at -200000", {let(300000), own(-200000), own(-200000)}, 100000, 0},
        {"let out +500000, two self-occupied at -200000", {let(500000), own(-200000), own(-200000)}, 300000, 0},
        {"let-out losses count in full", {let(-450000)}, 0, -450000},
        {"a self-occupied loss below the cap", {let(50000), own(-80000)}, 0, -30000},
        {"no property", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HouseYear y = houseYearFigures(c.rows);
        EXPECT_EQ(y.p_in_house, Decimal(c.p));
        EXPECT_EQ(y.n_in_house, Decimal(c.n));
    }
    // Tax deducted and certificates are plain sums over the rows: 3000 + 4500 and 1 + 2.
    const HouseYear t = houseYearFigures({{Decimal(1), true, Decimal(3000), Decimal(1)},
                                          {Decimal(2), true, Decimal(4500), Decimal(2)}});
    EXPECT_EQ(t.tds, Decimal(7500));
    EXPECT_EQ(t.certificates, Decimal(3));
}

class HouseRoad : public ::testing::Test {
protected:
    // The shell's globals outlive a test, so they are put back after each one.
    void TearDown() override { shell::resetGlobals(); }
    test::IncomeCompany c;
    // Reads the table from disk as raw field text, so flags appear as T or F and dates as eight
    // digits, year first. Opened anew on each call, it shows the state after the latest save.
    std::vector<std::map<std::string, std::string>> rows() {
        Table t = c.employeeTable(c.code, "housepro");
        std::vector<std::map<std::string, std::string>> out;
        for (uint32_t r : t.rows()) {
            std::map<std::string, std::string> m;
            for (const char* f : {"year", "code", "form_no", "P_NO", "p_desc1", "self_occ", "letout", "aval", "p_repair",
                                  "actualrent", "p_interest", "total", "nlender1", "plender1", "do_pur"})
                m[f] = strings::trimmed(t.record(r).raw(t.fieldIndex(f)));
            out.push_back(m);
        }
        return out;
    }
};

// The first argument of save is the mode: 1 adds, 2 modifies, 3 deletes. Adding passes record
// number 0, since there is no row yet; the other two need the record number from the grid.
TEST_F(HouseRoad, AddModifyDeleteAndTheYearFiguresReachTheTax) {
    // A row of another year: it must stay out of the grid and out of the year's figures, yet it
    // counts for the next serial.
    c.appendTo(c.code, "housepro", {{"year", "2025-26"}, {"code", c.code}, {"P_NO", 7}, {"p_desc1", "Older"}});
    HouseProp h(c.run());
    ASSERT_FALSE(h.open());
    EXPECT_TRUE(h.grid().empty());
    EXPECT_EQ(h.newSerial(), 8);   // the highest of all years plus one
    h.save(1, letOut(), 0, 8);
    HouseEntry self = selfOccupied();
    self.actualrent = "99999";   // kept by no self-occupied row
    h.save(1, self, 0, 9);
    EXPECT_EQ(h.close(), std::vector<std::string>{});

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    const std::map<std::string, std::string> let = {
        {"year", "2026-27"}, {"code", "E1"},     {"form_no", "FORM2D"}, {"P_NO", "8"},
        {"p_desc1", address("Flat 4")}, {"self_occ", "F"}, {"letout", "T"}, {"aval", "100000"},
        {"p_repair", "30000"}, {"actualrent", "100000"}, {"p_interest", "50000"}, {"total", "20000"},
        {"nlender1", "St\xE4te Bank"}, {"plender1", "AAACS1234F"}, {"do_pur", ""}};
    // The whole row is compared, so the year, the code, the form number and the figures worked out
    // on saving are all checked together.
    EXPECT_EQ(stored[1], let);
    EXPECT_EQ(stored[2].at("self_occ"), "T");
    EXPECT_EQ(stored[2].at("letout"), "F");
    EXPECT_EQ(stored[2].at("actualrent"), "0");
    // Interest of 250000 is cut to 200000, and with no rent to set against it the row's total is
    // -200000.
    EXPECT_EQ(stored[2].at("total"), "-200000");
    EXPECT_EQ(stored[2].at("do_pur"), "20050615");
    // 20000 - 200000
    EXPECT_EQ(c.assessee("p_in_house"), Decimal(0));
    // The year's result is negative, so it lands in n_in_house and p_in_house is zero.
    EXPECT_EQ(c.assessee("n_in_house"), Decimal(-180000));
    // 1200000 - 180000 = 1020000: 12500 + 100000 + 6000
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(118500));

    // the next opening lists both; the self-occupied one is modified, the let-out one deleted
    HouseProp again(c.run());
    ASSERT_FALSE(again.open());
    ASSERT_EQ(again.grid().size(), 2u);
    EXPECT_EQ(again.grid()[1].p_no, 9);
    EXPECT_EQ(again.grid()[1].total, Decimal(-200000));
    // load takes the record number held in the grid line, not the position in the grid: record 1
    // is the row of the older year, so the two differ here.
    HouseEntry e = again.load(again.grid()[1].recno);
    EXPECT_EQ(e.p_interest, "250000");
    EXPECT_FALSE(e.letout);
    // Below the cap, so this interest counts in full and the total becomes -120000.
    e.p_interest = "120000";
    again.save(2, e, again.grid()[1].recno, 9);
    again.save(3, again.load(again.grid()[0].recno), again.grid()[0].recno, 8);
    again.close();
    // The older year's row and the modified one are left; with the let-out property gone the
    // year's result is -120000 alone.
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[1].at("total"), "-120000");
    EXPECT_EQ(c.assessee("n_in_house"), Decimal(-120000));
    // 1080000: 12500 + 100000 + 24000
    EXPECT_EQ(c.assessee("tot_in_tax"), Decimal(136500));
    Table tds = c.employeeTable(c.code, "tds");
    // Neither property had tax deducted, so the rent entry in the tds table stays at zero.
    EXPECT_EQ(tds.record(1).number("tds_194i_h"), Decimal(0));
}

TEST_F(HouseRoad, ModifyAndDeleteActOnThePickedRowAlone) {
    // two properties of the year that share a serial, as the count-plus-one serials left them
    for (const char* a : {"First", "Second"})
        c.appendTo(c.code, "housepro", {{"year", "2026-27"}, {"code", c.code}, {"P_NO", 2}, {"p_desc1", a},
                                        {"letout", true}, {"total", 1000}, {"tds", 300}, {"tds_cert", 1}});
    HouseProp h(c.run());
    ASSERT_FALSE(h.open());
    ASSERT_EQ(h.grid().size(), 2u);
    // One more than the highest serial, 2 + 1, whatever the number of rows.
    EXPECT_EQ(h.newSerial(), 3);
    HouseEntry e = h.load(h.grid()[1].recno);
    EXPECT_EQ(e.tds, "300");
    e.p_desc1 = "Second, Modified";
    // The loaded row has no interest, so the new total is the rent less 30 percent: 60000 - 18000
    // = 42000.
    e.actualrent = "60000";
    // Both rows have serial 2, so only the record number can tell them apart; a search by serial
    // would have changed the first row.
    h.save(2, e, h.grid()[1].recno, 2);
    EXPECT_EQ(rows()[0].at("p_desc1"), "First");
    EXPECT_EQ(rows()[1].at("p_desc1"), "Second, Modified");
    EXPECT_EQ(rows()[1].at("total"), "42000");
    Table tds = c.employeeTable(c.code, "tds");
    // The tax deducted and the certificates of both rows are carried to the tds table: 300 + 300
    // and 1 + 1.
    EXPECT_EQ(tds.record(1).number("tds_194i_h"), Decimal(600));
    EXPECT_EQ(tds.record(1).number("d_194i_h"), Decimal(2));
    // 1000 of the untouched row + 42000. The window has not been closed, so save itself brings the
    // year's figures up to date.
    EXPECT_EQ(c.assessee("p_in_house"), Decimal(43000));

    // The entry passed still holds the second property's values; a delete goes by the record
    // number, and it is the first row that disappears.
    h.save(3, e, h.grid()[0].recno, 2);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].at("p_desc1"), "Second, Modified");
    EXPECT_EQ(c.assessee("p_in_house"), Decimal(42000));
}

TEST_F(HouseRoad, OlderLayoutsAreUpgradedAndAMissingTableRefused) {
    const std::string path = c.employeePath(c.code, "housepro");
    const schema::TableDef& def = schema::table("housepro", schema::Folder::Employee);
    // Builds a table with the first fields of today's layout and some numeric filler fields behind
    // them, then stores one row to follow through the upgrade. It writes to the same path each
    // time, so each case starts from its own table.
    auto older = [&](size_t keep, size_t filler) {
        dbf::FieldList f(def.fields.begin(), def.fields.begin() + long(keep));
        for (size_t i = 0; i < filler; ++i) f.push_back({"old" + std::to_string(i), 'N', 10, 0, false});
        Table::create(path, f);
        dbf::testing::arranged(Table::open(path)).append({{"year", "2026-27"}, {"P_NO", 1}, {"p_desc1", "Kept"}, {"total", -500}});
    };
    struct Case {
        size_t keep, filler, after;
    } cases[] = {{31, 16, 64}, {40, 16, 64}, {31, 10, 41}};   // 47, 56 and a count that is no older layout
    for (const Case& k : cases) {
        older(k.keep, k.filler);
        HouseProp h(c.run());
        ASSERT_FALSE(h.open());
        Table t = Table::open(path);
        EXPECT_EQ(t.fieldCount(), int(k.after)) << k.keep + k.filler;
        EXPECT_EQ(t.record(1).text("p_desc1"), "Kept");
        ASSERT_EQ(h.grid().size(), 1u);
        // The stored total is shown as it was; opening and upgrading do not work it out again.
        EXPECT_EQ(h.grid()[0].total, Decimal(-500));
    }
    // Asks for the resolved path because the name on disk may differ in case from the one the test
    // uses.
    std::filesystem::remove(Table::resolve(path));
    // The file was removed behind the table layer's back, so what it remembers about this path has
    // to be dropped before the next opening.
    Table::invalidate(path);
    HouseProp missing(c.run());
    const auto refused = missing.open();
    ASSERT_TRUE(refused);
    // The refusal must name both the table and the employee, so that the user knows which file is
    // missing.
    EXPECT_NE(refused->find("housepro"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("E1"), std::string::npos) << *refused;
}

}  // namespace
