#include "platform/secrets/secrets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures/fixtures.h"

namespace fs = std::filesystem;
using namespace tav::secrets;

namespace {

class Secrets : public ::testing::Test {
protected:
    void SetUp() override {
        setFastHashForTests(true);
        keyDirPath = (fs::path(tmp.path()) / "config" / "tavrolenix").string();
        setKeyDirForTests(keyDirPath);
    }
    void TearDown() override {
        setKeyDirForTests({});
        setFastHashForTests(false);
    }
    std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    tav::test::TempDir tmp;
    std::string keyDirPath;
};

}  // namespace

TEST_F(Secrets, HashVerifiesOnlyTheExactPassword) {
    const std::string stored = hashPassword("RAM123");
    EXPECT_TRUE(isHash(stored));
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u);
    EXPECT_LT(stored.size(), 128u);
    EXPECT_EQ(stored.find("RAM123"), std::string::npos);
    EXPECT_TRUE(verifyPassword(stored, "RAM123"));
    // Trailing blanks of a stored text field do not matter.
    EXPECT_TRUE(verifyPassword(stored + "     ", "RAM123"));
    for (const char* wrong : {"RAM1234", "RAM12", "ram123", "", " RAM123"})
        EXPECT_FALSE(verifyPassword(stored, wrong)) << wrong;
    EXPECT_FALSE(verifyPassword(stored, std::string_view("RAM123\0X", 8)));
}

TEST_F(Secrets, HashesAreSaltedAndForeignValuesNeverVerify) {
    const std::string a = hashPassword("SECRET");
    const std::string b = hashPassword("SECRET");
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword(b, "SECRET"));
    // A value that is not a hash (an old stored form, a clear text) is not compared.
    for (const char* stored : {"SECRET", "", "$argon2i$v=19$m=8,t=1,p=1$x$y", "$argon2id$"}) {
        EXPECT_FALSE(isHash(stored)) << stored;
        EXPECT_FALSE(verifyPassword(stored, stored)) << stored;
    }
    // A damaged hash verifies nothing.
    std::string damaged = a;
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(verifyPassword(damaged, "SECRET"));
}

TEST_F(Secrets, ProductionHashUsesTheInteractiveWorkFactors) {
    setFastHashForTests(false);
    const std::string stored = hashPassword("X");
    EXPECT_NE(stored.find("m=65536,t=2,p=1$"), std::string::npos) << stored;
    EXPECT_TRUE(verifyPassword(stored, "X"));
}

TEST_F(Secrets, ProtectRoundTripsAndMakesAPrivateKey) {
    EXPECT_FALSE(fs::exists(keyDirPath));
    const std::string clear = "Portal#Pass 1\"";
    const std::string stored = protect(clear);
    EXPECT_TRUE(isProtected(stored));
    EXPECT_EQ(stored.rfind("S1:", 0), 0u);
    EXPECT_EQ(stored.find(clear), std::string::npos);
    EXPECT_EQ(unprotect(stored), clear);
    // A column read back with its trailing blanks still unprotects.
    EXPECT_EQ(unprotect(stored + "    "), clear);
    // Each protection has its own nonce.
    EXPECT_NE(protect(clear), stored);

    const fs::path key = fs::path(keyDirPath) / "secret.key";
    ASSERT_TRUE(fs::exists(key));
    EXPECT_EQ(keyFile(), key.string());
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(keyDirPath).permissions() & fs::perms::all, fs::perms::owner_all);
    // The key file holds no trace of the clear value.
    EXPECT_EQ(readFile(key.string()).find(clear), std::string::npos);
}

TEST_F(Secrets, EmptyValueProtectsToEmptyTextWithoutAKey) {
    EXPECT_EQ(protect(""), "");
    EXPECT_FALSE(fs::exists(keyDirPath));
    EXPECT_EQ(unprotect(""), "");
    EXPECT_EQ(unprotect("   "), "");
    EXPECT_FALSE(isProtected(""));
}

TEST_F(Secrets, ProtectedFormFitsTheColumnFor40Bytes) {
    for (size_t n : {1u, 10u, 15u, 39u, 40u}) {
        const std::string clear(n, 'x');
        const std::string stored = protect(clear);
        EXPECT_LE(stored.size(), 120u) << n;
        EXPECT_EQ(unprotect(stored), clear) << n;
    }
    EXPECT_EQ(protect(std::string(40, '\xff')).size(), 111u);
}

TEST_F(Secrets, AnotherKeyOrAChangedValueDoesNotUnprotect) {
    const std::string stored = protect("TRACES-PASS");
    // Another user's key: a new key folder.
    setKeyDirForTests((fs::path(tmp.path()) / "other").string());
    EXPECT_EQ(unprotect(stored), std::nullopt);
    protect("anything");   // makes the other key
    EXPECT_EQ(unprotect(stored), std::nullopt);

    setKeyDirForTests(keyDirPath);
    ASSERT_EQ(unprotect(stored), "TRACES-PASS");
    std::string changed = stored;
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotect(changed), std::nullopt);
    for (const char* notProtected : {"TRACES-PASS", "S1:", "S1:!!!!", "S1:QUJD"}) {
        EXPECT_FALSE(isProtected(notProtected)) << notProtected;
        EXPECT_EQ(unprotect(notProtected), std::nullopt) << notProtected;
    }
}

TEST_F(Secrets, ExistingKeyIsKeptAndADamagedOneIsNeverReplaced) {
    const std::string stored = protect("one");
    const std::string keyBytes = readFile(keyFile());
    protect("two");
    EXPECT_EQ(readFile(keyFile()), keyBytes);

    // A damaged key: protecting refuses rather than making a new key over it, which
    // would lose every secret sealed under the old one.
    { std::ofstream(keyFile(), std::ios::binary | std::ios::trunc) << "short"; }
    EXPECT_THROW(protect("three"), SecretError);
    EXPECT_EQ(readFile(keyFile()), "short");
    EXPECT_EQ(unprotect(stored), std::nullopt);
}

TEST_F(Secrets, DefaultKeyFolderFollowsTheConfigurationFolder) {
    setKeyDirForTests({});
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CONFIG_HOME", "/some/config", 1);
    EXPECT_EQ(keyDir(), "/some/config/tavrolenix");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(keyDir(), (fs::path(home) / ".config" / "tavrolenix").string());
    }
    if (oldXdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
}
