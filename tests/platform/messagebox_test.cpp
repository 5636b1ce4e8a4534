#include "platform/ui/messagebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/qtapp.h"

using namespace tav::ui;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

// Presses `key` on the real box once it is up; the box's own time-out is the safety
// that keeps the test from waiting for ever when the key does not reach it.
void pressOnBox(Qt::Key key, QString* shownTitle = nullptr) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key, shownTitle] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (shownTitle) *shownTitle = box->windowTitle();
        poll->deleteLater();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    });
    poll->start(5);
}

}  // namespace

TEST(MessageBox, ScriptAnswersAndRecordsEveryBox) {
    ScriptedMessageBoxes boxes{answer::No, answer::Ok};
    EXPECT_EQ(messagebox("Delete this entry ?", 4 + 32 + 256), answer::No);
    EXPECT_EQ(messagebox("Saved", 64, 1500, "Challan"), answer::Ok);

    ASSERT_EQ(boxes.records().size(), 2u);
    const MessageRecord& first = boxes.records()[0];
    EXPECT_EQ(first.text, "Delete this entry ?");
    EXPECT_EQ(first.flags, 4 + 32 + 256);
    EXPECT_EQ(first.timeoutMs, 0);
    EXPECT_EQ(first.title, "Tavrolenix");
    const MessageRecord& second = boxes.records()[1];
    EXPECT_EQ(second.timeoutMs, 1500);
    EXPECT_EQ(second.title, "Challan");
    EXPECT_EQ(boxes.texts(), QStringList({"Delete this entry ?", "Saved"}));
    EXPECT_EQ(boxes.remaining(), 0u);
    EXPECT_TRUE(boxes.notes().isEmpty()) << boxes.notes().join('\n').toStdString();
}

TEST(MessageBox, DryScriptGivesTheDefaultButtonAndNotesIt) {
    struct Case { int flags; int answer; };
    const Case cases[] = {
        {0, answer::Ok},
        {64, answer::Ok},
        {1, answer::Ok},
        {1 + 256, answer::Cancel},
        {4 + 32, answer::Yes},
        {4 + 32 + 256, answer::No},
        {4 + 512, answer::Yes},          // no third button: the first
        {3 + 256, answer::No},
        {3 + 512, answer::Cancel},
        {2 + 16 + 512, answer::Ignore},
        {5, answer::Retry},
    };
    ScriptedMessageBoxes boxes;
    for (const Case& c : cases) EXPECT_EQ(messagebox("?", c.flags), c.answer) << c.flags;
    EXPECT_EQ(boxes.answers().size(), std::size(cases));
    EXPECT_EQ(boxes.notes().size(), qsizetype(std::size(cases)));
}

TEST(MessageBox, ScriptedAnswerThatIsNoButtonIsNoted) {
    ScriptedMessageBoxes boxes{answer::Yes, answer::TimedOut, answer::TimedOut};
    EXPECT_EQ(messagebox("Done", 0), answer::Yes);           // an OK box has no Yes
    EXPECT_EQ(messagebox("Done", 0, 2000), answer::TimedOut);  // may time out
    EXPECT_EQ(messagebox("Done", 0), answer::TimedOut);        // cannot
    ASSERT_EQ(boxes.notes().size(), 2);
    EXPECT_TRUE(boxes.notes()[0].startsWith("box 1 ")) << boxes.notes()[0].toStdString();
    EXPECT_TRUE(boxes.notes()[1].startsWith("box 3 ")) << boxes.notes()[1].toStdString();
}

TEST(MessageBox, ScriptsNestAndPutBackWhatTheyReplaced) {
    EXPECT_EQ(messageBoxHandler(), nullptr);
    {
        ScriptedMessageBoxes outer{answer::Yes};
        {
            ScriptedMessageBoxes inner{answer::No};
            EXPECT_EQ(messagebox("inner", 4), answer::No);
        }
        EXPECT_EQ(messagebox("outer", 4), answer::Yes);
        EXPECT_EQ(outer.texts(), QStringList{"outer"});
    }
    EXPECT_EQ(messageBoxHandler(), nullptr);
}

TEST(MessageBox, FaultLinesBeginWithArrows) {
    EXPECT_EQ(faultLines({"PAN is not valid", "Date is empty"}), "=> PAN is not valid\n=> Date is empty");
    EXPECT_EQ(faultLines({}), "");
}

