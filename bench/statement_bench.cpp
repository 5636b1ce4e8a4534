// Speed of the Form 26Q writer on a generated company whose quarter holds 50,000
// deductions over 500 challans, and on one whose quarter holds twice as many: the
// statement built and written takes at most 3 times reading once the tables it
// reads, and the doubled quarter at most doubles the time plus 20 %. The
// consolidated Form 26Q over ten companies of a tenth of that size each takes at
// most 1.2 times the ten companies' own Form 26Q runs together.
//
// Both the writer and the baseline start with nothing of the company cached, as
// after a start of the program; the tags are those a working company has. The data
// lie on /dev/shm when the machine has it (see company_bench.cpp).
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "masters/shippedlists.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "statements/consolidated.h"
#include "statements/form26q.h"

namespace fs = std::filesystem;
using namespace tav;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using Clock = std::chrono::steady_clock;

namespace {

// Companies are generated into a scratch folder, and the timed runs then work on those files
// through the program's global settings. A timed run first drops the cached tables and, for a
// writer, points the globals at its company, both outside the clock. Baseline and writer alternate
// for several rounds and the medians are compared, so a slow spell of the machine touches both
// sides. The scratch folder is removed before the two closing ratios are printed.
constexpr const char* kYear = "2026-27";
constexpr const char* kCode = "BEN26";
constexpr int kQuarterDeductions = 50000;
// Odd, so the median is a measured value and not a choice between two middle ones.
constexpr int kRepeats = 5;
// Repeats are weights: of eight deductions in a row two go to 194C, two to 194J and one to each
// other section. A quarter of 50,000 thus puts 12,500 rows in 194C and 6,250 in 194A.
const char* const kSections[] = {"194C", "194C", "194J", "194J", "194A", "194I", "194H", "194Q"};
const char* const kRead[] = {"company", "company2"};
// Tables in the company's own folder, while kRead names those in the root. 193 gets no generated
// rows, so it adds little more than its opening to the baseline.
const char* const kCompanyRead[] = {"dp_trans", "dep_adj", "ot_mast", "194C", "194J", "194A", "194I", "194H", "194Q",
                                    "193"};

// The width is a minimum filled with zeros: numbered("D", 42, 6) gives "D000042". Text past 31
// characters would be cut by the buffer.
std::string numbered(const char* prefix, int i, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%0*d", prefix, width, i);
    return b;
}

template <class Fn>
double timed(Fn&& fn) {
    // A steady clock does not jump when the system time is set during a run.
    const auto a = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

// Sorts its own copy, so the caller keeps the order of the rounds. The list must not be empty;
// with an even count the upper of the two middle values is taken.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A company whose four quarters each hold `perQuarter` deductions, each linked to
// one of the quarter's challans (one per hundred deductions); one in a hundred has
// no tax and is written without a link.
// `code` is the company made; the application folder is prepared with the first.
void generate(const std::string& root, int perQuarter, const char* code = kCode, bool first = true) {
    fs::create_directories(root);
    shell::Globals& g = shell::globals();
    // Later companies share the root, so they rely on the xwdir, xyear and application folder set
    // by the first call.
    if (first) {
        shell::resetGlobals();
        g.xwdir = root + "/";
        g.xyear = kYear;
        paths::setAppDir(root);
        shell::prepareAppFolder();
        masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
    }
    g.xccode = code;
    {
        Table c = Table::open(root + "/company", OpenMode::Exclusive);
        c.append({{"ccode", code}, {"year", kYear}, {"cname", "BENCH COMPANY"}, {"tan_no", "MUMB12345C"},
                  {"cpan_no", "AAACB1234C"}, {"c_r_pin", "400001"}, {"c_r_person", "R KUMAR"},
                  {"c_r_pan", "ABCPK1234F"}, {"c_r_date", Date(2026, 4, 10)}});
        Table c2 = Table::open(root + "/company2", OpenMode::Exclusive);
        c2.append({{"ccode", code}, {"year", kYear}, {"c_r_tele", "9820012345"}, {"c24", "K"}});
    }
    const std::string company = root + "/" + code;
    // Also creates the company folder itself, which the tables made next need.
    fs::create_directories(company + "/RETURN/26");
    for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
        schema::createTable(*def, company + "/" + def->name, false);
    shell::setidir();

    // The fixed seed makes runs comparable, and gives companies of equal size the same figures
    // under different codes. An added or moved draw shifts all the values after it.
    std::mt19937 rng(11);
    const int deductees = 5000;
    {
        Table ot = Table::open(company + "/ot_mast", OpenMode::Exclusive);
        // Deductee 42 gets ocode D000042 and panno AAAPA0042A. With 5,000 deductees the four
        // digits do not repeat.
        for (int i = 0; i < deductees; ++i)
            ot.append({{"ccode", code}, {"year", kYear}, {"ocode", numbered("D", i, 6)},
                       {"name", numbered("DEDUCTEE ", i, 6)}, {"panno", numbered("AAAPA", i % 10000, 4) + "A"},
                       {"status", 1 + i % 2}, {"tds_r_at", 1}});
    }
    // 50,000 deductions give 500 challans. perQuarter must be at least 100, since the challan of a
    // deduction is drawn modulo this count.
    const int challansPerQuarter = perQuarter / 100;
    Table dp = Table::open(company + "/dp_trans", OpenMode::Exclusive);
    Table adj = Table::open(company + "/dep_adj", OpenMode::Exclusive);
    std::vector<Table> sections;
    std::vector<std::string> names;
    // A section listed twice is opened once, as the tables are held exclusively. names and
    // sections grow together, so a position in one is the position in the other.
    for (const char* s : kSections)
        if (std::find(names.begin(), names.end(), s) == names.end()) {
            names.push_back(s);
            sections.push_back(Table::open(company + "/" + s, OpenMode::Exclusive));
        }
    // Runs on through all four quarters, which keeps the deduction numbers unique within the year;
    // i starts again with each quarter.
    int serial = 0;
    for (int q = 0; q < 4; ++q) {
        // Steps of 91 days start the quarters on 1 April, 1 July, 30 September and 30 December.
        // The random offsets of 0 to 89 days stay short of the next start.
        const Date first = Date(2025, 4, 1).addDays(q * 91);
        // The quarter is part of the challan number: q = 1, c = 3 gives C0100003, in month 4. The
        // step of 100,000 keeps the quarters' numbers apart, and the deductions below rebuild the
        // same number to link to a challan. Every tenth challan has the section CONS.
        for (int c = 0; c < challansPerQuarter; ++c)
            dp.append({{"ccode", code}, {"year", kYear}, {"section", c % 10 ? kSections[c % 8] : "CONS"},
                       {"dno", numbered("C", q * 100000 + c, 7)}, {"month", 3 * q + 1 + c % 3},
                       {"dp_date", first.addDays(int(rng() % 90))}, {"challan", numbered("", c % 99999, 5)},
                       {"bankcode", "0510001"}, {"tds", Decimal(100000)}, {"amount", Decimal(100000)}});
        for (int i = 0; i < perQuarter; ++i, ++serial) {
            const std::string section = kSections[size_t(serial) % std::size(kSections)];
            Table& t = sections[size_t(std::find(names.begin(), names.end(), section) - names.begin())];
            const std::string dno = numbered("P", serial, 8);
            // Rows 7, 107, 207 and so on, 500 in a quarter of 50,000.
            const bool noTax = i % 100 == 7;
            const Decimal tax = noTax ? Decimal() : Decimal(int(100 + rng() % 9000));
            // Drawn for rows without tax too, but then stored neither in the deduction nor as a
            // link.
            const std::string ddno = numbered("C", q * 100000 + int(rng() % uint32_t(challansPerQuarter)), 7);
            t.append({{"ccode", code}, {"year", kYear}, {"dno", dno}, {"ocode", numbered("D", int(rng() % deductees), 6)},
                      {"oname", "DEDUCTEE"}, {"date", first.addDays(int(rng() % 90))},
                      {"amount", Decimal(int(rng() % 900000))}, {"tax", tax}, {"total_tds", tax},
                      {"total_rat", Decimal(2)}, {"ddno", noTax ? std::string() : ddno}, {"adj_amt", tax}});
            // The link carries the whole tax of the deduction to a single challan, matching the
            // ddno and adj_amt stored in the section's row. Both sides must change together.
            if (!noTax)
                adj.append({{"ccode", code}, {"year", kYear}, {"section", section}, {"ddno", ddno}, {"pdno", dno},
                            {"adj_amt", tax}});
        }
    }
    // The exclusive handles are given up first, because buildTags opens the tables by path.
    // Building the tags here covers all rows in one go.
    for (Table& t : sections) t.close();
    dp.close();
    adj.close();
    for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
        schema::buildTags(*def, company + "/" + def->name);
}

// The statement builders take no company folder as an argument, so this must run before them
// whenever the root or the company changes.
void select(const std::string& root, const std::string& code = kCode) {
    shell::Globals& g = shell::globals();
    g.xwdir = root + "/";
    g.xyear = kYear;
    g.xccode = code;
    paths::setAppDir(root);
}

// Covers the root's shared tables and those of all companies below it, not just the selected one.
void forget(const std::string& root) {
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".dbf") Table::invalidate(e.path().string());
}

// The baseline: every table the writer reads, opened and each field of each row read.
double readOnce(const std::string& root) {
    forget(root);
    // Counting the fields that are not null gives the reads a visible result, so the compiler
    // cannot drop them.
    uint64_t fields = 0;
    const double t = timed([&] {
        auto read = [&](const std::string& path) {
            const Table t = Table::open(path);
            const int n = t.fieldCount();
            t.forEach([&](const dbf::RecordView& v) {
                for (int i = 0; i < n; ++i) fields += v.field(i).isNull() ? 0 : 1;
            });
        };
        for (const char* name : kRead) read(root + "/" + name);
        // Reads the company kCode, so the root must have been generated with the default code.
        for (const char* name : kCompanyRead) read(root + "/" + kCode + "/" + name);
    });
    if (fields == 0) std::printf("    (nothing read)\n");
    return t;
}

double writeStatement(const std::string& root, int quarter, int64_t* records) {
    forget(root);
    select(root);
    return timed([&] {
        const statements::Statement26Q s = statements::buildForm26Q(quarter, "000000000000000");
        // The file names need the tanNo found while building, so the statement comes first.
        // Building, naming and writing all count in the time.
        const statements::Form26QFiles files = statements::form26QFiles(quarter, s.tanNo, kYear);
        const std::string fault = s.lines.writeTo(files.statement);
        // An empty text means the file was written. A fault is printed, but the round's time is
        // still kept.
        if (!fault.empty()) std::printf("    %s\n", fault.c_str());
        *records = s.deducteeRecords;
    });
}

// Times are medians in seconds; records is the count from the last round.
struct Figures {
    double read = 0, write = 0;
    int64_t records = 0;
};

Figures measure(const std::string& root, int perQuarter) {
    std::printf("  generating %d deductions a quarter ...\n", perQuarter);
    generate(root, perQuarter);
    std::vector<double> reads, writes;
    Figures f;
    // Both calls drop the cache themselves, so the reading leaves no cached tables for the writer
    // that follows it.
    for (int i = 0; i < kRepeats; ++i) {
        reads.push_back(readOnce(root));
        writes.push_back(writeStatement(root, 2, &f.records));
    }
    f.read = median(reads);
    f.write = median(writes);
    std::printf("  quarter of %d: read the tables once %.3f s, write the statement %.3f s (%lld deductee records)\n",
                perQuarter, f.read, f.write, (long long)f.records);
    return f;
}

// Ten companies of a tenth of the quarter each: their own statements one after the
// other, against the one consolidated statement over all of them.
void measureConsolidated(const std::string& root) {
    constexpr int kCompanies = 10;
    std::vector<std::string> codes;
    for (int i = 0; i < kCompanies; ++i) codes.push_back(numbered("BC", i, 3));
    std::printf("  generating %d companies of %d deductions a quarter ...\n", kCompanies, kQuarterDeductions / 10);
    // Ten companies of 5,000 deductions and 50 challans a quarter add up to the single company's
    // quarter of 50,000.
    for (int i = 0; i < kCompanies; ++i) generate(root, kQuarterDeductions / 10, codes[size_t(i)].c_str(), i == 0);
    std::vector<double> singles, consolidated;
    int64_t records = 0, consolidatedRecords = 0;
    for (int r = 0; r < kRepeats; ++r) {
        double sum = 0;
        for (const std::string& code : codes) {
            // Dropping the cache before each company makes its run pay for the root's shared
            // tables again, as a separate start would. The consolidated run starts cold once.
            forget(root);
            select(root, code);
            sum += timed([&] {
                const statements::Statement26Q s = statements::buildForm26Q(2, "000000000000000");
                const statements::Form26QFiles files = statements::form26QFiles(2, s.tanNo, kYear);
                (void)s.lines.writeTo(files.statement);
                records = s.deducteeRecords;
            });
        }
        singles.push_back(sum);
        forget(root);
        // Some company has to be current; the companies to combine are passed as the list of
        // codes.
        select(root, codes[0]);
        consolidated.push_back(timed([&] {
            const statements::BuiltStatement s = statements::buildConsolidated26Q(2, "000000000000000", codes);
            const statements::ConsolidatedFiles files = statements::consolidatedFiles(2, s.tanNo, kYear);
            (void)s.lines.writeTo(files.statement);
            consolidatedRecords = s.deducteeRecords;
        }));
    }
    // The two medians may come from different rounds, so the ratio compares typical times and not
    // one pair.
    const double one = median(singles), all = median(consolidated);
    std::printf("  %d companies: their own statements %.3f s together (%lld records in the last), consolidated "
                "%.3f s (%lld records)\n",
                kCompanies, one, (long long)records, all, (long long)consolidatedRecords);
    std::printf("Consolidated Form 26Q / the companies' own statements: %.2f (target 1.2)\n", all / one);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // /dev/shm is held in memory, which keeps the disk's speed out of the figures.
    const std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    // The process number keeps two runs at the same time out of each other's files.
    const std::string dir = base + "/tav-bench-26q-" + std::to_string(::getpid());
    const Figures one = measure(dir + "/one", kQuarterDeductions);
    const Figures two = measure(dir + "/two", 2 * kQuarterDeductions);
    measureConsolidated(dir + "/ten");
    fs::remove_all(dir);
    std::printf("Form 26Q, statement / read once: %.2f (target 3)\n", one.write / one.read);
    // 2.4 is the doubled time plus 20 %: 2 x 1.2. The ratios are printed for the reader and do not
    // affect the exit code.
    std::printf("Form 26Q, doubled quarter / quarter: %.2f (target 2.4)\n", two.write / one.write);
    return 0;
}
