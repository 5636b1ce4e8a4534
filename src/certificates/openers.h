#pragma once
// The certificate windows and writers, registered by the names the menu and the
// windows use.
namespace tav::certificates {

// "pf12ba", "nprint16", "printpartb", "print16" (each waits for the writers it runs
// to be registered), "f12ba", "ef12ba", "neppartb" and "eppartb".
void registerCertificateOpeners();

}  // namespace tav::certificates
