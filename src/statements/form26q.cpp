/*
 * Builds the quarter's statement as a list of records, writes it to disk with a copy and starts
 * its validation. writeForm26Q drives the run, and buildForm26Q branches on the deposited sum.
 * With a deposit, each challan record is followed by the deductee records linked to it; without
 * one, the rows without tax go under nil challans, one for a section that has such records. The
 * statement object passed by reference through the helpers gathers counts, totals and the names of
 * problem rows while records are made, so building a record twice would count it twice.
 */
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
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "schema/layouts.h"
#include "shell/globals.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "statements/fvu.h"
#include "statements/parameters.h"

namespace tav::statements {

namespace kit = company::kit;
using dbf::Date;
using dbf::RecordView;

// Joins a deduction row with its payee's master. The record numbers are left to the caller. A row
// without master keeps the defaults of DeducteeValues for status, PAN, rate choice and
// certificate, and is added to the list on every call.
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
        s.withoutMaster.push_back(rowName(section, d));
    }
    return v;
}

// Makes the deductee records of one challan and adds their sums to `cv`. `challan` is an index
// into the numbers given to src.readLinks, which must have run before, and cv.recordNo must
// already be set because the records copy it.
std::vector<Record> linkedDeducteeRecords(Sources& src, size_t challan, ChallanValues& cv, BuiltStatement& s,
                                          bool listedLayout) {
    const std::string year = kit::trim(shell::globals().xyear);
    std::vector<Record> dds;
    const dbf::Table& links = src.links();
    for (uint32_t l : src.linksOf(challan)) {
        const RecordView link = links.record(l);
        const std::string section = kit::trim(link.text("section"));
        const std::optional<uint32_t> found = src.deduction(section, kit::trim(link.text("pdno")));
        // A link whose deduction is not found takes no number, so the numbering has no gap: of
        // three links with the second not found, the records are numbered 1 and 2.
        if (!found) continue;
        const RecordView d = src.section(section)->table.record(*found);
        DeducteeValues v = deducteeValues(src, section, d, s);
        v.challanRecordNo = cv.recordNo;
        v.recordNo = int64_t(dds.size()) + 1;
        // The amount of the link replaces the row's own adj_amt set by deducteeValues. A row with
        // adj_amt 1000 and a link of 600 is stated, and added to linkedDeposited, as 600.
        v.deposited = link.number("adj_amt");
        v.listedLayout = listedLayout;
        dds.push_back(deducteeDetail(v));
        ++s.deducteeRecords;
        s.amountPaid += v.amount;
        s.taxDeducted += v.totalTds;
        cv.linkedDeposited += v.deposited;
        cv.linkedTax += v.tax;
        cv.linkedSurcharge += v.surcharge;
        cv.linkedCess += v.cess;
        cv.linkedTotal += v.totalTds;
        // Overwritten on each pass, so the last link with a deduction decides the challan's
        // section code. If there is none, `cv` keeps the code it came with.
        cv.lastSectionCode = sectionCode(section, year, v.totalRate, v.rateChoice);
    }
    return dds;
}

// Gives the records of a section's rows without tax, numbered upwards from `firstNo`. A section
// without table gives an empty list, which callers treat like a table with no such rows.
std::vector<Record> zeroTaxRecords(Sources& src, const std::string& section, const QuarterRange& q,
                                   int64_t challanNo, int64_t firstNo, bool nil, Statement26Q& s) {
    std::vector<Record> out;
    Sources::SectionTable* st = src.section(section);
    if (!st) return out;
    const std::vector<uint32_t> rows = zeroTaxRows(st->table, q);
    // Gets all the rows found, before the loop below drops those that yield no record.
    writeScratch(st->table, rows);
    int64_t no = firstNo;
    for (uint32_t r : rows) {
        const RecordView d = st->table.record(r);
        DeducteeValues v = deducteeValues(src, section, d, s);
        v.challanRecordNo = challanNo;
        v.recordNo = no;
        ZeroTaxRecord rec = zeroTaxDetail(v, nil);
        // The two results are tested apart: a row is named for its missing certificate whether or
        // not it also yields a record.
        if (rec.withoutCertificate)
            s.withoutCertificate.push_back(rowName(section, d));
        // Leaves before the number and the totals move on. With `firstNo` 4 and three rows, the
        // second without a record, the numbers are 4 and 5.
        if (!rec.record) continue;
        out.push_back(std::move(*rec.record));
        ++no;
        ++s.deducteeRecords;
        s.amountPaid += v.amount;
        s.taxDeducted += v.totalTds;
    }
    return out;
}

namespace {
// The exception text is taken as UTF-8 and turned into Windows-1252, which the message needs.
void failed(const std::exception& e, const ui::Ask& ask) {
    ask(ui::toCp1252(QString::fromUtf8(e.what())), ui::style::Ok + ui::style::Stop);
}
}  // namespace

