// The Form 16 text runs over the picked employees, and their openers.
#include <algorithm>
#include <set>

#include "certificates/form16text.h"
#include "certificates/runprogress.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/textprint.h"
#include "platform/strings/strings.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/openers.h"
#include "shell/textreport.h"
#include "taxengine/recompute.h"

namespace tav::certificates {

using dbf::Table;
using strings::trimmed;

namespace {

// The year's receipt numbers as stored; blanks when the table or the row is missing.
std::array<std::string, 4> receiptsOf(const Context& c, ReceiptKind kind) {
    // The four strings start empty and are filled by quarter, so every early way out of this
    // function leaves blanks rather than failing the run.
    std::array<std::string, 4> out;
    const std::string path = paths::join({c.companyFolder(), receiptTable(kind)});
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    const int year = t.fieldIndex("year");
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        // Without a "year" column no row can match, and all four numbers stay blank.
        if (year < 0 || trimmed(v.text(year)) != c.year) continue;
        for (int q = 0; q < 4; ++q) {
            // The columns are qr1_24 to qr4_24. A missing one leaves just its own quarter blank.
            const int f = t.fieldIndex("qr" + std::to_string(q + 1) + "_24");
            if (f >= 0) out[size_t(q)] = trimmed(v.text(f));
        }
        // The first row of the year counts; later rows of the same year are not looked at.
        break;
    }
    return out;
}

// Ten columns of left margin on paper for the one-part form; the text copy has none.
std::string withMargin(const std::string& text) {
    // The margin is held back until a line shows its first character, so empty lines stay empty. A
    // form feed also starts a line, because the text after a page break follows it directly: a
    // form feed and "AB" become the form feed, ten blanks and "AB".
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool atStart = true;
    for (char ch : text) {
        if (atStart && ch != '\r' && ch != '\n' && ch != '\f') {
            out += std::string(10, ' ');
            atStart = false;
        }
        out += ch;
        if (ch == '\n' || ch == '\f') atStart = true;
    }
    return out;
}

// The callers at the end fill this by position, so a new or moved field changes what their braces
// mean. xcat is read only when recompute is set.
struct Layout {
    Form16Kind kind;
    double pointSize;
    bool margin = false;         // the printer's left margin of the one-part form
    bool recompute = false;      // Part B alone reruns the engine first
    int xcat = 0;
};

// The three layouts share this run. The order matters: the company check and the choice of output
// come before any employee is touched, so a refusal or a cancelled dialog leaves the stored rows
// and the report as they were. After that each code is read, laid out and either collected for the
// printer or written to the screen report.
Form16Run run(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
              const ui::Ask& ask, const Progress& progress, const Layout& layout) {
    Form16Run out;
    if (const std::string fault = refusedCompany(c); !fault.empty()) {
        ask(fault, ui::style::Stop);
        return out;
    }
    // Part B carries no receipt numbers, so for that layout the array stays blank and unused.
    std::array<std::string, 4> receipts;
    if (layout.kind == Form16Kind::TwoPart) receipts = receiptsOf(c, ReceiptKind::Receipt8);
    if (layout.kind == Form16Kind::OnePart) receipts = receiptsOf(c, ReceiptKind::Ack15);

    const report::TextPrintOptions options{report::Orientation::Portrait, layout.pointSize, true};
    if (printer) {
        // the printer is made ready before any employee is written (or recomputed)
        if (report::choosePrinter(options, *printer, ask) != report::PrintOutcome::Printed) return out;
    } else if (!shell::proff(nullptr, c.appDir)) {
        return out;
    }

    const Employer employer = readEmployer(c);
    const Form16Year year = Form16Year::read(c, layout.kind == Form16Kind::OnePart);
    const std::string assesseePath = paths::join({c.zarel(), "assessee"});
    // Kept open from one code to the next and opened again only after a recompute has emptied it.
    // A run without recompute therefore opens the table once.
    std::optional<Table> assessee;
    std::set<std::string> told;   // what the engine said, each text once a run
    std::string printed;
    int done = 0;
    for (const std::string& code : codes) {
        // A code that fails this check is not handed to the engine, but it still goes on to
        // readCertificate.
        if (layout.recompute && paths::isSafeCode(code)) {
            taxengine::Run engine = taxengine::runFor(c.appDir, c.ccode, c.year, code);
            engine.xcat = layout.xcat;
            for (const std::string& m : taxengine::recompute(engine).messages)
                if (told.insert(m).second) ask(m, ui::style::Information);
            assessee.reset();   // read the recomputed row
        }
        if (!assessee) assessee.emplace(Table::open(assesseePath));
        Certificate s;
        if (readCertificate(c, year, *assessee, code, s, ask)) {
            // The message does not hold the certificate back; it is written all the same.
            if (s.deposited != s.deducted)
                ask("Total T.D.S. is not completely Deposited or Adjusted in case of " + trimmed(s.name) + " !",
                    ui::style::Information);
            const std::string text = layout.kind == Form16Kind::TwoPart ? npfile16Text(c, employer, receipts, s)
                                     : layout.kind == Form16Kind::PartB ? ppartbText(c, employer, s)
                                                                        : pfile16Text(c, employer, receipts, s);
            // Paper output is collected and sent as one job after the loop, while screen output
            // goes to the report as each certificate is ready.
            if (printer)
                printed += text;
            else
                shell::reportWrite(text);
            ++out.certificates;
        }
        // This and the progress call also run for a code that gave no certificate. With five codes
        // and one of them skipped, progress ends at 5 of 5 while certificates is 4.
        shell::globals().xcode = strings::padded(code, 5);
        if (progress) progress(++done, int(codes.size()));
    }
    if (printer) {
        out.ran = report::printChosen(layout.margin ? withMargin(printed) : printed, options, *printer) ==
                  report::PrintOutcome::Printed;
        return out;
    }
    // An empty result from prshow is taken as a run that did not come to its end.
    out.output = shell::prshow();
    out.ran = !out.output.empty();
    return out;
}

}  // namespace

