#include "platform/ui/tablemodel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/fixtures.h"

using namespace tav;
using tav::dbf::Date;
using tav::dbf::DbfError;
using tav::dbf::Table;
using tav::dbf::Value;
using tav::ui::TableModel;

namespace {

// Deductees in record order: Sharma, Müller (cp1252 0xFC), a deleted row, Patel.
class ModelTable : public ::testing::Test {
protected:
    void SetUp() override {
        path = tmp.path() + "/ot_mast.dbf";
        Table::create(path, {{"ocode", 'C', 6}, {"oname", 'C', 20}, {"amount", 'N', 12, 2},
                             {"tdate", 'D', 8}, {"lower", 'L', 1}, {"nos", 'I', 4},
                             {"pan", 'C', 10, 0, true}});
        Table t = Table::open(path);
        t.append({{"ocode", "S01"}, {"oname", "Sharma  "}, {"amount", Decimal::parseOrZero("1500.5")},
                  {"tdate", Date(2025, 4, 7)}, {"lower", true}, {"nos", 3}, {"pan", "AAAPS1234K"}});
        t.append({{"ocode", "M02"}, {"oname", "M\xFCller \x80"}, {"amount", Decimal::parseOrZero("-20")},
                  {"lower", false}, {"nos", -1}, {"pan", Value::Null{}}});
        const uint32_t gone = t.append({{"ocode", "D03"}, {"oname", "Deleted"}, {"amount", 999}});
        t.remove(gone);
        t.append({{"ocode", "P04"}, {"oname", "Patel"}, {"amount", 100}, {"tdate", Date(2026, 3, 31)}});
        t.createTag({"oname", "UPPER(oname)", ""});
    }

    static QStringList row(const TableModel& m, int r) {
        QStringList out;
        for (int c = 0; c < m.columnCount(); ++c) out << m.data(m.index(r, c)).toString();
        return out;
    }

    test::TempDir tmp;
    std::string path;
    const std::vector<TableModel::Column> columns = {
        {"oname", "Name"}, {"AMOUNT", "Amount"}, {"tdate", "Date"}, {"lower", "Lower"},
        {"nos", "Nos"}, {"pan", "PAN"}};
};

}  // namespace

TEST_F(ModelTable, ShowsVisibleRowsAsText) {
    TableModel m(path, columns);
    EXPECT_EQ(m.rowCount(), 0);   // nothing until refreshed
    m.refresh();
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 6);
    EXPECT_EQ(row(m, 0), QStringList({"Sharma", "1500.50", "07/04/2025", ".T.", "3", "AAAPS1234K"}));
    EXPECT_EQ(row(m, 1), QStringList({QString::fromUtf8("M\u00FCller \u20AC"), "-20.00", "", ".F.", "-1", ""}));
    EXPECT_EQ(row(m, 2), QStringList({"Patel", "100.00", "31/03/2026", ".F.", "0", ""}));
    EXPECT_EQ(m.recnoAt(0), 1u);
    EXPECT_EQ(m.recnoAt(2), 4u);   // the deleted row 3 is not shown
    EXPECT_EQ(m.recnoAt(3), 0u);
    EXPECT_EQ(m.recnoAt(-1), 0u);

    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), "PAN");
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), right);   // N
    EXPECT_EQ(m.data(m.index(0, 4), Qt::TextAlignmentRole).toInt(), right);   // I
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::TextAlignmentRole).isValid());    // text
    EXPECT_FALSE(m.data(m.index(3, 0)).isValid());
}

TEST_F(ModelTable, OrdersByATagAndFilters) {
    TableModel ordered(path, {{"ocode", "Code"}}, "oname");
    ordered.refresh();
    ASSERT_EQ(ordered.rowCount(), 3);
    EXPECT_EQ(row(ordered, 0), QStringList{"M02"});
    EXPECT_EQ(row(ordered, 1), QStringList{"P04"});
    EXPECT_EQ(row(ordered, 2), QStringList{"S01"});
    EXPECT_EQ(ordered.recnoAt(0), 2u);

    TableModel filtered(path, {{"ocode", "Code"}}, "oname",
                        [](const dbf::RecordView& r) { return r.number("amount") >= Decimal(100); });
    filtered.refresh();
    ASSERT_EQ(filtered.rowCount(), 2);
    EXPECT_EQ(filtered.recnoAt(0), 4u);
    EXPECT_EQ(filtered.recnoAt(1), 1u);
}

TEST_F(ModelTable, RefreshShowsChangesAndKeepsRowsOnFailure) {
    TableModel m(path, {{"ocode", "Code"}}, "oname");
    m.refresh();
    {
        Table t = Table::open(path);
        t.append({{"ocode", "A05"}, {"oname", "Agarwal"}});
        t.remove(1);
    }
    m.refresh();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(row(m, 0), QStringList{"A05"});
    EXPECT_EQ(m.recnoAt(0), 5u);

    TableModel bad(path, {{"ocode", "Code"}, {"nosuch", "?"}});
    EXPECT_THROW(bad.refresh(), DbfError);
    EXPECT_EQ(bad.rowCount(), 0);

    TableModel badTag(path, {{"ocode", "Code"}}, "nosuch");
    EXPECT_THROW(badTag.refresh(), DbfError);

    // A failed refresh leaves what was shown.
    std::filesystem::rename(path, tmp.path() + "/elsewhere.dbf");
    Table::invalidate(path);
    EXPECT_THROW(m.refresh(), DbfError);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(row(m, 0), QStringList{"A05"});
}
