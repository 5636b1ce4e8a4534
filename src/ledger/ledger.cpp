/*
 * Holds the ledger's rules for document numbers, challan serials, quarters and section table
 * paths. The functions keep no state of their own; sectionTablePath alone reads the shell globals,
 * for the code of the open company.
 */
#include "ledger/ledger.h"

#include <cctype>

#include "company/tablekit.h"
#include "masters/shippedlists.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"

namespace tav::ledger {

namespace kit = company::kit;

std::string documentNumber(std::string_view typed) { return kit::upper(kit::trim(typed)); }

bool isImportNumber(std::string_view dno) {
    // Normalised first, so a number typed as e12 with blanks around it counts as an import number
    // too.
    const std::string n = documentNumber(dno);
    return !n.empty() && n.front() == 'E';
}

bool isWellFormedNumber(std::string_view dno) {
    const std::string n = documentNumber(dno);
    if (n.empty() || n.size() > 10) return false;
    for (char c : n)
        if (!std::isalnum((unsigned char)c)) return false;
    return true;
}

bool isChallanSerial(std::string_view serial) {
    const std::string s = kit::trim(serial);
    if (s.size() > 5) return false;
    for (char c : s)
        if (!std::isdigit((unsigned char)c)) return false;
    return true;
}

int quarterOfMonth(int fyMonth) {
    if (fyMonth < 1 || fyMonth > 12) return 0;
    // July is month 4 and gives (4 - 1) / 3 + 1 = 2.
    return (fyMonth - 1) / 3 + 1;
}

int quarterOfDate(const dbf::Date& date) {
    if (date.isEmpty()) return 0;
    const int m = date.month();
    // August gives (8 - 4) / 3 + 1 = 2; January to March close the year as quarter 4.
    return m >= 4 ? (m - 4) / 3 + 1 : 4;
}

int monthOfDate(const dbf::Date& date) { return date.isEmpty() ? 0 : date.month(); }

bool isFullyAdjusted(const Decimal& totalTds, const Decimal& adjusted) {
    // Without the first test a deduction with no tax and nothing linked would count as adjusted.
    return !totalTds.isZero() && adjusted == totalTds;
}

std::string sectionTablePath(std::string_view xsec) {
    const std::string& code = shell::globals().xccode;
    // The company code and the section become parts of a path, so both are checked before they are
    // joined.
    if (!paths::isSafeCode(code)) throw dbf::DbfError(paths::refusedCodeMessage("company code", code));
    const std::optional<std::string> part =
        paths::sectionPathPart(xsec, masters::shippedSectionCodes(kit::appFolder()));
    if (!part) throw dbf::DbfError(paths::refusedSectionMessage(xsec));
    return kit::below({code, *part});
}

}  // namespace tav::ledger
