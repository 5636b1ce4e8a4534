/*
 * Builds the text of paper Form 26Q and returns its bytes, plus a message when sections were not
 * recognised. The challan list is read once, and its order ties the report together: position i
 * gives the printed serial, the link set and the annexure of one challan. Page one comes first,
 * then continuation pages for a long list, then the annexures, where each link leads to a
 * deduction row and from there to the deductee's master. Links must be read into Sources before an
 * annexure is written. One Annexures object serves the whole run, so its section and field lookups
 * carry over from challan to challan.
 */
#include "registers/pfile26q.h"

#include <map>

#include "company/tablekit.h"
#include "registers/paperform.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

namespace kit = company::kit;
using statements::ChallanRowData;
using statements::Sources;

namespace {

// Bars stand 11 columns apart, which leaves ten-character cells: between bars 16 and 27 the cell
// is 17 to 26. The heading strings, the column pairs in challanRow and those in challanClose
// repeat this grid, so a change to one needs the same change in the others.
constexpr int kChallanBars[] = {5, 16, 27, 38, 49, 60, 71, 82, 93, 104, 115, 126};
constexpr const char* kChallanHead[] = {
    "-------------------------------------------------------------------------------------------------------------------------|",
    "|  Sr. No. |   TAX    | Interest |   Fee    |  Others  |Total Tax |Mode of   | BSR Code |Challan Srl Date on  | Minor    |",
    "|          |          |          |          |          | Deposited| payment  | /Rct No  | No/DDO sr| which Tax| Head of  |",
    "|          |          |          |          |          |          |          |   24G    |   No 24G | Deposited| challan  |",
    "|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
    "|   401    |   402    |   403    |   404    |   405    |   406    |    407   |   408    |    409   |    410   |    411   |",
    "|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|----------|",
};
// Points at the last heading line, the one under the column numbers, so that the total row is
// ruled off on the same grid. Adding or removing a heading line moves this index.
const char* const kCellRule = kChallanHead[6];

struct Totals {
    Decimal tds, interest, fee, others, amount;
    void add(const statements::ChallanValues& v) {
        tds += v.tds;
        interest += v.interest;
        fee += v.fee;
        others += v.others;
        amount += v.amount;
    }
};

Line challanBars() {
    Line l;
    for (int b : kChallanBars) l.bar(b);
    return l;
}

void challanHead(PaperText& out) {
    for (const char* h : kChallanHead) out.line(framed(Line().at(5, h)));
}

// The bars are laid down first and the cells filled between them. Payment mode "C" and minor head
// "200" are constants here, not taken from the challan.
void challanRow(PaperText& out, size_t serial, const statements::ChallanValues& v) {
    Line l = challanBars();
    l.at(8, shell::ssall(Decimal(int64_t(serial)), 5))
        .amount(17, 26, v.tds)
        .amount(28, 37, v.interest)
        .amount(39, 48, v.fee)
        .amount(50, 59, v.others)
        .amount(61, 70, v.amount)
        .at(76, "C")
        .cell(83, 92, v.bankCode)
        .cell(94, 103, v.challan)
        .date(105, v.depositDate)
        .at(118, "200");
    out.line(framed(l));
}

// Takes its totals from the caller, so the same closing serves both a page's running sum and the
// grand total.
void challanClose(PaperText& out, const Totals& t) {
    out.line(framed(Line().at(5, kCellRule)));
    Line total = challanBars();
    total.at(8, "Total")
        .plain(17, 26, t.tds)
        .plain(28, 37, t.interest)
        .plain(39, 48, t.fee)
        .plain(50, 59, t.others)
        .plain(61, 70, t.amount);
    out.line(framed(total));
    out.line(framed(Line().bar(5).dashes(6, 125).bar(126)));
}

// Draws its own side bars at 1 and 188 and is widened to 189, so the line carries one blank after
// the right bar. Callers pass it to the output as it is, without framed.
Line boxLine(int col, const std::string& label, const std::string& value) {
    Line l;
    l.widen(189).bar(1).bar(188).at(189, " ");
    l.at(col, label).at(54, ":").at(56, value);
    return l;
}

void continuationHead(PaperText& out, const PaperContext& c) {
    out.rule(188);
    out.line(boxLine(5, "Tax Deduction Account Number", c.vtan));
    out.line(framed(Line().at(5, "Name").at(54, ":").at(56, c.vcname)));
    challanHead(out);
}

// ---- deductee annexure ----

constexpr int kRowBars[] = {3, 8, 25, 34, 45, 86, 97, 108, 119, 130, 141, 152, 163, 174, 186};
constexpr const char* kAnnexureHead[] = {
    "| Sr.|    Deductee    |Deductee|  PAN of  | Name of the Deductee                   | Section  |  Date of | Amount   | Total Tax|Total Tax |Date of   | Rate at  |Reason for|Certificate|",
    "| No.|    Refrence    | Code   |   the    |                                        |   code   | Payment/ | paid /   | deducted | deposited|deduction |  which   |non deduct|  number   |",
    "|    |    number      |        | Deductee |                                        |          |  credit  | credited |          |          |          | deducted |-ion/lower|  u/s 197  |",
    "|412 |      413       | 414    |    415   |              416                       |    417   |   418    |   419    |   420    |   421    |   422    |    423   |   424    |   425     |",
    "|----|----------------|--------|----------|----------------------------------------|----------|----------|----------|----------|----------|----------|----------|----------|-----------|",
};
// The rule below the column numbers, reused above the totals. The index follows the order of the
// heading lines.
const char* const kRowRule = kAnnexureHead[4];

void anhead(PaperText& out) {
    out.line(Line().dashes(3, 185));
    for (const char* h : kAnnexureHead) out.line(Line().at(3, h));
}

// The grid is built on the first call and then copied for each caller, so a row can be filled in
// without touching the shared one.
Line rowBars() {
    static const Line bars = [] {
        Line l;
        for (int b : kRowBars) l.bar(b);
        return l;
    }();
    return bars;
}

// Sums for one annexure. They are not reset at a page break, so the total at the foot of a later
// page includes the earlier pages of that annexure.
struct Running {
    Decimal amount, totalTds, deposited;
};

void annexureTotal(PaperText& out, const Running& r) {
    out.line(Line().at(3, kRowRule));
    out.line(rowBars().amount(109, 118, r.amount).amount(120, 129, r.totalTds).amount(131, 140, r.deposited));
    out.line(Line().dashes(3, 185));
}

// The master's fields a row prints; all empty without a master.
struct MasterFields {
    bool found = false;
    // These are views, not copies: they own no text and hold good only as long as the master data
    // behind them stays in place.
    std::string_view name, pan, cert;
    int64_t status = 0, rateType = 0;
};
// Field positions of a table, found once for all its rows.
struct MasterIndex {
    int name = -1, pan = -1, cert = -1, status = -1, rateType = -1;
};
// The code is trimmed before the lookup. The field positions are resolved at the first master
// found and kept in ix, which relies on later masters having the same field layout. When no master
// is found the result keeps its defaults: empty texts, zero numbers and found false.
MasterFields masterOf(Sources& src, std::string_view ocode, MasterIndex& ix) {
    MasterFields m;
    if (const auto v = src.master(kit::trim(ocode))) {
        if (ix.name < 0) ix = {v->index("name"), v->index("panno"), v->index("cert_no"), v->index("status"),
                               v->index("tds_r_at")};
        m.found = true;
        m.name = v->text(ix.name);
        m.pan = v->text(ix.pan);
        m.cert = v->text(ix.cert);
        m.status = v->number(ix.status).toInt();
        m.rateType = v->number(ix.rateType).toInt();
    }
    return m;
}

// Resolves the field names of a deduction table once, so that printing a row needs no search by
// name. An instance fits only the table it was built from.
struct DeductionIndex {
    int ocode, date, amount, totalTds, totalRat, adj;
    explicit DeductionIndex(const dbf::Table& t)
        : ocode(t.fieldIndex("ocode")), date(t.fieldIndex("date")), amount(t.fieldIndex("amount")),
          totalTds(t.fieldIndex("total_tds")), totalRat(t.fieldIndex("total_rat")), adj(t.fieldIndex("adj_amt")) {}
};

// Fills the columns that linked rows and zero-tax rows have in common; the caller adds section,
// deposited amount, rate, reason and certificate. Without a master the PAN and name cells stay
// blank and the row is still printed.
Line deducteeRow(int serial, const dbf::RecordView& d, const DeductionIndex& x, const MasterFields& m) {
    Line l = rowBars();
    l.plain(4, 7, Decimal(int64_t(serial)))
        .cell(9, 24, d.text(x.ocode))
        .at(29, m.found && m.status == 1 ? "02" : "01")
        .cell(35, 44, m.pan)
        .cell(46, 85, m.name)
        .date(98, d.date(x.date))
        .amount(109, 118, d.number(x.amount))
        .amount(120, 129, d.number(x.totalTds));
    return l;
}

class Annexures {
public:
    Annexures(PaperText& out, const PaperContext& c, Sources& src) : out_(out), c_(c), src_(src) {}

