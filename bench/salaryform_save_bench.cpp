// Speed of one SAVE_COPY of a month page on a generated company of 5,000 employees
// and on one twice as large, in the same run: the month stored and carried into the
// later months, the roll-up with the engine, the panel's engine run and the company's
// monthly totals. The totals follow the employee's own change, so one save costs the
// same in both companies.
//
// The data lie on /dev/shm when the machine has it (see company_bench.cpp).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "platform/ui/messagebox.h"
#include "salaryform/monthpage.h"
#include "taxengine/engine.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 31;

// The form around the page: the panel's refresh runs the engine once more.
class PanelHost : public salaryform::MonthPageHost {
public:
    void setCaption(const QString&) override {}
    void refreshAfterSave() override {
        const shell::Globals& g = shell::globals();
        taxengine::Run run = taxengine::runFor(g.xwdir, g.xccode, g.xyear, g.xcode);
        taxengine::ctax(run);
    }
    void setFormEnabled(bool) override {}
};

void addTags(const std::string& root) {
    const std::string zarel = root + "/" + kCode + "/zarel";
    for (const char* t : {"assessee", "empmast"})
        schema::buildTags(schema::table(t, schema::Folder::Zarel), zarel + "/" + t);
    for (const char* t : {"192", "dep_adj", "sdep_adj", "dp_trans"})
        schema::buildTags(schema::table(t, schema::Folder::Company), root + "/" + kCode + "/" + t);
}

double saveCopyOnce(Company& c, const std::string& code, int month) {
    c.select();
    shell::Globals& g = shell::globals();
    g.xcode = code;
    g.xname = "Bench " + code;
    g.msalshow = true;
    g.xcat = 9;
    PanelHost host;
    salaryform::MonthPageController page(month, host);
    page.prepare();
    page.tabLoad();
    page.enter("bonus");
    page.type("bonus", 1000 + month);
    page.leave("bonus");
    return timed([&] { page.saveCopy(); });
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path root = base / ("tav_salaryform_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string apps[] = {(root / "small").string(), (root / "large").string()};
    Company small(apps[0], {kEmployees, 0, 0, true});
    Company large(apps[1], {2 * kEmployees, 0, 0, true});
    Company* const companies[] = {&small, &large};
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] { companies[k]->generate(); });
        std::printf("  generated %d employees in %.2f s\n", companies[k]->salaries().employees, g);
        addTags(apps[k]);
    }
    ui::ScriptedMessageBoxes boxes;   // the confirmations close at once

    // one warm-up save each, as a working session has its tables cached
    for (int k = 0; k < 2; ++k) saveCopyOnce(*companies[k], benchgen::employeeCode(0), 1);
    std::vector<double> one[2];
    std::mt19937 pick(5);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % kEmployees));
        const int month = 1 + int(pick() % 12);
        for (int k = 0; k < 2; ++k) one[k].push_back(saveCopyOnce(*companies[k], code, month));
    }
    for (auto& v : one) std::sort(v.begin(), v.end());
    const double a = one[0][kSamples / 2], b = one[1][kSamples / 2];
    std::printf("  one SAVE_COPY: %.2f ms at %d employees and %.2f ms at %d, ratio %.2f (at most 1.5)\n", a * 1e3,
                kEmployees, b * 1e3, 2 * kEmployees, b / a);
    fs::remove_all(root);
    return b / a <= 1.5 ? 0 : 1;
}
