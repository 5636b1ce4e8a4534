/*
 * Builds a register's rows into a scratch table, then exports that table to a spreadsheet or lays
 * it out as a report. build picks the builder for the register, and exportSheet and render find
 * the same table again through scratchPath, so build has to run first. Several registers share one
 * scratch table, so building another of them in between replaces the rows. The rows are copied
 * from the section tables, the twelve monthly fields of the salary row or the challans, and the
 * section and PAN come from the deductee masters by code. Masters and MasterBytes are hash tables
 * that keep this lookup cheap for each payment.
 */
#include "registers/register.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <unordered_map>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "ledger/summary.h"
#include "masters/employee.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/report/layout.h"
#include "platform/workbook/tableexport.h"
#include "registers/register_due.h"
#include "registers/register_kit.h"
#include "registers/register_lists.h"
#include "schema/schema.h"
#include "shell/wpstc_dates.h"
#include "taxengine/calc.h"

namespace tav::registers {

using dbf::Table;
namespace kit = company::kit;

namespace regkit {

// Parses a blank-padded number strictly: after trimming, from_chars must consume the whole text. "
// 7 " gives 7, while "", "7a", "+7" and a number too large for an int give -1. A minus sign is
// accepted, so callers still check the range.
int wholeNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int n = -1;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && p == s.data() + s.size() ? n : -1;
}

// Collects the masters of one year, keyed by trimmed code. Codes are trimmed here and again in
// masterOf, so the padding of either table's field cannot spoil a match. Where a code occurs twice
// in the year, the first record stays, because add ignores later ones.
Masters mastersOf(const std::string& year) {
    Masters out;
    const std::string path = ledger::companyTable("ot_mast");
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    out.reserve(t.liveCount());
    // Field positions are looked up once, before the scan. Only tds_r_at may be absent from the
    // table, and its value then counts as 0.
    const int y = t.fieldIndex("year"), c = t.fieldIndex("ocode"), s = t.fieldIndex("section"),
              p = t.fieldIndex("panno"), st = t.fieldIndex("status"), r = t.fieldIndex("tds_r_at");
    t.forEach([&](const dbf::RecordView& v) {
        if (v.text(y) != year) return;
        Master m{std::string(v.text(s)), std::string(v.text(p)), int(v.number(st).toInt()),
                 r >= 0 ? int(v.number(r).toInt()) : 0};
        out.add(kit::trim(std::string(v.text(c))), std::move(m));
    });
    return out;
}

// Linear probing: starts at the hash's low bits and walks on until it meets the code or an empty
// slot, so the caller tells a hit from a miss by item. The mask needs a power of two for the slot
// count, and the loop ends only because add and reserve keep at least half the slots empty. slots_
// must not be empty here.
size_t Masters::slotOf(std::string_view code, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        // A slot's item is the position in items_ plus one, which leaves 0 to mean an empty slot.
        // The stored hash is compared first, so the text is read only for a likely match.
        const Slot& s = slots_[k];
        if (s.item == 0 || (s.hash == hash && items_[s.item - 1].first == code)) return k;
    }
}

// Doubles the slots, starting at 64, and places the old entries again, since their position
// depends on the mask. The stored hashes are reused and items_ does not move, so item numbers stay
// valid.
void Masters::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot());
    for (const Slot& s : old)
        if (s.item) slots_[slotOf(items_[s.item - 1].first, s.hash)] = s;
}

// Makes room for n masters in advance. For n = 100 the test asks for 202 slots, so an empty table
// grows through 64 and 128 to 256.
void Masters::reserve(size_t n) {
    items_.reserve(n);
    while ((n + 1) * 2 > slots_.size()) grow();
}

void Masters::add(std::string code, Master m) {
    // Growing comes before the slot is looked up, because it replaces slots_ and would leave the
    // reference s dangling. With 64 slots the 32nd master still fits (32 * 2 = 64), and the 33rd
    // makes the table grow to 128.
    if ((items_.size() + 1) * 2 > slots_.size()) grow();
    const uint32_t hash = hashOf(code);
    Slot& s = slots_[slotOf(code, hash)];
    if (s.item) return;
    // The hash and the slot are already known, so the code can be moved away. The item number is
    // the size after the insertion, which is the new position plus one.
    items_.emplace_back(std::move(code), std::move(m));
    s = {hash, uint32_t(items_.size())};
}

// The code must be trimmed already. The pointer leads into items_, so it holds only until an add
// makes that vector reallocate. The check for no slots is needed because slotOf would otherwise
// compute its mask from a size of zero.
const Master* Masters::find(std::string_view code) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[slotOf(code, hashOf(code))];
    return s.item ? &items_[s.item - 1].second : nullptr;
}

// For codes straight from a record: trims the padding before the lookup. Null means the year has
// no such master.
const Master* masterOf(const Masters& masters, std::string_view ocode) { return masters.find(strings::trim(ocode)); }

// Gives the path only when the section's table exists, so callers skip a section without payments
// on file.
std::optional<std::string> sectionTable(std::string_view section) {
    const std::string path = ledger::sectionTablePath(section);
    if (!Table::exists(path)) return std::nullopt;
    return path;
}

