/*
 * Builds the text of paper Form 27Q, which covers challans of section 195. Page one is laid out
 * first; when the quarter has no challans it is returned alone with a message. Otherwise a long
 * list goes on to continuation pages, and an annexure follows for each challan. An annexure
 * follows the challan's links to rows of the section 195 table and prints a block of lines per
 * deductee, completed from the master and the country list. Links must be loaded, and the
 * verification lines set, before the first annexure is written.
 */
#include "registers/pfile27q.h"

#include <map>

#include "company/tablekit.h"
#include "masters/shippedlists.h"
#include "registers/paperform.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

namespace kit = company::kit;
using statements::ChallanRowData;
using statements::Sources;

// The codes start at 1 and the array at 0: 1 gives "DIVIDEND" and 7 gives "SHORT TERM GAIN".
// Anything outside 1 to 7, including the 0 used when there is no master, gives "OTHER PAYMENT".
std::string natureText(int64_t nature) {
    static const char* const texts[] = {"DIVIDEND", "FEE FOR TECHMICAL", "INTEREST", "INVESTMENT",
                                        "LONG TERM GAIN", "ROYALITY", "SHORT TERM GAIN"};
    if (nature >= 1 && nature <= 7) return texts[nature - 1];
    return "OTHER PAYMENT";
}

// The rate type is tested first, so a type other than 1 gives "A" whatever the tax is. With type
// 1, zero tax gives "B" unless the row is marked issued; the remaining cases print a blank.
std::string reason27q(int64_t rateType, Decimal totalTds, bool issued) {
    if (rateType != 1) return "A";
    if (totalTds.isZero() && !issued) return "B";
    return " ";
}

// Types other than 1 and 4 give an empty text, and the item line is then printed with no value.
std::string rateBasis(int64_t rateType) {
    if (rateType == 1) return "INCOME TAX";
    if (rateType == 4) return "DTAA";
    return {};
}

// All three conditions must hold: a rate below 20, the placeholder PAN and one of the listed
// natures. A rate of 10 with nature 6 qualifies; a rate of exactly 20 does not, nor do natures 1
// and 4.
bool contactLines(Decimal rate, const std::string& pan, int64_t nature) {
    if (!(rate < Decimal(20))) return false;
    if (kit::trim(pan) != "PANNOTAVBL") return false;
    return nature == 2 || nature == 3 || nature == 5 || nature == 6 || nature == 7;
}

