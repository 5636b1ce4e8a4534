// The employee windows' wiring: New saves what its boxes hold and clears them for
// the next employee, Modify / Delete lists, picks, rewrites and refuses, F3 shows
// the read-only list, and the menu finds the windows by name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "fixtures/qtapp.h"
#include "masters/employee_fixture.h"
#include "masters/employee_form.h"
#include "masters/employeemodify.h"
#include "masters/employeemodify.h"
#include "masters/employeemodify_form.h"
#include "shell/openers.h"

using namespace tav;
using namespace tav::masters;
using dbf::Date;
using dbf::Table;

namespace {

// Works the employee windows as a user does, by filling boxes, moving the focus, picking rows and
// clicking, and then looks at both the widgets and the tables in the company folder. A click or
// focus change is followed by settle() before its outcome is read. The fixture's quiet must stay
// empty where no message is due; a test that expects messages puts its own scripted boxes in place
// for that stretch. gtest owns the environment registered here and runs its set-up before the
// first test.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new test::QtEnvironment);

// A handler can post further events, so the queue is run three times rather than once. Without
// this a test could read widgets and tables as they stood before the handlers had finished.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class EmployeeFormTest : public test::CompanyFolderTest {
protected:
    // The DA and disabled lists are not touched and keep what the form gave them. List indexes
    // count from 0, so sex 1 is "F - Female" and HRA 0 is "Yes", both different from a fresh
    // form's "M - Male" and "No"; a choice that failed to reach the table would show.
    void fill(EmployeeBoxes* b, const QString& code, const QString& name) {
        b->code()->setText(code);
        b->name()->setText(name);
        b->pan()->setText("ABCDE1234F");
        b->dob()->setText("15/06/1985");
        b->father()->setText("FATHER");
        b->add1()->setText("MG ROAD");
        b->pin()->setText("440001");
        b->telephone()->setText("98765432101234567");
        b->doj()->setText("01/07/2010");
        // Row 18 of the list is state 19, because stored state numbers count from 1; the save test
        // finds 19 in scode.
        b->state()->setCurrentIndex(18);   // MAHARASHTRA
        b->sex()->setCurrentIndex(1);
        b->hra()->setCurrentIndex(0);
    }
};

}  // namespace

TEST_F(EmployeeFormTest, SaveStoresTheBoxesAndClearsThemForTheNextEmployee) {
    // openNewEmployee() prepares the tables and returns the HRA answer to preset, 1 for Yes or 2
    // for No, which the form takes as its argument.
    EmployeeForm form(openNewEmployee());
    EmployeeBoxes* b = form.boxes();
    EXPECT_EQ(b->state()->currentText(), "DELHI");
    EXPECT_EQ(b->sex()->currentText(), "M - Male");
    EXPECT_EQ(b->hra()->currentText(), "No");
    EXPECT_EQ(b->da()->currentText(), "Yes");
    EXPECT_EQ(b->disabled()->currentText(), "NO");
    EXPECT_EQ(b->pin()->text(), "0");

    fill(b, "E0001", "ANITA");
    form.saveButton()->click();
    settle();
    // No message at all means that every check passed and the folder was made without a complaint;
    // the texts are printed if that fails.
    EXPECT_TRUE(quiet.records().empty()) << quiet.texts().join("\n").toStdString();
    EXPECT_EQ(yearsOf("assessee", "E0001").size(), 3u);
    {
        // The block closes the table before other code opens it again.
        Table a = open("assessee");
        const dbf::RecordView r = a.record(2);
        EXPECT_EQ(r.text("sex"), "F");
        // seventeen digits, more than an amount holds, stored whole
        EXPECT_EQ(r.raw(r.index("telephone")), "   98765432101234567");
        // The first row of the HRA list, "Yes", is stored as 1.
        EXPECT_EQ(r.number("bf5"), Decimal(1));
        EXPECT_EQ(r.date("dob"), Date(1985, 6, 15));
    }
    EXPECT_EQ(open("ass2").record(1).number("scode"), Decimal(19));
    // The pick gives the digits back without the padding of the field, so the number survives the
    // round trip as text.
    EXPECT_EQ(pickEmployee("E0001").telephone, "98765432101234567");

    // cleared, the lists keep their choices
    EXPECT_TRUE(b->code()->text().isEmpty());
    EXPECT_TRUE(b->name()->text().isEmpty());
    EXPECT_EQ(b->pin()->text(), "0");
    EXPECT_EQ(b->stdCode()->text(), "0");
    EXPECT_TRUE(b->dob()->isBlank());
    EXPECT_EQ(b->state()->currentText(), "MAHARASHTRA");
    EXPECT_EQ(b->sex()->currentText(), "F - Female");
    EXPECT_EQ(b->hra()->currentText(), "Yes");
}

