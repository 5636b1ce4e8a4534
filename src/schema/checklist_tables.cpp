// The salary checklist's work table: its template lies in the application's sample
// folder, and every checklist run copies it into the company's zarel folder.
#include "schema/definitions.h"
#include "schema/fieldkit.h"

namespace tav::schema {

using namespace kit;

std::vector<TableDef> checklistTables() {
    // The first 48 fields are the workbook's columns A to AV in order; the tax
    // method, joining and leaving dates of the screen runs follow them.
    TableDef t;
    t.name = "saltax";
    t.folder = Folder::Zarel;
    t.fields = {C("code", 5), C("name", 58), C("pan", 10), D("dob"), C("vmet", 10)};
    for (int v = 335; v <= 377; ++v) {
        const std::string name = "v" + std::to_string(v);
        // the landlord's and the lender's PAN
        if (v == 345 || v == 353) t.fields.push_back(C(name, 10));
        else t.fields.push_back(N(name, 14));
    }
    append(t.fields, {C("taxmethod", 10), D("doj"), D("dol")});
    return {t};
}

}  // namespace tav::schema
