/*
 * Collects what a statement needs from the DBF tables of the open company and turns it into
 * records, totals and messages. Company code and year come from shell::globals(), and
 * openCompanyRows finds the rows that headerValues, returnDate and checkResponsiblePerson read.
 * Challans are filtered by quarterChallans and depositedChallans; their numbers go to
 * Sources::readLinks, which must run before linksOf and deduction have anything to give. assemble
 * then puts the two header records before the body and needs the counts in BuiltStatement to be
 * final. The message functions work from that same BuiltStatement.
 */
#include "statements/ledgerread.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"
#include "shell/wpstc_dates.h"
#include "statements/parameters.h"

namespace tav::statements {

namespace kit = company::kit;
using dbf::Date;
using dbf::RecordView;
using dbf::Table;

namespace {

// A missing row and a missing column both read as false, so callers need not test whether company2
// or one of its fields exists.
bool flagOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return false;
    return t.record(*r).boolean(t.fieldIndex(field));
}
Decimal numberOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return {};
    return t.record(*r).number(field);
}

}  // namespace

// The fourth quarter takes its calendar year from fcdate, the others from fydate, because January
// to March fall in the second half of the financial year. Any number other than 2, 3 or 4 is
// treated as the first quarter.
QuarterRange quarterRange(int quarter, const std::string& year) {
    const int y1 = shell::fydate(year).year(), y2 = shell::fcdate(year).year();
    switch (quarter) {
    case 2: return {2, Date(y1, 7, 1), Date(y1, 9, 30), 4, 6};
    case 3: return {3, Date(y1, 10, 1), Date(y1, 12, 31), 7, 9};
    case 4: return {4, Date(y2, 1, 1), Date(y2, 3, 31), 10, 12};
    // The open lower bound puts a challan whose month is 0 or negative into the first quarter;
    // with a bound of 1 it would belong to no quarter at all.
    default: return {1, Date(y1, 4, 1), Date(y1, 6, 30), INT32_MIN, 3};
    }
}

// Amounts are rounded to whole rupees for display only; the totals in `s` keep their paise. A
// value wider than its column is shown in full and pushes the line out instead of being cut.
std::string totalsText(const BuiltStatement& s, const char* paidLabel) {
    return "Total No. of Deductee Records " + rightAligned(std::to_string(s.deducteeRecords), 5) + "\r\r" +
           padded(paidLabel, 43) + rightAligned(wholeRupees(s.amountPaid), 10) + "\r\r" +
           "Total Tax Deducted / Adjusted " + rightAligned(wholeRupees(s.taxDeducted), 10) + "\r\r" +
           padded("Total Number of Challan", 34) + rightAligned(std::to_string(s.challanRecords), 10) + "\r\r" +
           padded("Total Tax Deposited", 38) + rightAligned(wholeRupees(s.deposited), 10);
}

CompanyRows openCompanyRows() {
    const shell::Globals& g = shell::globals();
    CompanyRows rows;
    const std::string app = kit::appFolder();
    rows.companyTable = Table::open(paths::join({app, "company"}));
    rows.company = companyRowOf(rows.companyTable, kit::trim(g.xccode), kit::trim(g.xyear));
    const std::string path2 = paths::join({app, "company2"});
    // company2 is optional. Without it the row number stays empty, and textOf, flagOf and numberOf
    // then give blank, false and zero for its fields.
    if (Table::exists(path2)) {
        rows.company2Table = Table::open(path2);
        rows.company2 = companyRowOf(rows.company2Table, kit::trim(g.xccode), kit::trim(g.xyear));
    }
    return rows;
}

// The text is returned untrimmed; callers trim where blanks would matter.
std::string textOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return {};
    return t.record(*r).text(field);
}