// Creates an empty otrans with the columns of the 194A table, plus the section, the PAN if wanted,
// and the extra fields. The company's own 194A table is preferred to the schema, so columns it has
// beyond the schema are carried over too.
void makeOtrans(bool withPan, const dbf::FieldList& more) {
    const std::string base = ledger::sectionTablePath("194A");
    dbf::FieldList fields;
    dbf::Format format = dbf::Format::VisualFoxPro;
    if (Table::exists(base)) {
        const Table t = Table::open(base);
        fields = t.fields();
        format = t.format();
    } else {
        fields = schema::table("194A", schema::Folder::Company).fields;
    }
    // Adds a field unless one of that name is there, whatever the case of its letters. An existing
    // field keeps its own type and width, so the widths given below apply only to fields that are
    // really added.
    auto add = [&fields](const dbf::FieldDef& f) {
        const bool there = std::any_of(fields.begin(), fields.end(), [&](const dbf::FieldDef& g) {
            return std::equal(f.name.begin(), f.name.end(), g.name.begin(), g.name.end(), [](char a, char b) {
                return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
            });
        });
        if (!there) fields.push_back(f);
    };
    add({"section", 'C', 4, 0, false});
    if (withPan) add({"panno", 'C', 10, 0, false});
    for (const dbf::FieldDef& f : more) add(f);
    // null flags, integers and memos need the newer format
    for (const dbf::FieldDef& f : fields)
        if (f.nullable || f.type == 'I' || f.type == 'M') format = dbf::Format::VisualFoxPro;
    // nothing but this run's windows reads it: its rows stay in memory
    Table::createScratch(ledger::companyTable("otrans"), fields, format);
}

