// The application's users.
#include "schema/definitions.h"

namespace tav::schema {

std::vector<TableDef> userTables() {
    TableDef users;
    users.name = "USERS";
    users.folder = Folder::App;
    users.fields = {
        {"USER", 'C', 10},
        // An Argon2id hash in its text form (under 128 characters); older tables held
        // a shifted password of 10 and are widened when the program starts.
        {"PASSWORD", 'C', 128},
        // Last successful sign-in, "DD/MM/YYYY HH:MM:SS".
        {"date", 'C', 19},
    };
    return {users};
}

}  // namespace tav::schema
