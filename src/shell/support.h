#pragma once
// The support windows around the main menu: the about box, the news strip, the
// support toolbar, the maker's page and the tax diary, and remote support. None of
// them changes data. Their addresses and texts are settings: defaults here, each one
// replaceable in the [support] group of the settings file in the application folder.
#include <string>
#include <vector>

#include "platform/ui/messagebox.h"

namespace tav::shell {

inline constexpr const char* kSettingsFileName = "tavrolenix.ini";

struct SupportSettings {
    std::string newsPage;                   // news_page: the maker's news page
    std::string homePage;                   // home_page: the maker's home page
    std::string taxDiarySite;               // tax_diary_site: scheme and host of the department's site
    std::string makerName;                  // maker_name
    std::vector<std::string> contactLines;  // contact1, contact2, ...: given ones replace all
    std::vector<std::string> legalNotice;   // notice1 .. notice5: each replaces its line
};
SupportSettings defaultSupportSettings();
// The defaults with what the settings file of `appDir` gives (found whatever the case
// of its name); a missing file gives the defaults.
SupportSettings loadSupportSettings(const std::string& appDir);
// The settings of the application folder (`xwdir`).
SupportSettings supportSettings();
// The tax diary's page: the department's due dates on the site of the settings.
std::string taxDiaryAddress(const SupportSettings& s);

// The values the about box fills when it opens.
struct AboutInfo {
    std::string version;       // `version` of the `version` table, two decimals
    std::string releaseDate;   // its `date`, DD/MM/YYYY
    std::string softwarePath;  // the current folder
    std::string machine;       // the computer's network name and the signed-on user
    std::string picture;       // index.png of `appDir`, empty when there is none
};
AboutInfo aboutInfo(const std::string& appDir);

// Remote support: SUPPORT\anydesk.exe below the application folder (found whatever
// its case), started directly with no arguments and not waited for. A missing
// program, or one that does not start, is told; false when nothing was started.
std::string remoteSupportProgram(const std::string& appDir);   // empty when missing
bool startRemoteSupport(const ui::Ask& ask);

// Where a page downloaded from one of the web windows is saved (and shown).
std::string downloadFolder();

// Registers "about", "newfeature", "supportbar", "halvweb" (the maker's page) and
// "taxdiary". The SUPPORT pad's "support" belongs to the menu procedures.
void registerSupportOpeners();

}  // namespace tav::shell
