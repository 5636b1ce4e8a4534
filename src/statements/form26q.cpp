#include "statements/form26q.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "company/tablekit.h"
#include "ledger/deposit.h"
#include "ledger/ledger.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/strings/strings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "statements/fvu.h"
#include "statements/parameters.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;
using dbf::Date;
using dbf::RecordView;
using dbf::Table;
using dbf::Value;

using strings::padded;
using strings::rtrimmed;

struct CompanyRows {
    std::optional<uint32_t> company, company2;
    Table companyTable, company2Table;
};

CompanyRows openCompanyRows() {
    const shell::Globals& g = shell::globals();
    CompanyRows rows;
    const std::string app = kit::appFolder();
    rows.companyTable = Table::open(paths::join({app, "company"}));
    rows.company = companyRowOf(rows.companyTable, kit::trim(g.xccode), kit::trim(g.xyear));
    const std::string path2 = paths::join({app, "company2"});
    if (Table::exists(path2)) {
        rows.company2Table = Table::open(path2);
        rows.company2 = companyRowOf(rows.company2Table, kit::trim(g.xccode), kit::trim(g.xyear));
    }
    return rows;
}

std::string textOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return {};
    return t.record(*r).text(field);
}
bool flagOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return false;
    return t.record(*r).boolean(t.fieldIndex(field));
}
Decimal numberOf(const Table& t, std::optional<uint32_t> r, const char* field) {
    if (!r || !t.hasField(field)) return {};
    return t.record(*r).number(field);
}

BatchHeaderValues headerValues(const CompanyRows& c, int quarter, const std::string& receipt) {
    const Table& a = c.companyTable;
    const Table& b = c.company2Table;
    BatchHeaderValues v;
    v.form = Form::F26Q;
    v.previousReceipt = receipt;
    v.tanNo = textOf(a, c.company, "tan_no");
    v.deductorPan = kit::trim(textOf(a, c.company, "cpan_no"));
    v.assessmentYear = kit::trim(shell::globals().xyear);
    v.quarter = quarter;
    v.name = textOf(a, c.company, "cname");
    v.category = textOf(b, c.company2, "c24");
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
    v.personMobile = textOf(b, c.company2, "c_r_tele");
    v.personAddressChanged = flagOf(a, c.company, "c_r_adchan");
    v.paoCode = textOf(b, c.company2, "c18");
    v.ddoCode = textOf(b, c.company2, "c19");
    v.ministry = numberOf(b, c.company2, "n1").toInt();
    v.otherMinistry = textOf(b, c.company2, "c16");
    v.personPan = kit::trim(textOf(a, c.company, "c_r_pan"));
    v.paoRegistration = textOf(b, c.company2, "c20");
    v.ddoRegistration = textOf(b, c.company2, "c21");
    v.accountOffice = textOf(b, c.company2, "c22");
    v.gstn = textOf(b, c.company2, "c14");
    return v;
}

struct ChallanRowData {
    uint32_t recno = 0;
    std::string dno;
    Date dpDate;
    ChallanValues values;
};

// The challans of the quarter other than salary and section 195, by deposit date
// (equal dates in stored order).
std::vector<ChallanRowData> quarterChallans(const std::string& year, const QuarterRange& q) {
    std::vector<ChallanRowData> out;
    const Table t = Table::open(ledger::companyTable("dp_trans"));
    const int fYear = t.fieldIndex("year"), fSection = t.fieldIndex("section"), fMonth = t.fieldIndex("month");
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        if (kit::trim(v.text(fYear)) != year) continue;
        const std::string section = kit::trim(v.text(fSection));
        if (section == "192" || section == "195") continue;
        const int64_t month = v.number(fMonth).toInt();
        if (month < q.monthFrom || month > q.monthTo) continue;
        ChallanRowData c;
        c.recno = r;
        c.dno = rtrimmed(v.text("dno"));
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
        cv.fee = t.hasField("fee") ? v.number("fee") : Decimal();
        cv.cheque = t.hasField("cheque") ? v.number("cheque").toInt() : 0;
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ChallanRowData& a, const ChallanRowData& b) { return a.dpDate < b.dpDate; });
    return out;
}

// Everything the statement looks up, each table read in one pass over its rows: a
// pass costs less than building the index tags a seek would need on a table not yet
// cached, and it finds the same rows (the first of equal keys in stored order).
class Sources {
public:
    explicit Sources(std::string year) : year_(std::move(year)) {}

