/*
 * Builds the records of a quarterly statement and writes them as a text file with caret-separated
 * fields. Each record function fills numbered fields through Builder, which cleans the text and
 * notes amounts that are too wide. StatementLines then numbers the records in the order they are
 * added, so callers must add them in file order. Writing is refused while an overwide amount is
 * present; otherwise the joined lines go to a temporary file that replaces the target. The
 * assessment year, or a flag in the values, selects between two layouts for challan and deductee
 * records.
 */
#include "statements/records.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "schema/calendar.h"
#include "shell/wpstc_dates.h"
#include "shell/wpstc_format.h"

namespace tav::statements {

namespace {

// These tests cover plain ASCII only and do not depend on the locale. Line breaks do not count as
// blanks.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Upper case of a Windows-1252 byte: the accented small letters too (ü gives Ü).
char upper(char c) {
    // char may be signed, which would make the accented bytes negative and break the range tests
    // below.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') return char(b - 'a' + 'A');
    // In this range a small letter lies 0x20 above its capital: 0xFC (ü) gives 0xDC (Ü). 0xF7 is
    // the division sign and has no capital.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return char(b - 0x20);
    switch (b) {
    case 0x9A: return char(0x8A);   // s caron
    case 0x9C: return char(0x8C);   // oe
    case 0x9E: return char(0x8E);   // z caron
    case 0xFF: return char(0x9F);   // y diaeresis
    default: return c;
    }
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view trimBoth(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}
std::string upperText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}
// A section table name as compared: trailing blanks ignored, case ignored.
std::string sectionKey(std::string_view s) { return upperText(trimBoth(s)); }

std::string yesNo(bool b) { return b ? "Y" : "N"; }

// Whether 194J is split into "4JA" and "4JB".
constexpr calendar::Rule<bool> kSplit194J[] = {{2010, false, "s. 194J"},
                                               {2021, true, "s. 194J(a) and (b), Finance Act 2020"}};

// A year without a rule counts as not split, so sectionCode then answers "94J".
bool split194J(std::string_view year) {
    const calendar::Rule<bool>* r = calendar::ruleFor(kSplit194J, year);
    return r && r->value;
}

struct FixedCode {
    std::string_view table;
    std::string_view code;
};
// Section tables with one code in every case.
constexpr FixedCode kFixedCodes[] = {
    {"193", "193"},  {"194", "194"},  {"194A", "94A"}, {"194B", "94B"},
    {"194C", "94C"}, {"194D", "94D"}, {"194H", "94H"}, {"194Q", "94Q"},
    {"194R", "94R"}, {"194S", "94S"}, {"194T", "94T"}, {"4LBA", "4BA"},
    {"4LBB", "LBB"}, {"94IC", "4IC"}};

// Codes of the nil challan in the years outside the current layout.
constexpr FixedCode kNilChallanCodes[] = {
    {"194C", "94C"}, {"194A", "94A"}, {"193", "193"}, {"194I", "94I"}};

// Builds a record field by field; field 1 (the line number) is left for StatementLines.
class Builder {
public:
    // All fields start empty, so one that is never set still takes its place in the line and the
    // later fields keep their positions.
    explicit Builder(int size) { r_.fields.assign(size_t(size), std::string()); }
    // Field numbers count from 1. A number outside the record makes at() throw instead of writing
    // elsewhere.
    Builder& set(int no, std::string value) {
        r_.fields.at(size_t(no - 1)) = clean(value);
        return *this;
    }
    // An amount that is too wide is still stored, and its field number is noted so that
    // StatementLines::faults can name the line and show the value.
    Builder& money(int no, Decimal a) {
        if (!amountFits(a)) r_.overwideAmounts.push_back(no);
        return set(no, amount(a));
    }
    // Moves the record out, so the builder is not to be used afterwards.
    Record done() { return std::move(r_); }

private:
    Record r_;
};

}  // namespace

// ---- value formatters ----

std::string ascii(std::string_view text) {
    // Windows-1252 letters 0xC0 to 0xFF by their base letters (sharp s is small: upper
    // case makes it SS); "" for the two signs
    static constexpr const char* kLatin[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
        "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y"};
    // The result can be longer or shorter than the input: "Æ" becomes "AE", while control
    // characters and signs without a replacement vanish. "Müller" becomes "Muller".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b <= 0x7E) {
            out += c;
            continue;
        }
        switch (b) {
        case 0x8A: out += 'S'; break;    // S caron
        case 0x8C: out += "OE"; break;
        case 0x8E: out += 'Z'; break;    // Z caron
        case 0x9A: out += 's'; break;
        case 0x9C: out += "oe"; break;
        case 0x9E: out += 'z'; break;
        case 0x9F: out += 'Y'; break;    // Y diaeresis
        default:
            // Bytes from 0x80 to 0xBF not listed above are dropped here, which also keeps the
            // table index within 0 to 63.
            if (b >= 0xC0) out += kLatin[b - 0xC0];
        }
    }
    return out;
}

