#pragma once
// The employee pick list of the certificate and report windows, and what those
// windows read and write besides it: the responsible person of the company row and
// the year's receipt numbers of the quarterly Form 24Q statements.
//
// The pick list is held in memory only: the employees of the year with salary
// (`t_salary` not 0), in name order, every mark blank when it is made. The codes
// marked reach the program a window runs through farr(), in the list's order
// whatever order they were marked in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf/value.h"

namespace tav::certificates {

// Whose data a window or a certificate run works on.
struct Context {
    std::string appDir;   // the application folder
    std::string ccode;    // the open company
    std::string year;     // the open assessment year, "2026-27"
    std::string cname;    // the open company's name
    std::string form = "FORM2D";   // the folder of the employee folders below zarel

    std::string companyFolder() const;   // <app>/<ccode>, as it exists on disk
    std::string zarel() const;           // <app>/<ccode>/zarel
    std::string employeeFolder(const std::string& code) const;
};
// The folders of a run, found once in their spelling on disk: a folder looked up in
// another spelling is searched for among all its neighbours, the company's employee
// folders among them.
struct RunFolders {
    std::string zarel, form;
    static RunFolders of(const Context& c);
    // Throws dbf::DbfError when the code cannot name a folder.
    std::string employee(const std::string& code) const;
};
// From the globals of the open company and year.
Context currentContext();
// Empty when the company code can name a folder, else the message that refuses it.
std::string refusedCompany(const Context& c);

struct PickRow {
    std::string code;
    std::string name;   // Windows-1252, without trailing blanks
    bool marked = false;
};

class PickList {
public:
    PickList() = default;
    explicit PickList(std::vector<PickRow> rows) : rows_(std::move(rows)) {}

    // The year's `assessee` rows with `t_salary` not 0, in the order of their names
    // (equal names in record order). Throws dbf::DbfError when the table cannot be
    // read.
    static PickList ofYear(const Context& c);

    const std::vector<PickRow>& rows() const { return rows_; }
    int size() const { return int(rows_.size()); }
    bool marked(int row) const { return rows_.at(size_t(row)).marked; }
    // A blank mark becomes a mark, a mark becomes blank.
    void toggle(int row);
    void setAll(bool on);
    bool anyMarked() const;
    // The codes of the marked rows, in the list's order.
    std::vector<std::string> markedCodes() const;

private:
    std::vector<PickRow> rows_;
};

// `farr`: the codes a window's action hands to the program it runs. It exists only
// while that action runs: a FarrScope sets it and empties it again.
const std::vector<std::string>& farr();
class FarrScope {
public:
    explicit FarrScope(std::vector<std::string> codes);
    ~FarrScope();
    FarrScope(const FarrScope&) = delete;
    FarrScope& operator=(const FarrScope&) = delete;
};

// ---- the person responsible, on the company row ----

struct Responsible {
    std::string person;   // c_r_person, up to 75 characters
    std::string design;   // c_r_design, up to 20
    dbf::Date date;       // c_r_date
};
// The company row's three fields; empty when the row is not there.
Responsible readResponsible(const Context& c);
// Writes them into the company row; false when there is no row of the company and
// year. Throws dbf::DbfError when the table cannot be written.
bool writeResponsible(const Context& c, const Responsible& r);

// ---- receipt numbers ----

enum class ReceiptKind {
    Receipt8,   // `ntinfc`: 8 letters or digits a quarter
    Ack15,      // `tinfc`: 15 digits a quarter
};
const char* receiptTable(ReceiptKind k);
// Whether a box's text is a receipt number of the kind (blank is allowed).
bool validReceipt(ReceiptKind k, const std::string& text);

struct Receipts {
    uint32_t recno = 0;
    std::string quarter[4];   // qr1_24 .. qr4_24, without trailing blanks
};
// Rebuilds the table's tag `year`, finds the year's row and appends one when there
// is none (that row stays whatever the window does next). Throws dbf::DbfError
// when the table cannot be read or written.
Receipts openReceipts(const Context& c, ReceiptKind k);
void writeReceipts(const Context& c, ReceiptKind k, const Receipts& r);

// ---- the checks when the action button receives the focus ----

struct Check {
    enum class Box { Person, Design, Date, SelectAll };
    std::string message;
    int flags = 0;
    Box focus = Box::SelectAll;
};
// Every failing check, in order; `person` only for the windows that take the
// responsible person (an empty date: none typed).
std::vector<Check> actionChecks(const Responsible* person, const PickList& list, const dbf::Date& today);

}  // namespace tav::certificates
