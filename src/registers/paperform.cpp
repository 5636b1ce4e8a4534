/*
 * Composes blocks of fixed-column text from which the paper forms are put together. Lines are
 * built by column number and appended to the caller's PaperText, so the order of calls is the
 * order on paper. writePageOne hands the same PaperText to its callback between items 4 and 5, and
 * that callback frames its own lines. The wide challan functions share one set of bar columns and
 * go together as headings, rows, close. Refused sections collect in a set that the caller owns and
 * finally turns into one message.
 */
#include "registers/paperform.h"

#include "company/tablekit.h"
#include "masters/shippedlists.h"
#include "platform/paths/paths.h"
#include "shell/wpstc_format.h"

namespace tav::registers {

namespace kit = company::kit;

// Widening comes first, so that a short line also reaches column 188; unframedVerification relies
// on that length.
Line framed(Line l) {
    l.widen(188);
    l.bar(1).bar(188);
    return l;
}

Line item(int col, const std::string& label, const std::string& value) {
    Line l;
    l.at(col, label).at(54, ":");
    if (!value.empty()) l.at(56, value);
    return l;
}

void writePageOne(PaperText& out, const PaperContext& c, const std::string& title, const std::string& sections,
                  const std::string& quarterLine, const std::function<void(PaperText&)>& challanTable) {
    out.line(centred(title, 190));
    out.line(centred(sections, 190));
    out.line(centred(quarterLine + c.period.vper, 190));
    out.rule(188);
    auto put = [&](Line l) { out.line(framed(std::move(l))); };
    Line l5 = item(2, "1. (a) Tax Deduction Account Number", c.vtan);
    l5.at(93, "(d) Assessment Year").at(174, ":").at(176, fitted(c.year, 7));
    // Framed here and not through `put`, because a blank in column 189 follows the closing bar and
    // makes this line one column longer than its neighbours.
    l5 = framed(l5);
    l5.at(189, " ");
    out.line(l5);
    put(item(5, "(b) Permanent Account Number", c.vpan_emr)
            .at(93, "(e) Has any statement been filed earlier for this quarter (Yes/No)")
            .at(174, ":"));
    put(item(5, "(c) Financial Year", fitted(c.finYear, 7))
            .at(93, "(f) If answer of (e) is 'Yes',then Provisional Receipt No. of original statement")
            .at(174, ":"));
    put(Line());
    put(Line().at(2, "2. Particulars of the deductor"));
    put(item(5, "(a) Name", c.vcname));
    put(item(5, "(b) Type of deductor"));
    put(item(5, "(c) Branch/ division"));
    // Used for the person; lines[0] to lines[4] run from flat to town, and the pin code shares the
    // town's line. The block has eight lines even when the data is empty.
    auto address = [&](const std::array<std::string, 5>& lines, const std::string& pin, const std::string& state) {
        put(item(5, "(b) Address : Flat No.", lines[0]));
        put(item(9, "Name of Premises/Building", lines[1]));
        put(item(9, "Road/Street/Lane", lines[2]));
        put(item(9, "Area/Locality", lines[3]));
        put(item(9, "Town/City/District", lines[4]).at(101, "Pin Code :").at(112, pin));
        put(item(9, "State", state));
        put(item(9, "Telephone No."));
        put(item(9, "E-mail"));
    };
    // the deductor's address is item (d), the person's item (b)
    {
        put(item(5, "(d) Address : Flat No.", c.vcadd[0]));
        put(item(9, "Name of Premises/Building", c.vcadd[1]));
        put(item(9, "Road/Street/Lane", c.vcadd[2]));
        put(item(9, "Area/Locality", c.vcadd[3]));
        put(item(9, "Town/City/District", c.vcadd[4]).at(101, "Pin Code :").at(112, c.vcpin));
        put(item(9, "State", c.vcstate));
        put(item(9, "Telephone No."));
        put(item(9, "E-mail"));
    }
    put(Line());
    put(Line().at(2, "3. Particulars of the person responsible for deduction of tax"));
    put(item(5, "(a) Name", c.vc_r_per));
    address(c.vc_r_ad, c.vpin, c.vc_r_state);
    put(Line());
    put(Line().at(2, "4. Details of tax deducted and paid to the credit of the Central Govenment :"));
    challanTable(out);
    put(Line().at(2, "5. Details of amounts paid and tax deducted thereon from the deductees (see Annexure)"));
    for (const std::string& l : verificationLines(c)) out.line(l);
    out.rule(188);
    out.foot();
}

// Returned as text and not printed, since the same lines serve framed on page 1 and, through
// unframedVerification, without bars.
std::vector<std::string> verificationLines(const PaperContext& c) {
    std::vector<std::string> out;
    auto put = [&](Line l) { out.push_back(framed(std::move(l)).text()); };
    put(Line().at(5, "\"VERIFICATION\""));
    const std::string person = dotted(c.vc_r_per), designation = dotted(c.vc_r_des);
    put(Line().at(5, "I,").at(8, person).at(39, "hereby certify that all particulars furnished above are correct and complete."));
    put(Line());
    put(Line());
    put(Line().at(5, "Place:").at(12, c.vplace).at(149, person + "......."));
    put(Line().at(126, "Signature of person responsible for deducting tax at source"));
    put(Line()
            .at(48, "Name and Designation of person responsible for deducting tax at source:")
            .at(120, person + ".....")
            .at(155, designation)
            .at(185, ".."));
    put(Line().at(5, "Date :").at(12, dateCell(c.vc_r_date)));
    return out;
}

std::vector<std::string> unframedVerification(const PaperContext& c) {
    std::vector<std::string> out = verificationLines(c);
    for (std::string& l : out) {
        // The right bar goes first: with column 1 taken away before it, the bar would stand at
        // index 186 and this erase would miss it. A line of 188 columns ends up with 186.
        l.erase(187, 1);
        l.erase(0, 1);
    }
    return out;
}

void writeAnnexureVerification(PaperText& out, const PaperContext& c, int col) {
    // For col 4 the shift is 0; for col 3 it is -1, so "I," moves from column 4 to 3 and the name
    // from 7 to 6. The centred heading does not take part.
    const int d = col - 4;   // the shift against Form 26Q's columns
    const std::string person = dotted(c.vc_r_per), designation = dotted(c.vc_r_des);
    out.line(centred("\"VERIFICATION\"", 175));
    out.line(Line().at(4 + d, "I,").at(7 + d, person).at(38 + d, "hereby certify that all particulars furnished above are correct and complete."));
    out.line();
    out.line(Line().at(4 + d, "Place:").at(11 + d, c.vplace));
    out.line(Line().at(125 + d, "Signature of person responsible for deducting tax at source"));
    out.line(Line()
                 .at(4 + d, "Date :")
                 .at(11 + d, dateCell(c.vc_r_date))
                 .at(47 + d, "Name and Designation of person responsible for deducting tax at source:")
                 .at(119 + d, person + ".....")
                 .at(154 + d, designation + ".."));
}

std::vector<statements::ChallanRowData> paperChallans(const PaperContext& c,
                                                      const std::function<bool(const std::string&)>& wanted) {
    std::vector<statements::ChallanRowData> list =
        statements::quarterChallans(c.year, statements::quarterRange(c.vperiod, c.year), wanted);
    // Callers can loop without a test for an empty quarter, but a size of 1 does not tell one
    // challan from none.
    if (list.empty()) list.emplace_back();
    return list;
}

namespace {
// Fourteen bars enclose thirteen cells of ten columns, except the last with 21 (138 to 158).
// kCaption draws the same borders as literal text, and kValueCells holds the first column of the
// seven money cells, one past the bar (16 gives 17). A moved border has to be changed in all three
// and in wideChallanRow.
constexpr int kChallanBars[] = {5, 16, 27, 38, 49, 60, 71, 82, 93, 104, 115, 126, 137, 159};
constexpr const char* kCaption[] = {
    "|   |  Sr. No. |   Tax    | Surcharge|Education | Interest |   Fee    | penalty/ |   Total  | Mode of  | BSR Code | Challan  |Date on   |Minor Head of Challan|                            |",
    "|   |          |          |          |   cess   |          |          |  Others  |   Amount | Deposit  |          |  Serial  |which Chal|                     |                            |",
    "|   |          |          |          |          |          |          |          | Deposited|          |          |    No    | Deposited|                     |                            |",
};
constexpr int kValueCells[] = {17, 28, 39, 50, 61, 72, 83};
}  // namespace

// The order of `parts` is that of `v` and of kValueCells. wideChallanRow lists the same seven, and
// a swap in one place would put totals under the wrong heading.
void ChallanTotals::add(const statements::ChallanValues& c) {
    const Decimal parts[7] = {c.tds, c.surcharge, c.cess, c.interest, c.fee, c.others, c.amount};
    for (int i = 0; i < 7; ++i) v[i] += parts[i];
}

Line wideChallanBars() {
    Line l;
    for (int b : kChallanBars) l.bar(b);
    return l;
}

Line wideChallanRule(bool unbroken) {
    if (unbroken) return framed(Line().bar(5).dashes(6, 158).bar(159));
    Line l = wideChallanBars();
    // Each pass fills the gap between two neighbouring bars, for instance 6 to 15 between 5 and
    // 16. The bound stops one bar early because the last has no right neighbour.
    for (size_t i = 0; i + 1 < std::size(kChallanBars); ++i) l.dashes(kChallanBars[i] + 1, kChallanBars[i + 1] - 1);
    return framed(l);
}

// `numbers` is printed as it comes, so it must be a complete line with its own frame, as the
// captions are.
void wideChallanHeadings(PaperText& out, const char* numbers, bool unbroken) {
    out.line(framed(Line().dashes(5, 158).at(159, "\xBF")));
    for (const char* c : kCaption) out.line(Line(c));
    out.line(wideChallanRule(unbroken));
    out.line(Line(numbers));
    out.line(wideChallanRule(unbroken));
}

void wideChallanRow(PaperText& out, size_t serial, const statements::ChallanValues& c) {
    Line l = wideChallanBars();
    l.at(8, shell::ssall(Decimal(int64_t(serial)), 5));
    const Decimal parts[7] = {c.tds, c.surcharge, c.cess, c.interest, c.fee, c.others, c.amount};
    for (int i = 0; i < 7; ++i) l.amount(kValueCells[i], kValueCells[i] + 9, parts[i]);
    l.at(99, "C").cell(105, 114, c.bankCode).cell(116, 125, c.challan).date(127, c.depositDate).at(147, "200");
    out.line(framed(l));
}

void wideAnnexedRows(PaperText& out) {
    out.line(framed(wideChallanBars()));
    Line l = wideChallanBars();
    // The 43 blanks cover columns 28 to 70 and wipe out the bars at 38, 49 and 60, which leaves
    // one wide cell for the text.
    l.at(28, std::string(43, ' ')).at(38, "As per annexure Attached");
    out.line(framed(l));
}

// The totals come from the caller and not from the rows printed, so this table can show the sum of
// challans that are listed on other pages.
void wideChallanClose(PaperText& out, const ChallanTotals& t, int ruleTo, bool unbroken) {
    out.line(wideChallanRule(unbroken));
    Line total = wideChallanBars();
    total.at(8, "Total");
    for (int i = 0; i < 7; ++i) total.plain(kValueCells[i], kValueCells[i] + 9, t.v[i]);
    out.line(framed(total));
    out.line(framed(Line().dashes(5, ruleTo)));
}

std::optional<std::string> knownSection(const std::string& section, std::set<std::string>& unknown) {
    static thread_local std::vector<std::string> shipped;
    static thread_local std::string shippedFrom;
    const std::string app = kit::appFolder();
    // The shipped list is kept per thread and read again when the application folder changes. An
    // empty list is not taken as final: the next call reads it once more.
    if (shippedFrom != app || shipped.empty()) {
        shipped = masters::shippedSectionCodes(app);
        shippedFrom = app;
    }
    std::optional<std::string> part = paths::sectionPathPart(section, shipped);
    // The trimmed code goes into a set, so a section met on many links is reported once.
    if (!part) unknown.insert(kit::trim(section));
    return part;
}

std::string unknownSectionsMessage(const std::set<std::string>& unknown) {
    std::string text;
    for (const std::string& s : unknown) {
        // The separator goes between entries: two sections give two messages and the closing
        // sentence, with a "\r" before the second and before the closing sentence.
        if (!text.empty()) text += "\r";
        text += paths::refusedSectionMessage(s);
    }
    if (!text.empty()) text += "\rIts links were not printed.";
    return text;
}

Decimal allocatedTo(const statements::Sources& src, size_t index) {
    const int adj = src.links().fieldIndex("adj_amt");
    Decimal total;
    for (uint32_t l : src.linksOf(index)) total += src.links().record(l).number(adj);
    return total;
}

}  // namespace tav::registers
