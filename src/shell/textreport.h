#pragma once
// Text reports and the message windows of the character screen.
//
// A report program starts with proff(), writes its lines with reportLine() (each
// ended by CR LF, the file written byte for byte) and ends with prshow(), which
// copies report.rpt to <company code>.txt beside it, shows that copy in the text
// viewer and installs the main menu again.
//
// messes() and its relatives draw a framed window on the 25 by 80 character screen
// of the main window, ring the bell and wait for keys. TextWindow is their logic
// (layout and keys) without any widget; ScriptedTextKeys answers them in tests.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/textscreen.h"

namespace tav::shell {

// ---- text reports ----

// The printer-control texts a report program puts around its lines.
struct PrinterCodes {
    std::string con, coff, bon, boff, ptop, uon, uoff, sqzon, sqzoff, xlsize, ldon, ldoff, xibm, xpsize;
};

// `proff`: empties the codes (a report written to the file carries no printer codes)
// and sends the report's output into report.rpt of `folder` (the current folder when
// empty), replacing an earlier file. False, after a message, when the file cannot
// be made.
bool proff(PrinterCodes* codes = nullptr, const std::string& folder = {});
bool reportRunning();
// Output of the running report, byte for byte (nothing while none runs).
void reportWrite(std::string_view bytes);
// One line of the running report, ended by CR LF.
void reportLine(std::string_view text = {});
// Ends the running report without showing it or touching the menu: closes
// report.rpt and returns its path (empty when no report ran or the file is gone).
std::string prclose();

// `prshow`: closes report.rpt, copies it to `xccode` + ".txt" in the same folder
// (replacing an earlier copy), shows the copy in the text viewer without waiting and
// installs the main menu again. Returns the copy's path; empty when there was no
// report to show or the copy failed (a message says why; the menu is installed all
// the same). When no viewer can be started, a message gives the copy's path.
std::string prshow();

// ---- the character screen ----

enum class TextWindowKind {
    Message,        // `messes`
    LongMessage,    // `datmess`
    Question,       // `quest`
    FootQuestion,   // `p_quest`: one line at the foot of the screen
};

// A message or question window: where it stands, what it shows, what keys do.
class TextWindow {
public:
    TextWindow(TextWindowKind kind, const std::string& text);

    TextWindowKind kind() const { return kind_; }
    // The text as the window takes it (cut to its length, trailing blanks dropped).
    const QString& text() const { return text_; }
    int top() const { return top_; }
    int left() const { return left_; }
    int bottom() const;
    int right() const;
    // The text rows as laid out: (row offset below the top line, centred text).
    std::vector<std::pair<int, QString>> textRows() const;

    void draw(ui::ScreenCells& cells) const;

    enum class Result { Stay, Close };
    // A key (Qt::Key values, the typed text): Enter closes when the window may close;
    // arrows move it one cell while it stays on the screen; answer letters fill the
    // answer field of the questions.
    Result key(int key, const QString& text);
    // "Y" or "N" once a question closed; the typed letter before.
    QChar answer() const { return answer_; }
    // The passing notice to show after the last key (empty: none).
    const QString& notice() const { return notice_; }

private:
    TextWindowKind kind_;
    QString text_;
    int top_ = 10, left_ = 20, height_ = 8, width_ = 40;
    QChar answer_ = QLatin1Char(' ');
    QString notice_;
};

// Text cut into lines of `width`, each cut moved back to a blank so no word is split
// (a blank after a cut starts the next line); at most `maxLines`, the rest dropped.
std::vector<QString> wrapAtBlanks(const QString& text, int width, int maxLines);

// `messes`: the message window; returns when the user pressed Enter.
void messes(const std::string& text);
// `datmess`: the same for texts of up to 160 characters.
void datmess(const std::string& text);
// `quest`: the question window; 'Y' or 'N'.
char quest(const std::string& text);
// `p_quest`: one-line question at the foot of the screen; 'Y' or 'N'.
char p_quest(const std::string& prompt);
// `waits`: a small box at the top right of the screen showing the text; `waitsoff`
// removes it.
void waits(const std::string& text);
void waitsoff();
// `mess`: clears the message line of the main window's status bar (the text is not
// shown).
void mess(const std::string& text);

// ---- the bell ----

struct Tone {
    int hz = 0;
    int ticks = 0;
    bool operator==(const Tone&) const = default;
};
// `bells` and `bel` ring 600 Hz for 3 ticks and 450 Hz for 2; afterwards `bells`
// leaves the bell off and `bel` leaves it on.
void bells();
void bel();
bool bellOn();
// Takes the place of the speaker (tests); an empty function restores it.
void setBellHandler(std::function<void(const std::vector<Tone>&)> handler);

// Answers the character-screen windows from a script of keys while it lives, drawing
// on a screen of its own, and records what each window showed:
//
//   ScriptedTextKeys keys{{Qt::Key_Return}};
//   messes("This code does not exist !");
//   EXPECT_EQ(keys.texts(), QStringList{"This code does not exist !"});
//
// When the script runs dry a message gets Enter and a question "N" and Enter, and a
// note says so.
class ScriptedTextKeys {
public:
    struct Key {
        int key = 0;
        QString text;
    };
    struct Shown {
        TextWindowKind kind;
        QString text;
        std::vector<QString> screen;   // the 25 rows when the window was first drawn
    };

    ScriptedTextKeys(std::initializer_list<Key> keys = {});
    ~ScriptedTextKeys();
    ScriptedTextKeys(const ScriptedTextKeys&) = delete;
    ScriptedTextKeys& operator=(const ScriptedTextKeys&) = delete;

    ui::ScreenCells& cells() { return cells_; }
    const std::vector<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    // The screen's rows before each key was read.
    const std::vector<std::vector<QString>>& frames() const { return frames_; }
    const QStringList& notes() const { return notes_; }

    // used by the windows
    Key next(const TextWindow& w);
    void record(const TextWindow& w);
    void frame();

private:
    std::vector<Key> keys_;
    size_t next_ = 0;
    int dryStep_ = 0;
    ui::ScreenCells cells_;
    std::vector<Shown> shown_;
    std::vector<std::vector<QString>> frames_;
    QStringList notes_;
    ScriptedTextKeys* previous_ = nullptr;
};

}  // namespace tav::shell