// Leaves challanCount and depositTotal unset, because they are known only once the body is built;
// assemble fills them in. Columns that cannot be read become blank values here and raise no error.
BatchHeaderValues headerValues(const CompanyRows& c, Form form, int quarter, const std::string& receipt) {
    const Table& a = c.companyTable;
    const Table& b = c.company2Table;
    BatchHeaderValues v;
    v.form = form;
    v.previousReceipt = receipt;
    v.tanNo = textOf(a, c.company, "tan_no");
    v.deductorPan = kit::trim(textOf(a, c.company, "cpan_no"));
    v.assessmentYear = kit::trim(shell::globals().xyear);
    v.quarter = quarter;
    v.name = textOf(a, c.company, "cname");
    v.category = textOf(b, c.company2, "c24");
    // The columns are numbered from 1 and the arrays from 0: i = 0 reads cadd1 and c_r_add1, i = 4
    // reads cadd5 and c_r_add5.
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        v.address[size_t(i)] = textOf(a, c.company, ("cadd" + n).c_str());
        v.personAddress[size_t(i)] = textOf(a, c.company, ("c_r_add" + n).c_str());
    }
    v.stateCode = textOf(a, c.company, "cstatecode");
    v.pin = textOf(a, c.company, "cpin");
    v.email = textOf(b, c.company2, "c1");
    v.stdCode = textOf(b, c.company2, "cfax");
    v.telephone = textOf(b, c.company2, "ctele");
    v.addressChanged = flagOf(a, c.company, "caddchange");
    v.personName = textOf(a, c.company, "c_r_person");
    v.personDesignation = textOf(a, c.company, "c_r_design");
    v.personStateCode = textOf(a, c.company, "c_r_stcode");
    v.personPin = textOf(a, c.company, "c_r_pin");
    // The same company2 column that checkResponsiblePerson tests for length, so the two must stay
    // on one field.
    v.personMobile = textOf(b, c.company2, "c_r_tele");
    v.personAddressChanged = flagOf(a, c.company, "c_r_adchan");
    v.paoCode = textOf(b, c.company2, "c18");
    v.ddoCode = textOf(b, c.company2, "c19");
    v.ministry = numberOf(b, c.company2, "n1").toInt();
    v.otherMinistry = textOf(b, c.company2, "c16");
    v.personPan = kit::trim(textOf(a, c.company, "c_r_pan"));
    v.paoRegistration = textOf(b, c.company2, "c20");
    v.ddoRegistration = textOf(b, c.company2, "c21");
    // the identification number of the account office belongs to the Form 26Q alone
    if (form == Form::F26Q || form == Form::F24Q) v.accountOffice = textOf(b, c.company2, "c22");
    v.gstn = textOf(b, c.company2, "c14");
    return v;
}

Date returnDate(const CompanyRows& c) {
    return c.company ? c.companyTable.record(*c.company).date("c_r_date") : Date();
}

// `header` is a copy, so the totals written into it do not reach the caller. The records of `body`
// are moved out, and the caller must not read them afterwards. Form and TAN of the file header are
// taken from the batch header, which keeps the two records in agreement.
void assemble(BuiltStatement& s, const CompanyRows& c, BatchHeaderValues header, std::vector<Record>& body) {
    header.challanCount = s.challanRecords;
    header.depositTotal = s.deposited;
    FileHeaderValues fh;
    fh.form = header.form;
    fh.fileDate = returnDate(c);
    fh.tanNo = header.tanNo;
    s.lines.add(fileHeader(fh));
    s.lines.add(batchHeader(header));
    for (Record& r : body) s.lines.add(std::move(r));
}

Record nilChallanWithCode(const std::string& year, int64_t recordNo, int64_t deducteeCount,
                          const Date& quarterEnd, const std::string& code) {
    NilChallanValues nv;
    nv.assessmentYear = year;
    nv.recordNo = recordNo;
    nv.deducteeCount = deducteeCount;
    nv.quarterEnd = quarterEnd;
    Record cd = nilChallanDetail(nv);
    // The index is one below the field number. Both values are set after nilChallanDetail has
    // built the record, replacing whatever it put there.
    cd.fields.at(20) = clean(code);
    cd.fields.at(38) = "0.00";
    return cd;
}

