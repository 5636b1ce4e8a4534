#include "masters/otmast.h"

#include <gtest/gtest.h>

#include "otmast_fixture.h"
#include "platform/dbf/table.h"
#include "shell/globals.h"

using namespace tav;
using namespace tav::masters;
using tav::test::MastersFolder;

// ---------------------------------------------------------------- rules

TEST(ResidentRules, StatusFromTheFourthLetterOfThePan) {
    const std::pair<const char*, int> cases[] = {
        {"ABCCD1234E", 2}, {"abccd1234e", 2}, {"ABCPD1234E", 1}, {"ABCFD1234E", 1}, {"PANNOTAVBL", 1},
        {"PANAPPLIED", 1}, {"", 1},           {"ABC", 1},        {"  ABCC", 2},
    };
    for (const auto& [pan, status] : cases) EXPECT_EQ(residentStatusFromPan(pan), status) << pan;
}

TEST(ResidentRules, NoPanRateAndItsTexts) {
    const std::tuple<const char*, int, const char*, const char*> cases[] = {
        {"194C", 20, "=> Please note this deductee having no PAN rate of TDS will be 20% ",
         "Please note this deductee having no PAN rate of TDS will be 20%"},
        {"194Q", 5, "=> Please note this deductee having no PAN rate of TDS will be 5% ",
         "Please note this deductee having no PAN rate of TDS will be 5%"},
        {"194 ", 20, nullptr, nullptr},
        {"194q", 5, nullptr, nullptr},
    };
    for (const auto& [section, rate, note, message] : cases) {
        EXPECT_EQ(noPanRate(section), Decimal(rate)) << section;
        if (note) {
            EXPECT_EQ(noPanNote(section), note);
        }
        if (message) {
            EXPECT_EQ(noPanMessage(section), message);
        }
    }
}

TEST(ResidentRules, StateCodesAndPositions) {
    const std::pair<int, const char*> cases[] = {{0, "00"}, {1, "01"}, {9, "09"}, {10, "10"}, {35, "35"}, {36, "99"}};
    for (const auto& [pos, code] : cases) {
        EXPECT_EQ(stateCodeOf(pos), code) << pos;
        EXPECT_EQ(statePositionOf(code), pos) << code;
    }
    for (const char* none : {"", " ", "0", "36", "9A", "100"}) EXPECT_EQ(statePositionOf(none), 0) << none;
    EXPECT_EQ(statePositionOf("7"), 7);
}

TEST(ResidentRules, ProperCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"  ram kumar SHARMA ", "Ram Kumar Sharma"}, {"M/S. ABC TRADERS", "M/s. Abc Traders"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(properCase(in), out);
}

// ---------------------------------------------------------------- the master

namespace {

class ResidentMasterTest : public MastersFolder {
protected:
    ResidentMaster opened() {
        ResidentMaster m(ui::boxes());
        m.open();
        return m;
    }
    // A master filled in as a user would before Save.
    static void fill(ResidentMaster& m, const char* code, const char* name, const char* pan) {
        m.boxes.code = code;
        m.leaveCode();
        m.boxes.name = name;
        m.leaveName();
        m.boxes.pan = pan;
        m.leavePan();
    }
    static dbf::Assignments master(const char* year, const char* section, const char* code, const char* pan) {
        return {{"year", dbf::Value(year)}, {"section", dbf::Value(section)}, {"ocode", dbf::Value(code)},
                {"name", dbf::Value("Someone")}, {"panno", dbf::Value(pan)}, {"status", dbf::Value(1)},
                {"tds_r_at", dbf::Value(1)}};
    }
};

}  // namespace

TEST_F(ResidentMasterTest, ANameWithTheFieldMarkOrAControlCharacterIsRefused) {
    const std::string refused = "The box \"Name\" may not hold \"^\", a line break or another control character.";
    for (const std::string& name : {std::string("Acme ^ Builders"), std::string("Acme\nBuilders"), std::string("Acme\x1F")}) {
        SCOPED_TRACE(name);
        ui::ScriptedMessageBoxes boxes;
        ResidentMaster m = opened();
        m.boxes.code = "D1";
        m.leaveCode();
        m.boxes.name = name;
        EXPECT_EQ(m.leaveName().focus, Box::Name);
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text.toStdString(), refused);
        EXPECT_EQ(m.boxes.name, name);   // left as typed for the user to mend
        m.boxes.pan = "AAACB1234C";
        m.leavePan();
        EXPECT_EQ(m.save().focus, Box::Name);   // Save refuses it too, writing nothing
    }
}

