#pragma once
// What the month detail sheets and their dialogs share: a row they edit in place,
// the box checks, the hand-back to the month page, and the controller that a window
// shows (sheetwindow.h draws it and forwards the user's events to it).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"
#include "salaryform/monthboxes.h"
#include "taxengine/engine.h"

namespace tav::salarysheets {

// One row of a table, read and written field by field: every write is stored at once,
// as the sheets' boxes are bound to their fields. An empty Record reads zeros and
// stores nothing; a field the table lacks reads as zero and is refused (DbfError) on
// writing.
class Record {
public:
    Record() = default;
    Record(std::string path, uint32_t recno) : path_(std::move(path)), recno_(recno) {}
    bool valid() const { return recno_ != 0; }
    const std::string& path() const { return path_; }
    uint32_t recno() const { return recno_; }

    Decimal num(std::string_view field) const;
    bool flag(std::string_view field) const;
    std::string text(std::string_view field) const;
    dbf::Date date(std::string_view field) const;
    void set(std::string_view field, const dbf::Value& v) const;
    void set(const dbf::Assignments& values) const;

private:
    std::string path_;
    uint32_t recno_ = 0;
};

// The one row of the employee's `tsalary`; empty when the file or its row is missing.
Record tsalaryRow(const taxengine::Run& run);
// The employee's `empmast` row of the year; empty when there is none.
Record empmastRow(const taxengine::Run& run);

// The text of an amount box: whole rupees of up to `digits` digits, blank is 0.
std::optional<Decimal> wholeRupees(std::string_view text, int digits = 10);
// A price: up to `digits` whole digits and two decimals, blank is 0.
std::optional<Decimal> priceOf(std::string_view text, int digits = 9);
inline constexpr const char* kWholeRupees = "Amount should be a whole number of 0 to 9999999999";
inline constexpr const char* kPriceRefused = "Price should be a number of 0 to 999999999.99";
// How a stored amount shows in its box.
std::string shown(Decimal d);

// The month page the sheet writes into: the salary form's active page while it shows
// `month`; null otherwise.
salaryform::MonthBoxes* pageOf(int month);
inline constexpr const char* kNoMonthPage = "The month page of the salary form is not open";
// A closing sheet that finds the salary form disabled by its opener enables it again.
void giveBackSalaryForm();

// ---- the controller a window shows ----

enum class Kind { Amount, Text, List, Button, Label };

struct Control {
    Control(std::string n, std::string c, Kind k = Kind::Amount, std::vector<std::string> it = {}, int w = 10,
            int r = -1, int col = 0)
        : name(std::move(n)), caption(std::move(c)), kind(k), items(std::move(it)), width(w), row(r), column(col) {}
    std::string name;
    std::string caption;   // Windows-1252; the label beside the box, or a button's text
    Kind kind = Kind::Amount;
    std::vector<std::string> items;   // a list's items
    int width = 10;        // characters a box takes
    int row = -1, column = 0;   // place in the window's grid; row -1: one line each, caption first
};

class Sheet {
public:
    virtual ~Sheet() = default;
    virtual std::string title() const = 0;
    virtual const std::vector<Control>& controls() const = 0;

    // What the window shows, asked again after every event.
    virtual std::string text(const std::string& control) const { (void)control; return {}; }
    virtual int choice(const std::string& control) const { (void)control; return -1; }   // list item, -1 none
    virtual bool visible(const std::string& control) const { (void)control; return true; }
    virtual bool enabled(const std::string& control) const { (void)control; return true; }
    virtual std::string caption(const Control& c) const { return c.caption; }
    // false: the window has no close box (the dialogs: "Ok" is the only way out)
    virtual bool hasCloseBox() const { return false; }

    // The user's events.
    virtual void enter(const std::string& control) { (void)control; }
    // A box left with its text (a list: its item number). False when the text is
    // refused: the message is told, nothing is stored and the focus goes back.
    virtual bool leave(const std::string& control, const std::string& text) {
        (void)control; (void)text;
        return true;
    }
    virtual void pick(const std::string& control, int item) { (void)control; (void)item; }
    // A button pressed, or a click on a box.
    virtual void press(const std::string& control) { (void)control; }
    virtual void enterKey(const std::string& control) { (void)control; }
    virtual void escape() {}
    // The window's close box; false keeps the window open.
    virtual bool closeBox() { return hasCloseBox(); }
    // A dialog this sheet opened has closed.
    virtual void childClosed() {}

    // Set by the controller for the window: where the keyboard goes next, and that the
    // window is done.
    std::string focusTo;
    bool done = false;
    // How messages reach the user.
    ui::Ask ask = ui::boxes();
    // Shows a dialog of this sheet (the window sets it; tests catch the dialog).
    std::function<void(std::unique_ptr<Sheet>)> openChild;

protected:
    // Refuses a box's text with a message; returns false for leave().
    bool refuse(const std::string& control, const std::string& message);
    void openDialog(std::unique_ptr<Sheet> dialog);
};

}  // namespace tav::salarysheets