namespace {

constexpr const char* kNumbers =
    "|   |   701    |   702    |   703    |   704    |   705    |   706    |   707    |    708   |   709    |    710   |    711   |    712   |        713          |                            |";

void challanHead(PaperText& out) { wideChallanHeadings(out, kNumbers, false); }

void continuationHead(PaperText& out, const PaperContext& c) {
    Line tan = framed(Line().at(5, "Tax Deduction Account Number").at(54, ":").at(56, c.vtan));
    // Added after framing, and to this line alone.
    tan.at(189, " ");
    out.line(tan);
    out.line(framed(Line()));
    out.line(framed(Line().at(5, "Name").at(54, ":").at(56, c.vcname)));
    challanHead(out);
}

// ---- deductee annexure ----

constexpr int kRowBars[] = {3, 8, 25, 34, 45, 86, 97, 108, 119, 130, 141, 152, 163, 174, 185, 196, 207, 219};
// The row grid without the bars at 34, 45 and 86, so the total line has one wide cell from 26 to
// 96. The amount columns keep their places and stand under the rows they sum.
constexpr int kTotalBars[] = {3, 8, 25, 97, 108, 119, 130, 141, 152, 163, 174, 185, 196, 207, 219};
// The two leading blanks are part of the layout: the strings are printed from column 1, and the
// blanks bring the first bar to column 3, where kRowBars begins.
constexpr const char* kAnnexureHead[] = {
    "  | Sr.|    Deductee    |Deductee|  PAN of  | Name of the Deductee                   | Section  |  Date of | Amount   |   TAX    |Surcharge | Education| Total Tax|Total Tax |Date of   | Rate at  |Reason for|Certificate|",
    "  | No.|    Refrence    | Code   |   the    |                                        |   code   | Payment/ | paid /   |          |          |   Cess   | deducted | deposited|deduction |  which   |non deduct|  number   |",
    "  |    |    number      |        | Deductee |                                        |          |  credit  | credited |          |          |          |          |          |          | deducted |-ion/lower|  u/s 197  |",
    "  |714 |      715       | 716    |    717   |              718                       |    719   |   720    |   721    |   722    |   723    |   724    |   725    |   726    |   727    |    728   |   729    |   730     |",
};

// N is deduced from the array, so a grid can gain bars without a separate count. When filled, the
// gaps are dashed: between bars 3 and 8 that is columns 4 to 7. The last bar has no gap after it,
// and the test on i + 1 keeps the read inside the array.
template <size_t N>
Line barsOf(const int (&bars)[N], bool filled) {
    Line l;
    for (size_t i = 0; i < N; ++i) {
        l.bar(bars[i]);
        if (filled && i + 1 < N) l.dashes(bars[i] + 1, bars[i + 1] - 1);
    }
    return l;
}

void anhead(PaperText& out) {
    out.line(Line().dashes(3, 218));
    for (const char* h : kAnnexureHead) out.line(Line(h));
    out.line(barsOf(kRowBars, true));
}

// Sums for one annexure, carried across its page breaks. Each write starts a new set.
struct Running {
    Decimal amount, tax, sur, cess, totalTds, deposited;
};

void annexureTotal(PaperText& out, const Running& r) {
    out.line(barsOf(kTotalBars, true));
    Line l = barsOf(kTotalBars, false);
    l.amount(109, 118, r.amount)
        .amount(120, 129, r.tax)
        .amount(131, 140, r.sur)
        .amount(142, 151, r.cess)
        .amount(153, 162, r.totalTds)
        .amount(164, 173, r.deposited);
    out.line(l);
    out.line(Line().dashes(3, 219));
}

// An item line under a deductee: label in 26-55, value in 57-107.
Line itemLine(const char* label, const std::string& value) {
    Line l = barsOf(kRowBars, false);
    // The bars at 34, 45, 86 and 97 would cut through the label and the value, so they are blanked
    // before the text is placed. The bar at 56 then divides the two.
    l.at(34, " ").at(45, " ").at(86, " ").at(97, " ");
    l.cell(26, 55, label).bar(56).cell(57, 107, value);
    return l;
}
// The dashes run over the inner bars from 26 to 107 and leave those at 25 and 108 standing, so the
// rule closes off just the area of the item lines.
Line innerRule() {
    Line l = barsOf(kRowBars, false);
    l.dashes(26, 107);
    return l;
}

class Annexures {
public:
    Annexures(PaperText& out, const PaperContext& c, Sources& src) : out_(out), c_(c), src_(src) {
        // The country list is loaded once for the report. If a code occurs twice the first name is
        // kept, because emplace does not replace an existing entry.
        for (const masters::CountryEntry& e : masters::countryList(kit::appFolder())) countries_.emplace(e.code, e.name);
    }