// Stops at the first failure, so a missing mobile number hides a bad PIN until the next attempt.
// With no company2 row the number reads as empty and the result is NoMobile.
PersonCheck checkResponsiblePerson(const CompanyRows& rows, const ui::Ask& ask) {
    if (rtrim(textOf(rows.company2Table, rows.company2, "c_r_tele")).size() < 10) {
        ask("It is now mandatory to mention, Responsible person mobile no, Please correct it",
            ui::style::Ok + ui::style::Stop);
        return PersonCheck::NoMobile;
    }
    const std::string pin = kit::trim(textOf(rows.companyTable, rows.company, "c_r_pin"));
    // strtoll gives 0 for text that does not begin with a number, so "000000" and "ABC" are
    // refused like an empty PIN, while "110001" passes.
    if (pin.empty() || std::strtoll(pin.c_str(), nullptr, 10) == 0) {
        ask("Pin Code of The Person Responsible for Deduction of Tax not Valid,Please Check",
            ui::style::Ok + ui::style::Exclamation);
        ask("Can't Proceed", ui::style::Ok + ui::style::Exclamation);
        return PersonCheck::NoPin;
    }
    return PersonCheck::Ok;
}

// The stored month decides the quarter, not the deposit date: a challan of month 6 deposited in
// July still belongs to the first quarter. The deposit date only sets the order of the result.
std::vector<ChallanRowData> quarterChallans(const std::string& year, const QuarterRange& q,
                                            const std::function<bool(const std::string&)>& wanted) {
    std::vector<ChallanRowData> out;
    const Table t = Table::open(ledger::companyTable("dp_trans"));
    const int fYear = t.fieldIndex("year"), fSection = t.fieldIndex("section"), fMonth = t.fieldIndex("month");
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        // Only the stored side is trimmed, so `year` must come in without surrounding blanks.
        if (kit::trim(v.text(fYear)) != year) continue;
        if (!wanted(kit::trim(v.text(fSection)))) continue;
        const int64_t month = v.number(fMonth).toInt();
        if (month < q.monthFrom || month > q.monthTo) continue;
        ChallanRowData c;
        c.recno = r;
        // Trimmed on the right exactly as readLinks trims ddno; if the two differed, links would
        // no longer find their challan.
        c.dno = rtrim(v.text("dno"));
        c.dpDate = v.date("dp_date");
        ChallanValues& cv = c.values;
        cv.challan = v.text("challan");
        cv.bankCode = v.text("bankcode");
        cv.depositDate = c.dpDate;
        cv.tds = v.number("tds");
        cv.surcharge = v.number("surcharge");
        cv.cess = v.number("cess");
        cv.interest = v.number("interest");
        cv.others = v.number("others");
        cv.amount = v.number("amount");
        // fee and cheque may be absent from dp_trans and then count as zero.
        cv.fee = t.hasField("fee") ? v.number("fee") : Decimal();
        cv.cheque = t.hasField("cheque") ? v.number("cheque").toInt() : 0;
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ChallanRowData& a, const ChallanRowData& b) { return a.dpDate < b.dpDate; });
    return out;
}

DepositedChallans depositedChallans(const std::string& year, const QuarterRange& q,
                                    const std::function<bool(const std::string&)>& wanted) {
    DepositedChallans out;
    out.challans = quarterChallans(year, q, wanted);
    // Removed before the sum and before callers take positions from the list. Only an amount of
    // exactly zero is dropped.
    std::erase_if(out.challans, [](const ChallanRowData& c) { return c.values.amount.isZero(); });
    for (const ChallanRowData& c : out.challans) out.deposited += c.values.amount;
    return out;
}

