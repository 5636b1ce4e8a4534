/*
 * Turns the payments of table 195 into challan and deductee records, writes them as a statement
 * and starts its validation. writeForm27Q first updates stored under-sections in the masters,
 * because buildForm27Q reads those masters afterwards. The assessment year decides which fields a
 * deductee record holds, through the layout test and the small rule tables. During the build,
 * problem payees are gathered in lists rather than stopping it; the writer then refuses to write
 * when a needed country is lacking.
 */
#include "statements/form27q.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/calendar.h"
#include "shell/globals.h"
#include "statements/fvu.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;
using dbf::RecordView;
using dbf::Table;

// The years of the current statement layout carry the section code, the certificate
// and the non-resident fields 33 to 38 (and leave field 28 empty).
bool nonResidentFields(std::string_view year) { return currentLayout(year); }
// Whether the record carries the contact details abroad of a deductee without PAN.
constexpr calendar::Rule<bool> kContactDetails[] = {{2010, false, "before Rule 37BC"},
                                                    {2017, true, "s. 206AA(7), Rule 37BC"}};
// Whether field 49 is "N" and 194LC is split into LC1 to LC3.
constexpr calendar::Rule<bool> kSplit194LC[] = {{2010, false, "s. 194LC"},
                                                {2024, true, "s. 194LC(2)(i) to (ic), Finance Act 2023"}};

// A year for which ruleFor finds no row counts as false. The parameter takes tables of exactly two
// rows, so a rule with a third row needs this signature changed as well.
bool holds(const calendar::Rule<bool> (&rows)[2], std::string_view year) {
    const calendar::Rule<bool>* r = calendar::ruleFor(rows, year);
    return r && r->value;
}

// Codes of the natures of remittance by their position in the shipped list.
constexpr std::string_view kNatureCodes[] = {"16", "21", "27", "28", "31", "49", "52", "99"};
// Positions count from 1: position 3 gives "27". A position of 0, as in a payee without master, or
// one past the end gives "99", the same code as the last entry.
std::string natureCode(int position) {
    if (position < 1 || position > int(std::size(kNatureCodes))) return "99";
    return std::string(kNatureCodes[position - 1]);
}

// The numbers are those stored in tds_r_at of the master, so they must not be renumbered. A stored
// value outside 1 to 4 matches none of them.
enum RateBasis { Full = 1, Low = 2, NoTds = 3, Treaty = 4 };

// The values of a record from a payment row and its master.
NonResidentValues valuesOf(const RecordView& d, const std::optional<RecordView>& m, const std::string& year) {
    // Record numbers and the deposited amount are left for the caller. Without a master the name
    // comes from the payment and the other master values keep their defaults: full rate, country 0
    // and an empty PAN.
    NonResidentValues v;
    v.assessmentYear = year;
    v.tax = d.number("tax");
    v.surcharge = d.number("sur");
    v.cess = d.number("cess");
    v.totalTds = d.number("total_tds");
    v.amount = d.number("amount");
    v.date = d.date("date");
    v.totalRate = d.number("total_rat");
    v.narration = d.text("narr");
    if (m) {
        auto text = [&](const char* f) { return m->text(f); };
        auto number = [&](const char* f) { return m->number(f).toInt(); };
        v.status = int(number("status"));
        v.pan = text("panno");
        v.name = text("name");
        v.rateChoice = int(number("tds_r_at"));
        v.certificate = text("cert_no");
        v.underSection = text("ussec");
        v.nature = int(number("nature"));
        v.country = number("country");
        v.email = text("email");
        v.contact = text("contact");
        v.address = text("address");
        v.taxId = text("taxid");
    } else {
        v.name = d.text("oname");
    }
    return v;
}

}  // namespace

bool carriesNonResidentFields(const std::string& assessmentYear) {
    return nonResidentFields(kit::trim(assessmentYear));
}

