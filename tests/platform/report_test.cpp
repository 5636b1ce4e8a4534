#include "platform/report/layout.h"
#include "platform/report/render.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "fixtures/fixtures.h"
#include "fixtures/qtapp.h"
#include "platform/paths/paths.h"

using namespace tav;
using tav::dbf::Date;
using tav::dbf::Table;
using tav::dbf::Value;
using namespace tav::report;

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One drawn thing of a text dump.
struct Line {
    int page = 0;
    double y = 0, x = 0;
    std::string rest;   // after the position
    std::string text;   // texts only: between the quotes
    bool isText() const { return !rest.empty() && rest[0] == '\''; }
    bool isBand(const std::string& type) const { return rest == "band " + type; }
};

std::vector<Line> parse(const std::string& dump) {
    static const std::regex re(R"(^page (\d+) y=([\d.]+)mm x=([\d.]+)mm (.*)$)");
    std::vector<Line> out;
    std::istringstream in(dump);
    std::string s;
    std::smatch m;
    while (std::getline(in, s)) {
        if (!std::regex_match(s, m, re)) continue;
        Line l;
        l.page = std::stoi(m[1]);
        l.y = std::stod(m[2]);
        l.x = std::stod(m[3]);
        l.rest = m[4];
        if (l.isText()) l.text = l.rest.substr(1, l.rest.rfind('\'') - 1);
        out.push_back(l);
    }
    return out;
}

// The second item of every detail band: the name in the register layout.
std::vector<std::string> detailNames(const std::vector<Line>& lines) {
    std::vector<std::string> out;
    for (size_t k = 0; k + 2 < lines.size(); ++k)
        if (lines[k].isBand("detail")) out.push_back(lines[k + 2].text);
    return out;
}

std::string run(const std::string& program, const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString(program), args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

// The register layout: title, page header, a group per section, details, group
// footers, summary and page footer. Page A4, 10 mm margins: the body runs from
// 10 mm to 279 mm (above the 8 mm footer).
const char* kRegister = R"json({
  "page": {"size": "A4", "orientation": "portrait",
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "fonts": {"default": {"family": "DejaVu Sans", "size": 9},
            "head": {"size": 11, "bold": true}},
  "parameters": {"company": "text", "year": "text"},
  "variables": [
    {"name": "secttotal", "kind": "sum", "expr": "amount", "reset": "sect"},
    {"name": "sectcount", "kind": "count", "reset": "sect"},
    {"name": "pagetotal", "kind": "sum", "expr": "amount", "reset": "page"},
    {"name": "total", "kind": "sum", "expr": "amount"}
  ],
  "bands": [
    {"type": "title", "height": 15, "items": [
      {"type": "text", "text": "TDS register", "x": 0, "y": 0, "font": "head"}]},
    {"type": "pageHeader", "height": 12, "items": [
      {"type": "field", "expr": "company", "x": 0, "y": 0, "font": "head"},
      {"type": "field", "expr": "'Year ' + year", "x": 80, "y": 0},
      {"type": "field", "expr": "'Page ' + LTRIM(STR(pageno))", "x": 150, "y": 0, "width": 40, "align": "right"},
      {"type": "line", "x": 0, "y": 10, "x2": 190, "y2": 10}]},
    {"type": "groupHeader", "group": "sect", "expr": "section", "height": 8, "items": [
      {"type": "field", "expr": "'Section ' + section", "x": 0, "y": 1, "font": "head"}]},
    {"type": "detail", "height": 5, "items": [
      {"type": "field", "expr": "rowcount", "x": 0, "y": 0, "width": 12, "align": "right"},
      {"type": "field", "expr": "name", "x": 15, "y": 0},
      {"type": "field", "expr": "amount", "x": 120, "y": 0, "width": 30, "align": "right"},
      {"type": "field", "expr": "paid", "x": 160, "y": 0, "dateFormat": "DD/MM/YYYY"}]},
    {"type": "groupFooter", "group": "sect", "height": 8, "items": [
      {"type": "field", "expr": "'Total ' + section", "x": 15, "y": 1},
      {"type": "field", "expr": "sectcount", "x": 100, "y": 1, "width": 15, "align": "right"},
      {"type": "field", "expr": "secttotal", "x": 120, "y": 1, "width": 30, "align": "right"},
      {"type": "box", "x": 0, "y": 0, "width": 190, "height": 7}]},
    {"type": "summary", "height": 10, "items": [
      {"type": "text", "text": "Grand total", "x": 15, "y": 2, "font": "head"},
      {"type": "field", "expr": "total", "x": 120, "y": 2, "width": 30, "align": "right"}]},
    {"type": "pageFooter", "height": 8, "items": [
      {"type": "field", "expr": "'Page ' + LTRIM(STR(pageno))", "x": 0, "y": 2},
      {"type": "field", "expr": "pagetotal", "x": 120, "y": 2, "width": 30, "align": "right"}]}
  ]
})json";

