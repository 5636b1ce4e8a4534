/*
 * Builds the paths of a statement and its two reports from the open company's code, the form, the
 * quarter and the TAN, and reads or replaces the statement's text. A caller takes the TAN from the
 * company table, turns it into three paths, then looks each up on disk before using it. The paths
 * are built whether or not the files exist.
 */
#include "statements/viewer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "company/tablekit.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "shell/globals.h"
#include "statements/ledgerread.h"
#include "statements/parameters.h"

namespace tav::statements {

namespace kit = company::kit;

std::string statementStem(int quarter, const std::string& tanNo, bool consolidated) {
    return std::string(consolidated ? "C" : "") + std::to_string(quarter) + tan7(tanNo);
}

ViewerFiles viewerFiles(int form, bool consolidated, int quarter, const std::string& tanNo) {
    const std::string folder = kit::below({kit::trim(shell::globals().xccode), "RETURN", std::to_string(form)});
    const std::string stem = paths::join({folder, statementStem(quarter, tanNo, consolidated)});
    return {stem + ".txt", stem + "err.html", stem + ".html"};
}

std::string openCompanyTan() {
    const shell::Globals& g = shell::globals();
    const std::string path = paths::join({kit::appFolder(), "company"});
    if (!dbf::Table::exists(path)) return {};
    const dbf::Table t = dbf::Table::open(path);
    // The row must match both the company code and the year; without one the TAN is empty.
    const std::optional<uint32_t> row = companyRowOf(t, kit::trim(g.xccode), kit::trim(g.xyear));
    return row ? kit::trim(t.record(*row).text("tan_no")) : std::string();
}

std::optional<std::string> existingFile(const std::string& path) {
    const std::optional<std::string> found = paths::findExisting(path);
    std::error_code ec;
    // The error_code form makes a failed check count as not found instead of throwing; a folder of
    // that name is not accepted either.
    if (found && std::filesystem::is_regular_file(*found, ec)) return found;
    return std::nullopt;
}

std::string readStatementText(const std::string& path) {
    // Binary keeps the CR LF pairs as stored, which the editor converts itself.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeStatementText(const std::string& path, const std::string& text) {
    return writeWholeFile(path, text).empty();
}

}  // namespace tav::statements
