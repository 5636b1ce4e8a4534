#pragma once
// The records of the quarterly e-TDS statement files, shared by every statement
// writer: the line syntax, the value formatters, the section codes and the FH, BH,
// CD and DD layouts field by field.
//
// A line is its fields, each followed by "^" (the last one too), ending CR LF; field
// 1 is the line number, which StatementLines assigns in the order lines are added.
// Every value passes through clean() when it is put into a record, so no stored text
// can shift the fields or add lines.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::statements {

// ---- value formatters ----
// Printable ASCII only, as the published format takes it: an accented letter
// (Windows-1252) becomes its base letter or letters (É E, Ä A, ß ss, Æ AE, Ø O),
// anything else outside printable ASCII (CR and LF too) is dropped.
std::string ascii(std::string_view text);
// ascii() without `^`, so no value can shift the fields or add lines.
std::string clean(std::string_view text);
// Count form: decimal digits, no blanks, no leading zeros, a minus when negative.
std::string count(int64_t n);
// Amount form: rounded to two decimals (halves away from zero), always two decimals,
// a minus when negative, no separators: "1500.00", "0.00", "-12.00".
std::string amount(Decimal a);
// Amounts whose text takes more than 15 characters do not fit the statement; every
// amount a challan row holds (ten digits of rupees) fits.
constexpr int kAmountWidth = 15;
bool amountFits(Decimal a);
// Rate form: four decimals, no leading blanks: "10.0000".
std::string rate(Decimal r);
// DDMMYYYY; eight blanks for the empty date.
std::string date(const dbf::Date& d);
// The digits of a year text in order: "202627" for "2026-27".
std::string yearDigits(std::string_view year);
// Text form: cleaned, leading and trailing blanks removed.
std::string text(std::string_view s);
// Cleaned, trailing blanks removed (leading ones kept).
std::string textRight(std::string_view s);
// The letters and digits of a TAN, everything else dropped.
std::string tanLetters(std::string_view tan);
// Deductee name form: upper case, only A-Z, digits and blanks (each kept), trimmed.
std::string deducteeName(std::string_view name);
// PAN reference form: the code trimmed, padded on the left with 0 to ten characters
// or cut to its first ten.
std::string panReference(std::string_view code);

// The deductor PAN written when the company has none (a government deductor).
inline constexpr std::string_view kPanNotRequired = "PANNOTREQD";
// A deductee PAN field holding one of these texts has no PAN.
bool isPanPlaceholder(std::string_view pan);
// The receipt text that means "no earlier regular statement".
inline constexpr std::string_view kNoPreviousReceipt = "000000000000000";

// ---- years ----
// True for the assessment years written with the current layout (2014-15 to
// 2026-27); other years change a few CD and DD fields.
bool currentLayout(std::string_view assessmentYear);

// ---- section codes ----
// `tds_r_at` of the deductee master: the deductee's rate choice.
enum class RateChoice { Full = 1, Lower = 2, NoTds197A = 3 };

// The statement's section code of a deduction from its section table (trailing
// blanks ignored), its rate `total_rat` and the deductee's rate choice; empty for a
// table without a code.
std::string sectionCode(std::string_view sectionTable, std::string_view assessmentYear,
                        Decimal totalRate, int tdsRateChoice);

// ---- records ----
enum class Form { F24Q, F26Q, F27Q, Consolidated26Q };

struct Record {
    std::vector<std::string> fields;  // fields[0] is the line number, set when added
    std::vector<int> overwideAmounts; // field numbers (1-based) of amounts too wide
    const std::string& field(int number) const { return fields.at(size_t(number - 1)); }
    size_t size() const { return fields.size(); }
};

inline constexpr int kFhFields = 17;
inline constexpr int kBhFields = 71;
inline constexpr int kCdFields = 40;
inline constexpr int kDdFields = 53;

struct FileHeaderValues {
    Form form = Form::F26Q;
    dbf::Date fileDate;   // c_r_date
    std::string tanNo;    // tan_no
};
Record fileHeader(const FileHeaderValues& v);

