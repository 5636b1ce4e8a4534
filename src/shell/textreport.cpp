#include "shell/textreport.h"

#include "shell/wpstc_format.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/launch/launch.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"

namespace fs = std::filesystem;

namespace tav::shell {
namespace {

// ---- report output ----

struct RunningReport {
    std::ofstream out;
    std::string folder;
    bool running = false;
};

RunningReport& running() {
    static RunningReport r;
    return r;
}

std::string currentFolder() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? paths::appDir() : p.string();
}

using strings::trimmed;

// ---- the character screen ----

const QString kMessageTitle = QStringLiteral("<< Message >>");
const QString kEnterLine = QStringLiteral("<< Press ENTER to continue.. >>");
const QString kYesNoLine = QStringLiteral("<< Press [ Y - Yes, N - No ]   >>");
const QString kYesNoNotice = QStringLiteral("Enter Y-Yes or N-No !");

QString rightTrimmed(QString s) {
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}

QString centred(const QString& text, int width) {
    const QString t = text.trimmed();
    if (t.size() >= width) return t.left(width);
    const int pad = int(width - t.size()) / 2;
    return QString(pad, QLatin1Char(' ')) + t + QString(width - pad - t.size(), QLatin1Char(' '));
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

ScriptedTextKeys*& scripted() {
    static ScriptedTextKeys* s = nullptr;
    return s;
}

ui::TextScreen* mainTextScreen() {
    QMainWindow* w = mainWindow();
    return w ? qobject_cast<ui::TextScreen*>(w->centralWidget()) : nullptr;
}

ui::ScreenCells* screenCells() {
    if (ScriptedTextKeys* s = scripted()) return &s->cells();
    if (ui::TextScreen* ts = mainTextScreen()) return &ts->cells();
    return nullptr;
}

// ---- the bell ----

std::function<void(const std::vector<Tone>&)>& bellHandler() {
    static std::function<void(const std::vector<Tone>&)> h;
    return h;
}

bool& bellSwitch() {
    static bool on = true;
    return on;
}

const std::vector<Tone> kTwoTone{{600, 3}, {450, 2}};
const std::vector<Tone> kQuestionTone{{600, 10}};

void ring(const std::vector<Tone>& tones) {
    if (bellHandler()) {
        bellHandler()(tones);
        return;
    }
    // the toolkit's bell has no pitch or length: one beep for each tone
    for (size_t i = 0; i < tones.size(); ++i) QApplication::beep();
}

// ---- running a window ----

struct WaitBox {
    std::optional<ui::SavedCells> saved;
};

WaitBox& waitBox() {
    static WaitBox w;
    return w;
}

// The passing notice: a small framed box at the top right of the screen.
ui::SavedCells drawNotice(ui::ScreenCells& cells, const QString& text) {
    const QString t = text.left(ui::kScreenCols - 4);
    const int right = ui::kScreenCols - 1, left = right - int(t.size()) - 3;
    ui::SavedCells saved = cells.save(0, left, 2, right);
    cells.singleFrame(0, left, 2, right);
    cells.put(1, left + 2, t);
    return saved;
}

// Reads one key from the screen widget; false when none came (the program ending or
// the screen gone).
bool waitForKey(ui::TextScreen* screen, int& key, QString& text) {
    QEventLoop loop;
    bool got = false;
    QPointer<ui::TextScreen> guard(screen);
    QObject::connect(screen, &ui::TextScreen::keyPressed, &loop, [&](int k, const QString& t) {
        key = k;
        text = t;
        got = true;
        loop.quit();
    });
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->setFocus();
    screen->grabKeyboard();
    loop.exec();
    if (guard) guard->releaseKeyboard();
    return got;
}

QChar fallbackAnswer(const TextWindow& w) {
    const bool question = w.kind() == TextWindowKind::Question || w.kind() == TextWindowKind::FootQuestion;
    if (!question) {
        ui::messagebox(w.text(), ui::style::Information);
        return QLatin1Char(' ');
    }
    return ui::messagebox(w.text(), ui::style::YesNo + ui::style::Question) == ui::answer::Yes ? QLatin1Char('Y')
                                                                                               : QLatin1Char('N');
}

// Draws the window, reads keys until it closes and puts the screen back.
QChar run(TextWindow& w) {
    if (ScriptedTextKeys* s = scripted()) {
        bool first = true;
        for (;;) {
            ui::ScreenCells& cells = s->cells();
            const ui::SavedCells saved = cells.save(w.top(), w.left(), w.bottom(), w.right());
            w.draw(cells);
            std::optional<ui::SavedCells> notice;
            if (!w.notice().isEmpty()) notice = drawNotice(cells, w.notice());
            if (first) s->record(w);
            first = false;
            s->frame();
            const ScriptedTextKeys::Key k = s->next(w);
            if (notice) cells.restore(*notice);
            cells.restore(saved);
            if (w.key(k.key, k.text) == TextWindow::Result::Close) return w.answer();
        }
    }
    ui::TextScreen* screen = mainTextScreen();
    if (!screen) {
        // no character screen (no main window yet): an ordinary box says the same
        return fallbackAnswer(w);
    }
    for (;;) {
        ui::ScreenCells& cells = screen->cells();
        const ui::SavedCells saved = cells.save(w.top(), w.left(), w.bottom(), w.right());
        w.draw(cells);
        std::optional<ui::SavedCells> notice;
        if (!w.notice().isEmpty()) notice = drawNotice(cells, w.notice());
        screen->update();
        int key = 0;
        QString text;
        const bool got = waitForKey(screen, key, text);
        if (!screen) return QLatin1Char('N');
        if (notice) cells.restore(*notice);
        cells.restore(saved);
        screen->update();
        if (!got) return QLatin1Char('N');
        if (w.key(key, text) == TextWindow::Result::Close) return w.answer();
    }
}

}  // namespace

// ---- text reports ----

bool proff(PrinterCodes* codes, const std::string& folder) {
    if (codes) *codes = PrinterCodes{};
    RunningReport& r = running();
    if (r.out.is_open()) r.out.close();
    r.folder = folder.empty() ? currentFolder() : folder;
    const std::string path = paths::resolve(paths::join({r.folder, "report.rpt"}));
    r.out.open(path, std::ios::binary | std::ios::trunc);
    r.running = r.out.is_open();
    if (!r.running)
        ui::messagebox(QStringLiteral("The report file %1 cannot be written.").arg(QString::fromStdString(path)),
                       ui::style::Stop);
    return r.running;
}

bool reportRunning() { return running().running; }

void reportWrite(std::string_view bytes) {
    RunningReport& r = running();
    if (r.running) r.out.write(bytes.data(), std::streamsize(bytes.size()));
}

void reportLine(std::string_view text) {
    reportWrite(text);
    reportWrite("\r\n");
}

std::string prclose() {
    RunningReport& r = running();
    const std::string folder = r.folder;
    if (r.out.is_open()) r.out.close();
    r.running = false;
    r.folder.clear();
    if (folder.empty()) return {};
    return paths::findExisting(paths::join({folder, "report.rpt"})).value_or(std::string());
}

std::string prshow() {
    RunningReport& r = running();
    const std::string folder = r.running || !r.folder.empty() ? r.folder : currentFolder();
    if (r.out.is_open()) r.out.close();
    r.running = false;
    r.folder.clear();

    std::string shown;
    const auto report = paths::findExisting(paths::join({folder, "report.rpt"}));
    const std::string code = trimmed(globals().xccode);
    if (!report) {
        ui::messagebox(QStringLiteral("There is no report to show in %1.").arg(QString::fromStdString(folder)),
                       ui::style::Stop);
    } else if (!paths::isSafeCode(code)) {
        ui::messagebox(QString::fromStdString(paths::refusedCodeMessage("company code", code)), ui::style::Stop);
    } else {
        const std::string target = paths::join({folder, code + ".txt"});
        if (!paths::copyFile(*report, target, true)) {
            ui::messagebox(QStringLiteral("The report could not be copied to %1.").arg(QString::fromStdString(target)),
                           ui::style::Stop);
        } else {
            shown = paths::findExisting(target).value_or(target);
            // without a viewer the user would see nothing at all: say where the report is
            if (!launch::launcher().showTextFile(shown))
                ui::messagebox(QStringLiteral("The report is saved as %1, but no program could be started to show it.")
                                   .arg(QString::fromStdString(shown)),
                               ui::style::Information);
        }
    }
    installMainMenu();
    return shown;
}

// ---- windows ----

std::vector<QString> wrapAtBlanks(const QString& text, int width, int maxLines) {
    std::vector<QString> lines;
    for (const std::string& line : wrapLines(text.toStdString(), width)) {
        QString cut = rightTrimmed(QString::fromStdString(line));
        if (int(lines.size()) == maxLines || cut.isEmpty()) break;
        lines.push_back(cut);
    }
    return lines;
}

TextWindow::TextWindow(TextWindowKind kind, const std::string& text)
    : kind_(kind), text_(QString::fromStdString(text)) {
    switch (kind_) {
        case TextWindowKind::Message:
        case TextWindowKind::Question:
            top_ = 10, left_ = 20, height_ = 8, width_ = 40;
            text_ = rightTrimmed(text_.left(114));
            break;
        case TextWindowKind::LongMessage:
            top_ = 10, left_ = 19, height_ = 10, width_ = 42;
            text_ = rightTrimmed(text_.left(160));
            break;
        case TextWindowKind::FootQuestion:
            top_ = ui::kScreenRows - 1, left_ = 0, height_ = 0, width_ = ui::kScreenCols - 1;
            text_ = text_.left(ui::kScreenCols - 2);
            break;
    }
}

int TextWindow::bottom() const { return top_ + height_; }
int TextWindow::right() const { return left_ + width_; }

std::vector<std::pair<int, QString>> TextWindow::textRows() const {
    std::vector<std::pair<int, QString>> rows;
    switch (kind_) {
        case TextWindowKind::Message:
        case TextWindowKind::Question: {
            if (text_.size() < 39) return {{4, centred(text_, 38)}};
            const auto lines = wrapAtBlanks(text_, 38, 3);
            for (size_t i = 0; i < lines.size(); ++i) rows.emplace_back(2 + 2 * int(i), centred(lines[i], 38));
            break;
        }
        case TextWindowKind::LongMessage: {
            if (text_.size() < 41) return {{4, centred(text_, 40)}};
            for (int i = 0; i < 4 && i * 40 < text_.size(); ++i)
                rows.emplace_back(2 + 2 * i, centred(text_.mid(i * 40, 40), 40));
            break;
        }
        case TextWindowKind::FootQuestion:
            rows.emplace_back(0, text_);
            break;
    }
    return rows;
}

void TextWindow::draw(ui::ScreenCells& cells) const {
    if (kind_ == TextWindowKind::FootQuestion) {
        cells.clear(top_, 0, top_, ui::kScreenCols - 1);
        cells.put(top_, 0, text_);
        cells.put(top_, int(text_.size()), QString(answer_));
        return;
    }
    cells.doubleFrame(top_, left_, bottom(), right());
    const int titleAt = kind_ == TextWindowKind::Message ? 13 : 15;
    cells.put(top_, left_ + titleAt, kMessageTitle);
    if (kind_ == TextWindowKind::Question) {
        cells.put(bottom(), left_ + 5, kYesNoLine);
        cells.put(bottom(), left_ + 5 + int(kYesNoLine.size()), QString(answer_));
    } else {
        cells.put(bottom(), left_ + (kind_ == TextWindowKind::Message ? 5 : 9), kEnterLine);
    }
    for (const auto& [offset, line] : textRows()) cells.put(top_ + offset, left_ + 2, line);
}

TextWindow::Result TextWindow::key(int key, const QString& text) {
    notice_.clear();
    const bool question = kind_ == TextWindowKind::Question || kind_ == TextWindowKind::FootQuestion;
    if (isEnter(key)) {
        if (!question) return Result::Close;
        if (answer_ == QLatin1Char('Y') || answer_ == QLatin1Char('N')) return Result::Close;
        if (kind_ == TextWindowKind::Question) notice_ = kYesNoNotice;
        return Result::Stay;
    }
    if (kind_ == TextWindowKind::LongMessage) return Result::Stay;   // only Enter acts
    if (kind_ != TextWindowKind::FootQuestion) {
        int dr = 0, dc = 0;
        switch (key) {
            case Qt::Key_Up: dr = -1; break;
            case Qt::Key_Down: dr = 1; break;
            case Qt::Key_Left: dc = -1; break;
            case Qt::Key_Right: dc = 1; break;
            default: break;
        }
        if (dr || dc) {
            const int t = top_ + dr, l = left_ + dc;
            if (t >= 0 && t + height_ < ui::kScreenRows && l >= 0 && l + width_ < ui::kScreenCols) {
                top_ = t;
                left_ = l;
            }
            return Result::Stay;
        }
    }
    if (question) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            answer_ = QLatin1Char(' ');
        } else if (text.size() == 1 && text[0].isPrint()) {
            const QChar c = text[0].toUpper();
            // the foot question takes only Y or N
            if (kind_ == TextWindowKind::Question || c == QLatin1Char('Y') || c == QLatin1Char('N')) answer_ = c;
        }
    }
    return Result::Stay;
}

