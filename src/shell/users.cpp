#include "shell/users.h"

#include <ctime>
#include <optional>

#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "platform/strings/strings.h"
#include "schema/definitions.h"
#include "shell/companylock.h"
#include "shell/globals.h"

namespace tav::shell {

namespace {

// Earlier versions stored each character of the password with its code raised by
// this amount. Letters and digits shifted by it stay printable and can never begin
// like a hash ("$" lies below every shifted character).
constexpr int kLegacyShift = 3;

using strings::trim;

const schema::TableDef& usersDef() {
    static const std::vector<schema::TableDef> defs = schema::userTables();
    return defs.front();
}

// The visible row of the user whose trimmed name is exactly `name` (already trimmed).
std::optional<uint32_t> findUser(const dbf::Table& t, std::string_view name) {
    if (name.empty()) return std::nullopt;
    const int col = t.fieldIndex("USER");
    for (uint32_t r : t.rows())
        if (trim(t.record(r).text(col)) == name) return r;
    return std::nullopt;
}

std::string storedPassword(const dbf::Table& t, uint32_t row) {
    return std::string(trim(t.record(row).text(t.fieldIndex("PASSWORD"))));
}

bool passwordMatches(const dbf::Table& t, uint32_t row, std::string_view typed) {
    return secrets::verifyPassword(storedPassword(t, row), trim(typed));
}

std::string unshift(std::string_view stored) {
    std::string clear(stored);
    for (char& c : clear) c = char((unsigned char)c - kLegacyShift);
    return std::string(trim(clear));
}

void stampSignIn(dbf::Table& t, uint32_t row) {
    const int col = t.fieldIndex("date");
    if (col < 0) return;
    const char type = t.fields()[size_t(col)].type;
    if (type == 'D') {
        t.replace(row, "date", clock::today());
        return;
    }
    if (type != 'C') return;
    const std::time_t now = clock::now();
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &tm);
    t.replace(row, "date", std::string(text));
}

}  // namespace

std::string usersPath() { return paths::join({globals().xwdir, "USERS"}); }

void prepareUsers() {
    const schema::TableDef& def = usersDef();
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) {
        dbf::Table::create(path, def.fields, def.format);
        return;
    }

    // Columns an older table lacks or holds too narrow (PASSWORD held 10).
    dbf::FieldList add;
    std::vector<std::pair<std::string, dbf::FieldDef>> widen;
    {
        dbf::Table t = dbf::Table::open(path);
        for (const dbf::FieldDef& f : def.fields) {
            const int i = t.fieldIndex(f.name);
            if (i < 0) {
                add.push_back(f);
                continue;
            }
            const dbf::FieldDef& cur = t.fields()[size_t(i)];
            if (f.type == 'C' && cur.type == 'C' && cur.width < f.width) {
                dbf::FieldDef wider = cur;
                wider.width = f.width;
                widen.emplace_back(cur.name, wider);
            }
        }
    }
    if (!add.empty() || !widen.empty()) {
        dbf::Table t = dbf::Table::open(path, dbf::OpenMode::Exclusive);
        t.alter(add, widen);
    }

    // Every password still in the shifted form becomes the hash of what it stood for,
    // deleted rows included, so no readable password stays in the file.
    dbf::Table t = dbf::Table::open(path);
    for (uint32_t r : t.rows(true)) {
        const std::string stored = storedPassword(t, r);
        if (secrets::isHash(stored)) continue;
        t.replace(r, "PASSWORD", secrets::hashPassword(unshift(stored)));
    }
}

int userCount() {
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) return 0;
    return int(dbf::Table::open(path).liveCount());
}

std::vector<std::string> userNames() {
    std::vector<std::string> names;
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) return names;
    dbf::Table t = dbf::Table::open(path);
    const int col = t.fieldIndex("USER");
    for (uint32_t r : t.rows()) names.emplace_back(trim(t.record(r).text(col)));
    return names;
}

bool userExists(std::string_view name) {
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) return false;
    dbf::Table t = dbf::Table::open(path);
    return findUser(t, trim(name)).has_value();
}

UserAnswer checkSignInName(std::string_view name) {
    if (trim(name).empty()) return UserAnswer::refused(usertext::EnterUserName, UserBox::Name);
    if (!userExists(name)) return UserAnswer::refused(usertext::EnterProperUser, UserBox::Name);
    return UserAnswer::accepted();
}

UserAnswer signIn(std::string_view name, std::string_view password) {
    const UserAnswer refused = UserAnswer::refused(usertext::EnterProperPasswordOrUser, UserBox::Password);
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) return refused;
    dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> row = findUser(t, trim(name));
    if (!row || !passwordMatches(t, *row, password)) return refused;
    globals().xuser = std::string(trim(name));
    stampSignIn(t, *row);
    return UserAnswer::accepted();
}

UserAnswer addUser(std::string_view name, std::string_view password, std::string_view rePassword) {
    name = trim(name);
    password = trim(password);
    if (name.empty()) return UserAnswer::refused(usertext::EnterUserName, UserBox::Name);
    if (password.empty()) return UserAnswer::refused(usertext::EnterPassword, UserBox::Password);
    // read and written under the application folder's lock: two copies adding users at
    // once would both append to the same record
    std::optional<AppFolderWrite> held;
    try {
        held.emplace();
    } catch (const AppFolderBusy& e) {
        return UserAnswer::refused(e.what(), UserBox::Name);
    }
    if (!dbf::Table::exists(usersPath())) prepareUsers();
    dbf::Table t = dbf::Table::open(usersPath());
    if (findUser(t, name)) return UserAnswer::refused(usertext::UserExists, UserBox::Name);
    if (trim(rePassword) != password) return UserAnswer::refused(usertext::PasswordsDiffer, UserBox::RePassword);
    t.append({{"USER", std::string(name)}, {"PASSWORD", secrets::hashPassword(password)}});
    return UserAnswer::accepted();
}

UserAnswer modifyUser(std::string_view name, std::string_view currentPassword, std::string_view password,
                      std::string_view rePassword) {
    password = trim(password);
    if (password.empty()) return UserAnswer::refused(usertext::EnterPassword, UserBox::Password);
    const std::string path = usersPath();
    if (!dbf::Table::exists(path)) return UserAnswer::accepted();
    std::optional<AppFolderWrite> held;
    try {
        held.emplace();
    } catch (const AppFolderBusy& e) {
        return UserAnswer::refused(e.what(), UserBox::Password);
    }
    dbf::Table t = dbf::Table::open(path);
    const std::optional<uint32_t> row = findUser(t, trim(name));
    if (!row) return UserAnswer::accepted();
    if (!passwordMatches(t, *row, currentPassword))
        return UserAnswer::refused(usertext::EnterCurrentPassword, UserBox::CurrentPassword);
    if (trim(rePassword) != password) return UserAnswer::refused(usertext::PasswordsDiffer, UserBox::RePassword);
    t.replace(*row, "PASSWORD", secrets::hashPassword(password));
    return UserAnswer::accepted();
}

}  // namespace tav::shell
