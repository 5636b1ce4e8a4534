#pragma once
// The application folder's own tables and templates.
#include <string>

#include "platform/dbf/value.h"
#include "platform/money/decimal.h"

namespace tav::shell {

// Makes every application-folder table and template (the company-folder templates
// and sample/) that is missing, from the schema; existing files are left as they are,
// except the one row of `version`, which always names this program.
void prepareAppFolder();

// This program's version (two decimals) and release date.
Decimal programVersion();
dbf::Date releaseDate();
// Makes `version` of the folder hold one row with them; false after a fault.
bool writeProgramVersion(const std::string& appDir);

}  // namespace tav::shell
