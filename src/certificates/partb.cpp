/*
 * Recomputes the picked employees and writes a workbook with their Part B blocks, followed by one
 * list of tax still to be deducted and one of tax not yet matched to challans. The tax of the year
 * is read once at the start; then each employee is recomputed, read into a PartBEmployee and
 * compared with those totals. The blocks are laid out on the writer's thread while the engine
 * works on the next employee. The lists are gathered on the calling thread and written last, after
 * the writer has been waited for, because both sides use the same workbook.
 */
#include "certificates/partb.h"

#include <unordered_map>
#include <unordered_set>

#include "certificates/form12ba.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "schema/layouts.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"
#include "taxengine/recompute.h"
#include "taxengine/rows.h"

namespace tav::certificates {

using dbf::RecordView;
using dbf::Table;
using statements::Figures;
using strings::rtrimmed;
using strings::trimmed;

// ---------------------------------------------------------------- sheets

namespace {

// Paper and margins are common to the three kinds of sheet, and only the header and footer
// distances differ. An empty optional is passed on as it is, so the sheet then carries no distance
// of its own.
workbook::PageSetup sheetSetup(std::optional<double> header, std::optional<double> footer) {
    workbook::PageSetup p;
    p.top = 7.2;
    p.bottom = 7.2;
    p.left = 36;
    p.right = 18;
    p.a4 = true;
    p.portrait = true;
    p.printGridlines = false;
    p.header = header;
    p.footer = footer;
    return p;
}

}  // namespace

workbook::PageSetup partBPageSetup() { return sheetSetup(0.72, 0.72); }
workbook::PageSetup deductedPageSetup() { return sheetSetup(std::nullopt, std::nullopt); }
workbook::PageSetup adjustedPageSetup() { return sheetSetup(7.2, 7.2); }
// Seven widths, for columns A to G. The two lists use them as well, so a change made for the block
// also moves the list columns.
std::vector<double> partBWidths() { return {2, 25, 10, 13, 13, 13, 13}; }

namespace {

constexpr const char* kPartBSheet = "Form 16(PART B)";
// The list names serve twice, as the sheet's name and as the title in its first row.
constexpr const char* kDeductedSheet = "TDS to be Deducted";
constexpr const char* kAdjustedSheet = "TDS to be Adjusted";

// ---------------------------------------------------------------- what a run reads once

// Tax deducted month by month (empmast) and tax linked to challans (sdep_adj) of the
// picked employees, read once: neither table changes while the engine runs.
struct TaxOfYear {
    // Month 1 of the table is index 0 here. A code without rows has no entry in either map, and
    // the readers of both maps take that as zero.
    std::unordered_map<std::string, std::array<Decimal, 12>> deducted;
    std::unordered_map<std::string, Decimal> linked;
};

// Goes through both tables once for the whole run and keeps only the picked codes, instead of
// scanning them again for each employee. empmast has to exist, while a company without sdep_adj
// simply has nothing linked.
TaxOfYear readTaxOfYear(const Context& c, const std::unordered_set<std::string>& codes) {
    TaxOfYear out;
    {
        const Table t = Table::open(paths::join({c.zarel(), "empmast"}));
        const int year = t.fieldIndex("year"), code = t.fieldIndex("code");
        int month[12];
        // A month column the table lacks is remembered as a negative index and skipped below, so
        // it counts as zero.
        for (int m = 0; m < 12; ++m) month[m] = t.fieldIndex("t_ded" + std::to_string(m + 1));
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (trimmed(v.text(year)) != c.year) continue;
            const std::string k = trimmed(v.text(code));
            if (!codes.count(k)) continue;
            // Amounts are added to what is there, so several rows of one code in the year sum up
            // instead of the last one winning.
            std::array<Decimal, 12>& d = out.deducted[k];
            for (int m = 0; m < 12; ++m)
                if (month[m] >= 0) d[size_t(m)] += v.number(month[m]);
        }
    }
    const std::string links = paths::join({c.companyFolder(), "sdep_adj"});
    if (Table::exists(links)) {
        const Table t = Table::open(links);
        const int year = t.fieldIndex("year"), code = t.fieldIndex("ecode"), amount = t.fieldIndex("adj_amt");
        // If one of the three fields is missing, no link can be assigned to a person and year, and
        // the map stays empty. All tax deducted then appears as not adjusted.
        if (year >= 0 && code >= 0 && amount >= 0)
            for (uint32_t r : t.rows()) {
                const RecordView v = t.record(r);
                if (trimmed(v.text(year)) != c.year) continue;
                const std::string k = trimmed(v.text(code));
                if (codes.count(k)) out.linked[k] += v.number(amount);
            }
    }
    return out;
}

// ---------------------------------------------------------------- one employee's rows

template <class Fn>
void eachOfYear(const std::string& path, const std::string& year, Fn&& fn) {
    // A missing table, or one without a year field, counts as having no rows of the year. Callers
    // therefore keep their zero defaults and need no check of their own.
    if (!Table::exists(path)) return;
    const Table t = Table::open(path);
    if (!t.hasField("year")) return;
    for (uint32_t r : taxengine::rows::ofYear(t, year)) fn(t, r);
}

Decimal numberOf(const Table& t, const RecordView& v, const std::string& name) {
    const int i = t.fieldIndex(name);
    return i < 0 ? Decimal() : v.number(i);
}

std::string textOf(const Table& t, const RecordView& v, const std::string& name) {
    // Returns a string of its own, not a view into the record, so the text can be kept after the
    // row and the table are gone. A missing field gives an empty text.
    const int i = t.fieldIndex(name);
    return i < 0 ? std::string() : std::string(v.text(i));
}

// What the block and the certificate figures read of the assessee row (after the engine).
const std::initializer_list<const char*> kAssesseeFields = {
    "st_ded",     "p_in_house", "n_in_house", "in_winning", "p_in_other", "n_in_other", "p_in_races",
    "n_in_races", "t_salary",   "tot_rebate", "t_ded_us80", "tot_in_tax", "rebate_88",  "surcharge",
    "bf2",        "r_89_90_91", "tds",        "tot17",      "tot10",      "lg3",        "t_qlfy_amt"};

// Only the fields named here are taken from the ded_us80 row, so a deduction newly used by the
// block or the figures has to be added to this list first.
const std::initializer_list<const char*> kDeductionFields = {
    "amtinv", "a80ccc", "a80dda", "hhea7", "hhea8",  "a80hhe", "amtinv1", "amtinv2", "a80d",   "loanre",
    "a80e",   "a80g",   "hhea3",  "hhea4", "hhea1",  "hhea2",  "a80dd",   "amtinc",  "a80ddb", "hhea5",
    "hhea6",  "trent",  "a80gg",  "a80gga", "a80m", "a80u",   "d6",      "hhea9",   "d7",     "hhea10"};

// The block's figures of the employee: the assessee row (after the engine), the
// employee folder's rows of the year and the run's tax of the year.
PartBEmployee readBlockInputs(const Context& c, const std::string& code, const std::string& folder,
                              const Table& assessee, uint32_t recno, const TaxOfYear& tax) {
    // Must run after the engine has stored its results, as recno points to the recomputed assessee
    // row. The rows of the employee's folder are gathered first, because certificateFigures at the
    // end works from them.
    PartBEmployee e;
    const RecordView av = assessee.record(recno);
    e.code = code;
    e.name = strings::cleanName(rtrimmed(av.text("name")));
    e.pan = strings::cleanName(trimmed(av.text("panno")));
    e.a.add(assessee, recno, kAssesseeFields);
    const auto ay = taxengine::ayOf(c.year);
    // The choice stored in taxon counts only if the assessment year knows a new regime. A 2 left
    // in an earlier year, or a year that cannot be read, gives the old regime.
    e.newRegime = numberOf(assessee, av, "taxon").toInt() == 2 && ay && taxengine::hasNewRegime(*ay);

    // the first own row is the employer's; salary rows without taxable salary are left
    // out, as if they were not there
    bool ownSeen = false;
    // A row with a name belongs to another employer and adds to otherSalary; a row with a blank
    // name is the employee's own.
    eachOfYear(paths::join({folder, "salary"}), c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        const Decimal taxable = numberOf(t, v, "n_taxable");
        if (!trimmed(textOf(t, v, "name")).empty()) {
            e.otherSalary += taxable;
        } else if (!ownSeen) {
            // The flag is set before the taxable amount is looked at. If the first own row has 0
            // and a second one 500000, the second is not taken in its place and e.own stays empty.
            ownSeen = true;
            if (!taxable.isZero()) e.own.emplace().add(t, r, partBOwnFields());
        }
    });
    eachOfYear(paths::join({folder, "o_all"}), c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        for (int n = 1; n <= 10; ++n) {
            // The fields are numbered from 1 and the slots from 0. Amounts and exempt parts add up
            // over the rows of the year, while the descriptions are collected one per row, blank
            // ones included, because they may differ from row to row.
            MonthlyItem& slot = e.allowances[size_t(n - 1)];
            const std::string k = std::to_string(n);
            slot.amount += numberOf(t, v, "oall" + k + "_a");
            slot.exempt += numberOf(t, v, "oall" + k + "_e");
            slot.particulars.push_back(strings::cleanName(textOf(t, v, "oall" + k + "_d")));
        }
    });
    eachOfYear(paths::join({folder, "mperks"}), c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        for (int n = 1; n <= 15; ++n) e.perks[size_t(n - 1)] += numberOf(t, v, "amt_tax" + std::to_string(n));
        for (int k = 1; k <= 3; ++k) {
            MonthlyItem& b = e.benefits[size_t(k - 1)];
            b.amount += numberOf(t, v, "o_amt_tax" + std::to_string(k));
            b.particulars.push_back(strings::cleanName(textOf(t, v, "o_desc_" + std::to_string(k))));
        }
        // The total of the benefits is summed from a field of its own, not from the three benefits
        // read just above.
        e.benefitsTotal += numberOf(t, v, "o_amt_tax4");
        e.profitsInLieu += numberOf(t, v, "p_in_lieu");
        e.employerTax += numberOf(t, v, "o_emp_4");
    });
    eachOfYear(paths::join({folder, "rebate"}), c.year, [&](const Table& t, uint32_t r) {
        const RecordView v = t.record(r);
        // Each row of the year becomes an investment of its own, in table order; rows with the
        // same nature are not merged.
        e.investments.push_back({strings::cleanName(rtrimmed(textOf(t, v, "nature"))), numberOf(t, v, "amt_inv"),
                                 numberOf(t, v, "qlfy_amt")});
    });
    bool deductionRow = false;
    eachOfYear(paths::join({folder, "ded_us80"}), c.year, [&](const Table& t, uint32_t r) {
        // Only the first row of the year counts. eachOfYear cannot be stopped early, so the later
        // rows are passed over here.
        if (deductionRow) return;
        deductionRow = true;
        e.ded.add(t, r, kDeductionFields);
        const int premium = t.fieldIndex("amtinv1");
        // Keeps an empty premium apart from an entered 0, which the amounts in e.ded alone would
        // not show. A table without the field counts as empty too.
        e.amtinv1Null = premium < 0 || t.record(r).isNull(premium);
    });

    if (const auto it = tax.deducted.find(code); it != tax.deducted.end()) e.deducted = it->second;
    for (const Decimal& m : e.deducted) e.txded += m;

    // the figures, from the rows just read (lent to the salary detail's inputs and back)
    statements::SalaryDetailInputs in;
    in.assessmentYear = c.year;
    in.code = code;
    in.newRegime = e.newRegime;
    // The amounts are moved and not copied, so e.a, e.ded and the content of e.own must not be
    // read until they have been moved back below.
    in.assessee = std::move(e.a);
    if (e.own) in.own = std::move(*e.own);
    in.ded = std::move(e.ded);
    in.previousSalary = e.otherSalary;
    in.profitsInLieu = e.profitsInLieu;
    e.figures = certificateFigures(in);
    e.a = std::move(in.assessee);
    // Moving the content out leaves the optional itself filled, so this test goes the same way as
    // the first one and the amounts return to where they came from.
    if (e.own) *e.own = std::move(in.own);
    e.ded = std::move(in.ded);
    return e;
}

