// Annexure II of the paper Form 24Q of AY 2014-15 on: the year's salary and tax of
// every salaried employee, 20 to a page in two parts.
#include <vector>

#include "registers/paper24q.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

namespace {

// A cell's first and last column, counted from 1 and both included: {2, 7} is 6 wide. The bars lie
// outside, at `from` - 1 and `to` + 1, so neighbouring spans must leave exactly one column between
// them.
struct Span {
    int from, to;
    int width() const { return to - from + 1; }
};

// A line of cells with a bar before each and after the last; `texts` centred in them.
Line cellsLine(const std::vector<Span>& spans, const std::vector<std::string>& texts = {}, bool dashes = false) {
    Line l;
    for (size_t i = 0; i < spans.size(); ++i) {
        // Each cell draws only its left bar, which is also the right bar of the cell before it;
        // the last bar is added after the loop. `spans` must not be empty because of `back()`
        // there.
        l.bar(spans[i].from - 1);
        if (dashes) l.dashes(spans[i].from, spans[i].to);
        else if (i < texts.size()) l.at(spans[i].from, centred(texts[i], spans[i].width()));
    }
    return l.bar(spans.back().to + 1);
}

// Part one: column 334 is two cells of dates under one heading.
const std::vector<Span> kOne = {{2, 7},     {9, 18},    {20, 54},   {56, 69},   {71, 80},
                                {82, 91},   {93, 102},  {104, 113}, {115, 124}, {126, 135},
                                {137, 146}, {148, 157}, {159, 168}, {170, 179}};
// The columns of `kOne` with {71, 80} and {82, 91} merged into {71, 91}, so no bar stands at 81.
// That makes 13 cells against 14, and a cell after the dates has an index one lower here than in
// `kOne`.
const std::vector<Span> kOneJoined = {{2, 7},     {9, 18},    {20, 54},   {56, 69},   {71, 91},
                                      {93, 102},  {104, 113}, {115, 124}, {126, 135}, {137, 146},
                                      {148, 157}, {159, 168}, {170, 179}};
const std::vector<Span> kTwo = {{2, 7},    {9, 18},   {20, 29},   {31, 40},    {42, 51},
                                {53, 62},  {64, 73},  {75, 84},   {86, 95},    {97, 106},
                                {108, 127}, {129, 147}, {149, 159}, {161, 171}, {173, 190}};

using Heading = std::vector<const char*>;

std::vector<Heading> partOneHeadings(bool sixteenIa) {
    return {
        {"Serial", "Number"},
        {"Permanent", "Account", "Number of", "employee"},
        {"Name of the Employee"},
        {"Write \"S\"  for", "Age 60-80 year", "\"O\" for >80", "senior citizen", "\"G\" for others"},
        {"Date from which", "employed with", "current employer"},
        {"Taxable", "amount on", "which tax", "is deduct", "by the", "current", "employer"},
        {"Taxable", "amount on", "which tax", "is deduct", "by the", "previous", "employer"},
        {"Total", "amount of", "Salary", "", "(335+336)"},
        {"Total", "deduction", "under", "section", "16(ii)", sixteenIa ? "& 16(ia)" : ""},
        {"Total", "deduction", "under", "section", "16(iii)"},
        {"Income", "chargeable", "under the", "head", "\"Salaries\"", "( 337 -", "(338+339))"},
        {"Income", "under any", "head other", "than the", "\"Salaries\"", "sec192(2B)"},
        {"Gross", "total", "income", "(Total of", "col. 340", "and 341)"},
    };
}

// One heading for each of the 15 spans of `kTwo`, in the same order. Seven lines is the limit, as
// `partTwoHeader` prints no more.
const std::vector<Heading> kPartTwoHeadings = {
    {"Serial", "Number"},
    {"Aggregate", "amount of", "deductions", "80C,80CCC", "80CCD"},
    {"Amount", "deductible", "under any", "other", "provision", "of ch. VIA"},
    {"Total", "amount", "deductible", "under ch.", "VIA (Total", "of 343&344"},
    {"Total", "taxable", "income", "col. 342", "minus", "col. 345)"},
    {"Income", "Tax", "on Total", "Income"},
    {"Surcharge"},
    {"Education", "cess"},
    {"Income", "tax", "Relief", "under", "Sec. 89"},
    {"Net Tax", "payable", "", "", "( 347+348+", "349-350)"},
    {"Total amount of tax", "deducted at source", "for the whole year", "[ aggregate of the", "amount in col. 325",
     "of the Ann I for all", "the four quarter ]"},
    {"Reported amount of", "tax deducted by", "previous employers", "/deductors Income", "included in total",
     "taxable Income in", "column 346"},
    {"Total Tax", "deducted", "", "", "", "", "352 + 353"},
    {"Shortfall", "in Ded.(+)", "Excess tax", "( - )", "", "351 - 354"},
    {"Whether tax", "deducted at", "higher rate due", "to non furnishing", "of PAN by", "Deductor", "( Yes / No )"},
};

// Turns the headings sideways: the k-th line of every column, empty where a heading is shorter, so
// the result keeps one entry per column.
std::vector<std::string> lineOf(const std::vector<Heading>& h, size_t k) {
    std::vector<std::string> out;
    for (const Heading& col : h) out.push_back(k < col.size() ? col[k] : "");
    return out;
}

void partOneHeader(PaperText& out, bool sixteenIa) {
    const std::vector<Heading> h = partOneHeadings(sixteenIa);
    out.rule(180);
    for (size_t k = 0; k < 6; ++k) out.line(cellsLine(kOneJoined, lineOf(h, k)));
    std::vector<std::string> seventh = lineOf(h, 6);
    // Index 4 is column 334. Its own heading ends before the seventh line, so the free slot takes
    // "Date to" and "Date from" is then inserted before it; the 13 texts become the 14 that `kOne`
    // needs.
    seventh[4] = "Date to";
    seventh.insert(seventh.begin() + 4, "Date from");
    out.line(cellsLine(kOne, seventh));
    out.line(cellsLine(kOne, {}, true));
    std::vector<std::string> numbers;
    for (int n = 330; n <= 342; ++n) numbers.push_back(std::to_string(n));
    out.line(cellsLine(kOneJoined, numbers));
    out.line(cellsLine(kOne, {}, true));
}

void partTwoHeader(PaperText& out) {
    out.rule(191);
    for (size_t k = 0; k < 7; ++k) out.line(cellsLine(kTwo, lineOf(kPartTwoHeadings, k)));
    out.line(cellsLine(kTwo, {}, true));
    // The serial number column keeps its number 330 from part one; the other 14 run from 343 to
    // 356.
    std::vector<std::string> numbers = {"330"};
    for (int n = 343; n <= 356; ++n) numbers.push_back(std::to_string(n));
    out.line(cellsLine(kTwo, numbers));
    out.line(cellsLine(kTwo, {}, true));
}

Decimal whole(Decimal d) { return d.rounded(0); }

// The printed (rounded) amounts of an employee's line: 335 to 342, then 343 to 355.
struct Printed {
    Decimal one[8], two[13];
};
Printed printed(const AnnexureTwoRow& r) {
    Printed p;
    // Column 335 adds `profTax` and `entertainment` to `own`, and 338 and 339 take them off again.
    // With own 500000, profTax 2400, standard 50000 and the rest nil, 335 is 502400, 338 is 50000,
    // 339 is 2400 and 340 is 450000.
    const Decimal c335 = r.own + r.profTax + r.entertainment, c336 = r.previous, c337 = c335 + c336,
                  c338 = r.entertainment + r.standard, c339 = r.profTax, c340 = c337 - (c338 + c339),
                  c341 = r.otherHeads, c342 = c340 + c341;
    const Decimal one[8] = {c335, c336, c337, c338, c339, c340, c341, c342};
    // 344 is what remains of `chapterVIA` after 343, so the two add up to 345 before rounding.
    const Decimal c343 = r.tot_rebate + r.a80ccc, c344 = r.chapterVIA - (r.a80ccc + r.tot_rebate), c345 = r.chapterVIA,
                  c346 = c342 - c345, c354 = r.personTds + r.reported;
    const Decimal two[13] = {c343, c344,      c345,       c346,      r.tax - r.rebate, r.surcharge, r.cess,
                             r.relief, r.net, r.personTds, r.reported, c354,            r.net - c354};
    // Rounding comes last, on each finished figure, so a printed sum can differ from its printed
    // parts: 100.40 and 100.40 print as 100 and 100, their sum 200.80 as 201.
    for (int i = 0; i < 8; ++i) p.one[i] = whole(one[i]);
    for (int i = 0; i < 13; ++i) p.two[i] = whole(two[i]);
    return p;
}

Line partOneLine(const Printed& p, const AnnexureTwoRow* r, int serial) {
    Line l = cellsLine(kOne);
    // Without a row, as for the totals, the first six cells stay blank. The age cell is put
    // together by hand: 5 blanks, a one-character age and 8 blanks fill its 14 columns, and a
    // longer text would run over the bar.
    if (r) {
        l.amount(2, 7, Decimal(int64_t(serial)))
            .cell(9, 18, r->pan)
            .cell(20, 54, r->name)
            .at(56, "     " + r->age + "        ")
            .date(71, r->from)
            .date(82, r->to);
    }
    for (int i = 0; i < 8; ++i) l.amount(kOne[size_t(6 + i)].from, kOne[size_t(6 + i)].to, p.one[i]);
    return l;
}

Line partTwoLine(const Printed& p, const AnnexureTwoRow* r, int serial) {
    Line l = cellsLine(kTwo);
    if (r) l.amount(2, 7, Decimal(int64_t(serial)));
    // Nine figures, 343 to 351, go into cells 1 to 9. 352 is then set in the middle of its 20
    // columns as 5 blanks, 10 characters and 5 blanks, and the last cell, 356, gets no text.
    for (int i = 0; i < 9; ++i) l.amount(kTwo[size_t(1 + i)].from, kTwo[size_t(1 + i)].to, p.two[i]);
    l.at(108, "     " + shell::ssall(p.two[9], 10) + "     ");
    l.amount(129, 147, p.two[10]).amount(149, 159, p.two[11]);
    // An employee's 355 ends in column 170 with a blank after it, while the total reaches to 171.
    if (r) l.at(161, shell::ssall(p.two[12], 10) + " ");
    else l.amount(161, 171, p.two[12]);
    return l;
}

}  // namespace

