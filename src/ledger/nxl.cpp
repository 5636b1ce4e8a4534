/*
 * Imports a quarter's non-salary file into the open company's tables in two stages.
 * stageOtherImport loads the file, sorts its lines into master, transport, section and challan
 * rows or refusals, and collects notices for the user; a text in stop means the file must not be
 * written. writeOtherImport stores the rows inside one write group, masters first because payments
 * look them up, then transport payments, challans and section payments. Masters and ImportNumbers
 * read their table once and then keep their own record of what the import adds.
 */
#include "ledger/nxl.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ledger/action.h"
#include "company/opencompany.h"
#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "ledger/payment.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::ledger {

using dbf::Table;
using importkit::Refusal;
using importkit::StagedRow;
using importkit::fitText;
using importkit::trim;
namespace kit = company::kit;

namespace {

// Position 0 is quarter 1, here and in the list texts below.
constexpr const char* kQuarterFiles[4] = {"salshe.CDX", "spouse.CDX", "tds.CDX", "winnings.CDX"};
constexpr const char* kQuarterTexts[4] = {"APR - JUN", "JUL - SEP", "OCT - DEC", "JAN - MAR"};
constexpr const char* kMonthWords[12] = {"APRIL",   "MAY",      "JUNE",    "JULY",    "AUGUST",  "SEPTEMBER",
                                         "OCTOBER", "NOVEMBER", "DECEMBER", "JANUARY", "FEBRUARY", "MARCH"};
// The longest deductee code that a line may carry.
constexpr size_t kCodeWidth = 16;
constexpr const char* kPanMessage = " PAN is not in Proper Format XXXXX1111X";

// Columns b to j of the staging table.
enum Col { A = 0, B, C, D, E, F, G, H, I, J };

std::string rightTrim(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The kind's first four characters, padded as the stored column holds them.
std::string kind4(const std::string& b) {
    // A long kind is cut and a short one padded, so the result has exactly four characters: 193
    // becomes "193 " and can be compared as a whole without matching a longer kind.
    std::string k = b.substr(0, 4);
    k.resize(4, ' ');
    return k;
}

// Gives the leading number of a value rounded to whole rupees, and 0 for text without one.
// tooLarge is set when the digits exceed what an amount can hold but is not cleared otherwise, so
// one flag can cover several amounts of a line.
Decimal rupees(const std::string& v, bool& tooLarge) {
    const std::optional<Decimal> n = importkit::leadingNumber(v);
    if (!n) {
        tooLarge = true;
        return {};
    }
    return n->rounded(0);
}

std::string inQuotes(std::string_view v) { return "\"" + std::string(v) + "\""; }

// Labels of the control totals and of the warning, in the order they are shown.
struct Labelled {
    const char* code;
    const char* label;
};
constexpr Labelled kTotalsOrder[] = {{"193", "193   "},  {"194", "194   "},  {"194A", "194A  "}, {"194C", "194C  "},
                                     {"194H", "194H  "}, {"194I", "194I  "}, {"194J", "194J  "}, {"194Q", "194Q  "},
                                     {"194R", "194R  "}, {"195", "195   "}};
// The code is also the name of the company table that stageOtherImport sums for the warning. Order
// and padding differ from the totals above.
constexpr Labelled kWarningOrder[] = {{"193", "193  "},  {"194", "194  "},  {"194A", "194A  "}, {"194C", "194C  "},
                                      {"194H", "194H  "}, {"194I", "194I  "}, {"194J", "194J  "}, {"195", "195   "},
                                      {"194Q", "194Q  "}, {"194R", "194R  "}};

// The control-total section of a section row's kind, or "" when it counts in none.
std::string totalSection(const std::string& b) {
    const std::string k = kind4(b);
    // 193 and 194 must match in full, so 194A does not count as 194, while any kind that begins
    // with 195 counts as 195.
    if (k == "193 ") return "193";
    if (k == "194 ") return "194";
    if (startsWith(k, "195")) return "195";
    const std::string t = rightTrim(k);
    for (const char* c : {"194A", "194C", "194H", "194I", "194J", "194Q", "194R"})
        if (t == c) return c;
    return {};
}

std::string sumText(const Decimal& d) { return importkit::padLeft(d.toString(0), 10); }

}  // namespace

std::string quarterFileName(int quarter) { return quarter >= 1 && quarter <= 4 ? kQuarterFiles[quarter - 1] : ""; }
std::string quarterListText(int quarter) { return quarter >= 1 && quarter <= 4 ? kQuarterTexts[quarter - 1] : ""; }

// Offers a quarter until one month after its end, when its file is likely to be imported: 15 July
// still gives 1 and 20 August gives 2. The comparisons are strict, so on 1 August, 1 November and
// 1 February the result is 0, which is no position in the list.
int preselectedQuarter(const dbf::Date& today, const std::string& year) {
    const int y1 = shell::fydate(year).year();
    const int y2 = shell::fcdate(year).year();
    const dbf::Date aug(y1, 8, 1), nov(y1, 11, 1), feb(y2, 2, 1);
    if (today < aug) return 1;
    if (today > aug && today < nov) return 2;
    if (today > nov && today < feb) return 3;
    if (today > feb) return 4;
    return 0;
}

// Gives nothing both for a quarter outside 1 to 4 and for a file that is not there, so the caller
// needs one test.
std::optional<std::string> quarterFile(int quarter) {
    const std::string name = quarterFileName(quarter);
    if (name.empty()) return std::nullopt;
    return paths::findExisting(paths::join({kit::appFolder(), "sample", name}));
}

namespace {

// The widths of the deductee master's fields that an imported master fills.
struct MasterLimits {
    // These defaults hold when the master table lacks the field; otherwise the constructor takes
    // the widths from the table itself.
    int rateWidth = 7, rateDecimals = 4, nameWidth = 40;
    explicit MasterLimits(const std::string& otMast) {
        const Table t = Table::open(otMast);
        if (const int i = t.fieldIndex("trate"); i >= 0) {
            rateWidth = t.fields()[size_t(i)].width;
            rateDecimals = t.fields()[size_t(i)].decimals;
        }
        if (const int i = t.fieldIndex("name"); i >= 0) nameWidth = t.fields()[size_t(i)].width;
    }
    // "99.9999" for a field of 7 with 4 decimals
    std::string largestRate() const {
        // The decimal point takes a place of the width too: 7 with 4 decimals leaves 7 - 5 = 2
        // whole digits.
        const int whole = rateWidth - (rateDecimals ? rateDecimals + 1 : 0);
        std::string s(size_t(std::max(whole, 0)), '9');
        if (rateDecimals) s += "." + std::string(size_t(rateDecimals), '9');
        return s;
    }
};

}  // namespace

// Reads the quarter's file and decides, line by line, what can be written. Bad lines go to refused
// and the rest continue, but a master that does not fit or a section payment outside the year sets
// stop and returns early. Apart from the staging and split tables, and a company folder that needs
// upgrading, nothing is written here; the ledger tables are only read for the warning.
OtherStage stageOtherImport(int quarter) {
    OtherStage st;
    st.quarter = quarter;
    const std::optional<std::string> file = quarterFile(quarter);
    if (!file) throw dbf::DbfError("Please create file through EXCEL first for the selected quarter");
    st.file = *file;
    const std::string& year = shell::globals().xyear;

    const std::string extrf = companyTable("extrf");
    if (!Table::exists(extrf)) {
        // a folder that lost its staging table also gets the deductee codes widened
        company::upgradeCompanyFolder();
        // Tested again because the upgrade may have created the table already; it is created here
        // only if it is still absent.
        if (!Table::exists(extrf)) schema::createTable(schema::table("extrf", schema::Folder::Company), extrf, false);
    }
    // Must run before the splits below, which copy their rows out of the staging table just
    // filled.
    const std::vector<StagedRow> staged = importkit::stage(extrf, st.file, &st.linesCut);

    const std::vector<std::string> shipped = masters::shippedSectionCodes(kit::appFolder());
    const dbf::Date fyStart = shell::fydate(year), fyEnd = shell::fcdate(year);
    std::map<std::string, Decimal> totals;

    // the splits: masters, and the dated section rows with their date column
    {
        const Table x = Table::open(extrf);
        const int b = x.fieldIndex("b"), f = x.fieldIndex("f");
        x.copyTo(companyTable("EXmast"), {}, [b](const dbf::RecordView& r) { return startsWith(r.text(b), "MAST"); });
        x.copyTo(companyTable("EX94"), {}, [b, f](const dbf::RecordView& r) {
            const std::string_view k = r.text(b);
            return !startsWith(k, "MAST") && !startsWith(k, "TRAN") && !startsWith(k, "DEPS") &&
                   !importkit::dmyDate(r.text(f)).isEmpty();
        });
    }
    {
        Table ex94 = Table::open(companyTable("EX94"), dbf::OpenMode::Exclusive);
        ex94.markOutput();   // the import's work split, made anew above
        // The column becomes a date before the tag is built on it, so the tag orders by date and
        // not by day-first text.
        ex94.changeColumn("f", {"f", 'D', 8, 0, false});
        ex94.createTag({"date", "f", ""});
    }

    // a deductee master is stored as the file gives it, so one that does not fit its
    // fields makes the file unfit to import: every such line is named
    std::vector<Refusal> badMasters;
    // Taken from the company's own table, since the widths there decide what can be stored.
    const MasterLimits limits(companyTable("ot_mast"));
    // Returns the reason a master cannot be stored, or nothing. The name is measured after the
    // same trimming and capitalising that Masters::add applies, so the length tested is the length
    // stored.
    auto masterFault = [&](const OtherImportRow& row, const std::string& rateText) -> std::optional<std::string> {
        const std::string who = "deductee master " + inQuotes(row.code);
        if (row.rate < Decimal() || row.rate > Decimal(100))
            return "the rate " + inQuotes(trim(rateText)) + " of " + who + " is not between 0 and 100";
        if (!importkit::fits(row.rate, limits.rateWidth, limits.rateDecimals))
            return "the rate " + inQuotes(trim(rateText)) + " of " + who + " is larger than the master's rate can hold (" +
                   limits.largestRate() + " at most)";
        const size_t name = importkit::proper1252(trim(row.name)).size();
        if (name > size_t(limits.nameWidth))
            return "the name of " + who + " has " + std::to_string(name) + " characters, more than the " +
                   std::to_string(limits.nameWidth) + " a name can have";
        return std::nullopt;
    };

    // The first four letters of column b choose the kind: MAST, TRAN and DEPS are fixed words, and
    // everything else is tried as a section payment. A line ends up as a row, as a refusal, or is
    // passed over when it is a heading.
    for (const StagedRow& s : staged) {
        const std::string& b = s.at(B);
        auto refuse = [&](const std::string& why) { st.refused.push_back({s.line, why}); };
        OtherImportRow row;
        row.line = s.line;
        bool tooLarge = false;
        // Records the refusal itself, so a caller only has to go on to the next line.
        auto codeOk = [&](const std::string& code) {
            if (code.size() <= kCodeWidth) return true;
            refuse("the deductee code " + inQuotes(code) + " is longer than 16 characters");
            return false;
        };
        if (startsWith(b, "MAST")) {
            row.kind = OtherImportRow::Kind::Master;
            row.code = trim(s.at(C));
            if (row.code.empty()) {
                refuse("a deductee master without a code");
                continue;
            }
            if (!codeOk(row.code)) continue;
            row.pan = s.at(D);
            row.name = s.at(E);
            row.masterSection = rightTrim(s.at(F));
            row.rate = importkit::leadingNumber(s.at(G)).value_or(Decimal());
            // Kept apart from the ordinary refusals because a single one stops the whole import,
            // after the loop has found them all.
            if (const std::optional<std::string> why = masterFault(row, s.at(G))) {
                badMasters.push_back({s.line, *why});
                continue;
            }
            st.rows.push_back(std::move(row));
        } else if (startsWith(b, "TRAN") || !startsWith(b, "DEPS")) {
            // The outer condition leaves two cases here, so a line that is not transport is a
            // section line.
            const bool transport = startsWith(b, "TRAN");
            row.kind = transport ? OtherImportRow::Kind::Transport : OtherImportRow::Kind::Section;
            row.date = importkit::dmyDate(s.at(F));
            if (!transport) {
                const std::string ts = totalSection(b);
                bool ignored = false;
                // The control total takes in the tax before the date, section and deductee are
                // checked, so the tax of a line refused further down is still part of it. An
                // amount too large to read adds 0 here and is refused below.
                if (!ts.empty()) totals[ts] = totals[ts] + rupees(s.at(I), ignored);
                // Passed over without a refusal, because a line with no date is taken for layout
                // and not for a payment.
                if (row.date.isEmpty()) continue;   // headings and empty lines
                const std::string code = rightTrim(kind4(b));
                // The code must be one of the shipped sections; the part returned then replaces
                // it, as the section later names the table to open.
                const std::optional<std::string> part = paths::sectionPathPart(code, shipped);
                if (!part) {
                    refuse(paths::refusedSectionMessage(code));
                    continue;
                }
                row.section = *part;
            } else {
                // Transport lines belong to section 194C whatever else they say, and need a valid
                // date within the year. A date outside the year costs only this line, while for
                // section payments it stops the whole file further down.
                row.section = "194C";
                if (row.date.isEmpty()) {
                    refuse("the date " + inQuotes(s.at(F)) + " is not a valid date");
                    continue;
                }
                if (row.date < fyStart || row.date > fyEnd) {
                    refuse("the date " + row.date.dmy() + " is not within the financial year");
                    continue;
                }
            }
            row.code = trim(s.at(C));
            if (!codeOk(row.code)) continue;
            row.pan = s.at(D);
            // Without a code, writeOtherImport finds or builds one from the first ten characters
            // of the PAN, so these must all be present.
            if (row.code.empty() && rightTrim(row.pan.substr(0, 10)).size() < 10) {
                refuse("a payment without a deductee code needs a PAN of ten characters");
                continue;
            }
            row.name = s.at(E);
            row.amount = rupees(s.at(G), tooLarge);
            row.rate = importkit::leadingNumber(s.at(H)).value_or(Decimal());
            row.tax = rupees(s.at(I), tooLarge);
            // One test serves both amount and tax, since either call to rupees may have set the
            // flag.
            if (tooLarge) {
                refuse("an amount is too large");
                continue;
            }
            st.rows.push_back(std::move(row));
        } else {
            row.kind = OtherImportRow::Kind::Challan;
            row.section = trim(s.at(C));
            // CONS is accepted as it stands; any other section has to be in the shipped list.
            if (row.section != "CONS") {
                const std::optional<std::string> part = paths::sectionPathPart(row.section, shipped);
                if (!part) {
                    refuse(paths::refusedSectionMessage(row.section));
                    continue;
                }
                row.section = *part;
            }
            const std::string& m = s.at(D);
            // Counts from April, so JANUARY gives 10. No month word begins with another, so at
            // most one matches, and 0 remains as the sign of no match.
            for (int k = 0; k < 12; ++k)
                if (startsWith(m, kMonthWords[k])) row.month = k + 1;
            if (row.month == 0) {
                refuse("the month " + inQuotes(m) + " is not one of APRIL to MARCH");
                continue;
            }
            row.date = importkit::dmyDate(s.at(E));
            row.bankName = trim(s.at(F));
            row.bankAdd1 = trim(s.at(G));
            row.bankCode = trim(s.at(H));
            row.serial = trim(s.at(I));
            row.amount = rupees(s.at(J), tooLarge);
            if (tooLarge) {
                refuse("an amount is too large");
                continue;
            }
            st.rows.push_back(std::move(row));
        }
    }

    // The list of masters replaces the other refusals, so the user sees just the lines that stop
    // the import.
    if (!badMasters.empty()) {
        st.stop = "The file cannot be imported: these deductee masters do not fit. Correct them in the workbook and "
                  "create the file again.";
        st.refused = std::move(badMasters);
        return st;
    }

    // the period of the section payments
    for (const OtherImportRow& r : st.rows) {
        if (r.kind != OtherImportRow::Kind::Section) continue;
        if (st.start.isEmpty() || r.date < st.start) st.start = r.date;
        if (st.end.isEmpty() || r.date > st.end) st.end = r.date;
    }
    st.notices.push_back({"STARTING DATE      " + st.start.dmy() + "\r\n" + "ENDING DATE         " + st.end.dmy() + "\r\n",
                          ui::style::Information});
    // A file without section payments leaves the start empty and stops here as well. The notice
    // with the two dates has been added by then, so the user can see the period that was found.
    if (st.start.isEmpty() || st.start < fyStart || st.end > fyEnd) {
        st.stop = "Date is not within Financial Year, Cant'Proceed ";
        // Names the lines that caused the stop, after the refusals already collected.
        for (const OtherImportRow& r : st.rows)
            if (r.kind == OtherImportRow::Kind::Section && (r.date < fyStart || r.date > fyEnd))
                st.refused.push_back({r.line, "the date " + r.date.dmy() + " is not within the financial year"});
        return st;
    }

    // tax already recorded for the period, in every year of the company
    std::string warning;
    Decimal recorded;
    // Adds up the recorded tax of each section for dates from start to end, both included. A table
    // that does not exist, or that lacks one of the two fields, is skipped.
    for (const Labelled& w : kWarningOrder) {
        const std::string path = companyTable(w.code);
        if (!Table::exists(path)) continue;
        const Table t = Table::open(path);
        const int date = t.fieldIndex("date"), tds = t.fieldIndex("total_tds");
        if (date < 0 || tds < 0) continue;
        Decimal sum;
        t.forEach([&](const dbf::RecordView& r) {
            const dbf::Date d = r.date(date);
            if (!d.isEmpty() && d >= st.start && d <= st.end) sum = sum + r.number(tds);
        });
        if (sum != Decimal()) warning += std::string(w.label) + sumText(sum) + "\r\n";
        recorded = recorded + sum;
    }
    // The notice depends on the sum over all sections, while its lines show the sections whose own
    // sum is not 0.
    if (recorded > Decimal())
        st.notices.push_back({"Data EXITS for the Period in Software\r\n" + warning, ui::style::Stop});

    std::string msg = "Data to Import from EXCEL\r\nSection     Tax\r\n\r\n";
    // Sections appear in the fixed order of the table and not in the map's; those with no tax are
    // left out.
    for (const Labelled& t : kTotalsOrder) {
        const auto it = totals.find(t.code);
        if (it != totals.end() && it->second != Decimal()) msg += std::string(t.label) + sumText(it->second) + "\r\n";
    }
    st.notices.push_back({msg, ui::style::Information});
    return st;
}

namespace {

// The E-number after the last one of the year appended to a table (1 for the first).
// The import's numbers of a table's year: "E", the section's last character and a
// number after the highest the year holds; a number the year already holds, typed by
// hand or imported before, is never taken again.
class ImportNumbers {
public:
    // Collects the year's numbers and the highest counter among those of the import's form. With
    // EA7 and EC12 in the table the next number ends in 13, because the counter is shared by all
    // section letters.
    ImportNumbers(const Table& t, std::string_view year) {
        const int y = t.fieldIndex("year"), dno = t.fieldIndex("dno");
        t.forEach([&](const dbf::RecordView& r) {
            if (r.text(y) != year) return;
            const std::string d = trim(r.text(dno));
            held_.insert(d);
            if (d.size() < 3 || d[0] != 'E') return;
            const std::string digits = d.substr(2);
            // The limit of 12 digits keeps stoll within its range; such longer numbers, and those
            // with other characters after the letter, stay in held_ but do not move the counter.
            if (digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) return;
            next_ = std::max<int64_t>(next_, std::stoll(digits) + 1);
        });
    }
    // The section must not be empty, as its last character goes into the number: 194C with counter
    // 13 gives EC13. The number is recorded as held at once, before the row is appended.
    std::string take(const std::string& section) {
        const std::string prefix = "E" + std::string(1, section.back());
        std::string dno;
        do dno = prefix + std::to_string(next_++);
        while (held_.count(dno));
        held_.insert(dno);
        return dno;
    }

private:
    std::unordered_set<std::string> held_;
    int64_t next_ = 1;
};

bool fitsField(const Table& t, std::string_view field, const Decimal& v) {
    const int i = t.fieldIndex(field);
    // A field that the table lacks passes, since there is no width to test against.
    if (i < 0) return true;
    const dbf::FieldDef& f = t.fields()[size_t(i)];
    return importkit::fits(v, f.width, f.decimals);
}

// The deductee masters of the year, found by code and by PAN.
class Masters {
public:
    // Reads only the masters of the year, so a deductee known from another year is added anew. The
    // result is kept by reference for its count and PAN messages and must outlive this object.
    Masters(const std::string& year, OtherResult& result) : year_(year), result_(result) {
        table_ = Table::open(companyTable("ot_mast"));
        const int y = table_.fieldIndex("year"), oc = table_.fieldIndex("ocode"), pn = table_.fieldIndex("panno"),
                  sc = table_.fieldIndex("section");
        table_.forEach([&](const dbf::RecordView& r) {
            if (r.text(y) != year_) return;
            const std::string code = trim(r.text(oc));
            codes_.insert(code);
            byPan_[std::string(r.text(pn))].push_back({trim(r.text(sc)), code});
        });
    }
    bool has(const std::string& code) const { return codes_.count(code) > 0; }
    // A master of the PAN whose section begins with the section code.
    std::optional<std::string> byPan(const std::string& pan, const std::string& section) const {
        // The PAN is looked up as a whole, and the first master in table order whose section fits
        // is taken.
        const auto it = byPan_.find(pan);
        if (it == byPan_.end()) return std::nullopt;
        for (const auto& [sec, code] : it->second)
            if (startsWith(sec, section)) return code;
        return std::nullopt;
    }
    // Appends a master; the fields common to every new master are set here.
    void add(const OtherImportRow& r, const std::string& code, const std::string& section, dbf::Assignments extra) {
        const std::string pan10 = r.pan.substr(0, 10);
        std::string panno = pan10;
        // A PAN that is too short is replaced by the marker without a word, while one of ten
        // characters in the wrong form also gives a message with its line. The master is added in
        // both cases.
        if (rightTrim(pan10).size() < 10) {
            panno = "PANNOTAVBL";
        } else if (!shell::npanchk(pan10)) {
            panno = "PANNOTAVBL";
            result_.panMessages.push_back("Line " + std::to_string(r.line) + ":" + kPanMessage);
        }
        // The fourth character of a PAN tells the kind of holder, C being a company; such a holder
        // gets 2 and others get 1.
        const int status = pan10.size() >= 4 && pan10[3] == 'C' ? 2 : 1;
        dbf::Assignments a = {{"year", year_},
                              {"ocode", code},
                              {"name", fitText(table_, "name", importkit::proper1252(trim(r.name)))},
                              {"panno", panno},
                              {"section", section},
                              {"status", status},
                              {"s_status", 1}};
        for (auto& e : extra) a.push_back(std::move(e));
        table_.append(a);
        // Both lookups learn the new master at once, so a later line for the same deductee does
        // not add a second one.
        codes_.insert(code);
        byPan_[panno].push_back({section, code});
        ++result_.masters;
    }
    Table& table() { return table_; }

private:
    std::string year_;
    OtherResult& result_;
    Table table_;
    std::unordered_set<std::string> codes_;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> byPan_;
};

}  // namespace

// Writes the staged rows in a fixed order and returns counts, refusals and the closing message.
// The stop text of the stage is not tested here, so that decision belongs to the caller. Amounts
// that do not fit their fields are refused line by line and do not end the import.
OtherResult writeOtherImport(const OtherStage& st, const importkit::Progress& progress) {
    OtherResult res;
    res.refused = st.refused;
    dbf::WriteGroup group(companyFolder());   // the file is imported whole or not at all
    const std::string year = shell::globals().xyear;
    Masters masters(year, res);
    const size_t total = st.rows.size();
    size_t done = 0;
    auto tick = [&] {
        // Counts each row that is handled, refused or not, but reports only at 1000, 2000 and so
        // on.
        ++done;
        if (progress && done % 1000 == 0)
            progress("Importing row " + std::to_string(done) + " of " + std::to_string(total));
    };

    // 1. deductee masters
    for (const OtherImportRow& r : st.rows) {
        if (r.kind != OtherImportRow::Kind::Master) continue;
        tick();
        // A master the year already has stays as it is; the file does not change its name, PAN or
        // rate.
        if (masters.has(r.code)) continue;
        masters.add(r, r.code, r.masterSection,
                    {{"add1", "."}, {"state", " "}, {"statecode", " "}, {"pinno", " "}, {"remark", "N.R."},
                     {"tds_r_at", 1}, {"trate", r.rate}, {"total_rat", r.rate}});
    }

    // the section tables, each opened once, with their next E-numbers
    struct Open {
        Table table;
        // Optional because the numbers can be read only once the table is open, and ImportNumbers
        // has no default constructor.
        std::optional<ImportNumbers> numbers;
    };
    std::map<std::string, Open> tables;
    // Opens a section table at its first use. References into a std::map stay valid when entries
    // are added, so the one returned can be held while other sections are opened.
    auto tableOf = [&](const std::string& section) -> Open& {
        auto it = tables.find(section);
        if (it == tables.end()) {
            Open o;
            o.table = Table::open(sectionTablePath(section));
            // ImportNumbers copies what it needs and keeps no reference to the table, so moving
            // both into the map afterwards is possible.
            o.numbers.emplace(o.table, year);
            it = tables.emplace(section, std::move(o)).first;
        }
        return it->second;
    };
    // Writes one transport or section payment. Everything that can refuse the line is tested
    // first, before a master is added or a number taken, so a refused line leaves nothing behind
    // in the tables.
    auto payment = [&](const OtherImportRow& r) {
        tick();
        const bool transport = r.kind == OtherImportRow::Kind::Transport;
        Open& o = tableOf(r.section);
        Decimal rate = r.rate;
        // A missing rate is worked out from the amounts: tax of 100 on 1500 gives 6.667. It goes
        // into the payment only; a new master gets the rate the file states.
        if (rate == Decimal() && r.amount != Decimal()) rate = importkit::percentOf(r.tax, r.amount, 3);
        for (const char* f : {"amount", "tax", "total_tds"})
            if (!fitsField(o.table, f, std::string(f) == "amount" ? r.amount : r.tax)) {
                res.refused.push_back({r.line, "the amount or tax is too large for the section table"});
                return;
            }
        if (!fitsField(o.table, "trate", rate)) {
            res.refused.push_back({r.line, "the tax rate " + rate.toString(3) + " is too large"});
            return;
        }
        // the deductee
        std::string code = r.code;
        const std::string pan10 = r.pan.substr(0, 10);
        // A line without a code takes that of a master with the same PAN and section, or else one
        // built from the section's last character and the PAN, such as C_ and ten characters for
        // 194C, which stays within the 16 allowed.
        if (code.empty()) {
            if (auto found = masters.byPan(pan10, r.section)) code = *found;
            else code = std::string(1, r.section.back()) + "_" + pan10;
        }
        // A built code is the same each time, so the second payment of such a deductee finds the
        // master added with the first.
        if (!masters.has(code)) {
            if (transport)
                masters.add(r, code, r.section, {{"tds_r_at", 3}, {"trate", 0}, {"total_rat", 0}});
            else
                masters.add(r, code, r.section, {{"tds_r_at", 1}, {"trate", r.rate}, {"total_rat", r.rate}});
        }
        // Taken after the last test, so refused lines leave no gaps in the numbering.
        const std::string dno = o.numbers->take(r.section);
        o.table.append({{"year", year},
                        {"dno", dno},
                        {"ocode", code},
                        {"oname", fitText(o.table, "oname", r.name)},
                        {"date", r.date},
                        {"amount", r.amount},
                        {"tax", r.tax},
                        {"total_tds", r.tax},
                        {"trate", rate},
                        {"total_rat", rate},
                        {"due_date", dueDate(r.date, year)}});
        transport ? ++res.transports : ++res.payments;
    };

    // 2. transporters' payments
    for (const OtherImportRow& r : st.rows)
        if (r.kind == OtherImportRow::Kind::Transport) payment(r);

    // 3. challans
    {
        Table dp = Table::open(companyTable("dp_trans"));
        // One counter serves the challans of all sections, and only the letter changes: CONS gives
        // a number beginning with ES.
        ImportNumbers numbers(dp, year);
        for (const OtherImportRow& r : st.rows) {
            if (r.kind != OtherImportRow::Kind::Challan) continue;
            tick();
            // The one amount of the line goes into both fields, so it has to fit both.
            if (!fitsField(dp, "tds", r.amount) || !fitsField(dp, "amount", r.amount)) {
                res.refused.push_back({r.line, "the amount is too large for the challan"});
                continue;
            }
            dp.append({{"year", year},
                       {"section", r.section},
                       {"dno", numbers.take(r.section)},
                       {"month", r.month},
                       {"dp_date", r.date},
                       {"bank_name", fitText(dp, "bank_name", r.bankName)},
                       {"bank_add1", fitText(dp, "bank_add1", r.bankAdd1)},
                       {"bankcode", fitText(dp, "bankcode", r.bankCode)},
                       {"challan", fitText(dp, "challan", r.serial)},
                       {"tds", r.amount},
                       {"amount", r.amount}});
            ++res.challans;
        }
        dp.close();
    }

    // 4. section payments
    for (const OtherImportRow& r : st.rows)
        if (r.kind == OtherImportRow::Kind::Section) payment(r);
    // The tables are closed before the commit, which comes after the last row; an exception on the
    // way skips it.
    for (auto& [name, o] : tables) o.table.close();
    masters.table().close();
    group.commit();

    res.message = "DATA import successfully !";
    if (st.linesCut) res.message += "\r\n\r\n" + importkit::cutLinesNote(st.linesCut);
    if (!res.refused.empty()) {
        // Refusals from staging and from writing were collected separately, so they are put into
        // the order of the file before they are listed.
        std::sort(res.refused.begin(), res.refused.end(),
                  [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
        res.message += "\r\n\r\nThese lines were not imported:\r\n";
        constexpr size_t kShown = 30;
        for (size_t k = 0; k < res.refused.size() && k < kShown; ++k) res.message += res.refused[k].text() + "\r\n";
        // With 34 refusals the message lists 30 and ends with "and 4 more lines".
        if (res.refused.size() > kShown)
            res.message += "... and " + std::to_string(res.refused.size() - kShown) + " more lines\r\n";
    }
    std::error_code ec;
    // Removed only after the commit, even if some lines were refused, so importing the quarter
    // again needs a newly created file. A failure to delete it is ignored, as the data is already
    // stored.
    std::filesystem::remove(st.file, ec);
    return res;
}

}  // namespace tav::ledger
