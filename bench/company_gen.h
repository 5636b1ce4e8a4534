#pragma once
// The generated company the benchmarks run on: masters, challans, payments of the
// sections with their adjustment links, and employees, in an application folder of
// its own. Tables are made without tags; a benchmark that needs them builds them.
// With `salaries` the employees come from salary_gen.h, their salary side whole.
// Payments carry their tax in `total_tds`; a linked one has `adj_amt` = `total_tds`,
// the challan's number in `ddno` and its `dep_adj` row.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/templates.h"
#include "salary_gen.h"

namespace tav::benchgen {

namespace fs = std::filesystem;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;
using dbf::Value;
using schema::Folder;
using Clock = std::chrono::steady_clock;

inline const char* const kYear = "2026-27";
inline const char* const kPrevYear = "2025-26";
inline const char* const kCode = "BEN01";

inline double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

template <class Fn>
inline double timed(Fn&& fn) {
    const auto a = Clock::now();
    fn();
    return seconds(a, Clock::now());
}

// The baselines' reading: a table (when it is there) opened and each field of each row
// read; the count of fields read, so that nothing is left out.
inline uint64_t readEveryField(const std::string& path) {
    if (!tav::dbf::Table::exists(path)) return 0;
    const tav::dbf::Table t = tav::dbf::Table::open(path);
    const int n = t.fieldCount();
    uint64_t fields = 0;
    t.forEach([&](const tav::dbf::RecordView& v) {
        for (int i = 0; i < n; ++i) fields += v.field(i).isNull() ? 0 : 1;
    });
    return fields;
}

inline std::string numbered(const char* prefix, int i, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%0*d", prefix, width, i);
    return b;
}

struct Sizes {
    int employees;
    int payments;
    // of the payments, how many still wait for a challan (taxed or not)
    int pending = 12000;
    // employees with the whole salary side (month rows, heads, 192 challans and links)
    bool salaries = false;
    uint32_t seed = 26;
    bool linkEach = false;   // see SalarySide
    int challansPerMonth = 1;   // see SalarySide
};

// The company of one size in its own application folder.
class Company {
public:
    Company(const std::string& root, Sizes sizes) : root_(root), sizes_(sizes) {}

