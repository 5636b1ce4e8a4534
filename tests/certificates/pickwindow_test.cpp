// The pick windows of the certificates: the list of the year's employees with salary
// in name order, marks, the checks on the action button with their messages, flags
// and focus, the receipt-number row of the year, and what the action hands over.
#include "certificates/pickwindow_form.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "certificates/cert_fixture.h"
#include "fixtures/qtapp.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/boxes.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::certificates;

namespace {

// Calling AddGlobalTestEnvironment from a static initializer registers the Qt environment before
// main can run any test. googletest owns the object afterwards; the pointer exists just to give
// the call somewhere to stand.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Builds the certificate company with its staff for every test, so the tests can rely on fixed
// codes and names, such as E05 in the first row.
class PickWindows : public test::CertificateFixture {
protected:
    void SetUp() override {
        CertificateFixture::SetUp();
        staff();
    }
    // Joins code and name because two pairs of employees share a name. The code is what shows
    // which of the two came first.
    std::vector<std::string> names(const PickList& l) {
        std::vector<std::string> out;
        for (const PickRow& r : l.rows()) out.push_back(r.code + " " + r.name);
        return out;
    }
    // Counts the rows of one year in the company's ntinfc table: 0 before the year is first
    // opened, 1 afterwards. A 2 would mean that opening or storing had appended a second row
    // instead of reusing the first.
    uint32_t receiptRows(const std::string& year) {
        dbf::Table t = dbf::Table::open(companyDir() + "ntinfc");
        uint32_t n = 0;
        for (uint32_t r : t.rows())
            if (strings::trimmed(t.record(r).text("year")) == year) ++n;
        return n;
    }
};

TEST_F(PickWindows, TheYearsEmployeesWithSalaryInNameOrderAndTheMarksInListOrder) {
    // The order found here is relied on by the later tests: row 0 is E05, 1 is E02, 2 is E01, 3 is
    // E03 and 4 is E04.
    PickList list = PickList::ofYear(ctx);
    // E06 has no salary, E03's other row is of another year; equal names keep record order
    EXPECT_EQ(names(list), (std::vector<std::string>{"E05 RAMESH K", "E02 " + std::string(test::kRamesh),
                                                     "E01 " + std::string(test::kRamesh), "E03 SITA DEVI",
                                                     "E04 SITA DEVI"}));
    EXPECT_FALSE(list.anyMarked());
    // marked C, A, B: handed over A, B, C
    list.toggle(3);
    list.toggle(0);
    list.toggle(2);
    list.toggle(4);
    list.toggle(4);   // a mark toggled twice is blank again
    EXPECT_EQ(list.markedCodes(), (std::vector<std::string>{"E05", "E01", "E03"}));
    // Three rows are marked at this point, so the count of 5 proves that setAll sets the marks.
    // Flipping them instead would leave 2.
    list.setAll(true);
    EXPECT_EQ(list.markedCodes().size(), 5u);
    list.setAll(false);
    EXPECT_FALSE(list.anyMarked());
}

TEST_F(PickWindows, EachCheckHasItsMessageFlagsAndBox) {
    using Box = Check::Box;
    PickList marked = PickList::ofYear(ctx);
    marked.toggle(0);
    const PickList none = PickList::ofYear(ctx);
    // One state of a window and the checks it must raise. An empty person stands for a window
    // without the person's fields and reaches actionChecks as a null pointer, which is different
    // from a person whose fields are all blank: the first raises no person checks, the second
    // raises three.
    struct Case {
        std::optional<Responsible> person;
        bool anyMarked;
        std::vector<std::tuple<std::string, int, Box>> checks;
    };
    // Today is passed in, so the result doesn't depend on the clock. It also marks the border: a
    // certificate dated 20 June passes, while 21 June gets "Check Date of certificate ?". A blank
    // date gets the blank message alone, not both.
    const dbf::Date today(2026, 6, 20);
    const Case cases[] = {
        {std::nullopt, true, {}},
        {std::nullopt, false, {{"Nothing has been Selected !", 32, Box::SelectAll}}},
        {Responsible{"ANAND RAO", "DIRECTOR", today}, true, {}},
        {Responsible{"", "", {}},
         false,
         {{"Name of Person cannot be Blank !", 40, Box::Person},
          {"Designation of Person cannot be Blank !", 40, Box::Design},
          {"Date of certificate cannot be Blank !", 40, Box::Date},
          {"Nothing has been Selected !", 32, Box::SelectAll}}},
        {Responsible{"ANAND RAO", "", dbf::Date(2026, 6, 21)},
         true,
         {{"Designation of Person cannot be Blank !", 40, Box::Design},
          {"Check Date of certificate ?", 40, Box::Date}}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<std::tuple<std::string, int, Box>> got;
        // Message, flags and focus are collected in the order returned, so the comparison also
        // fails if the right checks come in the wrong order.
        for (const Check& k : actionChecks(c.person ? &*c.person : nullptr, c.anyMarked ? marked : none, today))
            got.emplace_back(k.message, k.flags, k.focus);
        EXPECT_EQ(got, c.checks) << "case " << i;
    }
}

TEST_F(PickWindows, TheYearsReceiptRowIsMadeOnceAndEachYearKeepsItsOwn) {
    EXPECT_EQ(receiptRows("2026-27"), 0u);
    Receipts r = openReceipts(ctx, ReceiptKind::Receipt8);
    // Opening is not a pure read: it has just added the year's row, with all quarters blank.
    EXPECT_EQ(receiptRows("2026-27"), 1u);
    for (const std::string& q : r.quarter) EXPECT_EQ(q, "");
    r.quarter[0] = "QRSTUV12";
    r.quarter[3] = "12345678";
    writeReceipts(ctx, ReceiptKind::Receipt8, r);
    // The second opening must find the existing row. The count stays at 1 and the first and last
    // quarters come back as written.
    const Receipts again = openReceipts(ctx, ReceiptKind::Receipt8);
    EXPECT_EQ(receiptRows("2026-27"), 1u);
    EXPECT_EQ(again.quarter[0], "QRSTUV12");
    EXPECT_EQ(again.quarter[3], "12345678");

    // The copied context differs in the year alone, so both openings work on the same company. The
    // earlier year gets a row of its own, and its blank first quarter shows that nothing was
    // carried over from 2026-27.
    certificates::Context other = ctx;
    other.year = "2025-26";
    const Receipts earlier = openReceipts(other, ReceiptKind::Receipt8);
    EXPECT_EQ(receiptRows("2025-26"), 1u);
    EXPECT_EQ(earlier.quarter[0], "");
}

TEST(ReceiptNumbers, LettersAndDigitsOfEightOrDigitsOfFifteen) {
    struct Case {
        ReceiptKind kind;
        const char* text;
        bool valid;
    };
    // The lengths are upper limits, not exact sizes: "qrs12" has 5 characters and passes,
    // "QRSTUV123" has 9 and fails. Lower case is accepted, a hyphen is not, and an empty number is
    // valid because a quarter may have no receipt yet. For Ack15, 15 digits pass, 16 fail, and so
    // does a letter.
    const Case cases[] = {
        {ReceiptKind::Receipt8, "QRSTUV12", true},   {ReceiptKind::Receipt8, "qrs12", true},
        {ReceiptKind::Receipt8, "QRSTUV123", false}, {ReceiptKind::Receipt8, "QRS-12", false},
        {ReceiptKind::Receipt8, "", true},           {ReceiptKind::Ack15, "123456789012345", true},
        {ReceiptKind::Ack15, "1234567890123456", false}, {ReceiptKind::Ack15, "12345A", false},
    };
    for (const Case& c : cases) EXPECT_EQ(validReceipt(c.kind, c.text), c.valid) << c.text;
}

// The windows as a user drives them.
class PickWindowForms : public PickWindows {
protected:
    // Puts recorders in place of the programs that the windows start. Each one copies farr() and
    // the printer flag at the moment it is called, because the list of codes is emptied again once
    // the action ends and could not be read afterwards.
    void SetUp() override {
        PickWindows::SetUp();
        shell::registerOpener("ef12ba", [this] { runs.push_back({"ef12ba", farr(), shell::globals().xprints}); });
        shell::registerOpener("f12ba", [this] { runs.push_back({"f12ba", farr(), shell::globals().xprints}); });
        shell::registerOpener("npfile16", [this] { runs.push_back({"npfile16", farr(), shell::globals().xprints}); });
    }
    // One start of a program as the recorder saw it. The defaulted comparison lets EXPECT_EQ work
    // on whole vectors of runs, and googletest finds PrintTo by argument-dependent lookup to print
    // a readable line on failure.
    struct Run {
        std::string program;
        std::vector<std::string> codes;
        bool printer;
        bool operator==(const Run&) const = default;
        friend void PrintTo(const Run& r, std::ostream* os) {
            *os << r.program << (r.printer ? " printer" : "");
            for (const std::string& c : r.codes) *os << " " << c;
        }
    };
    std::vector<Run> runs;
    // Sends the key straight to the widget, so the test doesn't depend on the window being active.
    // sendEvent handles the event before it returns and does not take ownership, which is why the
    // event can live on the stack.
    static void enter(QWidget* w) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
};

TEST_F(PickWindowForms, Form12baMarksChoosesAndHandsTheCodesOverInListOrder) {
    auto* w = new Form12baWindow(ctx, PickList::ofYear(ctx));
    // The window is expected to delete itself after a successful action. QPointer turns null when
    // that happens, whereas w would be left dangling.
    QPointer<Form12baWindow> guard(w);
    w->show();
    EXPECT_EQ(w->windowTitle(), "Report Window");
    QTableView* grid = w->grid();
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "X");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Name of the Employee");
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));
    // the options, Excel chosen, and the caption "View" all the same
    ASSERT_EQ(w->options().size(), 3u);
    EXPECT_EQ(w->options()[0]->text(), "NotePad");
    EXPECT_EQ(w->options()[1]->text(), "Printer");
    EXPECT_EQ(w->options()[2]->text(), "Excel");
    EXPECT_TRUE(w->options()[2]->isChecked());
    EXPECT_EQ(w->actionButton()->text(), "View");

    // nothing marked: the message, and the focus to Select All
    {
        ui::ScriptedMessageBoxes boxes{ui::answer::Ok};
        w->actionButton()->click();
        ASSERT_EQ(boxes.records().size(), 1u);
        EXPECT_EQ(boxes.records()[0].text, "Nothing has been Selected !");
        EXPECT_EQ(boxes.records()[0].flags, 32);
        // The focus is looked at only after pending events have been handled, so a focus change
        // that the window queues has taken effect by then.
        QApplication::processEvents();
        EXPECT_EQ(w->focusWidget(), w->selectAllButton());
        EXPECT_TRUE(runs.empty());
    }

    // marks C (row 3), A (row 0) by Enter, B (row 2) by a click; a click on the name
    // column hands the focus back to the mark
    grid->setCurrentIndex(grid->model()->index(3, 2));
    // The cursor was put on the name column and has moved to column 0 of the same row, so the
    // Enter that follows marks row 3.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(3, 0));
    enter(grid);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    enter(grid);
    // The clicked signal is emitted directly, which spares the test from working out mouse
    // positions in the grid.
    emit grid->clicked(grid->model()->index(2, 0));
    emit grid->clicked(grid->model()->index(1, 2));   // not the mark column: no mark
    EXPECT_EQ(grid->model()->data(grid->model()->index(3, 0)).toString(), "X");
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 0)).toString(), "");

    // Choosing an output sets the caption: 0 gives "View", 1 "Print" and 2 "Create". Option 2 was
    // already checked on opening with the caption "View", so it is the choice that brings
    // "Create", not the checked state.
    w->chooseOutput(1);
    EXPECT_EQ(w->actionButton()->text(), "Print");
    w->chooseOutput(0);
    EXPECT_EQ(w->actionButton()->text(), "View");
    w->chooseOutput(2);
    EXPECT_EQ(w->actionButton()->text(), "Create");
    w->actionButton()->click();
    // The marks were made in the order E03, E05, E01 but arrive in list order. The final false is
    // the printer flag, since the output is Excel.
    EXPECT_EQ(runs, (std::vector<Run>{{"ef12ba", {"E05", "E01", "E03"}, false}}));
    EXPECT_TRUE(farr().empty());   // only while the action runs
    QApplication::processEvents();
    // processEvents alone does not deliver deferred deletions posted at this level, so they are
    // sent explicitly. Without this line the guard could still point to a live window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PickWindowForms, Form16ShowsEveryFaultInTurnAndStoresThePersonAndTheReceipts) {
    // The person's fields must be blanked before the window is built, as it fills its own fields
    // from the company row.
    setRow("company", {{"c_r_person", ""}, {"c_r_design", ""}, {"c_r_date", dbf::Date()}});
    auto* w = new Form16Window(ctx, PickList::ofYear(ctx), ReceiptKind::Receipt8);
    w->show();
    EXPECT_EQ(w->objectName(), "nprint16");
    EXPECT_EQ(receiptRows("2026-27"), 1u);   // made on opening
    ASSERT_NE(w->outputList(), nullptr);
    EXPECT_EQ(w->outputList()->itemText(0), "Screen");
    EXPECT_EQ(w->outputList()->itemText(1), "Printer");
    {
        ui::ScriptedMessageBoxes boxes;
        w->actionButton()->click();
        // One click shows all four messages one after another; the action does not stop at the
        // first. The focus then ends at the field of the last one, the Select All button.
        EXPECT_EQ(boxes.texts(), (QStringList{"Name of Person cannot be Blank !",
                                              "Designation of Person cannot be Blank !",
                                              "Date of certificate cannot be Blank !", "Nothing has been Selected !"}));
        QApplication::processEvents();
        EXPECT_EQ(w->focusWidget(), w->selectAllButton());
    }
    w->responsible()->person()->setText("ANAND RAO");
    w->responsible()->design()->setText("DIRECTOR");
    w->responsible()->date()->setDate(dbf::Date(2026, 6, 25));   // after today
    w->selectAllButton()->click();
    {
        ui::ScriptedMessageBoxes boxes;
        w->actionButton()->click();
        EXPECT_EQ(boxes.texts(), QStringList{"Check Date of certificate ?"});
        QApplication::processEvents();
        EXPECT_EQ(w->focusWidget(), w->responsible()->date());
    }
    EXPECT_TRUE(runs.empty());
    w->responsible()->date()->setDate(dbf::Date(2026, 6, 20));
    w->quarter(0)->setText("QRSTUV12");
    w->chooseOutput(1);
    EXPECT_EQ(w->actionButton()->text(), "Print");
    w->actionButton()->click();
    // Select All hands over all five codes, and true is the printer flag set by output 1.
    EXPECT_EQ(runs, (std::vector<Run>{{"npfile16", {"E05", "E02", "E01", "E03", "E04"}, true}}));

    // Read back through the tables, not from the window's fields, to show that the values were
    // really stored.
    const Responsible stored = readResponsible(ctx);
    EXPECT_EQ(stored.person, "ANAND RAO");
    EXPECT_EQ(stored.design, "DIRECTOR");
    EXPECT_EQ(stored.date, dbf::Date(2026, 6, 20));
    EXPECT_EQ(openReceipts(ctx, ReceiptKind::Receipt8).quarter[0], "QRSTUV12");
    // Storing has filled the row made on opening and not added another.
    EXPECT_EQ(receiptRows("2026-27"), 1u);
}