const dbf::FieldList kFields = {
    {"section", 'C', 4}, {"name", 'C', 20}, {"amount", 'N', 12, 2}, {"paid", 'D', 8}};

std::string sectionOf(int i) { return i % 3 == 0 ? "194A" : i % 3 == 1 ? "194C" : "194J"; }
std::string nameOf(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Deductee %03d", i);
    return buf;
}

// 120 rows, amount i * 100.10, sections mixed in record order; a deleted 121st row.
class Register : public ::testing::Test {
protected:
    void SetUp() override {
        tablePath = tmp.path() + "/payments.dbf";
        Table::create(tablePath, kFields);
        Table t = Table::open(tablePath);
        for (int i = 1; i <= 120; ++i)
            t.append({{"section", sectionOf(i)}, {"name", nameOf(i)},
                      {"amount", Decimal::parseOrZero("100.10") * Decimal(i)}, {"paid", Date(2025, 4, 1).addDays(i)}});
        t.remove(t.append({{"section", "194A"}, {"name", "Gone"}, {"amount", 999999}}));
        t.createTag({"sect", "section", ""});
        layoutPath = tmp.path() + "/register.json";
        writeFile(layoutPath, kRegister);
    }

    Params params() const { return {{"company", Value("ABC Ltd")}, {"Year", Value("2025-26")}}; }

    std::string dumpRegister() {
        Table t = Table::open(tablePath);
        Layout l = loadLayout(layoutPath, t.fields());
        TextDump dump;
        Rendered r = render(l, RowSource::tag(t, "sect"), params(), &dump);
        EXPECT_EQ(r.rows, 120u);
        pages = r.pages;
        return dump.text;
    }

    // Rows in the order the report prints them: by section, record order within.
    static std::vector<int> printOrder() {
        std::vector<int> order;
        for (int r : {0, 1, 2})
            for (int i = 1; i <= 120; ++i)
                if (i % 3 == r) order.push_back(i);
        return order;
    }

    test::TempDir tmp;
    std::string tablePath, layoutPath;
    int pages = 0;
};

}  // namespace

TEST_F(Register, DumpHoldsEveryRowInOrderWithSerialsAmountsAndDates) {
    const std::vector<Line> lines = parse(dumpRegister());
    std::vector<std::string> names, serials, amounts, dates;
    for (int i : printOrder()) {
        names.push_back(nameOf(i));
        serials.push_back(std::to_string(names.size()));
        amounts.push_back((Decimal::parseOrZero("100.10") * Decimal(i)).toString(2));
        dates.push_back(Date(2025, 4, 1).addDays(i).dmy());
    }
    std::vector<std::string> detailSerials, detailNames, detailAmounts, detailDates;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].isBand("detail")) continue;
        detailSerials.push_back(lines[k + 1].text);
        detailNames.push_back(lines[k + 2].text);
        detailAmounts.push_back(lines[k + 3].text);
        detailDates.push_back(lines[k + 4].text);
        // Positions from the paper's corner: left margin 10 plus the item's x.
        EXPECT_EQ(lines[k + 1].rest, "'" + lines[k + 1].text + "' right w=12.0mm");
        EXPECT_EQ(lines[k + 2].x, 25.0);
        EXPECT_EQ(lines[k + 2].y, lines[k].y);
        EXPECT_EQ(lines[k + 3].rest, "'" + lines[k + 3].text + "' right w=30.0mm");
        EXPECT_EQ(lines[k + 4].x, 170.0);
    }
    EXPECT_EQ(detailSerials, serials);
    EXPECT_EQ(detailNames, names);
    EXPECT_EQ(detailAmounts, amounts);
    EXPECT_EQ(detailDates, dates);
    for (const Line& l : lines) EXPECT_EQ(l.text.find("Gone"), std::string::npos);
}

