// The scratch tables of the year-and-company pickers.
#include "schema/definitions.h"
#include "schema/fieldkit.h"

namespace tav::schema {

using namespace kit;

std::vector<TableDef> pickerTables() {
    // `complist`: the companies of the year last chosen in a picker, in name order;
    // its fields are those of `company`
    TableDef complist;
    complist.name = "complist";
    complist.folder = Folder::App;
    complist.fields = {C("ccode", 5), C("cname", 75)};
    return {complist};
}

}  // namespace tav::schema