Statement26Q buildForm26Q(int quarter, const std::string& receipt) {
    const shell::Globals& g = shell::globals();
    const std::string year = kit::trim(g.xyear);
    const QuarterRange q = quarterRange(quarter, year);
    const CompanyRows company = openCompanyRows();
    BatchHeaderValues header = headerValues(company, Form::F26Q, quarter, receipt);

    Statement26Q s;
    s.tanNo = header.tanNo;
    s.deductorWithoutPan = header.deductorPan.empty();

    Sources src(year);
    // Drops salary (192) and non-resident (195) challans; the list of resident sections for
    // countUnlinked further down leaves out the same two.
    DepositedChallans deposits = depositedChallans(year, q, [](const std::string& section) {
        return section != "192" && section != "195";
    });
    std::vector<ChallanRowData>& challans = deposits.challans;
    s.deposited += deposits.deposited;

    std::vector<Record> body;
    // The test is on the sum, not on the number of challans. Challans that add up to zero or less
    // lead to the nil branch, which does not use them.
    if (s.deposited > Decimal()) {
        std::vector<std::string> numbers;
        for (const ChallanRowData& c : challans) numbers.push_back(c.dno);
        // The numbers go in the order of `challans`, so that index `i` below means the same
        // challan to linksOf.
        src.readLinks(numbers);
        int64_t cdNo = 0;
        for (size_t i = 0; i < challans.size(); ++i) {
            ChallanValues cv = challans[i].values;
            cv.form = Form::F26Q;
            cv.assessmentYear = year;
            cv.deductorWithoutPan = s.deductorWithoutPan;
            cv.recordNo = ++cdNo;
            std::vector<Record> dds = linkedDeducteeRecords(src, i, cv, s);
            // Rows without tax hang on no challan of their own, so the last one takes them.
            // Numbering runs on from the linked records: after 5 linked and 3 of 194C, the first
            // of 194A is number 9. Each section must be appended before the next is read, since
            // dds.size() gives the next number.
            if (i + 1 == challans.size()) {
                for (const char* section : {"194C", "194A", "194I", "194J", "193"}) {
                    std::vector<Record> zero =
                        zeroTaxRecords(src, section, q, cv.recordNo, int64_t(dds.size()) + 1, false, s);
                    for (Record& r : zero) dds.push_back(std::move(r));
                }
            }
            // The challan record stands before its deductees but is built after them, because its
            // count and linked sums are known only now.
            cv.deducteeCount = int64_t(dds.size());
            body.push_back(challanDetail(cv));
            for (Record& r : dds) body.push_back(std::move(r));
        }
        s.challanRecords = cdNo;
    } else {
        s.nil = true;
        // A sum below zero also ends up here and is reported as zero.
        s.deposited = Decimal();
        int64_t cdNo = 0;
        for (const char* section : {"194C", "194A", "193", "194I"}) {
            // The next challan number is offered but taken only when records come back. If 194C
            // has none and 194A has some, 194A gets challan 1.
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

    std::vector<std::string> resident;
    for (const std::string& t : schema::sectionTables())
        if (t != "192" && t != "195") resident.push_back(t);
    countUnlinked(s, src, resident, year, q);
    assemble(s, company, header, body);
    return s;
}

// Works out both paths without writing. For year "2023" and quarter 2 the copy is named
// "23-26-Q2.txt"; a year shorter than four characters is used whole.
Form26QFiles form26QFiles(int quarter, const std::string& tanNo, const std::string& year) {
    const std::string code = shell::globals().xccode;
    // The code becomes a folder name, so it is checked before a path is made from it. DbfError is
    // thrown because writeForm26Q catches that type and shows its text.
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    const std::string q = std::to_string(quarter);
    const std::string y = kit::trim(year);
    const std::string yy = y.size() >= 4 ? y.substr(2, 2) : y;
    return {statementPath("26", quarter, tanNo),
            paths::join({kit::below({code, "RETURN"}), yy + "-26-Q" + q + ".txt"})};
}

Form26QOutcome writeForm26Q(int quarter, const std::string& receipt, const ui::Ask& ask) {
    const shell::Globals& g = shell::globals();
    const int info = ui::style::Ok + ui::style::Information;
    try {
        switch (checkResponsiblePerson(openCompanyRows(), ask)) {
        case PersonCheck::NoMobile: return Form26QOutcome::NoMobile;
        case PersonCheck::NoPin: return Form26QOutcome::NoPin;
        case PersonCheck::Ok: break;
        }
    } catch (const dbf::DbfError& e) {
        failed(e, ask);
        return Form26QOutcome::NotWritten;
    }

    Statement26Q s;
    Form26QFiles files;
    try {
        s = buildForm26Q(quarter, receipt);
        files = form26QFiles(quarter, s.tanNo, g.xyear);
    } catch (const dbf::DbfError& e) {
        failed(e, ask);
        return Form26QOutcome::NotWritten;
    }
    // Comes before the first write, so a refusal leaves the statement file and its copy as they
    // were.
    if (refusedAsOverwide(s, ask)) return Form26QOutcome::NotWritten;
    // writeTo returns a text that is empty on success.
    if (!s.lines.writeTo(files.statement).empty()) {
        // an old statement of the quarter must never reach the utility in its place
        shell::messes("Not Able To Create Computer Media File");
        return Form26QOutcome::NotWritten;
    }
    // A failed copy is told but does not end the run, since the validation reads files.statement.
    if (!s.lines.writeTo(files.copy).empty())
        ask("The copy " + ui::toCp1252(pathText(files.copy)) + " could not be written", info);

    const std::string path = ui::toCp1252(pathText(files.statement));
    if (!s.nil)
        ask("E Return Created Created in Folder " + path, info);
    else
        ui::askTitled(ask, "E Return Created in Folder \r" + path, info, "Tavrolenix  - Return file path  " + path);
    sayTotals(s, ask);
    std::string challanStatus;
    // The status path stays empty for a NIL statement and for a deductor without PAN.
    if (s.deposited > Decimal()) {
        if (!s.deductorWithoutPan) challanStatus = dayChallanStatusPath(s.tanNo);
    } else {
        ask("Please note you are filing NIL return", info);
    }
    // The result is Written even if the utility does not start: the statement is on disk by then,
    // and launchValidation shows its own messages.
    launchValidation(files.statement, challanStatus, ask, g.xyear);
    return Form26QOutcome::Written;
}

}  // namespace tav::statements