TEST_F(EmployeeFormTest, AFailedCheckSavesNothingAndATakenCodeEmptiesTheCodeBox) {
    EmployeeForm form(2);
    form.show();
    // A box can hold the focus only in the active window, and this test ends by asking which box
    // has it.
    QApplication::setActiveWindow(&form);
    settle();
    EmployeeBoxes* b = form.boxes();
    fill(b, "E0001", "ANITA");
    b->dob()->clear();
    {
        ui::ScriptedMessageBoxes boxes;
        form.saveButton()->click();
        settle();
        EXPECT_EQ(boxes.texts(), QStringList{emptext::DobBlank});
    }
    // The refused save leaves a date in the empty box, so the same click is accepted the second
    // time.
    EXPECT_EQ(b->dob()->text(), "01/01/1981");
    EXPECT_EQ(open("assessee").recCount(), 0u);

    form.saveButton()->click();   // the filled date now passes
    settle();
    ASSERT_EQ(yearsOf("assessee", "E0001").size(), 3u);

    // The successful save emptied the boxes, so they are all filled again; only the name differs
    // from the stored employee.
    fill(b, "E0001", "SOMEONE ELSE");
    ui::ScriptedMessageBoxes boxes;
    form.saveButton()->click();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{"This code is already existing in the name of ANITA"});
    EXPECT_TRUE(b->code()->text().isEmpty());
    // The user is put back where a new code has to be typed, while the rows of the first holder
    // stay as they were.
    EXPECT_TRUE(b->code()->hasFocus());
    EXPECT_EQ(yearsOf("assessee", "E0001").size(), 3u);
}

