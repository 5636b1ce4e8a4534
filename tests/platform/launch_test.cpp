#include "platform/launch/launch.h"

#include "fixtures/fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using tav::launch::Launcher;
using tav::launch::RecordingLauncher;
using tav::launch::launcher;
using tav::launch::setLauncher;
using tav::test::TempDir;

namespace {

// The started program runs on its own; wait (up to a generous limit) for its effect.
bool waitFor(const fs::path& p) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

}  // namespace

// An argument reaches the program as it stands: blanks, a semicolon and a command
// substitution would all be acted on by a shell.
TEST(Launch, StartsProgramWithArgumentsUntouchedInWorkingDir) {
    setLauncher(nullptr);
    TempDir dir;
    const std::string name = "a b; touch hacked $(touch hacked2) `touch hacked3` *";
    ASSERT_TRUE(launcher().start("/usr/bin/touch", {name}, dir.path()));
    ASSERT_TRUE(waitFor(fs::path(dir.path()) / name));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{name});
}

TEST(Launch, FindsProgramOnPath) {
    setLauncher(nullptr);
    TempDir dir;
    ASSERT_TRUE(launcher().start("touch", {"made"}, dir.path()));
    EXPECT_TRUE(waitFor(fs::path(dir.path()) / "made"));
}

TEST(Launch, RefusesWhatCannotStart) {
    setLauncher(nullptr);
    TempDir dir;
    const std::string notExecutable = dir.path() + "/plain.txt";
    std::ofstream(notExecutable) << "text\n";
    struct Case { const char* what; std::string program; std::string workingDir; };
    const Case cases[] = {
        {"missing path", dir.path() + "/no-such-program", dir.path()},
        {"name not on PATH", "tav-no-such-program-on-path", dir.path()},
        {"empty name", "", dir.path()},
        {"not executable", notExecutable, dir.path()},
        {"a folder", dir.path(), dir.path()},
        {"missing working folder", "/usr/bin/touch", dir.path() + "/gone"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(launcher().start(c.program, {"x"}, c.workingDir)) << c.what;
    // Nothing ran anywhere, not even the real program in some other folder.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"plain.txt"});
}

// The viewer and document calls refuse a missing file before reaching the desktop.
TEST(Launch, ViewerRefusesMissingFile) {
    setLauncher(nullptr);
    TempDir dir;
    EXPECT_FALSE(launcher().showTextFile(dir.path() + "/report.rpt"));
    EXPECT_FALSE(launcher().openDocument(dir.path() + "/book.xlsx"));
    EXPECT_FALSE(launcher().showTextFile(dir.path()));
    EXPECT_FALSE(launcher().showTextFile(""));
}

TEST(Launch, RecordingLauncherRecordsAndSetterRestores) {
    setLauncher(nullptr);
    Launcher& real = launcher();
    RecordingLauncher rec;
    setLauncher(&rec);
    EXPECT_EQ(&launcher(), &rec);

    EXPECT_TRUE(launcher().start("prog", {"-a", "b c"}, "/work dir"));
    rec.result = false;
    EXPECT_FALSE(launcher().showTextFile("/x/report.rpt"));
    EXPECT_FALSE(launcher().openDocument("/x/book.xlsx"));

    ASSERT_EQ(rec.calls.size(), 3u);
    using K = RecordingLauncher::Kind;
    EXPECT_EQ(rec.calls[0].kind, K::Start);
    EXPECT_EQ(rec.calls[0].program, "prog");
    EXPECT_EQ(rec.calls[0].args, (std::vector<std::string>{"-a", "b c"}));
    EXPECT_EQ(rec.calls[0].workingDir, "/work dir");
    EXPECT_EQ(rec.calls[1].kind, K::ShowTextFile);
    EXPECT_EQ(rec.calls[1].path, "/x/report.rpt");
    EXPECT_EQ(rec.calls[2].kind, K::OpenDocument);
    EXPECT_EQ(rec.calls[2].path, "/x/book.xlsx");

    setLauncher(nullptr);
    EXPECT_EQ(&launcher(), &real);
    EXPECT_NE(&launcher(), static_cast<Launcher*>(&rec));
}
