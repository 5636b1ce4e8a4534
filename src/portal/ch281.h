#pragma once
// The challan 281 page ("ch281"): the government's e-payment page of tax deposits in
// a web window, filled page after page with the open company's TAN, address and
// contacts. Its steps run as script in the loaded page, and only on an https page of
// the configured e-payment host.
#include <QString>
#include <QUrl>

#include <array>
#include <string>

class QWidget;

namespace tav::portal {

// What the page is filled with, read once when the window opens.
struct Ch281Company {
    std::string tan;
    std::array<std::string, 5> lines;   // address lines 1 to 5, trimmed
    std::string stateCode;              // `cstatecode`, a right-aligned number
    std::string pin;
    std::string email;                  // without trailing blanks
    std::string telephone;              // as stored
    std::string year;                   // the open assessment year
};
// From the first company row of the code whose year is the open one, and its
// `company2` row; empty values where a row is missing.
Ch281Company ch281Company(const std::string& appDir, const std::string& ccode, const std::string& year);

enum class Ch281Step {
    None,     // another page, or one of another host: nothing is done
    Select,   // the e-payment page: challan 281 chosen
    Fill,     // the next page: the company's particulars filled
    Quiet,    // the page after that: only the page's script dialogs switched off
};
// The step for a loaded page, given the page counter (0 at opening) and the
// configured e-payment page.
Ch281Step ch281Step(const QUrl& loaded, int counter, const QUrl& epaymentPage);
// The counter after the step.
int ch281Counter(Ch281Step step, int counter);
// The script the step runs in the page.
QString ch281Script(Ch281Step step, const Ch281Company& c);

// Opens "TDS TAX DEPOSIT " in the web window slot; nullptr (after a message) when
// no company is open or the e-payment page setting is no https address.
QWidget* openCh281();

}  // namespace tav::portal
