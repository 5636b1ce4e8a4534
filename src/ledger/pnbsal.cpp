/*
 * Imports a month's salaries from a fixed file in the sample folder in two steps.
 * stageSalaryImport loads the file into a work table, splits its rows by the kind in column b,
 * sets aside those it must refuse and adds up control totals. writeSalaryImport takes that result,
 * creates the employees that are missing, writes the tax and salary months and then has the tax
 * engine recompute each employee it wrote. The writing step runs inside one write group and
 * deletes the source file only after the commit. It reads the year from the shell globals, and
 * points them at each employee in turn before clearing them at the end.
 */
#include "ledger/pnbsal.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ledger/action.h"
#include "company/menuprocs.h"
#include "company/tablekit.h"
#include "ledger/recompute.h"
#include "masters/employee.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "shell/wpstc_dates.h"

namespace tav::ledger {

using dbf::Table;
using importkit::Refusal;
using importkit::StagedRow;
using importkit::fitText;
using importkit::trim;
namespace kit = company::kit;

namespace {

constexpr int kColumns = 32;
// Decides how column C is read: up to five characters are an employee code, anything longer is the
// employer's own number, which is stored in n2 under a generated Z code.
constexpr size_t kCodeWidth = 5;
// Columns by letter: a = 0 ... z = 25, aa = 26 ... af = 31.
enum Col { B = 1, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z, AA, AB, AC, AD, AE, AF };

// Index 25 gives z, 26 gives aa and 31 gives af, in step with the Col enum.
std::string columnName(int i) {
    return i < 26 ? std::string(1, char('a' + i)) : std::string("a") + char('a' + (i - 26));
}

// substr stops at the end of the text, so a value shorter than the prefix simply compares unequal.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The staging table in zarel, made or widened to its 32 columns.
std::string prepareStaging() {
    const std::string path = masters::zarelTable("EXSTRF");
    if (!Table::exists(path)) {
        dbf::FieldList f;
        for (int i = 0; i < kColumns; ++i) f.push_back({columnName(i), 'C', 100, 0, false});
        Table::create(path, f);
        return path;
    }
    Table t = Table::open(path, dbf::OpenMode::Exclusive);
    t.markOutput();   // the import's work table, filled anew from each file
    const int have = t.fieldCount();
    // Tables of 23 or 31 columns are brought up to 32: the first gains x to af, the second only
    // af. A table of another width is used as it stands.
    if (have == 23 || have == 31) {
        dbf::FieldList add;
        for (int i = have; i < kColumns; ++i) add.push_back({columnName(i), 'C', 25, 0, true});
        t.alter(add, {});
    }
    t.close();
    return path;
}

// A value from which no number can be read counts as 0. Rounding to whole rupees happens here, so
// the totals and the written months use the same figures.
Decimal rupeesOf(const StagedRow& s, int col) {
    return importkit::leadingNumber(s.at(size_t(col))).value_or(Decimal()).rounded(0);
}

// Covers the columns writeSalaryImport reads as amounts, plus L, which only feeds the totals. An
// amount column added there must be added here too, or its size goes unchecked.
constexpr int kAmountColumns[] = {F, G, H, I, J, L, M, N, O, P, Q, R, S, T, U, V, W, X, Z, AB, AD, AF};

}  // namespace

std::optional<std::string> salaryImportFile() {
    return paths::findExisting(paths::join({kit::appFolder(), "sample", "EXEMPTED.CDX"}));
}

// Pads on the left with zeros or cuts on the right to exactly n characters: with n = 5, "12"
// becomes "00012" and "1234567" becomes "12345". An empty text gives all zeros.
std::string retsnum(const std::string& text, size_t n) {
    const std::string t = trim(text);
    return t.size() >= n ? t.substr(0, n) : std::string(n - t.size(), '0') + t;
}

// Counts on from the last four characters: "Z0041" gives "Z0042", and an empty text starts at
// "Z0001". After "Z9999" the number no longer fits four digits and nothing is returned.
std::optional<std::string> nextZCode(const std::string& last) {
    int64_t n = 1;
    if (!last.empty()) {
        const std::string digits = last.size() >= 4 ? last.substr(last.size() - 4) : last;
        n = importkit::leadingNumber(digits).value_or(Decimal()).toInt() + 1;
    }
    if (n > 9999) return std::nullopt;
    std::string d = std::to_string(n);
    return "Z" + std::string(4 - d.size(), '0') + d;
}

// Throws DbfError when the file is not there. Nothing is written to the employees' tables here;
// apart from the work table, only the two extracts below are made.
SalaryStage stageSalaryImport() {
    SalaryStage st;
    const std::optional<std::string> file = salaryImportFile();
    if (!file) throw dbf::DbfError(company::createFileFirstMessage({"sample\\EXEMPTED.CDX"}));
    st.file = *file;
    const std::string staging = prepareStaging();
    const std::vector<StagedRow> rows = importkit::stage(staging, st.file, &st.linesCut);
    {
        const Table t = Table::open(staging);
        const int b = t.fieldIndex("b");
        // The MAST rows and the 192 rows are also copied into tables of their own in the
        // application folder. The import itself goes on from the rows in memory.
        t.copyTo(paths::join({kit::appFolder(), "exsmast"}), {},
                 [b](const dbf::RecordView& r) { return startsWith(r.text(b), "MAST"); });
        t.copyTo(paths::join({kit::appFolder(), "ex92"}), {},
                 [b](const dbf::RecordView& r) { return startsWith(r.text(b), "192"); });
    }

    // Totals describe the file, not what will be imported: a row is counted before the checks that
    // may refuse it, so they can be compared with the sender's figures.
    int64_t masters = 0, pans = 0;
    Decimal salary, tds;
    // A short value becomes the employee's code and so the name of a folder, which is why it must
    // pass isSafeCode. A longer one is only stored in n2 and just has to keep to 20 characters.
    auto codeRefusal = [](const std::string& code) -> std::optional<std::string> {
        if (code.size() <= kCodeWidth) {
            if (!paths::isSafeCode(code)) return paths::refusedCodeMessage("employee code", code);
        } else if (code.size() > 20) {
            return "the employee number \"" + code + "\" is longer than 20 characters";
        }
        return std::nullopt;
    };
    for (const StagedRow& s : rows) {
        // Matched by prefix and without trimming. A row of another kind is passed over without a
        // refusal.
        const std::string& kind = s.at(B);
        const std::string code = trim(s.at(C));
        if (startsWith(kind, "MAST")) {
            // A MAST row without a code is skipped silently and not counted, while a 192 row
            // without one is refused below.
            if (code.empty()) continue;
            ++masters;
            if (!trim(s.at(D)).empty()) ++pans;
            if (auto why = codeRefusal(code)) {
                st.refused.push_back({s.line, *why});
                continue;
            }
            st.masters.push_back(s);
        } else if (startsWith(kind, "192")) {
            salary = salary + rupeesOf(s, L);
            tds = tds + rupeesOf(s, N);
            // A blank L drops the row without a refusal, though its tax in N has already been
            // added to the total.
            if (trim(s.at(L)).empty()) continue;
            if (code.empty()) {
                st.refused.push_back({s.line, "a salary row without an employee code"});
                continue;
            }
            if (auto why = codeRefusal(code)) {
                st.refused.push_back({s.line, *why});
                continue;
            }
            // Checks the rounded value because that is what gets written: 9999999999.6 rounds up
            // to eleven digits and is refused. One amount that does not fit refuses the whole row,
            // so no month is written in part.
            const bool tooLarge = std::any_of(std::begin(kAmountColumns), std::end(kAmountColumns), [&](int c) {
                const std::optional<Decimal> d = importkit::leadingNumber(s.at(size_t(c)));
                return !d || !importkit::fits(d->rounded(0), 10, 0);
            });
            if (tooLarge) {
                st.refused.push_back({s.line, "an amount is too large"});
                continue;
            }
            st.salaries.push_back(s);
        }
    }
    const auto line = [](const char* caption, const std::string& n) {
        return std::string(caption) + importkit::padLeft(n, 10);
    };
    st.totals = line("Total Master ", std::to_string(masters)) + "\r\n\r\n" +
                line("Total PAN     ", std::to_string(pans)) + "\r\n\r\n" +
                line("Total SALARY   ", salary.toString(0)) + "\r\n\r\n" + line("Total TDS         ", tds.toString(0));
    return st;
}

namespace {

// Stored as the date of birth when an employee is created from a 192 row, or from a MAST row whose
// column G gives no date. It must stay a valid date, since create dereferences the parsed result
// without a test.
constexpr const char* kDobPlaceholder = "01/04/1981";

// The employees of the company: found by code in the year, by the employer's number,
// and which years already hold a row of a code in each of the three tables.
class Employees {
public:
    explicit Employees(const std::string& year) : year_(year) {
        assessee_ = Table::open(masters::zarelTable("assessee"));
        if (assessee_.hasField("n2")) assessee_.createTag({"yearn2", "year+n2", ""});
        empmast_ = Table::open(masters::zarelTable("empmast"));
        ass2_ = Table::open(masters::zarelTable("ass2"));
        const int y = assessee_.fieldIndex("year"), c = assessee_.fieldIndex("code"), n2 = assessee_.fieldIndex("n2");
        // One scan fills two views: held_ takes the rows of every year, so that create adds no
        // second row for a year, while codes_, byNumber_ and lastZ_ take only the import's year.
        assessee_.forEach([&](const dbf::RecordView& r) {
            const std::string code(r.text(c));
            held_[0].insert(std::string(r.text(y)) + "|" + code);
            if (r.text(y) != year_) return;
            codes_.insert(code);
            // emplace keeps the first code met when two employees carry the same number. The index
            // test covers a table without the n2 field.
            if (n2 >= 0 && !r.text(n2).empty()) byNumber_.emplace(std::string(r.text(n2)), code);
            // Each Z code met replaces the one before, so new codes continue from the last one of
            // the scan.
            if (startsWith(code, "Z")) lastZ_ = code;
        });
        Table* others[2] = {&empmast_, &ass2_};
        // Slot 1 of held_ belongs to empmast and slot 2 to ass2; slot 0 was filled from assessee
        // above.
        for (int k = 0; k < 2; ++k) {
            const int yy = others[k]->fieldIndex("year"), cc = others[k]->fieldIndex("code");
            others[k]->forEach([&](const dbf::RecordView& r) {
                held_[k + 1].insert(std::string(r.text(yy)) + "|" + std::string(r.text(cc)));
            });
        }
    }

