#include "shell/appfolder.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "schema/company_lists.h"
#include "schema/schema.h"
#include "shell/globals.h"
#include "shell/templates.h"

namespace tav::shell {

namespace {

using schema::Folder;
using schema::TableDef;

// The company-folder templates kept in the application folder: what a new company
// receives, and what Open Company copies in when it finds them missing. Only these
// four come with their index tags.
constexpr const char* kCompanyTemplates[] = {"4LBA",    "4LBB",     "192",    "193",     "194",     "194A",
                                             "194B",    "194C",     "194D",   "194H",    "194I",    "194J",
                                             "195",     "dep_adj",  "dp_trans", "ntinfc", "ot_mast", "remit",
                                             "sdep_adj", "94IC",    "extrf",  "reqcpc",  "tinfc"};
constexpr const char* kTaggedCompanyTemplates[] = {"193", "194", "194B", "194D"};
// The sample tables that bring their tags into the zarel folder.
constexpr const char* kTaggedSampleTables[] = {"ass2", "ndeposit", "tds16a"};

template <size_t N>
bool listed(const char* const (&names)[N], const std::string& name) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

class Maker {
public:
    // Makes the table when no file of its name is there; true when it was made.
    bool make(const TableDef& def, const std::string& folder, bool withTags) {
        std::string path = paths::join({folder, def.name});
        if (dbf::Table::exists(path)) return false;
        try {
            schema::createTable(def, path, withTags);
            return true;
        } catch (const dbf::DbfError& e) {
            faults_ << QString::fromStdString(e.what());
            return false;
        }
    }
    void fault(const std::string& text) { faults_ << QString::fromStdString(text); }
    void report() const {
        if (faults_.isEmpty()) return;
        ui::messagebox("Some tables of the application folder could not be made:\n" + ui::faultLines(faults_),
                       ui::style::Exclamation);
    }

private:
    QStringList faults_;
};

void fillMinistries(const std::string& path) {
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const auto& m : schema::ministries) t.append({{"name", m.name}, {"code", m.code}});
    t.close();
}

}  // namespace

Decimal programVersion() { return Decimal::parseOrZero(TAV_PROGRAM_VERSION); }

dbf::Date releaseDate() { return dbf::Date::fromDtos(TAV_RELEASE_DATE).value_or(dbf::Date()); }

bool writeProgramVersion(const std::string& appDir) {
    const std::string path = paths::join({appDir, "version"});
    try {
        if (!dbf::Table::exists(path)) schema::createTable(schema::table("version", Folder::App), path, false);
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        const std::vector<uint32_t> rows = t.rows();
        // a folder that came with another version of the program shows this one
        if (rows.size() == 1 && t.record(rows[0]).number("version") == programVersion() &&
            t.record(rows[0]).date("date") == releaseDate())
            return true;
        t.zap();
        t.append({{"version", programVersion()}, {"date", releaseDate()}});
        t.close();
        return true;
    } catch (const dbf::DbfError&) {
        return false;
    }
}

void prepareAppFolder() {
    installVariables();
    const std::string root = globals().xwdir.empty() ? paths::appDir() : globals().xwdir;
    Maker maker;

    for (const TableDef* def : schema::tablesIn(Folder::App)) {
        // Open Company makes `int` itself, with a row for every company; the rate
        // table is shipped with its rows
        if (def->name == "int" || def->name == "trate") continue;
        if (maker.make(*def, root, true) && def->name == "ministry") {
            try {
                fillMinistries(paths::join({root, def->name}));
            } catch (const dbf::DbfError& e) {
                maker.fault(e.what());
            }
        }
    }

    if (!writeProgramVersion(root)) maker.fault("The version table of " + root + " could not be written.");

    for (const char* name : kCompanyTemplates)
        maker.make(schema::table(name, Folder::Company), root, listed(kTaggedCompanyTemplates, name));

    std::string sample = paths::join({root, "sample"});
    if (!paths::makeDirs(sample)) {
        maker.fault("The folder " + sample + " could not be made.");
    } else {
        sample = paths::resolve(sample);
        for (const TableDef* def : schema::tablesIn(Folder::Zarel))
            if (def->name != "otass") maker.make(*def, sample, listed(kTaggedSampleTables, def->name));
        for (const TableDef* def : schema::tablesIn(Folder::Employee))
            maker.make(*def, sample, listed(kTaggedSampleTables, def->name));
    }
    maker.report();
}

}  // namespace tav::shell