// Builds the record from a list of empty texts, so a field that is not set below goes out empty.
// It has no effect outside the returned record.
Record nonResidentDeducteeDetail(const NonResidentValues& v) {
    const std::string year = kit::trim(v.assessmentYear);
    const bool y14 = nonResidentFields(year);
    const std::string pan = text(v.pan);
    // Needed for field 30, where a placeholder PAN wins over the rate choice: with tds_r_at 2 the
    // field becomes "C", not "A".
    const bool placeholder = isPanPlaceholder(pan);

    Record r;
    r.fields.assign(size_t(kDdFields), std::string());
    // Fields are numbered from 1 as in the layout, hence the minus one. A number beyond the record
    // makes at() throw instead of writing outside it.
    auto set = [&](int no, std::string value) { r.fields.at(size_t(no - 1)) = clean(value); };
    // An amount that is too wide is still put in the field, and its number is noted in the record.
    // The refusal is left to the writer, before the file is written.
    auto money = [&](int no, Decimal a) {
        if (!amountFits(a)) r.overwideAmounts.push_back(no);
        set(no, amount(a));
    };
    set(2, "DD");
    set(3, "1");
    set(4, count(v.challanRecordNo));
    set(5, count(v.recordNo));
    set(6, "O");
    set(8, count(v.status));
    set(10, pan);
    set(13, deducteeName(v.name));
    money(14, v.tax);
    money(15, v.surcharge);
    money(16, v.cess);
    money(17, v.totalTds);
    money(19, v.deposited);
    money(22, v.amount);
    set(23, date(v.date));
    set(24, date(v.date));
    set(26, rate(v.totalRate));
    // Field 28 is filled just in the years that lack fields 33 to 38.
    if (!y14) set(28, "N");
    set(30, placeholder                    ? "C"
            : v.rateChoice == RateBasis::Low   ? "A"
            : v.rateChoice == RateBasis::NoTds ? "B"
                                               : "");
    if (y14) {
        // An under-section longer than three characters is cut to its last three, so "LC1" stays
        // as it is. Below, field 35 stays empty for the low rate and for no deduction, which field
        // 30 has already told apart, and field 37 takes at most 12 characters of the narration.
        const std::string us = text(v.underSection);
        set(33, us.size() > 3 ? us.substr(us.size() - 3) : us);
        set(34, textRight(v.certificate));
        set(35, v.rateChoice == RateBasis::Full ? "A" : v.rateChoice == RateBasis::Treaty ? "B" : "");
        set(36, natureCode(v.nature));
        set(37, text(std::string_view(v.narration).substr(0, 12)));
        set(38, count(v.country));
    }
    // All three conditions must hold: a year under the rule, exactly this placeholder and not
    // another one, and a rate strictly below 20. At 19.5 the contact fields are filled, at 20 they
    // stay empty.
    if (holds(kContactDetails, year) && pan == "PANNOTAVBL" && v.totalRate < Decimal(20)) {
        set(39, text(v.email));
        set(40, text(v.contact));
        set(41, text(v.address));
        set(42, text(v.taxId));
    }
    if (holds(kSplit194LC, year)) set(49, "N");
    return r;
}

// Can run before each statement: a changed row holds "LC1" and no longer matches, so a second run
// returns 0. A missing table, or one without either field, also gives 0.
int rewriteUnderSections() {
    const std::string path = ledger::companyTable("ot_mast");
    if (!Table::exists(path)) return 0;
    Table t = Table::open(path);
    const int fYear = t.fieldIndex("year"), fUs = t.fieldIndex("ussec");
    if (fYear < 0 || fUs < 0) return 0;
    std::vector<uint32_t> rows;
    // The matching rows are gathered first, so no row is replaced while the table is being walked.
    // The year tested is the one in the master row, not the year that is open.
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (holds(kSplit194LC, kit::trim(v.text(fYear))) && kit::trim(v.text(fUs)) == "194LC")
            rows.push_back(r);
    }
    dbf::WriteGroup group(dbf::tableFolder(path));   // every master rewritten, or none
    for (uint32_t r : rows) t.replace(r, "ussec", dbf::Value("LC1"));
    // The replaces lie between the start of the group and its commit, and the table is closed
    // before the commit. An exception on the way skips the commit.
    t.close();
    group.commit();
    return int(rows.size());
}

