#include "shell/templates.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/textreport.h"

namespace tav::shell {

namespace fs = std::filesystem;

namespace {

std::string appFolder() {
    const std::string& w = globals().xwdir;
    return w.empty() ? paths::appDir() : w;
}

void tell(const std::string& text) { ui::messagebox(QString::fromStdString(text), ui::style::Exclamation); }

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && sameText(s.substr(s.size() - suffix.size()), suffix);
}

bool safeCode(const char* what, const std::string& code) {
    if (paths::isSafeCode(code)) return true;
    tell(paths::refusedCodeMessage(what, code));
    return false;
}

// A plain file name: no folder part, nothing that leaves the folder.
bool safeFileName(const std::string& file) {
    bool ok = !file.empty() && file != "." && file != ".." &&
              std::none_of(file.begin(), file.end(), [](char c) {
                  return c == '/' || c == '\\' || c == ':' || (unsigned char)c < 32 || c == 127;
              });
    if (!ok) {
        std::string shown;
        for (char c : file) shown += ((unsigned char)c < 32 || c == 127) ? '?' : c;
        tell("The file name \"" + shown + "\" is not valid.");
    }
    return ok;
}

bool isIndexFile(const std::string& file) { return endsWith(file, ".cdx"); }
bool isTable(const std::string& file) { return endsWith(file, ".dbf") || file.find('.') == std::string::npos; }
std::string tableFile(const std::string& file) { return file.find('.') == std::string::npos ? file + ".dbf" : file; }

enum class Replace { Yes, No };

// Copies `file` from one folder to another. The result is the target's path when
// something was copied; a `.cdx` name copies nothing (the tags come with the table).
struct Copied {
    bool ok = false;
    std::string target;
};

Copied copyInto(const std::string& fromDir, const std::string& toDir, const std::string& file, Replace replace) {
    if (isIndexFile(file)) return {true, {}};
    bool table = isTable(file);
    std::string name = table ? tableFile(file) : file;
    auto source = paths::findExisting(paths::join({fromDir, name}));
    if (!source) {
        tell("The template " + name + " is missing from " + fromDir + ".");
        return {};
    }
    std::string target = paths::resolve(paths::join({toDir, name}));
    if (replace == Replace::No && paths::findExisting(target)) return {};
    try {
        if (table) {
            dbf::copyTableFiles(*source, target);
        } else if (!paths::copyFile(*source, target, true)) {
            tell("The file " + *source + " could not be copied to " + target + ".");
            return {};
        }
    } catch (const dbf::DbfError& e) {
        tell("The template " + name + " could not be copied: " + e.what());
        return {};
    }
    return {true, target};
}

std::string sampleFolder() { return paths::resolve(paths::join({appFolder(), "sample"})); }
std::string zarelFolder(const std::string& ccode) { return paths::resolve(paths::join({appFolder(), ccode, "zarel"})); }

bool tagYear(const std::string& path) {
    try {
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        t.createTag({"year", "year", ""});
        t.close();
        return true;
    } catch (const dbf::DbfError& e) {
        tell(std::string("The tag year could not be built: ") + e.what());
        return false;
    }
}

bool employeeCopy(const std::string& file, const std::string& vcode, bool withTag) {
    const Globals& g = globals();
    if (!safeFileName(file) || !safeCode("company code", g.xccode) || !safeCode("employee code", vcode) ||
        !safeCode("employee folder name", g.xform))
        return false;
    if (withTag) mess("");
    Copied c = copyInto(sampleFolder(), paths::join({zarelFolder(g.xccode), g.xform, vcode}), file, Replace::Yes);
    if (!c.ok) return false;
    if (withTag && !c.target.empty() && isTable(file)) return tagYear(c.target);
    return true;
}

bool returnCopy(const std::string& file, const char* form) {
    if (!safeFileName(file)) return false;
    return copyInto(appFolder(), paths::join({appFolder(), "RETURN", form}), file, Replace::Yes).ok;
}

// The full name of an employee: first, middle and surname, each without trailing
// blanks, with one blank after a first or middle name that is there.
dbf::TagDef fullNameTag() {
    return {"name", "RTRIM(fname)+IIF(EMPTY(fname),\"\",\" \")+RTRIM(mname)+IIF(EMPTY(mname),\"\",\" \")+RTRIM(name)", ""};
}

}  // namespace

bool fcopy(const std::string& file, const std::string& vccode) {
    if (!safeFileName(file) || !safeCode("company code", vccode)) return false;
    return copyInto(appFolder(), paths::join({appFolder(), vccode}), file, Replace::Yes).ok;
}

bool ifcopy(const std::string& file) {
    const std::string& ccode = globals().xccode;
    if (!safeFileName(file) || !safeCode("company code", ccode)) return false;
    return copyInto(appFolder(), paths::join({appFolder(), ccode}), file, Replace::Yes).ok;
}

bool iifcopy(const std::string& file) {
    const std::string& ccode = globals().xccode;
    if (!safeFileName(file) || !safeCode("company code", ccode)) return false;
    return copyInto(sampleFolder(), zarelFolder(ccode), file, Replace::No).ok;
}

