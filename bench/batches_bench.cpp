// The batch runs over a whole company, each in a fresh process as after a start of
// the program: the engine over every employee (and once more in the same process),
// the Form 16 Part B workbook, the Form 12BA workbook, the computation workbook, the
// fourth-quarter Form 24Q statement, the datewise register, and the first open of
// the company-year with its progress window. For a company of 5,000 employees and one
// of 10,000, three rounds, the machine's load beside each round: each run's time, its
// doubling and its peak resident memory, against two floors of the same input:
// reading the engine's tables once through the table layer, and reading their files
// as they are (as `cat` would).
//
// Targets: doubling at most x2.05; peak memory at most 400 MB; the first open at
// 10,000 employees within 10 s; the engine's second run in one process at most 4.65 s
// at 10,000 (one and a half times its first run's 3.1 s before the cache held its
// budget).
//
//   tav_bench_batches [employees] [rounds]
//   tav_bench_batches run <batch> <application folder>     (one run, in a child)
//
// The companies lie on /dev/shm when the machine has it and are removed at the end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_context.h"
#include "certificates/form12ba.h"
#include "certificates/partb.h"
#include "certificates/picklist.h"
#include "company/reindex_form.h"
#include "company/tablekit.h"
#include "company_gen.h"
#include "computation/ecomput.h"
#include "masters/shippedlists.h"
#include "platform/dbf/writegroup.h"
#include "platform/launch/launch.h"
#include "platform/ui/messagebox.h"
#include "registers/register.h"
#include "statements/form24q.h"
#include "taxengine/recompute.h"

namespace fs = std::filesystem;
using namespace tav;
using benchgen::Company;
using benchgen::kCode;
using benchgen::kYear;
using benchgen::timed;
using dbf::Date;
using dbf::OpenMode;
using dbf::Table;