// ---------------------------------------------------------------- the lists

struct ListEntry {
    std::string name, code;
    std::vector<Decimal> figures;   // in columns E, F (and G)
};

// Writes to the sheet added to the writer last, so the caller has to add the list's sheet directly
// before the call.
void writeList(workbook::Writer& w, const char* title, int lastCol, const std::vector<const char*>& heads,
               const std::vector<ListEntry>& entries) {
    if (entries.empty()) return;   // a list nobody entered stays an empty sheet
    {
        workbook::Sheet s;
        s.setText(1, 1, title);
        s.merge({1, 1, 1, lastCol});
        s.setFont({1, 1, 1, lastCol}, "Arial", 10);
        s.setAlign({1, 1, 1, lastCol}, workbook::HAlign::Centre);
        s.setText(2, 2, heads[0]);
        // The first heading stands in column B and the others start at column E, because the names
        // below are merged over B to D. Heading 1 thus goes to column 5, above the first figure.
        for (size_t i = 1; i < heads.size(); ++i) s.setText(2, int(4 + i), heads[i]);
        w.write(s);
    }
    int row = 3;
    for (const ListEntry& e : entries) {
        workbook::Sheet s;
        // The row number is raised before use, so the first entry lands in row 4 and row 3 stays
        // blank under the headings.
        s.setText(++row, 2, e.name + "  ( " + e.code + " )");
        s.merge({row, 2, row, 4});
        for (size_t i = 0; i < e.figures.size(); ++i) s.setNumber(row, int(5 + i), e.figures[i]);
        w.write(s);
    }
}

