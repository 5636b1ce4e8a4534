// No write fails silently: a table whose pending writes failed where no caller could
// hear of it (closed outside a group) is told by the action's wrapper, a later change
// of its folder is refused while that fault is untold, and in the tests a write to a
// company's table outside a group fails the test that makes it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "platform/dbf/table.h"
#include "platform/dbf/writegroup.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/windows.h"

using namespace tav;
using dbf::Table;
namespace fs = std::filesystem;

namespace {

struct Folders {
    test::TempDir tmp;
    std::string company = tmp.path() + "/C01", other = tmp.path() + "/C02";
    Folders() {
        for (const std::string& f : {company, other}) {
            fs::create_directories(f);
            for (const char* t : {"/assessee.dbf", "/othersou.dbf"}) {
                Table::create(f + t, {{"code", 'C', 5}, {"amount", 'N', 12, 0}});
                dbf::testing::arranged(Table::open(f + t)).append({{"code", "E1"}, {"amount", 100}});
            }
        }
        dbf::testing::forgetIdleTables();
    }
    // a change of assessee whose write fails when its handle closes outside a group
    void unheardFault(const std::string& folder) {
        dbf::testing::failWritesTo("assessee.dbf", EIO);
        {
            dbf::testing::Arranging arranging;
            Table t = Table::open(folder + "/assessee.dbf");
            t.replace(1, "amount", 999);
        }
        dbf::testing::failWritesTo("", 0);
    }
    static Decimal amount(const std::string& path) {
        dbf::testing::forgetIdleTables();
        return Table::open(path).record(1).number("amount");
    }
};

}  // namespace

TEST(UnheardWriteFaults, ALaterChangeOfTheSameFolderIsRefusedAndTheFaultTold) {
    Folders f;
    f.unheardFault(f.company);
    // another company's change is not its business
    {
        dbf::WriteGroup g(f.other);
        Table::open(f.other + "/othersou.dbf").replace(1, "amount", 300);
        EXPECT_NO_THROW(g.commit());
    }
    EXPECT_EQ(Folders::amount(f.other + "/othersou.dbf"), Decimal(300));
    try {
        dbf::WriteGroup g(f.company);
        Table::open(f.company + "/othersou.dbf").replace(1, "amount", 200);
        g.commit();
        ADD_FAILURE() << "the change was stored on a fault nobody heard of";
    } catch (const dbf::DbfError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Cannot write " + fs::path(f.company).string()), std::string::npos) << text;
        EXPECT_NE(text.find("assessee.dbf: Input/output error"), std::string::npos) << text;
        EXPECT_NE(text.find("nothing of this change was stored"), std::string::npos) << text;
    }
    EXPECT_EQ(Folders::amount(f.company + "/othersou.dbf"), Decimal(100));
    EXPECT_EQ(Folders::amount(f.company + "/assessee.dbf"), Decimal(100));   // read again from the disk
    EXPECT_TRUE(dbf::takeUnreportedWriteFaults().empty());   // told once
    // once told, the folder's changes are stored again
    {
        dbf::WriteGroup g(f.company);
        Table::open(f.company + "/othersou.dbf").replace(1, "amount", 200);
        EXPECT_NO_THROW(g.commit());
    }
    EXPECT_EQ(Folders::amount(f.company + "/othersou.dbf"), Decimal(200));
}

TEST(UnheardWriteFaults, TheActionsWrapperTellsThemWithTheTable) {
    Folders f;
    ui::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ui::guarded([&] { f.unheardFault(f.company); }));
    ASSERT_EQ(boxes.texts().size(), 1);
    const std::string shown = boxes.texts().front().toStdString();
    EXPECT_NE(shown.find("Some changes could not be stored:\n=> Cannot write"), std::string::npos) << shown;
    EXPECT_NE(shown.find("assessee.dbf: Input/output error"), std::string::npos) << shown;
    EXPECT_TRUE(dbf::takeUnreportedWriteFaults().empty());
    // an action without faults says nothing
    EXPECT_TRUE(ui::guarded([] {}));
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST(UngroupedWriteCheck, AWriteOutsideAGroupToACompanysTableFailsTheTest) {
    Folders f;
    test::requireWriteGroupsBelow(f.company);
    const std::string scratch = f.company + "/tempass.dbf", output = f.company + "/report.dbf";
    Table::createScratch(scratch, {{"code", 'C', 5}});
    Table::create(output, {{"code", 'C', 5}});
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        Table::open(f.company + "/assessee.dbf").replace(1, "amount", 4);   // the test's own code: its arrangement
        test::AsAction action;   // from here on, the test's writes stand for an action's
        Table::open(f.company + "/assessee.dbf").replace(1, "amount", 5);   // an action's stray write
        {
            dbf::WriteGroup g(f.company);   // within a group
            Table::open(f.company + "/othersou.dbf").replace(1, "amount", 6);
            g.commit();
        }
        Table::open(scratch).append({{"code", "E1"}});   // a scratch table
        {
            Table o = Table::open(output);   // a report's output table
            o.markOutput();
            o.append({{"code", "E1"}});
        }
        dbf::testing::arranged(Table::open(f.company + "/assessee.dbf")).replace(1, "amount", 7);   // marked as arrangement
        Table::open(f.other + "/assessee.dbf").replace(1, "amount", 8);   // a folder no test named
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("a write to " + f.company + "/assessee.dbf outside a write group"), std::string::npos)
        << message;
}
