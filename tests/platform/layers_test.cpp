// Dependencies point one way: a folder of src/ includes headers of its own folder and
// of the folders before it (src/CMakeLists.txt's order), and within the platform
// layer a library includes only the libraries before it (src/platform/CMakeLists.txt's
// order).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names a CMake file lists, in its order, by the pattern's first group.
std::vector<std::string> listed(const fs::path& cmake, const std::regex& pattern) {
    std::vector<std::string> out;
    const std::string text = readAll(cmake);
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back((*it)[1]);
    return out;
}

// "company", "platform/dbf": the layer a folder below src/ belongs to.
std::string layerOf(const std::string& relative) {
    const auto slash = relative.find('/');
    const std::string top = relative.substr(0, slash);
    if (top != "platform" || slash == std::string::npos) return top;
    const auto next = relative.find('/', slash + 1);
    return next == std::string::npos ? top : relative.substr(0, next);
}

// Every include of a later layer (or of a folder the order does not know), as
// "file: header".
std::vector<std::string> upwardIncludes(const fs::path& src) {
    std::map<std::string, int> rank;
    int r = 0;
    for (const std::string& top : listed(src / "CMakeLists.txt", std::regex(R"(add_subdirectory\((\w+)\))"))) {
        if (top == "platform")
            for (const std::string& lib :
                 listed(src / "platform" / "CMakeLists.txt", std::regex(R"(\ntav_platform_lib\((\w+))")))
                rank["platform/" + lib] = r++;
        rank[top] = r++;
    }
    std::vector<std::string> out;
    const std::regex include(R"(#include\s+"([^"]+)\")");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string file = fs::relative(entry.path(), src).generic_string();
        const auto own = rank.find(layerOf(file));
        const std::string text = readAll(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
            const std::string header = (*it)[1];
            if (header.find('/') == std::string::npos) continue;   // generated or beside the file
            const auto theirs = rank.find(layerOf(header));
            if (own == rank.end() || theirs == rank.end() || theirs->second > own->second)
                out.push_back(file + ": " + header);
        }
    }
    return out;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(Layers, NoLibraryIncludesALaterOne) {
    const std::vector<std::string> found = upwardIncludes(fs::path(TAV_SOURCE_DIR) / "src");
    std::string list;
    for (const std::string& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "includes against the layers:" << list;
}

TEST(Layers, TheCheckFindsWhatGoesUpward) {
    tav::test::TempDir dir;
    const fs::path src = fs::path(dir.path()) / "src";
    write(src / "CMakeLists.txt", "add_subdirectory(platform)\nadd_subdirectory(shell)\nadd_subdirectory(company)\n");
    write(src / "platform" / "CMakeLists.txt", "x\ntav_platform_lib(money)\ntav_platform_lib(dbf tav_money)\n");
    write(src / "platform" / "money" / "decimal.h", "#include <string>\n");
    write(src / "platform" / "dbf" / "table.h", "#include \"platform/money/decimal.h\"\n");
    write(src / "shell" / "menu.cpp", "#include \"platform/dbf/table.h\"\n#include \"shell/menu.h\"\n#include \"moc_menu.cpp\"\n");
    write(src / "company" / "form.cpp", "#include \"shell/menu.h\"\n");
    EXPECT_TRUE(upwardIncludes(src).empty());

    write(src / "platform" / "money" / "money.cpp", "#include \"platform/dbf/table.h\"\n");
    write(src / "shell" / "globals.cpp", "#include \"company/form.h\"\n#include \"ledger/payment.h\"\n");
    std::vector<std::string> found = upwardIncludes(src);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"platform/money/money.cpp: platform/dbf/table.h",
                                               "shell/globals.cpp: company/form.h",
                                               "shell/globals.cpp: ledger/payment.h"}));
}