// Turns the year's single salary row into one otrans row per calendar month of the period. The
// fields of each month carry a numeric suffix (t_ded1, d_date1 and so on), and dep_adj supplies
// the challan for the same number. Nothing is appended without a salary row, without both dates,
// or when the period misses the year.
void addSalaryMonths(Table& out, const Run& run, const SalaryRows& how) {
    const std::string salaryPath = ledger::companyTable("192");
    if (!Table::exists(salaryPath)) return;
    const Table s = Table::open(salaryPath);
    std::optional<uint32_t> row;
    // Only the first record of the year is used.
    for (uint32_t r : s.rows())
        if (s.record(r).text("year") == run.year) {
            row = r;
            break;
        }
    if (!row || run.from.isEmpty() || run.to.isEmpty()) return;

    // the latest (or the first) salary link of each month
    struct Link {
        std::string challan, bankcode;
        dbf::Date date;
    };
    std::map<int, Link> links;
    const std::string adjPath = ledger::companyTable("dep_adj");
    if (Table::exists(adjPath)) {
        const Table a = Table::open(adjPath);
        const int y = a.fieldIndex("year"), sec = a.fieldIndex("section"), pd = a.fieldIndex("pdno"),
                  ch = a.fieldIndex("challan"), bc = a.fieldIndex("bankcode"), dd = a.fieldIndex("dp_date");
        a.forEach([&](const dbf::RecordView& v) {
            // Other sections' links are skipped, and so is a pdno that is not a whole number from
            // 1 to 12.
            if (v.text(y) != run.year || kit::trim(std::string(v.text(sec))) != "192") return;
            const int m = wholeNumber(v.text(pd));
            if (m < 1 || m > 12) return;
            // Records come in table order, so firstLink keeps the first one met for a month, and
            // without it each later record overwrites the one before.
            if (how.firstLink && links.count(m)) return;
            links[m] = {std::string(v.text(ch)), std::string(v.text(bc)), v.date(dd)};
        });
    }

    const dbf::Date fyStart = shell::fydate(run.year), fyEnd = shell::fcdate(run.year);
    const dbf::RecordView sal = s.record(*row);
    // The period is cut to the run's year, because the salary row holds only that year's months.
    // If nothing is left, last falls before first and the function returns.
    const dbf::Date first = std::max(run.from, fyStart), last = std::min(run.to, fyEnd);
    if (last < first) return;
    // Walks year and month together, so a period across the new year works: November to February
    // goes 11, 12, 1, 2, with y rising after December. Days are ignored, so a month touched by a
    // single day of the period gets its full row.
    for (int y = first.year(), m = first.month(); y < last.year() || (y == last.year() && m <= last.month());) {
        // amn turns the calendar month into the number used both as field suffix and as key of
        // links. dno and the loop itself stay with the calendar month.
        const int fm = shell::amn(m);
        const std::string n = std::to_string(fm);
        // A month without tax is still appended with a zero total; sheetRows leaves it out of the
        // spreadsheet later.
        const Decimal total = sal.number("t_ded" + n);
        dbf::Assignments a = {{"ccode", run.ccode},
                              {"year", run.year},
                              {"dno", shell::mconv(m)},
                              {"date", sal.date("d_date" + n)},
                              {"oname", "Employees"},
                              {"amount", Decimal()},
                              {"total_tds", total},
                              {"total_rat", Decimal()},
                              {"due_date", sal.date("due" + n)},
                              {"adj_amt", sal.number("adj" + n)},
                              {"section", "192"}};
        // The tax and cess columns are assigned only on request, since the plain otrans made by
        // makeOtrans(withPan) does not add them.
        if (how.split) {
            const TaxSplit split = splitSalaryTax(total, run.year);
            a.push_back({"tax", split.tax});
            a.push_back({"cess", split.cess});
        }
        const auto l = links.find(fm);
        if (l != links.end()) {
            a.push_back({"challan", l->second.challan});
            if (how.bankcode) a.push_back({"bankcode", l->second.bankcode});
            if (how.depositDate) a.push_back({"dp_date", l->second.date});
        }
        out.append(a);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
}

namespace {

// Whether two short texts are byte for byte the same, without a call: it is asked
// of every row.
bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// Makes the filter for rows of the run's year dated from run.from to run.to, both days included.
// The year and dates are copied into the predicate, so it does not depend on run afterwards. The
// field positions are those of t, so it may be used only on rows of that table.
dbf::Predicate inPeriod(const Table& t, const Run& run) {
    const int y = t.fieldIndex("year"), d = t.fieldIndex("date");
    const std::string year = run.year;
    const dbf::Date from = run.from, to = run.to;
    return [=](const dbf::RecordView& v) {
        if (!sameBytes(v.text(y), year)) return false;
        const dbf::Date date = v.date(d);
        return !(date < from) && !(to < date);
    };
}

// The section and PAN of each master as the work table stores them (cut to their
// fields and padded with blanks), found by the payment's code in a single slot of
// the table: each slot holds the code's length, the code and those bytes, 32 bytes
// for the usual widths. A run over the year's payments looks up every row; two
// places in memory a lookup would each wait for.
class MasterBytes {
public:
    // Lays all masters out once, so that a lookup needs no allocation, trimming or padding of the
    // master's texts. A code must be at most 254 bytes, because its length plus one is kept in a
    // single byte; MasterFill checks the field width for this.
    MasterBytes(const Masters& masters, size_t codeWidth, size_t sectionWidth, size_t panWidth)
        : codeWidth_(codeWidth), sectionWidth_(sectionWidth), panWidth_(panWidth) {
        // A power of two, so that slots of up to 64 bytes divide a cache line evenly. A code field
        // of 10 with a section of 4 and a PAN of 10 needs 1 + 10 + 4 + 10 = 25 bytes and gets 32.
        stride_ = std::bit_ceil(1 + codeWidth + sectionWidth + panWidth);
        // At least twice as many places as masters, in a power of two for the mask: 100 masters
        // get 256. The empty places are what ends the probing in placeOf.
        size_t places = 64;
        while (places < 2 * masters.size()) places *= 2;
        mask_ = places - 1;
        // Zero bytes mark the slots as empty. The 64 bytes on top leave room to move base_ up to
        // the next cache line boundary.
        bytes_.assign(places * stride_ + 64, 0);
        // slots that never straddle a cache line
        base_ = bytes_.data() + (64 - reinterpret_cast<uintptr_t>(bytes_.data()) % 64) % 64;
        for (const auto& [code, m] : masters.all()) {
            if (code.size() > codeWidth) continue;   // longer than any payment's code can be
            char* slot = base_ + placeOf(code) * stride_;
            // The first master of a code keeps the slot. The length byte written next is the size
            // plus one, so even an empty code marks its slot as taken.
            if (*slot) continue;
            *slot = char(code.size() + 1);
            std::memcpy(slot + 1, code.data(), code.size());
            char* b = slot + 1 + codeWidth;
            padded(b, sectionWidth, m.section);
            padded(b + sectionWidth, panWidth, m.panno);
        }
    }
    // Asks for the code's first slot, not waiting for it.
    void fetch(std::string_view code) const {
        // Only a hint to the processor, so it never changes a result. It aims at the first place
        // of the probe, and a code pushed further along by a collision is still found by find.
        __builtin_prefetch(base_ + (std::hash<std::string_view>{}(code) & mask_) * stride_);
    }
    // The section's bytes, then the PAN's, of the code's master; nothing without one.
    const char* find(std::string_view code) const {
        // The code must be trimmed. The returned bytes have no terminating zero and are read by
        // sectionWidth and panWidth; they belong to this object.
        const char* slot = base_ + placeOf(code) * stride_;
        return *slot ? slot + 1 + codeWidth_ : nullptr;
    }
    size_t sectionWidth() const { return sectionWidth_; }
    size_t panWidth() const { return panWidth_; }

private:
    // Cuts s to the field's width or fills it up with blanks, so that "192" in a field of 4
    // becomes "192 ".
    static void padded(char* to, size_t width, const std::string& s) {
        const size_t n = std::min(s.size(), width);
        std::memcpy(to, s.data(), n);
        std::memset(to + n, ' ', width - n);
    }
    // The place of the code's slot, or of the empty one where it would go.
    size_t placeOf(std::string_view code) const {
        // The same probing as Masters::slotOf, but comparing the length byte and the code inside
        // the slot itself. The byte is read as unsigned because a length above 126 would turn
        // negative in a signed char.
        for (size_t k = std::hash<std::string_view>{}(code) & mask_;; k = (k + 1) & mask_) {
            const char* slot = base_ + k * stride_;
            if (!*slot || (size_t(uint8_t(*slot)) == code.size() + 1 && sameBytes({slot + 1, code.size()}, code)))
                return k;
        }
    }
    // mask_ is the number of places less one. base_ points into this object's own bytes_, which is
    // why the object is shared by pointer rather than copied.
    size_t codeWidth_, sectionWidth_, panWidth_, stride_ = 0, mask_ = 0;
    std::vector<char> bytes_;
    char* base_ = nullptr;
};

// Prepares the step that writes section and PAN into a freshly copied row, choosing between
// ready-made bytes and a plain lookup. Both take the code from the output row, so ocode must
// already be in it, and both leave the row as it is when the code has no master.
MasterFill::MasterFill(const Table& out, const Masters& masters, bool withPan) {
    // A position of -1 for the PAN means it is not written; its width then counts as zero in the
    // packed slots.
    const int oc = out.fieldIndex("ocode"), sec = out.fieldIndex("section"), pan = withPan ? out.fieldIndex("panno") : -1;
    // plain text fields of at most 254 bytes, as the work tables have them: the bytes
    // written are made once for each master
    auto plain = [&out](int i) {
        if (i < 0) return false;
        const dbf::FieldDef& f = out.fields()[size_t(i)];
        return f.type == 'C' && !f.nullable && f.width < 255;
    };
    if (plain(oc) && plain(sec) && (pan < 0 || plain(pan))) {
        const auto width = [&out](int i) { return i < 0 ? size_t(0) : size_t(out.fields()[size_t(i)].width); };
        // Both functions below hold a share of the bytes, so they stay valid after this MasterFill
        // and the masters are gone.
        bytes_ = std::make_shared<const MasterBytes>(masters, width(oc), width(sec), width(pan));
        fill_ = [oc, sec, pan, bytes = bytes_](const dbf::RecordView&, dbf::RowWriter& w) {
            const char* b = bytes->find(strings::trim(w.row().text(oc)));
            if (!b) return;
            w.text(sec, std::string_view(b, bytes->sectionWidth()));
            if (pan >= 0) w.text(pan, std::string_view(b + bytes->sectionWidth(), bytes->panWidth()));
        };
        // Asks for the slot of a row's code early, so that the fill finds it in the cache. It
        // writes nothing.
        ahead_ = [oc, bytes = bytes_](const dbf::RecordView&, dbf::RowWriter& w) {
            bytes->fetch(strings::trim(w.row().text(oc)));
        };
        return;
    }
    // The general way, for nullable, very wide or non-text fields: the writer does the fitting on
    // each row. It keeps a reference to masters, which must therefore outlive the fill.
    fill_ = [oc, sec, pan, &masters](const dbf::RecordView&, dbf::RowWriter& w) {
        const Master* m = masterOf(masters, w.row().text(oc));
        if (!m) return;
        w.text(sec, m->section);
        if (pan >= 0) w.text(pan, m->panno);
    };
}

// The temporary MasterFill may go, since its fill holds what it needs. Masters must still be kept
// alive while the fill is in use, because the general way refers to them.
dbf::RowFill fromMasters(const Table& out, const Masters& masters, bool withPan) {
    return MasterFill(out, masters, withPan).fill();
}

// Decides whether a row stays under the chosen category. Status 1 is corporate for non-residents,
// but for others 2 is corporate and 1 is not. A non-resident with another status counts as non
// corporate, whereas a resident with another status fits neither category. Rows without a master
// are kept.
bool keeps(Category c, const Master* m, bool nonResident) {
    if (c == Category::All || !m) return true;
    const bool corporate = nonResident ? m->status == 1 : m->status == 2;
    if (nonResident) return c == Category::Corporate ? corporate : !corporate;
    return c == Category::Corporate ? m->status == 2 : m->status == 1;
}

}  // namespace regkit

namespace {

using namespace regkit;

// These registers list challans from tdp_trans, not payments from otrans. build and sheetRows both
// rely on this one test.
bool isDeposit(Register r) {
    return r == Register::DepositDatewise || r == Register::DepositSectionwise || r == Register::Unadjusted;
}

// Appends the rows of a section table (in the given order), with the columns the two
// tables share, and `extra` on each.
void appendRows(Table& out, const Table& src, const std::vector<uint32_t>& recnos,
                const std::vector<dbf::Assignments>& extra) {
    // The shared columns are matched once for the table pair, not for each row. Columns found only
    // in out are left to extra, which needs an entry for each record number.
    std::vector<std::pair<std::string, int>> shared;
    for (const dbf::FieldDef& f : out.fields()) {
        const int i = src.fieldIndex(f.name);
        if (i >= 0) shared.push_back({f.name, i});
    }
    dbf::Assignments a;
    for (size_t k = 0; k < recnos.size(); ++k) {
        const dbf::RecordView v = src.record(recnos[k]);
        a.clear();
        for (const auto& [name, i] : shared) a.push_back({name, v.field(i)});
        for (const auto& e : extra[k]) a.push_back(e);
        out.append(a);
    }
}

// Fills otrans for the registers of tax deducted and returns the number of rows left in it. The
// lower rate register goes without a PAN column, and its spreadsheet columns leave the PAN out as
// well.
uint32_t buildOtrans(Register reg, const Run& run) {
    const bool withPan = reg != Register::LowerRate;
    makeOtrans(withPan);
    Table out = Table::open(ledger::companyTable("otrans"), dbf::OpenMode::Exclusive);
    const auto masters = mastersOf(run.year);

    switch (reg) {
        case Register::Datewise: {
            addSalaryMonths(out, run);
            // One fill serves all the sections, so the masters are packed only once. The salary
            // months come first in the table, then the sections in the order of the list.
            const MasterFill fill(out, masters, true);
            for (const masters::SectionEntry& e : masters::sectionList(kit::appFolder())) {
                const auto path = sectionTable(e.code);
                if (!path) continue;
                const Table src = Table::open(*path);
                out.appendFrom(*path, inPeriod(src, run), fill.fill(), fill.ahead());
            }
            break;
        }
        case Register::Sectionwise: {
            // Salaries have no payment table to filter: their rows come from the monthly fields,
            // and the category does not apply to them.
            if (kit::trim(run.section) == "192") {
                addSalaryMonths(out, run);
                break;
            }
            const auto path = sectionTable(run.section);
            if (!path) break;
            {
                const Table src = Table::open(*path);
                const MasterFill fill(out, masters, true);
                out.appendFrom(*path, inPeriod(src, run), fill.fill(), fill.ahead());
            }
            const bool nonResident = kit::trim(run.section) == "195";
            const int oc = out.fieldIndex("ocode");
            // The category is applied after the copy, because it depends on the master and not on
            // the payment. Removing only marks a record, so the numbers up to recCount stay valid
            // during the loop.
            for (uint32_t r = 1; r <= out.recCount(); ++r) {
                if (!keeps(run.category, masterOf(masters, out.record(r).text(oc)), nonResident)) out.remove(r);
            }
            break;
        }
        case Register::Payeewise:
        case Register::LowerRate: {
            // the payees in their order, each with its section
            std::vector<std::pair<std::string, std::string>> who;   // code, section (trimmed)
            if (reg == Register::Payeewise) {
                for (const Payee& p : run.payees)
                    if (p.ticked) who.push_back({kit::trim(p.ocode), kit::trim(p.section)});
            } else {
                const Table m = Table::open(ledger::companyTable("ot_mast"));
                for (uint32_t r : m.rows()) {
                    const dbf::RecordView v = m.record(r);
                    // A tds_r_at of 2 selects the master for this register, in the order of the
                    // table.
                    if (v.text("year") == run.year && v.number("tds_r_at") == Decimal(2))
                        who.push_back({kit::trim(v.text("ocode")), kit::trim(v.text("section"))});
                }
            }
            // one pass over each section's table, then the rows payee by payee
            std::map<std::string, std::unordered_map<std::string, std::vector<uint32_t>>> bySection;
            // Each wanted code gets an empty list up front. The scan below uses find on these
            // lists, so payments of payees who were not chosen are passed over without adding
            // entries.
            for (const auto& [code, section] : who) bySection[section][code];
            std::map<std::string, std::string> paths;
            for (auto& [section, codes] : bySection) {
                // A payee without a section, or whose section has no table, gets no path and is
                // skipped in the loop that appends.
                if (section.empty()) continue;
                const auto path = sectionTable(section);
                if (!path) continue;
                paths[section] = *path;
                const Table src = Table::open(*path);
                const dbf::Predicate ok = inPeriod(src, run);
                const int oc = src.fieldIndex("ocode");
                src.forEach([&](const dbf::RecordView& v) {
                    if (!ok(v)) return;
                    const auto c = codes.find(kit::trim(std::string(v.text(oc))));
                    if (c != codes.end()) c->second.push_back(v.recno());
                });
            }
            // Goes by the order of who, not by that of the maps, so the register keeps the order
            // of the payees. Within a payee the rows keep their order in the section table.
            for (const auto& [code, section] : who) {
                const auto p = paths.find(section);
                if (p == paths.end()) continue;
                const std::vector<uint32_t>& rows = bySection[section][code];
                if (rows.empty()) continue;
                const Master* m = masters.find(code);
                dbf::Assignments extra;
                if (m) {
                    extra.push_back({"section", m->section});
                    if (withPan) extra.push_back({"panno", m->panno});
                }
                const Table src = Table::open(p->second);
                appendRows(out, src, rows, std::vector<dbf::Assignments>(rows.size(), extra));
            }
            break;
        }
        default: break;
    }
    // Counted before closing; rows removed by the category are not included.
    const uint32_t n = out.liveCount();
    out.close();
    return n;
}

// Copies the challans of the year and period into tdp_trans, for one section if the register asks
// for it. For the unadjusted register it also works out what is left of each challan and drops
// those fully used.
uint32_t buildTdpTrans(Register reg, const Run& run) {
    const std::string path = ledger::companyTable("tdp_trans");
    const std::string challans = ledger::companyTable("dp_trans");
    if (Table::exists(challans)) {
        Table::open(challans).copyStructure(path);
    } else {
        Table::create(path, schema::table("dp_trans", schema::Folder::Company).fields);
    }
    Table out = Table::open(path, dbf::OpenMode::Exclusive);
    out.markOutput();   // the register's work copy of the challans
    // The balance column is added before the check for challans, so the table has it even when it
    // ends up empty.
    if (reg == Register::Unadjusted) out.alter({{"bamount", 'N', 10, 0, true}}, {});
    if (!Table::exists(challans)) {
        out.close();
        return 0;
    }
    {
        const Table src = Table::open(challans);
        const int y = src.fieldIndex("year"), d = src.fieldIndex("dp_date"), s = src.fieldIndex("section");
        const std::string year = run.year, section = kit::trim(run.section);
        const bool oneSection = reg == Register::DepositSectionwise;
        const dbf::Date from = run.from, to = run.to;
        // Everything is captured by value except the field positions' meaning: they were taken
        // from the challans table, so the filter fits only that table's rows. Both end dates are
        // included.
        out.appendFrom(challans, [=](const dbf::RecordView& v) {
            if (v.text(y) != year) return false;
            const dbf::Date date = v.date(d);
            if (date < from || to < date) return false;
            return !oneSection || kit::trim(std::string(v.text(s))) == section;
        });
    }
    if (reg == Register::Unadjusted) {
        // Sums the adjustments by trimmed challan number. Several rows of dep_adj may draw on one
        // challan, so they have to be added up before any balance is taken.
        std::unordered_map<std::string, Decimal> assigned;
        const std::string adjPath = ledger::companyTable("dep_adj");
        if (Table::exists(adjPath)) {
            const Table a = Table::open(adjPath);
            const int y = a.fieldIndex("year"), dd = a.fieldIndex("ddno"), amt = a.fieldIndex("adj_amt");
            a.forEach([&](const dbf::RecordView& v) {
                if (v.text(y) == run.year) assigned[kit::trim(std::string(v.text(dd)))] += v.number(amt);
            });
        }
        const int dno = out.fieldIndex("dno"), amount = out.fieldIndex("amount");
        for (uint32_t r = 1; r <= out.recCount(); ++r) {
            const dbf::RecordView v = out.record(r);
            const auto a = assigned.find(kit::trim(std::string(v.text(dno))));
            // A challan of 5000 with adjustments of 3000 and 2000 comes to zero and is removed;
            // with only the 3000 it stays with 2000. A challan without adjustments keeps its full
            // amount, and a negative balance stays listed too.
            const Decimal balance = v.number(amount) - (a == assigned.end() ? Decimal() : a->second);
            out.replace(r, "bamount", balance);
            if (balance == Decimal()) out.remove(r);
        }
    }
    const uint32_t n = out.liveCount();
    out.close();
    return n;
}

// Spreadsheets leave out what has no tax, in the scratch table itself: the late
// deposits' rows without tax deducted, the employees whose month rounds to nothing.
void dropRowsWithoutTax(Register r) {
    if (r != Register::LateDatewise && r != Register::LateSectionwise && r != Register::EmployeeMonth) return;
    Table t = Table::open(scratchPath(r), dbf::OpenMode::Exclusive);
    t.markOutput();   // the register's own work table
    const int f = t.fieldIndex(r == Register::EmployeeMonth ? "TDS" : "total_tds");
    for (uint32_t k = 1; k <= t.recCount(); ++k)
        if (!t.isDeleted(k) && t.record(k).number(f).isZero()) t.remove(k);
    // Packing comes after the loop, because it renumbers the records that the loop counts through.
    if (r == Register::EmployeeMonth) t.pack();
}

const std::vector<std::string> kDeductedColumns = {"dno",    "date",      "section", "ocode",  "oname",    "panno",
                                                   "amount", "total_tds", "dp_date", "adj_amt", "bankcode", "challan"};
const std::vector<std::string> kDepositColumns = {"dno", "dp_date",  "section",   "month", "bankcode", "challan",
                                                  "tds", "surcharge", "cess",     "interest", "others", "amount"};

}  // namespace

std::string categoryText(Category c) {
    switch (c) {
        case Category::NonCorporate: return "Non Corporate";
        case Category::Corporate: return "Corporate";
        case Category::All: break;
    }
    return "All";
}

// Names the work table a register is built in. Registers with the same name here overwrite each
// other's rows, such as the three that use temp.
std::string scratchTable(Register r) {
    switch (r) {
        case Register::DepositDatewise:
        case Register::DepositSectionwise:
        case Register::Unadjusted: return "tdp_trans";
        case Register::EmployeeMonth:
        case Register::ToBeDeducted:
        case Register::EmployeeDetail: return "temp";
        case Register::OtherDetail: return "tot_mast";
        case Register::Summary: return "SUMMARY";
        default: break;
    }
    return "otrans";
}

// Adds the folder: temp and the summary have paths of their own, and the other tables lie with the
// company's data. build's results are found again only through this mapping.
std::string scratchPath(Register r) {
    const std::string name = scratchTable(r);
    if (name == "temp") return masters::zarelTable(name);
    if (name == "SUMMARY") return ledger::summaryTablePath();
    return ledger::companyTable(name);
}

// Replaces the register's scratch table with rows for this run. Registers not named in the switch
// take their rows from the challans or from the payments, as isDeposit decides.
uint32_t build(Register r, const Run& run) {
    switch (r) {
        case Register::DueDatewise:
        case Register::DueSectionwise: return buildDue(r, run);
        case Register::LateDatewise:
        case Register::LateSectionwise: return buildLate(r, run);
        case Register::Transporter: return buildTransporter(run);
        case Register::Summary: return buildSummary(run);
        case Register::EmployeeMonth:
        case Register::ToBeDeducted: return buildEmployeeMonth(r, run);
        case Register::EmployeeDetail: return buildEmployeeDetail(run);
        case Register::OtherDetail: return buildOtherDetail(run);
        default: break;
    }
    return isDeposit(r) ? buildTdpTrans(r, run) : buildOtrans(r, run);
}

// Lists the year's masters for the user to tick, all unticked at first. "ALL" takes every section;
// otherwise the trimmed section must match exactly. Equal names or codes stay in table order
// because the sort is stable.
std::vector<Payee> pickList(const std::string& year, const std::string& section, PayeeOrder order) {
    std::vector<Payee> out;
    const std::string path = ledger::companyTable("ot_mast");
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    const std::string want = kit::trim(section);
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (v.text("year") != year) continue;
        Payee p{false, v.text("name"), v.text("ocode"), v.text("section")};
        if (want != "ALL" && kit::trim(p.section) != want) continue;
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(), [order](const Payee& a, const Payee& b) {
        return order == PayeeOrder::Name ? a.name < b.name : a.ocode < b.ocode;
    });
    return out;
}

