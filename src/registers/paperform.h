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

// A labelled line of page 1's box: the label from `col`, its colon in column 54, the
// value from column 56.
Line item(int col, const std::string& label, const std::string& value = {});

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

// The challan table of Forms 24Q and 27Q: thirteen cells between the bars in columns
// 5 and 159 of page 1's box.
struct ChallanTotals {
    Decimal v[7];   // tds, surcharge, cess, interest, fee, others, amount
    void add(const statements::ChallanValues& c);
};
Line wideChallanBars();
// Hyphens in every cell, bars at the cells' borders; unbroken: hyphens from bar to bar.
Line wideChallanRule(bool unbroken = false);
// The top rule, the three heading lines, the column numbers between two rules.
void wideChallanHeadings(PaperText& out, const char* numbers, bool unbroken);
void wideChallanRow(PaperText& out, size_t serial, const statements::ChallanValues& c);
// The rows that stand for the challans listed on the continuation pages.
void wideAnnexedRows(PaperText& out);
// A rule, the "Total" row and the closing rule of hyphens from column 5 to `ruleTo`.
void wideChallanClose(PaperText& out, const ChallanTotals& t, int ruleTo, bool unbroken = false);

// A link's section as a path may hold it; a section outside the shipped list is
// remembered in `unknown` and gives nothing.
std::optional<std::string> knownSection(const std::string& section, std::set<std::string>& unknown);
// The one message after a run that met sections outside the list; empty when none.
std::string unknownSectionsMessage(const std::set<std::string>& unknown);

// The amounts the links of challan `index` adjust, added up: the challan's tax to be
// allocated among its deductees.
Decimal allocatedTo(const statements::Sources& src, size_t index);

}  // namespace tav::registers