TEST_F(Register, PagesBreakWhereABandNoLongerFitsWithHeadersFootersAndPageNumbers) {
    const std::string dump = dumpRegister();
    const std::vector<Line> lines = parse(dump);
    // Page 1 body starts at 37 mm (title 15 + header 12): section 194A (8 + 40 x 5 +
    // 8) ends at 253, 194C's header and three rows fill it to 276. Page 2 (body from
    // 22) takes 37 rows, the footer, 194J's header and 11 rows; page 3 the rest.
    ASSERT_EQ(pages, 3);
    EXPECT_NE(dump.find("page 1 of 3\n"), std::string::npos);
    EXPECT_NE(dump.find("page 3 of 3\n"), std::string::npos);

    std::map<int, int> detailsOnPage;
    for (const Line& l : lines)
        if (l.isBand("detail")) ++detailsOnPage[l.page];
    EXPECT_EQ(detailsOnPage, (std::map<int, int>{{1, 43}, {2, 48}, {3, 29}}));

    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        std::vector<Line> page;
        for (const Line& l : lines)
            if (l.page == p) page.push_back(l);
        // The title only on the first page; the page header at the top of each.
        size_t at = 0;
        if (p == 1) {
            ASSERT_TRUE(page[at].isBand("title"));
            EXPECT_EQ(page[at + 1].rest, "'TDS register' font=head");
            at += 2;
        }
        ASSERT_TRUE(page[at].isBand("pageHeader"));
        EXPECT_EQ(page[at].y, p == 1 ? 25.0 : 10.0);
        EXPECT_EQ(page[at + 1].rest, "'ABC Ltd' font=head");
        EXPECT_EQ(page[at + 2].text, "Year 2025-26");
        EXPECT_EQ(page[at + 3].rest, "'Page " + std::to_string(p) + "' right w=40.0mm");
        EXPECT_EQ(page[at + 4].rest, "line to y=" + std::string(p == 1 ? "35.0" : "20.0") + "mm x=200.0mm");
        // The page footer at the bottom margin, with the page's number.
        ASSERT_TRUE(page[page.size() - 3].isBand("pageFooter"));
        EXPECT_EQ(page[page.size() - 3].y, 279.0);
        EXPECT_EQ(page[page.size() - 2].text, "Page " + std::to_string(p));
        // Nothing of the body reaches into the footer; and on every page but the
        // last, the band that opens the next page would not have fitted here.
        double bottom = 0;
        const std::map<std::string, double> heights = {
            {"band detail", 5}, {"band groupHeader", 8}, {"band groupFooter", 8}, {"band summary", 10}};
        for (const Line& l : page)
            if (heights.count(l.rest)) bottom = std::max(bottom, l.y + heights.at(l.rest));
        EXPECT_LE(bottom, 279.0);
        if (p < 3) {
            const Line* next = nullptr;
            for (const Line& l : lines)
                if (l.page == p + 1 && heights.count(l.rest)) { next = &l; break; }
            ASSERT_NE(next, nullptr);
            EXPECT_GT(bottom + heights.at(next->rest), 279.0) << next->rest;
        }
    }
}

TEST_F(Register, GroupPageAndGrandTotalsAreExact) {
    const std::vector<Line> lines = parse(dumpRegister());
    // Group footers in order: label, count and sum of the section's rows.
    std::vector<std::string> footers;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].isBand("groupFooter"))
            footers.push_back(lines[k + 1].text + "|" + lines[k + 2].text + "|" + lines[k + 3].text);
    // 100.10 x (3+6+...+120), x (1+4+...+118), x (2+5+...+119).
    EXPECT_EQ(footers, (std::vector<std::string>{
                           "Total 194A|40|246246.00", "Total 194C|40|238238.00", "Total 194J|40|242242.00"}));
    // Group headers come before the first row of each section.
    std::vector<std::string> headers;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].isBand("groupHeader")) headers.push_back(lines[k + 1].text);
    EXPECT_EQ(headers, (std::vector<std::string>{"Section 194A", "Section 194C", "Section 194J"}));

    // Summary: 100.10 x 7260.
    const Line* summary = nullptr;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].isBand("summary")) summary = &lines[k + 2];
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text, "726726.00");
    EXPECT_EQ(summary->page, 3);

    // Each page footer's total is the sum of the amounts printed above it.
    std::map<int, Decimal> printed;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].isBand("detail")) printed[lines[k].page] += Decimal::parseOrZero(lines[k + 3].text);
    Decimal all;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].isBand("pageFooter")) continue;
        EXPECT_EQ(lines[k + 2].text, printed[lines[k].page].toString(2)) << "page " << lines[k].page;
        all += printed[lines[k].page];
    }
    EXPECT_EQ(all.toString(2), "726726.00");
}

