#pragma once
// Printing a character-mode text report (certificates, computation sheets, paper
// returns, registers): one function for all of them.
//
//   report::QtTextPrinter printer(parentWindow);          // the system's printer
//   report::PrintOutcome o = report::printText(text, {Orientation::Portrait, 10, true},
//                                              printer, ui::boxes());
//
// The printer dialog comes first; Cancel prints nothing. A printer then set to
// another orientation than the report needs gets the message "Set orientation as
// PORTRAIT" (or "... LANDSCAPE"), information icon, and nothing is printed. The text
// is printed in a fixed-pitch font (Courier New, or the system's fixed-pitch font
// where there is none) at the caller's size and weight, one text line to a printed
// line; a form feed starts a new page, and so does a full page. A form feed at the
// very end ejects the last page and adds no empty one.
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/messagebox.h"

class QPrinter;
class QPainter;
class QWidget;

namespace tav::report {

enum class Orientation { Portrait, Landscape };

struct TextPrintOptions {
    Orientation orientation = Orientation::Portrait;
    double pointSize = 10;
    bool bold = false;
    // the icon of the orientation message
    int messageIcon = ui::style::Information;
};

// What the printing function asks of a printer. The real one is QtTextPrinter; tests
// use RecordingPrinter.
class TextPrinter {
public:
    virtual ~TextPrinter() = default;
    // The system's printer dialog; false when the user cancelled it.
    virtual bool choose() = 0;
    // The orientation the printer is set to (after the dialog).
    virtual Orientation orientation() const = 0;
    // Starts the job in the font; false when the printer cannot start.
    virtual bool begin(const QFont& font) = 0;
    // How many lines of that font fit on one page (at least 1).
    virtual int linesPerPage() const = 0;
    virtual void line(const QString& text) = 0;
    virtual void newPage() = 0;
    // Ends the job; false when it failed.
    virtual bool end() = 0;
};

enum class PrintOutcome { Printed, Cancelled, WrongOrientation, Failed };

// `text` is Windows-1252 like table text, lines ended by CR LF (or LF).
PrintOutcome printText(std::string_view text, const TextPrintOptions& options, TextPrinter& printer,
                       const ui::Ask& ask);

// "Set orientation as PORTRAIT" / "Set orientation as LANDSCAPE".
std::string orientationMessage(Orientation needed);

// Courier New at the size and weight; the system's fixed-pitch font where Courier
// New is not installed (or maps to a font that is not fixed-pitch).
QFont fixedPitchFont(double pointSize, bool bold);

// A QPrinter: the program's printer with the system's dialog, or a given one (a PDF
// file printer, say) with or without it.
class QtTextPrinter : public TextPrinter {
public:
    // The system's default printer, chosen in the printer dialog over `parent`.
    explicit QtTextPrinter(QWidget* parent = nullptr);
    // `printer` is not owned.
    QtTextPrinter(QPrinter* printer, bool dialog, QWidget* parent = nullptr);
    ~QtTextPrinter() override;

    bool choose() override;
    Orientation orientation() const override;
    bool begin(const QFont& font) override;
    int linesPerPage() const override;
    void line(const QString& text) override;
    void newPage() override;
    bool end() override;

private:
    std::unique_ptr<QPrinter> own_;
    QPrinter* printer_ = nullptr;
    bool dialog_ = true;
    QWidget* parent_ = nullptr;
    std::unique_ptr<QPainter> painter_;
    double lineHeight_ = 0, ascent_ = 0, pageHeight_ = 0, y_ = 0;
};

// Records what would be printed.
class RecordingPrinter : public TextPrinter {
public:
    bool cancel = false;                             // the dialog's answer
    Orientation setTo = Orientation::Portrait;      // how the printer is set
    int lines = 60;                                  // lines to a page

    bool chosen = false;     // the dialog was shown
    bool begun = false, ended = false;
    QFont font;
    std::vector<QStringList> pages;

    bool choose() override;
    Orientation orientation() const override { return setTo; }
    bool begin(const QFont& f) override;
    int linesPerPage() const override { return lines; }
    void line(const QString& text) override;
    void newPage() override;
    bool end() override;
};

// A printer whose dialog was answered before the report was made (a run that must
// refuse a wrong orientation before it changes anything): printing does not show
// the dialog again.
class ChosenPrinter : public TextPrinter {
public:
    explicit ChosenPrinter(TextPrinter& p) : p_(p) {}
    bool choose() override { return true; }
    Orientation orientation() const override { return p_.orientation(); }
    bool begin(const QFont& font) override { return p_.begin(font); }
    int linesPerPage() const override { return p_.linesPerPage(); }
    void line(const QString& text) override { p_.line(text); }
    void newPage() override { p_.newPage(); }
    bool end() override { return p_.end(); }

private:
    TextPrinter& p_;
};

}  // namespace tav::report
