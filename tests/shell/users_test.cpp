#include "shell/users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "shell/globals.h"

namespace fs = std::filesystem;
using namespace tav;
using namespace tav::shell;

namespace {

class Users : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        secrets::setFastHashForTests(true);
        secrets::setKeyDirForTests((fs::path(tmp.path()) / "key").string());
        dataDir = (fs::path(tmp.path()) / "data").string();
        fs::create_directory(dataDir);
        globals().xwdir = dataDir + "/";
        paths::setAppDir(dataDir);
    }
    void TearDown() override {
        clock::setFixed(std::nullopt);
        paths::setAppDir({});
        secrets::setKeyDirForTests({});
        secrets::setFastHashForTests(false);
        resetGlobals();
    }

    std::string stored(const std::string& user) {
        dbf::Table t = dbf::Table::open(usersPath());
        for (uint32_t r : t.rows(true))
            if (t.record(r).text("USER") == user) return t.record(r).text("PASSWORD");
        return "<no such row>";
    }
    static bool ok(const UserAnswer& a) { return a.ok && a.message.empty(); }

    test::TempDir tmp;
    std::string dataDir;
};

// A table as an earlier version left it: PASSWORD of 10 holding each character
// raised by 3, and a date column.
void makeLegacyTable(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& rows) {
    dbf::Table::create(path, {{"USER", 'C', 10}, {"PASSWORD", 'C', 10}, {"date", 'D', 8}},
                       dbf::Format::DBase3);
    dbf::Table t = dbf::Table::open(path);
    for (const auto& [user, shifted] : rows) t.append({{"USER", user}, {"PASSWORD", shifted}});
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST_F(Users, FirstStartMakesAnEmptyTableAndLaterStartsKeepIt) {
    EXPECT_EQ(userCount(), 0);
    prepareUsers();
    ASSERT_TRUE(dbf::Table::exists(usersPath()));
    {
        dbf::Table t = dbf::Table::open(usersPath());
        const dbf::FieldList expected = {{"USER", 'C', 10}, {"PASSWORD", 'C', 128}, {"DATE", 'C', 19}};
        ASSERT_EQ(t.fieldCount(), 3);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(t.fields()[i].type, expected[i].type) << i;
            EXPECT_EQ(t.fields()[i].width, expected[i].width) << i;
        }
    }
    EXPECT_EQ(userCount(), 0);

    ASSERT_TRUE(ok(addUser("RAM", "PW1", "PW1")));
    const std::string hash = stored("RAM");
    prepareUsers();
    EXPECT_EQ(userCount(), 1);
    EXPECT_EQ(stored("RAM"), hash);   // a hash is never hashed again
}

TEST_F(Users, FirstUserSignsInAndIsStamped) {
    prepareUsers();
    ASSERT_TRUE(ok(addUser("  RAM ", " Pw1 ", "Pw1")));
    EXPECT_EQ(userCount(), 1);
    EXPECT_EQ(userNames(), std::vector<std::string>{"RAM"});
    EXPECT_TRUE(secrets::isHash(stored("RAM")));

    std::tm tm{};
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    tm.tm_isdst = -1;
    clock::setFixed(std::mktime(&tm));
    ASSERT_TRUE(ok(signIn("RAM", "Pw1")));
    EXPECT_EQ(globals().xuser, "RAM");
    EXPECT_TRUE(globals().xpassword.empty());
    dbf::Table t = dbf::Table::open(usersPath());
    EXPECT_EQ(t.record(1).text("date"), "07/06/2025 09:05:03");
}

