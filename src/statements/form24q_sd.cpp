/*
 * Turns one employee's annual figures into the salary detail records of the statement. The readers
 * fill a SalaryDetailInputs from database rows, salaryFigures works out the amounts under the
 * rules of the assessment year and the employee's regime, and salaryDetail lays them out as one SD
 * record followed by its S16 and C6A records. The assessment year must be set before the
 * employee's folder is read, because rows are picked by it. The readers add to the figures already
 * held, so each employee needs a fresh input struct.
 */
#include "statements/form24q_sd.h"

#include <algorithm>

#include "company/tablekit.h"
#include "platform/paths/paths.h"
#include "schema/calendar.h"
#include "shell/wpstc_dates.h"

namespace tav::statements {

namespace kit = company::kit;
using dbf::Date;
using dbf::RecordView;
using dbf::Table;

void Figures::add(const Table& t, uint32_t recno, std::initializer_list<const char*> names) {
    add(t, recno, std::vector<const char*>(names));
}

// Adds rather than replaces, so calling it for a second row gives the sum of both. A field the
// table lacks gets no entry and later reads as 0, which lets older tables go through the same
// code.
void Figures::add(const Table& t, uint32_t recno, const std::vector<const char*>& names) {
    const RecordView v = t.record(recno);
    v_.reserve(v_.size() + names.size());   // one table of buckets for the row
    for (const char* n : names) {
        const int i = t.fieldIndex(n);
        if (i >= 0) v_[n] += v.number(i);
    }
}

namespace {

// What the salary detail looks like in one assessment year.
struct YearRules {
    calendar::Ay from;
    bool taxableGross;      // gross salary from n_taxable, no perquisites, tax less rebate (fields 24, 34)
    bool earlierEmployers;  // fields 34 to 38
    bool rentBlock;         // fields 39 to 66; the record has 87 fields
    bool breakdown;         // fields 31 and 67 to 87
    bool headsWithSources;  // the old regime's other heads include the other sources
    bool bothRegimes16;     // the standard deduction is a section 16 item in the new regime too; fields 80, 81
    std::string_view oldOption, newOption;   // field 79
    const char* source;
};

// Each row is a full set of switches, not a change to the row before, so a new layout must repeat
// the flags that still hold. The 2024 row, for example, differs from 2021 only in bothRegimes16
// and in the swapped option letters.
constexpr YearRules kYears[] = {
    {2010, false, false, false, false, false, false, "", "", "the salary detail before AY 2014-15"},
    {2014, true, true, false, false, true, false, "", "", "the salary detail of AY 2014-15"},
    {2017, true, true, true, false, true, false, "", "", "the landlord's and lender's details, Rule 26C"},
    {2019, false, true, true, true, true, false, "", "", "the breakdown of the salary of Form 16 as amended in 2019"},
    {2021, false, true, true, true, false, false, "N", "Y", "the option of s. 115BAC, Finance Act 2020"},
    {2024, false, true, true, true, false, true, "Y", "N", "s. 115BAC(1A) the default regime, Finance Act 2023"},
};

// The result can be null for a year without rules, so it has to be tested before use.
const YearRules* rulesOf(std::string_view year) { return calendar::ruleFor(kYears, year); }

// The short record also has room for fields 39 to 66, but they stay empty there because only the
// rentBlock years fill them.
constexpr int kLongRecord = 87;
constexpr int kShortRecord = 66;
constexpr int kRentLimit = 100000;

// Each row pairs the deduction with the gross amount it came from, for example hhea8 with hhea7
// for 80CCD(1B). The 80C amounts come from the assessee row and the others from the deductions
// row. Sections without a line of their own are summed into OTHERS. Rows of 0 are returned too;
// salaryFigures drops them.
std::vector<ChapterRow> chapterRows(const SalaryDetailInputs& in) {
    const Figures& d = in.ded;
    const Figures& a = in.assessee;
    if (in.newRegime) return {{"80CCD(2)", d["a80hhe"], d["a80hhe"], false}};
    Decimal others;
    for (const char* f : {"hhea2", "a80dd", "a80ddb", "hhea6", "a80gg", "a80gga", "a80m", "a80u", "hhea9", "hhea10"})
        others += d[f];
    return {{"OTHERS", others, others, true},
            {"80C", a["tot_rebate"], a["t_qlfy_amt"], false},
            {"80CCC", d["a80ccc"], d["amtinv"], false},
            {"80CCD(1)", d["a80dda"], d["a80dda"], false},
            {"80CCD(1B)", d["hhea8"], d["hhea7"], false},
            {"80CCD(2)", d["a80hhe"], d["a80hhe"], false},
            {"80D", d["a80d"], d["amtinv1"] + d["amtinv2"], false},
            {"80E", d["a80e"], d["a80e"], false},
            {"80G", d["a80g"], d["a80g"], true},
            {"80TTA", d["hhea4"], d["hhea3"], true}};
}

bool filled(const std::string& pan, const std::string& name) { return !kit::trim(pan).empty() && !kit::trim(name).empty(); }

// A pair counts only when PAN and name stand in the same slot: a PAN in the first slot and a name
// in the second give 0.
int complete(const std::array<std::string, 4>& pans, const std::array<std::string, 4>& names) {
    int n = 0;
    for (size_t i = 0; i < 4; ++i) n += filled(pans[i], names[i]) ? 1 : 0;
    return n;
}

std::string shortName(const std::string& name) { return kit::trim(name.substr(0, std::min<size_t>(40, name.size()))); }

class Fields {
public:
    explicit Fields(int size) { r_.fields.assign(size_t(size), std::string()); }
    // Field numbers start at 1, as in the record layout. A number beyond the record's size is
    // dropped without notice, which lets the same calls serve both the 66-field and the 87-field
    // record.
    void set(int no, std::string s) {
        if (no <= int(r_.fields.size())) r_.fields[size_t(no - 1)] = clean(s);
    }
    // An amount that does not fit is still written, but its field number is noted in the record.
    // The size test comes first so that a field the record lacks is never noted.
    void money(int no, Decimal a) {
        if (no > int(r_.fields.size())) return;
        if (!amountFits(a)) r_.overwideAmounts.push_back(no);
        set(no, amount(a));
    }
    // Moves the record out, so the object must not be used afterwards.
    Record done() { return std::move(r_); }

private:
    Record r_;
};

}  // namespace

// Looks the year up in the same table as salaryFigures, so the question can be asked before any
// employee is read.
std::string salaryDetailYearFault(const std::string& year) {
    if (rulesOf(kit::trim(year))) return {};
    return "The salary detail records of assessment year " + kit::trim(year) +
           " are not known to this program. No statement was written.";
}

// Checks the pattern only: capital letters, with digits at the sixth to ninth places. Lower case
// or surrounding blanks make it fail, so the text must be trimmed beforehand.
bool realPan(std::string_view pan) {
    if (pan.size() != 10) return false;
    for (size_t i = 0; i < 10; ++i) {
        const char c = pan[i];
        const bool digit = i >= 5 && i <= 8;
        if (digit ? (c < '0' || c > '9') : (c < 'A' || c > 'Z')) return false;
    }
    return true;
}

// Leaves the code, serial, joining and leaving dates, person's tax and header income alone; the
// caller has to supply them.
void readAssessee(const Table& t, uint32_t recno, SalaryDetailInputs& in) {
    const RecordView v = t.record(recno);
    in.name = v.text("name");
    in.pan = v.text("panno");
    in.sex = kit::trim(v.text("sex"));
    in.dob = v.date("dob");
    in.newRegime = v.number("taxon").toInt() == 2;
    in.assessee.add(t, recno,
                    {"tds", "t_salary", "st_ded", "p_in_house", "n_in_house", "in_winning", "p_in_other", "n_in_other",
                     "p_in_races", "n_in_races", "lg3", "t_ded_us80", "tot_in_tax", "rebate_88", "surcharge", "bf2",
                     "r_89_90_91", "tot10", "tot_rebate", "t_qlfy_amt"});
}

namespace {

void readFolder(const std::string& folder, SalaryDetailInputs& in, const Figures* deductions);

}  // namespace

Figures readDeductions(const std::string& folder, const std::string& year) {
    Figures ded;
    eachOfYear(folder, "ded_us80", year, [&](const Table& t, uint32_t r) {
        ded.add(t, r,
                {"a80ccc", "amtinv", "a80dda", "hhea7", "hhea8", "a80hhe", "a80d", "amtinv1", "amtinv2", "a80e",
                 "a80g", "hhea3", "hhea4", "hhea2", "a80dd", "a80ddb", "hhea6", "a80gg", "a80gga", "a80m", "a80u",
                 "hhea9", "hhea10"});
        // Stops after the first row of the year, so a second row is not added to the deductions.
        return false;
    });
    return ded;
}

void readEmployeeFolder(const std::string& folder, SalaryDetailInputs& in) { readFolder(folder, in, nullptr); }

void readEmployeeFolder(const std::string& folder, SalaryDetailInputs& in, const Figures& deductions) {
    readFolder(folder, in, &deductions);
}

namespace {

// The year in the input must carry no blanks, since eachOfYear trims only the value stored in the
// row. A null `deductions` means they are read from the folder here.
void readFolder(const std::string& folder, SalaryDetailInputs& in, const Figures* deductions) {
    const std::string& year = in.assessmentYear;
    auto each = [&](const char* name, auto&& fn) { eachOfYear(folder, name, year, fn); };
    auto text = [](const Table& t, uint32_t r, const std::string& f) {
        const int i = t.fieldIndex(f);
        return i < 0 ? std::string() : kit::trim(std::string(t.record(r).text(i)));
    };
    // A salary row without a name is the employer's own, and only the first such row is taken.
    // Rows with a name are other employers.
    bool ownFound = false;
    each("salary", [&](const Table& t, uint32_t r) {
        const int tds = t.fieldIndex("tds");
        // Counted before the rows are told apart, so the tax of the own row is included in
        // previousTax as well.
        if (tds >= 0) in.previousTax += t.record(r).number(tds);
        if (!text(t, r, "name").empty()) {
            const int n = t.fieldIndex("n_taxable");
            if (n >= 0) in.previousSalary += t.record(r).number(n);
        } else if (!ownFound) {
            ownFound = true;
            in.own.add(t, r,
                       {"n_taxable", "emp_tax",   "ent_allow", "salary",    "allow1_rcd", "annuity",   "allow1_tax",
                        "comm_amt",  "bonus",     "advance",   "arrears",   "allow_amt",  "leav_encas", "grat_rcd",
                        "uncom_rcd", "comu_rcd",  "vrs_rcd",   "perk_tax",  "allow_exm",  "uncom_exm", "grat_exm",
                        "leav_exm",  "comu_exm",  "vrs_exm",   "a7",        "a27",        "a29",       "a42",
                        "a43",       "a44"});
            for (size_t i = 0; i < 4; ++i) {
                const std::string n = std::to_string(i + 1);
                in.landlordPan[i] = text(t, r, "plandlord" + n);
                in.landlordName[i] = text(t, r, "nlandlord" + n);
            }
        }
        return true;
    });
    each("mperks", [&](const Table& t, uint32_t r) {
        const int p = t.fieldIndex("p_in_lieu");
        if (p >= 0) in.profitsInLieu += t.record(r).number(p);
        return true;
    });
    each("tds16a", [&](const Table& t, uint32_t r) {
        const int p = t.fieldIndex("tds");
        if (p >= 0) in.otherCredits += t.record(r).number(p);
        return true;
    });
    in.ded = deductions ? *deductions : readDeductions(folder, year);
    each("housepro", [&](const Table& t, uint32_t r) {
        for (size_t i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            in.lenderPan[i] = text(t, r, "plender" + n);
            in.lenderName[i] = text(t, r, "nlender" + n);
        }
        // Only the first housepro row of the year supplies the lenders.
        return false;
    });
}

}  // namespace

Decimal componentSalary(const Figures& own) {
    Decimal gross;
    for (const char* f : kComponentSalary) gross += own[f];
    return gross;
}

// Travel and house rent stay 0 under the new regime, so the total can be summed the same way for
// both.
SalaryExemptions salaryExemptions(const Figures& s, bool newRegime) {
    SalaryExemptions e;
    e.gratuity = s["grat_exm"];
    e.commuted = s["comu_exm"];
    e.leave = s["leav_exm"];
    if (newRegime) {
        e.others = s["vrs_exm"];
    } else {
        const Decimal entertainment = s["a27"] - s["a29"];
        e.travel = s["a7"];
        e.houseRent = s["a42"] - s["a44"];
        // What is left of the exempt allowances once the parts shown elsewhere are taken out. With
        // allow_exm 200000, uncom_exm 0, entertainment 5000, house rent 100000 and travel 19200,
        // the rest is 75800. Travel, house rent and others then add up to 195000, the exempt
        // amount less entertainment, so nothing is counted twice.
        e.others = (s["allow_exm"] + s["uncom_exm"]) - entertainment - e.houseRent - e.travel;
    }
    e.total = e.travel + e.gratuity + e.commuted + e.leave + e.houseRent + e.others;
    return e;
}

// Deductions of 150000 against an income of 120000 give 120000; against a loss of 5000 they give
// 0.
Decimal chapterTotal(const SalaryDetailInputs& in, Decimal grossTotalIncome) {
    // a loss leaves no income for the deductions to come off
    return Decimal::min(in.newRegime ? in.ded["a80hhe"] : in.assessee["t_ded_us80"],
                        Decimal::max(grossTotalIncome, Decimal()));
}

// The old regime takes the salary income and the deduction total as stored in the assessee row,
// while the new regime's are worked out here from the components.
std::optional<SalaryFigures> salaryFigures(const SalaryDetailInputs& in) {
    const YearRules* rules = rulesOf(in.assessmentYear);
    if (!rules) return std::nullopt;
    const YearRules& y = *rules;
    const Figures& a = in.assessee;
    const Figures& s = in.own;
    const bool nr = in.newRegime;
    SalaryFigures f;

    f.profitsInLieu = y.taxableGross ? Decimal() : in.profitsInLieu;
    // In the earlier layout emp_tax and ent_allow are added to the gross, and under the old regime
    // they appear again as section 16 items.
    f.gross = y.taxableGross ? s["n_taxable"] + s["emp_tax"] + s["ent_allow"] : componentSalary(s);
    // perk_tax includes the profits in lieu, which have a field of their own. With perk_tax 50000
    // and 20000 in lieu, perquisites are 30000 and the two together still add 50000 to the total
    // salary.
    f.perquisites = y.taxableGross ? Decimal() : s["perk_tax"] - f.profitsInLieu;
    f.totalSalary = f.gross + f.perquisites + f.profitsInLieu + in.previousSalary;
    f.exempt = salaryExemptions(s, nr);

    if (!nr) {
        if (!s["emp_tax"].isZero()) f.sec16.push_back({"16(iii)", s["emp_tax"]});
        if (!s["ent_allow"].isZero()) f.sec16.push_back({"16(ii)", s["ent_allow"]});
    }
    // The old regime has this item in every year, the new one only where bothRegimes16 is set. The
    // same condition governs st_ded in the new regime's salary income below, so the two must
    // change together.
    if ((!nr || y.bothRegimes16) && !a["st_ded"].isZero()) f.sec16.push_back({"16(ia)", a["st_ded"]});
    for (const SalaryFigures::Item16& i : f.sec16) f.sec16Total += i.amount;

    f.sources = a["in_winning"] + a["p_in_other"] + a["n_in_other"] + a["p_in_races"] + a["n_in_races"];
    if (nr) {
        // With a total salary of 900000, exemptions of 100000 and st_ded 50000, the 2024 rules
        // give 750000 and the 2021 rules 800000.
        f.salaries = f.totalSalary - f.exempt.total - (y.bothRegimes16 ? a["st_ded"] : Decimal());
        f.house = a["lg3"];
        f.otherHeads = a["lg3"];
    } else {
        f.salaries = a["t_salary"];
        f.house = a["p_in_house"] + a["n_in_house"];
        f.otherHeads = f.house + (y.headsWithSources ? f.sources : Decimal());
    }
    // Built from house and sources, not from otherHeads, which in some years already contains the
    // sources and would count them twice.
    f.grossTotalIncome = f.salaries + f.house + f.sources;
    f.chapterTotal = chapterTotal(in, f.grossTotalIncome);
    // The listed rows need not add up to chapterTotal, which is capped at the income and, in the
    // old regime, comes from a stored figure.
    for (const ChapterRow& r : chapterRows(in))
        if (r.deduction > Decimal()) f.chapter.push_back(r);
    f.totalIncome = f.grossTotalIncome - f.chapterTotal;
    return f;
}

// A refusal returns no records, whereas a warning leaves them complete. For a missing landlord or
// lender the income and deduction totals are already set when it returns; for an unknown year they
// stay 0.
SalaryDetail salaryDetail(const SalaryDetailInputs& in) {
    SalaryDetail out;
    const std::optional<SalaryFigures> figures = salaryFigures(in);
    if (!figures) {
        out.refusal = salaryDetailYearFault(in.assessmentYear);
        return out;
    }
    const SalaryFigures& sf = *figures;
    // Cannot be null here, because salaryFigures has already found rules for the same year.
    const YearRules& y = *rulesOf(in.assessmentYear);
    const Figures& a = in.assessee;
    const Figures& s = in.own;
    const bool nr = in.newRegime;
    const calendar::Year& year = *calendar::find(in.assessmentYear);
    const Decimal gross = sf.gross, perquisites = sf.perquisites, profitsInLieu = sf.profitsInLieu;
    // Read from the assessee row in both regimes, so it can differ from sf.house, which is lg3 in
    // the new one. It decides only the lender check and the lender fields.
    const Decimal house = a["p_in_house"] + a["n_in_house"];
    const Decimal gti = sf.grossTotalIncome, chapterTotal = sf.chapterTotal;

    const std::string who = "Employee " + shortName(in.name) + " (" + in.code + " )";
    out.grossTotalIncome = gti;
    out.chapterTotal = chapterTotal;
    // The engine keeps the new regime's total income (lg4) rounded to tens, and the
    // header counts it with the 80CCD(2) deduction added back: a figure within that
    // rounding of this one is the same income.
    const Decimal ten(10), employer = in.ded["a80hhe"];
    // With an income of 1234567 and an employer's contribution of 50000, the remaining 1184567
    // rounds to 1184570, and adding the 50000 back gives 1234570. A header of 1234570 therefore
    // raises no warning.
    const Decimal roundedIncome = ((gti - employer) / ten).rounded(0) * ten + employer;
    if (gti != in.headerIncome && !(nr && roundedIncome == in.headerIncome))
        out.warning = who + "\r Please Check Salary ";
    if (y.rentBlock) {
        // One complete landlord is enough, however many slots are filled. Rent of exactly 100000
        // is not over the limit.
        if (s["a43"] > Decimal(kRentLimit) && complete(in.landlordPan, in.landlordName) == 0) {
            out.refusal = who + " Rent paid is more than 1 LAC\rLANDLORD Name or PAN Number missing\r Please Rectify ";
            return out;
        }
        if (house < Decimal() && complete(in.lenderPan, in.lenderName) == 0) {
            out.refusal = who + "\rHousing Loan Provider Name or PAN Number missing\r Please Rectify ";
            return out;
        }
    }

    const Date fyFirst = year.fyStart(), fyLast = year.fyEnd();
    const bool over80 = !in.dob.isEmpty() && shell::susenior(in.dob, year.label());
    const bool over60 = !in.dob.isEmpty() && shell::ssenior(in.dob, year.label());
    const Decimal deducted = in.personTax + a["tds"];

    Fields f(y.rentBlock ? kLongRecord : kShortRecord);
    const std::string serial = count(in.serial);
    f.set(2, "SD");
    f.set(3, "1");
    f.set(4, serial);
    f.set(5, "A");
    f.set(7, in.pan);
    f.set(9, deducteeName(in.name));
    // Age comes before sex, and the higher age group is tested first. A missing birth date leaves
    // the choice to sex, where anything but "M" gives "W".
    f.set(10, over80 ? "O" : over60 ? "S" : in.sex == "M" ? "G" : "W");
    // The period of employment is cut to the financial year: a joining date that is empty or
    // before its first day becomes that day, and the leaving date is limited to the last day
    // likewise.
    f.set(11, date(!in.joined.isEmpty() && in.joined >= fyFirst ? in.joined : fyFirst));
    f.set(12, date(!in.left.isEmpty() && in.left < fyLast ? in.left : fyLast));
    f.money(13, sf.totalSalary);
    // This count and the one in field 21 must equal the number of S16 and C6A records that follow.
    // Both come from the lists the loops at the end run over.
    f.set(15, count(int64_t(sf.sec16.size())));
    f.money(16, sf.sec16Total);
    f.money(17, sf.salaries);
    f.money(18, sf.otherHeads);
    f.money(19, gti);
    f.set(21, count(int64_t(sf.chapter.size())));
    f.money(22, chapterTotal);
    f.money(23, gti - chapterTotal);
    // Where the rebate is taken off here there is no field 78; the later layouts give the tax in
    // full and state the rebate there.
    f.money(24, y.taxableGross ? a["tot_in_tax"] - a["rebate_88"] : a["tot_in_tax"]);
    f.money(25, a["surcharge"]);
    f.money(26, a["bf2"]);
    f.money(27, a["r_89_90_91"]);
    f.money(28, a["tot10"]);
    f.money(29, deducted);
    // Negative when more was deducted than tot10.
    f.money(30, a["tot10"] - deducted);
    // The sum of the deductions that chapterRows lists as 80C, 80CCC and 80CCD(1), before any cap
    // by the income.
    if (y.breakdown) f.money(31, nr ? Decimal() : a["tot_rebate"] + in.ded["a80ccc"] + in.ded["a80dda"]);
    if (y.earlierEmployers) {
        f.money(34, y.breakdown ? gross + perquisites + profitsInLieu : gross);
        f.money(35, in.previousSalary);
        f.money(36, in.personTax);
        f.money(37, in.previousTax);
        // "Y" when the fourth character of the PAN is not P; a PAN too short to have one gives
        // "N".
        f.set(38, in.pan.size() >= 4 && in.pan[3] != 'P' ? "Y" : "N");
    }
    if (y.rentBlock) {
        const bool rent = s["a43"] > Decimal(kRentLimit);
        f.set(39, rent ? "Y" : "N");
        f.set(40, rent ? count(complete(in.landlordPan, in.landlordName)) : "0");
        const bool loss = house < Decimal();
        f.set(49, loss ? "Y" : "N");
        f.set(50, loss ? count(complete(in.lenderPan, in.lenderName)) : "0");
        // The four slots fill fields 41 to 48 for landlords and 51 to 58 for lenders, PAN before
        // name. Slots keep their places, so an empty one leaves a gap.
        for (int i = 0; i < 4; ++i) {
            if (rent) {
                f.set(41 + 2 * i, in.landlordPan[size_t(i)]);
                f.set(42 + 2 * i, in.landlordName[size_t(i)]);
            }
            if (loss) {
                f.set(51 + 2 * i, in.lenderPan[size_t(i)]);
                f.set(52 + 2 * i, in.lenderName[size_t(i)]);
            }
        }
        f.set(59, "N");
    }
    if (y.breakdown) {
        f.money(67, gross);
        f.money(68, perquisites);
        f.money(69, profitsInLieu);
        // Under the new regime fields 70 and 74 are left empty rather than written as 0.
        if (!nr) f.money(70, sf.exempt.travel);
        f.money(71, s["grat_exm"]);
        f.money(72, s["comu_exm"]);
        f.money(73, s["leav_exm"]);
        if (!nr) f.money(74, sf.exempt.houseRent);
        f.money(75, sf.exempt.others);
        f.money(76, sf.exempt.total);
        f.money(77, sf.sources);
        f.money(78, a["rebate_88"]);
        f.set(79, std::string(nr ? y.newOption : y.oldOption));
        if (y.bothRegimes16) {
            f.set(80, "0.00");
            f.money(81, in.otherCredits);
        }
    }
    // The SD record must go in first, since the S16 and C6A records belong to it and repeat its
    // serial in field 4.
    out.records.push_back(f.done());

    // the employee's S16 and C6A lines: kind, record number, item number, id
    auto item = [&](int size, const char* kind, size_t i, const char* id) {
        Fields r(size);
        r.set(2, kind);
        r.set(3, "1");
        r.set(4, serial);
        r.set(5, count(int64_t(i) + 1));
        r.set(6, id);
        return r;
    };
    for (size_t i = 0; i < sf.sec16.size(); ++i) {
        Fields r = item(7, "S16", i, sf.sec16[i].id);
        r.money(7, sf.sec16[i].amount);
        out.records.push_back(r.done());
    }
    for (size_t i = 0; i < sf.chapter.size(); ++i) {
        const ChapterRow& c = sf.chapter[i];
        Fields r = item(9, "C6A", i, c.id);
        r.money(7, c.deduction);
        r.money(8, c.gross);
        // Only OTHERS, 80G and 80TTA state the deduction a second time; for the other sections
        // field 9 stays empty.
        if (c.repeated) r.money(9, c.deduction);
        out.records.push_back(r.done());
    }
    return out;
}

}  // namespace tav::statements
