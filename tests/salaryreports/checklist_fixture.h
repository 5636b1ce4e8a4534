#pragma once
// A company of AY 2026-27 for the salary checklists: the certificates' company with
// its zarel tables and a sample folder holding the checklist template, and helpers
// that give an employee the rows the checklists read.
#include "certificates/cert_fixture.h"

#include "fixtures/qtapp.h"
#include "platform/dbf/table.h"
#include "salaryreports/checklist.h"

namespace tav::test {

inline const auto* const kChecklistQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ChecklistFixture : public CertificateFixture {
protected:
    void SetUp() override {
        CertificateFixture::SetUp();
        ASSERT_TRUE(dbf::Table::exists(root + "sample/saltax"));
    }

    // The employee's assessee and empmast rows (tax deducted in April and March) and
    // folder; `figures` go into the assessee row.
    void person(const std::string& code, const std::string& name, const dbf::Assignments& figures,
                int64_t taxDeducted = 0) {
        dbf::Assignments row = {{"year", "2026-27"}, {"code", code}, {"name", name}};
        for (const auto& f : figures) row.push_back(f);
        dbf::Table::open(zarel() + "assessee").append(row);
        dbf::Table::open(zarel() + "empmast")
            .append({{"year", "2026-27"}, {"code", code}, {"name", name}, {"t_ded1", taxDeducted / 2},
                     {"t_ded12", taxDeducted - taxDeducted / 2}, {"date_join", dbf::Date(2025, 4, 1)}});
        if (!std::filesystem::exists(zarel() + "form2d/" + code)) makeEmployeeFolder(code);
    }
    // The own salary row of the year.
    void ownSalary(const std::string& code, int64_t gross, dbf::Assignments more = {}) {
        more.push_back({"n_taxable", gross});
        more.push_back({"tds12", gross});
        folderRow(code, "salary", more);
    }

    // An answer to every message, recording what was told.
    ui::Ask recording() {
        return [this](const std::string& text, int flags) {
            told.push_back(text);
            toldFlags.push_back(flags);
            return ui::answer::Ok;
        };
    }
    std::vector<std::string> told;
    std::vector<int> toldFlags;

    // Rows of a table, deleted ones included.
    uint32_t allRows(const std::string& path) { return dbf::Table::open(path).recCount(); }
    uint32_t liveRows(const std::string& path) { return dbf::Table::open(path).liveCount(); }
};

}  // namespace tav::test