TEST_F(Users, NamesAndPasswordsMatchExactlyNeverByTheirBeginning) {
    prepareUsers();
    ASSERT_TRUE(ok(addUser("RAM", "ram1", "ram1")));
    ASSERT_TRUE(ok(addUser("RAMESH", "RAMESH9", "RAMESH9")));
    ASSERT_TRUE(ok(addUser("ram", "low", "low")));   // case matters: another user

    // user: the xuser a sign-in leaves, "" for a refusal
    struct Case {
        const char* name;
        const char* password;
        const char* user;
    } cases[] = {
        {"RAM", "ram1", "RAM"},   {"RAMESH", "RAMESH9", "RAMESH"}, {" RAM ", "  ram1 ", "RAM"},
        {"ram", "low", "ram"},    {"RAM", "RAMESH9", ""},          {"RAMESH", "ram1", ""},
        {"RAME", "ram1", ""},     {"RAME", "RAMESH9", ""},         {"RAM", "ram12", ""},
        {"RAM", "ram", ""},       {"RAM", "RAM1", ""},             {"RAM", "", ""},
        {"", "ram1", ""},         {"RAMESHX", "RAMESH9", ""},
    };
    for (const Case& c : cases) {
        globals().xuser = "BEFORE";
        const UserAnswer a = signIn(c.name, c.password);
        const bool accepted = *c.user != '\0';
        EXPECT_EQ(a.ok, accepted) << c.name << " / " << c.password;
        EXPECT_EQ(globals().xuser, accepted ? c.user : "BEFORE") << c.name << " / " << c.password;
        if (!accepted) {
            EXPECT_EQ(a.message, "Enter proper password or user") << c.name;
            EXPECT_EQ(a.focus, UserBox::Password);
        }
    }

    // Entering the password box.
    EXPECT_TRUE(ok(checkSignInName("RAMESH")));
    EXPECT_TRUE(ok(checkSignInName(" RAM")));
    for (const char* unknown : {"RAME", "RAMESHX", "Ram", "RA M"}) {
        const UserAnswer a = checkSignInName(unknown);
        EXPECT_EQ(a.message, "Enter proper user") << unknown;
        EXPECT_EQ(a.focus, UserBox::Name);
    }
    for (const char* empty : {"", "   "}) EXPECT_EQ(checkSignInName(empty).message, "Enter User Name");
}

TEST_F(Users, AddRefusesWithTheRightMessageAndAddsNothing) {
    prepareUsers();
    ASSERT_TRUE(ok(addUser("RAM", "PW", "PW")));
    struct Case {
        const char* name;
        const char* password;
        const char* rePassword;
        const char* message;
        UserBox focus;
    } cases[] = {
        {"", "PW", "PW", "Enter User Name", UserBox::Name},
        {"   ", "PW", "PW", "Enter User Name", UserBox::Name},
        {"", "", "", "Enter User Name", UserBox::Name},
        {"SITA", "", "", "Enter PASSWORD", UserBox::Password},
        {"SITA", "  ", "  ", "Enter PASSWORD", UserBox::Password},
        {"RAM", "OTHER", "OTHER", "This User Exists", UserBox::Name},
        {" RAM ", "OTHER", "OTHER", "This User Exists", UserBox::Name},
        {"SITA", "AB1", "AB2", "PASSWORD and RE-PASSWORD do not match", UserBox::RePassword},
        {"SITA", "AB1", "", "PASSWORD and RE-PASSWORD do not match", UserBox::RePassword},
    };
    for (const Case& c : cases) {
        const UserAnswer a = addUser(c.name, c.password, c.rePassword);
        EXPECT_FALSE(a.ok) << c.name << "/" << c.password;
        EXPECT_EQ(a.message, c.message) << c.name << "/" << c.password;
        EXPECT_EQ(a.focus, c.focus) << c.name << "/" << c.password;
    }
    EXPECT_EQ(userCount(), 1);
    EXPECT_TRUE(ok(signIn("RAM", "PW")));   // the existing user is untouched
}

TEST_F(Users, LegacyRowsBecomeHashesAtStartAndOnlyTheHashSignsIn) {
    // "ABC12" and "Sita9" shifted by 3; a deleted row is converted too.
    makeLegacyTable(usersPath(), {{"RAM", "DEF45"}, {"SITA", "Vlwd<"}, {"GONE", "JRQH"}});
    {
        dbf::Table t = dbf::Table::open(usersPath());
        t.remove(3);
    }
    EXPECT_EQ(userCount(), 2);
    prepareUsers();
    {
        dbf::Table t = dbf::Table::open(usersPath());
        EXPECT_EQ(t.fields()[size_t(t.fieldIndex("PASSWORD"))].width, 128);
        for (uint32_t r : t.rows(true))
            EXPECT_TRUE(secrets::isHash(t.record(r).text("PASSWORD"))) << r;
        EXPECT_EQ(t.liveCount(), 2u);
    }
    EXPECT_TRUE(ok(signIn("SITA", "Sita9")));
    EXPECT_FALSE(signIn("RAM", "DEF45").ok);   // the old stored form is no password
    clock::setFixedDate(dbf::Date(2025, 6, 1));
    EXPECT_TRUE(ok(signIn("RAM", "ABC12")));
    EXPECT_EQ(globals().xuser, "RAM");
    {
        // An old date column keeps its type and gets the day.
        dbf::Table t = dbf::Table::open(usersPath());
        EXPECT_EQ(t.record(1).date("date"), dbf::Date(2025, 6, 1));
    }
    // A second start changes nothing.
    const std::string hash = stored("RAM");
    prepareUsers();
    EXPECT_EQ(stored("RAM"), hash);
}

