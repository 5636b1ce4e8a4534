#include "platform/report/textprint.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "platform/ui/text.h"

namespace tav::report {

std::string orientationMessage(Orientation needed) {
    return needed == Orientation::Portrait ? "Set orientation as PORTRAIT" : "Set orientation as LANDSCAPE";
}

QFont fixedPitchFont(double pointSize, bool bold) {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    if (!QFontInfo(f).fixedPitch()) {
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(pointSize);
        f.setBold(bold);
    }
    return f;
}

PrintOutcome printText(std::string_view text, const TextPrintOptions& options, TextPrinter& printer,
                       const ui::Ask& ask) {
    if (options.dialog) {
        if (!printer.choose()) return PrintOutcome::Cancelled;
        if (printer.orientation() != options.orientation) {
            ask(orientationMessage(options.orientation), options.messageIcon);
            return PrintOutcome::WrongOrientation;
        }
    }
    if (!printer.begin(fixedPitchFont(options.pointSize, options.bold))) return PrintOutcome::Failed;
    const int perPage = std::max(1, printer.linesPerPage());
    int onPage = 0;
    bool eject = false;   // a page ends; the next one starts when something follows
    auto put = [&](const QString& line) {
        if (eject || onPage == perPage) {
            printer.newPage();
            onPage = 0;
            eject = false;
        }
        printer.line(line);
        ++onPage;
    };
    const QString all = ui::fromCp1252(text);
    qsizetype start = 0;
    QString current;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        const bool atEnd = i == all.size();
        const QChar c = atEnd ? QChar() : all[i];
        if (atEnd || c == QLatin1Char('\n') || c == QLatin1Char('\f')) {
            current = all.mid(start, i - start);
            if (current.endsWith(QLatin1Char('\r'))) current.chop(1);
            // the end of the text after its last line end is no line of its own
            if (!atEnd || !current.isEmpty()) {
                if (c != QLatin1Char('\f') || !current.isEmpty()) put(current);
            }
            if (c == QLatin1Char('\f')) eject = true;
            start = i + 1;
        }
    }
    return printer.end() ? PrintOutcome::Printed : PrintOutcome::Failed;
}

// ---------------------------------------------------------------- QPrinter

QtTextPrinter::QtTextPrinter(QWidget* parent)
    : own_(std::make_unique<QPrinter>(QPrinter::HighResolution)), printer_(own_.get()), dialog_(true),
      parent_(parent) {}

QtTextPrinter::QtTextPrinter(QPrinter* printer, bool dialog, QWidget* parent)
    : printer_(printer), dialog_(dialog), parent_(parent) {}

QtTextPrinter::~QtTextPrinter() {
    if (painter_ && painter_->isActive()) painter_->end();
}

bool QtTextPrinter::choose() {
    if (!dialog_) return true;
    QPrintDialog dialog(printer_, parent_);
    return dialog.exec() == QDialog::Accepted;
}

Orientation QtTextPrinter::orientation() const {
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                          : Orientation::Portrait;
}

bool QtTextPrinter::begin(const QFont& font) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_)) return false;
    painter_->setFont(QFont(font, painter_->device()));
    const QFontMetricsF m(painter_->font(), painter_->device());
    lineHeight_ = m.lineSpacing();
    ascent_ = m.ascent();
    pageHeight_ = printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
    y_ = 0;
    return true;
}

int QtTextPrinter::linesPerPage() const {
    return lineHeight_ > 0 ? std::max(1, int(pageHeight_ / lineHeight_)) : 1;
}

void QtTextPrinter::line(const QString& text) {
    if (!text.isEmpty()) painter_->drawText(QPointF(0, y_ + ascent_), text);
    y_ += lineHeight_;
}

void QtTextPrinter::newPage() {
    printer_->newPage();
    y_ = 0;
}

bool QtTextPrinter::end() { return painter_ && painter_->end(); }

// ---------------------------------------------------------------- recording

bool RecordingPrinter::choose() {
    chosen = true;
    return !cancel;
}

bool RecordingPrinter::begin(const QFont& f) {
    begun = true;
    font = f;
    pages.emplace_back();
    return true;
}

void RecordingPrinter::line(const QString& text) { pages.back() << text; }

void RecordingPrinter::newPage() { pages.emplace_back(); }

bool RecordingPrinter::end() {
    ended = true;
    return true;
}

}  // namespace tav::report
