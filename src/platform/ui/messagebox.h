#pragma once
// Message boxes with the classic style numbers and answer codes, and a scripted
// replacement for tests.
//
//   if (messagebox("Delete this entry ?", 4 + 32 + 256) == answer::Yes) ...
//
// flags = buttons + icon + default button:
//   buttons (flags & 15):  0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel,
//                          4 Yes No, 5 Retry Cancel (anything else: OK)
//   icon (flags & 0x70):   16 stop, 32 question, 48 exclamation, 64 information
//   default (flags & 0x300): 0 first button, 256 second, 512 third (a button the
//                          box lacks: the first)
// Answers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; -1 when the
// time-out closed the box.
//
// Escape: answers Cancel where the box has it, OK on an OK box, No on a Yes/No box
// and Abort on an Abort/Retry/Ignore box (the toolkit's rule); the window's close
// button does the same. Texts are shown as plain text, never as markup.
#include <QFontMetrics>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tav::ui {

// Names for the numbers, where a caller prefers them.
namespace style {
constexpr int Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4,
              RetryCancel = 5;
constexpr int Stop = 16, Question = 32, Exclamation = 48, Information = 64;
constexpr int Default2 = 256, Default3 = 512;
}  // namespace style
namespace answer {
constexpr int TimedOut = -1, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace answer

// The title of every box that is not given another one.
QString productName();

// Shows a modal box over the active window and returns the answer; when it has
// gone, that window has the keyboard again at the box that had the focus (a
// caller that wants the focus elsewhere moves it after the call). timeoutMs > 0
// closes the box by itself after that long (answer -1). An empty title gives
// productName(). 0 when the box went away without an answer (the program ending).
int messagebox(const QString& text, int flags = 0, int timeoutMs = 0, const QString& title = {});

// How logic hands a message or a question to its window instead of showing it: the
// text (table text, Windows-1252) and the flags of messagebox(); the window answers
// with the answer code.
using Ask = std::function<int(const std::string& text, int flags)>;
// The plain answer of a window: the message box itself, titled as usual.
Ask boxes();
// The few messages that carry a title of their own: the plain answer shows the box
// under that title (Windows-1252 like the text); any other Ask gets text and flags.
int askTitled(const Ask& ask, const std::string& text, int flags, const std::string& title);

// The answers a box of these flags offers, in button order.
std::vector<int> buttonAnswers(int flags);
// The answer of the box's default button.
int defaultAnswer(int flags);

// What a real box shows of a text in `room` (pixels for the text): the whole text when
// it fits, else its first lines and a line that says how many more there are (the box
// then lists them all in its details, which scroll).
QString shownPart(const QString& text, const QFontMetrics& metrics, const QSize& room);

// Collected faults as one text: each fault on its own line, beginning "=> ".
QString faultLines(const QStringList& faults);

// What a box showed; the title is the one shown (productName() when none was given).
struct MessageRecord {
    QString text;
    int flags = 0;
    int timeoutMs = 0;
    QString title;
};

// Takes the place of the real box (tests).
class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    virtual int show(const MessageRecord& box) = 0;
};
// nullptr restores the real box.
void setMessageBoxHandler(MessageBoxHandler* handler);
MessageBoxHandler* messageBoxHandler();

// Answers boxes from a script while it lives, and records every box shown:
//
//   ScriptedMessageBoxes boxes{answer::Yes, answer::Ok};
//   form.save();
//   ASSERT_EQ(boxes.records().size(), 2u);
//   EXPECT_EQ(boxes.records()[0].text, "Save changes ?");
//   EXPECT_TRUE(boxes.notes().isEmpty());
//
// It installs itself when made and puts back the handler it replaced when it goes.
// When the script has run dry a box gets the answer of its default button (flag
// 256 included: the second button of a Yes/No box gives No) and a note says so;
// a scripted answer that is not one of the box's buttons is returned as it is and
// noted too. A test that expects neither checks that notes() is empty.
class ScriptedMessageBoxes : public MessageBoxHandler {
public:
    ScriptedMessageBoxes(std::initializer_list<int> answers = {});
    explicit ScriptedMessageBoxes(std::vector<int> answers);
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    int show(const MessageRecord& box) override;

    const std::vector<MessageRecord>& records() const { return records_; }
    // The answer each recorded box got.
    const std::vector<int>& answers() const { return given_; }
    // Scripted answers not used yet.
    size_t remaining() const { return script_.size() - next_; }
    const QStringList& notes() const { return notes_; }
    // The texts of the recorded boxes, in order.
    QStringList texts() const;

private:
    std::vector<int> script_;
    size_t next_ = 0;
    std::vector<MessageRecord> records_;
    std::vector<int> given_;
    QStringList notes_;
    MessageBoxHandler* previous_ = nullptr;
};

}  // namespace tav::ui
