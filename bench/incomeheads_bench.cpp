// Speed of the house-property and other-sources windows on a generated company of
// 5,000 employees and on one twice as large, in the same run, the two companies in
// turns: opening each window (its upgrade checks, the year's rows, the summary row
// and the summary step), one save (a property added with the year's figures; an
// interest item added with its list total and the summary step) and the close with
// its engine run. A window works on one employee's rows, so a larger company should
// cost about the same. The windows' widgets are left out: they do not grow with the
// company. The data lie on /dev/shm when the machine has it.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "company_gen.h"
#include "incomeheads/houseprop.h"
#include "incomeheads/otsources.h"

using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kSamples = 31;

struct Times {
    double open = 0, save = 0, close = 0;
};

incomeheads::HouseEntry property() {
    incomeheads::HouseEntry e;
    e.p_desc1 = "Flat 7, Caf\xE9 Lane";
    e.letout = true;
    e.actualrent = "240000";
    e.prop_tax = "12000";
    e.p_interest = "90000";
    e.nlender[0] = "State Bank";
    e.plender[0] = "AAACS1234F";
    return e;
}

Times house(Company& c, const std::string& app, const std::string& code) {
    c.select();
    shell::globals().xcode = code;
    Times t;
    incomeheads::HouseProp h(taxengine::runFor(app, kCode, kYear, code));
    t.open = timed([&] {
        if (h.open()) std::abort();
    });
    const int serial = h.newSerial();
    t.save = timed([&] { h.save(1, property(), 0, serial); });
    t.close = timed([&] { h.close(); });
    return t;
}

Times otherSources(Company& c, const std::string& app, const std::string& code) {
    c.select();
    shell::globals().xcode = code;
    Times t;
    incomeheads::OtherSources o(taxengine::runFor(app, kCode, kYear, code));
    t.open = timed([&] {
        if (o.open()) std::abort();
    });
    incomeheads::OtEntry e;
    e.particulars = "Savings bank";
    e.kind = 6;
    e.amount = "18000";
    t.save = timed([&] { o.add(incomeheads::OtList::Interest, e); });
    t.close = timed([&] { o.close(1); });
    return t;
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchgen::CompanyPair pair("tav_incomeheads_bench", kEmployees);
    const auto& apps = pair.apps;
    const auto& companies = pair.companies;
    benchgen::generateWorking(pair);
    // a first run in each company fills the table cache as a working session has it
    for (int k = 0; k < 2; ++k) {
        house(*companies[k], apps[k], benchgen::employeeCode(1));
        otherSources(*companies[k], apps[k], benchgen::employeeCode(2));
    }
    bool ok = true;
    for (int w = 0; w < 2; ++w) {
        std::vector<double> open[2], save[2], close[2];
        std::mt19937 pick(w == 0 ? 11 : 13);
        for (int s = 0; s < kSamples; ++s) {
            // a different employee each time, the same in both companies
            const std::string code = benchgen::employeeCode(3 + int(pick() % (kEmployees - 3)));
            for (int k = 0; k < 2; ++k) {
                const Times t = w == 0 ? house(*companies[k], apps[k], code) : otherSources(*companies[k], apps[k], code);
                open[k].push_back(t.open);
                save[k].push_back(t.save);
                close[k].push_back(t.close);
            }
        }
        const char* name = w == 0 ? "house property" : "other sources";
        for (auto [what, v] : {std::pair{"opening", open}, std::pair{"one save", save}, std::pair{"the close", close}}) {
            const double a = benchgen::median(v[0]), b = benchgen::median(v[1]);
            std::printf("  %s, %s: %.2f ms and %.2f ms, ratio %.2f (at most 1.5)\n", name, what, a * 1e3, b * 1e3,
                        b / a);
            ok &= b / a <= 1.5;
        }
    }
    return ok ? 0 : 1;
}
