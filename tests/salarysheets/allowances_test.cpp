// The allowance sheet and its dialogs on a month's `tsalary`: each dialog's rule as
// the user meets it, the other allowances' lines, the refusals, and the hand-back of
// the totals into the month page by Submit, Esc and the close box.
#include "salarysheets/sheets_fixture.h"

#include "salarysheets/allowances.h"
#include "salarysheets/valuation.h"

using namespace tav;
using namespace tav::test;
using namespace tav::salarysheets;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Tests work on one month's `tsalary` record and the dialogs write straight into it, so a test
// that reuses the record must reset the fields it depends on.
class Allowances : public SheetsTest {
protected:
    void SetUp() override { employee({}); }

    // EXPECT_TRUE records a failed opening but doesn't end the test, so a null sheet would still
    // be returned to the caller.
    std::unique_ptr<AllowanceSheet> sheet() {
        auto s = openAllowanceSheet(recorder());
        EXPECT_TRUE(s);
        return s;
    }
    // Builds a dialog directly, without going through the sheet, for month 6. The disabled flag
    // defaults to false; the table of rules passes true to reach the transport exemption.
    std::unique_ptr<Sheet> dialog(int number, bool disabled = false) {
        return allowanceDialog(number, run(), 6, tsalary(), disabled, recorder());
    }
};

struct Step {
    // Any other value is the name of the text box to fill.
    const char* box;   // "list": pick the item
    // For a list this is the zero-based item index written as text, since it is passed both to
    // std::stoi and to leave().
    const char* text;
};
struct DialogCase {
    const char* what;
    int dialog;
    dbf::Assignments before;
    std::vector<Step> steps;
    // For the logical fields a33 and a73 the number stands for a flag, 1 being true.
    std::vector<std::pair<const char*, int>> after;   // fields after OK
};

