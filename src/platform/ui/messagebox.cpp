#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

#include "platform/ui/text.h"

namespace tav::ui {

namespace {

MessageBoxHandler* g_handler = nullptr;

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};
constexpr ButtonAnswer kButtons[] = {
    {QMessageBox::Ok, answer::Ok},         {QMessageBox::Cancel, answer::Cancel},
    {QMessageBox::Abort, answer::Abort},   {QMessageBox::Retry, answer::Retry},
    {QMessageBox::Ignore, answer::Ignore}, {QMessageBox::Yes, answer::Yes},
    {QMessageBox::No, answer::No},
};

QMessageBox::StandardButton buttonOf(int answer) {
    for (const ButtonAnswer& b : kButtons)
        if (b.answer == answer) return b.button;
    return QMessageBox::NoButton;
}

int answerOf(QMessageBox::StandardButton button) {
    for (const ButtonAnswer& b : kButtons)
        if (b.button == button) return b.answer;
    return 0;
}

QMessageBox::Icon iconOf(int flags) {
    switch (flags & 0x70) {
    case style::Stop: return QMessageBox::Critical;
    case style::Question: return QMessageBox::Question;
    case style::Exclamation: return QMessageBox::Warning;
    case style::Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

QString shownPart(const QString& text, const QFontMetrics& metrics, const QSize& room) {
    if (room.isEmpty()) return text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int fit = std::max(3, room.height() / std::max(1, metrics.lineSpacing()));
    // how many screen lines each line of the text takes once wrapped
    int used = 0;
    qsizetype kept = 0;
    for (; kept < lines.size(); ++kept) {
        const int width = metrics.horizontalAdvance(lines[kept]);
        const int rows = std::max(1, (width + room.width() - 1) / std::max(1, room.width()));
        if (used + rows > fit) break;
        used += rows;
    }
    if (kept == lines.size()) return text;
    // room for the line that says what is left out
    kept = std::max<qsizetype>(1, kept - 1);
    QStringList shown = lines.mid(0, kept);
    shown << QStringLiteral("... and %1 more lines (Show Details... lists them all)").arg(lines.size() - kept);
    return shown.join(QLatin1Char('\n'));
}

namespace {

int showReal(const MessageRecord& r) {
    // Texts break their lines with CR (and CR LF); a label breaks on LF only.
    QString text = r.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QWidget* over = QApplication::activeWindow();
    QMessageBox box(iconOf(r.flags), r.title, text, QMessageBox::NoButton, over);
    // Texts are plain: a "<" in a value must not turn the message into markup.
    box.setTextFormat(Qt::PlainText);
    // a text taller than the screen shows its first lines; the whole text scrolls in
    // the details, so the buttons stay on the screen
    if (QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize room(std::max(200, area.width() / 2), area.height() - 420);
        const QString shown = shownPart(text, QFontMetrics(box.font()), room);
        if (shown != text) {
            box.setText(shown);
            box.setDetailedText(text);
        }
    }
    for (int a : buttonAnswers(r.flags)) box.addButton(buttonOf(a));
    if (!box.detailedText().isEmpty()) {
        // the details button would leave Escape without a button of its own
        const std::vector<int> offered = buttonAnswers(r.flags);
        int escape = offered.front();
        for (int a : {answer::Cancel, answer::No, answer::Abort})
            if (std::find(offered.begin(), offered.end(), a) != offered.end()) {
                escape = a;
                break;
            }
        box.setEscapeButton(buttonOf(escape));
    }
    box.setDefaultButton(buttonOf(defaultAnswer(r.flags)));
    // wide enough for its title beside the window manager's buttons (a short text
    // would leave the title cut)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont bold = box.font();
        bold.setBold(true);
        const int width = QFontMetrics(bold).horizontalAdvance(r.title) + 160;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    if (r.timeoutMs > 0) {
        QObject::connect(&timer, &QTimer::timeout, &box, [&] {
            timedOut = true;
            box.done(0);
        });
        timer.start(r.timeoutMs);
    }
    box.exec();
    if (timedOut) return answer::TimedOut;
    QAbstractButton* clicked = box.clickedButton();
    return clicked ? answerOf(box.standardButton(clicked)) : 0;
}

// The window the box stood over gets the keyboard back, at the box that had the
// focus; a caller that wants it elsewhere moves it on after the box. The reason
// tells focus checks that this is no new arrival.
void giveFocusBack(QWidget* window, QWidget* focus) {
    if (!window || !window->isVisible() || (QApplication::activeModalWidget() && QApplication::activeModalWidget() != window)) return;
    if (QApplication::activeWindow() != window) window->activateWindow();
    if (focus && focus->window() == window && focus->isVisible() && focus->isEnabled() &&
        QApplication::focusWidget() != focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace

QString productName() { return QStringLiteral("Tavrolenix"); }

std::vector<int> buttonAnswers(int flags) {
    using namespace answer;
    switch (flags & 15) {
    case style::OkCancel: return {Ok, Cancel};
    case style::AbortRetryIgnore: return {Abort, Retry, Ignore};
    case style::YesNoCancel: return {Yes, No, Cancel};
    case style::YesNo: return {Yes, No};
    case style::RetryCancel: return {Retry, Cancel};
    default: return {Ok};
    }
}

int defaultAnswer(int flags) {
    const std::vector<int> answers = buttonAnswers(flags);
    const size_t index = size_t((flags & 0x300) >> 8);
    return index < answers.size() ? answers[index] : answers.front();
}

int messagebox(const QString& text, int flags, int timeoutMs, const QString& title) {
    const MessageRecord record{text, flags, timeoutMs, title.isEmpty() ? productName() : title};
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QPointer<QWidget> focus = window ? window->focusWidget() : nullptr;
    const int a = g_handler ? g_handler->show(record) : showReal(record);
    giveFocusBack(window, focus);
    return a;
}

QString faultLines(const QStringList& faults) {
    QStringList lines;
    lines.reserve(faults.size());
    for (const QString& f : faults) lines << QStringLiteral("=> ") + f;
    return lines.join(QLatin1Char('\n'));
}

void setMessageBoxHandler(MessageBoxHandler* handler) { g_handler = handler; }
MessageBoxHandler* messageBoxHandler() { return g_handler; }

ScriptedMessageBoxes::ScriptedMessageBoxes(std::initializer_list<int> answers)
    : ScriptedMessageBoxes(std::vector<int>(answers)) {}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<int> answers)
    : script_(std::move(answers)), previous_(messageBoxHandler()) {
    setMessageBoxHandler(this);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { setMessageBoxHandler(previous_); }

int ScriptedMessageBoxes::show(const MessageRecord& box) {
    records_.push_back(box);
    const QString which = QStringLiteral("box %1 \"%2\"").arg(records_.size()).arg(box.text);
    int a;
    if (next_ < script_.size()) {
        a = script_[next_++];
        const std::vector<int> offered = buttonAnswers(box.flags);
        const bool timeout = a == answer::TimedOut && box.timeoutMs > 0;
        if (!timeout && std::find(offered.begin(), offered.end(), a) == offered.end())
            notes_ << QStringLiteral("%1: scripted answer %2 is not one of its buttons").arg(which).arg(a);
    } else {
        a = defaultAnswer(box.flags);
        notes_ << QStringLiteral("%1: no scripted answer left, default answer %2").arg(which).arg(a);
    }
    given_.push_back(a);
    return a;
}

QStringList ScriptedMessageBoxes::texts() const {
    QStringList out;
    for (const MessageRecord& r : records_) out << r.text;
    return out;
}

namespace {
struct PlainBoxes {
    int operator()(const std::string& text, int flags) const { return messagebox(fromCp1252(text), flags); }
};
}  // namespace

Ask boxes() { return PlainBoxes{}; }

int askTitled(const Ask& ask, const std::string& text, int flags, const std::string& title) {
    if (ask.target<PlainBoxes>()) return messagebox(fromCp1252(text), flags, 0, fromCp1252(title));
    return ask(text, flags);
}

}  // namespace tav::ui
