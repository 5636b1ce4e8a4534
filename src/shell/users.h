#pragma once
// Application users: the USERS table, sign-in and user maintenance.

namespace tav::shell {

// Makes USERS in the application folder when it is missing, widens an old PASSWORD
// column, and turns passwords stored in the earlier shifted form into hashes.
void prepareUsers();
// Rows of USERS.
int userCount();
// Registers the openers of the sign-in window ("user") and user maintenance ("userm").
void registerUserOpeners();

}  // namespace tav::shell
