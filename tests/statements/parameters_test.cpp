/*
 * Tests the window that collects the parameters of a quarterly return, starting with its plain
 * rules and ending with the open window. The first three tests call the quarter, receipt-field and
 * check functions directly, passing in the dates they need. The ParameterWindowTest fixture then
 * makes two year rows in the company table, fixes the clock and registers a writer that notes what
 * it reads from the window. Its tests open the window through the opener, drive its boxes, and
 * compare the writer's notes in `ran`, the messages shown and the stored fields. The last test
 * reads the status hints of the boxes without a window.
 */
#include "company/company_fixture.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "company/tablekit.h"
#include "fixtures/qtapp.h"
#include "statements/parameters.h"
#include "statements/parameters_form.h"

namespace tav::test {
namespace {

// Registered during static initialisation, so the environment is set up before the first test
// runs. GoogleTest owns the object and deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using statements::ParameterBox;
using statements::ReturnForm;

// The year 2026-27 covers quarters from April 2025 to March 2026. A quarter counts from the second
// day after its end: 1 October 2025 still gives 1, and 2 October gives 2. Dates that match no
// quarter fall back to 1, among them 1 January and 31 March 2026 and any date before the year.
TEST(StatementParameters, DefaultQuarterIsTheOneThatEndedLast) {
    struct Case {
        dbf::Date today;
        int quarter;
    };
    const std::vector<Case> cases = {
        {{2025, 5, 10}, 1},  {{2025, 7, 1}, 1},  {{2025, 7, 2}, 1},   {{2025, 8, 15}, 1},
        {{2025, 10, 1}, 1},  {{2025, 10, 2}, 2}, {{2025, 12, 31}, 2}, {{2026, 1, 1}, 1},
        {{2026, 2, 15}, 3},  {{2026, 3, 31}, 1}, {{2026, 4, 5}, 4},   {{2024, 12, 1}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(statements::defaultQuarter(c.today, "2026-27"), c.quarter) << c.today.dmy();
}

// A return quotes the receipt of the quarter before it, so quarter 3 reads the Q2 field of the
// same year. Quarter 1 has no earlier quarter in its year and reads Q4 from the previous year's
// row: 26Q quarter 1 of 2026-27 is P26Q4 of 2025-26.
TEST(StatementParameters, ReceiptFieldOfEachQuarter) {
    struct Case {
        ReturnForm form;
        int quarter;
        const char* field;
        const char* year;
    };
    for (const Case& c : {Case{ReturnForm::F26Q, 1, "P26Q4", "2025-26"}, Case{ReturnForm::F26Q, 3, "P26Q2", "2026-27"},
                          Case{ReturnForm::F24Q, 2, "P24Q1", "2026-27"}, Case{ReturnForm::F27Q, 4, "P27Q3", "2026-27"},
                          Case{ReturnForm::F27Q, 1, "P27Q4", "2025-26"}}) {
        const statements::ReceiptField f = statements::receiptField(c.form, c.quarter, "2026-27");
        EXPECT_EQ(f.field, c.field);
        EXPECT_EQ(f.year, c.year);
    }
}

// Quarter 2 ends on 30 September 2025 and today is 15 October, so 10 October passes, while the
// quarter's own last day is still too early. An empty date fails as being before the year. The
// fourth letter of a person's PAN must be P, which is why ABCCK1234F is refused.
TEST(StatementParameters, ChecksWhenTheButtonIsReached) {
    const dbf::Date today(2025, 10, 15);
    struct Case {
        const char* what;
        dbf::Date date;
        std::string pan, receipt;
        QStringList texts;   // an empty entry: the format check's own message
        ParameterBox focus;
    };
    const QString properPan = "Please provide proper PAN Number";
    const QString personPan = "Please provide PAN Number of the responsible Person";
    const QString receipt = "Please provide proper Accepted Previous Quarter Acknowledgement Number";
    const std::string good = "000000000000000";
    const std::vector<Case> cases = {
        {"all good", {2025, 10, 10}, "ABCPK1234F", good, {}, ParameterBox::None},
        {"after today", {2025, 10, 16}, "ABCPK1234F", good,
         {"Date of furnishing Return is Greater Then System Date According to NSDL Guidelines"}, ParameterBox::Date},
        {"before the year", {2025, 3, 31}, "ABCPK1234F", good, {"Date Cannot be before financial year"},
         ParameterBox::Date},
        {"no date", {}, "ABCPK1234F", good, {"Date Cannot be before financial year"}, ParameterBox::Date},
        {"inside the quarter", {2025, 9, 30}, "ABCPK1234F", good, {"Date Cannot be before quarter"},
         ParameterBox::Date},
        {"not a person's PAN", {2025, 10, 10}, "ABCCK1234F", good, {personPan}, ParameterBox::Pan},
        {"digit among the letters", {2025, 10, 10}, "AB1PK1234F", good, {"", properPan}, ParameterBox::Pan},
        {"short receipt", {2025, 10, 10}, "ABCPK1234F", "12345", {receipt}, ParameterBox::Receipt},
        {"date and receipt both", {2025, 9, 1}, "ABCPK1234F", " 1234", {"Date Cannot be before quarter", receipt},
         ParameterBox::Receipt},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps one case's messages out of the next. The checks do
        // not stop at the first failure: with a bad date and a bad receipt both messages appear,
        // and the focus returned is that of the later one, the receipt.
        ui::ScriptedMessageBoxes boxes;
        statements::ParameterValues v;
        v.quarter = 2;
        v.returnDate = c.date;
        v.pan = c.pan;
        v.receipt = c.receipt;
        EXPECT_EQ(statements::checkParameters(v, today, "2026-27", ui::boxes()), c.focus) << c.what;
        QStringList shown = boxes.texts();
        // Must be fatal, because the loop below indexes `shown` by the positions of the expected
        // texts.
        ASSERT_EQ(shown.size(), c.texts.size()) << c.what << ": " << shown.join(" | ").toStdString();
        for (int i = 0; i < c.texts.size(); ++i)
            if (!c.texts[i].isEmpty()) {
                EXPECT_EQ(shown[i], c.texts[i]) << c.what;
            }
    }
}

class ParameterWindowTest : public CompanyFixture {
protected:
    // With the clock at 15 October 2025 the default quarter is 2, so its receipt is this year's
    // P26Q1. The three receipts differ in their digit, which lets a test tell from the value alone
    // which row and field was read.
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("LED", "Ledger Co", "2025-26");
        makeCompany("LED", "Ledger Co", "2026-27");
        clock::setFixedDate(dbf::Date(2025, 10, 15));
        setRow("2026-27", {{"c_r_person", "Ravi Kumar"}, {"c_r_design", "Director"}, {"c_r_pan", "ABCPK1234F"},
                           {"P26Q1", "111111111111111"}, {"P26Q2", "222222222222222"}});
        setRow("2025-26", {{"P26Q4", "444444444444444"}});
        statements::registerStatementOpeners();
        // a stand-in writer that reads the window as the real one does
        shell::registerOpener("new26q", [this] {
            auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf26q.data());
            // A fatal assertion here leaves only the lambda, not the test. `ran` then stays empty,
            // and the caller's check of its size fails as well.
            ASSERT_NE(w, nullptr) << "the window stays open while its writer runs";
            EXPECT_TRUE(w->isVisible());
            ran.push_back({w->quarter(), w->receipt().toStdString()});
        });
    }
    // Writes the given fields into the row of that year and leaves its other fields alone. The
    // year is trimmed before comparing, since table fields are padded with blanks.
    void setRow(const std::string& year, const dbf::Assignments& values) {
        dbf::Table t = dbf::Table::open(root + "company");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("year")) == year) t.replace(r, values);
    }
    // Returns the stored bytes, trimmed but not decoded, so dates compare as 20251010 and accented
    // names as Windows-1252 bytes. "missing" means that no row has that year, which keeps it apart
    // from a field that is empty.
    std::string field(const std::string& year, const char* name) {
        dbf::Table t = dbf::Table::open(root + "company");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("year")) == year) return company::kit::trim(std::string(t.record(r).raw(t.fieldIndex(name))));
        return "missing";
    }
    // The result is null when the opener left no window of this type. The check inside does not
    // stop the test, so callers assert on the pointer before using it.
    statements::ParameterWindow* open() {
        EXPECT_TRUE(shell::runOpener("pdatf26q"));
        return qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf26q.data());
    }
    std::vector<std::pair<int, std::string>> ran;
};