    // The code of the employee of a file value; nothing when there is none yet.
    std::optional<std::string> find(const std::string& value) const {
        // Short values are padded first, so "7" and "00007" find the same employee. Longer ones
        // are looked up as the employer's number, exactly as written.
        if (value.size() <= kCodeWidth) {
            const std::string code = retsnum(value, kCodeWidth);
            if (codes_.count(code)) return code;
            return std::nullopt;
        }
        const auto it = byNumber_.find(value);
        if (it == byNumber_.end()) return std::nullopt;
        return it->second;
    }

    // Creates the employee of a MAST row or of a 192 row; nothing when no code is left.
    std::optional<std::string> create(const StagedRow& s, bool fromMaster) {
        // Callers first make sure that find returns nothing for the value. The code can still
        // exist in another year; the rows already there are then left as they are.
        const std::string value = trim(s.at(C));
        std::string code, n2;
        if (value.size() <= kCodeWidth) {
            code = retsnum(value, kCodeWidth);
        } else {
            const std::optional<std::string> z = nextZCode(lastZ_);
            if (!z) return std::nullopt;
            code = *z;
            // Moves the counter at once, so the next new number in the same file gets the next
            // code.
            lastZ_ = code;
            n2 = value;
        }
        const std::string name = s.at(E);
        std::string sex = "M";
        dbf::Date dob = *dbf::Date::fromDmy(kDobPlaceholder);
        std::string pan = s.at(D);
        // The two kinds of row use the same columns differently: F and G are sex and date of birth
        // in a MAST row but amounts in a 192 row. They are therefore read as personal details only
        // for a MAST row; name and PAN stand in the same place in both.
        if (fromMaster) {
            pan = importkit::upper1252(pan);
            if (!trim(s.at(F)).empty()) sex = trim(s.at(F)).substr(0, 1);
            if (const dbf::Date d = importkit::dmyDate(s.at(G)); !d.isEmpty()) dob = d;
        }
        // The employee gets rows in the year before, the import's year and the year after. Each
        // table is tested separately, so an employee present in one but missing in another is
        // completed without duplicates.
        const std::string years[3] = {shell::prev(year_), year_, shell::nyear(year_)};
        for (const std::string& y : years) {
            if (!held_[0].count(y + "|" + code)) {
                dbf::Assignments a = {{"form_no", "FORM2D"},
                                      {"year", y},
                                      {"code", code},
                                      {"n2", n2},
                                      {"panno", fitText(assessee_, "panno", pan)},
                                      {"name", fitText(assessee_, "name", importkit::upper1252(name))},
                                      {"status", 1},
                                      {"dob", dob},
                                      {"sex", sex},
                                      {"resi_india", 1},
                                      {"v_name", fitText(assessee_, "v_name", name)},
                                      {"v_capacity", "INDIVIDUAL"},
                                      {"autosetoff", true}};
                if (fromMaster) {
                    a.push_back({"girno", fitText(assessee_, "girno", s.at(J))});
                    a.push_back({"add1", fitText(assessee_, "add1", s.at(M))});
                    a.push_back({"add2", fitText(assessee_, "add2", s.at(O))});
                    a.push_back({"add3", fitText(assessee_, "add3", s.at(P))});
                    a.push_back({"pinno", numberFitting(assessee_, "pinno", s.at(Q))});
                    a.push_back({"telephone", numberFitting(assessee_, "telephone", s.at(R))});
                }
                assessee_.append(a);
                held_[0].insert(y + "|" + code);
            }
            if (!held_[1].count(y + "|" + code)) {
                dbf::Assignments a = {{"year", y}, {"code", code}, {"name", fitText(empmast_, "name", name)}};
                if (fromMaster) a.push_back({"date_join", importkit::dmyDate(s.at(I))});
                empmast_.append(a);
                held_[1].insert(y + "|" + code);
            }
            if (!held_[2].count(y + "|" + code)) {
                dbf::Assignments a = {{"year", y}, {"code", code}};
                if (fromMaster) {
                    a.push_back({"email", fitText(ass2_, "email", s.at(L))});
                    a.push_back({"add4", fitText(ass2_, "add4", s.at(N))});
                }
                ass2_.append(a);
                held_[2].insert(y + "|" + code);
            }
        }
        // Registers the new employee in memory, so a later row of the same file finds it and does
        // not create it again.
        codes_.insert(code);
        if (!n2.empty()) byNumber_.emplace(n2, code);
        makeFolder(code);
        return code;
    }

