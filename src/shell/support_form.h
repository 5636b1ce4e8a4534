#pragma once
// The support windows. The web pages they hold come from a content factory: the
// embedded browser in the program, a stand-in in tests (the browser needs a real
// display).
#include <functional>
#include <string>

#include "shell/support.h"

class QWidget;

namespace tav::shell {

inline constexpr int kAboutShowMs = 4000;

enum class AboutEnd {
    TimedOut,      // closed by its opener when the time was over
    Closed,        // closed sooner: Esc
    AlreadyOpen,   // an about box was open already: nothing shown
};
// Shows the about box centred on the screen, lets the program go on for `waitMs`
// (other windows keep working) and closes it.
AboutEnd showAbout(int waitMs = kAboutShowMs);
// The about box itself, not shown (showAbout; tests).
QWidget* makeAboutBox(const AboutInfo& info, const SupportSettings& settings);

// The news strip: opened on the first call, the same window afterwards; it cannot be
// closed while the program runs.
QWidget* openNewsStrip();
QWidget* newsStrip();    // the running strip, nullptr before it is opened
// The support toolbar, likewise.
QWidget* openSupportBar();
QWidget* supportBar();

// The maker's page and the tax diary: each opens a new window held by `owebform`,
// closing the window held there before.
QWidget* openMakerPage();
QWidget* openTaxDiary();

// A web page of the news strip has finished loading: when it failed, the strip shows a
// plain line in its place instead of the browser's error page.
void pageLoaded(QWidget* page, bool ok);

// Makes the content of a web window for the address a setting holds.
using WebContentFactory = std::function<QWidget*(const std::string& address, QWidget* parent)>;
void setWebContentFactory(WebContentFactory factory);   // empty: the embedded browser

}  // namespace tav::shell