std::string message10(Decimal d) { return shell::sval2(d); }

// The rows of the block before that reach below its next row, in the next block's
// numbering (row `next` becomes row 1).
workbook::Sheet rowsBelow(const workbook::Sheet& block, int next) {
    // With next at 40, a cell in row 40 moves to row 1 and one in row 42 to row 3. A block with
    // nothing from its next row on gives an empty sheet.
    workbook::Sheet out;
    for (const auto& [row, cells] : block.rows())
        if (row >= next)
            for (const auto& [col, cell] : cells) out.at(row - next + 1, col) = cell;
    return out;
}

// Brings an employee's deduction table of 249 fields to the layout with `amtinv1`.
void upgradeDeductions(const std::string& path) {
    if (!Table::exists(path)) return;
    {
        const Table t = Table::open(path);
        // Tables with another number of fields are left untouched, so the upgrade can be called
        // for each employee on each run. This first look is done in a scope of its own, which
        // closes the table before it is opened again exclusively.
        if (t.fieldCount() != 249) return;
    }
    dbf::WriteGroup group(dbf::tableFolder(path));   // the new layout and its empty values stored together
    Table t = Table::open(path, dbf::OpenMode::Exclusive);
    // Checked again under the exclusive open, because the table could have been altered between
    // the two opens.
    if (t.fieldCount() != 249) return;
    const dbf::FieldList add = schema::columnsToAdd("ded_us80", schema::Folder::Employee, t.fields());
    if (add.empty()) return;
    t.alter(add, {});
    // the rows there before hold no value in the new fields
    dbf::Assignments none;
    // Nullable fields are set to null explicitly, so the old rows read as not entered instead of
    // as an amount of 0. readBlockInputs relies on that difference for amtinv1.
    for (const dbf::FieldDef& f : add)
        if (f.nullable) none.emplace_back(f.name, dbf::Value(dbf::Value::Null{}));
    if (!none.empty())
        for (uint32_t r : t.rows(true)) t.replace(r, none);
    // The table is closed before the commit, which comes last so that an exception on the way does
    // not leave the new fields stored without their empty values.
    t.close();
    group.commit();
}