TEST_F(ResidentMasterTest, OpensOnTheSectionWithItsFirstCategory) {
    ResidentMaster m = opened();
    EXPECT_EQ(m.caption(), "Master Maintenance - Payments to contractors - Sec. 194C");
    EXPECT_EQ(m.mode(), Mode::Add);
    EXPECT_EQ(m.xostat(), 1);
    ASSERT_EQ(m.categoryList().size(), 6u);
    EXPECT_EQ(m.categoryPos, 1);
    EXPECT_EQ(m.boxes.trate, Decimal(1));
    EXPECT_EQ(m.statePos, 9);
    EXPECT_EQ(m.states()[8], "DELHI");
    EXPECT_FALSE(m.lowRateEnabled);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ResidentMasterTest, CategoriesOfSection194AreOnlyItsOwn) {
    shell::globals().xsec = "194 ";
    shell::globals().xsecd = "Dividends";
    ResidentMaster m = opened();
    ASSERT_FALSE(m.categoryList().empty());
    for (const Category& c : m.categoryList()) EXPECT_EQ(c.descript, "Dividends");
    EXPECT_EQ(m.caption(), "Master Maintenance - Dividends - Sec. 194 ");
}

TEST_F(ResidentMasterTest, SurchargeAndCessStayEditableOnlyIn2010_11) {
    for (const char* year : {"2010-11", "2011-12", "2026-27"}) {
        shell::globals().xyear = year;
        ResidentMaster m = opened();
        const bool open2010 = std::string(year) == "2010-11";
        EXPECT_EQ(m.surchargeCessEnabled, open2010) << year;
        m.applyTdsAt(2, false);
        m.applyTdsAt(1, false);
        EXPECT_EQ(m.surchargeCessEnabled, open2010) << year;
        m.applyTdsAt(1, true);   // a click enables them in every year
        EXPECT_TRUE(m.surchargeCessEnabled) << year;
    }
}

TEST_F(ResidentMasterTest, StatusListSendsTheFocusOn) {
    ResidentMaster m = opened();
    EXPECT_EQ(m.leaveStatus(2).focus, Box::Category);   // Corporate in 194C
    EXPECT_EQ(m.xostat(), 2);
    EXPECT_EQ(m.categoryList().size(), 3u);
    shell::globals().xsec = "194J";
    ResidentMaster j = opened();
    EXPECT_EQ(j.leaveStatus(2).focus, Box::TdsAt);
    EXPECT_EQ(j.leaveStatus(1).focus, Box::Category);
    j.clickCategory(2);
    EXPECT_EQ(j.boxes.trate, Decimal(2));   // fees for technical services
}

TEST_F(ResidentMasterTest, TdsAtSetsTheRateBoxes) {
    ResidentMaster m = opened();
    m.clickCategory(4);   // others - contract, 2 %
    EXPECT_EQ(m.applyTdsAt(2, true).focus, Box::CertNo);
    EXPECT_TRUE(m.boxes.trate.isZero() && m.boxes.total.isZero());
    EXPECT_TRUE(m.lowRateEnabled && m.certEnabled && !m.rateBoxesEnabled);
    EXPECT_EQ(m.certMaxLength, 10);
    m.boxes.lrate = Decimal(1);
    m.applyTdsAt(3, true);
    EXPECT_TRUE(m.boxes.lrate.isZero());
    EXPECT_FALSE(m.lowRateEnabled);
    EXPECT_EQ(m.certMaxLength, 16);
    m.boxes.certNo = "X";
    EXPECT_EQ(m.applyTdsAt(1, true).focus, Box::Save);
    EXPECT_EQ(m.boxes.trate, Decimal(2));
    EXPECT_TRUE(m.boxes.certNo.empty());
    EXPECT_FALSE(m.certEnabled);
}