// Makes one pass over dep_adj to gather the links and the deduction numbers they name, then one
// pass over each section table named to turn those numbers into record numbers. The result of
// linksOf follows the positions in `challans`, so the caller must keep that list in the same
// order.
void Sources::readLinks(const std::vector<std::string>& challans, const std::string& onlyTable) {
    std::unordered_map<std::string, size_t> index;
    // emplace keeps the first position of a repeated challan number, so its links are listed once
    // and the later duplicate gets an empty list.
    for (size_t i = 0; i < challans.size(); ++i) index.emplace(challans[i], i);
    links_ = Table::open(ledger::companyTable("dep_adj"));
    linksOf_.assign(challans.size(), {});
    const int fYear = links_.fieldIndex("year"), fDdno = links_.fieldIndex("ddno"),
              fSection = links_.fieldIndex("section"), fPdno = links_.fieldIndex("pdno");
    std::map<std::string, std::unordered_map<std::string, uint32_t>> wanted;
    for (uint32_t r : links_.rows()) {
        const RecordView v = links_.record(r);
        if (kit::trim(v.text(fYear)) != year_) continue;
        const auto it = index.find(rtrim(v.text(fDdno)));
        if (it == index.end()) continue;
        linksOf_[it->second].push_back(r);
        // Each number starts at 0, meaning not found yet. Several links to one deduction share a
        // single entry, and with `onlyTable` all numbers are looked up in that one table.
        wanted[onlyTable.empty() ? kit::upper(kit::trim(v.text(fSection))) : onlyTable].emplace(kit::trim(v.text(fPdno)), 0);
    }
    for (auto& [code, numbers] : wanted) {
        SectionTable* st = section(code);
        // The links of a code without a table stay in linksOf_, but deduction() returns nothing
        // for them.
        if (!st) continue;
        const Table& t = st->table;
        const int y = t.fieldIndex("year"), d = t.fieldIndex("dno");
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            if (kit::trim(v.text(y)) != year_) continue;
            const auto it = numbers.find(kit::trim(v.text(d)));
            // The first row with the number wins, because later ones no longer see 0. This relies
            // on DBF record numbers starting at 1.
            if (it != numbers.end() && it->second == 0) it->second = r;
        }
        // Replaces the whole map, so a second readLinks call discards the earlier numbers of each
        // table it touches.
        st->byNumber = std::move(numbers);
    }
}

// Opens a section table on first use and keeps it for the life of this object, which owns the
// returned pointer. A code without a table is remembered as null, so the disk is not asked again.
Sources::SectionTable* Sources::section(const std::string& code) {
    const std::string key = kit::upper(kit::trim(code));
    auto it = sections_.find(key);
    if (it != sections_.end()) return it->second.get();
    std::unique_ptr<SectionTable> s;
    try {
        const std::string path = ledger::sectionTablePath(key);
        if (Table::exists(path)) {
            s = std::make_unique<SectionTable>();
            s->table = Table::open(path);
        }
    } catch (const dbf::DbfError&) {
        // An error from the path or from opening counts as no table. The reset matters when open
        // throws after the entry was created, since an unopened table would otherwise be cached.
        s.reset();
    }
    SectionTable* raw = s.get();
    sections_.emplace(key, std::move(s));
    return raw;
}

// Finds only numbers that a link named in readLinks; it never scans the table itself. `dno` must
// be trimmed on both sides, as the keys are.
std::optional<uint32_t> Sources::deduction(const std::string& code, const std::string& dno) {
    SectionTable* st = section(code);
    if (!st) return std::nullopt;
    const auto it = st->byNumber.find(dno);
    if (it == st->byNumber.end() || it->second == 0) return std::nullopt;
    return it->second;
}

// The master table is read on the first call only. `code` is compared as given with trimmed keys.
std::optional<RecordView> Sources::master(const std::string& code) {
    if (!mastersRead_) readMasters();
    const auto it = masterRows_.find(code);
    if (it == masterRows_.end()) return std::nullopt;
    return masters_.record(it->second);
}