TEST_F(Register, PdfFilePrinterAndPreviewHoldTheRows) {
    const std::string pdftotext = "/usr/bin/pdftotext", pdfinfo = "/usr/bin/pdfinfo";
    Table t = Table::open(tablePath);
    Layout l = loadLayout(layoutPath, t.fields());
    const RowSource rows = RowSource::tag(t, "sect");

    const std::string direct = tmp.path() + "/register.pdf";
    EXPECT_EQ(render(l, rows, params(), PdfFile{direct}).pages, 3);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string printed = tmp.path() + "/printed.pdf";
    printer.setOutputFileName(QString::fromStdString(printed));
    render(l, rows, params(), &printer);

    // The preview paints when it asks; here it is asked without being shown.
    QPrintPreviewDialog preview;
    render(l, rows, params(), &preview);
    QPrinter previewPrinter(QPrinter::HighResolution);
    previewPrinter.setOutputFormat(QPrinter::PdfFormat);
    const std::string previewed = tmp.path() + "/preview.pdf";
    previewPrinter.setOutputFileName(QString::fromStdString(previewed));
    emit preview.paintRequested(&previewPrinter);

    for (const std::string& file : {direct, printed, previewed}) {
        SCOPED_TRACE(file);
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(5) == "%PDF-");
        if (!std::filesystem::exists(pdftotext) || !std::filesystem::exists(pdfinfo)) continue;
        const std::string info = run(pdfinfo, {QString::fromStdString(file)});
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
        EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
        const std::string text = run(pdftotext, {"-layout", QString::fromStdString(file), "-"});
        for (int i = 1; i <= 120; ++i) EXPECT_NE(text.find(nameOf(i)), std::string::npos) << nameOf(i);
        for (const char* s : {"TDS register", "ABC Ltd", "Year 2025-26", "Page 3", "246246.00", "726726.00",
                              "02/04/2025"})
            EXPECT_NE(text.find(s), std::string::npos) << s;
        EXPECT_EQ(text.find("Gone"), std::string::npos);
    }
    if (!std::filesystem::exists(pdftotext)) GTEST_SKIP() << "poppler-utils is not installed: PDF text not checked";
}

TEST_F(Register, RowsInRecordOrderOrAsListedLeaveDeletedRowsOut) {
    Table t = Table::open(tablePath);
    Layout l = loadLayout(layoutPath, t.fields());
    TextDump dump;
    render(l, RowSource::records(t, {5, 121, 2, 9}), params(), &dump);
    std::vector<Line> lines = parse(dump.text);
    EXPECT_EQ(detailNames(lines), (std::vector<std::string>{nameOf(5), nameOf(2), nameOf(9)}));
    // Listed order is kept; a group starts anew each time its value changes.
    std::vector<std::string> headers;
    for (size_t k = 0; k < lines.size(); ++k)
        if (lines[k].isBand("groupHeader")) headers.push_back(lines[k + 1].text);
    EXPECT_EQ(headers, (std::vector<std::string>{"Section 194J", "Section 194A"}));

    Rendered r = render(l, RowSource::recordOrder(t), params(), &dump);
    EXPECT_EQ(r.rows, 120u);
    EXPECT_EQ(detailNames(parse(dump.text)).front(), nameOf(1));

    for (const RowSource& bad : {RowSource::tag(t, "nosuch"), RowSource::records(t, {1, 122})}) {
        try {
            render(l, bad, params(), &dump);
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_NE(std::string(e.what()).find("payments.dbf has no"), std::string::npos) << e.what();
        }
    }
}

