// Speed of the paper Form 26Q written to its text file, on a generated company whose
// quarter holds 50,000 links over 500 challans, and on one holding twice as many:
// the form takes at most 3 times reading once the tables it reads, and the doubled
// quarter at most doubles the time plus 20 %. Each run starts with nothing of the
// company cached.
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "registers/paper.h"
#include "registers/pfile26q.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/templates.h"

namespace fs = std::filesystem;
using namespace tav;
using dbf::Date;
using dbf::Table;

namespace {

constexpr const char* kYear = "2026-27";
constexpr const char* kCode = "PAPER";
const char* const kSections[] = {"194C", "194J", "194A", "194I", "194H"};
// The baseline pass opens each of these. The first three and the five sections get rows from
// generate; 193 gets none there, so it costs only its opening.
const char* const kTables[] = {"dp_trans", "dep_adj", "ot_mast", "194C", "194J", "194A", "194I", "194H", "193"};

// Adding 1000000 and dropping the leading 1 pads n to six digits: code("M", 42) gives "M000042".
// Codes stay unique for n from 0 to 999999.
std::string code(const char* prefix, int n) { return prefix + std::to_string(1000000 + n).substr(1); }

// Quarter 2 holds `links` links over links / 100 challans; a deduction in fifty has
// no tax and no link.
void generate(const std::string& root, int links) {
    // Leaves the globals and the application folder pointing at `root`, so a company must be
    // measured before the next one is generated.
    fs::create_directories(root);
    shell::resetGlobals();
    shell::Globals& g = shell::globals();
    g.xwdir = root + "/";
    g.xyear = kYear;
    g.xccode = kCode;
    paths::setAppDir(root);
    shell::prepareAppFolder();
    masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
    Table::open(root + "/company", dbf::OpenMode::Exclusive)
        .append({{"ccode", kCode}, {"year", kYear}, {"cname", "PAPER BENCH COMPANY"}, {"tan_no", "MUMP12345C"},
                 {"c_r_person", "R KUMAR"}, {"c_r_design", "DIRECTOR"}});
    const std::string dir = root + "/" + kCode + "/";
    fs::create_directories(dir);
    for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
        schema::createTable(*def, dir + def->name, false);
    // The fixed seed gives the same rows on every run, so timings of different runs can be
    // compared.
    std::mt19937 rng(7);
    {
        Table ot = Table::open(dir + "ot_mast", dbf::OpenMode::Exclusive);
        // The deductions below draw their payee from the same 4,000 codes, so each finds its
        // master row.
        for (int i = 0; i < 4000; ++i)
            ot.append({{"ccode", kCode}, {"year", kYear}, {"ocode", code("M", i)}, {"name", code("PAYEE ", i)},
                       {"panno", "AAAPA1234A"}, {"status", 1 + i % 2}, {"tds_r_at", 1 + i % 3}});
    }
    // Needs at least 100 links, because the challan of a link is drawn modulo this count.
    const int challans = links / 100;
    Table dp = Table::open(dir + "dp_trans", dbf::OpenMode::Exclusive);
    // The dates run from 1 July to 91 days later, 30 September, so they stay inside the quarter;
    // months 4 to 6 are July to September counted from April.
    for (int c = 0; c < challans; ++c)
        dp.append({{"ccode", kCode}, {"year", kYear}, {"section", kSections[c % 5]}, {"dno", code("C", c)},
                   {"month", 4 + c % 3}, {"dp_date", Date(2025, 7, 1).addDays(int(rng() % 92))},
                   {"challan", code("", c)}, {"bankcode", "0510001"}, {"tds", 90000}, {"amount", 90000}});
    dp.close();
    Table adj = Table::open(dir + "dep_adj", dbf::OpenMode::Exclusive);
    std::vector<Table> tables;
    for (const char* s : kSections) tables.push_back(Table::open(dir + s, dbf::OpenMode::Exclusive));
    // Counts links made, not deductions: 50,000 links take 51,020 deductions, 1,020 of them
    // without tax. Those have i % 50 == 49, hence i % 5 == 4, so they all fall in 194H.
    for (int i = 0, made = 0; made < links; ++i) {
        const int s = i % 5;
        const bool noTax = i % 50 == 49;
        const int tax = noTax ? 0 : int(100 + rng() % 5000);
        const std::string dno = code("P", i), challan = code("C", int(rng() % uint32_t(challans)));
        // The amount is 50 times the tax, which agrees with the rate of 2: a tax of 100 stands on
        // 5,000. With adj_amt equal to the tax, nothing of the deduction is left to link.
        tables[size_t(s)].append({{"ccode", kCode}, {"year", kYear}, {"dno", dno}, {"ocode", code("M", int(rng() % 4000))},
                                  {"date", Date(2025, 7, 1).addDays(int(rng() % 92))}, {"amount", tax * 50},
                                  {"tax", tax}, {"total_tds", tax}, {"total_rat", 2}, {"adj_amt", tax}});
        if (noTax) continue;
        adj.append({{"ccode", kCode}, {"year", kYear}, {"section", kSections[s]}, {"ddno", challan}, {"pdno", dno},
                    {"adj_amt", tax}});
        ++made;
    }
    // These tables are held exclusively, so they are closed before buildTags goes to the same
    // files; the tags are then built once over the finished rows.
    for (Table& t : tables) t.close();
    adj.close();
    for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
        schema::buildTags(*def, dir + def->name);
}

// The walk is recursive, so it reaches the company table in the root as well as the tables in the
// company's own folder.
void forget(const std::string& root) {
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".dbf") Table::invalidate(e.path().string());
}