TEST(MessageBox, TitledMessagesKeepTheirTitleOnlyOnThePlainBoxes) {
    // Windows-1252 text and title: 0xE9 is e-acute
    const std::string text = "Caf\xE9 \x80 100", title = "Ti\xE9tle";
    {
        ScriptedMessageBoxes shown{answer::Ok};
        EXPECT_EQ(askTitled(boxes(), text, 64, title), answer::Ok);
        ASSERT_EQ(shown.records().size(), 1u);
        EXPECT_EQ(shown.records()[0].text, QString::fromUtf8("Caf\u00E9 \u20AC 100"));
        EXPECT_EQ(shown.records()[0].flags, 64);
        EXPECT_EQ(shown.records()[0].title, QString::fromUtf8("Ti\u00E9tle"));
    }
    ScriptedMessageBoxes none;
    std::vector<std::pair<std::string, int>> heard;
    const Ask own = [&](const std::string& t, int flags) {
        heard.emplace_back(t, flags);
        return answer::Yes;
    };
    EXPECT_EQ(askTitled(own, text, 4, title), answer::Yes);
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{text, 4}}));
    EXPECT_TRUE(none.records().empty());
}

TEST(RealMessageBox, TimeOutClosesTheBoxByItself) {
    ASSERT_EQ(messageBoxHandler(), nullptr);
    EXPECT_EQ(messagebox("Closes by itself", 4 + 32, 50), answer::TimedOut);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealMessageBox, EnterTakesTheDefaultButtonAndEscapeTheCancellingOne) {
    struct Case { int flags; int enter; int escape; };
    const Case cases[] = {
        {0, answer::Ok, answer::Ok},
        {1, answer::Ok, answer::Cancel},
        {1 + 256, answer::Cancel, answer::Cancel},
        {3 + 256, answer::No, answer::Cancel},
        {4, answer::Yes, answer::No},
        {4 + 256, answer::No, answer::No},
        {2 + 512, answer::Ignore, answer::Abort},
        {5, answer::Retry, answer::Cancel},
    };
    ASSERT_EQ(messageBoxHandler(), nullptr);
    for (const Case& c : cases) {
        QString title;
        pressOnBox(Qt::Key_Return, &title);
        EXPECT_EQ(messagebox("Enter", c.flags, 5000), c.enter) << c.flags;
        EXPECT_EQ(title, "Tavrolenix");
        pressOnBox(Qt::Key_Escape);
        EXPECT_EQ(messagebox("Escape", c.flags, 5000, "Own"), c.escape) << c.flags;
    }
}

TEST(MessageBox, ALongTextShowsItsFirstLinesAndHowManyMore) {
    const QFontMetrics metrics(QApplication::font());
    const QSize room(600, 10 * metrics.lineSpacing());   // ten lines of text
    QStringList lines;
    for (int i = 1; i <= 30; ++i) lines << QStringLiteral("=> Table %1").arg(i);
    // what fits stays whole
    EXPECT_EQ(shownPart(lines.mid(0, 10).join('\n'), metrics, room), lines.mid(0, 10).join('\n'));
    // more: nine lines and the line that says what is left
    EXPECT_EQ(shownPart(lines.join('\n'), metrics, room),
              lines.mid(0, 9).join('\n') + "\n... and 21 more lines (Show Details... lists them all)");
    // a line wider than the room counts for the lines it wraps into
    const QString wide(200, QLatin1Char('W'));
    ASSERT_GT(metrics.horizontalAdvance(wide), 2 * room.width());
    const QString mixed = QStringList{wide, wide, wide, wide, wide}.join('\n');
    const QString shown = shownPart(mixed, metrics, room);
    EXPECT_TRUE(shown.endsWith(" more lines (Show Details... lists them all)")) << shown.toStdString();
    EXPECT_LT(shown.count(QLatin1Char('W')), 5 * 200);
}

TEST(RealMessageBox, ALongListStillAnswersEnterAndEscape) {
    QStringList lines;
    for (int i = 1; i <= 200; ++i) lines << QStringLiteral("=> Table %1 could not be indexed").arg(i);
    const QString text = lines.join('\n');
    struct Case { int flags; int enter; int escape; };
    const Case cases[] = {{0, answer::Ok, answer::Ok}, {4, answer::Yes, answer::No}, {1 + 256, answer::Cancel, answer::Cancel}};
    ASSERT_EQ(messageBoxHandler(), nullptr);
    for (const Case& c : cases) {
        pressOnBox(Qt::Key_Return);
        EXPECT_EQ(messagebox(text, c.flags, 5000), c.enter) << c.flags;
        pressOnBox(Qt::Key_Escape);
        EXPECT_EQ(messagebox(text, c.flags, 5000), c.escape) << c.flags;
    }
}