TEST_F(Allowances, EachDialogsRuleThroughItsBoxes) {
    // The house rent exemption is the least of the rent received, the rent paid less a tenth of
    // salary, and half the salary in a metro or 40% elsewhere. With 15000 + 5000 = 20000 as
    // salary, the metro case compares 12000, 15000 - 2000 = 13000 and 10000, so 10000 is exempt
    // and 2000 taxable. Elsewhere 40% gives 8000. Rent of 1500 is below the tenth, so nothing is
    // exempt. For 905, 300 - 90.5 = 209.5 rounds to 210.
    const DialogCase cases[] = {
        {"academic, spent above received", 1, {}, {{"a1", "1000"}, {"a2", "1500"}}, {{"a3", 1000}, {"a4", 0}, {"a5", 0}}},
        {"travel concession, exempt equal", 2, {}, {{"a6", "4000"}, {"a7", "4000"}}, {{"a8", 0}}},
        {"children education, one child", 3, {}, {{"a12", "80"}, {"list", "1"}}, {{"a14", 0}, {"a13", 2}}},
        {"children education, none chosen", 3, {{"a14", 55}}, {{"a12", "900"}}, {{"a14", 55}, {"a13", 0}}},
        {"city compensatory", 4, {}, {{"a15", "700"}}, {{"a16", 700}, {"a18", 700}}},
        {"transport, differently abled", 5, {}, {{"a19", "5000"}}, {{"a20", 1800}}},
        {"counter insurgency", 6, {}, {{"a21", "5000"}}, {{"a22", 1100}, {"a23", 1100}}},
        {"counter insurgency below", 6, {}, {{"a21", "3000"}}, {{"a23", 0}}},
        {"daily", 7, {}, {{"a24", "900"}, {"a25", "300"}}, {{"a26", 600}}},
        {"entertainment clears its exempt", 8, {{"a28", 99}}, {{"a27", "2500"}}, {{"a28", 0}, {"a29", 2500}}},
        {"field area, exempt above", 9, {}, {{"a30", "2000"}, {"a71", "2600"}}, {{"a31", 0}}},
        {"foreign, condition met", 10, {}, {{"a32", "4000"}, {"list", "0"}}, {{"a34", 0}, {"a33", 1}}},
        {"foreign, not met", 10, {}, {{"a32", "4000"}, {"list", "1"}}, {{"a34", 4000}, {"a33", 0}}},
        {"hill compensatory", 12, {}, {{"a37", "800"}, {"a72", "300"}}, {{"a38", 500}}},
        {"hostel, more than one", 14, {}, {{"a39", "1000"}, {"list", "2"}}, {{"a41", 400}, {"a40", 3}}},
        {"hostel, no child", 14, {}, {{"a39", "1000"}, {"list", "0"}}, {{"a41", 1000}, {"a40", 1}}},
        {"medical", 15, {}, {{"a45", "1250"}}, {{"a48", 1250}}},
        {"modified field area", 16, {}, {{"a49", "900"}, {"a50", "1000"}}, {{"a51", 0}}},
        {"servant", 18, {}, {{"a55", "3000"}, {"a57", "1000"}}, {{"a58", 2000}}},
        {"tiffin", 19, {}, {{"a59", "450"}}, {{"a60", 450}}},
        {"travelling", 20, {}, {{"a61", "6000"}, {"a17", "2500"}}, {{"a62", 3500}}},
        {"tribal area", 21, {}, {{"a63", "200"}, {"a64", "500"}}, {{"a65", 0}}},
        {"washing, received only", 22, {}, {{"a66", "500"}}, {{"a67", 500}, {"a68", 0}}},
        {"washing, exempt above", 22, {}, {{"a66", "500"}, {"a67", "700"}}, {{"a67", 500}, {"a68", 0}}},
        {"washing, negative exempt", 22, {}, {{"a66", "500"}, {"a67", "-40"}}, {{"a67", 0}, {"a68", 500}}},
        {"washing, part exempt", 22, {}, {{"a66", "500"}, {"a67", "200"}}, {{"a68", 300}}},
        {"uniform", 23, {}, {{"a69", "900"}, {"a47", "1000"}}, {{"a70", 0}}},
        {"house rent, metro", 13, {{"salary", 15000}, {"allow1_rcd", 5000}},
         {{"a42", "12000"}, {"list", "0"}, {"a43", "15000"}}, {{"a74", 10000}, {"a44", 2000}, {"a73", 1}}},
        {"house rent, not metro", 13, {{"salary", 15000}, {"allow1_rcd", 5000}},
         {{"a42", "12000"}, {"list", "1"}, {"a43", "15000"}}, {{"a74", 8000}, {"a44", 4000}, {"a73", 0}}},
        {"house rent, rent below a tenth", 13, {{"salary", 15000}, {"allow1_rcd", 5000}},
         {{"a42", "12000"}, {"a43", "1500"}}, {{"a74", 0}, {"a44", 12000}}},
        {"house rent, fractions to the rupee", 13, {{"salary", 905}},
         {{"a42", "500"}, {"list", "1"}, {"a43", "300"}}, {{"a74", 210}, {"a44", 290}}},
        {"house rent, exemption overtyped", 13, {{"salary", 20000}},
         {{"a42", "12000"}, {"a43", "15000"}, {"a74", "3000"}}, {{"a74", 3000}, {"a44", 9000}}},
    };
    // The cases share one record, so each starts by clearing it; SCOPED_TRACE names the case in a
    // failure message.
    for (const DialogCase& dc : cases) {
        SCOPED_TRACE(dc.what);
        std::vector<std::pair<std::string, dbf::Value>> clear;
        // a33 and a73 are logical fields and need a bool; the other fields written here are
        // numbers. a52 is left out.
        for (int i = 1; i <= 74; ++i)
            if (i != 52) clear.emplace_back("a" + std::to_string(i), i == 33 || i == 73 ? dbf::Value(false) : dbf::Value(0));
        // The salary heads are cleared too, or the 20000 of one house rent case would carry into
        // the next.
        for (const char* head : {"salary", "allow1_rcd", "annuity", "comm_amt"}) clear.emplace_back(head, 0);
        setT(clear);
        // Must follow the clearing, which would otherwise wipe the case's starting values.
        setT(dc.before);
        // Disabled is passed for all cases; it shows in the transport one, where 5000 received
        // leaves 1800 taxable.
        auto d = dialog(dc.dialog, true);
        ASSERT_TRUE(d);
        for (const Step& s : dc.steps) {
            // A list needs the pick before the leave, while a text box gets its new text through
            // leave() itself.
            if (std::string(s.box) == "list") {
                d->pick("list", std::stoi(s.text));
                EXPECT_TRUE(d->leave("list", s.text));
            } else {
                d->enter(s.box);
                EXPECT_TRUE(d->leave(s.box, s.text));
            }
        }
        d->enter(dc.dialog == 17 ? "OK" : "Ok");
        d->press("Ok");
        EXPECT_TRUE(d->done);
        for (const auto& [field, value] : dc.after) {
            // The digits after the "a" select how to read the field: "a33" gives 33, which is read
            // with flag() and not as a number.
            const int i = std::stoi(std::string(field).substr(1));
            if (i == 33 || i == 73) EXPECT_EQ(tsalary().flag(field), value == 1) << field;
            else EXPECT_EQ(t(field), Decimal(value)) << field;
        }
    }
    // Checked once after the loop, so a message from any of the cases fails the test.
    EXPECT_TRUE(told.empty());
}