// The caret separates fields in the file, so one inside a value would shift all the fields after
// it. "A^B" becomes "AB".
std::string clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : ascii(text))
        if (c != '^') out += c;
    return out;
}

std::string count(int64_t n) { return std::to_string(n); }

std::string amount(Decimal a) { return a.rounded(2).toString(2); }

// Measured on the finished text, so the decimal point, the two decimals and a minus sign count
// towards the width.
bool amountFits(Decimal a) { return amount(a).size() <= size_t(kAmountWidth); }

std::string rate(Decimal r) { return std::string(trimBoth(r.toString(4))); }

std::string date(const dbf::Date& d) {
    // An empty date gives eight blanks, not an empty field. They survive Builder::set, which
    // cleans but does not trim.
    if (d.isEmpty()) return std::string(8, ' ');
    std::string s = d.dtos();  // YYYYMMDD
    // Reorders to day, month, year: 20240630 becomes 30062024.
    return s.substr(6, 2) + s.substr(4, 2) + s.substr(0, 4);
}

// Keeps the digits and drops the rest, so "2024-25" becomes "202425".
std::string yearDigits(std::string_view year) {
    std::string out;
    for (char c : year)
        if (isDigit(c)) out += c;
    return out;
}

// Cleaning comes before trimming because a dropped character can expose a blank: "^ A" first
// becomes " A", then "A".
std::string text(std::string_view s) { return std::string(trimBoth(clean(s))); }

// Leading blanks are kept here, unlike in text().
std::string textRight(std::string_view s) { return std::string(trimRight(clean(s))); }

// Accented letters are dropped, not replaced by their base letters as ascii() would do.
std::string tanLetters(std::string_view tan) {
    std::string out;
    for (char c : tan)
        if (isAlnum(c)) out += c;
    return out;
}

std::string deducteeName(std::string_view name) { return shell::wname(ascii(name)); }

std::string panReference(std::string_view code) { return shell::retsnum(clean(code), 10); }

bool isPanPlaceholder(std::string_view pan) {
    pan = trimBoth(pan);
    // The comparison is exact apart from surrounding blanks, so only the capital spellings match.
    return pan == "PANNOTAVBL" || pan == "PANINVALID" || pan == "PANAPPLIED";
}

bool currentLayout(std::string_view assessmentYear) {
    const calendar::Year* y = calendar::find(assessmentYear);
    // A year missing from the calendar is treated as having the older layout.
    return y && y->statementLayout == calendar::StatementLayout::Current;
}

// ---- section codes ----

std::string sectionCode(std::string_view sectionTable, std::string_view assessmentYear,
                        Decimal totalRate, int tdsRateChoice) {
    const std::string key = sectionKey(sectionTable);
    for (const auto& f : kFixedCodes)
        if (key == f.table) return std::string(f.code);
    // Both conditions must hold. Table 194I at a rate of 2 with the full-rate choice gives "4IA";
    // at 10, or at 1 with a lower-rate choice, it gives "4IB".
    const bool lowRateFull =
        totalRate <= Decimal(2) && tdsRateChoice == int(RateChoice::Full);
    if (key == "194I") return lowRateFull ? "4IA" : "4IB";
    if (key == "194J") {
        if (!split194J(assessmentYear)) return "94J";
        return lowRateFull ? "4JA" : "4JB";
    }
    // An unknown section table gives an empty code, which leaves the section field of the record
    // blank.
    return {};
}

// ---- records ----

Record fileHeader(const FileHeaderValues& v) {
    // Form 24Q has its own value in field 3 and the other forms share one. Field 1 stays empty
    // until StatementLines::add numbers the line.
    Builder b(kFhFields);
    b.set(2, "FH")
        .set(3, v.form == Form::F24Q ? "SL1" : "NS1")
        .set(4, "R")
        .set(5, date(v.fileDate))
        .set(6, "1")
        .set(7, "D")
        .set(8, tanLetters(v.tanNo))
        .set(9, "1")
        .set(10, "Tavrolenix");
    return b.done();
}