TEST_F(ResidentMasterTest, CommissionNoteOfAy2017_18) {
    shell::globals().xsec = "194H";
    shell::globals().xyear = "2017-18";
    ResidentMaster m = opened();
    m.applyTdsAt(1, true);
    EXPECT_TRUE(shown().empty());
    m.applyTdsAt(1, false);
    EXPECT_EQ(shown(), otmasttext::Rate194H);
    EXPECT_EQ(boxes.records().back().flags, ui::style::Information);
}

TEST_F(ResidentMasterTest, SaveChecksCollectTheirLines) {
    addMaster(master("2026-27", "194A", "ABC", "ABCPD1234E"));
    struct Case {
        const char* code;
        const char* name;
        const char* pan;
        int basis;
        const char* cert;
        const char* expected;   // the collected message
        Box focus;
    };
    const Case cases[] = {
        {"", "", "", 1, "", "=> Code can't be Blank \n=> Name can't be Blank\n=> PAN Number is Blank", Box::Code},
        {"abc", "X", "ABCPD1234E", 1, "", "=> This Code already entered in Section 194A", Box::Code},
        {"A1", "X", "ABCPD123", 1, "", "=> Enter proper PAN Number", Box::Pan},
        {"A1", "X", "ABCPD1234E", 2, "123456789", "=> Enter proper Certificate Number issued by A.O. in format '9999AA999A' ",
         Box::CertNo},
    };
    for (const Case& c : cases) {
        ResidentMaster m = opened();
        m.boxes.code = c.code;
        m.boxes.name = c.name;
        m.boxes.pan = c.pan;
        m.applyTdsAt(c.basis, true);
        m.boxes.certNo = c.cert;
        ui::ScriptedMessageBoxes seen;
        const Step s = m.save();
        ASSERT_FALSE(seen.texts().isEmpty()) << c.code;
        EXPECT_EQ(seen.texts().front().toStdString(), c.expected) << c.code;
        EXPECT_EQ(seen.records().front().flags, ui::style::Exclamation);
        EXPECT_EQ(s.focus, c.focus) << c.code;
        EXPECT_EQ(rows("ot_mast").size(), 1u) << "nothing written for " << c.code;
        if (c.focus == Box::Code && c.code[0]) {
            EXPECT_TRUE(m.boxes.code.empty());
        }
    }
}

TEST_F(ResidentMasterTest, PanPlaceholdersAndTheDeductorsOwnPan) {
    shell::globals().xpanno = "AAACD1234F";
    struct Case {
        const char* pan;
        bool accepted;
        bool formatMessage;   // panchk's own message comes first
    };
    const Case cases[] = {
        {"PANNOTAVBL", true, false}, {"PANAPPLIED", false, true}, {"PANINVALID", false, true},
        {"AAACD1234F", false, false}, {"ABCPD1234E", true, false},
    };
    int code = 0;
    for (const Case& c : cases) {
        ResidentMaster m = opened();
        fill(m, (std::string("P") + std::to_string(++code)).c_str(), "Payee", c.pan);
        ui::ScriptedMessageBoxes seen;
        m.save();
        const bool refused = seen.texts().join('|').contains("=> Enter proper PAN Number");
        EXPECT_EQ(!refused, c.accepted) << c.pan;
        EXPECT_EQ(!seen.texts().isEmpty() && seen.texts().front() == " PAN is not in Proper Format XXXXX1111X",
                  c.formatMessage)
            << c.pan;
    }
    shell::globals().xpanno.clear();
    ResidentMaster m = opened();
    fill(m, "P9", "Payee", "AAACD1234F");
    m.save();
    EXPECT_EQ(rows("ot_mast").size(), 3u);   // without a PAN of its own every good PAN is taken
}

TEST_F(ResidentMasterTest, AnEmptyPanOffersThePlaceholders) {
    ResidentMaster m = opened();
    m.boxes.pan = " ";
    EXPECT_EQ(m.leavePan().focus, Box::Placeholders);
    EXPECT_TRUE(m.placeholdersShown);
    EXPECT_EQ(m.placeholderPos, 1);
    m.pickPlaceholder(2);
    EXPECT_EQ(m.boxes.pan, "PANAPPLIED");
    EXPECT_FALSE(m.placeholdersShown);
    EXPECT_EQ(m.status, 1);
    m.boxes.pan = "abccd1234e";
    m.leavePan();
    EXPECT_EQ(m.boxes.pan, "ABCCD1234E");
    EXPECT_EQ(m.status, 2);
}

