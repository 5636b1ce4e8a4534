#pragma once
// The employee picker `empselc`, without its window: the year's employees in name
// order, the search that narrows them on every key, the pick that sets the current
// employee and tops up the employee's tables, and what follows once the picker has
// gone (the salary form). Tests drive it without a screen.
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"

namespace tav::salaryform {

struct PickRow {
    std::string code, name, n2, sex;   // as stored (Windows-1252)
    dbf::Date dob;
    int taxon = 0;
    int bf4 = 0;
    QString folded;                    // the name in lower case, for the search
};

namespace pickertext {
inline constexpr const char* Caption = "Employee";
inline constexpr const char* Heading = "Select Employee";
inline constexpr const char* Search = "Searh by Alphabet";
inline constexpr const char* NameColumn = "Name";
inline constexpr const char* CodeColumn = "Code";
}  // namespace pickertext

class EmployeePicker {
public:
    explicit EmployeePicker(ui::Ask ask);

    // The opening: `xcode` empty, `assessee` packed, `otass` rebuilt, the list of every
    // employee of the year shown. False after a message when that could not be done.
    bool open();
    // Rows already read (tests, the benchmark): the list shows them all.
    void setRows(std::vector<PickRow> rows);

    // The search box's text after a key.
    void typed(const QString& boxText);
    // Tab or Enter in the search box: true when the list has rows, its first row is
    // selected and the focus goes into the list.
    bool tabOrEnter();
    // The focus left the search box.
    void searchLeft(const QString& boxText);
    // A double-click (or Enter) on a row of the list as shown: the current employee's
    // globals, the caption, the tables copied from their templates. False when there
    // is no such row or the code cannot name a folder (after a message).
    bool pick(int shownRow);
    // After the picker's window is gone: only after a pick, the employee's tables
    // brought up to date and the salary form opened.
    void finished();

    const std::vector<PickRow>& all() const { return rows_; }
    // Indexes into all() of the rows the list shows.
    const std::vector<int>& shown() const { return shown_; }
    bool listVisible() const { return listVisible_; }
    bool closeAllowed() const { return closeAllowed_; }
    bool picked() const { return picked_; }
    const QString& searchText() const { return search_; }

private:
    void narrow(const QString& text);

    ui::Ask ask_;
    std::vector<PickRow> rows_;
    std::vector<int> shown_;
    QString search_;
    bool listVisible_ = true;
    bool closeAllowed_ = true;
    bool picked_ = false;
};

// The caption of the main window while an employee is chosen, and after "Back".
std::string employeeCaption(const std::string& cname, const std::string& ccode, const std::string& year,
                            const std::string& name, const std::string& code);
std::string companyCaption(const std::string& cname, const std::string& ccode, const std::string& year);

// The picker's table work on the employee folder `FORM2D\<code>\` of `zarel`:
// the templates of ndeposit and TDS16A copied where missing,
void copyMissingTemplates(const std::string& zarel, const std::string& folder);
// nnsc made from its template with the amounts of the old nsc table where missing,
void makeNnsc(const std::string& zarel, const std::string& folder);
// mperks widened by the vehicle-loan columns when it has the older 103 fields.
void widenMperks(const std::string& folder);
// An employee table of the older layout with exactly `fieldCount` fields gets the
// columns the current layout adds to it; any other count is left alone.
void addColumnsAtCount(const std::string& path, const char* table, int fieldCount);

}  // namespace tav::salaryform