// Takes the cess back out of a total that includes it. At 4 percent the divisor is 104, so 1000
// gives 100000 / 104 = 961.54, a tax of 962 and a cess of 38. The cess is the remainder, so the
// two parts always add up to the total despite the rounding. A year that ayOf does not know uses 4
// percent.
TaxSplit splitSalaryTax(Decimal totalTds, const std::string& year) {
    const std::optional<taxengine::Ay> ay = taxengine::ayOf(year);
    const Decimal rate = ay ? taxengine::cessRate(*ay) : Decimal(4) / Decimal(100);
    const Decimal divisor = Decimal(100) + rate * Decimal(100);
    const Decimal tax = (totalTds * Decimal(100) / divisor).rounded(0);
    return {tax, totalTds - tax};
}

// Describes the spreadsheet of a register: file name, columns and headings, which pair up by
// position. The specs are static, so the pointer stays valid. Null means the register has no
// spreadsheet, as for the due, transporter, summary and unadjusted registers.
const SheetSpec* sheetSpec(Register r) {
    static const SheetSpec deducted{"tds_ded.xlsx", kDeductedColumns,
                                    {"Document Number", "Date", "Section", "Code", "Name", "PAN Number",
                                     "Amount Paid", "Total TDS", "Deposit Date", "Amount Adjusted", "BSR Code",
                                     "Challan No."}};
    static const SheetSpec lower{"tds_lowerdw.xlsx",
                                 {"dno", "date", "section", "ocode", "oname", "amount", "total_tds", "total_rat",
                                  "dp_date", "adj_amt", "bankcode", "challan"},
                                 {}};
    static const SheetSpec deposits{"tds_dp.xlsx", kDepositColumns,
                                    {"Document Number", "Deposit Date", "Section", "Month", "BSR Code",
                                     "Challan Number", "TDS", "Surcharge", "Cess", "Interest", "Other",
                                     "Total Deposit"}};
    // the late deposits' copy: its columns headed by their names in capitals
    static const SheetSpec late{"tds_ldw.xlsx",
                                {"dno", "date", "section", "ocode", "oname", "amount", "total_tds", "dp_date", "days",
                                 "INTR", "adj_amt", "bankcode", "challan"},
                                {"DNO", "DATE", "SECTION", "OCODE", "ONAME", "AMOUNT", "TOTAL_TDS", "DP_DATE", "DAYS",
                                 "INTEREST", "ADJ_AMT", "BANKCODE", "CHALLAN"}};
    // Uses the same file name as the datewise late deposits, but without the days and interest
    // columns.
    static const SheetSpec lateSection{"tds_ldw.xlsx",
                                       {"dno", "date", "section", "ocode", "oname", "amount", "total_tds", "dp_date",
                                        "adj_amt", "bankcode", "challan"},
                                       {"DNO", "DATE", "SECTION", "OCODE", "ONAME", "AMOUNT", "TOTAL_TDS", "DP_DATE",
                                        "ADJ_AMT", "BANKCODE", "CHALLAN"}};
    static const SheetSpec employees{"tds_emp.xlsx", {"code", "name", "TDS"}, {}};
    // every column of the listing, headed by its name
    static const SheetSpec employeeDetail{"Emp_mast.xlsx", {"code", "name", "panno", "n1", "date_join", "date_leave"},
                                          {}};
    static const SheetSpec otherDetail{"OTHER_mast.xlsx", {"ocode", "name", "panno", "section"}, {}};
    switch (r) {
        case Register::Datewise:
        case Register::Sectionwise:
        case Register::Payeewise: return &deducted;
        case Register::LowerRate: return &lower;
        case Register::DepositDatewise:
        case Register::DepositSectionwise: return &deposits;
        case Register::LateDatewise: return &late;
        case Register::LateSectionwise: return &lateSection;
        case Register::EmployeeMonth: return &employees;
        case Register::EmployeeDetail: return &employeeDetail;
        case Register::OtherDetail: return &otherDetail;
        default: break;
    }
    return nullptr;
}

