#pragma once
// The tables of one employee's run of the engine, each opened once for the run, and
// their rows of the year found once. The steps of a recompute (the roll-up, the
// set-off, the spreading, the computation) read and change the rows in the table
// cache; what they changed reaches the files once, when the run's outermost step
// ends, so a row the steps change several times is written once.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dbf/table.h"
#include "taxengine/engine.h"

namespace tav::taxengine {

class YearRecord {
public:
    explicit YearRecord(const Run& run);

    // A table of the company's zarel folder (assessee, empmast): opened on first use.
    dbf::Table& zarel(const std::string& name);
    // The first row of the employee's year in a zarel table.
    std::optional<uint32_t> employeeRow(const std::string& name);
    // A table of the employee's folder, or of the company folder: nothing when it is missing.
    dbf::Table* employee(const std::string& name);
    dbf::Table* company(const std::string& name);
    // The visible rows of the year of an employee (or company) table, in stored order,
    // kept in step with append() and remove().
    const std::vector<uint32_t>& ofYear(dbf::Table& t);
    uint32_t append(dbf::Table& t, const dbf::Assignments& values);   // a row of the run's year
    void remove(dbf::Table& t, uint32_t recno);

    // Writes what the run changed and lets the tables go; the first failure is thrown.
    void close();

private:
    struct Opened {
        std::optional<dbf::Table> table;   // nothing when the table is missing
        std::optional<std::vector<uint32_t>> year;
        std::optional<std::optional<uint32_t>> mine;
    };
    Opened& at(const std::string& path, bool mustExist);
    Opened& of(const dbf::Table& t);

    std::string zarel_, company_, employeeFolder_, year_, code_;
    std::map<std::string, Opened> tables_;   // by path
};

// Runs `step` on the run's year record, opened for it when the run has none yet
// (and closed after it: what the step changed is written then).
template <class Step>
auto withYearRecord(Run& run, Step&& step) {
    if (run.record) return step(*run.record);
    run.record = std::make_shared<YearRecord>(run);
    struct Drop {
        Run& run;
        ~Drop() { run.record.reset(); }
    } drop{run};
    if constexpr (std::is_void_v<decltype(step(*run.record))>) {
        step(*run.record);
        run.record->close();
    } else {
        auto result = step(*run.record);
        run.record->close();
        return result;
    }
}

}  // namespace tav::taxengine
