/*
 * Stores the five lists of income from other sources, one table per list, and keeps their totals
 * in step. open() checks and upgrades the tables, makes sure the year has a row in `othersou` and
 * loads the race boxes; it must run before the lists are edited. After that, add(), modify() and
 * remove() follow one path: change the row, store the list's total in `othersou`, then let
 * summary() bring the head totals up to date. Each path is stored together, so rows and totals do
 * not drift apart. The table kInfo tells the shared code which columns a list uses.
 */
#include "incomeheads/otsources.h"

#include <map>

#include "incomeheads/racehorse.h"
#include "platform/dbf/table.h"
#include "platform/dbf/together.h"
#include "platform/strings/strings.h"
#include "schema/layouts.h"
#include "shell/wpstc_format.h"
#include "taxengine/calc.h"
#include "taxengine/rows.h"

namespace tav::incomeheads {

using dbf::Table;
using strings::trimmed;

namespace {

// In the order of OtList, because otList() uses the enum value as index. Each row holds the table,
// the payer column, the kind column (null when the list has none), the number added to a kind
// before storing, and the total's column in `othersou`.
const std::array<OtListInfo, 5> kInfo = {{
    {"dividend", "company", "type", 0, "dividend"},
    {"interest", "particular", "type", 3, "interest"},
    {"winnings", "company", "race_other", 0, "winnings"},
    {"rentals", "company", nullptr, 0, "rentalinco"},
    {"other", "company", "fmly_pen", 0, "others"},
}};

// Interest of these kinds is free of tax: the item is kept with no taxable income.
constexpr int kFirstTaxedInterest = 8;

std::string cantUse(const std::string& table, const std::string& code, const std::string& why) {
    return "The table " + table + " of employee " + code + " cannot be used: " + why;
}

// The year's `othersou` row (found by year alone).
std::optional<uint32_t> summaryRow(const Table& t, const std::string& year) {
    return taxengine::rows::firstOf(taxengine::rows::ofYear(t, year));
}

}  // namespace

const OtListInfo& otList(OtList l) { return kInfo[size_t(l)]; }

const std::vector<std::string>& otKinds(OtList l) {
    // The lists are built once and handed out by reference, so callers may keep the reference.
    static const std::vector<std::string> dividends = {"1 Indian Company/Co-operative Society", "2 UTI/Mutual Fund",
                                                        "3 Foreign Company"};
    // The number in front is the stored `type`. The list starts at 04, so the kind offset 3 makes
    // position 1 into type 4; a new entry must keep the sequence unbroken.
    static const std::vector<std::string> interest = {
        "04 Tax free Bonds/Securities/Certificates",
        "05 Deposit Scheme for Retiring Govt./Public Sector Employee",
        "06 Public Providend Fund",
        "07 Recognised Providend Fund",
        "08 Post Office Time/Recurring Deposit, Monthly Income Account",
        "09 Deposits with Banking Company/Co-Operative Bank",
        "10 N.S.C. VIII Issue",
        "11 Government Securities",
        "12 Debentures of Industrial Finance Corporation of India",
        "13 Notified Debentures of Public Sector Companies",
        "14 Notified National Deposit Scheme",
        "15 National Saving Scheme",
        "16 Industrial Development Bank of India",
        "17 State Housing Boards",
        "18 Co-Operative Society (Assessee is a member)",
        "19 Public Co.providing finance for Const./Purchase of House in India",
        "20 Appr.Financial Corp.providing Long Term Inds.Finance in India",
        "21 Kisan Vikas Patra",
        "22 Indira Vikas Patra",
        "23 Debentures",
        "24 Un-Recognised Providend Fund",
        "25 Others",
    };
    static const std::vector<std::string> winnings = {"01 Winnings/Other", "02 Races"};
    static const std::vector<std::string> none;
    static const std::vector<std::string> other = {"01 Family Pension", "02 Other"};
    switch (l) {
        case OtList::Dividend: return dividends;
        case OtList::Interest: return interest;
        case OtList::Winnings: return winnings;
        case OtList::Rentals: return none;
        case OtList::Other: return other;
    }
    return none;
}

// Position 6 of the interest list is stored as type 9, "Deposits with Banking Company/Co-Operative
// Bank", a taxed kind.
int otKindOnActivation(OtList l) { return l == OtList::Interest ? 6 : 1; }

// Takes the stored type, not the position in the list: type 7 is free and type 8 is taxed.
bool taxFreeInterest(int type) { return type < kFirstTaxedInterest; }

// Amount 1000 with expenses 150 and depreciation 50 gives 800. There is no floor at 0, so expenses
// above the income give a negative net.
Decimal entryNet(const OtEntry& e) {
    return shell::sval1(e.amount) + shell::sval1(e.hire) - (shell::sval1(e.all_exp) + shell::sval1(e.depreciation));
}

Decimal familyPensionExpenses(Decimal amount, const std::string& year, bool newRegime) {
    const auto ay = taxengine::ayOf(year);
    // A year that cannot be read, or one without tax rules, allows no deduction.
    if (!ay || !taxengine::hasTaxRules(*ay)) return Decimal();
    return taxengine::familyPensionDeduction(*ay, newRegime ? taxengine::Regime::New : taxengine::Regime::Old, amount);
}

Decimal OtherSources::familyPensionExpenses(Decimal amount) const {
    // the employee's own regime of the year
    bool newRegime = false;
    // Without the table, the employee's row or the `taxon` column, the old regime applies; only
    // the value 2 selects the new one.
    if (Table::exists(tables_.assessee)) {
        const Table t = Table::open(tables_.assessee);
        if (const auto r = taxengine::rows::firstOf(taxengine::rows::ofEmployee(t, run_.year, run_.code));
            r && t.hasField("taxon"))
            newRegime = t.record(*r).number("taxon").toInt() == 2;
    }
    // The qualifier is needed: inside the class the member of the same name hides the free
    // function.
    return incomeheads::familyPensionExpenses(amount, run_.year, newRegime);
}

OtherSources::OtherSources(taxengine::Run run) : run_(std::move(run)) {
    tables_.othersou = run_.employeeTable("othersou");
    tables_.assessee = run_.zarelTable("assessee");
}

std::string OtherSources::path(OtList l) const { return run_.employeeTable(otList(l).table); }

std::optional<std::string> OtherSources::open() {
    // every table is there and readable before anything is changed
    for (const char* name : {"othersou", "dividend", "interest", "winnings", "rentals", "other"}) {
        const std::string p = run_.employeeTable(name);
        try {
            if (!Table::exists(p)) return cantUse(name, run_.code, "it is missing");
            // Opened only to see whether it throws; the handle is dropped at once.
            Table::open(p);
        } catch (const std::exception& e) {
            return cantUse(name, run_.code, e.what());
        }
    }
    if (!Table::exists(tables_.assessee)) return "The table assessee cannot be used: it is missing";

    // the upgrades of older lists, the year's summary row and the summary's totals in
    // assessee: stored together, or nothing when a table refuses
    dbf::WriteGroup group(run_.company);
    for (OtList l : kOtLists) {
        const char* name = otList(l).table;
        try {
            dbf::FieldList add, widen;
            {
                Table t = Table::open(path(l));
                add = schema::columnsToAdd(name, schema::Folder::Employee, t.fields());
                widen = schema::columnsToWiden(name, schema::Folder::Employee, t.fields());
            }
            if (add.empty() && widen.empty()) continue;
            std::vector<std::pair<std::string, dbf::FieldDef>> change;
            // Each widened column keeps its name, so the old and the new name in the pair are the
            // same.
            for (const dbf::FieldDef& f : widen) change.push_back({f.name, f});
            bool numbered = false;
            // Numbering runs only when `slno` is being added now; otherwise it would overwrite
            // serials already in use.
            for (const dbf::FieldDef& f : add) numbered |= strings::upper(f.name) == "SLNO";
            Table t = Table::open(path(l), dbf::OpenMode::Exclusive);
            t.alter(add, change);
            if (numbered) {
                // the items entered before the serial existed: numbered in entry order per year
                std::map<std::string, int> next;
                const int y = t.fieldIndex("year");
                // A counter starts at 0 for each year, so rows of the years A, B, A receive 1, 1,
                // 2.
                for (uint32_t r : t.rows()) t.replace(r, "slno", ++next[trimmed(t.record(r).text(y))]);
            }
        } catch (const std::exception& e) {
            // Also takes back the upgrades of lists handled earlier in the loop, since they share
            // the group.
            group.rollback();
            return cantUse(name, run_.code, e.what());
        }
    }

    try {
        Table s = Table::open(tables_.othersou);
        const int y = s.fieldIndex("year");
        // Rows without a year belong to no summary and are deleted, whichever year is open.
        for (uint32_t r : s.rows())
            if (trimmed(s.record(r).text(y)).empty()) s.remove(r);
        if (auto r = summaryRow(s, run_.year)) {
            const dbf::RecordView v = s.record(*r);
            // The race figures go into boxes_ before summary() below, which passes boxes_ on to
            // the calculation.
            boxes_.vin_race_ho = std::to_string(v.number("in_race_ho").toInt());
            boxes_.vus57_race = std::to_string(v.number("us57_race").toInt());
            boxes_.vnet_in_rac = v.number("net_in_rac");
        } else {
            // A new year gets its row here, because storeTotal() only updates an existing row and
            // never creates one.
            s.append({{"year", run_.year}});
        }
    } catch (const std::exception& e) {
        group.rollback();
        return cantUse("othersou", run_.code, e.what());
    }
    summary();
    group.commit();
    return std::nullopt;
}

std::vector<OtRow> OtherSources::rows(OtList l) const {
    const OtListInfo& info = otList(l);
    Table t = Table::open(path(l));
    const int payer = t.fieldIndex(info.payer);
    const int kind = info.kind ? t.fieldIndex(info.kind) : -1;
    const int slno = t.fieldIndex("slno");
    // The lists do not share all columns; one that a table lacks reads as 0.
    auto num = [&](const dbf::RecordView& v, const char* f) {
        const int i = t.fieldIndex(f);
        return i < 0 ? Decimal(0) : v.number(i);
    };
    std::vector<OtRow> out;
    for (uint32_t r : taxengine::rows::ofYear(t, run_.year)) {
        const dbf::RecordView v = t.record(r);
        OtRow row;
        row.recno = r;
        // A missing column or a null serial both read as 0, while write() numbers from 1.
        row.slno = slno < 0 || v.isNull(slno) ? 0 : int(v.number(slno).toInt());
        row.payer = std::string(v.text(payer));
        // The stored type, with the offset still in it: the first interest kind comes back as 4,
        // not 1.
        row.kind = kind < 0 ? 0 : int(v.number(kind).toInt());
        row.amount = num(v, "amount");
        row.tds = num(v, "tds");
        row.all_exp = num(v, "all_exp");
        row.depriciati = num(v, "depriciati");
        row.net_income = num(v, "net_income");
        out.push_back(row);
    }
    return out;
}

// Reads the total stored last rather than adding up the list, and gives 0 when the year has no
// summary row.
Decimal OtherSources::total(OtList l) const {
    Table s = Table::open(tables_.othersou);
    auto r = summaryRow(s, run_.year);
    return r ? s.record(*r).number(otList(l).totalField) : Decimal(0);
}

namespace {

// The amount a page tests before it stores: the amount won for winnings, the hire
// amount for hire charges, else the gross amount.
Decimal pageAmount(OtList l, const OtEntry& e) {
    if (l == OtList::Winnings) return shell::sval1(e.net);
    if (l == OtList::Rentals) return shell::sval1(e.hire);
    return shell::sval1(e.amount);
}

}  // namespace

// When adding, the recno passed in is ignored: a row with year and serial is appended first, and
// the common replace() at the end fills it in.
void OtherSources::write(OtList l, uint32_t recno, const OtEntry& e, bool adding) {
    const OtListInfo& info = otList(l);
    Table t = Table::open(path(l));
    if (adding) {
        const std::vector<uint32_t> year = taxengine::rows::ofYear(t, run_.year);
        int serial = 1;
        if (!year.empty()) {
            const dbf::RecordView last = t.record(year.back());
            const int s = t.fieldIndex("slno");
            // One more than the year's last row in entry order: 1 for an empty year or after a
            // null serial, 8 after 7.
            serial = (last.isNull(s) ? 0 : int(last.number(s).toInt())) + 1;
        }
        recno = t.append({{"year", run_.year}, {"slno", serial}});
    }
    std::string payer = strings::rtrimmed(shell::proper(strings::trimLeft(e.particulars)));
    // The cut at 20 characters can fall just after a space, hence the second trim.
    if (payer.size() > 20) payer = strings::rtrimmed(payer.substr(0, 20));
    const Decimal net = entryNet(e);
    dbf::Assignments a = {{info.payer, payer}};
    // Hire charges have no kind column. For interest, position 2 is stored as type 5.
    if (info.kind) a.push_back({info.kind, e.kind + info.kindOffset});
    switch (l) {
        case OtList::Dividend:
        case OtList::Other:
            a.insert(a.end(), {{"amount", shell::sval1(e.amount)}, {"tds", shell::sval1(e.tds)},
                               {"all_exp", shell::sval1(e.all_exp)}, {"net_income", net}});
            break;
        case OtList::Interest:
            // The gross amount and the tax deducted are kept for tax-free kinds too; only
            // `net_income` becomes 0.
            a.insert(a.end(), {{"amount", shell::sval1(e.amount)}, {"tds", shell::sval1(e.tds)},
                               {"all_exp", shell::sval1(e.all_exp)},
                               {"net_income", taxFreeInterest(e.kind + info.kindOffset) ? Decimal(0) : net}});
            break;
        case OtList::Rentals:
            // The hire boxes go into the common columns `amount` and `tds`, so rows() can read
            // this list like the others.
            a.insert(a.end(), {{"amount", shell::sval1(e.hire)}, {"tds", shell::sval1(e.hiretds)},
                               {"depriciati", shell::sval1(e.depreciation)}, {"all_exp", shell::sval1(e.all_exp)},
                               {"net_income", net}});
            break;
        case OtList::Winnings:
            // The amount won comes from the entry's `net` box; the net worked out above is not
            // used, and no expenses or `net_income` are written.
            a.insert(a.end(), {{"tds", shell::sval1(e.tds)}, {"amount", shell::sval1(e.net)}});
            break;
    }
    t.replace(recno, a);
}

void OtherSources::storeTotal(OtList l) {
    // Works from the table on disk, so it has to follow the row's change. Winnings have a
    // calculation of their own.
    const Decimal sum = l == OtList::Winnings ? shell::ot_calcw(path(l)) : shell::ot_calc(path(l));
    Table s = Table::open(tables_.othersou);
    if (auto r = summaryRow(s, run_.year)) s.replace(*r, otList(l).totalField, sum);
}

std::optional<std::string> OtherSources::add(OtList l, const OtEntry& e) {
    // Refused before anything is written: an amount of 0 or less leaves rows and totals as they
    // were.
    if (pageAmount(l, e) <= Decimal(0)) return std::string(kEnterAmount);
    // the row, the list's total in othersou and the head totals in assessee
    dbf::storedTogether(run_.company, [&] {
        // The order matters: the total reads the new row, and the summary comes after the total it
        // builds on.
        write(l, 0, e, true);
        storeTotal(l);
        summary();
    });
    return std::nullopt;
}

std::optional<std::string> OtherSources::modify(OtList l, uint32_t recno, const OtEntry& e) {
    // Record 0 means that no item is selected. The summary is still brought up to date before the
    // refusal is returned.
    if (recno == 0) {
        summary();
        return std::string(kSelectToModify);
    }
    if (pageAmount(l, e) <= Decimal(0)) return std::string(kEnterAmount);
    dbf::storedTogether(run_.company, [&] {
        write(l, recno, e, false);
        storeTotal(l);
        summary();
    });
    return std::nullopt;
}

std::optional<std::string> OtherSources::remove(OtList l, uint32_t recno) {
    if (recno == 0) {
        summary();
        return std::string(kSelectToDelete);
    }
    dbf::storedTogether(run_.company, [&] {
        {
            Table t = Table::open(path(l));
            t.remove(recno);
        }
        storeTotal(l);
        summary();
    });
    return std::nullopt;
}

// The summary writes `othersou` and `assessee`: in the caller's group, or in one of its own.
void OtherSources::summary() {
    dbf::storedTogether(run_.company, [&] { shell::not_calc(boxes_, tables_); });
}

std::vector<std::string> OtherSources::close(int xstatus) {
    // The closing work is stored as one unit; `xstatus` is passed on unchanged, and the messages
    // that come back are for the caller to show.
    return dbf::storedTogether(run_.company, [&] { return closeOtherSources(run_, xstatus); });
}

}  // namespace tav::incomeheads