Record batchHeader(const BatchHeaderValues& v) {
    // Indexed by the numeric value of Form, so the order must follow that enumeration. The fourth
    // entry writes the same number as 26Q.
    static constexpr std::string_view kFormNumbers[] = {"24Q", "26Q", "27Q", "26Q"};
    const bool f24 = v.form == Form::F24Q;
    const bool fourth = v.quarter == 4;
    // Decides fields 9 and 52 together, so the receipt number and its Y or N flag cannot disagree.
    const bool hadReceipt = v.previousReceipt != kNoPreviousReceipt;
    const std::string category = textRight(v.category);
    const std::string stateCode = text(v.stateCode);
    // Cleaned and trimmed before the test for empty, so a PAN of blanks also gets the replacement
    // value in field 15.
    const std::string pan = text(v.deductorPan);

    Builder b(kBhFields);
    b.set(2, "BH")
        .set(3, "1")
        .set(4, count(v.challanCount))
        .set(5, std::string(kFormNumbers[int(v.form)]))
        .set(9, hadReceipt ? v.previousReceipt : std::string())
        .set(13, tanLetters(v.tanNo))
        .set(15, pan.empty() ? std::string(kPanNotRequired) : pan)
        .set(16, yearDigits(v.assessmentYear))
        .set(17, yearDigits(shell::prev(std::string(trimBoth(v.assessmentYear)))))
        .set(18, "Q" + count(v.quarter))
        .set(19, upperText(text(v.name)))
        .set(20, category == "M" ? "Branch" : "Head Office");
    // The five address lines go to fields 21 to 25; the person's address below fills 35 to 39 in
    // the same way.
    for (int i = 0; i < 5; ++i) b.set(21 + i, text(v.address[size_t(i)]));
    b.set(26, stateCode)
        .set(27, text(v.pin))
        .set(28, text(v.email))
        .set(29, text(v.stdCode))
        .set(30, text(v.telephone))
        .set(31, yesNo(v.addressChanged))
        .set(32, category)
        .set(33, text(v.personName))
        .set(34, text(v.personDesignation));
    for (int i = 0; i < 5; ++i) b.set(35 + i, text(v.personAddress[size_t(i)]));
    b.set(40, text(v.personStateCode))
        .set(41, text(v.personPin))
        .set(43, text(v.personMobile))
        .set(46, yesNo(v.personAddressChanged))
        .money(47, v.depositTotal);
    // Outside the fourth quarter a 24Q statement writes a salary count of 0 and leaves field 50
    // empty. Other forms leave both fields empty.
    if (f24) {
        b.set(49, fourth ? count(v.salaryDetailCount) : "0");
        if (fourth) b.money(50, v.grossTotalIncome);
    }
    // Field 26 carries the state code for every category, but field 54 repeats it just for these
    // four.
    const bool stateDeductor =
        category == "S" || category == "E" || category == "H" || category == "N";
    b.set(51, "N")
        .set(52, yesNo(hadReceipt))
        .set(54, stateDeductor ? stateCode : std::string())
        .set(55, textRight(v.paoCode))
        .set(56, textRight(v.ddoCode))
        .set(57, v.ministry == 0 ? std::string() : count(v.ministry))
        .set(58, textRight(v.otherMinistry))
        .set(59, v.personPan)
        .set(60, textRight(v.paoRegistration))
        .set(61, textRight(v.ddoRegistration))
        .set(69, text(v.gstn));
    if (v.form == Form::F24Q || v.form == Form::F26Q) b.set(68, textRight(v.accountOffice));
    // Field 71 is the highest number set here, so kBhFields must be at least 71 or Builder::set
    // throws.
    if (f24 && fourth) b.set(70, "0").set(71, "0.00");
    return b.done();
}

