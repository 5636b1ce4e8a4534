#include "platform/ui/boxes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>
#include <QVBoxLayout>

#include "fixtures/qtapp.h"
#include "platform/ui/messagebox.h"

using namespace tav;
using namespace tav::ui;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A window with a date box followed by another box.
class DateForm : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        date = new QLineEdit(&window);
        makeDateBox(date);
        next = new QLineEdit(&window);
        layout->addWidget(date);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        date->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_TRUE(date->hasFocus());
    }
    void leaveByTab() {
        next->setFocus(Qt::TabFocusReason);
        settle();
    }
    QWidget window;
    QLineEdit* date = nullptr;
    QLineEdit* next = nullptr;
};

}  // namespace

TEST_F(DateForm, ImpossibleDatesAreRefusedWhenLeft) {
    for (const char* bad : {"31/02/2026", "29/02/2025", "00/01/2026", "15/13/2026", "32/01/2026", "31/04/2026",
                            "12/05/    "}) {
        SCOPED_TRACE(bad);
        date->setFocus(Qt::OtherFocusReason);
        date->setText(bad);
        ScriptedMessageBoxes boxes{answer::Ok};
        leaveByTab();
        EXPECT_EQ(boxes.texts(), QStringList{"Please enter a valid date (DD/MM/YYYY)."});
        EXPECT_EQ(boxes.records()[0].flags, style::Exclamation);
        EXPECT_TRUE(date->hasFocus()) << "the focus stays in the date box";
        EXPECT_FALSE(boxDate(date));
    }
}

TEST_F(DateForm, RealDatesAndAnEmptyBoxPass) {
    for (const char* good : {"29/02/2024", "31/03/2026", "01/04/2025", ""}) {
        SCOPED_TRACE(good);
        date->setFocus(Qt::OtherFocusReason);
        date->setText(good);
        ScriptedMessageBoxes boxes;
        leaveByTab();
        EXPECT_TRUE(boxes.records().empty());
        EXPECT_TRUE(next->hasFocus());
        ASSERT_TRUE(boxDate(date));
    }
    date->setText("29/02/2024");
    EXPECT_EQ(*boxDate(date), dbf::Date(2024, 2, 29));
}

TEST_F(DateForm, AClickPastWhatIsTypedTypesOnWhereTheDateGoesOn) {
    auto click = [&](int x) { tav::test::sendClick(date, QPointF(x, date->height() / 2)); };
    // an empty box clicked in its middle and at its end
    for (int x : {date->width() / 2, date->width() - 4}) {
        date->clear();
        click(x);
        type(date, "15061985");
        EXPECT_EQ(date->text(), "15/06/1985") << x;
    }
    // half typed: the click goes back to where typing stopped
    date->clear();
    type(date, "1506");
    date->setCursorPosition(0);
    click(date->width() - 4);
    type(date, "1985");
    EXPECT_EQ(date->text(), "15/06/1985");
    // a click inside what is typed stays where it was made
    click(2);
    EXPECT_LT(date->cursorPosition(), 3);
}

TEST_F(DateForm, AnotherWindowTakingTheFocusIsNoLeaving) {
    date->setText("31/02/2026");
    ScriptedMessageBoxes boxes;
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    settle();
    EXPECT_TRUE(boxes.records().empty());
}

TEST(AmountBox, TakesOnlyWhatTheFieldHolds) {
    struct Case {
        int width, decimals;
        const char* text;
        bool takes;
    } cases[] = {
        {10, 0, "9999999999", true}, {10, 0, "12345678901", false}, {10, 0, "12.5", false},
        {10, 0, "-5", false},        {10, 0, "1e3", false},         {10, 0, "1,000", false},
        {10, 0, " 5", false},        {7, 3, "100.000", true},       {7, 3, "12.5", true},
        {7, 3, "12.3456", false},    {7, 3, "1234.5", false},       {7, 3, "1.2.3", false},
        {5, 2, "99.99", true},       {5, 2, "100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit box;
        makeAmountBox(&box, c.width, c.decimals);
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        const bool taken = text.size() <= box.maxLength() &&
                           box.validator()->validate(text, pos) != QValidator::Invalid;
        EXPECT_EQ(taken, c.takes);
    }
}

TEST(AmountBox, TypingKeepsOnlyDigitsAndOnePoint) {
    QLineEdit whole;
    makeAmountBox(&whole, 10);
    type(&whole, "12a.5-0 ");
    EXPECT_EQ(whole.text(), "1250");
    EXPECT_EQ(whole.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    QLineEdit rate;
    makeAmountBox(&rate, 7, 3);
    type(&rate, "10.5.25x");
    EXPECT_EQ(rate.text(), "10.525");

    // a box as wide as its field
    QLineEdit narrow;
    makeAmountBox(&narrow, 10);
    EXPECT_GE(narrow.minimumWidth(), narrow.fontMetrics().horizontalAdvance("9999999999"));
}

TEST(FitToField, WideEnoughForAFullValue) {
    // a deductee's name at the field's full width shows whole
    const QString full = QStringLiteral("MÜLLER TRADERS AND ENGINEERING WORKS PRIVATE LIMITED, OLD MARKET ROAD, PUNE");
    ASSERT_EQ(full.size(), 75);
    QLineEdit name;
    name.setMaxLength(75);
    fitToField(&name);
    name.resize(name.minimumWidth(), name.sizeHint().height());
    name.setText(full);
    name.setCursorPosition(0);
    QStyleOptionFrame option;
    option.initFrom(&name);
    const QRect inside = name.style()->subElementRect(QStyle::SE_LineEditContents, &option, &name);
    EXPECT_GE(inside.width(), name.fontMetrics().horizontalAdvance(full));
    QLineEdit unlimited;
    fitToField(&unlimited);
    EXPECT_EQ(unlimited.minimumWidth(), 0);
}
