/*
 * Runs a paper return for a quarter and keeps the person block of the company row. paperRun drives
 * the work: it picks the form's program, gathers a PaperContext from the globals and the company
 * table, sets the period globals, and takes the program's text to the printer or the text report.
 * The program gets the context as its argument and hands back text and closing messages.
 * storePaperPerson writes the same three fields that paperContext reads, so a stored change
 * reaches the next run.
 */
#include "registers/paper.h"

#include <filesystem>
#include <memory>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "registers/lines.h"
#include "registers/paper24q.h"
#include "registers/pfile26q.h"
#include "registers/pfile27q.h"
#include "shell/globals.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "statements/ledgerread.h"
#include "statements/parameters.h"

namespace tav::registers {

namespace kit = company::kit;
using dbf::Date;

namespace {
// Borrowed, not owned: whoever sets it keeps the printer alive until it is reset. paperRun looks
// at it only when its own printer argument is null.
report::TextPrinter* testPrinter = nullptr;

std::string companyPath() { return paths::join({kit::appFolder(), "company"}); }

// Also called with an unopened table and an empty row, which is how paperContext gets its blanks
// when there is no company table.
std::string at(const dbf::Table& t, std::optional<uint32_t> r, const char* field, int width) {
    return fitted(statements::textOf(t, r, field), width);
}
}  // namespace

const PaperTraits& paperTraits(PaperForm form) {
    // Indexed by the value of PaperForm, so the rows must stand in the order of the enumerators:
    // F27Q is 2 and takes the third row.
    static const PaperTraits traits[] = {
        {"print24q", "Paper Return Form 24 Q", 7, ui::style::Information},
        {"print26q", "Paper Return Form 26 Q", 6, ui::style::Exclamation},
        {"print27q", "Paper Return Form 27 Q", 6, ui::style::Exclamation},
    };
    return traits[int(form)];
}

PaperPeriod paperPeriod(int quarter, const std::string& year) {
    // The financial year spans two calendar years: for assessment year 2026-27, y1 is 2025 and y2
    // is 2026. Only the January to March quarter falls in y2.
    const int y1 = shell::fydate(year).year(), y2 = shell::fcdate(year).year();
    switch (quarter) {
    case 2: return {"September " + std::to_string(y1), Date(y1, 7, 1), Date(y1, 9, 30)};
    case 3: return {"December " + std::to_string(y1), Date(y1, 10, 1), Date(y1, 12, 31)};
    case 4: return {"March " + std::to_string(y2), Date(y2, 1, 1), Date(y2, 3, 31)};
    // Quarter 1 lands here, and so does any number outside 1 to 4.
    default: return {"June " + std::to_string(y1), Date(y1, 4, 1), Date(y1, 6, 30)};
    }
}

PaperContext paperContext(int quarter) {
    const shell::Globals& g = shell::globals();
    PaperContext c;
    // Trimmed once here, because later code compares it directly with trimmed table text.
    c.year = kit::trim(g.xyear);
    c.finYear = shell::prev(c.year);
    c.ccode = kit::trim(g.xccode);
    c.vperiod = quarter;
    c.period = paperPeriod(quarter, c.year);
    const std::string path = companyPath();
    std::optional<uint32_t> r;
    dbf::Table t;
    if (dbf::Table::exists(path)) {
        t = dbf::Table::open(path);
        r = statements::companyRowOf(t, c.ccode, c.year);
    }
    c.vcname = at(t, r, "cname", 75);
    c.vc_r_per = at(t, r, "c_r_person", 75);
    c.vc_r_des = at(t, r, "c_r_design", 20);
    // The fields count from 1 and the arrays from 0: cadd1 goes to vcadd[0], c_r_add5 to
    // vc_r_ad[4].
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        c.vcadd[size_t(i)] = at(t, r, ("cadd" + n).c_str(), 25);
        c.vc_r_ad[size_t(i)] = at(t, r, ("c_r_add" + n).c_str(), 25);
    }
    c.vcpin = at(t, r, "cpin", 6);
    c.vcstate = at(t, r, "cstate", 20);
    c.vpan_emr = at(t, r, "cpan_no", 15);
    c.vtan = at(t, r, "tan_no", 20);
    c.vc_r_state = at(t, r, "c_r_state", 20);
    c.vpin = at(t, r, "c_r_pin", 6);
    c.vplace = at(t, r, "ccity", 15);
    // The row is tested first, since t may not have been opened. A table without this field leaves
    // the date as it was constructed.
    if (r && t.hasField("c_r_date")) c.vc_r_date = t.record(*r).date("c_r_date");
    return c;
}

PaperProgram paperProgram(PaperForm form) {
    switch (form) {
    case PaperForm::F26Q: return pfile26q;
    case PaperForm::F27Q: return pfile27q;
    default: return paper24q;
    }
}