TEST_F(Allowances, BadInputIsRefusedAndStoresNothing) {
    setT({{"a21", 700}, {"a22", 0}});
    auto d = dialog(6);
    // Letters, a sign, a fraction and an eleventh digit are refused alike, with the same message.
    for (const char* bad : {"12a", "-5", "1.5", "12345678901"}) {
        SCOPED_TRACE(bad);
        told.clear();
        EXPECT_FALSE(d->leave("a21", bad));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], kWholeRupees);
        EXPECT_EQ(d->focusTo, "a21");
        // a21 keeps its 700 and a22 isn't recomputed, so a refusal leaves the record as it was.
        EXPECT_EQ(t("a21"), Decimal(700));
        EXPECT_EQ(t("a22"), Decimal(0));
    }
    // a foreign allowance taxable above received: "Check AMOUNT", OK does not act
    told.clear();
    setT({{"a32", 1000}});
    auto f = dialog(10);
    // Leaving the box accepts 1500 against 1000 received; the comparison comes at Ok, so the user
    // may correct the boxes in either order.
    EXPECT_TRUE(f->leave("a34", "1500"));
    f->enter("Ok");
    f->press("Ok");
    EXPECT_FALSE(f->done);
    EXPECT_EQ(told, std::vector<std::string>{"Check AMOUNT"});   // once for the click that reached Ok
    EXPECT_EQ(f->focusTo, "a34");
    f->press("Ok");
    EXPECT_FALSE(f->done);
    // told isn't cleared in between, so two entries mean that the second press repeated the
    // message.
    EXPECT_EQ(told.size(), 2u);
    EXPECT_TRUE(f->leave("a34", "900"));
    f->enter("Ok");
    f->press("Ok");
    EXPECT_TRUE(f->done);
    EXPECT_EQ(t("a34"), Decimal(900));
    // a house rent exemption above the allowance
    told.clear();
    setT({{"a42", 1000}, {"a74", 400}});
    auto h = dialog(13);
    // Unlike the foreign allowance, this limit is checked as the box is left, so the earlier 400
    // stays.
    EXPECT_FALSE(h->leave("a74", "1500"));
    EXPECT_EQ(told, std::vector<std::string>{"Amount Exempted can't be more than Amount Received"});
    EXPECT_EQ(t("a74"), Decimal(400));
}