// Asks only for a row without an employer's name, whatever its taxable salary. An employee whose
// own row has 0 therefore passes and gets a block, though readBlockInputs then leaves e.own empty.
bool hasOwnSalaryRow(const std::string& folder, const std::string& year) {
    bool found = false;
    eachOfYear(paths::join({folder, "salary"}), year, [&](const Table& t, uint32_t r) {
        found = found || trimmed(textOf(t, t.record(r), "name")).empty();
    });
    return found;
}

// The engine run again for the employee (its rows all written or none), then the
// block's figures; nothing when the year has no assessee row of the code.
std::optional<PartBEmployee> recomputed(const Context& c, int xcat, const std::string& code, const std::string& folder,
                                        const TaxOfYear& tax, const ui::Ask& ask) {
    taxengine::Run run = taxengine::runFor(c.appDir, c.ccode, c.year, code);
    run.xcat = xcat;
    // The engine writes its rows as one unit. Its messages are shown only afterwards, so no
    // message box waits for an answer while the tables are being written.
    const taxengine::Recomputed again = dbf::storedTogether(run.company, [&] { return taxengine::recompute(run); });
    for (const std::string& m : again.messages) ask(m, ui::style::Exclamation);
    // Opened only after the engine has finished, so the row found here holds the new figures and
    // not those of the run before.
    const Table assessee = Table::open(run.zarelTable("assessee"));
    const auto recno = taxengine::rows::firstOf(taxengine::rows::ofEmployee(assessee, c.year, code));
    if (!recno) {
        ask("No employee row of the year for the Employee Code " + code + " !", ui::style::Information);
        return std::nullopt;
    }
    return readBlockInputs(c, code, folder, assessee, *recno, tax);
}

}  // namespace