// A payee without a usable country does not stop the build; the record is made and the name kept
// in s.withoutCountry, so a caller must look at that list before writing.
Statement27Q buildForm27Q(int quarter, const std::string& receipt, const std::vector<int64_t>& countryCodes) {
    const shell::Globals& g = shell::globals();
    const std::string year = kit::trim(g.xyear);
    const bool needsCountry = carriesNonResidentFields(year);
    const std::set<int64_t> countries(countryCodes.begin(), countryCodes.end());
    const QuarterRange q = quarterRange(quarter, year);
    const CompanyRows company = openCompanyRows();
    BatchHeaderValues header = headerValues(company, Form::F27Q, quarter, receipt);

    Statement27Q s;
    s.tanNo = header.tanNo;
    s.deductorWithoutPan = header.deductorPan.empty();

    DepositedChallans deposits =
        depositedChallans(year, q, [](const std::string& section) { return section == "195"; });
    std::vector<ChallanRowData>& challans = deposits.challans;
    s.deposited += deposits.deposited;

    // one record of a payment; its deductee is checked for a country the list holds, or,
    // while no list is shipped, for a code number typed into its master
    std::set<std::string> toldCountry;
    // With a list of 5 and 8, code 7 is unknown; with an empty list 7 is accepted and 0 is not.
    auto countryKnown = [&](int64_t code) { return countries.empty() ? code > 0 : countries.count(code) > 0; };
    // Makes the record and moves the statement's counts and totals, so it must be called once for
    // a record that goes into the body. It returns the values too, because linked payments add
    // them to the challan's sums.
    auto record = [&](Sources& src, const RecordView& d, int64_t cd, int64_t no, Decimal deposited) {
        const std::string code = kit::trim(d.text("ocode"));
        const std::optional<RecordView> m = src.master(code);
        NonResidentValues v = valuesOf(d, m, year);
        v.challanRecordNo = cd;
        v.recordNo = no;
        v.deposited = deposited;
        // In years that need a country, a payee without master is listed here and not in
        // withoutMaster, which therefore fills only in the other years.
        if (needsCountry && (!m || !countryKnown(v.country))) {
            const std::string who = code + " " + kit::trim(v.name);
            // A payee with several payments is named once; code and name together make the key.
            if (toldCountry.insert(who).second) s.withoutCountry.push_back(who);
        } else if (!m) {
            s.withoutMaster.push_back(rowName("195", d));
        }
        ++s.deducteeRecords;
        s.amountPaid += v.amount;
        s.taxDeducted += v.totalTds;
        return std::make_pair(nonResidentDeducteeDetail(v), v);
    };

    std::vector<Record> body;
    Sources src(year);
    if (s.deposited > Decimal()) {
        std::vector<std::string> numbers;
        for (const ChallanRowData& c : challans) numbers.push_back(c.dno);
        // The order of the numbers must stay that of `challans`, as linksOf is asked by index.
        src.readLinks(numbers, "195");
        for (size_t i = 0; i < challans.size(); ++i) {
            ChallanValues cv = challans[i].values;
            cv.form = Form::F27Q;
            cv.assessmentYear = year;
            cv.deductorWithoutPan = s.deductorWithoutPan;
            cv.recordNo = int64_t(i) + 1;
            cv.lastSectionCode = "195";
            std::vector<Record> dds;
            for (uint32_t l : src.linksOf(i)) {
                const RecordView link = src.links().record(l);
                const std::optional<uint32_t> found = src.deduction("195", kit::trim(link.text("pdno")));
                // Skipped before a number is taken, so the records under a challan stay numbered
                // without gaps.
                if (!found) continue;
                const RecordView d = src.section("195")->table.record(*found);
                // The deposited amount is the link's share, not an amount read from the payment
                // row.
                auto [rec, v] = record(src, d, cv.recordNo, int64_t(dds.size()) + 1, link.number("adj_amt"));
                dds.push_back(std::move(rec));
                cv.linkedDeposited += v.deposited;
                cv.linkedTax += v.tax;
                cv.linkedSurcharge += v.surcharge;
                cv.linkedCess += v.cess;
                cv.linkedTotal += v.totalTds;
            }
            // Payments without tax follow the linked ones under the last challan and continue
            // their numbering. They carry a deposited amount of zero and add nothing to the
            // challan's linked sums.
            if (i + 1 == challans.size()) {
                if (Sources::SectionTable* st = src.section("195")) {
                    const std::vector<uint32_t> rows = zeroTaxRows(st->table, q);
                    writeScratch(st->table, rows);
                    for (uint32_t r : rows) {
                        const RecordView d = st->table.record(r);
                        // The master is looked up ahead of `record`, because a payment left out
                        // here must not reach the counts and totals that the lambda moves.
                        const std::optional<RecordView> m = src.master(kit::trim(d.text("ocode")));
                        // a low-rate remark goes with the certificate that allows the rate
                        if (m && m->number("tds_r_at").toInt() == RateBasis::Low &&
                            !isPanPlaceholder(m->text("panno")) && text(m->text("cert_no")).empty()) {
                            // Named for the user but given no record: the rate is low, the PAN is
                            // a real one and the certificate number is empty.
                            s.withoutCertificate.push_back(rowName("195", d));
                            continue;
                        }
                        dds.push_back(record(src, d, cv.recordNo, int64_t(dds.size()) + 1, Decimal()).first);
                    }
                }
            }
            // Taken after the payments without tax were added, so the count covers them too. The
            // challan record is therefore built late, though it goes in front.
            cv.deducteeCount = int64_t(dds.size());
            body.push_back(challanDetail(cv));
            for (Record& r : dds) body.push_back(std::move(r));
        }
        s.challanRecords = int64_t(challans.size());
    } else {
        // one nil challan and no deductee records
        s.nil = true;
        // The section code stays empty in the current layout and is "195" in the earlier one.
        body.push_back(nilChallanWithCode(year, 1, 0, q.last, currentLayout(year) ? "" : "195"));
        s.challanRecords = 1;
    }

    countUnlinked(s, src, {"195"}, year, q);
    assemble(s, company, header, body);
    return s;
}

