// Speed of the salary form's frame on a generated company of 5,000 employees and on
// one twice as large, in the same run: opening the form (the month rows, the months
// of service, the upgrade check, the engine and the panel, then the first refresh on
// focus with the roll-up and the engine once more) for one employee, the two
// companies in turns. The form's work is one employee's, so a larger company costs
// the same. And the picker's search at 5,000 employees: the time of one keystroke
// (typing names as a user would, letter by letter and back).
//
// The month pages are not part of it: the frame opens without a page factory.
// The data lie on /dev/shm when the machine has it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/ui/text.h"
#include "salaryform/empselc.h"
#include "salaryform/msalary_frame.h"
#include "taxengine/rows.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 31;


double openForm(Company& c, const std::string& code) {
    c.select();
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xname = "Bench " + code;
    g.tax_on = 1;
    return timed([&] {
        salaryform::SalaryFrame f(nullptr);
        f.open();
        f.activated();
        f.closed();
    });
}

// The parts of the opening: the engine's runs alone, and the panel's reads alone.
double engineRuns(Company& c, const std::string& app, const std::string& code) {
    c.select();
    taxengine::Run run = taxengine::runFor(app, kCode, kYear, code);
    run.xcat = 9;
    return timed([&] {
        taxengine::ctax(run);
        taxengine::setmonth(run);
        taxengine::ctax(run);
    });
}

double panelReads(Company& c, const std::string& app, const std::string& code) {
    c.select();
    salaryform::EmployeeYear who{app + "/" + kCode + "/zarel", kYear, code};
    salaryform::PanelBoxes p;
    return timed([&] {
        p.fill(who, ~0u);
        p.fill(who, ~0u);
    });
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchgen::CompanyPair pair("tav_salaryform_bench", kEmployees);
    const auto& apps = pair.apps;
    const auto& companies = pair.companies;
    benchgen::generateWorking(pair);

    // the form of one employee at a time, the two companies in turns; the first
    // opening of each company fills the table cache as a working session has it
    for (int k = 0; k < 2; ++k) openForm(*companies[k], benchgen::employeeCode(0));
    std::vector<double> open[2];
    std::mt19937 pick(5);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % kEmployees));
        for (int k = 0; k < 2; ++k) open[k].push_back(openForm(*companies[k], code));
    }
    std::vector<double> engine[2], panel[2];
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % kEmployees));
        for (int k = 0; k < 2; ++k) {
            engine[k].push_back(engineRuns(*companies[k], apps[k], code));
            panel[k].push_back(panelReads(*companies[k], apps[k], code));
        }
    }
    for (auto* parts : {engine, panel}) {
        for (int k = 0; k < 2; ++k) std::sort(parts[k].begin(), parts[k].end());
        std::printf("  of which %s: %.2f ms and %.2f ms\n", parts == engine ? "the engine's three runs" : "the panel's reads",
                    parts[0][kSamples / 2] * 1e3, parts[1][kSamples / 2] * 1e3);
    }
    for (auto& v : open) std::sort(v.begin(), v.end());
    const double a = open[0][kSamples / 2], b = open[1][kSamples / 2];
    std::printf("  opening the salary form: %.2f ms and %.2f ms, ratio %.2f (at most 1.5)\n", a * 1e3, b * 1e3,
                b / a);

    // the picker at 5,000 employees
    pair.small.select();
    salaryform::EmployeePicker picker(nullptr);
    const double opened = timed([&] { picker.open(); });
    std::printf("  the picker's list of %zu employees made in %.2f ms\n", picker.all().size(), opened * 1e3);
    std::vector<double> keys;
    std::mt19937 who(9);
    for (int s = 0; s < 200; ++s) {
        const QString name =
            ui::fromCp1252(taxengine::rows::trimmed(picker.all()[who() % picker.all().size()].name)).toLower();
        const QString part = name.mid(int(who() % 4), 6);
        for (int n = 1; n <= part.size(); ++n) keys.push_back(timed([&] { picker.typed(part.left(n)); }));
        for (int n = int(part.size()) - 1; n >= 0; --n) keys.push_back(timed([&] { picker.typed(part.left(n)); }));
    }
    std::sort(keys.begin(), keys.end());
    const double median = keys[keys.size() / 2], worst = keys.back();
    std::printf("  the picker's search: %.3f ms a keystroke (median of %zu), %.3f ms at most (under 16)\n",
                median * 1e3, keys.size(), worst * 1e3);
    return b / a <= 1.5 && worst < 0.016 ? 0 : 1;
}
