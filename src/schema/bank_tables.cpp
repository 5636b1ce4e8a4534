// The bank master of the application folder: one row per branch at which the
// deductors deposit tax, shared by every company.
#include "schema/definitions.h"
#include "schema/fieldkit.h"

namespace tav::schema {

using namespace kit;

std::vector<TableDef> bankTables() {
    TableDef t;
    t.name = "bankmast";
    t.folder = Folder::App;
    // the BSR code: seven digits, kept as text
    t.fields = {C("bankcode", 7), C("bank_name", 30), C("bank_add1", 30)};
    t.tags = {{"bankcode", "bankcode", ""}};
    return {t};
}

}  // namespace tav::schema
