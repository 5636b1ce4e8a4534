#include "platform/secrets/secrets.h"
#include "platform/strings/strings.h"

#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tav::secrets {

namespace {

constexpr std::string_view kHashPrefix = "$argon2id$";
constexpr std::string_view kProtectedPrefix = "S1:";
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr size_t kMacBytes = crypto_secretbox_MACBYTES;

std::atomic<bool> g_fastHash{false};

std::mutex& keyDirMutex() {
    static std::mutex m;
    return m;
}
std::string& keyDirOverride() {
    static std::string dir;
    return dir;
}

void ensureSodium() {
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw SecretError("The cryptography library could not be initialised");
}


std::string errnoText(int err) { return std::system_category().message(err); }

// The key in memory, wiped when it goes.
struct Key {
    unsigned char bytes[kKeyBytes];
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Reads exactly the key's bytes from an open file; false when the file holds
// anything else.
bool readKey(int fd, Key& key) {
    size_t got = 0;
    while (got < kKeyBytes) {
        ssize_t n = ::read(fd, key.bytes + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    unsigned char extra;
    ssize_t n;
    do n = ::read(fd, &extra, 1); while (n < 0 && errno == EINTR);
    return n == 0;
}

// Opens and reads the key file. Nothing when it does not exist; throws when it
// exists but cannot be read or is damaged.
bool loadKey(const std::string& file, Key& key) {
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw SecretError("The key file " + file + " cannot be read: " + errnoText(errno));
    }
    struct stat st {};
    // A key that others may read is made the owner's alone again.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    const bool ok = readKey(fd, key);
    ::close(fd);
    if (!ok) throw SecretError("The key file " + file + " is damaged");
    return true;
}

// Makes the key file with a new random key. The key is written to a file of its
// own first and linked into place, so a second program making it at the same time
// never sees half a key: whoever links first wins and the other uses that key.
void createKey(const std::string& dir, const std::string& file, Key& key) {
    std::error_code ec;
    const fs::path folder(dir);
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw SecretError("The folder " + dir + " cannot be made: " + errnoText(errno));

    randombytes_buf(key.bytes, sizeof key.bytes);
    std::string temp = file + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());   // made with mode 0600
    if (fd < 0) throw SecretError("The key file " + file + " cannot be made: " + errnoText(errno));
    temp = name.data();
    ::fchmod(fd, 0600);
    size_t put = 0;
    bool ok = true;
    while (put < kKeyBytes) {
        ssize_t n = ::write(fd, key.bytes + put, kKeyBytes - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        put += size_t(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    const int writeErr = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        throw SecretError("The key file " + file + " cannot be written: " + errnoText(writeErr));
    }
    const int linked = ::link(temp.c_str(), file.c_str());
    const int linkErr = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        if (linkErr == EEXIST && loadKey(file, key)) return;
        throw SecretError("The key file " + file + " cannot be made: " + errnoText(linkErr));
    }
}

// The base64 part of a protected value, decoded; nothing when it is not one.
std::optional<std::vector<unsigned char>> decodeProtected(std::string_view stored) {
    stored = strings::trimRight(stored);
    if (stored.substr(0, kProtectedPrefix.size()) != kProtectedPrefix) return std::nullopt;
    const std::string_view b64 = stored.substr(kProtectedPrefix.size());
    std::vector<unsigned char> bin(b64.size() / 4 * 3 + 3);
    size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bin.data(), bin.size(), b64.data(), b64.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != b64.data() + b64.size() || len < kNonceBytes + kMacBytes)
        return std::nullopt;
    bin.resize(len);
    return bin;
}

}  // namespace

// ---- password hashes ----

std::string hashPassword(std::string_view password) {
    ensureSodium();
    const bool fast = g_fastHash.load();
    const unsigned long long ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw SecretError("A password hash could not be made (not enough memory)");
    return std::string(out);
}

bool isHash(std::string_view stored) {
    stored = strings::trimRight(stored);
    return stored.size() > kHashPrefix.size() && stored.size() < crypto_pwhash_STRBYTES &&
           stored.substr(0, kHashPrefix.size()) == kHashPrefix;
}

bool verifyPassword(std::string_view stored, std::string_view typed) {
    if (!isHash(stored)) return false;
    ensureSodium();
    const std::string str(strings::trimRight(stored));
    return crypto_pwhash_str_verify(str.c_str(), typed.data(), typed.size()) == 0;
}

// ---- protected secrets ----

std::string keyDir() {
    {
        std::lock_guard lock(keyDirMutex());
        if (!keyDirOverride().empty()) return keyDirOverride();
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / "tavrolenix").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".config" / "tavrolenix").string();
    throw SecretError("Neither XDG_CONFIG_HOME nor HOME names a folder for the key file");
}

std::string keyFile() { return (fs::path(keyDir()) / "secret.key").string(); }

std::string protect(std::string_view clear) {
    if (clear.empty()) return {};
    ensureSodium();
    const std::string dir = keyDir();
    const std::string file = (fs::path(dir) / "secret.key").string();
    Key key;
    if (!loadKey(file, key)) createKey(dir, file, key);

    std::vector<unsigned char> box(kNonceBytes + kMacBytes + clear.size());
    randombytes_buf(box.data(), kNonceBytes);
    crypto_secretbox_easy(box.data() + kNonceBytes, reinterpret_cast<const unsigned char*>(clear.data()),
                          clear.size(), box.data(), key.bytes);
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    return std::string(kProtectedPrefix) + b64;
}

std::optional<std::string> unprotect(std::string_view stored) {
    if (strings::trimRight(stored).empty()) return std::string();
    const auto box = decodeProtected(stored);
    if (!box) return std::nullopt;
    ensureSodium();
    Key key;
    try {
        if (!loadKey(keyFile(), key)) return std::nullopt;
    } catch (const SecretError&) {
        return std::nullopt;
    }
    const size_t len = box->size() - kNonceBytes - kMacBytes;
    std::string clear(len, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), box->data() + kNonceBytes,
                                   box->size() - kNonceBytes, box->data(), key.bytes) != 0) {
        sodium_memzero(clear.data(), clear.size());
        return std::nullopt;
    }
    return clear;
}

bool isProtected(std::string_view stored) { return decodeProtected(stored).has_value(); }

// ---- tests only ----

void setFastHashForTests(bool fast) { g_fastHash = fast; }

void setKeyDirForTests(const std::string& dir) {
    std::lock_guard lock(keyDirMutex());
    keyDirOverride() = dir;
}

}  // namespace tav::secrets
