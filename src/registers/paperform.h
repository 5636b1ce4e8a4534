#pragma once
// What the paper Forms 26Q and 27Q print alike: page 1 around its challan table, the
// verification of the deductee annexures, the challan list and the links' lookups.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "registers/lines.h"
#include "registers/paper.h"
#include "statements/ledgerread.h"

namespace tav::registers {

// A framed line of page 1: a bar in column 1 and in column 188.
Line framed(Line l);

// Page 1 from its title to the page foot; `challanTable` writes item 4's table.
void writePageOne(PaperText& out, const PaperContext& c, const std::string& title, const std::string& sections,
                  const std::string& quarterLine, const std::function<void(PaperText&)>& challanTable);

// Page 1's verification lines, framed.
std::vector<std::string> verificationLines(const PaperContext& c);
// The same without their bars, one column further left.
std::vector<std::string> unframedVerification(const PaperContext& c);

// The verification under a deductee annexure, from column `col` (4 on Form 26Q, 3 on
// Form 27Q, whose lines stand one column further left).
void writeAnnexureVerification(PaperText& out, const PaperContext& c, int col);

// The quarter's challans of the sections `wanted` takes, by deposit date; one blank
// entry when there is none.
std::vector<statements::ChallanRowData> paperChallans(const PaperContext& c,
                                                      const std::function<bool(const std::string&)>& wanted);

// A link's section as a path may hold it; a section outside the shipped list is
// remembered in `unknown` and gives nothing.
std::optional<std::string> knownSection(const std::string& section, std::set<std::string>& unknown);
// The one message after a run that met sections outside the list; empty when none.
std::string unknownSectionsMessage(const std::set<std::string>& unknown);

}  // namespace tav::registers