    Table& empmast() { return empmast_; }
    void close() {
        assessee_.close();
        empmast_.close();
        ass2_.close();
    }

private:
    // A number too wide for its field is stored as 0 and does not refuse the employee: 1234567 in
    // a field six wide becomes 0.
    static dbf::Value numberFitting(const Table& t, std::string_view field, const std::string& v) {
        const Decimal d = importkit::leadingNumber(v).value_or(Decimal()).rounded(0);
        const int i = t.fieldIndex(field);
        if (i >= 0 && !importkit::fits(d, t.fields()[size_t(i)].width, 0)) return dbf::Value(Decimal());
        return dbf::Value(d);
    }
    // The folder and its templates, when it holds no salary table; what it holds stays.
    static void makeFolder(const std::string& code) {
        const std::string folder = masters::employeeFolder(code);
        // salary.dbf is the sign of a folder already set up: where it exists nothing is added,
        // even if another template is missing. Otherwise only the absent templates are copied.
        if (paths::findExisting(paths::join({folder, "salary.dbf"}))) return;
        paths::makeDirs(folder);
        for (std::string_view t : shell::employeeTemplatesWithYearTag)
            if (!paths::findExisting(paths::join({folder, std::string(t) + ".dbf"}))) shell::efcopy(std::string(t), code);
        for (std::string_view t : shell::employeeTemplatesWithoutTag)
            if (!paths::findExisting(paths::join({folder, std::string(t) + ".dbf"}))) shell::eifcopy(std::string(t), code);
    }