TEST_F(Register, ParametersAndTableMustMatchTheLayout) {
    Table t = Table::open(tablePath);
    Layout l = loadLayout(layoutPath, t.fields());
    const std::string other = tmp.path() + "/other.dbf";
    Table::create(other, {{"section", 'C', 4}, {"name", 'C', 30}, {"amount", 'N', 12, 2}, {"paid", 'D', 8}});
    Table o = Table::open(other);
    struct Case {
        Params params;
        const Table* table;
        const char* fault;
    };
    const Case cases[] = {
        {{{"company", Value("ABC Ltd")}}, &t, "parameter YEAR is not given"},
        {{{"company", Value("ABC Ltd")}, {"year", Value(2025)}}, &t, "parameter YEAR must be text"},
        {{{"company", Value("ABC Ltd")}, {"year", Value("2025-26")}, {"yaer", Value("x")}}, &t,
         "parameter yaer is not one of the layout's parameters"},
        {params(), &o, "it was loaded for other fields than those of table"},
    };
    for (const Case& c : cases) {
        TextDump dump;
        try {
            render(l, RowSource::recordOrder(*c.table), c.params, &dump);
            ADD_FAILURE() << "no error for " << c.fault;
        } catch (const ReportError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("layout file " + layoutPath + ": ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.fault), std::string::npos) << msg;
        }
    }
}

// ---- smaller layouts ----

namespace {

class Small : public ::testing::Test {
protected:
    void SetUp() override {
        tablePath = tmp.path() + "/small.dbf";
        Table::create(tablePath, {{"grp", 'C', 2}, {"name", 'C', 12}, {"amount", 'N', 12, 2},
                                  {"tdate", 'D', 8}, {"lower", 'L', 1}});
    }

    std::string dump(const std::string& json, const Params& params = {}, int* pageCount = nullptr) {
        const std::string file = tmp.path() + "/small.json";
        writeFile(file, json);
        Table t = Table::open(tablePath);
        Layout l = loadLayout(file, t.fields());
        TextDump d;
        Rendered r = render(l, RowSource::recordOrder(t), params, &d);
        if (pageCount) *pageCount = r.pages;
        return d.text;
    }

    test::TempDir tmp;
    std::string tablePath;
};

}  // namespace

TEST_F(Small, FieldFormats) {
    {
        Table t = Table::open(tablePath);
        t.append({{"name", "M\xFCller"}, {"amount", Decimal::parseOrZero("1500.5")}, {"tdate", Date(2025, 4, 7)},
                  {"lower", true}});
        t.append({{"name", "Zero"}, {"amount", 0}});
        t.append({{"name", "Minus"}, {"amount", Decimal::parseOrZero("-20.46")}, {"tdate", Date(2026, 3, 31)}});
    }
    const std::string out = dump(R"json({
      "page": {"size": "Letter", "orientation": "landscape", "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}},
      "fonts": {"bold": {"bold": true}},
      "parameters": {"rate": "number", "asof": "date"},
      "bands": [{"type": "detail", "height": 5, "items": [
        {"type": "field", "expr": "name", "x": 0, "y": 0, "font": "bold"},
        {"type": "field", "expr": "amount", "x": 30, "y": 0},
        {"type": "field", "expr": "amount", "x": 50, "y": 0, "decimals": 0, "blankWhenZero": true, "width": 20, "align": "center"},
        {"type": "field", "expr": "amount * rate", "x": 80, "y": 0},
        {"type": "field", "expr": "tdate", "x": 100, "y": 0},
        {"type": "field", "expr": "tdate", "x": 120, "y": 0, "dateFormat": "YYYY-MM-DD"},
        {"type": "field", "expr": "lower", "x": 140, "y": 0},
        {"type": "field", "expr": "asof + 1", "x": 150, "y": 0, "dateFormat": "DD.MM.YY"}]}]
    })json",
                                 {{"rate", Value(Decimal::parseOrZero("0.1"))}, {"asof", Value(Date(2025, 12, 31))}});
    const std::vector<Line> lines = parse(out);
    std::vector<std::string> rows;
    std::string row;
    for (const Line& l : lines) {
        if (l.isBand("detail")) {
            if (!row.empty()) rows.push_back(row);
            row.clear();
        } else {
            row += l.rest + "|";
        }
    }
    rows.push_back(row);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "'M\u00FCller' font=bold|'1500.50'|'1501' center w=20.0mm|'150.05'|'07/04/2025'|'2025-04-07'|'.T.'|'01.01.26'|",
                        "'Zero' font=bold|'0.00'|'' center w=20.0mm|'0'|''|''|'.F.'|'01.01.26'|",
                        "'Minus' font=bold|'-20.46'|'-20' center w=20.0mm|'-2.046'|'31/03/2026'|'2026-03-31'|'.F.'|'01.01.26'|",
                    }));
    // Letter landscape: 279.4 x 215.9 mm; the second row starts 5 mm below the first.
    EXPECT_NE(out.find("page 1 y=10.0mm x=5.0mm band detail"), std::string::npos);
}

