#pragma once
// The groups of table definitions that make up the schema; schema.cpp gathers them.
#include <vector>

#include "schema/schema.h"

namespace tav::schema {

std::vector<TableDef> companyTables();        // company, company2, int and the other application tables of companies
std::vector<TableDef> companyFolderTables();  // section tables, 192, dp_trans, dep_adj, sdep_adj, import and request tables
std::vector<TableDef> employeeTables();       // zarel tables and the employee-folder templates of sample/
std::vector<TableDef> userTables();           // USERS
std::vector<TableDef> pickerTables();         // complist
std::vector<TableDef> bankTables();           // bankmast
std::vector<TableDef> exitTables();           // backdt
std::vector<TableDef> shippedTables();        // section, state, country, nature, TTRATE
std::vector<TableDef> checklistTables();      // saltax, the salary checklist's work table

}  // namespace tav::schema