void messes(const std::string& text) {
    ring(kTwoTone);
    TextWindow w(TextWindowKind::Message, text);
    run(w);
}

void datmess(const std::string& text) {
    ring(kTwoTone);
    TextWindow w(TextWindowKind::LongMessage, text);
    run(w);
}

char quest(const std::string& text) {
    ring(kQuestionTone);
    TextWindow w(TextWindowKind::Question, text);
    return run(w) == QLatin1Char('Y') ? 'Y' : 'N';
}

char p_quest(const std::string& prompt) {
    TextWindow w(TextWindowKind::FootQuestion, prompt);
    return run(w) == QLatin1Char('Y') ? 'Y' : 'N';
}

void waits(const std::string& text) {
    ui::ScreenCells* cells = screenCells();
    if (!cells) return;
    waitsoff();
    waitBox().saved = drawNotice(*cells, QString::fromStdString(text));
    if (ui::TextScreen* ts = mainTextScreen()) ts->update();
}

void waitsoff() {
    ui::ScreenCells* cells = screenCells();
    if (cells && waitBox().saved) cells->restore(*waitBox().saved);
    waitBox().saved.reset();
    if (ui::TextScreen* ts = mainTextScreen()) ts->update();
}

void mess(const std::string&) {
    if (QMainWindow* w = mainWindow())
        if (auto* bar = w->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->clearMessage();
}

void bells() {
    ring(kTwoTone);
    bellSwitch() = false;
}

void bel() {
    ring(kTwoTone);
    bellSwitch() = true;
}

bool bellOn() { return bellSwitch(); }

void setBellHandler(std::function<void(const std::vector<Tone>&)> handler) { bellHandler() = std::move(handler); }

// ---- scripted keys ----

ScriptedTextKeys::ScriptedTextKeys(std::initializer_list<Key> keys) : keys_(keys) {
    previous_ = scripted();
    scripted() = this;
}

ScriptedTextKeys::~ScriptedTextKeys() { scripted() = previous_; }

QStringList ScriptedTextKeys::texts() const {
    QStringList out;
    for (const Shown& s : shown_) out << s.text;
    return out;
}

ScriptedTextKeys::Key ScriptedTextKeys::next(const TextWindow& w) {
    if (next_ < keys_.size()) {
        dryStep_ = 0;
        return keys_[next_++];
    }
    const bool question = w.kind() == TextWindowKind::Question || w.kind() == TextWindowKind::FootQuestion;
    notes_ << QStringLiteral("the key script ran dry");
    if (question && dryStep_++ == 0) return {0, QStringLiteral("N")};
    dryStep_ = 0;
    return {Qt::Key_Return, QStringLiteral("\r")};
}

void ScriptedTextKeys::record(const TextWindow& w) {
    Shown s{w.kind(), w.text(), {}};
    for (int r = 0; r < ui::kScreenRows; ++r) s.screen.push_back(cells_.row(r));
    shown_.push_back(std::move(s));
}

void ScriptedTextKeys::frame() {
    std::vector<QString> rows;
    for (int r = 0; r < ui::kScreenRows; ++r) rows.push_back(cells_.row(r));
    frames_.push_back(std::move(rows));
}

}  // namespace tav::shell