Form27QOutcome writeForm27Q(int quarter, const std::string& receipt, const ui::Ask& ask) {
    const int info = ui::style::Ok + ui::style::Information;
    Statement27Q s;
    std::string path;
    try {
        // Must come before the build, whose records take field 33 from these masters. It also
        // precedes the person check, so the masters may have changed even when the run ends with
        // NoMobile or NoPin.
        rewriteUnderSections();
        switch (checkResponsiblePerson(openCompanyRows(), ask)) {
        case PersonCheck::NoMobile: return Form27QOutcome::NoMobile;
        case PersonCheck::NoPin: return Form27QOutcome::NoPin;
        case PersonCheck::Ok: break;
        }
        // An empty list is passed on as it is and loosens the country check to any positive code.
        std::vector<int64_t> codes;
        for (const masters::CountryEntry& c : masters::countryList(kit::appFolder())) codes.push_back(c.code);
        s = buildForm27Q(quarter, receipt, codes);
        path = statementPath("27", quarter, s.tanNo);
    } catch (const dbf::DbfError& e) {
        ask(ui::toCp1252(QString::fromUtf8(e.what())), ui::style::Ok + ui::style::Stop);
        return Form27QOutcome::NotWritten;
    }
    // Stops before the write, so a file already at `path` is left alone.
    if (!s.withoutCountry.empty()) {
        std::string text =
            "The statement was not written: the records of these deductees need a country code, which their "
            "masters do not give (or the shipped country list, data/lists/country.csv, lacks). Type the country's "
            "code number, or choose the country, in the deductee's master and write the statement again:";
        for (const std::string& w : s.withoutCountry) text += "\r=> " + w;
        ask(text, ui::style::Ok + ui::style::Exclamation);
        return Form27QOutcome::NoCountry;
    }
    if (refusedAsOverwide(s, ask)) return Form27QOutcome::NotWritten;
    if (!s.lines.writeTo(path).empty()) {
        // an old statement of the quarter must never reach the utility in its place
        ask("Not Able To Create Computer Media File", ui::style::Ok + ui::style::Exclamation);
        return Form27QOutcome::NotWritten;
    }
    const std::string shown = ui::toCp1252(pathText(path));
    ui::askTitled(ask, "E Return Created in Folder \r" + shown, info, "Tavrolenix  - Return file is  " + shown);
    const std::string& year = shell::globals().xyear;
    sayTotals(s, ask);
    // Here the status path is passed for a NIL statement as well. The outcome of the launch does
    // not alter the result, since the statement is already written.
    launchValidation(path, dayChallanStatusPath(s.tanNo), ask, year);
    return Form27QOutcome::Written;
}

}  // namespace tav::statements
