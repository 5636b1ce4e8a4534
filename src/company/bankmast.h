#pragma once
// The bank master: the branches at which the deductors deposit tax, by their
// seven-digit BSR code, in `bankmast` of the application folder (one list for every
// company). Deleted rows stay hidden in the file; nothing here packs it. A table
// that cannot be read or written throws dbf::DbfError.
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "platform/strings/strings.h"

namespace tav::company {

struct Bank {
    std::string code;      // bankcode
    std::string name;      // bank_name
    std::string address;   // bank_add1
};

inline constexpr int kBankCodeLength = 7;
inline constexpr int kBankTextLength = 30;

std::string bankmastPath();
// The branches in stored order.
std::vector<Bank> banks();
int bankCount();
bool bankExists(std::string_view code);

// "Proper case": the first letter of every word upper case, the others lower case.
std::string properCase(std::string_view text);

// The box a fault sends the focus to.
enum class BankBox { None, Code, Name };
struct BankFaults {
    QStringList lines;              // each beginning "=> "
    BankBox focus = BankBox::None;  // the first faulty box
    bool ok() const { return lines.isEmpty(); }
    // The lines joined by a carriage return and line feed.
    QString text() const;
};

// Addition's focus check: code empty, shorter than 7 digits, already entered; name
// empty.
BankFaults checkBankAddition(std::string_view code, std::string_view name);
// Modify's and Delete's focus check: name empty.
BankFaults checkBankName(std::string_view name);

// Appends the branch.
void addBank(const Bank& b);
// Rewrites the name and address of the branch with the code; false when none has it.
bool modifyBank(const Bank& b);
// Deletes every row with the code; the number deleted.
int deleteBank(std::string_view code);

namespace banktext {
inline constexpr const char* CodeBlank = "=> Bank Code can't be Blank ";
inline constexpr const char* CodeShort = "=> Check Code, minimum 7 no(s) ";
inline constexpr const char* CodeTaken = "=> This Code already entered ";
inline constexpr const char* NameBlank = "=> Name of Bank can't be Blank";
inline std::string nameUnclean() { return "=> " + strings::uncleanNameMessage("Bank Name"); }
}  // namespace banktext

}  // namespace tav::company