TEST_F(ResidentMasterTest, NoPanRateOfAFullRateDeductee) {
    struct Case {
        const char* year;
        const char* section;
        int basis;
        const char* surcharge;
        const char* trate;   // stored
        const char* total;
    };
    const Case cases[] = {
        {"2026-27", "194C", 1, "0", "20", "20"},
        {"2026-27", "194Q", 1, "0", "5", "5"},
        {"2010-11", "194C", 1, "1", "20", "21"},
        {"2026-27", "194C", 2, "0", "0", "1.5"},   // the low rate stays; nothing else is touched
    };
    int n = 0;
    for (const Case& c : cases) {
        shell::Globals& g = shell::globals();
        g.xyear = c.year;
        g.xsec = c.section;
        ResidentMaster m = opened();
        fill(m, ("N" + std::to_string(++n)).c_str(), "No Pan", "PANNOTAVBL");
        m.applyTdsAt(c.basis, true);
        if (c.basis == 2) {
            m.boxes.lrate = *Decimal::parse("1.5");
            m.boxes.certNo = "1234AB567C";
        }
        m.boxes.surcharge = *Decimal::parse(c.surcharge);
        ui::ScriptedMessageBoxes seen;
        m.checkSave();
        if (c.basis == 1) EXPECT_EQ(seen.texts().join('|').toStdString(), noPanNote(c.section)) << c.section;
        else EXPECT_TRUE(seen.texts().isEmpty());
        m.save();
        const uint32_t r = rows("ot_mast").back();
        EXPECT_EQ(number("ot_mast", r, "trate"), *Decimal::parse(c.trate)) << c.year << c.section;
        EXPECT_EQ(number("ot_mast", r, "total_rat"), *Decimal::parse(c.total)) << c.year << c.section;
    }
}

TEST_F(ResidentMasterTest, SavePressedWithFaultsRepeatsTheNoPanNoteAlone) {
    ResidentMaster m = opened();
    m.boxes.code = "";
    m.boxes.name = "X";
    m.boxes.pan = "PANNOTAVBL";
    m.save();
    EXPECT_EQ(shown(), "=> Code can't be Blank |Please note this deductee having no PAN rate of TDS will be 20%");
    EXPECT_TRUE(rows("ot_mast").empty());
}

TEST_F(ResidentMasterTest, AHighRateWithAValidPanIsWarnedAndSaved) {
    shell::globals().xsec = "194B";
    ResidentMaster m = opened();
    fill(m, "W1", "Winner", "ABCPD1234E");
    m.checkSave();
    EXPECT_EQ(shown(), otmasttext::ChangeRate);
    m.save();
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(number("ot_mast", rows("ot_mast")[0], "trate"), Decimal(30));
}

TEST_F(ResidentMasterTest, ACodeThatBeginsAnotherIsTaken) {
    addMaster(master("2026-27", "194C", "ABC", "ABCPD1234E"));
    addMaster(master("2025-26", "194C", "AB", "ABCPD1234E"));   // another year
    ResidentMaster m = opened();
    fill(m, "AB", "Short Code", "ABCPD1234E");
    m.save();
    EXPECT_EQ(rows("ot_mast").size(), 3u);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ResidentMasterTest, NoTdsUnder197AKeepsAnyCertificate) {
    ResidentMaster m = opened();
    fill(m, "N1", "Nil Deduction", "ABCPD1234E");
    m.applyTdsAt(3, true);
    m.save();
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(number("ot_mast", rows("ot_mast")[0], "tds_r_at"), Decimal(3));
}