TEST_F(Allowances, ARefusedYearOrMonthOpensNothing) {
    shell::globals().xyear = "2027-28";
    EXPECT_FALSE(allowanceDialog(5, c.run(kCode, "2027-28"), 6, tsalary(), false, recorder()));
    EXPECT_EQ(told, std::vector<std::string>{"No tax rules for assessment year 2027-28"});
    told.clear();
    // The valid year is put back first, so that the month alone causes the next refusal.
    shell::globals().xyear = "2026-27";
    shell::globals().xmnth = 13;
    EXPECT_FALSE(openAllowanceSheet(recorder()));
    EXPECT_EQ(told, std::vector<std::string>{"Month 13 is not a month of 1 to 12"});
    EXPECT_TRUE(form->isEnabled());   // the opener's disabled form is given back
    // a sheet whose totals would reach no month page
    told.clear();
    // Month 7 passes the range check, which leaves the month page as the reason for this refusal.
    shell::globals().xmnth = 7;
    EXPECT_FALSE(openAllowanceSheet(recorder()));
    EXPECT_EQ(told, std::vector<std::string>{kNoMonthPage});
}

TEST_F(Allowances, HeadsOpenTheirDialogOnFocusOrOnClick) {
    auto s = sheet();
    // The driver holds the dialog that the sheet opens, so a null drive.dialog means that none was
    // opened.
    Driver drive(*s);
    for (const AllowanceHead& h : kAllowanceHeads) {
        SCOPED_TRACE(h.caption);
        drive.dialog.reset();
        s->enter(h.field);
        // A head opens its dialog on focus or on click, not both; the reset before each action
        // keeps an earlier dialog from counting.
        EXPECT_EQ(bool(drive.dialog), h.opensOnFocus);
        drive.dialog.reset();
        s->press(h.field);
        EXPECT_EQ(bool(drive.dialog), !h.opensOnFocus);
    }
    // a value typed straight into a head box is its taxable amount
    EXPECT_TRUE(drive.type("a70", "300"));
    EXPECT_EQ(t("a70"), Decimal(300));
    // The sheet must be told that its dialog has closed; it then sends the focus to Submit.
    s->childClosed();
    EXPECT_EQ(s->focusTo, "Submit");
}

TEST_F(Allowances, SubmitEscAndTheCloseBoxHandTheTotalsBack) {
    enum Exit { Submit, Esc, CloseBox };
    for (Exit exit : {Submit, Esc, CloseBox}) {
        SCOPED_TRACE(int(exit));
        page->boxes.clear();
        page->focused.clear();
        // The form and msalshow start in the opposite state, so the checks at the end prove that
        // each exit sets them.
        form->setEnabled(false);
        shell::globals().msalshow = false;
        // a71 exceeds a30 on purpose: the exempt total may count 2000 of it, not 2600.
        setT({{"a19", 5000}, {"a20", 0}, {"a30", 2000}, {"a71", 2600}, {"a31", 0}, {"a9", 50}, {"a46", 5}});
        auto s = sheet();
        Driver drive(*s);
        // the transport dialog, for an employee who is not disabled
        s->enter("a20");
        ASSERT_TRUE(drive.dialog);
        EXPECT_TRUE(drive.dialog->leave("a19", "5000"));
        drive.dialog->press("Ok");
        s->childClosed();
        s->enter("Submit");
        // Entering Submit computes the total: the transport dialog taxes all 5000 for an employee
        // who isn't disabled, and a31 adds nothing.
        EXPECT_EQ(s->text("Total Taxable"), "5000");
        if (exit == Submit) s->press("Submit");
        if (exit == Esc) s->escape();
        if (exit == CloseBox) {
            EXPECT_TRUE(s->closeBox());
        }
        EXPECT_TRUE(s->done);
        EXPECT_EQ(page->boxes["allow_tax"], Decimal(5000));
        // Received is 7050 and exempt 2005; a9 counts in the first and a46 in the second, and
        // neither changes the taxable 5000.
        EXPECT_EQ(page->boxes["allow_amt"], Decimal(5000 + 2000 + 50));
        EXPECT_EQ(page->boxes["allow_exm"], Decimal(2000 + 5));
        EXPECT_EQ(page->focused, "perk_tax");
        EXPECT_TRUE(form->isEnabled());
        EXPECT_TRUE(shell::globals().msalshow);
    }
}