    std::string year_;
    Table assessee_, empmast_, ass2_;
    // Codes of the import's year only.
    std::unordered_set<std::string> codes_;
    std::unordered_map<std::string, std::string> byNumber_;
    // Keys of the form year|code across all years, one set per table: assessee, empmast, ass2.
    std::set<std::string> held_[3];
    std::string lastZ_;
};

std::string remaining(size_t n) { return "     Remaining   " + importkit::padLeft(std::to_string(n), 10); }

// The month rows of a year in an employee table; a month the year lacks gets its row.
std::vector<uint32_t> monthRows(Table& t, const std::string& year, const std::string& code, const char* monthField) {
    const int y = t.fieldIndex("year"), m = t.fieldIndex(monthField);
    // Indexed by month, so slot 0 stays unused. A record number of 0 stands for a month without a
    // row yet.
    std::vector<uint32_t> out(13, 0);
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (v.text(y) != year) continue;
        const int64_t month = v.number(m).toInt();
        // When a month has several rows the first is used and the others are left untouched.
        if (month >= 1 && month <= 12 && out[size_t(month)] == 0) out[size_t(month)] = r;
    }
    for (int k = 1; k <= 12; ++k) {
        if (out[size_t(k)] != 0) continue;
        dbf::Assignments a = {{monthField, k}, {"code", code}, {"form_no", "FORM2D"}, {"year", year}};
        // Only the table keyed by eno, which is msalary, is given the month's name.
        if (std::string_view(monthField) == "eno") a.push_back({"name", shell::mntconv(k)});
        out[size_t(k)] = t.append(a);
    }
    return out;
}

}  // namespace

