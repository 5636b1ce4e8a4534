// The lists shipped in the application folder and read by the deductee masters:
// `section`, `state`, `country`, `nature` and the working copy `TTRATE` of the rate
// table (`trate` itself is defined with the company tables). Their rows come from the
// readable lists of the data folder; the row of `version` comes from the program.
#include "schema/definitions.h"
#include "schema/fieldkit.h"

namespace tav::schema {

using namespace kit;

namespace {

TableDef shipped(const char* name, dbf::FieldList fields, std::vector<dbf::TagDef> tags = {}) {
    TableDef t;
    t.name = name;
    t.folder = Folder::App;
    t.fields = std::move(fields);
    t.tags = std::move(tags);
    return t;
}

}  // namespace

std::vector<TableDef> shippedTables() {
    return {
        // `sec` is the description with the code in brackets, "Rent (194I)"
        shipped("section", {C("section", 4), C("desc", 60), C("sec", 70)},
                {{"sec", "section", ""}, {"secn", "desc", ""}}),
        shipped("state", {C("name", 30), C("code", 2)}),
        // one row: this program's version and release date
        shipped("version", {N("version", 5, 2), D("date")}),
        shipped("country", {C("code", 3), C("name", 50)}),
        shipped("nature", {C("particular", 60)}),
        // the same fields as `trate`
        shipped("TTRATE", {C("year", 7), C("section", 4), N("no", 2), N("sno", 2), C("descript", 60),
                           N("trate", 7, 4), N("surcharge", 7, 4), N("cess", 7, 4), N("total_rat", 8, 4)}),
    };
}

}  // namespace tav::schema