    // Prints the annexure of one challan, where index is its position in the list given to
    // readLinks. Links without a matching deduction are passed over before the serial is raised,
    // so the printed numbers have no gaps.
    void write(const ChallanRowData& ch, size_t index) {
        const statements::ChallanValues& v = ch.values;
        out_.line(centred("Annexure-Deductee wise break-up of TDS", 135));
        out_.line(centred("Details of amount paid / credited during the quarter ended " + c_.period.vper +
                              "  and of tax deducted at source",
                          186));
        out_.line();
        out_.line(Line().dashes(3, 190));
        out_.line(Line().bar(3).at(7, "Tax Deduction Account Number").at(56, ":").at(58, c_.vtan).bar(190).at(191, " "));
        out_.line(Line().bar(3).bar(190));
        out_.line(Line().bar(3).at(7, "Name").at(56, ":").at(58, c_.vcname).bar(190));
        out_.line(Line().dashes(3, 190));

        const Decimal allocated = allocatedTo(src_, index);
        out_.line(Line().dashes(3, 100));
        auto box = [&](const char* label, const std::string& value) {
            out_.line(Line().bar(3).at(5, label).at(84, ":").at(86, fitted(value, 10)).bar(100));
        };
        box("BSR Code of the branch where tax is deposited", v.bankCode);
        box("Date on which tax deposited", dateCell(v.depositDate));
        box("Challan Serial No.", v.challan);
        box("Amount as per Challan", shell::ssall(v.amount, 10));
        box("Total TDS to be allocated among deductees as in the vertical total of col. 726",
            shell::ssall(allocated, 10));
        box("Interest", shell::ssall(v.interest, 10));
        out_.line(Line().dashes(3, 101));
        anhead(out_);

        Running run;
        int serial = 0, count = 0;
        // One table serves the whole annexure. If it is null, the field positions below stay at -1
        // and the loop skips each link, leaving headings, zero totals and the verification.
        Sources::SectionTable* st = src_.section("195");
        // Looked up by position because these three may be absent from the table. A negative index
        // is tested before each use and replaced by false, zero or an empty text.
        const int fIssued = st ? st->table.fieldIndex("issued") : -1, fSur = st ? st->table.fieldIndex("sur") : -1,
                  fNarr = st ? st->table.fieldIndex("narr") : -1;
        for (uint32_t li : src_.linksOf(index)) {
            const dbf::RecordView link = src_.links().record(li);
            const std::optional<uint32_t> found = src_.deduction("195", kit::trim(link.text("pdno")));
            if (!found || !st) continue;
            const dbf::RecordView d = st->table.record(*found);
            const auto m = src_.master(kit::trim(d.text("ocode")));
            // Gives an empty text when there is no master or when reading the field raises
            // DbfError, so one missing field does not stop the report. The helper for numbers
            // gives 0 in the same cases.
            auto text = [&](const char* f) {
                if (!m) return std::string();
                try { return std::string(m->text(f)); } catch (const dbf::DbfError&) { return std::string(); }
            };
            auto number = [&](const char* f) {
                if (!m) return int64_t(0);
                try { return m->number(f).toInt(); } catch (const dbf::DbfError&) { return int64_t(0); }
            };
            const int64_t rateType = number("tds_r_at"), nature = number("nature");
            // The share of this deduction that the link assigns to this challan; it is printed and
            // summed as deposited. Amount and tax come from the deduction row in full.
            const Decimal adj = link.number("adj_amt");
            const bool issued = fIssued >= 0 && d.boolean(fIssued);
            Line row = barsOf(kRowBars, false);
            // Cells written with at are padded by hand to cover their full width: three blanks,
            // two digits and three blanks make the eight columns 26 to 33.
            row.plain(4, 7, Decimal(int64_t(++serial)))
                .cell(9, 24, d.text("ocode"))
                .at(26, std::string("   ") + (number("status") == 1 ? "01" : "02") + "   ")
                .cell(35, 44, text("panno"))
                .cell(46, 85, text("name"))
                .at(87, "   " + fitted(text("ussec"), 5) + "  ")
                .date(98, d.date("date"))
                .amount(109, 118, d.number("amount"))
                .amount(120, 129, d.number("tax"))
                .amount(131, 140, (fSur >= 0 ? d.number(fSur) : Decimal()))
                .amount(142, 151, d.number("cess"))
                .amount(153, 162, d.number("total_tds"))
                .amount(164, 173, adj)
                .date(175, d.date("date"))
                .at(186, "  " + shell::ssall2(d.number("total_rat"), 6, 3) + "  ")
                .at(201, reason27q(rateType, d.number("total_tds"), issued));
            out_.line(row);
            out_.line(innerRule());
            const std::string narr = kit::trim(fNarr >= 0 ? std::string(d.text(fNarr)) : std::string());
            std::string country;
            // A code that is not in the list leaves the country empty, and its item line is still
            // printed. Names are cut to 39 characters.
            if (const auto it = countries_.find(int(number("country"))); it != countries_.end())
                country = it->second.substr(0, 39);
            out_.line(itemLine("TDS Rate as per        (731)", " " + rateBasis(rateType)));
            out_.line(itemLine("Nature of Remittance   (732)", " " + natureText(nature)));
            out_.line(itemLine("Form 15CA Ackn. No.    (733)",
                               " " + (narr.empty() ? std::string("NOT AVAILABLE") : fitted(narr, 35) + "    ")));
            out_.line(itemLine("Country of Remittance  (734)", " " + country));
            // This count decides the page break. A deductee adds 5, and the contact block adds 4
            // more, making 9.
            count += 5;
            if (contactLines(d.number("total_rat"), text("panno"), nature)) {
                // Two blanks and at most 49 characters make 51, exactly the width of the value
                // cell from 57 to 107. The address is cut the same way.
                out_.line(itemLine("Email ID               (735)", "  " + text("email").substr(0, 49)));
                out_.line(itemLine("Contact Number         (736)", "  " + text("contact")));
                out_.line(itemLine("Address                (737)", "  " + text("address").substr(0, 49)));
                out_.line(itemLine("Tax Identification     (738)", "  " + text("taxid")));
                out_.line(innerRule());
                count += 4;
            }
            // Added before the page test, so a total printed at the break includes the deductee
            // just above it.
            run.amount += d.number("amount");
            run.tax += d.number("tax");
            run.sur += (fSur >= 0 ? d.number(fSur) : Decimal());
            run.cess += d.number("cess");
            run.totalTds += d.number("total_tds");
            run.deposited += adj;
            // The test is >= because steps of 5 and 9 can jump over 60. Twelve plain deductees
            // reach it exactly; with contact blocks the seventh brings the count to 63. The test
            // comes after the whole block, so a deductee's lines are not split between pages.
            if (count >= 60) {
                annexureTotal(out_, run);
                out_.foot();
                anhead(out_);
                count = 0;
            }
        }
        annexureTotal(out_, run);
        for (const std::string& l : verification_) out_.line(l);
        out_.eject();
    }

