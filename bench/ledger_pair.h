#pragma once
// What the ledger benchmarks share: a generated company of `payments` payments and
// one twice as large, each with the shipped lists and the tags a working company has
// after its first opening, measured in one run. Message boxes are answered Yes and
// printed. The data lie on /dev/shm when the machine has it, for the reason given in
// company_bench.cpp: the engine makes every file it writes durable.
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "company_gen.h"
#include "masters/shippedlists.h"
#include "platform/ui/messagebox.h"

namespace tav::benchgen {

class AnsweringBoxes : public ui::MessageBoxHandler {
public:
    int show(const ui::MessageRecord& box) override {
        std::printf("    message: %s\n", box.text.toStdString().c_str());
        return ui::answer::Yes;
    }
};

// Generates the pair (with `employees` in the smaller one, twice as many in the other)
// and returns what `run(small, large)` returns (the program's exit code).
template <class Run>
int withCompanyPair(int argc, char** argv, const std::string& name, int payments, Run&& run, int employees = 0) {
    namespace fs = std::filesystem;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AnsweringBoxes boxes;
    ui::setMessageBoxHandler(&boxes);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("tav_bench_" + name + "_" + std::to_string(::getpid()));
    std::printf("%s benchmark in %s\n", name.c_str(), dir.c_str());

    Company small((dir / "small").string(), {employees, payments});
    Company large((dir / "large").string(), {2 * employees, 2 * payments});
    for (Company* c : {&small, &large}) {
        const double g = timed([&] {
            c->generate();
            const std::string root = (dir / (c == &small ? "small" : "large")).string();
            masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
            for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
                schema::buildTags(*def, root + "/" + kCode + "/" + def->name);
        });
        std::printf("  generated %d payments in %.1f s\n", c->sizes().payments, g);
    }
    const int rc = run(small, large);

    ui::setMessageBoxHandler(nullptr);
    paths::setAppDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}

}  // namespace tav::benchgen