    // The links of the year of these challans, each challan's in the order they
    // were made, and the deductions they name.
    void readLinks(const std::vector<std::string>& challans) {
        std::unordered_map<std::string, size_t> index;
        for (size_t i = 0; i < challans.size(); ++i) index.emplace(challans[i], i);
        links_ = Table::open(ledger::companyTable("dep_adj"));
        linksOf_.assign(challans.size(), {});
        const int fYear = links_.fieldIndex("year"), fDdno = links_.fieldIndex("ddno"),
                  fSection = links_.fieldIndex("section"), fPdno = links_.fieldIndex("pdno");
        std::map<std::string, std::unordered_map<std::string, uint32_t>> wanted;
        for (uint32_t r : links_.rows()) {
            const RecordView v = links_.record(r);
            if (kit::trim(v.text(fYear)) != year_) continue;
            const auto it = index.find(rtrimmed(v.text(fDdno)));
            if (it == index.end()) continue;
            linksOf_[it->second].push_back(r);
            wanted[kit::upper(kit::trim(v.text(fSection)))].emplace(kit::trim(v.text(fPdno)), 0);
        }
        for (auto& [section, numbers] : wanted) {
            SectionTable* st = this->section(section);
            if (!st) continue;
            const Table& t = st->table;
            const int y = t.fieldIndex("year"), d = t.fieldIndex("dno");
            for (uint32_t r : t.rows()) {
                const RecordView v = t.record(r);
                if (kit::trim(v.text(y)) != year_) continue;
                const auto it = numbers.find(kit::trim(v.text(d)));
                if (it != numbers.end() && it->second == 0) it->second = r;
            }
            st->byNumber = std::move(numbers);
        }
    }
    const std::vector<uint32_t>& linksOf(size_t challan) const { return linksOf_[challan]; }
    const Table& links() const { return links_; }

    struct SectionTable {
        Table table;
        std::unordered_map<std::string, uint32_t> byNumber;   // 0: not found
    };
    // The section table of a code; nothing for a code that names no table.
    SectionTable* section(const std::string& code) {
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
            s.reset();
        }
        SectionTable* raw = s.get();
        sections_.emplace(key, std::move(s));
        return raw;
    }
    // The live deduction of the year with this number in a section table.
    std::optional<uint32_t> deduction(const std::string& code, const std::string& dno) {
        SectionTable* st = section(code);
        if (!st) return std::nullopt;
        const auto it = st->byNumber.find(dno);
        if (it == st->byNumber.end() || it->second == 0) return std::nullopt;
        return it->second;
    }

    // The deductee of a code in the year: the first row.
    std::optional<RecordView> master(const std::string& code) {
        if (!mastersRead_) readMasters();
        const auto it = masterRows_.find(code);
        if (it == masterRows_.end()) return std::nullopt;
        return masters_.record(it->second);
    }

private:
    void readMasters() {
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

    std::string year_;
    Table links_, masters_;
    std::vector<std::vector<uint32_t>> linksOf_;
    bool mastersRead_ = false;
    std::unordered_map<std::string, uint32_t> masterRows_;
    std::map<std::string, std::unique_ptr<SectionTable>> sections_;
};

// The values of a deductee record from a deduction row and its master.
DeducteeValues deducteeValues(Sources& src, const std::string& section, const RecordView& d,
                              Statement26Q& s) {
    const shell::Globals& g = shell::globals();
    DeducteeValues v;
    v.assessmentYear = kit::trim(g.xyear);
    v.sectionTable = section;
    v.deducteeCode = d.text("ocode");
    v.tax = d.number("tax");
    v.surcharge = d.number("sur");
    v.cess = d.number("cess");
    v.totalTds = d.number("total_tds");
    v.amount = d.number("amount");
    v.date = d.date("date");
    v.totalRate = d.number("total_rat");
    v.deposited = d.number("adj_amt");
    v.yearEnd = g.xl_date;
    if (const std::optional<RecordView> m = src.master(kit::trim(v.deducteeCode))) {
        v.status = int(m->number("status").toInt());
        v.pan = m->text("panno");
        v.name = m->text("name");
        v.rateChoice = int(m->number("tds_r_at").toInt());
        v.certificate = m->text("cert_no");
    } else {
        // written as the deduction names the payee, and told after the run
        v.name = d.text("oname");
        s.withoutMaster.push_back(kit::trim(section) + " " + kit::trim(d.text("dno")) + " " +
                                  kit::trim(v.deducteeCode));
    }
    return v;
}

