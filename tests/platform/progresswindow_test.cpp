// The window of long work: what is done, how far, and that only the work's end closes it.
#include "platform/ui/progresswindow.h"

#include <gtest/gtest.h>

#include "fixtures/qtapp.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

TEST(ProgressWindow, ShowsWhatAndHowFarAndClosesOnlyAtTheEnd) {
    tav::ui::ProgressWindow w(QStringLiteral("Bringing the company up to date"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Bringing the company up to date");

    struct Step {
        const char* what;
        int done, total;
        const char* howFar;
        int value, maximum;
    } steps[] = {
        {"The section tables", 0, 9, "0 of 9", 0, 9},
        {"The deductee codes \xE2\x80\x94 Gr\xC3\xBCn", 1, 9, "1 of 9", 1, 9},
        {"Employee E0042", 250, 1000, "250 of 1000", 250, 1000},
        {"Counting", 3, 0, "", 0, 0},   // an unknown total: a busy bar and no count
        {"Done", 9, 9, "9 of 9", 9, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        w.step(QString::fromUtf8(s.what), s.done, s.total);
        EXPECT_EQ(w.what(), QString::fromUtf8(s.what));
        EXPECT_EQ(w.howFar(), s.howFar);
        EXPECT_EQ(w.maximum(), s.maximum);
        if (s.total > 0) {
            EXPECT_EQ(w.value(), s.value);
        }
    }

    // the user cannot close it while the work goes on
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    w.finish();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