TEST_F(EmployeeFormTest, BoxesWantACodeFirstAndF3ShowsTheList) {
    create(sample("E0001", "ANITA"));
    EmployeeForm form(2);
    form.show();
    QApplication::setActiveWindow(&form);
    settle();
    EmployeeBoxes* b = form.boxes();
    ASSERT_TRUE(b->code()->hasFocus());
    EXPECT_EQ(b->codeHint()->text(), emptext::CodeHint);
    {
        ui::ScriptedMessageBoxes boxes;
        // Leaving the code box empty brings one message and the focus back, so the user does not
        // get to the name.
        b->name()->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(boxes.texts(), QStringList{emptext::CodeBlank});
        EXPECT_TRUE(b->code()->hasFocus());
    }
    {
        ui::ScriptedMessageBoxes boxes;
        b->state()->setFocus(Qt::TabFocusReason);   // the State list needs no code
        settle();
        EXPECT_TRUE(boxes.records().empty());
    }
    b->code()->setFocus(Qt::TabFocusReason);
    settle();
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // The key is handed straight to the code box, so the result does not depend on where the
    // keyboard focus stands.
    QApplication::sendEvent(b->code(), &f3);
    settle();
    // The cast gives null both for no window and for a window of another type, so the assertion
    // below covers both.
    auto* list = qobject_cast<EmployeeListWindow*>(form.employeeList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), "Employee");
    ASSERT_EQ(list->list()->model()->rowCount(), 1);
    EXPECT_EQ(list->list()->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    // Choosing the second entry turns the columns round: Code moves to column 0, where Name stood.
    list->searchBy()->setCurrentIndex(1);
    EXPECT_EQ(list->list()->model()->headerData(0, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(list->list()->model()->index(0, 0).data().toString(), "E0001");
    list->close();
}

TEST_F(EmployeeFormTest, ANameTypedInSmallLettersStandsInWindows1252Capitals) {
    EmployeeForm form(openNewEmployee());
    form.show();
    QApplication::setActiveWindow(&form);
    settle();
    EmployeeBoxes* b = form.boxes();
    fill(b, "E0001", "");
    b->name()->setFocus(Qt::TabFocusReason);
    settle();
    // The letters go in as key presses because setText would put them in the box without any key
    // handling. The key code is 0 and the text carries the letter.
    for (const QChar c : QString::fromUtf8("zo\u00eb \u00f8rsted-strau\u00df")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(b->name(), &press);
    }
    // The sharp s has no capital in Windows-1252, and Unicode upper-casing would make it SS and
    // lengthen the name, so it has to stay as it is.
    EXPECT_EQ(b->name()->text(), QString::fromUtf8("ZO\u00cb \u00d8RSTED-STRAU\u00df"));
    b->pan()->setFocus(Qt::TabFocusReason);   // leaving the box keeps the sharp s
    settle();
    EXPECT_EQ(b->name()->text(), QString::fromUtf8("ZO\u00cb \u00d8RSTED-STRAU\u00df"));
    form.saveButton()->click();
    settle();
    EXPECT_TRUE(quiet.records().empty()) << quiet.texts().join("\n").toStdString();
    // The table holds one Windows-1252 byte for each letter: CB, D8 and DF.
    EXPECT_EQ(open("assessee").record(1).text("name"), "ZO\xCB \xD8RSTED-STRAU\xDF");
}

// The employees are created in the reverse of both name and code order, so a list left in the
// order of the file would show VIJAY first and fail.
TEST_F(EmployeeFormTest, ModifyDeleteListsPicksRewritesAndRefusesADeletionWithTax) {
    create(sample("E0002", "VIJAY"));
    create(sample("E0001", "ANITA"));
    EmployeeModifyForm form;
    ASSERT_TRUE(form.load());
    QAbstractItemModel* m = form.list()->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 0).data().toString(), "ANITA");
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Name");
    // The code ties the rows of the three tables together, so it can be picked here but not typed
    // over.
    EXPECT_TRUE(form.boxes()->code()->isReadOnly());

    form.searchBy()->setCurrentIndex(1);
    // The model is fetched again after each change of the list instead of relying on the earlier
    // pointer.
    m = form.list()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Code");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(m->index(0, 0).data().toString(), "E0001");

    form.pickRow(1);   // E0002
    EmployeeBoxes* b = form.boxes();
    EXPECT_EQ(b->code()->text(), "E0002");
    EXPECT_EQ(b->name()->text(), "VIJAY");
    EXPECT_EQ(b->state()->currentText(), "MAHARASHTRA");
    EXPECT_EQ(b->hra()->currentText(), "Yes");
    b->name()->setText("VIJAY KUMAR");
    form.modifyButton()->click();
    settle();
    EXPECT_TRUE(quiet.records().empty()) << quiet.texts().join("\n").toStdString();
    EXPECT_TRUE(b->code()->text().isEmpty());
    m = form.list()->model();
    // The list still stands in code order, so row 1 is E0002 and column 1 is the name.
    EXPECT_EQ(m->index(1, 1).data().toString(), "VIJAY KUMAR");

    // tax in the next year refuses the deletion and clears the boxes
    {
        Table t = Table::open(zarel("empmast"));
        t.forEach([&](const dbf::RecordView& r) {
            // The working year is 2026-27, so 2027-28 is the next one, and an amount in a single
            // month is enough to refuse.
            if (r.text("code") == "E0002" && r.text("year") == "2027-28") t.replace(r.recno(), "t_ded1", 100);
        });
    }
    form.pickRow(1);
    // One Yes serves both clicks: the refusal asks nothing, which leaves the answer for the
    // question of the second deletion.
    ui::ScriptedMessageBoxes boxes{ui::answer::Yes};
    form.deleteButton()->click();
    settle();
    EXPECT_EQ(boxes.texts(), QStringList{emptext::TaxDeducted});
    EXPECT_TRUE(b->code()->text().isEmpty());
    EXPECT_EQ(yearsOf("assessee", "E0002").size(), 3u);

    // without tax it asks and deletes
    form.pickRow(0);
    // The next click deletes whatever is picked, so a wrong pick must stop the test here.
    ASSERT_EQ(b->code()->text(), "E0001");
    form.deleteButton()->click();
    settle();
    EXPECT_EQ(boxes.texts().last(), emptext::AreYouSure);
    EXPECT_EQ(yearsOf("assessee", "E0001"), std::vector<std::string>{"2025-26"});
    EXPECT_EQ(form.list()->model()->rowCount(), 1);
}

TEST_F(EmployeeFormTest, TheMenuFindsTheWindowsByName) {
    // The openers are shared by the whole program, so names registered earlier are cleared first
    // and these are cleared again at the end.
    shell::clearOpeners();
    registerEmployeeOpeners();
    EXPECT_TRUE(shell::hasOpener("empmast"));
    EXPECT_TRUE(shell::hasOpener("empmastmd"));
    // without an open company nothing opens
    shell::globals().xccode = "";
    ui::ScriptedMessageBoxes boxes;
    // True means that the name was found, even though the opener only shows a message and makes no
    // window.
    ASSERT_TRUE(shell::runOpener("empmast"));
    EXPECT_EQ(boxes.records().size(), 1u);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "empmast");
    shell::clearOpeners();
}