TEST_F(Allowances, ATypedTotalStandsUntilSubmitIsEntered) {
    setT({{"a48", 700}});
    auto s = sheet();
    EXPECT_TRUE(s->leave("Total Taxable", "12"));
    EXPECT_EQ(s->text("Total Taxable"), "12");
    // Entering Submit recomputes the total from the record, so the 700 in a48 replaces the typed
    // 12.
    s->enter("Submit");
    EXPECT_EQ(s->text("Total Taxable"), "700");
}

TEST_F(Allowances, OtherAllowanceLinesInTheirOwnTable) {
    auto d = dialog(17);
    ASSERT_TRUE(d);
    dbf::Table oall = dbf::Table::open(c.employeePath(kCode, "o_all"));
    ASSERT_EQ(oall.liveCount(), 12u);
    // Opening the dialog creates the table with twelve rows, where row number and month agree.
    for (uint32_t r = 1; r <= 12; ++r) EXPECT_EQ(oall.record(r).number("month"), Decimal(int(r)));
    // a second opening appends nothing
    EXPECT_TRUE(dialog(17));
    EXPECT_EQ(dbf::Table::open(c.employeePath(kCode, "o_all")).liveCount(), 12u);

    // The length counts single-byte characters: 16 up to \xFC plus 9 is 25. Counted as UTF-8 the
    // two accented letters would make it 27 and over the limit.
    const std::string name = "Caf\xE9 allowance \xFC" + std::string(9, 'x');   // 25 characters
    EXPECT_TRUE(d->leave("oall1_d", name));
    EXPECT_FALSE(d->leave("oall2_d", name + "y"));
    EXPECT_EQ(told, std::vector<std::string>{"Particulars take at most 25 characters"});
    EXPECT_TRUE(d->leave("oall1_a", "5000"));
    EXPECT_TRUE(d->leave("oall1_e", "7000"));
    EXPECT_TRUE(d->leave("oall10_a", "9999999999"));
    EXPECT_TRUE(d->leave("oall10_e", "1"));
    // Exempt above received gives 0 taxable, not -2000.
    EXPECT_EQ(d->text("oall1_t"), "0");
    EXPECT_EQ(d->text("oall1_d"), name);
    // the month's received total would not fit its field: refused, nothing stored
    told.clear();
    // 5000 + 9999999999 = 10000004999 has eleven digits, one more than the field takes.
    d->press("OK");
    EXPECT_FALSE(d->done);
    EXPECT_EQ(told, std::vector<std::string>{"The total of the lines can't be more than 9999999999"});
    EXPECT_EQ(t("a53"), Decimal(0));
    EXPECT_TRUE(d->leave("oall10_a", "9999990000"));
    d->press("OK");
    EXPECT_TRUE(d->done);
    // The total now fits, at 9999990000 + 5000. Exempt is 7000 + 1 as typed, and taxable is 0 +
    // 9999989999. The amounts exceed 32 bits, hence int64_t.
    EXPECT_EQ(t("a53"), Decimal(int64_t(9999995000)));
    EXPECT_EQ(t("a56"), Decimal(7001));
    EXPECT_EQ(t("a54"), Decimal(int64_t(9999989999)));
    // the sheet counts the line as received less taxable: 5000, not 7000
    const AllowanceTotals totals = allowanceTotals([&](std::string_view f) { return tsalary().num(f); });
    EXPECT_EQ(totals.exempt, Decimal(5001));
    // the line is stored in June's row
    dbf::Table again = dbf::Table::open(c.employeePath(kCode, "o_all"));
    EXPECT_EQ(again.record(6).number("oall1_a"), Decimal(5000));
    EXPECT_EQ(again.record(5).number("oall1_a"), Decimal(0));
}

}  // namespace