bool efcopy(const std::string& file, const std::string& vcode) { return employeeCopy(file, vcode, true); }
bool eifcopy(const std::string& file, const std::string& vcode) { return employeeCopy(file, vcode, false); }

bool xfcopy(const std::string& file) {
    const Globals& g = globals();
    if (!safeFileName(file) || !safeCode("company code", g.xccode) || !safeCode("employee code", g.xcode) ||
        !safeCode("employee folder name", g.xform))
        return false;
    std::string zarel = zarelFolder(g.xccode);
    return copyInto(zarel, paths::join({zarel, g.xform, g.xcode}), file, Replace::Yes).ok;
}

bool xifcopy(const std::string& file) {
    const std::string& ccode = globals().xccode;
    if (!safeFileName(file) || !safeCode("company code", ccode)) return false;
    return copyInto(appFolder(), zarelFolder(ccode), file, Replace::Yes).ok;
}

bool fcopy24(const std::string& file) { return returnCopy(file, "24"); }
bool fcopy26(const std::string& file) { return returnCopy(file, "26"); }
bool fcopy27(const std::string& file) { return returnCopy(file, "27"); }

bool setidir() {
    const std::string& ccode = globals().xccode;
    if (!safeCode("company code", ccode)) return false;
    std::string zarel = zarelFolder(ccode);
    if (!paths::findExisting(paths::join({zarel, "empmast.dbf"}))) {
        if (!paths::makeDirs(zarel) || !paths::makeDirs(paths::join({zarel, "form2d"}))) {
            tell("The folder " + zarel + " could not be made.");
            return false;
        }
        zarel = zarelFolder(ccode);
    }

    // The template tables of sample\; other files there (the import files) stay.
    std::vector<fs::path> templates;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sampleFolder(), ec)) {
        std::string leaf = entry.path().filename().string();
        if (entry.is_regular_file(ec) && endsWith(leaf, ".dbf")) templates.push_back(entry.path());
    }
    std::sort(templates.begin(), templates.end());
    std::vector<std::string> failed;
    for (const fs::path& p : templates) {
        std::string target = paths::resolve(paths::join({zarel, p.filename().string()}));
        if (paths::findExisting(target)) continue;
        try {
            dbf::copyTableFiles(p.string(), target);
        } catch (const dbf::DbfError& e) {
            failed.push_back(e.what());
        }
    }
    if (!failed.empty()) {
        QStringList lines;
        for (const auto& f : failed) lines << QString::fromStdString(f);
        ui::messagebox("Some templates could not be copied:\n" + ui::faultLines(lines), ui::style::Exclamation);
    }

    try {
        schema::buildTags(schema::table("empmast", schema::Folder::Zarel), paths::join({zarel, "empmast"}),
                          {"code", "year", "name", "yearcode"});
        const schema::TableDef& def = schema::table("assessee", schema::Folder::Zarel);
        dbf::Table t = dbf::Table::open(paths::join({zarel, "assessee"}), dbf::OpenMode::Exclusive);
        for (const auto& tag : def.tags)
            if (tag.name == "code") t.createTag(tag);
        t.createTag(fullNameTag());
        t.close();
    } catch (const dbf::DbfError& e) {
        tell(std::string("The employee tables could not be indexed: ") + e.what());
        return false;
    }
    return failed.empty();
}

bool chkdir(const std::string& folder) {
    fs::path p = fs::absolute(fs::path(folder)).lexically_normal();
    for (const fs::path& part : p.relative_path()) return sameText(part.string(), "zarel");
    return false;
}

bool chkdir() {
    std::error_code ec;
    fs::path here = fs::current_path(ec);
    return !ec && chkdir(here.string());
}

void installVariables() {
    dbf::setVariableResolver([](std::string_view name) -> std::optional<dbf::Value> {
        const Globals& g = globals();
        auto text = [](const std::string& s) { return std::optional<dbf::Value>(dbf::Value(s)); };
        auto number = [](int n) { return std::optional<dbf::Value>(dbf::Value(n)); };
        if (name == "XYEAR") return text(g.xyear);
        if (name == "XCCODE") return text(g.xccode);
        if (name == "XCNAME") return text(g.xcname);
        if (name == "XTANNO") return text(g.xtanno);
        if (name == "XPANNO") return text(g.xpanno);
        if (name == "XSEC") return text(g.xsec);
        if (name == "XSECD") return text(g.xsecd);
        if (name == "XCODE") return text(g.xcode);
        if (name == "XNAME") return text(g.xname);
        if (name == "XSEX") return text(g.xsex);
        if (name == "XFORM") return text(g.xform);
        if (name == "XUSER") return text(g.xuser);
        if (name == "XCAT") return number(g.xcat);
        if (name == "XMNTH") return number(g.xmnth);
        if (name == "XMONTH") return number(g.xmonth);
        if (name == "XCHOICE") return number(g.xchoice);
        if (name == "XSTATUS") return number(g.xstatus);
        if (name == "XSLNO") return number(g.xslno);
        if (name == "TAX_ON") return number(g.tax_on);
        if (name == "XDOB") return std::optional<dbf::Value>(dbf::Value(g.xdob));
        if (name == "XL_DATE") return std::optional<dbf::Value>(dbf::Value(g.xl_date));
        return std::nullopt;
    });
}

}  // namespace tav::shell
