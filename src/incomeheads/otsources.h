#pragma once
// The other-sources window's logic: its five item lists (dividends, interest,
// winnings, hire charges, other income), each a table of the employee's folder with
// the year's items; Add, Modify and Delete of an item with the list's total in the
// year's `othersou` row; and the summary step after every change.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/money/decimal.h"
#include "shell/wpstc_income.h"
#include "taxengine/engine.h"

namespace tav::incomeheads {

inline constexpr const char* kOtherSourcesCaption = "INCOME FROM OTHER SOURCES";

enum class OtList { Dividend, Interest, Winnings, Rentals, Other };
inline constexpr std::array<OtList, 5> kOtLists = {OtList::Dividend, OtList::Interest, OtList::Winnings,
                                                   OtList::Rentals, OtList::Other};

struct OtListInfo {
    const char* table;        // "dividend"
    const char* payer;        // the payer field
    const char* kind;         // the kind field, nullptr for hire charges
    int kindOffset;           // the stored kind is the list position plus this
    const char* totalField;   // the list's total in `othersou`
};
const OtListInfo& otList(OtList l);

// The kind list of a page, in list order; empty for hire charges.
const std::vector<std::string>& otKinds(OtList l);
// The position chosen when the page is activated (the interest page: 6, bank deposits).
int otKindOnActivation(OtList l);
// An interest item of these kinds is stored with no taxable income.
bool taxFreeInterest(int type);

// What the entry panel holds: texts of the boxes, the kind as its list position.
struct OtEntry {
    std::string particulars;
    int kind = 1;
    std::string amount, tds, all_exp;
    std::string net;                   // the taxable-income box (winnings: the amount won)
    std::string hire, hiretds, depreciation;
};
// The taxable income of the entry: amount + hire amount - (expenses + depreciation).
Decimal entryNet(const OtEntry& e);
// One third of a family pension, to the nearest rupee, at most the cap of the year
// and regime (0 for a year without tax rules).
Decimal familyPensionExpenses(Decimal amount, const std::string& year, bool newRegime);

// A stored item of the year.
struct OtRow {
    uint32_t recno = 0;
    int slno = 0;
    std::string payer;
    int kind = 0;                      // as stored
    Decimal amount, tds, all_exp, depriciati, net_income;
};

inline constexpr const char* kEnterAmount = "Please Enter Amount ";
inline constexpr const char* kSelectToModify = "Please Select Any Record For Modification";
inline constexpr const char* kSelectToDelete = "Please Select Any Record For Deletion";
inline constexpr const char* kEnterParticulars = "Please Enter particulars";

class OtherSources {
public:
    explicit OtherSources(taxengine::Run run);

    // Adds `slno` to older lists (numbering their rows in entry order), finds or makes
    // the year's `othersou` row and loads the race-horse boxes; a refusal names the
    // table that cannot be opened or upgraded (nothing is changed).
    std::optional<std::string> open();

    // The year's items of a list in entry order.
    std::vector<OtRow> rows(OtList l) const;
    // The stored total of a list (`othersou`).
    Decimal total(OtList l) const;

    // Each runs the summary step after the change. The page's amount must be above 0
    // (kEnterAmount, nothing stored); Modify and Delete need a picked row (recno 0:
    // kSelectToModify / kSelectToDelete, nothing changed).
    std::optional<std::string> add(OtList l, const OtEntry& e);
    std::optional<std::string> modify(OtList l, uint32_t recno, const OtEntry& e);
    std::optional<std::string> remove(OtList l, uint32_t recno);

    // The expenses a family pension of `amount` takes by default, by the employee's
    // regime of the year.
    Decimal familyPensionExpenses(Decimal amount) const;

    // The summary step on the window's boxes.
    void summary();
    shell::OtherSourcesForm& boxes() { return boxes_; }

    // The close step: section 57, the category lists and 80TTA/80TTB, then the tax.
    // Returns the engine's messages.
    std::vector<std::string> close(int xstatus);

    const taxengine::Run& run() const { return run_; }

private:
    std::string path(OtList l) const;
    void storeTotal(OtList l);
    void write(OtList l, uint32_t recno, const OtEntry& e, bool adding);

    taxengine::Run run_;
    shell::OtherSourcesTables tables_;
    shell::OtherSourcesForm boxes_;
};

}  // namespace tav::incomeheads