    void generate() {
        fs::create_directories(root_);
        shell::Globals& g = shell::globals();
        shell::resetGlobals();
        g.xwdir = root_ + "/";
        g.xyear = kYear;
        g.xccode = kCode;
        paths::setAppDir(root_);
        shell::prepareAppFolder();
        schema::createTable(schema::table("trate", Folder::App), root_ + "/trate", false);
        {
            Table c = Table::open(root_ + "/company", OpenMode::Exclusive);
            Table c2 = Table::open(root_ + "/company2", OpenMode::Exclusive);
            for (const char* y : {kPrevYear, kYear}) {
                c.append({{"ccode", kCode}, {"year", y}, {"cname", "BENCH COMPANY"}});
                c2.append({{"ccode", kCode}, {"year", y}});
            }
        }
        const std::string company = root_ + "/" + kCode;
        fs::create_directories(company);
        for (const schema::TableDef* def : schema::tablesIn(Folder::Company))
            schema::createTable(*def, company + "/" + def->name, false);
        shell::setidir();

        std::mt19937 rng(7);
        const int deductees = sizes_.payments / 20;
        {
            Table ot = Table::open(company + "/ot_mast", OpenMode::Exclusive);
            for (int i = 0; i < deductees; ++i)
                ot.append({{"ccode", kCode}, {"year", i % 3 ? kYear : kPrevYear}, {"ocode", numbered("D", i, 7)},
                           {"name", numbered("Deductee ", int(rng() % 100000), 6)}, {"section", section(i)},
                           {"panno", numbered("AAAPA", i % 10000, 4) + "A"}});
        }
        const int challans = sizes_.payments / 100;
        {
            Table dp = Table::open(company + "/dp_trans", OpenMode::Exclusive);
            for (int i = 0; i < challans; ++i)
                dp.append({{"ccode", kCode}, {"year", i % 3 ? kYear : kPrevYear}, {"section", section(i)},
                           {"dno", numbered("C", i, 9)}, {"month", 1 + i % 12},
                           {"dp_date", Date(2025, 4, 1).addDays(int(rng() % 365))}, {"bank_name", "STATE BANK"},
                           {"tds", Decimal(int(rng() % 50000))}});
        }
        // payments spread over the sections as a working company has them, one in a
        // hundred deleted, one in ten without tax. The first ones are linked to
        // challans (both sides of each link written); the last `pending` still wait
        // for one. Those are made from a generator of their own, so every size holds
        // the same waiting rows: a larger company differs by its linked rows.
        const char* const sections[] = {"194C", "194C", "194C", "194C", "194J", "194J", "194J", "194A", "194A", "194I",
                                        "194H", "195", "194Q", "193", "194"};
        std::vector<std::string> names;
        std::vector<Table> tables;
        for (const char* sect : sections) {
            if (std::find(names.begin(), names.end(), sect) != names.end()) continue;
            names.push_back(sect);
            tables.push_back(Table::open(company + "/" + sect, OpenMode::Exclusive));
        }
        Table adj = Table::open(company + "/dep_adj", OpenMode::Exclusive);
        const int linkedCount = std::max(0, sizes_.payments - sizes_.pending);
        std::mt19937 waitingRng(11);
        for (int i = 0; i < sizes_.payments; ++i) {
            const bool waiting = i >= linkedCount;
            const int k = waiting ? i - linkedCount : i;   // the row's place in its own series
            std::mt19937& r = waiting ? waitingRng : rng;
            const std::string name = sections[size_t(k) % std::size(sections)];
            Table& t = tables[size_t(std::find(names.begin(), names.end(), name) - names.begin())];
            const char* const year = k % 4 ? kYear : kPrevYear;
            const Date day = Date(2025, 4, 1).addDays(int(r() % 365));
            // at least 100 where there is tax: the ledger benchmark's small deductions
            // can rely on that
            const Decimal tax = k % 10 == 5 ? Decimal(0) : Decimal(100 + int(r() % 8900));
            const std::string dno = numbered(waiting ? "W" : "P", k, 9);
            dbf::Assignments row = {{"ccode", kCode}, {"year", year}, {"dno", dno},
                                    {"ocode", numbered("D", int(r() % uint32_t(deductees)), 7)},
                                    {"oname", numbered("Deductee ", int(r() % 100000), 6)}, {"date", day},
                                    {"amount", Decimal(int(r() % 900000))}, {"tax", tax}, {"total_tds", tax},
                                    {"due_date", day.addDays(37)}};
            const bool linked = !waiting && !tax.isZero();
            const std::string ddno = linked ? numbered("C", int(r() % uint32_t(challans)), 9) : "";
            if (linked)
                row.insert(row.end(), {{"ddno", ddno}, {"adj_amt", tax}, {"dp_date", day.addDays(30)},
                                       {"bank_name", "STATE BANK"}});
            const uint32_t rec = t.append(row);
            if (k % 100 == 99) t.remove(rec);
            if (!linked) continue;
            const uint32_t link = adj.append({{"ccode", kCode}, {"year", year}, {"section", name}, {"ddno", ddno},
                                              {"pdno", i % 50 ? dno : ""}, {"adj_amt", tax},
                                              {"dp_date", day.addDays(30)}, {"bank_name", "STATE BANK"}});
            if (i % 100 == 98) adj.remove(link);
        }
        for (Table& t : tables) t.close();
        adj.close();

        if (sizes_.salaries) {
            salaries_ = writeSalarySide(root_, kCode, {kPrevYear, kYear}, {sizes_.employees, sizes_.seed, sizes_.linkEach, sizes_.challansPerMonth});
            return;
        }
        // employees of two years, their monthly tax rows and their folders
        const std::string zarel = company + "/zarel";
        Table a = Table::open(zarel + "/assessee", OpenMode::Exclusive);
        Table m = Table::open(zarel + "/empmast", OpenMode::Exclusive);
        Table a2 = Table::open(zarel + "/ass2", OpenMode::Exclusive);
        std::vector<std::string> templates;
        for (const schema::TableDef* def : schema::tablesIn(Folder::Employee)) templates.push_back(def->name);
        for (int e = 0; e < sizes_.employees; ++e) {
            const std::string code = numbered("E", e, 4);
            for (const char* y : {kPrevYear, kYear}) {
                a.append({{"code", code}, {"year", y}, {"name", numbered("Employee ", int(rng() % 100000), 6)},
                          {"panno", panOf(e, 'E', 0)}, {"i_salary", Decimal(600000)}});
                m.append({{"code", code}, {"year", y}, {"name", "Employee"}, {"date_join", Date(2020, 4, 1)},
                          {"t_ded4", Decimal(2500)}, {"tax4", Decimal(2500)}});
            }
            a2.append({{"code", code}, {"year", kYear}});
            const std::string folder = zarel + "/form2d/" + code;
            fs::create_directories(folder);
            for (const std::string& t : templates)
                dbf::copyTableFiles(root_ + "/sample/" + t + ".dbf", folder + "/" + t + ".dbf");
            Table tds = Table::open(folder + "/tds", OpenMode::Exclusive);
            tds.append({{"year", kYear}, {"code", code}});
        }
    }

    // Nothing of the company in the engine's cache, as after a start of the program.
    void forget() {
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.path().extension() == ".dbf") Table::invalidate(e.path().string());
    }

    // The baseline: every table of the company opened and counted once.
    double readEverything() {
        uint64_t rows = 0;
        const double t = timed([&] {
            for (const auto& e : fs::recursive_directory_iterator(root_ + "/" + kCode)) {
                if (e.path().extension() != ".dbf") continue;
                {
                    Table t = Table::open(e.path().string());
                    rows += t.count();
                }
                Table::invalidate(e.path().string());
            }
        });
        std::printf("    read every table once: %.3f s (%llu rows)\n", t, (unsigned long long)rows);
        return t;
    }

    void select() {
        shell::Globals& g = shell::globals();
        g.xwdir = root_ + "/";
        g.xyear = kYear;
        g.xccode = kCode;
        paths::setAppDir(root_);
    }

