#pragma once
// The rerun of one employee before a computation sheet writes it, shared by the text
// sheet and the workbook: the employee's own settings (regime, disability, sex, date
// of birth) made current from the employee's `assessee` row, then the engine's full
// recompute (roll-up, then the computation), so every figure the sheet prints is
// current and rests on the employee's own rows, never on the employee last shown.
#include <string>
#include <vector>

#include "certificates/picklist.h"
#include "taxengine/rollup.h"

namespace tav::computation {

struct OwnSettings {
    bool found = false;   // the employee has an `assessee` row of the year
    int taxOn = 1;        // 1 old, 2 new (an empty regime counts as old)
    bool disabled = false;
    std::string sex = "M";
    dbf::Date dob;
};
// Read from the employee's `assessee` row of the year. Throws dbf::DbfError when
// the table cannot be read.
OwnSettings readOwnSettings(const certificates::Context& c, const std::string& code);
// Puts them into the globals a current employee's programs read (tax_on, d80u,
// xsex, xdob), as the salary form's employee pick does.
void makeCurrent(const OwnSettings& s);

using certificates::RunFolders;

struct Rerun {
    taxengine::RollupResult rollup;
    std::vector<std::string> messages;   // what the engine has to tell, each text once
};
// The engine's recompute of the employee for the company's deductor category `xcat`.
// The salary form is never counted as open here: a rerun asks for no landlords.
// Throws dbf::DbfError when the employee's tables cannot be read or written, and
// when the code cannot name a folder.
Rerun rerunEmployee(const certificates::Context& c, const std::string& code, int xcat);

// The one message of a run over employees that left some out: "=> <code>: <why>" lines
// under the heading.
std::string leftOutMessage(const std::vector<std::string>& faults);

// Messages of a run over many employees, each text once, in the order first told.
class Messages {
public:
    void add(const std::string& text);
    void add(const std::vector<std::string>& texts);
    const std::vector<std::string>& all() const { return texts_; }
    bool empty() const { return texts_.empty(); }

private:
    std::vector<std::string> texts_;
};

}  // namespace tav::computation