TEST_F(ResidentMasterTest, CreateModifyAndDelete) {
    ResidentMaster m = opened();
    fill(m, " pay01 ", "  sita ram traders", "ABCCD1234E");
    EXPECT_EQ(m.status, 2);
    m.leaveStatus(2);
    m.clickCategory(2);   // company - sub-contract
    m.boxes.add[0] = "1 Main Road";
    m.boxes.pin = "110001";
    const Step saved = m.save();
    EXPECT_EQ(saved.focus, Box::List);
    EXPECT_TRUE(m.boxes.code.empty() && m.boxes.name.empty() && m.boxes.pan.empty());
    ASSERT_EQ(m.masters().size(), 1u);

    const uint32_t r = rows("ot_mast")[0];
    const std::pair<const char*, const char*> stored[] = {
        {"ccode", shell::globals().xccode.c_str()}, {"year", "2026-27"}, {"ocode", "PAY01"},
        {"name", "Sita Ram Traders"},               {"state", "DELHI"},  {"statecode", "09"},
        {"remark", "N.R."},                         {"panno", "ABCCD1234E"}, {"section", "194C"},
        {"add1", "1 Main Road"},                    {"pinno", "110001"},
    };
    for (const auto& [field, value] : stored) EXPECT_EQ(text("ot_mast", r, field), value) << field;
    EXPECT_EQ(number("ot_mast", r, "status"), Decimal(2));
    EXPECT_EQ(number("ot_mast", r, "s_status"), Decimal(2));
    EXPECT_EQ(number("ot_mast", r, "total_rat"), Decimal(2));

    // modify: the shown master is rewritten, its code stays
    EXPECT_EQ(m.showMaster(0, true).focus, Box::Name);
    EXPECT_EQ(m.mode(), Mode::Modify);
    EXPECT_FALSE(m.listEnabled);
    EXPECT_EQ(m.categoryPos, 2);
    m.boxes.name = "Sita Ram And Sons";
    m.statePos = 36;
    EXPECT_EQ(m.checkModify().focus, Box::None);
    m.modify();
    EXPECT_EQ(m.mode(), Mode::Add);
    EXPECT_EQ(text("ot_mast", r, "name"), "Sita Ram And Sons");
    EXPECT_EQ(text("ot_mast", r, "statecode"), "99");
    EXPECT_EQ(text("ot_mast", r, "ocode"), "PAY01");

    // a payment of the year in the section keeps the master
    addPayment("194C", "2026-27", "PAY01", 1000);
    m.showMaster(0, true);
    Step s = m.checkDelete();
    EXPECT_TRUE(s.close);
    EXPECT_EQ(shown(), otmasttext::EntryExists2);
    EXPECT_EQ(boxes.records().back().flags, ui::style::Stop);
    s = m.deleteMaster();
    EXPECT_TRUE(s.close);
    EXPECT_EQ(boxes.texts().back().toStdString(), otmasttext::EntryExists);
    EXPECT_EQ(rows("ot_mast").size(), 1u);
}

TEST_F(ResidentMasterTest, DeletingAMasterWithoutPaymentsRemovesIt) {
    addMaster(master("2026-27", "194C", "D1", "ABCPD1234E"));
    addMaster(master("2025-26", "194C", "D1", "ABCPD1234E"));
    addPayment("194C", "2025-26", "D1", 500);   // another year's payment does not count
    addPayment("194A", "2026-27", "D1", 500);   // nor one of another section
    ResidentMaster m = opened();
    m.showMaster(0, true);
    EXPECT_FALSE(m.checkDelete().close);
    EXPECT_TRUE(m.deleteMaster().close);
    EXPECT_EQ(shown(), otmasttext::Deleted);
    EXPECT_EQ(boxes.records().back().flags, ui::style::Information);
    ASSERT_EQ(rows("ot_mast").size(), 1u);
    EXPECT_EQ(text("ot_mast", rows("ot_mast")[0], "year"), "2025-26");
}

TEST_F(ResidentMasterTest, AStoredBasisOutsideTheListShowsAsFullRate) {
    const std::pair<int, int> storedShown[] = {{3, 3}, {4, 1}, {0, 1}};   // the list has three entries
    int n = 0;
    for (const auto& [stored, shownBasis] : storedShown) {
        dbf::Assignments a = master("2026-27", "194C", ("B" + std::to_string(++n)).c_str(), "ABCPD1234E");
        a.push_back({"tds_r_at", dbf::Value(stored)});
        addMaster(a);
        ResidentMaster m = opened();
        m.showMaster(m.masters().size() - 1, false);
        EXPECT_EQ(m.basis, shownBasis) << stored;
        EXPECT_EQ(m.rateBoxesEnabled, shownBasis == 1) << stored;
    }
}

