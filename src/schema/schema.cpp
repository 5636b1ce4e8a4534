#include "schema/schema.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "schema/definitions.h"
#include "schema/layouts.h"

namespace tav::schema {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

const char* folderName(Folder f) {
    switch (f) {
        case Folder::App: return "application folder";
        case Folder::Company: return "company folder";
        case Folder::Zarel: return "employee data folder";
        case Folder::Employee: return "employee folder";
    }
    return "folder";
}

const dbf::FieldDef* fieldNamed(const dbf::FieldList& fields, std::string_view name) {
    for (const auto& f : fields)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

}  // namespace

const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = [] {
        std::vector<TableDef> v;
        for (auto group : {companyTables, companyFolderTables, employeeTables, userTables, bankTables, exitTables, pickerTables, shippedTables, checklistTables}) {
            std::vector<TableDef> g = group();
            std::move(g.begin(), g.end(), std::back_inserter(v));
        }
        return v;
    }();
    return all;
}

const TableDef* find(std::string_view name, Folder folder) {
    for (const TableDef& t : tables())
        if (t.folder == folder && sameName(t.name, name)) return &t;
    return nullptr;
}

const TableDef& table(std::string_view name, Folder folder) {
    if (const TableDef* t = find(name, folder)) return *t;
    throw dbf::DbfError("The schema has no table \"" + std::string(name) + "\" in the " + folderName(folder));
}

std::vector<const TableDef*> tablesIn(Folder folder) {
    std::vector<const TableDef*> out;
    for (const TableDef& t : tables())
        if (t.folder == folder) out.push_back(&t);
    return out;
}

void createTable(const TableDef& def, const std::string& path, bool withTags) {
    dbf::Table::create(path, def.fields, def.format);
    if (withTags && !def.tags.empty()) buildTags(def, path);
}

void buildTags(const TableDef& def, const std::string& path, const std::vector<std::string>& names) {
    std::vector<const dbf::TagDef*> chosen;
    if (names.empty()) {
        for (const auto& tag : def.tags) chosen.push_back(&tag);
    } else {
        for (const std::string& n : names) {
            auto it = std::find_if(def.tags.begin(), def.tags.end(), [&](const dbf::TagDef& t) { return sameName(t.name, n); });
            if (it == def.tags.end())
                throw dbf::DbfError("Table " + def.name + " has no index tag \"" + n + "\"");
            chosen.push_back(&*it);
        }
    }
    if (chosen.empty()) return;
    dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
    for (const dbf::TagDef* tag : chosen) t.createTag(*tag);
    t.close();
}

// ---- older layouts ----

const std::vector<CountPatch>& countPatches() {
    static const std::vector<CountPatch> all = [] {
        std::vector<CountPatch> v;
        for (auto group : {companyCountPatches, companyFolderCountPatches, employeeCountPatches}) {
            std::vector<CountPatch> g = group();
            std::move(g.begin(), g.end(), std::back_inserter(v));
        }
        return v;
    }();
    return all;
}

const std::vector<WidthPatch>& widthPatches() {
    static const std::vector<WidthPatch> all = [] {
        std::vector<WidthPatch> v;
        for (auto group : {companyWidthPatches, companyFolderWidthPatches, employeeWidthPatches}) {
            std::vector<WidthPatch> g = group();
            std::move(g.begin(), g.end(), std::back_inserter(v));
        }
        return v;
    }();
    return all;
}

dbf::FieldList columnsToAdd(std::string_view table, Folder folder, const dbf::FieldList& current) {
    dbf::FieldList out;
    for (const CountPatch& p : countPatches()) {
        if (p.folder != folder || !sameName(p.table, table) || p.fieldCount != int(current.size())) continue;
        for (const auto& f : p.add)
            if (!fieldNamed(current, f.name)) out.push_back(f);
    }
    return out;
}

dbf::FieldList columnsToWiden(std::string_view table, Folder folder, const dbf::FieldList& current) {
    dbf::FieldList out;
    for (const WidthPatch& p : widthPatches()) {
        if (p.folder != folder || !sameName(p.table, table)) continue;
        const dbf::FieldDef* f = fieldNamed(current, p.field.name);
        if (f && f->width < p.field.width) {
            dbf::FieldDef wider = p.field;
            wider.name = f->name;
            wider.nullable = f->nullable;
            out.push_back(wider);
        }
    }
    return out;
}

}  // namespace tav::schema