// The person goes to the company table and the receipts to ntinfc, and the two must change
// together or not at all. Each case breaks the storing at a different point and then compares both
// files byte for byte.
TEST_F(PickWindowForms, Form16PersonAndReceiptsNotStoredLeaveBothTablesAsBeforeAndNothingRuns) {
    const std::string company = root + "company.dbf";
    const std::string receipts = companyDir() + "ntinfc.dbf";
    // The damaged receipt table must stay the last case. Its first byte is not restored within the
    // loop, so a later case would have to open its window on a broken table.
    struct Case {
        const char* what;
        bool damageReceipts;   // the second table cannot be read: the person was written by then
        bool journalFails;
        std::vector<std::string> says;
    } cases[] = {
        {"the journal cannot be written", false, true,
         {"No space left on device", "Nothing of this change was stored (company.dbf, ntinfc.dbf)."}},
        {"the receipt table is damaged", true, false, {"ntinfc.dbf"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto* w = new Form16Window(ctx, PickList::ofYear(ctx), ReceiptKind::Receipt8);
        w->show();
        w->responsible()->person()->setText(QString::fromUtf8("SUSH\u00C4MA RAO"));
        w->responsible()->design()->setText("PARTNER");
        w->selectAllButton()->click();
        w->quarter(1)->setText("QRSTUV12");
        if (k.damageReceipts) {
            std::string b = readFile(receipts);
            b[0] = char(0x77);   // not a table version
            std::ofstream(receipts, std::ios::binary | std::ios::trunc) << b;
            // The file was rewritten without going through the table code, so what is held of the
            // old contents has to be dropped for the damage to be noticed.
            dbf::Table::invalidate(receipts);
        }
        // Taken after the window has opened, which may add the year's receipt row, and after the
        // deliberate damage. What is compared is therefore the effect of the action alone.
        const std::string companyBefore = readFile(company), receiptsBefore = readFile(receipts);
        ui::ScriptedMessageBoxes boxes;
        // ENOSPC is the source of the "No space left on device" text expected in the first case.
        if (k.journalFails) dbf::testing::failWritesTo(dbf::kJournalName, ENOSPC);
        w->actionButton()->click();
        // The failure setting outlives the click, so it is cleared before anything else touches
        // the tables, and before the next case.
        dbf::testing::failWritesTo("", 0);
        const std::string shown = boxes.texts().join("\n").toStdString();
        for (const std::string& s : k.says) EXPECT_NE(shown.find(s), std::string::npos) << shown;
        EXPECT_TRUE(runs.empty());
        // After a failure the window stays open with what was typed, unlike after a successful
        // action, which closes it.
        EXPECT_TRUE(w->isVisible());
        dbf::testing::forgetIdleTables();
        EXPECT_EQ(readFile(company), companyBefore);
        EXPECT_EQ(readFile(receipts), receiptsBefore);
        // The person is still the one from the company row set up beforehand, not the name typed
        // above.
        EXPECT_EQ(readResponsible(ctx).person, "ANAND RAO");
        w->close();
        delete w;
    }
}

}  // namespace

namespace {

TEST_F(PickWindowForms, PartBOffersOnlyTheWorkbookAndTakesThePersonFromTheCompanyRow) {
    auto* w = new PartBWindow(ctx, PickList::ofYear(ctx));
    w->show();
    EXPECT_EQ(w->windowTitle(), "FORM 16 - PART B");
    ASSERT_EQ(w->options().size(), 3u);
    EXPECT_FALSE(w->options()[0]->isEnabled());   // NotePad
    EXPECT_FALSE(w->options()[1]->isEnabled());   // Printer
    EXPECT_TRUE(w->options()[2]->isChecked());    // Excel
    // Choosing a disabled option has no effect: Excel stays checked and the caption stays "View".
    w->chooseOutput(0);
    EXPECT_TRUE(w->options()[2]->isChecked());
    EXPECT_EQ(w->actionButton()->text(), "View");
    // Nothing was typed into the window, so these three values can only come from the company row
    // of the fixture.
    EXPECT_EQ(w->responsible()->person()->text(), "ANAND RAO");
    EXPECT_EQ(w->responsible()->design()->text(), "DIRECTOR");
    EXPECT_EQ(w->responsible()->date()->date(), dbf::Date(2026, 6, 15));
    w->close();
}

}  // namespace