// Chooses the records for the spreadsheet and their order, without changing the table. Deposits
// are sorted by deposit date, and none are left out for lack of tax.
std::vector<uint32_t> sheetRows(Register r) {
    const Table t = Table::open(scratchPath(r));
    std::vector<uint32_t> rows = t.rows();
    if (isDeposit(r)) {
        const int d = t.fieldIndex("dp_date");
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return t.record(a).date(d) < t.record(b).date(d); });
        return rows;
    }
    if (!t.hasField("total_tds")) return rows;   // the employees' and the masters' listings
    const int tds = t.fieldIndex("total_tds"), d = t.fieldIndex("date");
    std::erase_if(rows, [&](uint32_t x) { return t.record(x).number(tds) == Decimal(); });
    // Only these two are put in date order; payments of the same day keep the order in which they
    // were built. The payee and lower rate registers must stay grouped by payee, so they are not
    // sorted.
    if (r == Register::Datewise || r == Register::Sectionwise)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return t.record(a).date(d) < t.record(b).date(d); });
    return rows;
}

// Writes the register's spreadsheet into the folder from the rows that build left. A register
// without a spec fails before its table is touched.
workbook::SaveResult exportSheet(Register r, const std::string& folder) {
    const SheetSpec* spec = sheetSpec(r);
    if (!spec) return {false, {}, "this register has no spreadsheet"};
    // Has to come before sheetRows, since packing changes the record numbers that sheetRows
    // returns. The rows dropped here are gone from the scratch table itself, not just from the
    // spreadsheet.
    dropRowsWithoutTax(r);
    const std::vector<uint32_t> rows = sheetRows(r);
    const Table t = Table::open(scratchPath(r));
    workbook::TableExport x;
    x.columns = spec->columns;
    x.headings = spec->headings;
    // A spec without headings of its own gets no bold heading row.
    x.boldHeadings = !spec->headings.empty();
    return workbook::exportRows(paths::join({folder, spec->file}), t, rows, x);
}

