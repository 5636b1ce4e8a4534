// The program's own start-up hooks: the application folder, the users and the schema.
#include "shell/startup.h"

#include <cctype>

#include "schema/schema.h"
#include "shell/appfolder.h"
#include "shell/users.h"

namespace tav::shell {

StartupHooks standardStartupHooks() {
    StartupHooks h;
    h.prepareAppFolder = [] { prepareAppFolder(); };
    h.prepareUsers = [] { prepareUsers(); };
    h.userCount = [] { return userCount(); };
    h.companyColumn = [](std::string_view name) -> std::optional<dbf::FieldDef> {
        const schema::TableDef* def = schema::find("company", schema::Folder::App);
        if (!def) return std::nullopt;
        for (const dbf::FieldDef& f : def->fields) {
            if (f.name.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i)
                same = std::tolower((unsigned char)f.name[i]) == std::tolower((unsigned char)name[i]);
            if (same) return f;
        }
        return std::nullopt;
    };
    return h;
}

}  // namespace tav::shell
