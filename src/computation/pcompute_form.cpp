/*
 * Gives the Computation window and the openers "pcompute" and "comput". The window offers three
 * outputs, of which the first two run the opener "comput" and the third runs "ecomput". "comput"
 * takes its choices from the shell globals and the picked codes when it is called, not from the
 * window object.
 */
#include "computation/pcompute_form.h"

#include <QMainWindow>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

#include "computation/comptext.h"
#include "platform/report/textprint.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/text.h"
#include "platform/ui/windows.h"
#include "shell/globals.h"
#include "shell/mainmenu.h"
#include "shell/openers.h"

namespace tav::computation {

ComputationWindow::ComputationWindow(certificates::Context context, certificates::PickList list)
    : PickWindow(std::move(context), std::move(list), QStringLiteral("Report Window")) {
    setObjectName(QStringLiteral("pcompute"));
    build(nullptr,
          {{QStringLiteral("NotePad"), QStringLiteral("View"), false, "comput"},
           {QStringLiteral("Printer"), QStringLiteral("Print"), true, "comput"},
           {QStringLiteral("Excel"), QStringLiteral("Create"), false, "ecomput"}},
          2, ChoiceStyle::Options);
}

void registerTextComputationOpeners() {
    shell::registerOpener("pcompute", [] {
        // Only one window exists at a time. The QPointer turns null by itself when the window is
        // destroyed, so the next call builds a fresh one; while it lives, the call just brings it
        // to the front with the context and list it was built with.
        static QPointer<ComputationWindow> window;
        if (!window) {
            const certificates::Context c = certificates::currentContext();
            const std::string fault = certificates::refusedCompany(c);
            if (!fault.empty()) {
                ui::messagebox(ui::fromCp1252(fault), ui::style::Stop);
                return;
            }
            ComputationWindow* w = nullptr;
            // The window is built inside guarded, since reading the pick list may throw. On
            // failure `window` stays null and the next call tries again.
            if (!ui::guarded([&] { w = new ComputationWindow(c, certificates::PickList::ofYear(c)); })) return;
            window = w;
            ui::centreInWorkArea(window);
        }
        ui::bringToFront(window);
    }, {"comput"});

    shell::registerOpener("comput", [] {
        const shell::Globals& g = shell::globals();
        const certificates::Context c = certificates::currentContext();
        // Stays null unless xprints is set; comput is handed that null pointer when nothing is to
        // be printed.
        std::unique_ptr<report::TextPrinter> printer;
        if (g.xprints) printer = std::make_unique<report::QtTextPrinter>(shell::mainWindow());
        // made when the first employee is done, after the printer's dialog (a progress
        // window shown earlier would stand over that dialog and take its keyboard)
        std::unique_ptr<QProgressDialog> progress;
        ui::guarded([&] {
            comput(c, certificates::farr(), g.xcat, printer.get(), ui::boxes(), [&](int done, int total) {
                if (!progress) {
                    // The range is fixed by the total of the first call; later calls only move the
                    // value.
                    progress = std::make_unique<QProgressDialog>(QStringLiteral("Computation"), QString(), 0, total,
                                                                 shell::mainWindow());
                    progress->setWindowTitle(ui::productName());
                    progress->setWindowModality(Qt::ApplicationModal);
                    progress->setCancelButton(nullptr);
                    progress->setMinimumDuration(700);
                }
                progress->setValue(done);
            });
        });
    });
}

}  // namespace tav::computation
