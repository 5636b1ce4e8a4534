#pragma once
// The application folder's own tables and templates.

namespace tav::shell {

// Makes every application-folder table and template (the company-folder templates
// and sample/) that is missing, from the schema; existing files are left as they are.
void prepareAppFolder();

}  // namespace tav::shell