TEST_F(Small, NoRowsStillGivesHeaderSummaryAndFooter) {
    int pageCount = 0;
    const std::string out = dump(R"json({
      "variables": [{"name": "total", "kind": "sum", "expr": "amount"}],
      "bands": [
        {"type": "pageHeader", "height": 10, "items": [{"type": "field", "expr": "'Rows of ' + name", "x": 0, "y": 0}]},
        {"type": "groupHeader", "group": "g", "expr": "grp", "height": 5, "items": [{"type": "text", "text": "G", "x": 0, "y": 0}]},
        {"type": "detail", "height": 5, "items": [{"type": "field", "expr": "name", "x": 0, "y": 0}]},
        {"type": "summary", "height": 5, "items": [{"type": "field", "expr": "total", "x": 0, "y": 0},
                                                   {"type": "field", "expr": "rowcount", "x": 50, "y": 0}]},
        {"type": "pageFooter", "height": 5, "items": [{"type": "field", "expr": "pageno", "x": 0, "y": 0}]}]
    })json",
                                 {}, &pageCount);
    EXPECT_EQ(pageCount, 1);
    EXPECT_EQ(out,
              "page 1 of 1\n"
              "page 1 y=10.0mm x=10.0mm band pageHeader\n"
              "page 1 y=10.0mm x=10.0mm 'Rows of'\n"
              "page 1 y=20.0mm x=10.0mm band summary\n"
              "page 1 y=20.0mm x=10.0mm '0.00'\n"
              "page 1 y=20.0mm x=60.0mm '0'\n"
              "page 1 y=282.0mm x=10.0mm band pageFooter\n"
              "page 1 y=282.0mm x=10.0mm '1'\n");
}

TEST_F(Small, NestedGroupsAndAGroupHeaderKeptWithItsFirstRow) {
    {
        Table t = Table::open(tablePath);
        // Group A: five rows; group B: two. Sub-groups by the amount's sign.
        for (int i = 1; i <= 7; ++i)
            t.append({{"grp", i <= 5 ? "A" : "B"}, {"name", "r" + std::to_string(i)},
                      {"amount", i == 3 || i == 4 ? -i : i}});
    }
    // The body runs from 10 to 80 mm (bottom margin 217 of 297). Page 1: A's header
    // (10), "plus" (5), r1 r2 (10 each), "minus" (5), r3 r4 end at 70. The "plus"
    // header of r5 would still fit but r5 would not: both go to page 2.
    int pageCount = 0;
    const std::string out = dump(R"json({
      "page": {"margins": {"top": 10, "bottom": 217}},
      "variables": [{"name": "gsum", "kind": "sum", "expr": "amount", "reset": "outer"},
                    {"name": "ssum", "kind": "sum", "expr": "amount", "reset": "inner"},
                    {"name": "n", "kind": "count", "reset": "outer"}],
      "bands": [
        {"type": "groupHeader", "group": "outer", "expr": "grp", "height": 10, "items": [{"type": "field", "expr": "'Group ' + grp", "x": 0, "y": 0}]},
        {"type": "groupHeader", "group": "inner", "expr": "IIF(amount < 0, '-', '+')", "height": 5, "items": [{"type": "field", "expr": "IIF(amount < 0, 'minus', 'plus')", "x": 0, "y": 0}]},
        {"type": "detail", "height": 10, "items": [{"type": "field", "expr": "name", "x": 10, "y": 0}]},
        {"type": "groupFooter", "group": "inner", "height": 0, "items": [{"type": "field", "expr": "ssum", "x": 50, "y": 0}]},
        {"type": "groupFooter", "group": "outer", "height": 5, "items": [{"type": "field", "expr": "TRIM(grp) + ' ' + LTRIM(STR(n)) + ' rows'", "x": 10, "y": 0},
                                                                          {"type": "field", "expr": "gsum", "x": 50, "y": 0}]}]
    })json",
                                 {}, &pageCount);
    std::vector<std::string> seq;
    for (const Line& l : parse(out))
        if (l.isText()) seq.push_back(std::to_string(l.page) + " " + l.text);
    EXPECT_EQ(seq, (std::vector<std::string>{
                       "1 Group A", "1 plus", "1 r1", "1 r2", "1 3.00", "1 minus", "1 r3", "1 r4", "1 -7.00",
                       "2 plus", "2 r5", "2 5.00", "2 A 5 rows", "2 1.00",
                       "2 Group B", "2 plus", "2 r6", "2 r7", "2 13.00", "2 B 2 rows", "2 13.00",
                   }));
    EXPECT_EQ(pageCount, 2);
    // r5's header starts page 2, at the top margin.
    EXPECT_NE(out.find("page 2 y=10.0mm x=10.0mm band groupHeader\npage 2 y=10.0mm x=10.0mm 'plus'\n"),
              std::string::npos);
}

