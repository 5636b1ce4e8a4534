#pragma once
// The portal windows' logic apart from the requests: the TRACES downloads of placed
// requests, the PAN verification, the day's challan-status (CSI) file, the three
// utility downloads and the addresses they use.
#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

#include "company/menuprocs.h"
#include "platform/dbf/value.h"
#include "platform/ui/messagebox.h"
#include "portal/request.h"

namespace tav::portal {

// ---- addresses (the [portal] group of the settings file) ----
struct PortalSettings {
    std::string downloadSite;   // download_site: scheme and host of the utilities
    std::string epaymentPage;   // epayment_page: the e-payment page of challan 281
};
PortalSettings defaultPortalSettings();
PortalSettings loadPortalSettings(const std::string& appDir);

// ---- TRACES downloads ("downcpc") ----
struct RequestRow {
    uint32_t recno = 0;
    std::string finyr, formno, qrtr, requestty, requestno, requestdt;
};
// The requests of `<ccode>/reqcpc` not yet downloaded, in entry order.
std::vector<RequestRow> pendingRequests(const Place& p);
// Marks the request downloaded on `day`; false when no row of that number waits.
bool markDownloaded(const Place& p, const std::string& requestno, const dbf::Date& day);
// The folder the downloads go to: `traces` of the application folder (made when
// missing).
std::string tracesFolder(const std::string& appDir);
// login.exe 6: the traces folder twice, the sign-in, the TAN and the request number.
company::PortalCall downloadCall(const std::string& traces, const std::string& requestno);
std::string downloadQuestion(const std::string& requestno);

// ---- PAN verification ("panverify") ----
company::PortalCall panVerifyCall(const std::string& folder, const std::string& typedPan);

// ---- the day's CSI file ("npcsi", "pcsi") ----
enum class CsiSite { IncomeTax, Nsdl };
// The date checks of the Download button, in order: the message of the first that
// fails and which box it is about (0 From Date, 1 To Date); nothing when both pass.
struct DateFault {
    std::string message;
    int box = 0;
};
std::optional<DateFault> csiDateFault(const dbf::Date& from, const dbf::Date& to);
// A TAN the CSI download takes: four letters, five digits and a letter.
bool isCsiTan(const std::string& tan);
std::string refusedTanMessage(const std::string& tan);
// Deletes the files of the CSI folder named the TAN, six digits and ".csi" (any
// case); returns how many went.
int deleteCsiFiles(const std::string& csiFolder, const std::string& tan);
// The CSI folder of the application folder, found whatever its case, made when
// missing.
std::string csiFolder(const std::string& appDir);
company::PortalCall csiCall(CsiSite site, const std::string& folder, const std::string& tan, const dbf::Date& from,
                            const dbf::Date& to, const std::string& csiPath);
inline constexpr const char* kNoItPassword = "Please enter IT Portal Password";
// Where it is entered: the company form that opens after the message.
inline constexpr const char* kWhereItPassword =
    "\rIt is the box IT Password of the company form (Company > Modify), which opens now.";
// The Download button after its checks: the TAN test, the earlier files deleted and
// the program started. True when it started.
bool downloadCsi(CsiSite site, const dbf::Date& from, const dbf::Date& to, const ui::Ask& ask);

// ---- utility downloads ("rpu", "pdfconv", "just") ----
struct Utility {
    const char* opener;
    const char* path;       // on the download site
    const char* file;       // written in the download folder
    const char* waitText;
};
const Utility& utility(const std::string& opener);   // throws for an unknown one
inline constexpr int kUtilityIdleLimitMs = 60000;
// The longest a whole utility download may take, however steadily the bytes come.
inline constexpr int kUtilityTotalLimitMs = 15 * 60 * 1000;
// Fetches the utility into `downloadDir` (made when missing): the body goes to a
// file beside the target and is renamed over it only when whole. Tells the user the
// outcome through `ask` and, after a success, opens the folder. True on success.
bool downloadUtility(const Utility& u, const std::string& site, const std::string& downloadDir, const ui::Ask& ask,
                     int idleLimitMs = kUtilityIdleLimitMs, int totalLimitMs = kUtilityTotalLimitMs);
std::string downloadedMessage(const std::string& downloadDir);

}  // namespace tav::portal