    // Must be set before write is called; while it is empty the annexure ends right after its
    // total.
    std::vector<std::string> verification_;

private:
    PaperText& out_;
    const PaperContext& c_;
    Sources& src_;
    std::map<int, std::string> countries_;
};

}  // namespace

PaperOutput pfile27q(const PaperContext& c) {
    // Keeps sections whose first three characters are 195, so longer codes with that prefix belong
    // to this form too.
    std::vector<ChallanRowData> list = statements::quarterChallans(
        c.year, statements::quarterRange(c.vperiod, c.year), [](const std::string& s) { return s.substr(0, 3) == "195"; });
    // Counts the whole list, zero amounts included. From 25 on, page one shows the notice rows and
    // the challans are listed on the continuation pages.
    const bool annexed = list.size() >= 25;
    ChallanTotals all;
    for (const ChallanRowData& ch : list)
        if (!ch.values.amount.isZero()) all.add(ch.values);

    PaperText out;
    writePageOne(out, c, "FORM NO. 27Q", "[See section 195 and rule 31A]",
                 "Quarterly statement of deduction of tax under sub-section (3) of section 200 of I.T.Act,1961 in "
                 "respect of payments other than Salary for the quarter ended ",
                 [&](PaperText& o) {
                     challanHead(o);
                     if (annexed) {
                         wideAnnexedRows(o);
                     } else {
                         for (size_t i = 0; i < list.size(); ++i)
                             if (!list[i].values.amount.isZero()) wideChallanRow(o, i + 1, list[i].values);
                     }
                     wideChallanClose(o, all, 159);
                 });

    PaperOutput result;
    // Returns before Sources is opened, as there are no links to follow. Page one has been laid
    // out by then and is still handed back with its headings and zero totals.
    if (list.empty()) {
        result.text = out.bytes();
        result.afterwards.push_back("No entry");
        return result;
    }
    if (annexed) {
        out.line(centred("ANNEXURE To Sl. No 4", 120));
        out.line(centred("Details of tax deducted and paid to the credit of the Central Govenment", 135));
        // The heading routine of this form draws no top rule, so the caller must print one before
        // it, here and after each page break.
        out.rule(188);
        continuationHead(out, c);
        ChallanTotals running;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i].values.amount.isZero()) {
                wideChallanRow(out, i + 1, list[i].values);
                running.add(list[i].values);
            }
            // Breaks by list position, with the sum so far at the foot. A list of 120 breaks after
            // entries 50 and 100, and the last page closes with the grand total.
            if ((i + 1) % 50 == 0) {
                wideChallanClose(out, running, 158);
                out.rule(188);
                out.foot();
                // The top line of a further page: 187 dashes and one closing byte make 188
                // columns, the width of the rules.
                out.line(std::string(187, '-') + "\xBF");
                continuationHead(out, c);
            }
        }
        wideChallanClose(out, all, 158);
        out.rule(188);
        out.foot();
    }

    Sources src(c.year);
    std::vector<std::string> numbers;
    // Zero-amount challans stay in, so that position i means the same challan in numbers, in the
    // links and in list.
    for (const ChallanRowData& ch : list) numbers.push_back(ch.dno);
    src.readLinks(numbers, "195");
    Annexures annexures(out, c, src);
    // The verification text is prepared once and repeated under each annexure.
    annexures.verification_ = unframedVerification(c);
    // Runs over the full list, so a challan left out of the rows above for its zero amount still
    // gets an annexure.
    for (size_t i = 0; i < list.size(); ++i) annexures.write(list[i], i);
    result.text = out.bytes();
    return result;
}

}  // namespace tav::registers