// month must be from 1 to 12: it indexes the month rows and forms the field names. The stage must
// come from stageSalaryImport, as the code and amount checks are not repeated here.
SalaryResult writeSalaryImport(const SalaryStage& st, int month, bool laterMonths, const importkit::Progress& progress,
                               const importkit::HowFar& howFar) {
    // Both callbacks are optional, and an empty one is not called.
    auto far = [&](size_t done, size_t total) {
        if (howFar) howFar(int(done), int(total));
    };
    SalaryResult res;
    res.refused = st.refused;
    dbf::WriteGroup group(companyFolder());   // the file is imported whole or not at all
    shell::Globals& g = shell::globals();
    const std::string year = g.xyear;
    auto say = [&](const std::string& text) {
        if (progress) progress(text);
    };
    std::unordered_set<std::string> written;   // the employees whose months were written
    {
        Employees employees(year);
        size_t left = st.masters.size();
        for (const StagedRow& s : st.masters) {
            const std::string value = trim(s.at(C));
            far(st.masters.size() - left, st.masters.size());
            say("Master Creation  " + value + remaining(--left));
            // An employee who already exists is not updated from the MAST row.
            if (employees.find(value)) continue;
            if (employees.create(s, true)) ++res.created;
            else res.refused.push_back({s.line, "no employee code is left after Z9999"});
        }

        // The row's figures go to the months from the chosen one to this one: with month 10 they
        // reach 10, 11 and 12 when later months are wanted, otherwise only 10.
        const int last = laterMonths ? 12 : month;
        left = st.salaries.size();
        for (const StagedRow& s : st.salaries) {
            far(st.salaries.size() - left, st.salaries.size());
            --left;
            const std::string value = trim(s.at(C));
            say("Master Creation  " + value);
            std::optional<std::string> code = employees.find(value);
            // A salary row needs no MAST row: an unknown employee is created from it with the name
            // and PAN it carries and default personal details.
            if (!code) {
                code = employees.create(s, false);
                if (!code) {
                    res.refused.push_back({s.line, "no employee code is left after Z9999"});
                    continue;
                }
                ++res.created;
            }
            const auto amt = [&](int c) { return rupeesOf(s, c); };
            // the month's tax, replaced as one amount; never below what is linked
            {
                // Tax goes to the chosen month only, even when the salary is carried into later
                // ones. With 500 linked, a tax of 400 is left out and reported, while 500 or more
                // is written. The salary months below are written in either case.
                Table& em = employees.empmast();
                const std::vector<uint32_t> rows = masters::detail::rowsOf(em, year, *code);
                if (!rows.empty()) {
                    const uint32_t r = rows.front();
                    const std::string m = std::to_string(month);
                    const Decimal tax = amt(N), linked = em.record(r).number("adj" + m);
                    if (tax < linked) {
                        res.keptMonths.push_back(*code + " " + shell::mntconv(month) + ": tax " + tax.toString(0) +
                                                 " is below the " + linked.toString(0) + " linked to challans");
                    } else {
                        // The file brings one amount, so surcharge and cess are cleared; otherwise
                        // the parts would no longer add up to t_ded.
                        em.replace(r, {{"tax" + m, tax}, {"sur" + m, 0}, {"cess" + m, 0}, {"t_ded" + m, tax}});
                    }
                }
            }
            const std::string folder = masters::employeeFolder(*code);
            Table sal = Table::open(paths::join({folder, "msalary"}));
            Table oall = Table::open(paths::join({folder, "o_all"}));
            // Missing months are appended before the loop, so it can address a row for each month
            // it writes.
            const std::vector<uint32_t> salRows = monthRows(sal, year, *code, "eno");
            const std::vector<uint32_t> allRows = monthRows(oall, year, *code, "month");
            // Pairs by position: the description in K belongs to the amount in J, Y to X, AA to Z,
            // AC to AB and AE to AD.
            const int descCols[5] = {K, Y, AA, AC, AE}, amtCols[5] = {J, X, Z, AB, AD};
            for (int c = month; c <= last; ++c) {
                say("Data Transfer for MONTH " + shell::mntconv(c) + " code " + *code + remaining(left));
                dbf::Assignments o;
                Decimal others;
                for (int k = 0; k < 5; ++k) {
                    const std::string n = "oall" + std::to_string(k + 1);
                    o.push_back({n + "_d", fitText(oall, n + "_d", s.at(size_t(descCols[k])))});
                    o.push_back({n + "_a", amt(amtCols[k])});
                    o.push_back({n + "_t", amt(amtCols[k])});
                    // The five amounts are also added up, as msalary holds them as a single
                    // allowance.
                    others = others + amt(amtCols[k]);
                }
                oall.replace(allRows[size_t(c)], o);

                const uint32_t r = salRows[size_t(c)];
                const dbf::RecordView stored = sal.record(r);
                // Bonus, commission and arrears are taken from the file for the chosen month only.
                // Later months keep what their rows hold, so these are not repeated along with the
                // regular pay.
                const bool chosen = c == month;
                const Decimal salary = amt(F), da = amt(G), grade = amt(S);
                const Decimal bonus = chosen ? amt(O) : stored.number("bonus");
                const Decimal comm = chosen ? amt(P) : stored.number("comm_amt");
                const Decimal arrears = chosen ? amt(R) : stored.number("arrears");
                const Decimal hra = amt(H), ta = amt(I), uniform = amt(Q), cea = amt(T);
                // Up to 200 of this allowance is exempt: 500 leaves 300 taxable, 150 leaves
                // nothing.
                const Decimal cea14 = cea - Decimal::min(cea, Decimal(200));
                const Decimal allowAmt = hra + ta + others + uniform + cea;
                const Decimal ta20 = ta;
                // ta20 equals ta, so the first term is 0 and the exempt part comes from cea alone.
                // The exempt and taxable parts always add up to allowAmt: with hra 1000, ta 300
                // and cea 500, 200 is exempt and 1600 taxable out of 1800.
                const Decimal allowExm = (ta - ta20) + (cea - cea14);
                const Decimal allowTax = hra + ta + others + uniform + cea14;
                const Decimal leave = amt(AF), deduct = amt(W);
                const Decimal taxable = salary + da + grade + bonus + comm + arrears + allowTax + leave - deduct;
                // Unlike taxable, this takes the allowances in full, does not subtract the
                // deduction and adds four figures already stored in the month's row.
                const Decimal gross = salary + da + grade + bonus + comm + arrears + allowAmt + leave +
                                      stored.number("grat_tax") + stored.number("uncom_tax") +
                                      stored.number("comu_tax") + stored.number("vrs_tax");
                sal.replace(r, {{"salary", salary},     {"allow1_rcd", da},      {"annuity", grade},
                                {"bonus", bonus},       {"comm_amt", comm},      {"arrears", arrears},
                                {"a42", hra},           {"a44", hra},            {"a43", amt(U)},
                                {"a19", ta},            {"a20", ta20},             {"a53", others},
                                {"a54", others},        {"a69", uniform},        {"a70", uniform},
                                {"a12", cea},           {"a14", cea14},          {"allow_amt", allowAmt},
                                {"allow_exm", allowExm}, {"allow_tax", allowTax}, {"leav_encas", leave},
                                {"leav_tax", leave},    {"leav_exm", 0},         {"pf_empe", amt(M)},
                                {"allow2_rcd", amt(V)}, {"deduct", deduct},      {"emp_tax", deduct},
                                {"n_taxable", taxable}, {"tds12", gross}});
            }
            sal.close();
            oall.close();
            // Counts salary rows, not employees: two rows for one person add 2 here but a single
            // entry to the set below.
            ++res.written;
            written.insert(trim(*code));
        }
        employees.close();
    }

    // every employee written, in stored order, with the engine
    struct Person {
        std::string code, sex;
        dbf::Date dob;
    };
    // The people are gathered into a list first, so the assessee table is out of scope again
    // before the engine runs.
    std::vector<Person> people;
    {
        const Table a = Table::open(masters::zarelTable("assessee"));
        const int y = a.fieldIndex("year"), c = a.fieldIndex("code"), sx = a.fieldIndex("sex"), db = a.fieldIndex("dob");
        a.forEach([&](const dbf::RecordView& r) {
            if (r.text(y) == year && written.count(trim(r.text(c))))
                people.push_back({std::string(r.text(c)), std::string(r.text(sx)), r.date(db)});
        });
    }
    size_t left = people.size();
    for (const Person& p : people) {
        far(people.size() - left, people.size());
        --left;
        std::string folder;
        // A code whose folder is refused costs only that employee the recompute and leaves a note.
        // Only DbfError from this call is caught; an exception from the engine leaves the function
        // before the commit.
        try {
            folder = masters::employeeFolder(p.code);
        } catch (const dbf::DbfError& e) {
            res.notes.push_back(p.code + ": " + e.what());
            continue;
        }
        if (!paths::findExisting(paths::join({folder, "msalary.dbf"}))) {
            res.notes.push_back(p.code + ": no salary months, not recomputed");
            continue;
        }
        // The globals must describe this employee before the engine is called. A blank sex is
        // taken as M.
        g.xcode = p.code;
        g.xdob = p.dob;
        g.xsex = p.sex.empty() ? "M" : p.sex;
        say("Data Processing  " + p.code + remaining(left));
        if (!hasEmployeeRecompute()) {
            res.notes.push_back(p.code + ": the tax engine is not available, not recomputed");
            continue;
        }
        // A returned text is a remark, not an abort: it is noted and the employee still counts as
        // recomputed.
        if (const std::optional<std::string> said = recomputeEmployee({g.xccode, year, p.code}))
            res.notes.push_back(p.code + ": " + *said);
        ++res.recomputed;
    }
    // Brings the progress to its end. When nobody was written this reports 0 of 0, so the callback
    // must not divide by the total.
    far(people.size(), people.size());
    // Leaves no employee selected in the globals once the import is over.
    g.xcode.clear();
    g.xname.clear();
    g.xsex = "M";
    g.xdob = dbf::Date();

    // Comes after the recompute, so salaries and computed tax become final together, and before
    // the file is removed, so a failed commit leaves the file for another try.
    group.commit();
    res.message = "DATA Import succesfull";
    if (st.linesCut) res.message += "\r\n\r\n" + importkit::cutLinesNote(st.linesCut);
    constexpr size_t kShown = 30;
    auto list = [&](const char* heading, const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        res.message += std::string("\r\n\r\n") + heading + "\r\n";
        // At most 30 lines of each list are shown: 34 refusals give 30 lines and "... and 4 more".
        // An empty list prints no heading.
        for (size_t k = 0; k < lines.size() && k < kShown; ++k) res.message += lines[k] + "\r\n";
        if (lines.size() > kShown) res.message += "... and " + std::to_string(lines.size() - kShown) + " more\r\n";
    };
    // Refusals were collected while staging, then from the MAST rows, then from the salary rows;
    // sorting puts them back in the order of the file.
    std::sort(res.refused.begin(), res.refused.end(), [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
    std::vector<std::string> refusedLines;
    for (const Refusal& r : res.refused) refusedLines.push_back(r.text());
    list("These lines were not imported:", refusedLines);
    list("Months whose tax was left unchanged:", res.keptMonths);
    list("Employees left out or not recomputed cleanly:", res.notes);
    std::error_code ec;
    // Removing the file keeps it from being imported twice. The error code form does not throw, so
    // a file that cannot be deleted does not make a committed import look failed.
    std::filesystem::remove(st.file, ec);
    return res;
}

}  // namespace tav::ledger