void Sources::readMasters() {
    // Set before the table is looked for, so a missing ot_mast is not searched for again on every
    // deductee.
    mastersRead_ = true;
    const std::string path = ledger::companyTable("ot_mast");
    if (!Table::exists(path)) return;
    masters_ = Table::open(path);
    const int y = masters_.fieldIndex("year"), c = masters_.fieldIndex("ocode");
    for (uint32_t r : masters_.rows()) {
        const RecordView v = masters_.record(r);
        if (kit::trim(v.text(y)) == year_) masterRows_.emplace(kit::trim(v.text(c)), r);
    }
}

std::vector<uint32_t> zeroTaxRows(const Table& t, const QuarterRange& q) {
    const int fDate = t.fieldIndex("date"), fTds = t.fieldIndex("total_tds"), fYear = t.fieldIndex("year"),
              fDno = t.fieldIndex("dno");
    // A negative index means the column does not exist; such a table yields no rows.
    if (fDate < 0 || fTds < 0 || fYear < 0 || fDno < 0) return {};
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        const Date d = v.date(fDate);
        // Both end dates belong to the quarter: for the second, 1 July and 30 September are kept.
        // Undated rows are dropped.
        if (d.isEmpty() || d < q.first || q.last < d || !v.number(fTds).isZero()) continue;
        // the order of the year + number tag
        keyed.emplace_back(padded(std::string(v.text(fYear)), 7) + rtrim(v.text(fDno)), r);
    }
    // The keys compare as text, with the year padded to 7 so that the number starts at the same
    // place in each. "10" therefore sorts before "9" unless the stored number has leading blanks.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

// Exclusive use lasts from opening to close(), after which the registers can open the table.
void writeScratch(const Table& t, const std::vector<uint32_t>& rows) {
    const std::string path = paths::join({kit::appFolder(), "no_tds"});
    t.copyStructure(path);
    Table scratch = Table::open(path, dbf::OpenMode::Exclusive);
    const dbf::FieldList& fields = t.fields();
    for (uint32_t r : rows) {
        const RecordView v = t.record(r);
        dbf::Assignments a;
        a.reserve(fields.size());
        // Values are read by position and assigned by name, which fits because the scratch table
        // has the structure of `t`.
        for (size_t i = 0; i < fields.size(); ++i) a.emplace_back(fields[i].name, v.field(int(i)));
        scratch.append(a);
    }
    if (scratch.hasField("year")) scratch.createTag({"year", "year", ""});
    scratch.close();
}

std::string rowName(const std::string& section, const RecordView& d) {
    return kit::trim(section) + " " + kit::trim(d.text("dno")) + " " + kit::trim(d.text("ocode"));
}

// decodeName applies Qt's file-name encoding, so that letters outside ASCII show as they do on
// disk.
QString pathText(const std::string& path) { return QFile::decodeName(path.c_str()); }

void list(const char* heading, const std::vector<std::string>& rows, const ui::Ask& ask) {
    if (rows.empty()) return;
    std::string text = heading;
    for (const std::string& r : rows) text += "\r=> " + r;
    ask(text, ui::style::Ok + ui::style::Exclamation);
}

// Call it after assemble, when the lines exist, and before anything is written to disk.
bool refusedAsOverwide(const BuiltStatement& s, const ui::Ask& ask) {
    const std::vector<std::string> faults = s.lines.faults();
    if (faults.empty()) return false;
    std::string text = "The statement was not written: amounts too large for the file";
    for (const std::string& f : faults) text += "\r" + f;
    ask(text, ui::style::Ok + ui::style::Stop);
    return true;
}