TEST_F(Small, LoaderNamesTheFileAndTheFault) {
    // A detail band around one item, for the item cases.
    auto detail = [](const std::string& item) {
        return R"j({"bands": [{"type": "detail", "height": 5, "items": [)j" + item + "]}]}";
    };
    struct Case {
        std::string json;
        std::string fault;
    };
    const Case cases[] = {
        {"{\"bands\": [\n  {\"type\": \"detail\",, \"height\": 5}]}", "not valid JSON at line 2, column 21"},
        {"[1, 2]", "the file must hold one JSON object"},
        {R"j({"bands": [], "bandz": []})j", "unknown key \"bandz\""},
        {R"j({"bands": [{"type": "detial", "height": 5}]})j", "band 1: unknown band type \"detial\""},
        {R"j({"bands": [{"type": "detail"}]})j", "band 1 (detail): \"height\" is missing"},
        {R"j({"bands": [{"type": "detail", "height": 5}, {"type": "detail", "height": 5}]})j",
         "band 2 (detail): there is already a band of this type"},
        {R"j({"bands": [{"type": "groupFooter", "group": "g", "height": 5}]})j",
         "band 1 (groupFooter): group \"g\" has no groupHeader"},
        {detail(R"j({"type": "barcode", "x": 0, "y": 0})j"), "band 1 (detail): item 1: unknown item type \"barcode\""},
        {detail(R"j({"type": "field", "expr": "amount +", "x": 0, "y": 0})j"),
         "band 1 (detail): item 1: expression \"amount +\": value expected at end of expression"},
        {detail(R"j({"type": "field", "expr": "FOO(amount)", "x": 0, "y": 0})j"), "unknown function FOO"},
        {detail(R"j({"type": "field", "expr": "name + amount", "x": 0, "y": 0})j"), "operator + needs"},
        {detail(R"j({"type": "field", "expr": "amout * 2", "x": 0, "y": 0})j"),
         "expression \"amout * 2\": amout is not a field of the table, a parameter or a variable of the layout"},
        {detail(R"j({"type": "field", "expr": "m.company", "x": 0, "y": 0})j"), "m.company is not a field"},
        {detail(R"j({"type": "field", "expr": "", "x": 0, "y": 0})j"), "item 1: the expression is empty"},
        {detail(R"j({"type": "field", "expr": "amount", "x": 0, "y": 0, "align": "right"})j"),
         "a centred or right-aligned item needs a \"width\""},
        {detail(R"j({"type": "field", "expr": "amount", "x": 0, "y": 0, "decimals": 6})j"),
         "\"decimals\" must be a whole number from 0 to 4"},
        {detail(R"j({"type": "field", "expr": "tdate", "x": 0, "y": 0, "dateFormat": "DD MON YYYY"})j"),
         "may hold only DD, MM, YYYY, YY and separators"},
        {detail(R"j({"type": "text", "text": "x", "x": 0, "y": 0, "font": "huge"})j"),
         "font \"huge\" is not one of the layout's fonts"},
        {detail(R"j({"type": "text", "text": "x", "x": 0, "y": 6})j"), "item 1: the item starts below the band's height"},
        {detail(R"j({"type": "text", "text": "x", "x": 180, "y": 0, "width": 20})j"), "beyond the right margin"},
        {detail(R"j({"type": "text", "x": 0, "y": 0})j"), "item 1: \"text\" is missing"},
        {detail(R"j({"type": "line", "x": 0, "y": 0, "x2": "10", "y2": 0})j"), "\"x2\" must be a number"},
        {R"j({"page": {"size": "B5"}, "bands": []})j", "page: size \"B5\" is not one of A4, Letter, Legal"},
        {R"j({"page": {"margins": {"left": 150, "right": 100}}, "bands": []})j", "the margins leave no room"},
        {R"j({"bands": [{"type": "detail", "height": 300}]})j", "band detail does not fit on a page"},
        {R"j({"bands": [{"type": "pageHeader", "height": 150}, {"type": "summary", "height": 100},
                       {"type": "pageFooter", "height": 30}]})j",
         "band summary does not fit on a page with the page header and footer"},
        {R"j({"parameters": {"year": "string"}, "bands": []})j", "parameter year: type must be text"},
        {R"j({"parameters": {"amount": "number"}, "bands": []})j", "parameter amount has the name of a field"},
        {R"j({"variables": [{"name": "total", "kind": "sum", "expr": "name"}], "bands": []})j",
         "variable 1 (TOTAL): the expression of a sum must give a number"},
        {R"j({"variables": [{"name": "total", "kind": "average", "expr": "amount"}], "bands": []})j",
         "kind \"average\" is not sum or count"},
        {R"j({"variables": [{"name": "total", "kind": "sum", "expr": "amount", "reset": "sect"}], "bands": []})j",
         "reset \"sect\" is not report, page or the name of a group"},
        {R"j({"variables": [{"name": "pageno", "kind": "count"}], "bands": []})j",
         "variable pageno has the name of a report variable"},
        {R"j({"bands": [{"type": "groupHeader", "group": "g", "expr": "grp +", "height": 5}]})j",
         "band 1 (groupHeader): expression \"grp +\""},
    };
    const std::string file = tmp.path() + "/bad.json";
    Table t = Table::open(tablePath);
    for (const Case& c : cases) {
        writeFile(file, c.json);
        try {
            loadLayout(file, t.fields());
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const ReportError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("layout file " + file + ": ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.fault), std::string::npos) << "wanted: " << c.fault << "\n got: " << msg;
        }
    }
    try {
        loadLayout(tmp.path() + "/missing.json", t.fields());
        ADD_FAILURE() << "no error for a missing file";
    } catch (const ReportError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("layout file " + tmp.path() + "/missing.json: cannot be read", 0), 0u)
            << e.what();
    }
}