void setPaperPrinter(report::TextPrinter* printer) { testPrinter = printer; }

PaperOutcome paperRun(PaperForm form, int quarter, bool toPrinter, report::TextPrinter* printer,
                      const ui::Ask& ask) {
    const PaperProgram program = paperProgram(form);
    if (!program) return PaperOutcome::Failed;
    const PaperContext context = paperContext(quarter);
    if (form == PaperForm::F24Q) {
        // a year without a layout prints nothing, before the printer is asked for
        if (const std::string fault = layout24qFault(context.year); !fault.empty()) {
            ask(fault, ui::style::Ok + ui::style::Information);
            return PaperOutcome::Refused;
        }
    }
    shell::Globals& g = shell::globals();
    // The globals keep this period after the run, even a cancelled or failed one; a year refused
    // above leaves them untouched.
    g.vper = context.period.vper;
    g.vsdate = context.period.vsdate;
    g.vedate = context.period.vedate;
    const PaperTraits& traits = paperTraits(form);
    PaperOutcome outcome = PaperOutcome::Failed;
    PaperOutput out;
    if (toPrinter) {
        // Declared outside the test below so that a printer made here lives until printChosen has
        // returned.
        std::unique_ptr<report::TextPrinter> own;
        if (!printer) printer = testPrinter;
        if (!printer) {
            own = std::make_unique<report::QtTextPrinter>();
            printer = own.get();
        }
        report::TextPrintOptions options{report::Orientation::Landscape, traits.pointSize, true,
                                         traits.orientationIcon};
        // the dialog and the orientation before the form is read
        switch (report::choosePrinter(options, *printer, ask)) {
        // Printed means here only that the choice went through, as no text exists yet. The other
        // outcomes return at once, so the program does not run and no closing messages appear.
        case report::PrintOutcome::Printed: break;
        case report::PrintOutcome::Cancelled: return PaperOutcome::Cancelled;
        case report::PrintOutcome::WrongOrientation: return PaperOutcome::WrongOrientation;
        default: return PaperOutcome::Failed;
        }
        out = program(context);
        // Both values depend on the finished text, so they can join the options only after the
        // program has run.
        options.laterFrom = out.laterFrom;
        options.laterPointSize = out.laterPointSize;
        switch (report::printChosen(out.text, options, *printer)) {
        case report::PrintOutcome::Printed: outcome = PaperOutcome::Printed; break;
        case report::PrintOutcome::Cancelled: outcome = PaperOutcome::Cancelled; break;
        case report::PrintOutcome::WrongOrientation: outcome = PaperOutcome::WrongOrientation; break;
        default: outcome = PaperOutcome::Failed;
        }
    } else {
        out = program(context);
        // A failure here returns before anything is written and also drops the messages in
        // out.afterwards.
        if (!shell::proff(nullptr, kit::appFolder())) return PaperOutcome::Failed;
        shell::reportWrite(out.text);
        // An empty result counts as a failure, yet the messages below are still shown.
        outcome = shell::prshow().empty() ? PaperOutcome::Failed : PaperOutcome::Shown;
    }
    for (const std::string& m : out.afterwards) ask(m, ui::style::Ok + ui::style::Information);
    return outcome;
}

// An empty result means the table or the row is missing, which a caller can tell from a row with
// blank fields. The texts lose trailing blanks but are not fitted to the form's widths as in
// paperContext.
std::optional<PaperPerson> storedPaperPerson(const std::string& code, const std::string& year) {
    const std::string path = companyPath();
    if (!dbf::Table::exists(path)) return std::nullopt;
    const dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> r = statements::companyRowOf(t, code, year);
    if (!r) return std::nullopt;
    const dbf::RecordView v = t.record(*r);
    return PaperPerson{statements::rtrim(v.text("c_r_person")), statements::rtrim(v.text("c_r_design")), v.date("c_r_date")};
}

void storePaperPerson(const PaperPerson& p, const std::string& code, const std::string& year) {
    const std::string path = companyPath();
    if (!dbf::Table::exists(path)) return;
    // The group starts before the table is opened and commits after it is closed, so the
    // replacement lies wholly inside it.
    dbf::WriteGroup group(std::filesystem::path(dbf::Table::resolve(path)).parent_path().string());
    dbf::Table t = dbf::Table::open(path);
    // Without a row for this code and year nothing is replaced and no row is added.
    if (const std::optional<uint32_t> r = statements::companyRowOf(t, code, year))
        t.replace(*r, {{"c_r_date", p.date}, {"c_r_person", p.name}, {"c_r_design", p.designation}});
    t.close();
    group.commit();
}

}  // namespace tav::registers
