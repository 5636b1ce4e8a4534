// The application folder's record of the last backup, read and written at exit.
#include "schema/definitions.h"
#include "schema/fieldkit.h"

namespace tav::schema {

using namespace kit;

std::vector<TableDef> exitTables() {
    TableDef t;
    t.name = "backdt";
    t.folder = Folder::App;
    // one row: the day of the last backup
    t.fields = {D("date")};
    return {t};
}

}  // namespace tav::schema