// Registers that differ only in their selection share a layout, and the title passed to render
// tells them apart. The unadjusted deposits leave the switch and take the name at the end.
std::string layoutName(Register r) {
    switch (r) {
        case Register::Datewise:
        case Register::LowerRate: return "tdsdw";
        case Register::Sectionwise:
        case Register::Payeewise: return "tdssw";
        case Register::DepositDatewise:
        case Register::DepositSectionwise: return "tdsdpd";
        case Register::DueDatewise:
        case Register::DueSectionwise: return "tbd_dw";
        case Register::LateDatewise:
        case Register::LateSectionwise: return "LATEDP";
        case Register::Transporter: return "tds94c";
        case Register::Summary: return "SUMMARY";
        case Register::EmployeeMonth: return "tdsemp";
        case Register::ToBeDeducted: return "tdsm";
        case Register::EmployeeDetail: return "sdetail";
        case Register::OtherDetail: return "odetail";
        case Register::Unadjusted: break;
    }
    return "pend_ad";
}

// The section and month appear only in the titles that need them. For the other details, a blank
// section and "ALL" both mean no section is named.
std::string title(Register r, const std::string& section, int month) {
    const std::string s = kit::trim(section);
    const std::string m = kit::trim(shell::mntconv(month));
    switch (r) {
        case Register::Datewise: return "Tax Deducted - Datewise";
        case Register::Sectionwise: return "Tax Deducted - Section " + s;
        case Register::Payeewise: return "Tax Deducted - Deductee wise";
        case Register::LowerRate: return "Tax Deducted at Lower Rate / No TDS - u/s 197";
        case Register::DepositDatewise: return "TDS Deposited - Datewise";
        case Register::DepositSectionwise: return "TDS Deposited - Section " + s;
        case Register::DueDatewise: return "TDS to be Deposited - Datewise";
        case Register::DueSectionwise: return "TDS to be Deposited - Section " + s;
        case Register::LateDatewise: return "Late Deposits - Datewise";
        case Register::LateSectionwise: return "Late Deposits - Section " + s;
        case Register::Transporter: return "Tax Deducted - Transporter (Section 194C)";
        case Register::Summary: return "Tax Deducted - Summary";
        case Register::EmployeeMonth: return "Tax Deducted from Employees - " + m;
        case Register::ToBeDeducted: return "Employees' TDS to be Deducted - " + m;
        case Register::EmployeeDetail: return "Employee Detail";
        case Register::OtherDetail: return s.empty() || s == "ALL" ? "Other's Detail" : "Other's Detail - Section " + s;
        case Register::Unadjusted: break;
    }
    return "Unadjusted Deposits";
}

// Lays out the scratch table as build left it; nothing is filtered here, so rows without tax are
// passed on too. The layout is loaded against the table's own fields, and the heading texts reach
// it as named parameters.
report::Rendered render(Register r, const Heading& h, const report::Target& target) {
    const Table t = Table::open(scratchPath(r));
    const report::Layout layout = report::loadLayout(report::layoutPath(layoutName(r)), t.fields());
    const report::Params params = {{"company", dbf::Value(h.company)}, {"xccode", dbf::Value(h.code)},
                                   {"ayear", dbf::Value(h.year)},      {"title", dbf::Value(h.title)},
                                   {"vsdate", dbf::Value(h.vsdate)},   {"vedate", dbf::Value(h.vedate)},
                                   {"xsec", dbf::Value(h.xsec)},       {"vcorp", dbf::Value(h.vcorp)}};
    // the transporter register lists by date
    const report::RowSource rows =
        r == Register::Transporter ? report::RowSource::tag(t, "date") : report::RowSource::recordOrder(t);
    return report::render(layout, rows, params, target);
}

}  // namespace tav::registers