    // Prints the annexure of one challan. The index must be the challan's position in the list
    // given to readLinks, since the links are fetched by it. With last set, the quarter's zero-tax
    // rows follow the linked ones under the same serial count and total.
    void write(const ChallanRowData& ch, size_t index, bool last) {
        const statements::ChallanValues& v = ch.values;
        out_.line(centred("Annexure-Deductee wise break-up of TDS", 135));
        out_.line(centred("Details of amount paid / credited during the quarter ended " + c_.period.vper +
                              "  and of tax deducted at source",
                          186));
        out_.line(Line().dashes(3, 185));
        out_.line(Line().bar(3).at(7, "Tax Deduction Account Number").at(56, ":").at(58, c_.vtan).bar(185).at(186, " "));
        out_.line(Line().bar(3).at(7, "Name").at(56, ":").at(58, c_.vcname).bar(185));
        out_.line(Line().dashes(3, 185));

        const Decimal allocated = allocatedTo(src_, index);
        out_.line(Line().dashes(3, 100));
        auto box = [&](const char* label, const std::string& value) {
            out_.line(Line().bar(3).at(5, label).at(84, ":").at(86, fitted(value, 10)).bar(100));
        };
        box("BSR Code of the branch / Receipt Number of Form No. 24G", v.bankCode);
        box("Date on which challan deposited / Transfer voucher date", dateCell(v.depositDate));
        box("Challan Serial No. / DDO Serial No of Form no. 24G", v.challan);
        box("Amount as per Challan", shell::ssall(v.amount, 10));
        box("Total TDS to be allocated among deductees as in the vertical total of col. 421",
            shell::ssall(allocated, 10));
        box("Total Interest to be allocated among the deducteesmentioned below", shell::ssall(v.interest, 10));
        out_.line(Line().dashes(3, 100));
        anhead(out_);

        Running run;
        int serial = 0, onPage = 0;
        const dbf::Table& links = src_.links();
        const int fSection = links.fieldIndex("section"), fPdno = links.fieldIndex("pdno"),
                  fAdj = links.fieldIndex("adj_amt");
        // a challan's links mostly name one section: its table is looked up again only
        // when the section changes
        std::string lastCode;
        // Has three states: null before the first link, pointing to an empty optional when the
        // code has no known section, and pointing to a name otherwise. The pointer stays valid
        // while sections_ grows, because inserting into a std::map does not move its elements.
        const std::optional<std::string>* known = nullptr;
        Sources::SectionTable* st = nullptr;
        const DeductionIndex* xi = nullptr;
        for (uint32_t li : src_.linksOf(index)) {
            const dbf::RecordView link = links.record(li);
            const std::string_view code = link.text(fSection);
            if (!known || code != lastCode) {
                lastCode = std::string(code);
                auto k = sections_.find(lastCode);
                // Each distinct code goes through knownSection once for the whole report, since an
                // empty answer is stored as well.
                if (k == sections_.end()) k = sections_.emplace(lastCode, knownSection(lastCode, unknown)).first;
                known = &k->second;
                st = *known ? src_.section(**known) : nullptr;
                // Set together with st, so xi is non-null whenever st is. The test on st below
                // therefore covers both.
                xi = st ? &indexOf(st->table) : nullptr;
            }
            // A link whose section is unknown or has no table prints nothing and takes no serial
            // number.
            if (!st) continue;
            const auto found = st->byNumber.find(kit::trim(link.text(fPdno)));
            // Record number 0 counts as no row, the same as a number that is not in the map.
            if (found == st->byNumber.end() || found->second == 0) continue;
            const DeductionIndex& x = *xi;
            const dbf::RecordView d = st->table.record(found->second);
            const MasterFields m = masterOf(src_, d.text(x.ocode), master_);
            // The deposited amount comes from the link, while amount and tax come from the
            // deduction. A deduction linked to two challans thus appears in both annexures with
            // its full tax, but with each link's own share as deposited.
            const Decimal adj = link.number(fAdj);
            Line row = deducteeRow(++serial, d, x, m);
            row.cell(90, 93, kit::trim(code))
                .amount(131, 140, adj)
                .date(142, d.date(x.date))
                .rate(155, 160, d.number(x.totalRat), 3)
                .at(168, m.rateType == 2 ? "A" : m.rateType == 3 ? "B" : " ")
                .cell(175, 185, fitted(m.cert, 10));
            out_.line(row);
            run.amount += d.number(x.amount);
            run.totalTds += d.number(x.totalTds);
            run.deposited += adj;
            // After the 60th row the totals so far are printed and a new page is headed. With 125
            // linked rows this happens after rows 60 and 120, and the last five follow on the
            // third page. With exactly 60, the final total stands directly under the new heading.
            if (++onPage == 60) {
                annexureTotal(out_, run);
                out_.foot();
                anhead(out_);
                onPage = 0;
            }
        }
        // Zero-tax rows are gathered by quarter from the section tables and not through links, so
        // they belong to no particular challan. Printing them under the last annexure alone keeps
        // them from being repeated.
        if (last) {
            const statements::QuarterRange q = statements::quarterRange(c_.vperiod, c_.year);
            for (const char* section : {"194C", "194A", "194I", "194J", "193"}) {
                // A section without a table is passed over, and the others still print.
                Sources::SectionTable* st = src_.section(section);
                if (!st) continue;
                const DeductionIndex& x = indexOf(st->table);
                const std::vector<uint32_t> rows = statements::zeroTaxRows(st->table, q);
                statements::writeScratch(st->table, rows);
                for (uint32_t r : rows) {
                    const dbf::RecordView d = st->table.record(r);
                    const MasterFields m = masterOf(src_, d.text(x.ocode), master_);
                    Line row = deducteeRow(++serial, d, x, m);
                    row.at(90, section)
                        .amount(131, 140, d.number(x.adj))
                        .rate(155, 160, d.number(x.totalRat), 3)
                        .at(169, std::string(section) == "194C" ? "T" : "B")
                        .cell(175, 185, fitted(m.cert, 10));
                    out_.line(row);
                    // Of the running sums only the amount grows here; tax and deposited keep the
                    // values reached by the linked rows.
                    run.amount += d.number(x.amount);
                }
            }
        }
        annexureTotal(out_, run);
        writeAnnexureVerification(out_, c_, 4);
        out_.eject();
    }

