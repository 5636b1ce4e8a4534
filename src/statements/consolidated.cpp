#include "statements/consolidated.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>

#include <algorithm>
#include <filesystem>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "shell/globals.h"
#include "shell/support.h"
#include "shell/textreport.h"
#include "shell/wpstc_dates.h"
#include "statements/form26q.h"
#include "statements/fvu.h"
#include "statements/viewer.h"

namespace tav::statements {

namespace {

namespace kit = company::kit;
using dbf::RecordView;
using dbf::Table;

std::string listPath() { return paths::join({kit::appFolder(), "ccomp"}); }

PrinterChooser& printerChooser() {
    static PrinterChooser chooser;
    return chooser;
}
bool choosePrinter(QPrinter& printer) {
    if (printerChooser()) return printerChooser()(printer);
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

// `xccode` for the span of a company's reading, the open company's again after it.
class CompanyScope {
public:
    CompanyScope() : open_(shell::globals().xccode) {}
    ~CompanyScope() { shell::globals().xccode = open_; }
    void enter(const std::string& code) { shell::globals().xccode = code; }
    CompanyScope(const CompanyScope&) = delete;
    CompanyScope& operator=(const CompanyScope&) = delete;

private:
    std::string open_;
};

// The zero-tax rows' nil challan of a section table: CD 21 names the section.
constexpr std::pair<const char*, const char*> kZeroTaxSections[] = {{"194C", ""}, {"194A", "94A"}, {"193", "193"}};

// A zero-tax row's DD: the row's own figures, remark and section code by its table.
Record zeroTaxDeductee(Sources& src, const std::string& section, const RecordView& d, int64_t cd, int64_t no,
                       BuiltStatement& s) {
    const shell::Globals& g = shell::globals();
    DeducteeValues v = deducteeValues(src, section, d, s);
    v.challanRecordNo = cd;
    v.recordNo = no;
    v.listedLayout = true;
    Record r = deducteeDetail(v);
    // the record of a link, with what the zero-tax rows of this statement carry instead
    for (int f : {24, 30, 33, 34}) r.fields.at(size_t(f - 1)).clear();
    r.fields.at(29) = section == "194C" ? "T" : "B";
    if (section == "194C") r.fields.at(32) = "94C";
    if (section == "194A") r.fields.at(27) = !v.date.isEmpty() && v.date == g.xl_date ? "Y" : "N";
    if (section == "193") r.fields.at(27) = "N";
    ++s.deducteeRecords;
    s.amountPaid += v.amount;
    s.taxDeducted += v.totalTds;
    return r;
}

std::string supportEmail() {
    std::string value = "support@tavrolenix.example";
    if (const auto file = paths::findExisting(paths::join({kit::appFolder(), shell::kSettingsFileName}))) {
        QSettings settings(QString::fromStdString(*file), QSettings::IniFormat);
        const QString v = settings.value(QStringLiteral("support/email")).toString().trimmed();
        if (!v.isEmpty()) value = v.toStdString();
    }
    return value;
}

std::string withEnding(const std::string& path, const char* ending) {
    return path.size() > 4 ? path.substr(0, path.size() - 4) + ending : path + ending;
}

std::string centred(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string((width - s.size()) / 2, ' ') + s;
}
std::string boxLine(const std::string& label, const std::string& value) {
    return "      | " + padded(label, 33) + "| " + padded(value.substr(0, 46), 46) + "|";
}
std::string rule() { return "      " + std::string(84, '-'); }

}  // namespace

void setPrinterChooser(PrinterChooser chooser) { printerChooser() = std::move(chooser); }

void makeCompanyList() {
    const std::string year = kit::trim(shell::globals().xyear);
    const Table companies = Table::open(paths::join({kit::appFolder(), "company"}));
    std::vector<std::pair<std::string, std::string>> rows;   // name, code
    for (uint32_t r : companies.rows()) {
        const RecordView v = companies.record(r);
        if (kit::trim(v.text("year")) == year) rows.emplace_back(v.text("cname"), v.text("ccode"));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    companies.copyStructure(listPath(), {"cstatecode", "cname", "ccode"});
    Table list = Table::open(listPath(), dbf::OpenMode::Exclusive);
    for (const auto& [name, code] : rows) list.append({{"cstatecode", ""}, {"cname", name}, {"ccode", code}});
    list.close();
}

std::vector<std::string> tickedCompanies() {
    std::vector<std::string> out;
    const std::string path = listPath();
    if (!Table::exists(path)) return out;
    const Table t = Table::open(path);
    for (uint32_t r : t.rows())
        if (kit::trim(t.record(r).text("cstatecode")) == "X") out.push_back(kit::trim(t.record(r).text("ccode")));
    return out;
}

BuiltStatement buildConsolidated26Q(int quarter, const std::string& receipt,
                                    const std::vector<std::string>& companies) {
    const std::string year = kit::trim(shell::globals().xyear);
    const QuarterRange q = quarterRange(quarter, year);
    const CompanyRows open = openCompanyRows();
    const BatchHeaderValues header = headerValues(open, Form::Consolidated26Q, quarter, receipt);
    BuiltStatement s;
    s.tanNo = header.tanNo;
    s.deductorWithoutPan = header.deductorPan.empty();

    std::vector<Record> body;
    int64_t cdNo = 0;
    CompanyScope scope;
    for (const std::string& code : companies) {
        if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
        scope.enter(code);
        std::vector<ChallanRowData> challans = quarterChallans(year, q, [](const std::string& section) {
            return section != "192" && section != "195";
        });
        Decimal total;
        for (const ChallanRowData& c : challans) total += c.values.amount;
        s.deposited += total;
        if (total.isZero()) continue;
        challans.erase(std::remove_if(challans.begin(), challans.end(),
                                      [](const ChallanRowData& c) { return c.values.amount.isZero(); }),
                       challans.end());
        Sources src(year);
        std::vector<std::string> numbers;
        for (const ChallanRowData& c : challans) numbers.push_back(c.dno);
        src.readLinks(numbers);
        for (size_t i = 0; i < challans.size(); ++i) {
            ChallanValues cv = challans[i].values;
            cv.form = Form::Consolidated26Q;
            cv.assessmentYear = year;
            cv.deductorWithoutPan = s.deductorWithoutPan;
            cv.recordNo = ++cdNo;
            // the layout of the current years, whatever the open one
            cv.listedLayout = true;
            std::vector<Record> dds = linkedDeducteeRecords(src, i, cv, s, true);
            cv.deducteeCount = int64_t(dds.size());
            body.push_back(challanDetail(cv));
            for (Record& r : dds) body.push_back(std::move(r));
        }
        for (const auto& [section, code21] : kZeroTaxSections) {
            Sources::SectionTable* st = src.section(section);
            if (!st) continue;
            std::vector<uint32_t> rows = zeroTaxRows(st->table, q);
            if (rows.empty()) continue;
            // in document-number order
            std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
                return rtrim(st->table.record(a).text("dno")) < rtrim(st->table.record(b).text("dno"));
            });
            writeScratch(st->table, rows);
            body.push_back(nilChallanWithCode(year, ++cdNo, int64_t(rows.size()), q.last, code21));
            int64_t no = 0;
            for (uint32_t r : rows)
                body.push_back(zeroTaxDeductee(src, section, st->table.record(r), cdNo, ++no, s));
        }
    }
    if (s.deposited.isZero()) {
        // nothing deposited by any ticked company, or nothing ticked
        // (a company without deposits contributes nothing, so the body is empty)
        s.nil = true;
        body.push_back(nilChallanWithCode(year, 1, 0, q.last, "193"));
        cdNo = 1;
    }
    s.challanRecords = cdNo;
    assemble(s, open, header, body);
    return s;
}

ConsolidatedFiles consolidatedFiles(int quarter, const std::string& tanNo, const std::string& year) {
    const std::string code = shell::globals().xccode;
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    const std::string y = kit::trim(year);
    const std::string yy = y.size() >= 4 ? y.substr(2, 2) : y;
    return {viewerFiles(26, true, quarter, tanNo).input,
            paths::join({kit::below({code, "RETURN"}), yy + "_26_Q" + std::to_string(quarter) + ".txt"})};
}

QStringList validationHelp(const std::string& statementPath) {
    const QString path = pathText(statementPath);
    // the folder with its closing separator
    const QString folder = pathText(std::filesystem::path(statementPath).parent_path().string() +
                                    char(std::filesystem::path::preferred_separator));
    const QString fvu = pathText(withEnding(statementPath, ".fvu"));
    return {QString::fromUtf8("The input screen of FVU has two fields viz; 'Input File\u2019 and \u2018Error/Upload & "
                              "Statistics Report File\u2019. "),
            ".",
            "INPUT FILE :",
            path,
            ".",
            "ERROR/UPLOAD & Statistics Report File Path :",
            folder,
            ".",
            QString::fromUtf8("In case of an \u2018INVALID FILE\u2019"),
            ".",
            QString::fromUtf8("An \u2018error file\u2019 will be generated. This will be an html file with the filename :"),
            pathText(withEnding(statementPath, "err.html")),
            "Please Check and rectify the errors and revaildate ",
            "If you are not able to resolve the ERROR Please email the file " + path + " us at " +
                QString::fromStdString(supportEmail()) + " or send by courier.",
            ".",
            ".",
            " In case of VALID FILE two file will be generated :",
            ".",
            pathText(withEnding(statementPath, ".html")),
            fvu,
            ".",
            "The file " + fvu + "  will be Copied in the floppy/CD ! "};
}

std::vector<std::string> form27A(const BuiltStatement& s, int quarter) {
    const shell::Globals& g = shell::globals();
    const CompanyRows c = openCompanyRows();
    auto field = [&](const char* name) { return textOf(c.companyTable, c.company, name); };
    auto field2 = [&](const char* name) { return textOf(c.company2Table, c.company2, name); };
    const std::string year = kit::trim(g.xyear);
    const QuarterRange q = quarterRange(quarter, year);
    const std::string pan = kit::trim(field("cpan_no"));
    std::vector<std::string> out;
    out.push_back(centred("FORM NO. 27A", 80));
    out.push_back("     Form for furnishing information with the statement of deduction of tax at");
    out.push_back("     source filed on computer media for the period (From " + q.first.dmy() + " to " + q.last.dmy() +
                  ")");
    out.push_back(rule());
    out.push_back("   1. | (a) Tax Deduction Account Number      " + field("tan_no"));
    out.push_back(boxLine("(b) Permanent Account Number", pan.empty() ? std::string(kPanNotRequired) : pan));
    out.push_back(boxLine("(c) Form No.", "26Q"));
    out.push_back(boxLine("(d) Financial  Year", shell::prev(year)));
    out.push_back(boxLine("(e) Assessment Year", year));
    out.push_back(boxLine("(f) Previous receipt number", ""));
    out.push_back(rule());
    out.push_back("   2. Particulars of the deductor");
    out.push_back(rule());
    out.push_back(boxLine("Name", field("cname").substr(0, 46)));
    out.push_back(boxLine("Type of deductor", g.xcat < 3 ? "Government" : "Others"));
    out.push_back(boxLine("Branch / Division", ""));
    out.push_back(boxLine("Address", field("cadd1")));
    for (const char* a : {"cadd2", "cadd3", "cadd4", "cadd5"}) out.push_back(boxLine("", field(a)));
    out.push_back(boxLine("State", field("cstate")));
    out.push_back(boxLine("Pin Code", field("cpin")));
    out.push_back(boxLine("Telephone No.", field2("ctele")));
    out.push_back(boxLine("E-mail", field2("c1").substr(0, 45)));
    out.push_back(rule());
    out.push_back("   3. Name of the person responsible for deduction of tax");
    out.push_back(rule());
    out.push_back(boxLine("Name", field("c_r_person").substr(0, 46)));
    out.push_back(boxLine("Address", field("c_r_add1")));
    for (const char* a : {"c_r_add2", "c_r_add3", "c_r_add4", "c_r_add5"}) out.push_back(boxLine("", field(a)));
    out.push_back(boxLine("State", field("c_r_state")));
    out.push_back(boxLine("Pin Code", field("c_r_pin")));
    out.push_back(boxLine("Telephone No.", field2("c_r_tele")));
    out.push_back(boxLine("E-mail", ""));
    out.push_back(rule());
    out.push_back("   4. Control Totals");
    out.push_back(rule());
    out.push_back("      | Sr. |No. of deductee|  Amount Paid   | Tax deducted |    Tax deposited   | ");
    out.push_back("      | No. |/ party records|     (Rs.)      |     (Rs.)    |        (Rs.)       | ");
    out.push_back("      |-----|---------------|----------------|--------------|--------------------| ");
    out.push_back("  1.  " + rightAligned(std::to_string(s.deducteeRecords), 10) + " " +
                  rightAligned(wholeRupees(s.amountPaid), 10) + " " + rightAligned(wholeRupees(s.taxDeducted), 10) +
                  " " + rightAligned(wholeRupees(s.deposited), 10));
    out.push_back(rule());
    out.push_back("   5. Total Number of annexures enclosed");
    out.push_back("   6. Other Information");
    out.push_back("");
    out.push_back(centred("VERIFICATION", 90));
    out.push_back("      I, " + field("c_r_person"));
    out.push_back("      hereby certify that all the particulars furnished above are correct and complete.");
    out.push_back("");
    out.push_back("");
    out.push_back("          Place : " + padded(field("ccity"), 30) + "  ..............................");
    out.push_back("          Date  : " + padded(returnDate(c).dmy(), 30) + "  Signature of Person responsible");
    out.push_back(std::string(50, ' ') + "for deducting tax at source");
    auto dotted = [](std::string v) {
        if (v.size() < 30) v.append(30 - v.size(), '.');
        return v;
    };
    out.push_back("Full Name    : " + dotted(field("c_r_person")));
    out.push_back("Designation  : " + dotted(field("c_r_design")));
    return out;
}

ConsolidatedOutcome writeConsolidated26Q(int quarter, const std::string& receipt, const ui::Ask& ask) {
    shell::Globals& g = shell::globals();
    const int info = ui::style::Ok + ui::style::Information;
    std::optional<QPrinter> printer;
    try {
        switch (checkResponsiblePerson(openCompanyRows(), ask)) {
        case PersonCheck::NoMobile: return ConsolidatedOutcome::NoMobile;
        case PersonCheck::NoPin: return ConsolidatedOutcome::NoPin;
        case PersonCheck::Ok: break;
        }
    } catch (const dbf::DbfError& e) {
        ask(ui::toCp1252(QString::fromUtf8(e.what())), ui::style::Ok + ui::style::Stop);
        return ConsolidatedOutcome::NotWritten;
    }
    if (g.xprints) {
        printer.emplace(QPrinter::HighResolution);
        if (!choosePrinter(*printer)) return ConsolidatedOutcome::NoPrinter;
        if (printer->pageLayout().orientation() == QPageLayout::Landscape) {
            ask("Set orientation as PORTRAIT", ui::style::Ok + ui::style::Exclamation);
            return ConsolidatedOutcome::Landscape;
        }
    }

    BuiltStatement s;
    ConsolidatedFiles files;
    try {
        s = buildConsolidated26Q(quarter, receipt, tickedCompanies());
        files = consolidatedFiles(quarter, s.tanNo, g.xyear);
    } catch (const dbf::DbfError& e) {
        ask(ui::toCp1252(QString::fromUtf8(e.what())), ui::style::Ok + ui::style::Stop);
        return ConsolidatedOutcome::NotWritten;
    }
    if (refusedAsOverwide(s, ask)) return ConsolidatedOutcome::NotWritten;
    if (!s.lines.writeTo(files.statement).empty()) {
        // the earlier statement stays whole and the utility is not started on it
        ask("Not Able To Create Computer Media File", ui::style::Ok + ui::style::Stop);
        return ConsolidatedOutcome::NotWritten;
    }
    if (!s.lines.writeTo(files.copy).empty())
        ask("The copy " + ui::toCp1252(pathText(files.copy)) + " could not be written", info);

    ask("Computer Media Return Created in Folder " + ui::toCp1252(pathText(files.statement)), info);
    ask("Please validate the  file with the NSDL file utility provided ", info);
    ui::askTitled(ask, ui::toCp1252(validationHelp(files.statement).join("\r\n")), info, "How to validate the File");
    const std::vector<std::string> report = form27A(s, quarter);
    if (printer) {
        QPainter painter(&*printer);
        QFont font("Courier New", 10, QFont::Bold);
        font.setStyleHint(QFont::TypeWriter);
        painter.setFont(font);
        const int step = painter.fontMetrics().lineSpacing();
        int y = step;
        for (const std::string& line : report) {
            if (y > painter.viewport().height() - step) {
                printer->newPage();
                y = step;
            }
            painter.drawText(0, y, ui::fromCp1252(line));
            y += step;
        }
    } else if (shell::proff(nullptr, kit::appFolder())) {
        for (const std::string& line : report) shell::reportLine(line);
    }
    listLeftRows(s, ask);
    ask("For validation run file " + ui::toCp1252(pathText(paths::join({kit::appFolder(), "tds_fvu_standalone.jar"}))),
        info);
    ask("If the validation file not run , Please download /install run time JAVA application or collect JAVA CD "
        "from our office",
        info);
    startUtility(consolidatedBatchText(), {}, ask);
    if (!printer) shell::prshow();
    return ConsolidatedOutcome::Written;
}

}  // namespace tav::statements