// The rows of a section table without tax dated in the quarter, whatever their year,
// in year and number order.
std::vector<uint32_t> zeroTaxRows(const Table& t, const QuarterRange& q) {
    const int fDate = t.fieldIndex("date"), fTds = t.fieldIndex("total_tds"), fYear = t.fieldIndex("year"),
              fDno = t.fieldIndex("dno");
    if (fDate < 0 || fTds < 0 || fYear < 0 || fDno < 0) return {};
    std::vector<std::pair<std::string, uint32_t>> keyed;
    for (uint32_t r : t.rows()) {
        const RecordView v = t.record(r);
        const Date d = v.date(fDate);
        if (d.isEmpty() || d < q.first || q.last < d || !v.number(fTds).isZero()) continue;
        // the order of the year + number tag
        keyed.emplace_back(padded(std::string(v.text(fYear)), 7) + rtrimmed(v.text(fDno)), r);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.second);
    return out;
}

// The scratch copy of the zero-tax rows of one section table, which the registers
// share by name; made anew for each table.
void writeScratch(const Table& t, const std::vector<uint32_t>& rows) {
    const std::string path = paths::join({kit::appFolder(), "no_tds"});
    t.copyStructure(path);
    Table scratch = Table::open(path, dbf::OpenMode::Exclusive);
    const dbf::FieldList& fields = t.fields();
    for (uint32_t r : rows) {
        const RecordView v = t.record(r);
        dbf::Assignments a;
        a.reserve(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) a.emplace_back(fields[i].name, v.field(int(i)));
        scratch.append(a);
    }
    if (scratch.hasField("year")) scratch.createTag({"year", "year", ""});
    scratch.close();
}

// The zero-tax records of a section table for the quarter.
std::vector<Record> zeroTaxRecords(Sources& src, const std::string& section, const QuarterRange& q,
                                   int64_t challanNo, int64_t firstNo, bool nil, Statement26Q& s) {
    std::vector<Record> out;
    Sources::SectionTable* st = src.section(section);
    if (!st) return out;
    const std::vector<uint32_t> rows = zeroTaxRows(st->table, q);
    writeScratch(st->table, rows);
    int64_t no = firstNo;
    for (uint32_t r : rows) {
        const RecordView d = st->table.record(r);
        DeducteeValues v = deducteeValues(src, section, d, s);
        v.challanRecordNo = challanNo;
        v.recordNo = no;
        ZeroTaxRecord rec = zeroTaxDetail(v, nil);
        if (rec.withoutCertificate)
            s.withoutCertificate.push_back(kit::trim(section) + " " + kit::trim(d.text("dno")) + " " +
                                           kit::trim(v.deducteeCode));
        if (!rec.record) continue;
        out.push_back(std::move(*rec.record));
        ++no;
        ++s.deducteeRecords;
        s.amountPaid += v.amount;
        s.taxDeducted += v.totalTds;
    }
    return out;
}

void say(const QString& text, int icon, const QString& title = {}) {
    ui::messagebox(text, ui::style::Ok + icon, 0, title);
}
// The program's own texts (no table text in them).
void say(const std::string& text, int icon) { say(QString::fromLatin1(text.c_str()), icon); }
void say(const char* text, int icon) { say(QString::fromLatin1(text), icon); }
void failed(const std::exception& e) { say(QString::fromUtf8(e.what()), ui::style::Stop); }
QString pathText(const std::string& path) { return QFile::decodeName(path.c_str()); }

// One message listing rows of the ledger, each "=> <section> <document> <code>".
void list(const char* heading, const std::vector<std::string>& rows) {
    if (rows.empty()) return;
    QString text = QString::fromLatin1(heading);
    for (const std::string& r : rows) text += "\r=> " + ui::fromCp1252(r);
    say(text, ui::style::Exclamation);
}

std::string rightAligned(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string leftPadded(const std::string& s, size_t width) { return padded(s, width); }
std::string wholeRupees(Decimal d) { return std::to_string(d.rounded(0).toInt()); }

std::string tan7(const std::string& tanNo) {
    const std::string letters = tanLetters(tanNo);
    return letters.size() > 7 ? letters.substr(letters.size() - 7) : letters;
}

}  // namespace

QuarterRange quarterRange(int quarter, const std::string& year) {
    const int y1 = shell::fydate(year).year(), y2 = shell::fcdate(year).year();
    switch (quarter) {
    case 2: return {2, Date(y1, 7, 1), Date(y1, 9, 30), 4, 6};
    case 3: return {3, Date(y1, 10, 1), Date(y1, 12, 31), 7, 9};
    case 4: return {4, Date(y2, 1, 1), Date(y2, 3, 31), 10, 12};
    default: return {1, Date(y1, 4, 1), Date(y1, 6, 30), INT32_MIN, 3};
    }
}

