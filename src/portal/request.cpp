/*
 * Builds the requests sent to the portal out of a company's tables and files the request numbers
 * that come back. placeRequest leads the way out: it checks the receipt, has proof24Q or proof26Q
 * pick a challan and its PAN and amount pairs, and hands both to requestCall and
 * company::portalCall. The way back is takeRequestFile, which turns the lines of request.txt into
 * rows of reqcpc. Callers name the financial year, while the rows are matched on the value
 * assessYear makes of it, so the two must not be mixed. No state is kept between calls; tables are
 * opened afresh through the Place passed in.
 */
#include "portal/request.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "company/companyform.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/calendar.h"
#include "schema/layouts.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace fs = std::filesystem;

namespace tav::portal {

using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using strings::trimmed;

namespace {

// The company code becomes a folder name in the path, so it is checked before joining, and a
// refused code throws instead of opening a table elsewhere.
std::string companyTable(const Place& p, const std::string& name) {
    if (!paths::isSafeCode(p.ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", p.ccode));
    return paths::join({p.appDir, p.ccode, name});
}

std::string zarelTable(const Place& p, const std::string& name) {
    if (!paths::isSafeCode(p.ccode)) throw dbf::DbfError(paths::refusedCodeMessage("company code", p.ccode));
    return paths::join({p.appDir, p.ccode, "zarel", name});
}

// Gives the value that the year columns are compared with; a row filter using xxyear directly
// would look for the wrong year.
std::string assessYear(const std::string& xxyear) { return shell::nxyear(xxyear); }

// "2023-24" gives 2023; a text that does not begin with a digit gives 0 rather than an error.
int firstYear(const std::string& xxyear) { return std::atoi(xxyear.substr(0, 4).c_str()); }

// The company row of a code and year.
std::optional<uint32_t> companyRow(const Table& t, const std::string& ccode, const std::string& year) {
    // The first matching row wins, so loadReceipt and storeReceipt work on the same row if a code
    // and year occur twice.
    for (uint32_t r : t.rows()) {
        const dbf::RecordView v = t.record(r);
        if (v.text("ccode") == ccode && v.text("year") == year) return r;
    }
    return std::nullopt;
}

// The deduction dates of a quarter of the financial year beginning in April of y:
// after `after` and before `before`.
struct QuarterDates {
    Date after, before;   // an empty bound is open
    // Both bounds are exclusive, which is why quarterDates names the day before and the day after
    // each quarter.
    bool holds(const Date& d) const { return (after.isEmpty() || d > after) && (before.isEmpty() || d < before); }
};
// For y = 2023, quarter 3 holds dates after 30 September 2023 and before 1 January 2024. The first
// and last quarters are open on their outer side, so the caller must also filter rows by year. A
// quarter other than 1 to 3 is treated as the fourth.
QuarterDates quarterDates(int quarter, int y) {
    switch (quarter) {
    case 1: return {Date(), Date(y, 7, 1)};
    case 2: return {Date(y, 6, 30), Date(y, 10, 1)};
    case 3: return {Date(y, 9, 30), Date(y + 1, 1, 1)};
    default: return {Date(y, 12, 31), Date()};
    }
}

struct Challan {
    std::string dno;
    std::string section;   // as stored, four characters
    int month = 0;
    std::string bsr, serial;
    Date date;
    Decimal amount;
    bool consolidated = false;
};

Challan challanOf(const dbf::RecordView& v) {
    // The section is padded to four characters for the sort in proof26Q and trimmed wherever it is
    // compared or used as a table name. The document number stays as read, since it is later
    // padded to the width of the link column.
    Challan c;
    c.dno = v.text("dno");
    c.section = strings::padded(v.text("section"), 4);
    c.month = int(v.number("month").toInt());
    c.bsr = trimmed(v.text("bankcode"));
    c.serial = trimmed(v.text("challan"));
    c.date = v.date("dp_date");
    c.amount = v.number("amount");
    c.consolidated = trimmed(c.section) == "CONS";
    return c;
}

Proof proofOf(const Challan& c) {
    // The pairs are left at their defaults; the callers fill them once the challan is settled.
    Proof p;
    p.bsr = c.bsr;
    p.serial = c.serial;
    p.date = c.date;
    p.amount = c.amount;
    p.section = trimmed(c.section);
    p.month = c.month;
    return p;
}

// Up to three pairs of distinct PAN and amount, in the order they are offered.
class PairFill {
public:
    // Writes straight into the proof it is given, which must therefore outlive it.
    explicit PairFill(Proof& proof) : proof_(proof) {}
    bool full() const { return n_ == proof_.pairs.size(); }
    void offer(const Pair& row) {
        if (full()) return;
        // Only an equal PAN with an equal amount is a duplicate: the same PAN with 500 and then
        // 700 takes two places, with 500 twice only one.
        for (size_t i = 0; i < n_; ++i)
            if (proof_.pairs[i].pan == row.pan && proof_.pairs[i].amount == row.amount) return;
        proof_.pairs[n_++] = row;
    }

private:
    Proof& proof_;
    size_t n_ = 0;
};

// A deduction whose PAN holds this text gives no pair.
constexpr const char* kNoPan = "PANNOTAVBL";

// Lets a map of texts be searched with a view, without making a text first.
struct TextHash {
    using is_transparent = void;
    // Keys go in as strings and are looked up as views; the standard library gives both the same
    // hash for the same characters, and the lookup relies on that.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

using PanMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The quarter's challans by document number: an open-addressing table over a cheap
// hash of the (short) number, for the pass over every link of the year.
class ChallanIndex {
public:
    // Keeps a reference to the numbers, so the vector must outlive the index and stay unchanged. A
    // slot holds position + 1, leaving 0 to mean empty. The size is a power of two, so that the
    // mask can replace a division, and at least four times the count: 5 numbers pass over 16 and
    // get 32 slots.
    explicit ChallanIndex(const std::vector<std::string>& dnos) : dnos_(dnos) {
        size_t size = 16;
        while (size < dnos.size() * 4) size *= 2;
        mask_ = size - 1;
        slots_.assign(size, 0);
        for (size_t i = 0; i < dnos.size(); ++i) {
            size_t at = hash(dnos[i]) & mask_;
            while (slots_[at] != 0 && dnos_[slots_[at] - 1] != dnos[i]) at = (at + 1) & mask_;
            // The probe also stops at an equal number, and that slot is already taken, so a
            // repeated number keeps its first position.
            if (slots_[at] == 0) slots_[at] = uint32_t(i + 1);
        }
    }
    // The position of a number, or -1.
    int find(std::string_view dno) const {
        // The loop has no bound of its own; it ends because the constructor leaves at least three
        // quarters of the slots empty.
        for (size_t at = hash(dno) & mask_;; at = (at + 1) & mask_) {
            const uint32_t s = slots_[at];
            if (s == 0) return -1;
            if (dnos_[s - 1] == dno) return int(s - 1);
        }
    }

private:
    // The first 16 bytes are loaded as two integers with missing bytes left zero, and the length
    // is mixed in to tell apart texts that differ only in trailing zero bytes. Bytes past 16 go
    // through the standard hash. Collisions do no harm, as find compares the full text.
    static size_t hash(std::string_view s) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, s.data(), std::min<size_t>(8, s.size()));
        if (s.size() > 8) std::memcpy(&b, s.data() + 8, std::min<size_t>(8, s.size() - 8));
        if (s.size() > 16) b ^= std::hash<std::string_view>()(s.substr(16));
        uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull) ^ s.size();
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        return size_t(h ^ (h >> 33));
    }
    const std::vector<std::string>& dnos_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
};

// Reads the year's deductees once into memory, so that finding a PAN for a deduction needs no
// further search of the table.
PanMap deducteePans(const Place& p, const std::string& year) {
    PanMap pans;
    Table t = Table::open(companyTable(p, "ot_mast"));
    const int iYear = t.fieldIndex("year"), iCode = t.fieldIndex("ocode"), iPan = t.fieldIndex("panno");
    t.forEach([&](const dbf::RecordView& v) {
        if (v.text(iYear) != year) return;
        pans.emplace(std::string(v.text(iCode)), std::string(v.text(iPan)));   // the first row of a code, as a seek finds
    });
    return pans;
}

}  // namespace

Place openPlace() { return {company::companyform::appFolder(), shell::globals().xccode}; }

std::vector<std::string> requestYears() {
    // the financial years of the calendar's assessment years, newest first
    std::vector<std::string> out;
    const std::vector<calendar::Year>& years = calendar::years();
    for (auto y = years.rbegin(); y != years.rend(); ++y) out.push_back(y->fyLabel());
    return out;
}

std::string preselectedRequestYear(const Date& today) {
    // the last financial year from 31 July in it, when its first quarter is due
    const calendar::Year& last = calendar::last();
    // With 2026 as the last assessment year, 31 July 2025 or later gives that year's own label; up
    // to and including 30 July 2025 it is labelOf(2024), the financial year before.
    return today > Date(last.ay - 1, 7, 30) ? last.fyLabel() : calendar::labelOf(last.ay - 2);
}

// Form "24Q" and quarter 1 give the column "P24Q1" of the company table.
std::string receiptField(const std::string& form, int quarter) { return "P" + form + std::to_string(quarter); }

std::string loadReceipt(const Place& p, const std::string& xxyear, const std::string& form, int quarter) {
    Table t = Table::open(paths::join({p.appDir, "company"}));
    const auto row = companyRow(t, p.ccode, assessYear(xxyear));
    const std::string field = receiptField(form, quarter);
    // A missing row, a missing column and a blank receipt all come back as an empty text, which
    // placeRequest refuses.
    if (!row || !t.hasField(field)) return {};
    std::string r = trimmed(t.record(*row).text(field));
    // Brings a 14-character value to the 15 that isReceiptNumber demands; without the zero, a
    // receipt loaded here could not be stored again.
    if (r.size() == 14) r = "0" + r;
    return r;
}

bool isReceiptNumber(std::string_view receipt) {
    return receipt.size() == 15 && std::all_of(receipt.begin(), receipt.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns true only after the commit; false means nothing was written, because the number is
// malformed or the row or column does not exist.
bool storeReceipt(const Place& p, const std::string& xxyear, const std::string& form, int quarter,
                  const std::string& receipt) {
    // an empty, short or mistyped box never replaces the stored receipt
    if (!isReceiptNumber(receipt)) return false;
    Table t = Table::open(paths::join({p.appDir, "company"}));
    const auto row = companyRow(t, p.ccode, assessYear(xxyear));
    const std::string field = receiptField(form, quarter);
    if (!row || !t.hasField(field)) return false;
    dbf::WriteGroup group(p.appDir);   // the receipt number stored durably, or the failure told
    t.replace(*row, field, dbf::Value(receipt));
    t.close();
    group.commit();
    return true;
}

// Months are counted from the start of the financial year, not the calendar year: quarter 1, whose
// dates end on 30 June, takes months 1 to 3. Zero and below also land in quarter 1, so proof24Q
// checks the month again before naming a column with it.
bool monthInQuarter(int month, int quarter) {
    switch (quarter) {
    case 1: return month < 4;
    case 2: return month >= 4 && month <= 6;
    case 3: return month >= 7 && month <= 9;
    default: return month >= 10 && month <= 12;
    }
}

// Picks the challan with enough linked deductions to fill the pairs, then collects them from the
// section's table, or through the links when the challan is consolidated. Returns nothing only
// when the quarter has no candidate challan; a proof may still carry fewer than three pairs.
std::optional<Proof> proof26Q(const Place& p, const std::string& xxyear, int quarter, bool form27Q) {
    const std::string year = assessYear(xxyear);
    // the quarter's candidate challans in section order, entry order within a section
    std::vector<Challan> ttdep;
    {
        Table t = Table::open(companyTable(p, "dp_trans"));
        const int iYear = t.fieldIndex("year"), iSec = t.fieldIndex("section"), iMonth = t.fieldIndex("month");
        t.forEach([&](const dbf::RecordView& v) {
            if (v.text(iYear) != year) return;
            const std::string sec = trimmed(v.text(iSec));
            // Form 27Q takes section 195 alone; otherwise 192 and 195 are left out, 192 being the
            // section proof24Q reads.
            if (form27Q ? sec != "195" : (sec == "192" || sec == "195")) return;
            if (!monthInQuarter(int(v.number(iMonth).toInt()), quarter)) return;
            ttdep.push_back(challanOf(v));
        });
    }
    if (ttdep.empty()) return std::nullopt;
    // Digits sort before letters, so "194A" comes before "CONS" and an ordinary challan is
    // preferred to a consolidated one with enough links. The sort must be stable to keep the entry
    // order within a section.
    std::stable_sort(ttdep.begin(), ttdep.end(), [](const Challan& a, const Challan& b) { return a.section < b.section; });

    // links per challan, and a consolidated challan's links in their order, from one
    // pass that compares the stored bytes (numbers padded to the column's width)
    Table adj = Table::open(companyTable(p, "dep_adj"));
    const int iYear = adj.fieldIndex("year"), iDd = adj.fieldIndex("ddno"), iSec = adj.fieldIndex("section"),
              iPd = adj.fieldIndex("pdno");
    // The indexes are used below to reach into fields(), so a missing column has to stop the work
    // here.
    if (iYear < 0 || iDd < 0 || iSec < 0 || iPd < 0) throw dbf::DbfError("Table " + adj.path() + " lacks its columns");
    const size_t ddWidth = size_t(adj.fields()[size_t(iDd)].width), yearWidth = size_t(adj.fields()[size_t(iYear)].width);
    std::vector<std::string> dnos;
    // The raw bytes of ddno include the padding, so unpadded numbers would not match them.
    for (const Challan& c : ttdep) dnos.push_back(strings::padded(c.dno, ddWidth));
    const std::string paddedYear = strings::padded(year, yearWidth);
    const ChallanIndex index(dnos);
    std::vector<int> links(ttdep.size(), 0);
    struct Link {
        std::string ddno, section, pdno;
    };
    std::vector<Link> consLinks;
    adj.forEach([&](const dbf::RecordView& v) {
        // The number is tested before the year because it rejects links of other challans with one
        // cheap lookup.
        const int at = index.find(v.raw(iDd));
        if (at < 0 || v.raw(iYear) != paddedYear) return;
        // the first challan of a number counts its links, as a seek would find it
        ++links[size_t(at)];
        const Challan& c = ttdep[size_t(at)];
        if (c.consolidated) consLinks.push_back({c.dno, std::string(v.text(iSec)), std::string(v.text(iPd))});
    });
    adj.close();
    const Challan* chosen = nullptr;
    // Three links are wanted, then two, then one, each time taking the first challan in section
    // order. Counts of 1, 2 and 2 find nothing for 3, and then the second challan for 2.
    for (int need : {3, 2, 1}) {
        for (size_t i = 0; i < ttdep.size() && !chosen; ++i)
            if (links[size_t(index.find(dnos[i]))] >= need) chosen = &ttdep[i];
        if (chosen) break;
    }
    // With no links at all the last challan in section order serves; the list is known not to be
    // empty here.
    if (!chosen) chosen = &ttdep.back();
    Proof proof = proofOf(*chosen);

    const auto pans = deducteePans(p, year);
    // A code with no deductee row gives an empty PAN, not an error.
    auto panOf = [&](std::string_view ocode) {
        auto it = pans.find(ocode);
        return it == pans.end() ? std::string() : it->second;
    };
    PairFill fill(proof);
    if (proof.section != "CONS") {
        // The section is about to become a table name, so an unknown one is refused before a path
        // is made from it.
        if (!schema::isSectionTable(proof.section))
            throw dbf::DbfError("The challan " + trimmed(chosen->dno) + " names the section \"" + proof.section +
                                "\", which has no table of deductions.");
        // The dates need the year in which the financial year begins, while the rows below are
        // matched on the assessment year.
        const QuarterDates dates = quarterDates(quarter, firstYear(xxyear));
        Table t = Table::open(companyTable(p, proof.section));
        const int iYear = t.fieldIndex("year"), iDate = t.fieldIndex("date"), iCode = t.fieldIndex("ocode"),
                  iTds = t.fieldIndex("total_tds");
        // the first rows decide: reading stops once three pairs are found
        for (uint32_t r : t.rows()) {
            if (fill.full()) break;
            const dbf::RecordView v = t.record(r);
            if (v.text(iYear) != year || !dates.holds(v.date(iDate))) continue;
            std::string pan = panOf(v.text(iCode));
            if (pan == kNoPan) continue;
            fill.offer({std::move(pan), v.number(iTds)});
        }
    } else {
        // the deductions adjusted against the consolidated challan, in link order
        std::map<std::string, std::vector<std::string>> wanted;   // section -> document numbers
        for (const Link& l : consLinks)
            if (l.ddno == chosen->dno) wanted[trimmed(l.section)].push_back(l.pdno);
        // Keyed by section as well as number, since the same document number can stand in two
        // section tables; the first row of a number is kept.
        std::map<std::pair<std::string, std::string>, Pair> found;
        for (const auto& [section, dnos] : wanted) {
            // Unlike the ordinary case above, an unknown section costs only its own links, and the
            // others can still give pairs.
            if (!schema::isSectionTable(section)) continue;
            const std::set<std::string> want(dnos.begin(), dnos.end());
            Table t = Table::open(companyTable(p, section));
            const int iYear = t.fieldIndex("year"), iDno = t.fieldIndex("dno"), iCode = t.fieldIndex("ocode"),
                      iTds = t.fieldIndex("total_tds");
            t.forEach([&](const dbf::RecordView& v) {
                if (v.text(iYear) != year) return;
                std::string dno(v.text(iDno));
                if (!want.count(dno)) return;
                found.emplace(std::make_pair(section, dno), Pair{panOf(v.text(iCode)), v.number(iTds)});
            });
        }
        // The map is sorted by section, so the links are walked again to offer the pairs in link
        // order; a link whose deduction was not found is passed over.
        for (const Link& l : consLinks) {
            if (l.ddno != chosen->dno) continue;
            auto it = found.find({trimmed(l.section), l.pdno});
            if (it == found.end() || it->second.pan == kNoPan) continue;
            fill.offer(it->second);
        }
    }
    return proof;
}

// Takes the quarter's first section 192 challan in table order. Without withPairs it stops there
// and does not open the zarel tables, which lets placeRequest look at the challan first.
std::optional<Proof> proof24Q(const Place& p, const std::string& xxyear, int quarter, bool withPairs) {
    const std::string year = assessYear(xxyear);
    std::optional<Challan> first;
    {
        Table t = Table::open(companyTable(p, "dp_trans"));
        const int iYear = t.fieldIndex("year"), iSec = t.fieldIndex("section"), iMonth = t.fieldIndex("month");
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (v.text(iYear) != year || trimmed(v.text(iSec)) != "192") continue;
            if (!monthInQuarter(int(v.number(iMonth).toInt()), quarter)) continue;
            first = challanOf(v);
            break;
        }
    }
    if (!first) return std::nullopt;
    Proof proof = proofOf(*first);
    if (!withPairs) return proof;
    const int m = proof.month;
    if (m < 1 || m > 12) return proof;   // a month outside the year has no tax column

    std::unordered_map<std::string, std::string> pans;
    {
        Table t = Table::open(zarelTable(p, "assessee"));
        const int iYear = t.fieldIndex("year"), iCode = t.fieldIndex("code"), iPan = t.fieldIndex("panno");
        t.forEach([&](const dbf::RecordView& v) {
            if (v.text(iYear) == year) pans.emplace(std::string(v.text(iCode)), std::string(v.text(iPan)));
        });
    }
    Table t = Table::open(zarelTable(p, "empmast"));
    const int iYear = t.fieldIndex("year"), iCode = t.fieldIndex("code"),
              iTax = t.fieldIndex("t_ded" + std::to_string(m));
    size_t n = 0;
    for (uint32_t r : t.rows()) {
        if (n == proof.pairs.size()) break;
        const dbf::RecordView v = t.record(r);
        if (v.text(iYear) != year) continue;
        auto it = pans.find(std::string(v.text(iCode)));
        const std::string pan = it == pans.end() ? std::string() : it->second;
        // If the month's column is missing the tax counts as zero, so the rows are skipped and the
        // proof goes back without pairs.
        const Decimal tax = iTax >= 0 ? v.number(iTax) : Decimal();
        if (pan == kNoPan || tax.isZero()) continue;
        // The slot count moves only when a pair is stored, so skipped employees leave no gaps.
        // Pairs are not compared with each other here, as PairFill does.
        proof.pairs[n++] = {pan, tax};
    }
    return proof;
}

// Rounds to a whole amount and then writes fixed decimals: 1234.56 becomes "1235.00".
std::string portalAmount(Decimal amount) { return amount.rounded(0).toString(0) + ".00"; }

company::PortalCall requestCall(int mode, const std::string& folder, const Request& r, const Proof& proof) {
    // The order is fixed: eight entries for the request and its challan, then a PAN and an amount
    // for each of the three pairs, 14 in all. Unfilled pairs are sent too, so the number of
    // entries does not vary.
    std::vector<std::string> more = {r.xxyear.substr(0, 4),
                                     "Q" + std::to_string(r.quarter),
                                     r.form,
                                     r.receipt,
                                     proof.bsr,
                                     proof.date.isEmpty() ? std::string() : shell::mondate(proof.date),
                                     shell::retsnum(proof.serial, 5),
                                     portalAmount(proof.amount)};
    for (const Pair& pr : proof.pairs) {
        more.push_back(trimmed(pr.pan));
        more.push_back(portalAmount(pr.amount));
    }
    return company::signInCall(mode, folder, std::move(more));
}

// Returns false after a message when the receipt is blank or the quarter has no challan; otherwise
// the result is that of company::portalCall.
bool placeRequest(int mode, const Place& p, const Request& r, const ui::Ask& ask,
                  const std::function<void()>& waitForKey) {
    if (trimmed(r.receipt).empty()) {
        ask(kNoRecord, ui::style::Ok);
        return false;
    }
    std::optional<Proof> proof;
    if (r.form == "24Q") {
        const bool form16A = mode == kModeForm16A;
        // The first reading only establishes that a challan exists, so that the key wait is not
        // started for a request that cannot be made.
        proof = proof24Q(p, r.xxyear, r.quarter, false);
        if (proof && form16A && waitForKey) waitForKey();
        // A Form 16A request on a challan of zero amount goes out without pairs. In the other
        // cases the tables are read again after the wait, and the first proof stands if the
        // challan is no longer found.
        if (proof && (!form16A || !proof->amount.isZero())) {
            auto full = proof24Q(p, r.xxyear, r.quarter, true);
            if (full) proof = full;
        }
    } else {
        proof = proof26Q(p, r.xxyear, r.quarter, r.form == "27Q");
    }
    if (!proof) {
        ask("No challan of Form " + r.form + " is entered for Quarter " + std::to_string(r.quarter) + " of " +
                r.xxyear + ", so the request has no challan to prove it.",
            ui::style::Exclamation);
        return false;
    }
    return company::portalCall(requestCall(mode, company::portalFolder(), r, *proof), ask);
}

// ---- request.txt ----

namespace {

struct Column {
    const char* name;
    size_t width;
};
// Follows the order of the fields in a line of request.txt; takeRequestFile matches them by
// position and takes the request number from index 4, so reordering the entries would break it.
constexpr std::array<Column, 6> kRequestColumns{
    {{"finyr", 10}, {"formno", 10}, {"qrtr", 5}, {"requestty", 50}, {"requestno", 30}, {"requestdt", 20}}};

// Empty fields are kept so that positions hold: "a^^b" gives three fields, "a^" gives two, and an
// empty line gives one.
std::vector<std::string> splitCaret(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '^') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// An empty text does not pass, so a line without a request number is refused.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Returns the number of requests added, 0 also when there is no file. A bad line is noted and
// skipped without stopping the rest, and the file itself is left in place.
int takeRequestFile(const Place& p, const ui::Ask& ask) {
    const auto file = paths::findExisting(paths::join({p.appDir, "request.txt"}));
    if (!file) return 0;
    std::ifstream in(*file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The file is opened in binary mode, so the carriage return of a Windows line end is still
        // there and would end up in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    Table t = Table::open(companyTable(p, "reqcpc"));
    // Starts with the numbers already in reqcpc and grows with those accepted below, so repeats
    // within the file are caught as well as earlier requests.
    std::set<std::string> known;
    for (uint32_t r : t.rows()) known.insert(trimmed(t.record(r).text("requestno")));

    QStringList faults;
    std::vector<std::vector<std::string>> good;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (trimmed(line).empty()) continue;
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        std::vector<std::string> f = splitCaret(line);
        if (f.size() != kRequestColumns.size()) {
            faults << ui::fromCp1252(where + std::to_string(f.size()) + " fields in place of 6");
            continue;
        }
        std::string fault;
        // Stops at the first field that is too long, so each line reports one fault; fields are
        // trimmed before being measured.
        for (size_t c = 0; c < f.size() && fault.empty(); ++c) {
            f[c] = trimmed(f[c]);
            if (f[c].size() > kRequestColumns[c].width)
                fault = std::string(kRequestColumns[c].name) + " longer than " + std::to_string(kRequestColumns[c].width) +
                        " characters";
        }
        if (fault.empty() && !allDigits(f[4])) fault = "the request number \"" + f[4] + "\" is not digits";
        if (!fault.empty()) {
            faults << ui::fromCp1252(where + fault);
            continue;
        }
        // Comes after the checks, so a faulty line does not claim its number and a correct line
        // further down can still be taken.
        if (!known.insert(f[4]).second) continue;   // placed once already
        good.push_back(std::move(f));
    }
    {
        dbf::WriteGroup group(std::filesystem::path(t.path()).parent_path().string());   // every request or none
        for (const auto& f : good) {
            dbf::Assignments row;
            for (size_t c = 0; c < f.size(); ++c) row.emplace_back(kRequestColumns[c].name, dbf::Value(f[c]));
            row.emplace_back("download", dbf::Value(false));
            t.append(row);
        }
        t.close();
        group.commit();
    }
    // Told only after the commit, when the good lines are already stored.
    if (!faults.isEmpty())
        ask(ui::toCp1252(QStringLiteral("These lines of request.txt were not taken:\n") + ui::faultLines(faults)),
            ui::style::Exclamation);
    return int(good.size());
}

// Refused lines go with the file, so the message about them is their last trace. If taking the
// file throws, the removal is not reached and the file remains for another try.
void takeAndDeleteRequestFile(const Place& p, const ui::Ask& ask) {
    takeRequestFile(p, ask);
    if (auto file = paths::findExisting(paths::join({p.appDir, "request.txt"}))) {
        std::error_code ec;
        // A failed removal is ignored rather than thrown; when the file is read again, the numbers
        // already in reqcpc keep its requests from being added twice.
        fs::remove(*file, ec);
    }
}

}  // namespace tav::portal