namespace {

constexpr int kEmployees = 5000;
constexpr int kPaymentsPerEmployee = 40;   // 200,000 payments beside 5,000 employees
constexpr double kMaxDoubling = 2.05, kMaxPeakMb = 400, kMaxFirstOpen = 10, kMaxRepeat = 4.65;

// ---- in the child ----

// One figure for the parent: its name, seconds and the peak resident megabytes so far.
void report(const std::string& name, double seconds) {
    std::printf("= %s %.4f %.1f\n", name.c_str(), seconds, double(benchgen::memoryKb("VmHWM")) / 1024.0);
}

class Quiet : public ui::MessageBoxHandler {
public:
    int show(const ui::MessageRecord& box) override {
        if (box.text != "Indexing Done !" && shown_++ < 3) std::printf("    message: %s\n", box.text.toStdString().c_str());
        return ui::answer::Ok;
    }

private:
    int shown_ = 0;
};

int faults = 0;
const ui::Ask kAsk = [](const std::string& text, int flags) {
    // the certificates tell of tax not wholly deducted or linked: information, not a fault
    if (flags == ui::style::Information && text.find("not completely") != std::string::npos) return ui::answer::Ok;
    if (faults++ < 3) std::printf("    message: %s\n", text.c_str());
    return ui::answer::Ok;
};

std::vector<std::string> pickedCodes(const std::string& root) {
    certificates::PickList list = certificates::PickList::ofYear(benchgen::companyContext(root));
    list.setAll(true);
    return list.markedCodes();
}

// The tables the engine reads: the company's two employee tables, its 192 and six
// tables of each employee's folder.
const benchgen::ReadSet kEngineInput{
    {}, {"192"}, {"empmast", "assessee"}, {"msalary", "salary", "ded_us80", "rebate", "setoff", "housepro"}};

registers::Run yearRun() {
    registers::Run r;
    r.ccode = kCode;
    r.year = kYear;
    r.from = Date(2025, 4, 1);
    r.to = Date(2026, 3, 31);
    return r;
}

// Runs one batch, timed from nothing of the company cached, the peak memory measured
// from what the process holds before it.
int runOne(const std::string& batch, const std::string& root) {
    Company c(root, {0, 0});
    c.select();
    shell::installVariables();   // the tags' filters name the year
    launch::RecordingLauncher launcher;
    launch::setLauncher(&launcher);
    Quiet quiet;
    ui::setMessageBoxHandler(&quiet);
    std::vector<std::string> codes, input;
    if (batch == "partb" || batch == "12ba" || batch == "compxl") codes = pickedCodes(root);
    if (batch == "readonce" || batch == "raw") input = benchgen::tablesOf(root, kEngineInput);
    dbf::testing::forgetIdleTables();
    c.select();
    benchgen::resetPeak();
    double seconds = 0;
    if (batch == "engine") {
        seconds = timed([&] { taxengine::recomputeAll(root, kCode, kYear, 9); });
        report("engine", seconds);
        seconds = timed([&] { taxengine::recomputeAll(root, kCode, kYear, 9); });
        report("engine-again", seconds);
    } else if (batch == "partb") {
        certificates::PartBRunResult r;
        seconds = timed([&] { r = certificates::partBWorkbook(benchgen::companyContext(root), 9, codes, kAsk); });
        if (!r.ran) ++faults;
        report("partb", seconds);
    } else if (batch == "12ba") {
        certificates::RunResult r;
        seconds = timed([&] { r = certificates::ef12ba(benchgen::companyContext(root), codes, kAsk); });
        if (!r.ran) ++faults;
        report("12ba", seconds);
    } else if (batch == "compxl") {
        computation::WorkbookRun r;
        seconds = timed([&] { r = computation::ecomput(benchgen::companyContext(root), codes, 9, kAsk); });
        if (!r.saved) ++faults;
        report("compxl", seconds);
    } else if (batch == "24q") {
        seconds = timed([&] {
            const statements::Statement24Q s = statements::buildForm24Q(4, "000000000000000");
            if (!s.refusal.empty()) {
                std::printf("    the statement stopped: %s\n", s.refusal.c_str());
                ++faults;
                return;
            }
            const statements::Form24QFiles files = statements::form24QFiles(4, s.tanNo, kYear);
            if (const std::string fault = s.lines.writeTo(files.statement); !fault.empty()) ++faults;
            (void)statements::writeWholeFile(files.check, s.checkText);
        });
        report("24q", seconds);
    } else if (batch == "registers") {
        seconds = timed([&] {
            if (registers::build(registers::Register::Datewise, yearRun()) == 0) ++faults;
            if (!registers::exportSheet(registers::Register::Datewise, company::kit::appFolder()).ok) ++faults;
        });
        report("registers", seconds);
    } else if (batch == "firstopen") {
        company::PassResult r;
        seconds = timed([&] { r = company::runFirstOpenWindow(); });
        if (!r.ok()) {
            std::printf("    first open fault: %s\n", r.faults.front().c_str());
            ++faults;
        }
        report("firstopen", seconds);
    } else if (batch == "readonce") {
        uint64_t fields = 0;
        seconds = timed([&] {
            for (const std::string& p : input) fields += benchgen::readEveryField(p);
        });
        if (fields == 0) ++faults;
        report("readonce", seconds);
    } else if (batch == "raw") {
        uint64_t bytes = 0;
        seconds = timed([&] { bytes = benchgen::readFilesRaw(input); });
        if (bytes == 0) ++faults;
        report("raw", seconds);
    } else {
        std::printf("no batch %s\n", batch.c_str());
        return 2;
    }
    ui::setMessageBoxHandler(nullptr);
    launch::setLauncher(nullptr);
    return faults == 0 ? 0 : 1;
}

// A generated company as a working one has it before its year-end runs: its tags, its
// shipped lists, the annual rows the engine leaves, the deductor's particulars, a
// landlord and a lender wherever the year has rent or a house.
int prepare(const std::string& root, int employees) {
    Company c(root, {employees, employees * kPaymentsPerEmployee, 12000, true});
    const double g = timed([&] { c.generate(); });
    masters::makeShippedLists(root, std::string(TAV_SOURCE_DIR) + "/data/lists");
    for (const schema::TableDef* def : schema::tablesIn(schema::Folder::Company))
        schema::buildTags(*def, root + "/" + kCode + "/" + def->name);
    benchgen::addWorkingTags(root);
    c.select();
    taxengine::recomputeAll(root, kCode, kYear, 9);
    {
        Table co = Table::open(root + "/company", OpenMode::Exclusive);
        for (uint32_t r : co.rows())
            co.replace(r, {{"cadd1", "1 Fort Street"}, {"cadd5", "MUMBAI"}, {"ccity", "MUMBAI"},
                           {"tan_no", "MUMB12345C"}, {"cpan_no", "AAACB1234C"}, {"c_r_pin", "400001"},
                           {"c_r_person", "R KUMAR"}, {"c_r_pan", "ABCPK1234F"}, {"c_r_design", "DIRECTOR"},
                           {"c_r_date", Date(2026, 6, 10)}});
        Table c2 = Table::open(root + "/company2", OpenMode::Exclusive);
        for (uint32_t r : c2.rows()) c2.replace(r, {{"c_r_tele", "9820012345"}, {"c24", "K"}});
    }
    fs::create_directories(root + "/" + kCode + "/RETURN/24");
    benchgen::addLandlordsAndLenders(root);
    std::printf("  generated %d employees and %d payments in %.1f s\n", employees, c.sizes().payments, g);
    return 0;
}

// ---- in the parent ----

struct Figure {
    double seconds;
    double peakMb;
};

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs this program with `args` in a fresh process; its figures by name. Its other
// lines are shown.
std::map<std::string, Figure> child(const std::vector<std::string>& args, bool* ok) {
    int out[2];
    if (::pipe(out) != 0) {
        *ok = false;
        return {};
    }
    const std::string exe = self();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *ok = false;
    std::map<std::string, Figure> figures;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        char name[64];
        Figure f{};
        if (line.size() > 2 && line[0] == '=' && std::sscanf(line.c_str(), "= %63s %lf %lf", name, &f.seconds, &f.peakMb) == 3)
            figures[name] = f;
        else if (!line.empty())
            std::printf("%s\n", line.c_str());
    }
    return figures;
}

