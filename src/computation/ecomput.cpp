/*
 * Builds the computation workbook, either for a list of employees (ecomput) or for one (mcomput).
 * Both turn a refused company away first, read the CompRun, then pass each employee through
 * prepare, which reruns the engine and reads the result, before compBlock lays out a block and
 * finish saves and opens the file. In ecomput the reruns stay on the calling thread because they
 * go through shared globals, while layout is queued on the writer, so the writer must be waited
 * for before the blocks are finished or counted. Both runs save to the same target path.
 */
#include "computation/ecomput.h"

#include <QMainWindow>
#include <QProgressDialog>

#include "certificates/form12ba.h"
#include "computation/compbook.h"
#include "computation/employee_rerun.h"
#include "platform/dbf/value.h"
#include "platform/paths/paths.h"
#include "platform/ui/windows.h"
#include "platform/workbook/workbook.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"
#include "taxengine/rows.h"
#include "platform/dbf/table.h"

namespace tav::computation {

namespace {

const char* const kSheet = "Computation";

void tell(const ui::Ask& ask, const std::vector<std::string>& messages) {
    for (const std::string& m : messages) ask(m, ui::style::Ok + ui::style::Exclamation);
}

// Reruns and reads one employee; false when the employee gets no block.
bool prepare(const certificates::Context& c, const CompRun& run, const std::string& code, int xcat,
             const ui::Ask& ask, CompEmployee& e) {
    // The rerun comes before the read, so the figures read are those the engine has just stored.
    // Its messages are told even when the employee then gets no block.
    const Rerun rerun = rerunEmployee(c, code, xcat);
    tell(ask, rerun.messages);
    if (!readCompEmployee(c, run, code, e)) return false;
    // Taken from the rerun's roll-up and set after the read, so the read cannot overwrite it;
    // hasBlock then judges the completed employee.
    e.va80hhe = rerun.rollup.va80hhe;
    return hasBlock(e);
}

WorkbookRun finish(workbook::Writer& writer, WorkbookRun out, const ui::Ask& ask) {
    const workbook::SaveResult saved = writer.save();
    // When openSaved returns false, `saved` stays false and `output` empty, but the block and
    // sheet counts already in `out` are still returned. Callers must test `saved`, not the counts.
    if (!certificates::openSaved(saved, ask)) return out;
    out.saved = true;
    out.output = saved.path;
    return out;
}

std::string target(const certificates::Context& c) { return paths::join({c.zarel(), c.ccode + ".XLSX"}); }

// True means the reason has already been shown and the run must stop; an empty reason from
// refusedCompany means the company may go on.
bool refused(const certificates::Context& c, const ui::Ask& ask) {
    const std::string why = certificates::refusedCompany(c);
    if (why.empty()) return false;
    ask(why, ui::style::Stop);
    return true;
}

}  // namespace

WorkbookRun ecomput(const certificates::Context& c, const std::vector<std::string>& codes, int xcat,
                    const ui::Ask& ask, const RunProgress& progress) {
    WorkbookRun out;
    if (refused(c, ask)) return out;
    const CompRun run = CompRun::read(c);
    const dbf::ReadOnce once(run.folders.form);   // each employee's tables read once
    workbook::Writer writer(target(c));
    // the blocks are laid out and written on the workbook's own thread while the
    // engine reruns the next employees
    writer.writeInBackground();
    workbook::BlockWriter blocks(writer, kSheet, compPageSetup(), compWidths());
    // whatever ends the run, the blocks still being laid out are done before `blocks` goes
    struct Waits {
        workbook::Writer& w;
        // This relies on declaration order: locals are destroyed in reverse, so `waits` goes
        // first, then `blocks`, then `writer`. Declared above `blocks`, it would let queued jobs
        // call add on a destroyed object when an exception leaves the loop.
        ~Waits() { w.wait(); }
    } waits{writer};
    std::vector<std::string> faults;
    const int total = int(codes.size());
    for (int i = 0; i < total; ++i) {
        // Called before the code is checked, so skipped employees count as done too and the bar
        // still reaches the total.
        if (progress) progress(i, total);
        const std::string& code = codes[size_t(i)];
        if (!paths::isSafeCode(code)) {
            // no path is made of it: told, and the run goes on with the others
            ask(paths::refusedCodeMessage("employee code", code), ui::style::Exclamation);
            continue;
        }
        CompEmployee e;
        try {
            const OwnSettings own = readOwnSettings(c, code);
            // The settings must be in the globals before prepare reruns the engine for this
            // employee.
            if (own.found) makeCurrent(own);
            if (!prepare(c, run, code, xcat, ask, e)) continue;
        } catch (const dbf::DbfError& err) {
            // a damaged table of one employee leaves that employee out, named at the end
            faults.push_back("=> " + code + ": " + err.what());
            out.leftOut.push_back(code);
            continue;
        }
        // The job takes over `e` by move, since the loop's own copy ends with this pass; `c` and
        // `blocks` are held by reference and must outlive the job.
        writer.alongside([&c, &blocks, e = std::move(e)] {
            int next = 0;
            workbook::Sheet block = compBlock(c, e, RunKind::Picked, next);
            blocks.add(std::move(block), next);
        });
    }
    if (progress) progress(total, total);
    // All queued blocks must have been added before finish closes the last sheet and the counts
    // below are read.
    writer.wait();
    blocks.finish();
    // a run without a block still gives its (empty) sheet
    if (blocks.sheets() == 0) writer.addSheet(kSheet, compPageSetup(), compWidths());
    out.blocks = blocks.blocks();
    // Counts the empty sheet added above: with no blocks, sheets() is 0 and the result says 1.
    out.sheets = std::max(blocks.sheets(), 1);
    out = finish(writer, out, ask);
    if (!faults.empty()) {
        ask(leftOutMessage(faults), ui::style::Ok + ui::style::Exclamation);
    }
    return out;
}

WorkbookRun mcomput(const certificates::Context& c, const std::string& code, int xcat, const ui::Ask& ask) {
    WorkbookRun out;
    if (refused(c, ask)) return out;
    const CompRun run = CompRun::read(c);
    workbook::Writer writer(target(c));
    writer.addSheet(kSheet, compPageSetup(), compWidths());
    out.sheets = 1;
    CompEmployee e;
    // A DbfError from the rerun is not caught here, unlike in ecomput: it goes to the caller and
    // nothing is saved. An employee without a block still leaves the sheet added above, so an
    // empty workbook is saved with `blocks` at 0.
    if (prepare(c, run, code, xcat, ask, e)) {
        int next = 0;
        writer.write(compBlock(c, e, RunKind::OpenEmployee, next));
        out.blocks = 1;
    }
    return finish(writer, out, ask);
}

void registerWorkbookOpeners() {
    shell::registerOpener("ecomput", [] {
        const certificates::Context c = certificates::currentContext();
        const std::vector<std::string> codes = certificates::farr();
        // The maximum is kept at 1 or more, here and in the callback, because Qt shows a busy
        // indicator for a range of 0 to 0.
        QProgressDialog dialog(QStringLiteral("Computation in Excel"), QString(), 0, int(std::max<size_t>(1, codes.size())),
                               shell::mainWindow());
        dialog.setWindowModality(Qt::ApplicationModal);
        // No cancel button, because ecomput has no way to stop midway.
        dialog.setCancelButton(nullptr);
        dialog.setMinimumDuration(700);
        dialog.setAutoClose(true);
        ui::guarded([&] {
            ecomput(c, codes, shell::globals().xcat, ui::boxes(), [&](int done, int total) {
                dialog.setMaximum(std::max(1, total));
                dialog.setValue(done);
            });
        });
        shell::Globals& g = shell::globals();
        // Afterwards the current employee is blanked to fixed widths of 5 and 50 spaces, so later
        // readers of these globals find no employee selected.
        g.xcode = std::string(5, ' ');
        g.xname = std::string(50, ' ');
    });
    shell::registerOpener("mcomput", [] {
        const certificates::Context c = certificates::currentContext();
        const std::string code = taxengine::rows::trimmed(shell::globals().xcode);
        ui::guarded([&] { mcomput(c, code, shell::globals().xcat, ui::boxes()); });
    });
}

}  // namespace tav::computation