Record challanDetail(const ChallanValues& v) {
    // listedLayout forces the current layout whatever the year says.
    const bool current = v.listedLayout || currentLayout(v.assessmentYear);
    // Form 27Q and the consolidated statement keep the challan number whatever the PAN.
    const bool noPan = v.deductorWithoutPan && (v.form == Form::F24Q || v.form == Form::F26Q);
    // Trimmed first, then cut to five characters: " 0012345" gives "00123". A shorter number is
    // kept whole.
    const std::string serial = text(v.challan).substr(0, 5);

    // The serial goes to field 12 or, for a deductor without PAN, to field 14, never to both.
    // Interest and others are each written twice, in fields 25 and 26 and again in 34 and 35.
    Builder b(kCdFields);
    b.set(2, "CD")
        .set(3, "1")
        .set(4, count(v.recordNo))
        .set(5, count(v.deducteeCount))
        .set(6, "N")
        .set(12, noPan ? std::string() : serial)
        .set(14, noPan ? serial : std::string())
        .set(16, text(v.bankCode).substr(0, 7))
        .set(18, date(v.depositDate))
        .money(22, v.tds)
        .money(23, v.surcharge)
        .money(24, v.cess)
        .money(25, v.interest)
        .money(26, v.others)
        .money(27, v.amount)
        .money(29, v.linkedDeposited)
        .money(30, v.linkedTax)
        .money(31, v.linkedSurcharge)
        .money(32, v.linkedCess)
        .money(33, v.linkedTotal)
        .money(34, v.interest)
        .money(35, v.others)
        .set(37, yesNo(noPan))
        .money(39, v.fee);
    // The two layouts use different fields: the current one fills 40 and leaves 21 and 36 empty,
    // the older one the reverse.
    if (current) {
        b.set(40, noPan ? std::string() : "200");
    } else {
        b.set(21, text(v.lastSectionCode)).set(36, count(v.cheque));
    }
    return b.done();
}

Record nilChallanDetail(const NilChallanValues& v) {
    const bool current = currentLayout(v.assessmentYear);
    Builder b(kCdFields);
    b.set(2, "CD")
        .set(3, "1")
        .set(4, count(v.recordNo))
        .set(5, count(v.deducteeCount))
        .set(6, "Y")
        .set(18, date(v.quarterEnd));
    // A nil challan writes zeros as "0.00" in the same amount fields that challanDetail fills,
    // because an unset field would come out empty.
    for (int f : {22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35}) b.set(f, "0.00");
    if (current) {
        b.set(39, "0.00");
    } else {
        // A section table not in kNilChallanCodes leaves field 21 empty.
        const std::string key = sectionKey(v.sectionTable);
        for (const auto& c : kNilChallanCodes)
            if (key == c.table) b.set(21, std::string(c.code));
    }
    return b.done();
}

namespace {

// The fields a linked and a zero-tax deductee record share.
Builder deducteeCommon(const DeducteeValues& v) {
    // The builder is returned unfinished so that deducteeDetail and zeroTaxDetail can add their
    // own fields before calling done().
    Builder b(kDdFields);
    b.set(2, "DD")
        .set(3, "1")
        .set(4, count(v.challanRecordNo))
        .set(5, count(v.recordNo))
        .set(6, "O")
        .set(8, v.status == 1 ? "2" : "1")
        .set(10, text(v.pan))
        .set(13, deducteeName(v.name))
        .money(14, v.tax)
        .money(15, v.surcharge)
        .money(16, v.cess)
        .money(17, v.totalTds)
        .money(19, v.deposited)
        .money(22, v.amount)
        .set(23, date(v.date))
        .set(26, rate(v.totalRate));
    return b;
}

}  // namespace

// A placeholder PAN takes precedence over a lower rate: field 30 then holds "C", although field 34
// in the current layout still carries the certificate. With a real PAN, a lower rate gives "A" and
// field 12 stays empty.
Record deducteeDetail(const DeducteeValues& v) {
    const bool current = v.listedLayout || currentLayout(v.assessmentYear);
    const bool placeholder = isPanPlaceholder(v.pan);
    const bool lower = v.rateChoice == int(RateChoice::Lower);
    Builder b = deducteeCommon(v);
    b.set(12, placeholder ? panReference(v.deducteeCode) : std::string())
        .set(24, date(v.date))
        .set(30, placeholder ? "C" : lower ? "A" : "");
    if (current) {
        b.set(33, sectionCode(v.sectionTable, v.assessmentYear, v.totalRate, v.rateChoice))
            .set(34, lower ? textRight(v.certificate) : std::string());
    } else {
        // The test for an empty date comes first, so an empty date never gives "Y", even when
        // yearEnd is empty too.
        b.set(28, yesNo(!v.date.isEmpty() && v.date == v.yearEnd));
    }
    return b.done();
}