std::string machineLoad() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return "load " + a + " " + b + " " + c + ", " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " processors";
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 4 && std::string(argv[1]) == "run") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const fs::path runtime = fs::temp_directory_path() / ("tav-bench-runtime-" + std::to_string(::getuid()));
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
            qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        }
        QApplication app(argc, argv);
        return runOne(argv[2], argv[3]);
    }
    if (argc >= 4 && std::string(argv[1]) == "prepare") {
        QCoreApplication app(argc, argv);
        return prepare(argv[2], std::atoi(argv[3]));
    }
    const int employees = argc > 1 ? std::max(10, std::atoi(argv[1])) : kEmployees;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("tav_bench_batches_" + std::to_string(::getpid()));
    const std::string roots[] = {(dir / "small").string(), (dir / "large").string()};
    const int sizes[] = {employees, 2 * employees};
    std::printf("batch runs in fresh processes, in %s\n", dir.c_str());
    bool ok = true;
    for (int k = 0; k < 2; ++k) child({"prepare", roots[k], std::to_string(sizes[k])}, &ok);
    if (!ok) {
        std::printf("  the companies could not be made\n");
        fs::remove_all(dir);
        return 1;
    }

    const char* const batches[] = {"raw", "readonce", "engine", "partb", "12ba", "compxl", "24q", "registers", "firstopen"};
    std::map<std::string, std::vector<Figure>> seen[2];
    for (int round = 1; round <= rounds; ++round) {
        std::printf("  round %d (%s)\n", round, machineLoad().c_str());
        for (const char* batch : batches)
            for (int k = 0; k < 2; ++k) {
                bool ran = true;
                for (const auto& [name, f] : child({"run", batch, roots[k]}, &ran)) {
                    seen[k][name].push_back(f);
                    std::printf("    %-12s %5d employees: %7.3f s, peak %6.1f MB\n", name.c_str(), sizes[k], f.seconds,
                                f.peakMb);
                }
                if (!ran) {
                    std::printf("    %s at %d employees failed\n", batch, sizes[k]);
                    ok = false;
                }
            }
    }
    std::printf("  after the rounds (%s)\n", machineLoad().c_str());
    fs::remove_all(dir);

    std::printf("  medians of %d rounds; peak: the highest of the rounds\n", rounds);
    std::printf("    %-12s %9d s %9d s %9s %7d MB %7d MB\n", "run", sizes[0], sizes[1], "doubling", sizes[0], sizes[1]);
    for (const auto& [name, small] : seen[0]) {
        const auto large = seen[1].find(name);
        if (large == seen[1].end()) continue;
        std::vector<double> a, b;
        double peakA = 0, peakB = 0;
        for (const Figure& f : small) {
            a.push_back(f.seconds);
            peakA = std::max(peakA, f.peakMb);
        }
        for (const Figure& f : large->second) {
            b.push_back(f.seconds);
            peakB = std::max(peakB, f.peakMb);
        }
        const double ta = median(a), tb = median(b), doubling = tb / ta;
        const bool floor = name == "raw" || name == "readonce";
        std::printf("    %-12s %11.3f %11.3f %8.2fx %10.1f %10.1f\n", name.c_str(), ta, tb, doubling, peakA, peakB);
        if (floor) continue;
        if (doubling > kMaxDoubling || peakB > kMaxPeakMb) ok = false;
        if (name == "firstopen" && tb > kMaxFirstOpen) ok = false;
        if (name == "engine-again" && tb > kMaxRepeat) ok = false;
    }
    std::printf("  targets: doubling at most x%.2f, peak at most %.0f MB, first open at most %.0f s and the engine's "
                "second run at most %.2f s at %d employees\n",
                kMaxDoubling, kMaxPeakMb, kMaxFirstOpen, kMaxRepeat, 2 * employees);
    return ok ? 0 : 1;
}
