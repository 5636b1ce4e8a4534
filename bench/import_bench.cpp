// Speed of the non-salary import on the generated company of 200,000 payments: a
// quarter file of 100,000 payment rows, and one of 200,000, imported into the company.
// The baseline of each is the same file read into the staging table and its rows
// appended raw into the section tables (no checks, no masters, no numbering), in the
// same run. The import may take at most three times its baseline; doubling the file
// at most doubles the time, plus 20 %.
//
// Before every measurement the company folder is put back from a copy and the engine
// forgets what it holds, so each one starts from the same company, as after a start
// of the program. The data lie on /dev/shm when the machine has it (the engine makes
// every file it writes durable).
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "company_gen.h"
#include "ledger/deposit.h"
#include "ledger/importkit.h"
#include "ledger/ledger.h"
#include "ledger/nxl.h"
#include "masters/shippedlists.h"
#include "platform/ui/messagebox.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::numbered;
using benchgen::timed;
using dbf::Table;

namespace {

constexpr int kPayments = 200000;
constexpr int kRows = 100000;
constexpr int kRepeats = 3;

const char* const kSections[] = {"194A", "194C", "194J", "194C", "194I"};

// A quarter file of n payment rows of the first quarter, to deductees the generated
// company has in the year, with a heading, masters and challans as the workbook writes.
void writeQuarterFile(const std::string& path, int n) {
    std::ofstream f(path, std::ios::binary);
    f << "SNO^TYPE^CODE^PAN^NAME^DATE^AMOUNT^RATE^TAX^\r\n";
    const int deductees = kPayments / 20;
    char line[256];
    for (int i = 0; i < n; ++i) {
        int d = i % deductees;
        if (d % 3 == 0) d = (d + 1) % deductees;   // masters of the open year
        const int day = 1 + i % 28, month = 4 + i % 3;
        const int amount = 10000 + i % 90000;
        std::snprintf(line, sizeof line, "%d^%s^%s^AAAPA%04dA^Deductee %06d^%02d/%02d/2025^%d^10^%d\r\n", i + 1,
                      kSections[i % 5], numbered("D", d, 7).c_str(), d % 10000, d, day, month, amount, amount / 10);
        f << line;
    }
    for (int i = 0; i < 30; ++i)
        f << "x^DEPS^194C^JUNE^07/07/2025^State Bank^Fort^0510001^" << i << "^5000\r\n";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    const std::string root;
    Company& company;

    std::string companyDir() const { return root + "/" + kCode; }
    std::string quarterFile() const { return root + "/sample/salshe.CDX"; }

    void restore() {
        company.forget();
        fs::remove_all(companyDir());
        fs::copy(root + "/pristine", companyDir(), fs::copy_options::recursive);
        company.forget();
        company.select();
    }

    // The file read into the staging table and its rows appended as they are.
    double raw(int n) {
        restore();
        writeQuarterFile(quarterFile(), n);
        return timed([&] {
            const std::vector<ledger::importkit::StagedRow> rows =
                ledger::importkit::stage(ledger::companyTable("extrf"), quarterFile());
            std::vector<Table> tables;
            std::vector<std::string> names;
            for (const ledger::importkit::StagedRow& s : rows) {
                const std::string& kind = s.at(1);
                if (kind.size() != 4 || kind == "TYPE" || kind == "DEPS") continue;
                auto it = std::find(names.begin(), names.end(), kind);
                if (it == names.end()) {
                    names.push_back(kind);
                    tables.push_back(Table::open(ledger::sectionTablePath(kind)));
                    it = names.end() - 1;
                }
                Table& t = tables[size_t(it - names.begin())];
                const Decimal amount = Decimal::parseOrZero(s.at(6)), tax = Decimal::parseOrZero(s.at(8));
                t.append({{"year", kYear}, {"dno", "R" + s.at(0)}, {"ocode", s.at(2)}, {"oname", s.at(4)},
                          {"date", ledger::importkit::dmyDate(s.at(5))}, {"amount", amount}, {"tax", tax},
                          {"total_tds", tax}, {"trate", Decimal(10)}, {"total_rat", Decimal(10)}});
            }
            for (Table& t : tables) t.close();
        });
    }

    double imported(int n) {
        restore();
        writeQuarterFile(quarterFile(), n);
        int written = 0;
        double staging = 0;
        const double t = timed([&] {
            ledger::OtherStage st;
            staging = timed([&] { st = ledger::stageOtherImport(1); });
            if (st.stop) std::printf("    fault: the import stopped: %s\n", st.stop->c_str());
            const ledger::OtherResult r = ledger::writeOtherImport(st);
            written = r.payments;
            if (!r.refused.empty()) std::printf("    fault: %s\n", r.refused.front().text().c_str());
        });
        std::printf("    import of %d rows: %.3f s, of which staging and checks %.3f s\n", n, t, staging);
        if (written != n) std::printf("    fault: %d of %d payments written\n", written, n);
        return t;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ScriptedMessageBoxes quiet;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("tav_bench_import_" + std::to_string(::getpid()));
    std::printf("import benchmark in %s\n", dir.c_str());

    const std::string root = (dir / "company").string();
    Company company(root, {0, kPayments});
    const double g = timed([&] {
        company.generate();
        masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
        for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
            schema::buildTags(*def, root + "/" + kCode + "/" + def->name);
    });
    std::printf("  generated %d payments in %.1f s\n", kPayments, g);
    company.forget();
    fs::copy(root + "/" + kCode, root + "/pristine", fs::copy_options::recursive);

    Run run{root, company};
    std::vector<double> raw1, raw2, imp1, imp2;
    // in turns, so that a change in the machine's speed falls on every figure alike
    for (int i = 0; i < kRepeats; ++i) {
        raw1.push_back(run.raw(kRows));
        imp1.push_back(run.imported(kRows));
        raw2.push_back(run.raw(2 * kRows));
        imp2.push_back(run.imported(2 * kRows));
    }
    const double r1 = median(raw1), r2 = median(raw2), i1 = median(imp1), i2 = median(imp2);
    std::printf("  %d rows: read and append raw %.3f s, import %.3f s: x%.2f (target: at most x3.00)\n", kRows, r1, i1,
                i1 / r1);
    std::printf("  %d rows: read and append raw %.3f s, import %.3f s: x%.2f\n", 2 * kRows, r2, i2, i2 / r2);
    std::printf("  doubling the file: import x%.2f (target: at most x2.40)\n", i2 / i1);
    fs::remove_all(dir);
    const bool ok = i1 / r1 <= 3.0 && i2 / i1 <= 2.4;
    std::printf("%s\n", ok ? "import benchmark: within the targets" : "import benchmark: OUTSIDE the targets");
    return ok ? 0 : 1;
}
