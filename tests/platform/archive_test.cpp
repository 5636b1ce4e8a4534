// The archive layer: what is written comes back entry by entry, other readers open
// it, and a write that fails leaves no archive (and spoils no earlier one).
#include "platform/archive/archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fixtures/fixtures.h"

namespace fs = std::filesystem;
using namespace tav;

namespace {

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, archive::Entry> byName(const std::vector<archive::Entry>& entries) {
    std::map<std::string, archive::Entry> out;
    for (const auto& e : entries) out[e.name] = e;
    return out;
}

class Archive : public ::testing::Test {
protected:
    fs::path root() const { return fs::path(tmp.path()); }
    tav::test::TempDir tmp;
};

}  // namespace

TEST_F(Archive, FilesAndFoldersComeBackEntryByEntry) {
    const fs::path data = root() / "data";
    std::string binary(70000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 7 % 256);
    writeText(data / "company.dbf", binary);
    writeText(data / "AB123" / "ot_mast.dbf", "masters");
    writeText(data / "AB123" / "zarel" / "FORM2D" / "E0001" / "tds.dbf", "tds");
    fs::create_directories(data / "AB123" / "RETURN" / "24");   // empty: must still come back

    const std::string zipPath = (root() / "20260105.zip").string();
    archive::Writer zip;
    ASSERT_TRUE(zip.open(zipPath)) << zip.error();
    EXPECT_TRUE(zip.addFile((data / "company.dbf").string(), "company.dbf"));
    EXPECT_TRUE(zip.addFolder((data / "AB123").string(), "AB123"));
    ASSERT_TRUE(zip.close()) << zip.error();
    EXPECT_TRUE(zip.skipped().empty());
    EXPECT_FALSE(fs::exists(zipPath + ".part"));

    std::string error;
    auto entries = archive::list(zipPath, &error);
    ASSERT_TRUE(entries) << error;
    EXPECT_EQ(entries->front().name, "company.dbf");   // in the order they were added
    auto named = byName(*entries);
    for (const char* folder : {"AB123/", "AB123/zarel/", "AB123/zarel/FORM2D/E0001/", "AB123/RETURN/24/"}) {
        ASSERT_TRUE(named.count(folder)) << folder;
        EXPECT_TRUE(named[folder].folder);
    }
    EXPECT_EQ(named["company.dbf"].size, binary.size());
    EXPECT_EQ(archive::read(zipPath, "company.dbf"), binary);
    EXPECT_EQ(archive::read(zipPath, "AB123/zarel/FORM2D/E0001/tds.dbf"), "tds");
    EXPECT_FALSE(archive::read(zipPath, "AB123/zarel/none.dbf", &error));
    EXPECT_NE(error.find("none.dbf"), std::string::npos);

    // a single file put back in its place
    writeText(data / "AB123" / "ot_mast.dbf", "changed since");
    ASSERT_TRUE(archive::extract(zipPath, "AB123/ot_mast.dbf", (data / "AB123" / "ot_mast.dbf").string(), &error))
        << error;
    EXPECT_EQ(readText(data / "AB123" / "ot_mast.dbf"), "masters");

    // another reader takes it as a sound archive
    const std::string check = "/usr/bin/python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                              "sys.exit(1 if z.testzip() else 0)\" '" + zipPath + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(Archive, APlaceThatCannotBeWrittenIsReportedAtOpen) {
    writeText(root() / "afile", "x");
    const struct {
        const char* what;
        fs::path path;
    } cases[] = {
        {"missing folder", root() / "nowhere" / "a.zip"},
        {"a file where the folder should be", root() / "afile" / "a.zip"},
    };
    for (const auto& c : cases) {
        archive::Writer zip;
        EXPECT_FALSE(zip.open(c.path.string())) << c.what;
        EXPECT_FALSE(zip.error().empty()) << c.what;
        EXPECT_FALSE(zip.close()) << c.what;
        EXPECT_FALSE(fs::exists(c.path)) << c.what;
    }
}

TEST_F(Archive, AFailedWriteLeavesTheEarlierArchiveAsItWas) {
    const fs::path data = root() / "data";
    writeText(data / "a.dbf", "first");
    const std::string zipPath = (root() / "same.zip").string();
    {
        archive::Writer zip;
        ASSERT_TRUE(zip.open(zipPath));
        zip.addFile((data / "a.dbf").string(), "a.dbf");
        ASSERT_TRUE(zip.close());
    }
    const std::string before = readText(zipPath);

    // the source goes away between adding and writing
    writeText(data / "b.dbf", "second");
    archive::Writer zip;
    ASSERT_TRUE(zip.open(zipPath));
    zip.addFile((data / "a.dbf").string(), "a.dbf");
    zip.addFile((data / "b.dbf").string(), "b.dbf");
    fs::remove(data / "b.dbf");
    EXPECT_FALSE(zip.close());
    EXPECT_NE(zip.error().find("same.zip"), std::string::npos);
    EXPECT_EQ(readText(zipPath), before);
    for (const auto& e : fs::directory_iterator(root()))   // no temporary file left either
        EXPECT_TRUE(e.path().filename() == "same.zip" || e.path().filename() == "data") << e.path();

    // nothing at all to write is a failure too, not an empty file
    archive::Writer empty;
    const std::string emptyPath = (root() / "empty.zip").string();
    ASSERT_TRUE(empty.open(emptyPath));
    EXPECT_FALSE(empty.addFile((data / "missing.dbf").string(), "missing.dbf"));
    EXPECT_EQ(empty.skipped().size(), 1u);
    EXPECT_FALSE(empty.close());
    EXPECT_FALSE(fs::exists(emptyPath));
}

TEST_F(Archive, AnArchiveWrittenInsideTheFolderItHoldsLeavesItselfOut) {
    const fs::path data = root() / "data";
    writeText(data / "a.dbf", "a");
    const std::string zipPath = (data / "inside.zip").string();
    writeText(zipPath, "an older archive of that name");
    archive::Writer zip;
    ASSERT_TRUE(zip.open(zipPath));
    ASSERT_TRUE(zip.addFolder(data.string(), ""));
    ASSERT_TRUE(zip.close()) << zip.error();
    auto entries = archive::list(zipPath);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "a.dbf");
}