    const Sizes& sizes() const { return sizes_; }
    const SalaryTotals& salaries() const { return salaries_; }

private:
    static const char* section(int i) {
        static const char* const s[] = {"194C", "194J", "194A", "194I", "194H", "195 "};
        return s[size_t(i) % std::size(s)];
    }

    std::string root_;
    Sizes sizes_;
    SalaryTotals salaries_;
};

// The tags a working company's employee and challan tables have.
inline void addWorkingTags(const std::string& root) {
    const std::string zarel = root + "/" + kCode + "/zarel";
    for (const char* t : {"assessee", "empmast"})
        schema::buildTags(schema::table(t, Folder::Zarel), zarel + "/" + t);
    for (const char* t : {"192", "dep_adj", "sdep_adj", "dp_trans"})
        schema::buildTags(schema::table(t, Folder::Company), root + "/" + kCode + "/" + t);
}

// A company of `employees` with its whole salary side and one twice as large, each
// in its application folder below a fresh folder of this run (on /dev/shm when the
// machine has it), removed at the end. Generated by generate().
struct CompanyPair {
    CompanyPair(const std::string& name, int employees)
        : root((fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
               (name + "_" + std::to_string(::getpid()))),
          apps{(root / "small").string(), (root / "large").string()},
          small(apps[0], {employees, 0, 0, true}),
          large(apps[1], {2 * employees, 0, 0, true}) {
        fs::remove_all(root);
    }
    ~CompanyPair() { fs::remove_all(root); }
    CompanyPair(const CompanyPair&) = delete;
    CompanyPair& operator=(const CompanyPair&) = delete;

    fs::path root;
    std::string apps[2];
    Company small, large;
    Company* const companies[2] = {&small, &large};
};

// Generates both companies of the pair, each with the salary tags of a working company.
inline void generateWorking(CompanyPair& pair) {
    for (int k = 0; k < 2; ++k) {
        const double g = timed([&] { pair.companies[k]->generate(); });
        std::printf("  generated %d employees in %.2f s\n", pair.companies[k]->salaries().employees, g);
        addWorkingTags(pair.apps[k]);
    }
}

// The process's resident memory in kB: now ("VmRSS"), or its peak ("VmHWM") since
// the start or the last resetPeak().
inline long memoryKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// ---- the baselines of the report benchmarks ----

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The employee folders of the generated company, in code order.
inline std::vector<std::string> employeeFolders(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root + "/" + kCode + "/zarel/form2d"))
        if (e.is_directory()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A landlord with PAN and name on each own salary row of the year, and a lender on
// each house of the year, so that no employee stops a Form 24Q statement.
inline void addLandlordsAndLenders(const std::string& root) {
    for (const std::string& folder : employeeFolders(root)) {
        {
            Table s = Table::open(folder + "/salary", OpenMode::Exclusive);
            for (uint32_t r : s.rows())
                if (s.record(r).text("year") == kYear && s.record(r).text("name").empty())
                    s.replace(r, {{"plandlord1", "ABCPL1234K"}, {"nlandlord1", "Ren\xE9 Lal"}});
        }
        Table h = Table::open(folder + "/housepro", OpenMode::Exclusive);
        for (uint32_t r : h.rows())
            if (h.record(r).text("year") == kYear)
                h.replace(r, {{"plender1", "AAACH1234B"}, {"nlender1", "Housing Bank of P\xFCne"}});
    }
}

// The tables a report reads: of the application folder, the company folder, its
// zarel folder and every employee folder.
struct ReadSet {
    std::vector<const char*> app, company, zarel, employee;
};

// The tables of the set (without an extension; missing ones too).
inline std::vector<std::string> tablesOf(const std::string& root, const ReadSet& set) {
    std::vector<std::string> out;
    for (const char* name : set.app) out.push_back(root + "/" + name);
    for (const char* name : set.company) out.push_back(root + "/" + kCode + "/" + name);
    for (const char* name : set.zarel) out.push_back(root + "/" + kCode + "/zarel/" + name);
    for (const std::string& folder : employeeFolders(root))
        for (const char* name : set.employee) out.push_back(folder + "/" + name);
    return out;
}

// Opens every table of the set and reads each field of each row (a missing table is
// skipped); the number of fields that are not null.
inline uint64_t readTables(const std::string& root, const ReadSet& set) {
    uint64_t fields = 0;
    for (const std::string& path : tablesOf(root, set)) fields += readEveryField(path);
    return fields;
}

// The floor under reading through the table layer: the same tables' files (records,
// memo and tag files) read as they are, as `cat` reads them; the bytes read.
inline uint64_t readFilesRaw(const std::vector<std::string>& tables) {
    uint64_t bytes = 0;
    std::vector<char> buf(size_t(1) << 16);
    for (const std::string& t : tables)
        for (const char* ext : {".dbf", ".fpt", ".tvx"}) {
            const int fd = ::open((t + ext).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) bytes += uint64_t(n);
            ::close(fd);
        }
    return bytes;
}

}  // namespace tav::benchgen