// Compares total_tds with the adj_amt stored in the same row and does not read the links. Tax of
// 1000 with 600 linked adds 1 to `unlinked` and 400 to `unlinkedTax`. The totals are added to and
// not reset, so a section given twice is counted twice.
void countUnlinked(BuiltStatement& s, Sources& src, const std::vector<std::string>& sections, const std::string& year,
                   const QuarterRange& q) {
    for (const std::string& section : sections) {
        Sources::SectionTable* st = src.section(section);
        if (!st) continue;
        const Table& t = st->table;
        const int fDate = t.fieldIndex("date"), fTds = t.fieldIndex("total_tds"), fYear = t.fieldIndex("year"),
                  fLinked = t.fieldIndex("adj_amt");
        if (fDate < 0 || fTds < 0 || fYear < 0 || fLinked < 0) continue;
        for (uint32_t r : t.rows()) {
            const RecordView v = t.record(r);
            const Date d = v.date(fDate);
            if (kit::trim(v.text(fYear)) != year || d.isEmpty() || d < q.first || q.last < d) continue;
            const Decimal open = v.number(fTds) - v.number(fLinked);
            // Rows linked in full or beyond their tax are skipped; a negative difference would
            // otherwise reduce the total of the others.
            if (open <= Decimal()) continue;
            ++s.unlinked;
            s.unlinkedTax += open;
        }
    }
}

void listLeftRows(const BuiltStatement& s, const ui::Ask& ask) {
    const std::string noMaster = "These deductions have no deductee in the master of " +
                                 kit::trim(shell::globals().xyear) + " and were written with the payee's name and no PAN:";
    list(noMaster.c_str(), s.withoutMaster, ask);
    list("These deductions without tax were left out of the statement: their remark \"A\" needs the "
         "deductee's certificate number, which the master does not hold. Record the certificate and write "
         "the statement again:",
         s.withoutCertificate, ask);
    if (s.unlinked > 0)
        ask((s.unlinked == 1 ? std::string("1 deduction") : std::to_string(s.unlinked) + " deductions") +
                " of this quarter with tax " + amount(s.unlinkedTax) +
                " not linked to a challan " + (s.unlinked == 1 ? "is" : "are") +
                " not in the statement. Link the tax to its challan through Adjustment and write the statement "
                "again.",
            ui::style::Ok + ui::style::Exclamation);
}

// The order is fixed: totals, rows left out, then the two notes. Both notes appear when nothing
// was deducted but something was deposited. The comparison uses exact amounts while the difference
// is shown rounded.
void sayTotals(const BuiltStatement& s, const ui::Ask& ask, const char* paidLabel, const std::string& more) {
    const int info = ui::style::Ok + ui::style::Information;
    ask(totalsText(s, paidLabel) + more, info);
    listLeftRows(s, ask);
    if (s.taxDeducted.isZero()) ask("Please note you are preparing \"NIL\" Tax Deducted Return", info);
    if (s.deposited > s.taxDeducted)
        ask("Please note Tax Deposited is more than Tax Deducted " +
                rightAligned(wholeRupees(s.deposited - s.taxDeducted), 10),
            info);
}

// The size test also keeps the subtraction from wrapping round, since both sides are unsigned.
std::string rightAligned(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string wholeRupees(Decimal d) { return std::to_string(d.rounded(0).toInt()); }

// "ABCD12345E" gives "D12345E"; seven characters or fewer are returned whole.
std::string tan7(const std::string& tanNo) {
    const std::string letters = tanLetters(tanNo);
    return letters.size() > 7 ? letters.substr(letters.size() - 7) : letters;
}

// The company code becomes a folder name, so it is checked first and a refused one throws
// DbfError. Quarter 2 with TAN "ABCD12345E" gives the file name "2D12345E.txt".
std::string statementPath(const char* form, int quarter, const std::string& tanNo) {
    const std::string code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    return paths::join({kit::below({code, "RETURN", form}), std::to_string(quarter) + tan7(tanNo) + ".txt"});
}

}  // namespace tav::statements