// ---------------------------------------------------------------- the run

PartBRunResult partBWorkbook(const Context& c, int xcat, const std::vector<std::string>& codes, const ui::Ask& ask,
                             PartBLayout layout, const Progress& progress) {
    // The result starts as not run, and the early returns below hand it back like that after
    // telling the user why.
    PartBRunResult out;
    if (const std::string fault = refusedCompany(c); !fault.empty()) {
        ask(fault, ui::style::Stop);
        return out;
    }
    if (!taxengine::hasTaxRules(c.year)) {
        ask(taxengine::noTaxRulesMessage(c.year), ui::style::Stop);
        return out;
    }
    PartBHead head;
    head.employer = readEmployer(c);
    head.year = c.year;
    head.fy = shell::prev(c.year);
    // The codes go in as a set, so a code picked twice does not have its tax counted twice.
    const TaxOfYear tax = readTaxOfYear(c, std::unordered_set<std::string>(codes.begin(), codes.end()));

    const std::string target = paths::join({c.zarel(), c.ccode + ".XLSX"});
    workbook::Writer writer(target);
    // the cells go to the file while the engine runs for the next employees
    writer.writeInBackground();
    workbook::BlockWriter blocks(writer, kPartBSheet, partBPageSetup(), partBWidths());
    std::vector<ListEntry> toDeduct, toAdjust;
    workbook::Sheet carried;   // the last block's rows below its end, under the next block
    const int ownBreaks = partBBreaksInBlock(layout);
    // the blocks still being laid out use the values above: they are done before those go
    struct Waits {
        workbook::Writer& w;
        // Locals are destroyed in reverse order, so this wait comes before carried, blocks and
        // head go, also when an exception leaves the loop. A new variable used by the background
        // work has to be declared above this guard.
        ~Waits() { w.wait(); }
    } waits{writer};

    const RunFolders folders = RunFolders::of(c);
    // each employee's tables are read for the block and not needed again
    const dbf::ReadOnce once(folders.form);
    int done = 0;
    for (const std::string& code : codes) {
        if (progress) progress(done, int(codes.size()));
        ++done;
        // The code becomes part of a folder path, so it is checked before any path is built from
        // it. A refused code costs only its own block and the run goes on.
        if (!paths::isSafeCode(code)) {
            ask(paths::refusedCodeMessage("employee code", code), ui::style::Stop);
            continue;
        }
        const std::string folder = folders.employee(code);
        try {
            // Done before the engine runs, so that the engine and the block both find the new
            // layout. A failure leaves out this employee only.
            upgradeDeductions(paths::join({folder, "ded_us80"}));
        } catch (const dbf::DbfError& e) {
            ask("The deduction table of the Employee Code " + code + " cannot be brought up to date: " + e.what() +
                    "\rThe employee is left out of this workbook.",
                ui::style::Exclamation);
            continue;
        }
        try {
            if (!hasOwnSalaryRow(folder, c.year)) {
                ask("Salary not yet entered for the Employee Code " + code + " !", ui::style::Information);
                continue;
            }
            std::optional<PartBEmployee> e = recomputed(c, xcat, code, folder, tax, ask);
            // recomputed has already told the user why there is no result, so no second message is
            // given.
            if (!e) continue;
            const Decimal linked = tax.linked.count(code) ? tax.linked.at(code) : Decimal();
            const Decimal payable = e->a["tot17"];
            // Tax deducted of 12000 with 9000 linked to challans puts the employee on the list
            // with both figures. More linked than deducted is not reported.
            if (e->txded > linked) {
                toAdjust.push_back({e->name, code, {e->txded, linked}});
                ask("Total T.D.S. is not completely Deposited or Adjusted in case of " + e->name + " (" + code +
                        ") !\rTax Deducted " + message10(e->txded) + "\rTax Adjusted" + message10(linked),
                    ui::style::Information);
            }
            // With 15000 payable and 12000 deducted, the list gets 15000, 12000 and the balance
            // 3000. This test is independent of the one above, so an employee can stand on both
            // lists. Both tests come before the employee's data is moved to the writer's thread.
            if (payable - e->txded > Decimal()) {
                toDeduct.push_back({e->name, code, {payable, e->txded, payable - e->txded}});
                ask("T.D.S. is not completely Deducted in case of " + e->name + " (" + code + ") !\rTax Payable" +
                        message10(payable) + "\rTax Deducted " + message10(e->txded),
                    ui::style::Information);
            }

            // the block is laid out and written on the writer's thread while the engine
            // runs for the next employee; it lies over the rows the one before left below
            // its end, unless it starts a sheet of its own
            writer.alongside([&, employee = std::move(*e)] {
                // The rows carried over belong under the block before, on the same sheet. When the
                // next block opens a new sheet they are dropped, or they would show at its top.
                if (!blocks.fitsOnSheet(ownBreaks)) carried = workbook::Sheet{};
                int next = 0;
                workbook::Sheet block = layout == PartBLayout::Current
                                            ? partBBlock(head, employee, next, std::move(carried))
                                            : earlierPartBBlock(head, employee, next, std::move(carried));
                // Taken before the block is moved into blocks.add, which leaves nothing to read.
                // carried passes from one task to the next, so the tasks have to run one at a time
                // and in the order of the codes.
                carried = rowsBelow(block, next);
                blocks.add(std::move(block), next);
            });
            ++out.blocks;
        } catch (const dbf::DbfError& e) {
            ask(std::string(e.what()) + "\rThe Employee Code " + code + " is left out of this workbook.",
                ui::style::Exclamation);
        }
    }
    if (progress) progress(done, int(codes.size()));
    // Until this returns, blocks belongs to the writer's thread. Finishing it or adding sheets
    // earlier would run into blocks still being written.
    writer.wait();
    blocks.finish();
    // If no employee got a block, an empty Part B sheet is added so that the workbook still begins
    // with it.
    if (blocks.sheets() == 0) writer.addSheet(kPartBSheet, partBPageSetup(), partBWidths());
    writer.addSheet(kDeductedSheet, deductedPageSetup(), partBWidths());
    writeList(writer, kDeductedSheet, 7, {"Name", "Tax Payable", "Tax Deducted", "Balance"}, toDeduct);
    writer.addSheet(kAdjustedSheet, adjustedPageSetup(), partBWidths());
    writeList(writer, kAdjustedSheet, 6, {"Name", "Tax Deducted", "Tax Adjusted"}, toAdjust);
    // The counts are set before the file is saved, so they are filled even when saving or opening
    // fails and ran stays false.
    out.toDeduct = int(toDeduct.size());
    out.toAdjust = int(toAdjust.size());

    const workbook::SaveResult saved = writer.save();
    if (!openSaved(saved, ask)) return out;
    out.ran = true;
    out.output = saved.path;
    return out;
}

}  // namespace tav::certificates