// The certificate is printed in Courier New 9 bold, in which its 99 columns fit a
// portrait page; the one-part form keeps 10.
Form16Run npfile16(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                   const ui::Ask& ask, const Progress& progress) {
    return run(c, codes, printer, ask, progress, {Form16Kind::TwoPart, 9});
}

Form16Run ppartb(const Context& c, const std::vector<std::string>& codes, int xcat, report::TextPrinter* printer,
                 const ui::Ask& ask, const Progress& progress) {
    return run(c, codes, printer, ask, progress, {Form16Kind::PartB, 8, false, true, xcat});
}

Form16Run pfile16(const Context& c, const std::vector<std::string>& codes, report::TextPrinter* printer,
                  const ui::Ask& ask, const Progress& progress) {
    return run(c, codes, printer, ask, progress, {Form16Kind::OnePart, 10, true});
}

// Registering runs nothing. The company, the picked codes and the printer choice are read when an
// opener is called, so they follow what the user has set by then.
void registerForm16TextOpeners() {
    using Writer = Form16Run (*)(const Context&, const std::vector<std::string>&, report::TextPrinter*,
                                 const ui::Ask&, const Progress&);
    // The writer is captured by value because the returned function outlives this call.
    auto opener = [](Writer writer) {
        return [writer] {
            const Context c = currentContext();
            std::unique_ptr<report::TextPrinter> printer;
            // Without xprints the pointer stays null, which is how run recognises screen mode. The
            // opener owns the printer, and the writer just borrows it for the call.
            if (shell::globals().xprints) printer = std::make_unique<report::QtTextPrinter>(shell::mainWindow());
            RunProgress progress(QStringLiteral("Form 16"));
            ui::guarded([&] { writer(c, farr(), printer.get(), progress.ask(ui::boxes()), progress.callback()); });
        };
    };
    shell::registerOpener("npfile16", opener(&npfile16));
    shell::registerOpener("pfile16", opener(&pfile16));
    // ppartb takes xcat as well and so does not fit Writer. This lambda supplies it from the
    // globals, and it must capture nothing, or it would no longer convert to a function pointer.
    shell::registerOpener("ppartb", opener([](const Context& c, const std::vector<std::string>& codes,
                                              report::TextPrinter* p, const ui::Ask& ask, const Progress& progress) {
                              return ppartb(c, codes, shell::globals().xcat, p, ask, progress);
                          }));
}

}  // namespace tav::certificates
