#pragma once
// The one renderer of report layouts. One layout pass lays the bands out over the
// rows and makes the pages; the same pages are then painted on a PDF file, a
// printer or a preview, or listed as text.
//
// Pagination: the title opens the first page, then the page header; each row gets
// its detail band; a band that does not fit above the page footer starts a new page
// (page footer below, page header on the new page). When a group expression's value
// changes, the footers of that group and of the groups inside it are printed for
// the rows before, then their headers for the rows that follow (kept on the page of
// the first of those rows). The summary follows the last group footers, and every
// page has its page footer at the bottom margin.
//
// The text dump lists every page and what is drawn on it, one line each, with
// positions from the paper's top left corner:
//   page 2 of 3
//   page 2 y=10.0mm band pageHeader
//   page 2 y=10.0mm x=10.0mm 'ABC Ltd' font=head
//   page 2 y=10.0mm x=160.0mm 'Page 2' right w=40.0mm
//   page 2 y=20.0mm x=10.0mm line to y=20.0mm x=200.0mm
//   page 2 y=22.0mm x=10.0mm box w=190.0mm h=8.0mm
// Texts are followed by their alignment and width unless left-aligned, and by their
// font unless it is the default one.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/dbf/value.h"
#include "platform/report/layout.h"

class QPrinter;
class QPrintPreviewDialog;

namespace tav::report {

// The rows a report runs over: the visible rows of an open table, in record order,
// in the order of an index tag, or as listed (deleted rows among them are left out).
class RowSource {
public:
    static RowSource recordOrder(const dbf::Table& table);
    static RowSource tag(const dbf::Table& table, std::string tagName);
    static RowSource records(const dbf::Table& table, std::vector<uint32_t> recnos);

    const dbf::Table& table() const { return *table_; }
    // Throws ReportError for a tag the table lacks or a record number beyond its end.
    std::vector<uint32_t> rows() const;

private:
    explicit RowSource(const dbf::Table& t) : table_(&t) {}
    const dbf::Table* table_;
    enum class Kind { RecordOrder, Tag, Records } kind_ = Kind::RecordOrder;
    std::string tag_;
    std::vector<uint32_t> recnos_;
};

// Values of the layout's parameters by name (any case); text in Windows-1252, like
// table text. Every declared parameter must be given, with a value of its type.
using Params = std::map<std::string, dbf::Value>;

struct PdfFile {
    std::string path;
};
struct TextDump {
    std::string text;   // filled by render
};
// A printer is set to the layout's paper and orientation and printed on at once (the
// printer dialog is the caller's). A preview dialog is made to paint the pages when
// it asks; the caller shows it.
using Target = std::variant<PdfFile, QPrinter*, QPrintPreviewDialog*, TextDump*>;

struct Rendered {
    int pages = 0;
    uint32_t rows = 0;
};

// Lays the layout out over the rows and sends the pages to the target. Throws
// ReportError for parameters that do not match the layout's, a table whose fields
// are not those the layout was loaded for, an expression that fails on a row (the
// message names the band, the item and the record) or a file that cannot be written.
Rendered render(const Layout& layout, const RowSource& rows, const Params& params, const Target& target);

}  // namespace tav::report
