// Speed of the salary panel's credit windows on a generated company of 5,000
// employees and on one twice as large, in the same run: opening each window and
// closing it with its engine run, for one employee at a time, the two companies in
// turns. Each window works on one employee's rows, so a larger company should cost
// about the same.
//
// The other employers: the opening's clean-up, the list, closing with the roll-up and
// the engine. The tax deposits: the bank list, the payment list, a summary, closing
// with the self-assessment slots and the engine. The other credits: the upgrade
// check, the list, closing with the tax deducted by others. The landlords: the own
// row read and written back. The windows themselves are not built.
// The data lie on /dev/shm when the machine has it.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "incomeheads/landlord.h"
#include "incomeheads/ndeposit.h"
#include "incomeheads/othemp.h"
#include "incomeheads/tds16a.h"

using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 31;
constexpr int kWindows = 4;
const char* const kNames[kWindows] = {"other employers", "tax deposits", "other credits", "landlords"};

taxengine::Run runOf(const std::string& app, const std::string& code) {
    taxengine::Run run = taxengine::runFor(app, kCode, kYear, code);
    run.xcat = 9;
    return run;
}

double window(int w, Company& c, const std::string& app, const std::string& code) {
    c.select();
    switch (w) {
        case 0:
            return timed([&] {
                incomeheads::OtherEmployers o(runOf(app, code));
                o.open();
                o.lines();
                o.close();
            });
        case 1:
            return timed([&] {
                incomeheads::TaxDeposits d(runOf(app, code), 1);
                d.open();
                d.lines();
                d.summarise();
                d.close();
            });
        case 2:
            return timed([&] {
                incomeheads::OtherCredits o(runOf(app, code));
                o.open();
                o.rows();
                o.close();
            });
        default:
            return timed([&] {
                const taxengine::Run run = runOf(app, code);
                if (auto l = incomeheads::readLandlords(run)) incomeheads::storeLandlords(run, *l);
            });
    }
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchgen::CompanyPair pair("tav_credits_bench", kEmployees);
    const auto& apps = pair.apps;
    const auto& companies = pair.companies;
    benchgen::generateWorking(pair);
    // the first run of each company fills the table cache as a working session has it
    for (int w = 0; w < kWindows; ++w)
        for (int k = 0; k < 2; ++k) window(w, *companies[k], apps[k], benchgen::employeeCode(0));

    std::vector<double> times[kWindows][2];
    std::mt19937 pick(7);
    for (int s = 0; s < kSamples; ++s) {
        const std::string code = benchgen::employeeCode(int(pick() % kEmployees));
        for (int w = 0; w < kWindows; ++w)
            for (int k = 0; k < 2; ++k) times[w][k].push_back(window(w, *companies[k], apps[k], code));
    }
    bool within = true;
    for (int w = 0; w < kWindows; ++w) {
        for (auto& v : times[w]) std::sort(v.begin(), v.end());
        const double a = times[w][0][kSamples / 2], b = times[w][1][kSamples / 2];
        std::printf("  %s, opened and closed: %.3f ms and %.3f ms, ratio %.2f (at most 1.5)\n", kNames[w], a * 1e3,
                    b * 1e3, b / a);
        within = within && b / a <= 1.5;
    }
    return within ? 0 : 1;
}