Statement26Q buildForm26Q(int quarter, const std::string& receipt) {
    const shell::Globals& g = shell::globals();
    const std::string year = kit::trim(g.xyear);
    const QuarterRange q = quarterRange(quarter, year);
    const CompanyRows company = openCompanyRows();
    BatchHeaderValues header = headerValues(company, quarter, receipt);

    Statement26Q s;
    s.tanNo = header.tanNo;
    s.deductorWithoutPan = header.deductorPan.empty();

    Sources src(year);
    std::vector<ChallanRowData> challans = quarterChallans(year, q);
    for (const ChallanRowData& c : challans) s.deposited += c.values.amount;
    challans.erase(std::remove_if(challans.begin(), challans.end(),
                                  [](const ChallanRowData& c) { return c.values.amount.isZero(); }),
                   challans.end());

    std::vector<Record> body;
    if (s.deposited > Decimal()) {
        std::vector<std::string> numbers;
        for (const ChallanRowData& c : challans) numbers.push_back(c.dno);
        src.readLinks(numbers);
        int64_t cdNo = 0;
        for (size_t i = 0; i < challans.size(); ++i) {
            ChallanValues cv = challans[i].values;
            cv.form = Form::F26Q;
            cv.assessmentYear = year;
            cv.deductorWithoutPan = s.deductorWithoutPan;
            cv.recordNo = ++cdNo;
            std::vector<Record> dds;
            const dbf::Table& links = src.links();
            for (uint32_t l : src.linksOf(i)) {
                const RecordView link = links.record(l);
                const std::string section = kit::trim(link.text("section"));
                const std::optional<uint32_t> found = src.deduction(section, kit::trim(link.text("pdno")));
                if (!found) continue;
                const RecordView d = src.section(section)->table.record(*found);
                DeducteeValues v = deducteeValues(src, section, d, s);
                v.challanRecordNo = cv.recordNo;
                v.recordNo = int64_t(dds.size()) + 1;
                v.deposited = link.number("adj_amt");
                dds.push_back(deducteeDetail(v));
                ++s.deducteeRecords;
                s.amountPaid += v.amount;
                s.taxDeducted += v.totalTds;
                cv.linkedDeposited += v.deposited;
                cv.linkedTax += v.tax;
                cv.linkedSurcharge += v.surcharge;
                cv.linkedCess += v.cess;
                cv.linkedTotal += v.totalTds;
                cv.lastSectionCode = sectionCode(section, year, v.totalRate, v.rateChoice);
            }
            if (i + 1 == challans.size()) {
                for (const char* section : {"194C", "194A", "194I", "194J", "193"}) {
                    std::vector<Record> zero =
                        zeroTaxRecords(src, section, q, cv.recordNo, int64_t(dds.size()) + 1, false, s);
                    for (Record& r : zero) dds.push_back(std::move(r));
                }
            }
            cv.deducteeCount = int64_t(dds.size());
            body.push_back(challanDetail(cv));
            for (Record& r : dds) body.push_back(std::move(r));
        }
        s.challanRecords = cdNo;
    } else {
        s.nil = true;
        s.deposited = Decimal();
        int64_t cdNo = 0;
        for (const char* section : {"194C", "194A", "193", "194I"}) {
            std::vector<Record> zero = zeroTaxRecords(src, section, q, cdNo + 1, 1, true, s);
            if (zero.empty()) continue;
            NilChallanValues nv;
            nv.assessmentYear = year;
            nv.recordNo = ++cdNo;
            nv.deducteeCount = int64_t(zero.size());
            nv.quarterEnd = q.last;
            nv.sectionTable = section;
            body.push_back(nilChallanDetail(nv));
            for (Record& r : zero) body.push_back(std::move(r));
        }
        s.challanRecords = cdNo;
    }

    header.challanCount = s.challanRecords;
    header.depositTotal = s.deposited;
    FileHeaderValues fh;
    fh.form = Form::F26Q;
    fh.fileDate = company.company ? company.companyTable.record(*company.company).date("c_r_date") : Date();
    fh.tanNo = header.tanNo;
    s.lines.add(fileHeader(fh));
    s.lines.add(batchHeader(header));
    for (Record& r : body) s.lines.add(std::move(r));
    return s;
}