void writeAnnexureTwoSignature(PaperText& out, const PaperContext& c) {
    // The columns below count on `dotted` giving exactly 30 characters: the name from 102 ends at
    // 131, five dots take 132 to 136 and the designation starts at 137.
    const std::string person = dotted(c.vc_r_per), designation = dotted(c.vc_r_des);
    out.line(Line().at(4, "Place:").at(11, c.vplace).at(94, person + "......."));
    out.line(Line().at(88, "Signature of person responsible for deducting tax at source"));
    out.line(Line()
                 .at(30, "Name and Designation of person responsible for deducting tax at source:")
                 .at(102, person)
                 .at(132, ".....")
                 .at(137, designation)
                 .at(167, ".."));
    out.line(Line().at(4, "Date :").at(11, dateCell(c.vc_r_date)));
}

void anii(PaperText& out, const PaperContext& c, const std::vector<AnnexureTwoRow>& rows) {
    const bool sixteenIa = standardDeductionHeading(c.year);
    out.line(centred("ANNEXURE II", 148));
    out.line(centred("Detail of salary paid / credited during the Financial Year " + c.finYear + " and net tax payable",
                     148));
    partOneHeader(out, sixteenIa);
    Printed total;
    // The printed figures of the rows since the last page break. Part two of the same employees
    // can only follow once part one of the page is closed, so they are kept until then.
    std::vector<Printed> page;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Printed p = printed(rows[i]);
        // Adds the rounded figures, so a total agrees with the column as printed. `total` is not
        // reset between pages, so each page closes with the sum from the first employee on.
        for (int k = 0; k < 8; ++k) total.one[k] += p.one[k];
        for (int k = 0; k < 13; ++k) total.two[k] += p.two[k];
        out.line(partOneLine(p, &rows[i], int(i) + 1));
        page.push_back(p);
        // A page closes after 20 rows or at the last row: 45 rows close at i = 19, 39 and 44. With
        // no rows at all, neither totals nor part two are written.
        if (page.size() < 20 && i + 1 < rows.size()) continue;
        out.line(cellsLine(kOne, {}, true));
        out.line(partOneLine(total, nullptr, 0));
        out.rule(180);
        out.line();
        out.line();
        partTwoHeader(out);
        // Index of the page's first employee: at i = 44 with 5 rows kept it is 40, so part two
        // numbers them 41 to 45 as part one did.
        const size_t first = i + 1 - page.size();
        for (size_t k = 0; k < page.size(); ++k)
            out.line(partTwoLine(page[k], &rows[first + k], int(first + k) + 1));
        out.line(cellsLine(kTwo, {}, true));
        out.line(partTwoLine(total, nullptr, 0));
        out.rule(191);
        page.clear();
        // There is no eject after the last page, so the signature follows on the same sheet.
        if (i + 1 < rows.size()) {
            out.eject();
            partOneHeader(out, sixteenIa);
        }
    }
    writeAnnexureTwoSignature(out, c);
}

}  // namespace tav::registers