TEST_F(Users, ModifyNeedsTheCurrentPassword) {
    prepareUsers();
    ASSERT_TRUE(ok(addUser("RAM", "OLD1", "OLD1")));
    ASSERT_TRUE(ok(addUser("SITA", "SITA1", "SITA1")));
    const std::string sitaHash = stored("SITA");
    struct Case {
        const char* current;
        const char* password;
        const char* rePassword;
        const char* message;
        UserBox focus;
    } refused[] = {
        {"OLD1", "", "", "Enter PASSWORD", UserBox::Password},
        {"", "", "", "Enter PASSWORD", UserBox::Password},
        {"", "NEW1", "NEW1", "Enter proper current password", UserBox::CurrentPassword},
        {"OLD", "NEW1", "NEW1", "Enter proper current password", UserBox::CurrentPassword},
        {"OLD11", "NEW1", "NEW1", "Enter proper current password", UserBox::CurrentPassword},
        {"SITA1", "NEW1", "NEW1", "Enter proper current password", UserBox::CurrentPassword},
        {"OLD1", "NEW1", "NEW2", "PASSWORD and RE-PASSWORD do not match", UserBox::RePassword},
    };
    for (const Case& c : refused) {
        const UserAnswer a = modifyUser("RAM", c.current, c.password, c.rePassword);
        EXPECT_FALSE(a.ok) << c.current << "/" << c.password;
        EXPECT_EQ(a.message, c.message) << c.current << "/" << c.password;
        EXPECT_EQ(a.focus, c.focus) << c.current << "/" << c.password;
    }
    EXPECT_TRUE(ok(signIn("RAM", "OLD1")));

    // A name no user has changes nothing and is no refusal.
    EXPECT_TRUE(ok(modifyUser("RAME", "OLD1", "NEW1", "NEW1")));
    EXPECT_EQ(userCount(), 2);

    ASSERT_TRUE(ok(modifyUser(" RAM ", " OLD1", "NEW1 ", "NEW1")));
    EXPECT_TRUE(ok(signIn("RAM", "NEW1")));
    EXPECT_FALSE(signIn("RAM", "OLD1").ok);
    EXPECT_EQ(stored("SITA"), sitaHash);
}

TEST_F(Users, NoTypedPasswordIsWrittenBelowTheDataFolder) {
    // Distinctive passwords, so that a hit cannot be chance.
    makeLegacyTable(usersPath(), {{"OLDUSR", "]t:Sz6"}});   // "Zq7Pw3" shifted by 3
    prepareUsers();
    ASSERT_TRUE(ok(addUser("RAM", "Kx9Vb2", "Kx9Vb2")));
    ASSERT_TRUE(ok(signIn("RAM", "Kx9Vb2")));
    EXPECT_FALSE(signIn("RAM", "Mq4Lz8").ok);
    ASSERT_TRUE(ok(modifyUser("RAM", "Kx9Vb2", "Hw5Tn7", "Hw5Tn7")));
    ASSERT_TRUE(ok(signIn("OLDUSR", "Zq7Pw3")));

    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dataDir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string bytes = readAll(entry.path());
        for (const char* secret : {"Kx9Vb2", "Mq4Lz8", "Hw5Tn7", "Zq7Pw3", "]t:Sz6"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
    EXPECT_GE(files, 1);
    EXPECT_TRUE(globals().xpassword.empty());
}