TEST_F(ParameterWindowTest, OpensWithTheStoredPersonAndTheDefaultQuartersReceipt) {
    statements::ParameterWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->personName()->text(), "Ravi Kumar");
    EXPECT_EQ(w->designation()->text(), "Director");
    EXPECT_EQ(w->returnDate()->text(), "15/10/2025");
    EXPECT_EQ(w->quarter(), 2);
    EXPECT_EQ(w->receipt(), "111111111111111");
    EXPECT_FALSE(w->output()->isEnabled());

    // a typed receipt is replaced by the stored one when the quarter list is used again
    w->receiptBox()->setText("999999999999999");
    // Setting the index from code does not emit activated(), which Qt sends for a user's choice.
    // The signal is therefore emitted by hand, and index 0 stands for quarter 1.
    w->period()->setCurrentIndex(0);
    emit w->period()->activated(0);
    EXPECT_EQ(w->receipt(), "444444444444444") << "quarter 1 reads the previous year's fourth quarter";
    w->period()->setCurrentIndex(2);
    emit w->period()->activated(2);
    EXPECT_EQ(w->receipt(), "222222222222222");
    w->close();
}

TEST_F(ParameterWindowTest, ButtonStoresRunsTheWriterWhileOpenAndCloses) {
    statements::ParameterWindow* w = open();
    ASSERT_NE(w, nullptr);
    // QPointer turns null when the widget is destroyed, so it can be tested after the window has
    // gone, when `w` itself may no longer be used.
    QPointer<QWidget> guard(w);
    w->period()->setCurrentIndex(0);
    emit w->period()->activated(0);
    w->pan()->setText("abcpk9999f");
    // setText() does not emit editingFinished(), and the change to capitals happens on that
    // signal.
    emit w->pan()->editingFinished();
    EXPECT_EQ(w->pan()->text(), "ABCPK9999F");
    w->receiptBox()->setText("555555555555555");
    w->returnDate()->setText("10/10/2025");
    w->button()->click();
    ASSERT_EQ(ran.size(), 1u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(ran[0], (std::pair<int, std::string>{1, "555555555555555"}));
    EXPECT_EQ(field("2026-27", "c_r_pan"), "ABCPK9999F");
    EXPECT_EQ(field("2026-27", "c_r_date"), "20251010");
    EXPECT_EQ(field("2025-26", "P26Q4"), "555555555555555") << "quarter 1's receipt goes to last year's row";
    EXPECT_EQ(field("2026-27", "P26Q1"), "111111111111111");
    EXPECT_FALSE(shell::globals().xprints);
    // No event loop runs in the test, so a deletion asked for with deleteLater() happens only when
    // its posted event is sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the window closes when the writer returns";
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// The stored Windows-1252 name shows as its characters and is stored back unchanged.
TEST_F(ParameterWindowTest, AccentedPersonRoundTrips) {
    setRow("2026-27", {{"c_r_person", "Jos\xE9 Fern\xE1ndez"}, {"c_r_design", "Direct\xF6r"}});
    statements::ParameterWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->personName()->text(), QString::fromUtf8("José Fernández"));
    EXPECT_EQ(w->designation()->text(), QString::fromUtf8("Directör"));
    w->personName()->setText(QString::fromUtf8("Zoë Müller"));
    // The date and PAN stay as the window loaded them: 15/10/2025 is today, which the date check
    // accepts, and the stored PAN is a person's.
    w->receiptBox()->setText("555555555555555");
    w->button()->click();
    ASSERT_EQ(ran.size(), 1u) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(field("2026-27", "c_r_person"), "Zo\xEB M\xFCller");
    EXPECT_EQ(field("2026-27", "c_r_design"), "Direct\xF6r");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ParameterWindowTest, FailingCheckRunsNoWriterAndEscapeStoresNothing) {
    statements::ParameterWindow* w = open();
    ASSERT_NE(w, nullptr);
    w->pan()->setText("ABCCK1234F");
    w->button()->click();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(boxes.texts(), QStringList{"Please provide PAN Number of the responsible Person"});
    // A failed check leaves the row as it was: the typed PAN is not stored, and the window remains
    // open for the Escape below.
    EXPECT_EQ(field("2026-27", "c_r_pan"), "ABCPK1234F");

    QPointer<QWidget> guard(w);
    // Sent straight to the window, so the test does not depend on which widget has the keyboard
    // focus.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &esc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(field("2026-27", "c_r_date"), "");
}

TEST_F(ParameterWindowTest, WindowsExistOnlyWithTheirWriters) {
    EXPECT_TRUE(shell::hasOpener("pdatf26q"));
    EXPECT_TRUE(shell::hasOpener("pdatf24q"));
    EXPECT_TRUE(shell::hasOpener("new24q"));
    EXPECT_TRUE(shell::hasOpener("ndatf27q"));
    ASSERT_TRUE(shell::runOpener("pdatf27q"));
    auto* w = qobject_cast<statements::ParameterWindow*>(shell::globals().pdatf27q.data());
    ASSERT_NE(w, nullptr);
    // The output list can be used for 27Q but is disabled for 26Q. Choosing its second entry
    // changes the button's text to Print.
    EXPECT_TRUE(w->output()->isEnabled());
    EXPECT_EQ(w->receipt(), "") << "the Form 27Q window fills the receipt only when the quarter list is used";
    w->output()->setCurrentIndex(1);
    emit w->output()->activated(1);
    EXPECT_EQ(w->button()->text(), "Print");
    w->close();
}

}  // namespace
}  // namespace tav::test

namespace tav::test {
namespace {

// The status bar's texts of the boxes every parameter window shows.
TEST(ParameterBoxes, StatusHintsOfTheBoxes) {
    QWidget owner;
    const statements::ParameterBoxes b = statements::makeParameterBoxes(&owner);
    owner.setLayout(b.form);   // a window takes the boxes' layout over, as the windows do
    const std::pair<const QObject*, QString> cases[] = {
        {b.name, " Enter Name of Person authorised to submit the return"},
        {b.designation, " Enter Designation of Person authorised to submit the return"},
        {b.date, " Enter date of prepration of the return"},
        {b.period, " "},
        {b.output, " "},
        {b.button, " "},
        {b.pan, QString()},
        {b.receipt, QString()},
    };
    for (const auto& [box, hint] : cases) {
        EXPECT_EQ(b.hintFor(box), hint) << box->objectName().toStdString();
        // Qt compares a null string and an empty one as equal, so nullness is checked separately.
        // The PAN and receipt boxes have no hint at all, while the lists and the button have a
        // single blank.
        EXPECT_EQ(b.hintFor(box).isNull(), hint.isNull());
    }
}

}  // namespace
}  // namespace tav::test