Form26QFiles form26QFiles(int quarter, const std::string& tanNo, const std::string& year) {
    const std::string code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    const std::string q = std::to_string(quarter);
    const std::string y = kit::trim(year);
    const std::string yy = y.size() >= 4 ? y.substr(2, 2) : y;
    return {paths::join({kit::below({code, "RETURN", "26"}), q + tan7(tanNo) + ".txt"}),
            paths::join({kit::below({code, "RETURN"}), yy + "-26-Q" + q + ".txt"})};
}

std::string totalsText(const Statement26Q& s) {
    return "Total No. of Deductee Records " + rightAligned(std::to_string(s.deducteeRecords), 5) + "\r\r" +
           leftPadded("Total Amount Paid", 43) + rightAligned(wholeRupees(s.amountPaid), 10) + "\r\r" +
           "Total Tax Deducted / Adjusted " + rightAligned(wholeRupees(s.taxDeducted), 10) + "\r\r" +
           leftPadded("Total Number of Challan", 34) + rightAligned(std::to_string(s.challanRecords), 10) + "\r\r" +
           leftPadded("Total Tax Deposited", 38) + rightAligned(wholeRupees(s.deposited), 10);
}

Form26QOutcome writeForm26Q(int quarter, const std::string& receipt) {
    const shell::Globals& g = shell::globals();
    const int info = ui::style::Information;
    try {
        const CompanyRows rows = openCompanyRows();
        if (rtrimmed(textOf(rows.company2Table, rows.company2, "c_r_tele")).size() < 10) {
            say("It is now mandatory to mention, Responsible person mobile no, Please correct it", ui::style::Stop);
            return Form26QOutcome::NoMobile;
        }
        const std::string pin = kit::trim(textOf(rows.companyTable, rows.company, "c_r_pin"));
        if (pin.empty() || std::strtoll(pin.c_str(), nullptr, 10) == 0) {
            say("Pin Code of The Person Responsible for Deduction of Tax not Valid,Please Check",
                ui::style::Exclamation);
            say("Can't Proceed", ui::style::Exclamation);
            return Form26QOutcome::NoPin;
        }
    } catch (const dbf::DbfError& e) {
        failed(e);
        return Form26QOutcome::NotWritten;
    }

    Statement26Q s;
    Form26QFiles files;
    try {
        s = buildForm26Q(quarter, receipt);
        files = form26QFiles(quarter, s.tanNo, g.xyear);
    } catch (const dbf::DbfError& e) {
        failed(e);
        return Form26QOutcome::NotWritten;
    }
    if (const std::vector<std::string> faults = s.lines.faults(); !faults.empty()) {
        std::string text = "The statement was not written: amounts too large for the file";
        for (const std::string& f : faults) text += "\r" + f;
        say(text, ui::style::Stop);
        return Form26QOutcome::NotWritten;
    }
    if (!s.lines.writeTo(files.statement).empty()) {
        // an old statement of the quarter must never reach the utility in its place
        shell::messes("Not Able To Create Computer Media File");
        return Form26QOutcome::NotWritten;
    }
    (void)s.lines.writeTo(files.copy);

    const QString path = pathText(files.statement);
    if (!s.nil)
        say("E Return Created Created in Folder " + path, info);
    else
        say("E Return Created in Folder \r" + path, info, "Tavrolenix  - Return file path  " + path);
    say("File validation with FVU version 9.2 in progress", info);
    say(totalsText(s), info);
    const std::string noMaster = "These deductions have no deductee in the master of " + kit::trim(g.xyear) +
                                 " and were written with the payee's name and no PAN:";
    list(noMaster.c_str(), s.withoutMaster);
    list("These deductions without tax were left out of the statement: their remark \"A\" needs the "
         "deductee's certificate number, which the master does not hold. Record the certificate and write "
         "the statement again:",
         s.withoutCertificate);
    if (s.taxDeducted.isZero()) say("Please note you are preparing \"NIL\" Tax Deducted Return", info);
    if (s.deposited > s.taxDeducted)
        say("Please note Tax Deposited is more than Tax Deducted " +
                rightAligned(wholeRupees(s.deposited - s.taxDeducted), 10),
            info);
    std::string challanStatus;
    if (s.deposited > Decimal()) {
        if (!s.deductorWithoutPan) challanStatus = dayChallanStatusPath(s.tanNo);
    } else {
        say("Please note you are filing NIL return", info);
    }
    launchValidation(files.statement, challanStatus);
    return Form26QOutcome::Written;
}

}  // namespace tav::statements