    // Handed to knownSection while the annexures are written and read by pfile26q afterwards, so
    // it is complete only after the last write.
    std::set<std::string> unknown;

private:
    // Keyed by the table's address, so a table must stay where it is while this object is in use.
    // The returned reference survives later insertions, as std::map elements do not move.
    const DeductionIndex& indexOf(const dbf::Table& t) {
        auto it = indexes_.find(&t);
        if (it == indexes_.end()) it = indexes_.emplace(&t, DeductionIndex(t)).first;
        return it->second;
    }

    std::map<std::string, std::optional<std::string>> sections_;
    std::map<const dbf::Table*, DeductionIndex> indexes_;
    MasterIndex master_;
    PaperText& out_;
    const PaperContext& c_;
    Sources& src_;
};

}  // namespace

PaperOutput pfile26q(const PaperContext& c) {
    // Keeps a section unless its first three characters are 192 or 195. Comparing the prefix also
    // drops longer codes that begin this way, and substr accepts codes shorter than three
    // characters.
    const std::vector<ChallanRowData> list = paperChallans(c, [](const std::string& s) {
        const std::string three = s.substr(0, 3);
        return three != "192" && three != "195";
    });
    // From 25 challans on, page one carries a single notice row and the challans move to
    // continuation pages. The count includes challans with a zero amount, which print no row.
    const bool annexed = list.size() >= 25;
    Totals all;
    for (const ChallanRowData& ch : list)
        if (!ch.values.amount.isZero()) all.add(ch.values);

    PaperText out;
    writePageOne(out, c, "FORM NO. 26Q",
                 "[See section 193,194,194A,194BB,194C,194D,194EE,194F,194G,194H,194-I,194J,194LA and rule 31A]",
                 "Quarterly statement of deduction of tax under sub-section (3) of section 200 of I.T.Act,1961 in "
                 "respect of payments other than Salary for the quarter ended ",
                 [&](PaperText& o) {
                     challanHead(o);
                     if (annexed) {
                         o.line(framed(challanBars()));
                         Line l = challanBars();
                         // The 43 blanks cover columns 28 to 70 and so wipe the bars there before
                         // the notice is written across them. In the reverse order they would
                         // erase the notice.
                         l.at(28, std::string(43, ' ')).at(38, "As per annexure Attached");
                         o.line(framed(l));
                     } else {
                         // The serial is the list position, not a count of printed rows: if the
                         // second of three challans has a zero amount, the rows are numbered 1 and
                         // 3.
                         for (size_t i = 0; i < list.size(); ++i)
                             if (!list[i].values.amount.isZero()) challanRow(o, i + 1, list[i].values);
                     }
                     challanClose(o, all);
                 });

    if (annexed) {
        out.line(centred("ANNEXURE To Sl. No 4", 120));
        out.line(centred("Details of tax deducted and paid to the credit of the Central Govenment", 135));
        continuationHead(out, c);
        Totals running;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].values.amount.isZero()) {
                challanRow(out, i + 1, list[i].values);
                running.add(list[i].values);
            }
            // Pages break by list position, so zero-amount challans use up room too. The page
            // closes with the sum so far, and the next one needs its headings before any row.
            if ((i + 1) % 50 == 0) {
                challanClose(out, running);
                out.rule(188);
                out.foot();
                continuationHead(out, c);
            }
        }
        // The last page closes with the grand total. For exactly 50 challans it follows a heading
        // with no rows, since the break after the 50th has already begun a new page.
        challanClose(out, all);
        out.rule(188);
        out.foot();
    }

    Sources src(c.year);
    // Built in list order without leaving any challan out, because linksOf is later asked by the
    // same index. Skipping zero-amount entries here would attach links to the wrong challans.
    std::vector<std::string> numbers;
    numbers.reserve(list.size());
    for (const ChallanRowData& ch : list) numbers.push_back(ch.dno);
    src.readLinks(numbers);
    size_t rows = 0;
    for (size_t i = 0; i < list.size(); ++i) rows += src.linksOf(i).size();
    // A size estimate made once the links are known: one for each link plus 40 for each challan,
    // so 3 challans with 10 links give 130.
    out.reserve(rows + list.size() * 40);
    Annexures annexures(out, c, src);
    // Challans with a zero amount get an annexure as well. The last one is picked by position;
    // with an empty list no annexure is written, and so no zero-tax rows either.
    for (size_t i = 0; i < list.size(); ++i) annexures.write(list[i], i, i + 1 == list.size());

    PaperOutput result{out.bytes(), {}};
    if (const std::string m = unknownSectionsMessage(annexures.unknown); !m.empty()) result.afterwards.push_back(m);
    return result;
}

}  // namespace tav::registers