struct BatchHeaderValues {
    Form form = Form::F26Q;
    int64_t challanCount = 0;
    std::string previousReceipt;       // the receipt text of the parameter form
    std::string tanNo;                 // tan_no
    std::string deductorPan;           // cpan_no; empty for PANNOTREQD
    std::string assessmentYear;        // "2026-27"
    int quarter = 1;                   // 1..4
    std::string name;                  // cname
    std::string category;              // c24
    std::array<std::string, 5> address;  // cadd1..cadd5
    std::string stateCode;             // cstatecode
    std::string pin;                   // cpin
    std::string email;                 // c1
    std::string stdCode;               // cfax
    std::string telephone;             // ctele
    bool addressChanged = false;       // caddchange
    std::string personName;            // c_r_person
    std::string personDesignation;     // c_r_design
    std::array<std::string, 5> personAddress;  // c_r_add1..c_r_add5
    std::string personStateCode;       // c_r_stcode
    std::string personPin;             // c_r_pin
    std::string personMobile;          // c_r_tele
    bool personAddressChanged = false; // c_r_adchan
    Decimal depositTotal;
    std::string paoCode;               // c18
    std::string ddoCode;               // c19
    int64_t ministry = 0;              // n1
    std::string otherMinistry;         // c16
    std::string personPan;             // c_r_pan
    std::string paoRegistration;       // c20
    std::string ddoRegistration;       // c21
    std::string accountOffice;         // c22
    std::string gstn;                  // c14
    // Form 24Q, fourth quarter only
    int64_t salaryDetailCount = 0;
    Decimal grossTotalIncome;
};
Record batchHeader(const BatchHeaderValues& v);

struct ChallanValues {
    Form form = Form::F26Q;
    std::string assessmentYear;
    bool listedLayout = false;         // the current layout whatever the year
    bool deductorWithoutPan = false;   // deductor PAN is PANNOTREQD
    int64_t recordNo = 0;              // 1, 2, ... in file order
    int64_t deducteeCount = 0;         // DD lines that follow
    std::string challan;               // dp_trans.challan
    std::string bankCode;              // bankcode
    dbf::Date depositDate;             // dp_date
    Decimal tds, surcharge, cess, interest, others, amount, fee;
    int64_t cheque = 0;
    // sums over the challan's links
    Decimal linkedDeposited;           // adj_amt
    Decimal linkedTax, linkedSurcharge, linkedCess, linkedTotal;
    // other years: section code of the last linked deduction
    std::string lastSectionCode;
};
Record challanDetail(const ChallanValues& v);

struct NilChallanValues {
    std::string assessmentYear;
    int64_t recordNo = 0;
    int64_t deducteeCount = 0;
    dbf::Date quarterEnd;
    std::string sectionTable;          // other years: 194C, 194A, 193 or 194I
};
Record nilChallanDetail(const NilChallanValues& v);

struct DeducteeValues {
    std::string assessmentYear;
    bool listedLayout = false;         // the current layout whatever the year (the codes still by year)
    int64_t challanRecordNo = 0;
    int64_t recordNo = 0;              // within the CD
    // the deduction or zero-tax row
    std::string sectionTable;          // section of the link / of the row
    std::string deducteeCode;          // ocode
    Decimal tax, surcharge, cess, totalTds, amount;
    dbf::Date date;
    Decimal totalRate;                 // total_rat
    Decimal deposited;                 // adj_amt of the link (or of the zero-tax row)
    // the deductee master
    int status = 1;                    // 1 non corporate, 2 corporate
    std::string pan;                   // panno
    std::string name;
    int rateChoice = 1;                // tds_r_at
    std::string certificate;           // cert_no
    // other years: the company's last date of the financial year (xl_date)
    dbf::Date yearEnd;
};
// DD of a deduction paid through a link of the challan.
Record deducteeDetail(const DeducteeValues& v);
// DD of a deduction with no tax, written without a link; `nilStatement` for the
// statement without deposits. No record for a table without a zero-tax rule (and for
// 194J in a NIL statement), nor for a row whose remark "A" would stand without the
// deductee's certificate number, which a record with "A" always carries.
struct ZeroTaxRecord {
    std::optional<Record> record;
    bool withoutCertificate = false;   // left out until the certificate is recorded
};
ZeroTaxRecord zeroTaxDetail(const DeducteeValues& v, bool nilStatement);

// ---- lines and files ----
// "f1^f2^...^\r\n" from the fields, each cleaned.
std::string lineText(const std::vector<std::string>& fields);

// Collects a statement's lines, numbering them from 1 in the order they are added.
class StatementLines {
public:
    // Sets the line number into field 1 and returns it.
    int64_t add(Record r);
    int64_t count() const { return int64_t(records_.size()); }
    const std::vector<Record>& records() const { return records_; }
    // "=> " lines naming each amount too wide for the statement; empty when all fit.
    std::vector<std::string> faults() const;
    // The file's bytes.
    std::string bytes() const;
    // Writes the bytes in binary to `path`, replacing it. Refuses, writing nothing,
    // while faults() is not empty. Returns an empty text on success, otherwise the
    // message to show.
    std::string writeTo(const std::string& path) const;

private:
    std::vector<Record> records_;
};

// Writes `data` in binary beside `path` and renames it over, so a failed write leaves
// the old file whole. Returns an empty text on success, otherwise the message to show.
std::string writeWholeFile(const std::string& path, const std::string& data);

}  // namespace tav::statements
