#pragma once
// Application users: the USERS table, sign-in and user maintenance.
//
// Passwords are kept only as Argon2id hashes (see platform/secrets). A typed
// password lives only in the call that checks or stores it: it is never put into a
// global and never written anywhere but as its hash. Names and passwords are
// compared exactly (case matters) after blanks are trimmed from both ends. A table
// that cannot be read or written throws dbf::DbfError.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav::shell {

// Makes USERS in the application folder when it is missing, widens an old PASSWORD
// column, and turns passwords stored in the earlier shifted form into hashes.
void prepareUsers();
// Rows of USERS (0 when there is no table).
int userCount();
// Registers the openers of the sign-in window ("user") and user maintenance ("userm").
void registerUserOpeners();

// The table's path: xwdir + "USERS".
std::string usersPath();
// User names in table order, trimmed.
std::vector<std::string> userNames();
bool userExists(std::string_view name);

// The box a refusal sends the focus to.
enum class UserBox { None, Name, CurrentPassword, Password, RePassword };

// What a check or an action says: ok, or the message to show and the box to go to.
struct UserAnswer {
    bool ok = true;
    std::string message;
    UserBox focus = UserBox::None;

    static UserAnswer accepted() { return {}; }
    static UserAnswer refused(std::string text, UserBox box) { return {false, std::move(text), box}; }
};

// Sign-in window, entering the password box: the name must be given and be a user's.
UserAnswer checkSignInName(std::string_view name);
// Sign-in window, leaving the password box. On success xuser becomes the trimmed
// name and the user's `date` is stamped with the current date and time.
UserAnswer signIn(std::string_view name, std::string_view password);

// Maintenance ADD: a new user with the hash of the trimmed password.
UserAnswer addUser(std::string_view name, std::string_view password, std::string_view rePassword);
// Maintenance MODIFY: the user's current password must be given before the new one
// is stored. A name that no user has changes nothing and is no refusal.
UserAnswer modifyUser(std::string_view name, std::string_view currentPassword, std::string_view password,
                      std::string_view rePassword);

// The messages of these windows.
namespace usertext {
inline constexpr const char* EnterUserName = "Enter User Name";
inline constexpr const char* EnterProperUser = "Enter proper user";
inline constexpr const char* EnterProperPasswordOrUser = "Enter proper password or user";
inline constexpr const char* EnterPassword = "Enter PASSWORD";
inline constexpr const char* UserExists = "This User Exists";
inline constexpr const char* EnterCurrentPassword = "Enter proper current password";
inline constexpr const char* PasswordsDiffer = "PASSWORD and RE-PASSWORD do not match";
}  // namespace usertext

}  // namespace tav::shell