// Has three outcomes: a record, an empty result for a section table not handled here, or no record
// with the flag set when remark "A" lacks its certificate. For 194A with the lower-rate choice and
// certificate "X1", the current layout gets "A" in field 30, "94A" in 33 and "X1" in 34. With the
// full-rate choice the remark is "B" and field 34 stays empty.
ZeroTaxRecord zeroTaxDetail(const DeducteeValues& v, bool nilStatement) {
    const std::string key = sectionKey(v.sectionTable);
    const int choice = v.rateChoice;
    const bool lower = choice == int(RateChoice::Lower);
    const bool notFull = choice != int(RateChoice::Full);
    std::string remark, code;
    bool withCertificate = false;
    if (key == "194C") {
        code = "94C";
        if (nilStatement) {
            remark = "T";
        } else {
            // The certificate text decides the remark here, not the rate choice, so the
            // missing-certificate result below cannot arise for 194C.
            remark = text(v.certificate).empty() ? "T" : "A";
            withCertificate = lower;
        }
    } else if (key == "194A" || key == "194I" || key == "193") {
        // The codes are fixed per table; 194I gives "4IB" whatever the rate, without going through
        // sectionCode.
        code = key == "194A" ? "94A" : key == "194I" ? "4IB" : "193";
        remark = lower ? "A" : "B";
        withCertificate = notFull;
    } else if (key == "194J" && !nilStatement) {
        code = "94J";
        remark = "A";
        withCertificate = lower;
    } else {
        // Table 194J also ends here when the statement is nil.
        return {};
    }
    if (remark == "A") {
        if (text(v.certificate).empty()) return {std::nullopt, true};
        withCertificate = true;
    }

    Builder b = deducteeCommon(v);
    // The reference is written for every PAN, whereas deducteeDetail writes it only for a
    // placeholder.
    b.set(12, panReference(v.deducteeCode)).set(30, remark);
    if (currentLayout(v.assessmentYear)) {
        b.set(33, code).set(34, withCertificate ? textRight(v.certificate) : std::string());
    } else {
        b.set(28, "N");
    }
    return {b.done(), false};
}

// ---- lines and files ----

std::string lineText(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) {
        // Cleaned once more because fields can reach this function without passing through
        // Builder. The last field gets a caret too: {"1", "FH"} gives "1^FH^" and a line end.
        out += clean(f);
        out += '^';
    }
    out += "\r\n";
    return out;
}

int64_t StatementLines::add(Record r) {
    // Taken before the record is appended, so the first line is number 1.
    const int64_t no = count() + 1;
    // A record without fields gets one, so that there is a place for the line number.
    if (r.fields.empty()) r.fields.emplace_back();
    r.fields[0] = statements::count(no);
    records_.push_back(std::move(r));
    return no;
}

// Relies on add() having put the line number in field 1. One message is given per overwide amount,
// in line order.
std::vector<std::string> StatementLines::faults() const {
    std::vector<std::string> out;
    for (const auto& r : records_)
        for (int f : r.overwideAmounts)
            out.push_back("=> Line " + r.field(1) + " field " + statements::count(f) +
                          ": the amount " + r.field(f) + " is longer than " +
                          statements::count(kAmountWidth) + " characters");
    return out;
}

std::string StatementLines::bytes() const {
    std::string out;
    for (const auto& r : records_) out += lineText(r.fields);
    return out;
}

// Returns an empty string on success and a message otherwise. Faults are checked before the disk
// is touched, so an existing file stays as it was.
std::string StatementLines::writeTo(const std::string& path) const {
    const auto bad = faults();
    if (!bad.empty()) {
        std::string msg = "The statement was not written: amounts too large for the file";
        for (const auto& line : bad) msg += "\n" + line;
        return msg;
    }
    return writeWholeFile(path, bytes());
}

std::string writeWholeFile(const std::string& path, const std::string& data) {
    // The temporary file lies in the target's folder, so the rename does not have to cross file
    // systems.
    const std::string temp = path + ".tmp";
    // Binary mode keeps the "\r\n" of lineText as it is; text mode on Windows would add another
    // carriage return.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return "The statement file " + path + " could not be created";
    out.write(data.data(), std::streamsize(data.size()));
    // Closing flushes the buffer, so a full disk may show up only here. The stream is therefore
    // tested after the close, and the file is no longer open when it is renamed or removed.
    out.close();
    std::error_code ec;
    if (!out) {
        std::filesystem::remove(temp, ec);
        return "The statement file " + path + " could not be written completely";
    }
    // Until this step a previous statement at `path` is untouched, and a failed write does not
    // leave half a file there. The error_code overload reports failure without throwing.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "The statement file " + path + " could not be created";
    }
    return {};
}

}  // namespace tav::statements