TEST_F(Small, AnExpressionFailingOnARowNamesBandItemAndRecord) {
    {
        Table t = Table::open(tablePath);
        t.append({{"name", "Line one\r\nli"}, {"lower", true}});
        t.append({{"name", "Second"}, {"lower", false}});
    }
    // The kind of IIF's result is known only when it runs: text for the first row,
    // a number for the second.
    const std::string json = R"j({"bands": [{"type": "detail", "height": 5, "items": [
        {"type": "field", "expr": "name", "x": 0, "y": 0},
        {"type": "field", "expr": "IIF(lower, name, amount) + 'x'", "x": 50, "y": 0}]}]})j";
    try {
        dump(json);
        ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("small.json: band detail, item 2: expression \"IIF(lower, name, amount) + 'x'\": operator + needs"),
                  std::string::npos) << msg;
        EXPECT_NE(msg.find("(record 2)"), std::string::npos) << msg;
    }
    {
        Table t = Table::open(tablePath);
        t.remove(2);
    }
    EXPECT_NE(dump(json).find("x=10.0mm 'Line one  li'\n"), std::string::npos);
}

TEST(ReportLayoutPath, FindsNamedLayoutsInTheDataFolderWhateverTheirCase) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Layouts");
    writeFile(dir.path() + "/Layouts/Register.JSON", "{}");
    paths::setAppDir(dir.path());
    EXPECT_EQ(layoutPath("register"), dir.path() + "/Layouts/Register.JSON");
    for (const char* bad : {"../register", "", "a b"})
        EXPECT_THROW(layoutPath(bad), ReportError) << bad;
    try {
        layoutPath("form16");
        ADD_FAILURE();
    } catch (const ReportError& e) {
        EXPECT_NE(std::string(e.what()).find("report layout form16 not found"), std::string::npos) << e.what();
    }
    paths::setAppDir("");
}