TEST_F(ResidentMasterTest, AnImportedMasterWithoutStateIsStoredWith00) {
    dbf::Assignments imported = master("2026-27", "194C", "IMP1", "ABCPD1234E");
    imported.push_back({"statecode", dbf::Value(" ")});
    imported.push_back({"s_status", dbf::Value(1)});
    const uint32_t r = addMaster(imported);
    ResidentMaster m = opened();
    m.showMaster(0, true);
    EXPECT_EQ(m.statePos, 0);
    m.checkModify();
    m.modify();
    EXPECT_EQ(text("ot_mast", r, "statecode"), "00");
    EXPECT_EQ(text("ot_mast", r, "state"), "");
}

TEST_F(ResidentMasterTest, ListSortsByNameOrCode) {
    dbf::Assignments a = master("2026-27", "194C", "Z1", "ABCPD1234E");
    a[3] = {"name", dbf::Value("Alpha")};
    dbf::Assignments b = master("2026-27", "194C", "A1", "ABCPD1234E");
    b[3] = {"name", dbf::Value("Beta")};
    addMaster(a);
    addMaster(b);
    addMaster(master("2026-27", "194A", "B1", "ABCPD1234E"));   // another section is not listed
    ResidentMaster m = opened();
    ASSERT_EQ(m.masters().size(), 2u);
    EXPECT_EQ(m.masters()[0].name, "Alpha");
    m.setSort(true);
    EXPECT_EQ(m.masters()[0].code, "A1");
    m.showMaster(1, false);
    EXPECT_EQ(m.mode(), Mode::View);
    EXPECT_EQ(m.boxes.code, "Z1");
}

TEST_F(ResidentMasterTest, AnotherSectionFromTheGrid) {
    ResidentMaster m = opened();
    m.boxes.code = "X";
    const std::vector<SectionEntry> sections = m.sections();
    auto row = [&](const char* code) {
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].code == code) return i;
        return sections.size();
    };
    Step s = m.pickSection(row("194A"));
    EXPECT_FALSE(s.close);
    EXPECT_EQ(s.focus, Box::Code);
    EXPECT_EQ(shell::globals().xsec, "194A");
    EXPECT_EQ(m.caption(), "Master Maintenance - Interest other than interest on securities - Sec. 194A");
    EXPECT_TRUE(m.boxes.code.empty());
    EXPECT_EQ(m.categoryList().front().descript, "Interest other than interest on securities");
    s = m.pickSection(row("195 "));
    EXPECT_TRUE(s.close);
    EXPECT_EQ(shell::globals().xsec, "195 ");
}

TEST_F(ResidentMasterTest, ASectionOutsideTheShippedListIsRefused) {
    EXPECT_THROW(paymentExists(app(), shell::globals().xccode, "19/.", "2026-27", "X"), dbf::DbfError);
    EXPECT_THROW(paymentExists(app(), "../X", "194C", "2026-27", "X"), dbf::DbfError);
    EXPECT_FALSE(paymentExists(app(), shell::globals().xccode, "194C", "2026-27", "X"));
}

TEST_F(ResidentMasterTest, StepsPutTheirMessagesToTheWindowNotOnTheScreen) {
    std::vector<std::pair<std::string, int>> told;
    ResidentMaster m([&](const std::string& text, int flags) {
        told.emplace_back(text, flags);
        return ui::answer::Ok;
    });
    m.open();
    const size_t shownBefore = boxes.records().size();
    EXPECT_EQ(m.enterName().focus, Box::Code);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{otmasttext::CodeBlank, ui::style::Exclamation}}));
    EXPECT_EQ(boxes.records().size(), shownBefore);   // no box of its own
}

TEST_F(ResidentMasterTest, EnteringNameOrAddressNeedsWhatComesBefore) {
    ResidentMaster m = opened();
    EXPECT_EQ(m.enterName().focus, Box::Code);
    EXPECT_EQ(shown(), otmasttext::CodeBlank);
    EXPECT_EQ(m.enterAdd1().focus, Box::Name);
    EXPECT_EQ(boxes.texts().back().toStdString(), otmasttext::NameBlank);
    m.boxes.code = "C";
    m.boxes.name = "N";
    EXPECT_EQ(m.enterName().focus, Box::None);
    EXPECT_EQ(m.enterAdd1().focus, Box::None);
}
