#pragma once
// TRACES requests ("requestcpc"): the statement's receipt number kept in the company
// row, the proof the portal asks for (one challan of the quarter and three PAN and
// amount pairs of its deductees or employees) taken from the ledger, the start of
// login.exe with all of it, and the requests it reports back in request.txt, which
// go into the company's `reqcpc`.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/menuprocs.h"
#include "platform/dbf/value.h"
#include "platform/money/decimal.h"
#include "platform/ui/messagebox.h"

namespace tav::portal {

// Where the company's tables are: the application folder and the company code.
struct Place {
    std::string appDir;
    std::string ccode;
};
// The open company of the globals.
Place openPlace();

// The financial years of the request window, newest first, and the one preselected
// on `today`.
std::vector<std::string> requestYears();
std::string preselectedRequestYear(const dbf::Date& today);

// What the window asks for: financial year ("2025-26"), quarter 1 to 4, form
// ("24Q", "26Q", "27Q") and the statement's receipt number.
struct Request {
    std::string xxyear;
    int quarter = 1;
    std::string form = "26Q";
    std::string receipt;
};
// The company row field of a form and quarter: P26Q3.
std::string receiptField(const std::string& form, int quarter);
// The stored receipt of the request's form and quarter in the company row of its
// assessment year (the year after the financial year), trimmed; a 14-character one
// gets a leading 0. Empty when there is no such row.
std::string loadReceipt(const Place& p, const std::string& xxyear, const std::string& form, int quarter);
// A receipt number as the statements get it: 15 digits.
bool isReceiptNumber(std::string_view receipt);
// Stores a typed receipt into that field; false, and nothing stored, when the row is
// missing or the text is no receipt number.
bool storeReceipt(const Place& p, const std::string& xxyear, const std::string& form, int quarter,
                  const std::string& receipt);
inline constexpr const char* kShortReceipt = "Please Enter 15 Digit Proper Receipt NO";

struct Pair {
    std::string pan;
    Decimal amount;
};
struct Proof {
    std::string bsr;       // BSR code of the proof challan
    std::string serial;    // its serial, as stored (trimmed)
    dbf::Date date;
    Decimal amount;
    std::string section;   // its section, trimmed
    int month = 0;         // its month (1 = April)
    std::array<Pair, 3> pairs{};
};

// The proof of a Form 26Q request (Form 27Q: over the section-195 challans and the
// `195` table). Nothing when the quarter has no challan of the form's sections.
std::optional<Proof> proof26Q(const Place& p, const std::string& xxyear, int quarter, bool form27Q = false);
// The proof of a Form 24Q request: the quarter's first salary challan and the first
// three employees with a PAN and tax deducted in its month. `withPairs` false leaves
// the pairs empty.
std::optional<Proof> proof24Q(const Place& p, const std::string& xxyear, int quarter, bool withPairs = true);

// The challan of a quarter: its month, 1 = April, lies in the quarter (anything below
// 4 counts as the first quarter).
bool monthInQuarter(int month, int quarter);

// Amounts as the portal takes them: the nearest whole rupee and ".00" (250.25 gives
// "250.00").
std::string portalAmount(Decimal amount);

// The request modes of login.exe.
inline constexpr int kModeConsolidated = 4;
inline constexpr int kModeForm16A = 3;
inline constexpr int kModeJustification = 5;

// The values after the mode, the password slot empty (see company::PortalCall).
company::PortalCall requestCall(int mode, const std::string& folder, const Request& r, const Proof& proof);

// A button of the window: the receipt test, the proof and the start. True when
// login.exe was started. `waitForKey` runs before the Form 16A pairs of Form 24Q
// are gathered.
bool placeRequest(int mode, const Place& p, const Request& r, const ui::Ask& ask,
                  const std::function<void()>& waitForKey = {});
inline constexpr const char* kNoRecord = "Sorry..., No record found";

// request.txt of the application folder into `<ccode>/reqcpc`: one row per good line
// whose request number is not there yet; refused lines are told in one message and
// nothing of them is written. Returns the number of rows added.
int takeRequestFile(const Place& p, const ui::Ask& ask);
// Takes the file, then deletes it (the window's opening).
void takeAndDeleteRequestFile(const Place& p, const ui::Ask& ask);

}  // namespace tav::portal
