// Speed of the re-index passes on a generated company: the first-open pass and
// Housekeeping > Indexing on a company of 5,000 employees and 200,000 payments and
// on one twice as large, in the same run. Each figure is also given against a
// baseline of the same run: reading every table of the company once.
//
// The data lie on /dev/shm when the machine has it: the engine makes every file it
// writes durable before renaming it into place, and on a disk that cost, one per
// table written, would measure the disk rather than the passes.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "company/reindex.h"
#include "company_gen.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "shell/globals.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::Sizes;
using benchgen::timed;

namespace {

constexpr int kEmployees = 5000;
constexpr int kPayments = 200000;

struct Figures {
    double baseline = 0, firstOpen = 0, housekeeping = 0;
};

Figures measure(Company& c) {
    Figures f;
    c.select();
    c.forget();
    f.baseline = c.readEverything();
    f.firstOpen = timed([] {
        const company::PassResult r = company::firstOpenPass();
        if (!r.ok()) std::printf("    first-open pass fault: %s\n", r.faults.front().c_str());
    });
    c.forget();
    f.housekeeping = timed([] {
        const company::PassResult r = company::housekeepingPass();
        if (!r.ok()) std::printf("    housekeeping pass fault: %s\n", r.faults.front().c_str());
    });
    std::printf("    first-open pass: %.3f s (%.1f x baseline)\n", f.firstOpen, f.firstOpen / f.baseline);
    std::printf("    Housekeeping > Indexing: %.3f s (%.1f x baseline)\n", f.housekeeping, f.housekeeping / f.baseline);
    c.forget();
    return f;
}

// Message boxes would wait for a user; the passes show none, prepareAppFolder only
// on a fault.
class Quiet : public ui::MessageBoxHandler {
public:
    int show(const ui::MessageRecord& box) override {
        std::printf("    message: %s\n", box.text.toStdString().c_str());
        return ui::answer::Ok;
    }
};

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Quiet quiet;
    ui::setMessageBoxHandler(&quiet);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("tav_bench_company_" + std::to_string(::getpid()));
    std::printf("company re-index benchmark in %s\n", dir.c_str());

    Company small((dir / "small").string(), {kEmployees, kPayments});
    Company large((dir / "large").string(), {2 * kEmployees, 2 * kPayments});
    for (Company* c : {&small, &large}) {
        const double g = timed([&] { c->generate(); });
        std::printf("  generated %d employees, %d payments in %.1f s\n", c->sizes().employees, c->sizes().payments, g);
    }
    small.forget();
    large.forget();
    std::printf("  %d employees, %d payments:\n", small.sizes().employees, small.sizes().payments);
    const Figures a = measure(small);
    std::printf("  %d employees, %d payments:\n", large.sizes().employees, large.sizes().payments);
    const Figures b = measure(large);

    const double firstRatio = b.firstOpen / a.firstOpen, houseRatio = b.housekeeping / a.housekeeping;
    std::printf("  doubling the data: first-open pass x%.2f, Housekeeping > Indexing x%.2f, reading x%.2f "
                "(target: at most x2.30)\n",
                firstRatio, houseRatio, b.baseline / a.baseline);

    ui::setMessageBoxHandler(nullptr);
    paths::setAppDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return firstRatio <= 2.3 && houseRatio <= 2.3 ? 0 : 1;
}
