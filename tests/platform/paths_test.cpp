#include "platform/paths/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/fixtures.h"

namespace fs = std::filesystem;
using namespace tav::paths;

namespace {

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A company folder as another system may have left it: names in mixed case, plus a
// file and a folder whose names differ only in case.
class PathsTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path();
        writeFile(root / "ABC12/zarel/FORM2D/E0001/tds.dbf", "tds");
        writeFile(root / "ABC12/RETURN/26/x.txt", "x");
        writeFile(root / "ABC12/data", "a file");
        fs::create_directories(root / "ABC12/DATA");
        writeFile(root / "ABC12/DATA/inner.dbf", "inner");
    }
    std::string at(const std::string& rel) const { return (root / rel).string(); }

    tav::test::TempDir tmp;
    fs::path root;
};

}  // namespace

TEST(Paths, NativeTurnsBackslashPathsIntoNativeOnes) {
    struct Case { const char* spec; const char* want; };
    const Case cases[] = {
        {"ABC12\\zarel\\FORM2D\\E0001\\tds.dbf", "ABC12/zarel/FORM2D/E0001/tds.dbf"},
        {"..\\192", "../192"},
        {"RETURN\\26\\", "RETURN/26/"},
        {"ABC12\\\\zarel", "ABC12/zarel"},
        {"\\abs\\x", "/abs/x"},
        {"already/native", "already/native"},
        {"name with blanks\\a b.txt", "name with blanks/a b.txt"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(native(c.spec), c.want) << c.spec;
}

TEST(Paths, JoinDoesNotDoubleSeparators) {
    EXPECT_EQ(join({"/data", "ABC12", "zarel"}), "/data/ABC12/zarel");
    EXPECT_EQ(join({"/data/", "/ABC12/", "tds.dbf"}), "/data/ABC12/tds.dbf");
    EXPECT_EQ(join({"", "ABC12", "", "x"}), "ABC12/x");
    EXPECT_EQ(join({"/", "x"}), "/x");
    EXPECT_EQ(join({}), "");
}

TEST_F(PathsTree, FindsExistingPathsWhateverTheirCase) {
    struct Case { const char* asked; const char* found; };
    const Case cases[] = {
        {"ABC12/zarel/FORM2D/E0001/tds.dbf", "ABC12/zarel/FORM2D/E0001/tds.dbf"},
        {"abc12/ZAREL/form2d/e0001/TDS.DBF", "ABC12/zarel/FORM2D/E0001/tds.dbf"},
        {"Abc12/Return/26", "ABC12/RETURN/26"},
        {"abc12/return/26/", "ABC12/RETURN/26/"},
        // "data" is a file; a path going on below it needs the folder "DATA".
        {"abc12/data/INNER.dbf", "ABC12/DATA/inner.dbf"},
        {"ABC12/data", "ABC12/data"},
        {"ABC12/DATA", "ABC12/DATA"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = findExisting(at(c.asked));
        ASSERT_TRUE(got) << c.asked;
        EXPECT_EQ(*got, at(c.found)) << c.asked;
    }
}

TEST_F(PathsTree, FindsNothingWhenAPartIsMissing) {
    for (const char* asked : {"ABC12/zarel/FORM2D/E0002/tds.dbf",   // missing middle part
                              "ABC12/nothere/FORM2D/E0001/tds.dbf",
                              "ABC12/zarel/FORM2D/E0001/tds.dbf/more",  // below a file
                              "ABC12/RETURN/26/x.txt/",                  // a file asked as folder
                              "ABC12/zarel/FORM2D/E0001/tds.db"}) {
        EXPECT_FALSE(findExisting(at(asked))) << asked;
    }
    EXPECT_FALSE(findExisting(""));
}

TEST_F(PathsTree, FindsRelativePathsAndKeepsThemRelative) {
    const fs::path old = fs::current_path();
    fs::current_path(root / "ABC12/zarel");
    std::optional<std::string> got = findExisting("form2d/E0001/TDS.DBF");
    std::optional<std::string> up = findExisting("../return/26/X.TXT");
    fs::current_path(old);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "FORM2D/E0001/tds.dbf");
    ASSERT_TRUE(up);
    EXPECT_EQ(*up, "../RETURN/26/x.txt");
}

TEST_F(PathsTree, ResolveKeepsTheCallersSpellingForWhatIsNew) {
    // Existing: the found spelling.
    EXPECT_EQ(resolve(at("abc12/zarel/form2d/e0001/TDS.DBF")), at("ABC12/zarel/FORM2D/E0001/tds.dbf"));
    // A new file in an existing folder: the folder as found, the new name as given.
    EXPECT_EQ(resolve(at("abc12/return/26/NEW26Q.txt")), at("ABC12/RETURN/26/NEW26Q.txt"));
    EXPECT_EQ(resolve(at("abc12/zarel/FORM2D/E0009/tds.dbf")), at("ABC12/zarel/FORM2D/E0009/tds.dbf"));
    // Nothing exists: exactly as given.
    EXPECT_EQ(resolve("no/such/Place/x.dbf"), "no/such/Place/x.dbf");
}

TEST_F(PathsTree, MakeDirsUsesFoldersThatExistInAnotherCase) {
    ASSERT_TRUE(makeDirs(at("abc12/ZAREL/form2d/E0002")));
    EXPECT_TRUE(fs::is_directory(root / "ABC12/zarel/FORM2D/E0002"));
    EXPECT_FALSE(fs::exists(root / "abc12"));
    EXPECT_FALSE(fs::exists(root / "ABC12/ZAREL"));
    EXPECT_TRUE(makeDirs(at("ABC12/zarel/FORM2D/E0002")));   // existing: no error
    EXPECT_FALSE(makeDirs(at("ABC12/RETURN/26/x.txt")));      // a file stands there
    EXPECT_FALSE(makeDirs(at("ABC12/RETURN/26/x.txt/sub")));
}

TEST_F(PathsTree, CopyFileFindsSourceAndTargetWhateverTheirCase) {
    const std::string src = at("abc12/zarel/form2d/e0001/TDS.DBF");
    ASSERT_TRUE(copyFile(src, at("abc12/return/26/Copy.dbf"), false));
    EXPECT_EQ(readFile(root / "ABC12/RETURN/26/Copy.dbf"), "tds");

    // An existing target, asked in another case, is the same file: kept without
    // overwrite, replaced with it, never doubled.
    writeFile(root / "ABC12/RETURN/26/x.txt", "old");
    EXPECT_FALSE(copyFile(src, at("ABC12/RETURN/26/X.TXT"), false));
    EXPECT_EQ(readFile(root / "ABC12/RETURN/26/x.txt"), "old");
    EXPECT_TRUE(copyFile(src, at("ABC12/RETURN/26/X.TXT"), true));
    EXPECT_EQ(readFile(root / "ABC12/RETURN/26/x.txt"), "tds");
    EXPECT_FALSE(fs::exists(root / "ABC12/RETURN/26/X.TXT"));

    EXPECT_FALSE(copyFile(at("ABC12/missing.dbf"), at("ABC12/RETURN/26/m.dbf"), true));
    EXPECT_FALSE(copyFile(at("ABC12/DATA"), at("ABC12/RETURN/26/d"), true));   // a folder
    EXPECT_FALSE(copyFile(src, src, true));                                     // onto itself
    EXPECT_EQ(readFile(root / "ABC12/zarel/FORM2D/E0001/tds.dbf"), "tds");
}

TEST(Paths, AppDirDefaultsToTheCurrentFolder) {
    setAppDir("");
    EXPECT_EQ(appDir(), fs::current_path().string());
    setAppDir("/some/where");
    EXPECT_EQ(appDir(), "/some/where");
    setAppDir("");
}

TEST(Codes, OnlyLettersAndDigitsMayBecomePathParts) {
    struct Case { std::string code; bool ok; };
    const Case cases[] = {
        {"AB12C", true}, {"e0001", true}, {"7", true},
        {"", false}, {"AB 1", false}, {"AB1 ", false}, {"A/B", false}, {"..", false},
        {"A\\B", false}, {"\xC4" "B", false}, {"\xC3\x84" "B", false}, {"AB-1", false},
        {"AB.1", false}, {"AB:1", false}, {std::string("AB\0C", 4), false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeCode(c.code), c.ok) << '"' << c.code << '"';
}

TEST(Codes, SectionsMustBeShippedOnes) {
    const std::vector<std::string> shipped = {"193 ", "194 ", "194A", "194C", "195 ", "4LBA", "94IC"};
    struct Case { const char* section; std::optional<std::string> part; };
    const Case cases[] = {
        {"194 ", "194"}, {"194", "194"}, {"194A", "194A"}, {"194a", "194A"}, {"4LBA", "4LBA"},
        {"194X", std::nullopt}, {"../x", std::nullopt}, {"", std::nullopt}, {"    ", std::nullopt},
        {" 194", std::nullopt}, {"194A/..", std::nullopt}, {"192", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(sectionPathPart(c.section, shipped), c.part) << c.section;
    // A shipped list entry that is not a plain code never becomes a path part.
    EXPECT_EQ(sectionPathPart("../x", {"../x"}), std::nullopt);
}

TEST(Codes, RefusalsNameTheCode) {
    EXPECT_EQ(refusedCodeMessage("company code", "AB/../X"),
              "The company code \"AB/../X\" is not valid: only letters and digits are allowed.");
    EXPECT_EQ(refusedCodeMessage("employee code", ""),
              "The employee code is empty: only letters and digits are allowed.");
    EXPECT_EQ(refusedCodeMessage("company code", "A\nB"),
              "The company code \"A?B\" is not valid: only letters and digits are allowed.");
    EXPECT_EQ(refusedSectionMessage("19Z "), "The section \"19Z\" is not one of the known sections.");
}

namespace {

// Sets a folder's modification time back, as if it had been left alone for a while.
void ageFolder(const fs::path& p, int seconds) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

}  // namespace

// A folder's names are kept between lookups; whatever changes in it afterwards is seen,
// also when its modification time is set back to what it was.
TEST_F(PathsTree, KeptNamesOfAFolderFollowItsChanges) {
    const fs::path employees = root / "ABC12/zarel/FORM2D";
    ageFolder(employees, 60);
    ASSERT_EQ(findExisting(at("ABC12/zarel/form2d/e0001/tds.dbf")), at("ABC12/zarel/FORM2D/E0001/tds.dbf"));
    EXPECT_EQ(findExisting(at("ABC12/zarel/form2d/E0002")), std::nullopt);

    const auto kept = fs::last_write_time(employees);
    fs::create_directories(employees / "E0002");
    EXPECT_EQ(findExisting(at("ABC12/zarel/form2d/e0002")), at("ABC12/zarel/FORM2D/E0002"));
    fs::create_directories(employees / "e0003");
    fs::last_write_time(employees, kept);
    EXPECT_EQ(findExisting(at("ABC12/zarel/form2d/E0003")), at("ABC12/zarel/FORM2D/e0003"));
    fs::remove_all(employees / "E0001");
    fs::last_write_time(employees, kept);
    EXPECT_EQ(findExisting(at("ABC12/zarel/form2d/e0001/tds.dbf")), std::nullopt);

    // a folder made by the program is found at once
    ageFolder(employees, 60);
    ASSERT_EQ(findExisting(at("ABC12/zarel/form2d/E0004")), std::nullopt);
    ASSERT_TRUE(makeDirs(at("ABC12/zarel/form2d/E0004")));
    EXPECT_EQ(findExisting(at("ABC12/zarel/FORM2D/e0004")), at("ABC12/zarel/FORM2D/E0004"));
}