template <class Fn>
double seconds(Fn&& fn) {
    const auto a = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Takes a copy, so sorting leaves the caller's samples in order. Needs at least one sample; of
// five it returns the third smallest, which a single slow run hardly moves.
double middle(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    double read = 0, paper = 0;
    size_t bytes = 0;
};

Figures measure(const std::string& root, int links) {
    std::printf("  generating a quarter of %d links ...\n", links);
    generate(root, links);
    std::vector<double> reads, papers;
    Figures f;
    // Baseline and form alternate, so a drift in the machine's speed falls on both.
    for (int r = 0; r < 5; ++r) {
        forget(root);
        uint64_t seen = 0;
        reads.push_back(seconds([&] {
            for (const std::string& path : {root + "/company"}) seen += Table::open(path).rows().size();
            for (const char* t : kTables) {
                const Table table = Table::open(root + "/" + kCode + "/" + t);
                const int n = table.fieldCount();
                table.forEach([&](const dbf::RecordView& v) {
                    // Asking every field for its value makes the baseline pay for decoding the
                    // rows, and the count keeps that work from being dropped as unused.
                    for (int i = 0; i < n; ++i) seen += v.field(i).isNull() ? 0 : 1;
                });
            }
        }));
        // The baseline has just loaded the tables the form needs; without this second call the
        // form would be timed on cached data.
        forget(root);
        papers.push_back(seconds([&] {
            const registers::PaperOutput out = registers::pfile26q(registers::paperContext(2));
            // The temporary stream closes at the end of this statement, so writing out the file
            // counts in the form's time.
            std::ofstream(root + "/report.rpt", std::ios::binary) << out.text;
            f.bytes = out.text.size();
        }));
        if (seen == 0) std::printf("    (nothing read)\n");
    }
    f.read = middle(reads);
    f.paper = middle(papers);
    std::printf("  quarter of %d links: read the tables once %.3f s, paper Form 26Q %.3f s (%zu bytes)\n", links,
                f.read, f.paper, f.bytes);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    const std::string dir = base + "/tav-bench-paper-" + std::to_string(::getpid());
    const Figures one = measure(dir + "/one", 50000);
    const Figures two = measure(dir + "/two", 100000);
    fs::remove_all(dir);
    std::printf("Paper Form 26Q / read once: %.2f (target 3)\n", one.paper / one.read);
    // The target of 2.4 is the doubling, 2, times 1.2 for the allowed 20 %.
    std::printf("Paper Form 26Q, doubled quarter / quarter: %.2f (target 2.4)\n", two.paper / one.paper);
    return 0;
}
