#pragma once
// Passwords and secrets at rest.
//
// Application users' passwords are kept only as salted one-way hashes (Argon2id, in
// the self-describing "$argon2id$..." text form). Secrets the program must give back
// in clear later (portal sign-ins) are protected with a key that belongs to the
// user: a random key file in the user's private configuration folder, readable by
// the owner only. Nothing here logs, prints or writes a clear value anywhere.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tav::secrets {

// A hash could not be made, or the key file could not be made or read. The message
// names the file or the operation, never a secret.
class SecretError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- password hashes ----

// A new salted Argon2id hash of `password`, as text of at most 127 characters.
std::string hashPassword(std::string_view password);
// True when `typed` is the password `stored` is a hash of. A stored value that is
// no hash (see isHash) never verifies.
bool verifyPassword(std::string_view stored, std::string_view typed);
// Whether a stored value is a hash made by hashPassword.
bool isHash(std::string_view stored);

// ---- protected secrets ----

// The protected text form of `clear`: "S1:" and the base64 of nonce and sealed
// value. A clear value of n bytes gives 3 + 4 * ceil((n + 40) / 3) characters (111
// for 40 bytes). An empty value gives an empty text. The key file is made when it
// does not exist yet; throws SecretError when it cannot be made or read.
std::string protect(std::string_view clear);
// The clear value back; an empty text gives an empty value. Nothing when `stored`
// is not in the protected form, was changed, or was protected under another key
// (or no key exists).
std::optional<std::string> unprotect(std::string_view stored);
// Whether a stored value has the protected form (it may still fail to unprotect).
bool isProtected(std::string_view stored);

// The folder that holds the key file: $XDG_CONFIG_HOME/tavrolenix, else
// $HOME/.config/tavrolenix, unless a test set another.
std::string keyDir();
// The key file itself (keyDir() + "/secret.key").
std::string keyFile();

// ---- tests only ----

// Hashes made from now on use the smallest work factors, so tests stay fast
// (verification reads the factors from the hash, so either kind verifies).
void setFastHashForTests(bool fast);
// Keeps the key in `dir` instead of the user's configuration folder; an empty text
// goes back to the default.
void setKeyDirForTests(const std::string& dir);

}  // namespace tav::secrets
