#pragma once
// Named report layouts: a page, fonts, bands of texts, fields, lines and boxes,
// compiled against the fields of the table they are printed over. A layout is a
// JSON file, `layouts/<name>.json` in the data folder (data/layouts/ in the sources):
//
//   {
//     "page": {"size": "A4", "orientation": "portrait",
//              "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
//     "fonts": {"default": {"family": "DejaVu Sans", "size": 9},
//               "head": {"size": 11, "bold": true}},
//     "parameters": {"company": "text", "year": "text"},
//     "variables": [{"name": "secttotal", "kind": "sum", "expr": "amount", "reset": "sect"},
//                   {"name": "total", "kind": "sum", "expr": "amount"}],
//     "bands": [
//       {"type": "pageHeader", "height": 12, "items": [
//         {"type": "field", "expr": "company", "x": 0, "y": 0, "font": "head"},
//         {"type": "field", "expr": "'Page ' + LTRIM(STR(pageno))", "x": 150, "y": 0,
//          "width": 40, "align": "right"},
//         {"type": "line", "x": 0, "y": 10, "x2": 190, "y2": 10}]},
//       {"type": "groupHeader", "group": "sect", "expr": "section", "height": 6, "items": [...]},
//       {"type": "detail", "height": 5, "items": [
//         {"type": "field", "expr": "name", "x": 0, "y": 0},
//         {"type": "field", "expr": "amount", "x": 120, "y": 0, "width": 30,
//          "align": "right", "decimals": 2, "blankWhenZero": true},
//         {"type": "field", "expr": "paid", "x": 160, "y": 0, "dateFormat": "DD/MM/YYYY"}]},
//       {"type": "groupFooter", "group": "sect", "height": 6, "items": [...]},
//       {"type": "summary", "height": 8, "items": [...]},
//       {"type": "pageFooter", "height": 6, "items": [...]}
//     ]
//   }
//
// Lengths are millimetres; item positions are relative to the band's top left corner
// inside the margins. Band types: title (first page, above the page header),
// pageHeader, groupHeader / groupFooter (paired by group name; headers nest in the
// order they are listed, outermost first), detail (one per row), summary (after the
// last row), pageFooter (at the bottom of every page). Item types: text ("text"),
// field ("expr" with format keys width, align left/center/right, decimals,
// dateFormat of DD MM YYYY YY and separators, blankWhenZero), line (x, y, x2, y2,
// "pen" width) and box (x, y, width, height, "pen"). Every item takes "font".
//
// Expressions are table expressions over the row's fields. They also see PAGENO,
// ROWCOUNT (rows printed so far, the current one included), the declared parameters
// (given by the caller when rendering) and the variables: sums of a numeric
// expression or counts of rows, running since the start of the report, of the page
// or of a group, updated before each row's detail band.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "platform/dbf/expr.h"
#include "platform/dbf/field.h"

namespace tav::report {

// Every fault of a layout or of printing it: the message names the layout file and
// where in it the fault is.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Align { Left, Center, Right };

struct Font {
    QString name;      // as the layout names it
    QString family;    // empty: the system's default
    double size = 9;   // points
    bool bold = false;
};

struct Item {
    enum class Type { Text, Field, Line, Box };
    Type type = Type::Text;
    double x = 0, y = 0;          // mm within the band
    double width = 0;             // text/field box width (0: none given); box width
    double height = 0;            // box height
    double x2 = 0, y2 = 0;        // line end
    double pen = 0.2;             // line and box pen, mm
    QString text;                 // text items
    dbf::Expr expr;               // field items
    Align align = Align::Left;
    int decimals = -1;            // numbers: -1 is the expression's own
    QString dateFormat = QStringLiteral("DD/MM/YYYY");
    bool blankWhenZero = false;
    int font = 0;                 // index into Layout::fonts
};

enum class BandType { Title, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };
const char* bandTypeName(BandType t);

struct Band {
    BandType type = BandType::Detail;
    double height = 0;
    std::vector<Item> items;
};

struct Group {
    std::string name;
    dbf::Expr expr;
    std::optional<Band> header, footer;
};

struct Parameter {
    std::string name;   // upper case
    char type = 'C';    // C text, N number, D date, L logical
};

struct Variable {
    enum class Kind { Sum, Count };
    enum class Reset { Report, Page, Group };
    std::string name;   // upper case
    Kind kind = Kind::Sum;
    dbf::Expr expr;     // sums
    Reset reset = Reset::Report;
    int group = -1;     // index into Layout::groups for Reset::Group
    int decimals = -1;  // shown with these unless a field says otherwise
};

struct Page {
    QString size = QStringLiteral("A4");   // A4, Letter, Legal
    bool landscape = false;
    double width = 210, height = 297;      // mm, after orientation
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct Layout {
    std::string file;                  // where it was loaded from, for messages
    Page page;
    std::vector<Font> fonts;           // [0] is the default font
    std::vector<Parameter> parameters;
    std::vector<Variable> variables;
    std::optional<Band> title, pageHeader, detail, summary, pageFooter;
    std::vector<Group> groups;         // outermost first
    dbf::FieldList fields;             // the table fields the expressions were compiled for
    // The names expressions see after the table's fields, in this order: PAGENO,
    // ROWCOUNT, the parameters, the variables.
    static constexpr int kBuiltins = 2;
};

// Reads and checks a layout file and compiles its expressions against `fields`.
// Throws ReportError naming the file and the fault: unreadable file, bad JSON,
// unknown or missing key, unknown band or item type, a bad value, an expression that
// does not compile, a name that is neither a field nor a parameter or variable, a
// band that cannot fit on a page.
Layout loadLayout(const std::string& file, const dbf::FieldList& fields);
// The same for layout text held in memory; `file` is only used in messages.
Layout parseLayout(const QByteArray& json, const std::string& file, const dbf::FieldList& fields);

// What a field of this type reads in an empty row (the row expressions see on a
// page of a report without rows).
dbf::Value blankOf(const dbf::FieldDef& field);

// The file of a named layout: layouts/<name>.json below the application folder,
// found whatever its case. Throws ReportError for a name that is not letters,
// digits, '_' or '-', or when there is no such file.
std::string layoutPath(std::string_view name);

}  // namespace tav::report
