// The generated company's salary side holds together: the company's monthly totals,
// the four places of every link, the PANs and codes; the batched links equal those
// made one by one through the link function; the engine runs on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "company_gen.h"
#include "fixtures/fixtures.h"
#include "ledger/sadjust.h"
#include "taxengine/recompute.h"

namespace tav {
namespace {

using benchgen::Company;
using benchgen::kCode;
using dbf::Table;

// Strips blanks only, the padding of dbf text fields. A text of nothing but blanks has to return
// early, because substr from npos would throw.
std::string trim(std::string_view s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// The application folder and the shell's globals belong to the process, not to the fixture.
// TearDown puts them back before dir_ is destroyed, so they do not outlive the temporary folder
// they may point into.
class SalaryGenTest : public ::testing::Test {
protected:
    void TearDown() override {
        paths::setAppDir("");
        shell::resetGlobals();
    }
    // Each name gives a folder of its own, which lets one test hold two generated companies side
    // by side.
    std::string app(const char* name) { return dir_.path() + "/" + name; }
    // The parameter hides the method of the same name, hence the explicit this.
    std::string table(const char* app, const std::string& t) { return this->app(app) + "/" + kCode + "/" + t; }
    std::string zarel(const char* app, const std::string& t) { return table(app, "zarel/" + t); }

    test::TempDir dir_;
};

// Every field of every row, as stored.
std::vector<std::string> rawRows(const std::string& path) {
    // Deleted rows are read too and marked with an asterisk. Raw field text keeps the padding, and
    // the separator keeps apart rows whose characters are the same but divided differently between
    // fields.
    const Table t = Table::open(path);
    std::vector<std::string> out;
    for (uint32_t r : t.rows(true)) {
        const dbf::RecordView v = t.record(r);
        std::string row = t.isDeleted(r) ? "*" : " ";
        for (int f = 0; f < t.fieldCount(); ++f) row += std::string(v.raw(f)) + "|";
        out.push_back(row);
    }
    return out;
}

// Compares every place a salary link is recorded: empmast, dep_adj, sdep_adj and the 192 totals.
// The ledger functions used further down take the year but no company, so the company passed here
// has to be the one currently active in the process.
void expectConsistent(const std::string& company, const std::string& year) {
    SCOPED_TRACE(year);
    using Key = std::pair<std::string, int>;
    // Keyed by employee code and month number, 1 to 12. Missing keys start at zero, so several
    // links of one month simply add up.
    std::map<Key, Decimal> empAdj, empDed, links, slinks;
    std::array<Decimal, 12> ded{}, adj{};
    {
        const Table e = Table::open(company + "/zarel/empmast");
        for (uint32_t r : e.rows()) {
            const dbf::RecordView v = e.record(r);
            if (trim(v.text("year")) != year) continue;
            for (int m = 1; m <= 12; ++m) {
                const std::string k = std::to_string(m);
                // Assigned and not added, because an employee has one empmast row per year. The
                // company's monthly sums below do add up over the employees.
                empDed[{trim(v.text("code")), m}] = v.number("t_ded" + k);
                empAdj[{trim(v.text("code")), m}] = v.number("adj" + k);
                ded[size_t(m - 1)] += v.number("t_ded" + k);
                adj[size_t(m - 1)] += v.number("adj" + k);
                EXPECT_EQ(v.number("t_ded" + k), v.number("tax" + k) + v.number("cess" + k));
                // Tax linked to challans may fall short of the month's deduction but may not
                // exceed it.
                EXPECT_LE(v.number("adj" + k), v.number("t_ded" + k));
            }
        }
    }
    std::map<std::string, Decimal> onChallan;
    {
        const Table d = Table::open(company + "/dep_adj");
        for (uint32_t r : d.rows()) {
            const dbf::RecordView v = d.record(r);
            // dep_adj is also filtered by section, since only its 192 rows are salary links. In
            // those, cert_no holds the employee code and pdno the month as text; a blank pdno
            // would make std::stoi throw and so fail the test.
            if (trim(v.text("year")) != year || trim(v.text("section")) != "192") continue;
            links[{trim(v.text("cert_no")), std::stoi(trim(v.text("pdno")))}] += v.number("adj_amt");
            onChallan[trim(v.text("ddno"))] += v.number("adj_amt");
        }
        const Table s = Table::open(company + "/sdep_adj");
        for (uint32_t r : s.rows()) {
            const dbf::RecordView v = s.record(r);
            if (trim(v.text("year")) == year)
                slinks[{trim(v.text("ecode")), int(v.number("month").toInt())}] += v.number("adj_amt");
        }
    }
    // Without this check two empty maps would pass the comparison that follows.
    EXPECT_FALSE(links.empty());
    EXPECT_EQ(links, slinks);
    // Walks every month of every employee, so a month without any link must have a zero in
    // empmast.
    for (const auto& [key, amount] : empAdj) {
        const auto l = links.find(key);
        EXPECT_EQ(l == links.end() ? Decimal(0) : l->second, amount) << key.first << " month " << key.second;
    }
    {
        const Table s = Table::open(company + "/192");
        int rows = 0;
        for (uint32_t r : s.rows()) {
            const dbf::RecordView v = s.record(r);
            if (trim(v.text("year")) != year) continue;
            ++rows;
            for (int m = 1; m <= 12; ++m) {
                EXPECT_EQ(v.number("t_ded" + std::to_string(m)), ded[size_t(m - 1)]) << "month " << m;
                EXPECT_EQ(v.number("adj" + std::to_string(m)), adj[size_t(m - 1)]) << "month " << m;
            }
        }
        // With no row for the year the comparisons above would never run, and with two the totals
        // would be held twice.
        EXPECT_EQ(rows, 1);
    }
    // The ledger's own three readings of a month must agree with the sums made here straight from
    // the tables.
    for (int m = 1; m <= 12; ++m) {
        const ledger::SalaryMonthTotals t = ledger::salaryMonthTotals(year, m);
        EXPECT_EQ(t.links, adj[size_t(m - 1)]);
        EXPECT_EQ(t.section, adj[size_t(m - 1)]);
        EXPECT_EQ(t.employees, adj[size_t(m - 1)]);
    }
    // no challan linked beyond what it holds; one of them short of its month's tax
    Decimal held, linked, pending;
    for (const ledger::SalaryChallanLine& c : ledger::salaryLinkedLines(year)) {
        EXPECT_LE(c.linked, c.amount) << c.dno;
        held += c.amount;
        linked += c.linked;
    }
    // empAdj was filled for the same keys as empDed, so the lookup adds no entries.
    for (const auto& [key, amount] : empDed) pending += amount - empAdj[key];
    // Every challan is used up while some tax is still pending, so the shortfall lies in the size
    // of a challan and not in money left unlinked.
    EXPECT_EQ(held, linked);
    EXPECT_GT(pending, Decimal(0));
    // an employee's month split over two challans
    std::map<Key, std::set<std::string>> challansOf;
    {
        // The set keeps each challan number once, so two links to the same challan do not count as
        // a split.
        const Table d = Table::open(company + "/dep_adj");
        for (uint32_t r : d.rows()) {
            const dbf::RecordView v = d.record(r);
            if (trim(v.text("year")) == year && trim(v.text("section")) == "192")
                challansOf[{trim(v.text("cert_no")), std::stoi(trim(v.text("pdno")))}].insert(trim(v.text("ddno")));
        }
    }
    EXPECT_TRUE(std::any_of(challansOf.begin(), challansOf.end(), [](const auto& c) { return c.second.size() == 2; }));
}

// The positional values are employees, payments, pending and salaries, as the named ones for the
// second company show. Both companies come from the same figures and differ only in how their
// links are made.
TEST_F(SalaryGenTest, SmallCompanyHoldsTogetherAndEqualsLinkingOneByOne) {
    Company batched(app("batched"), {20, 0, 0, true});
    batched.generate();
    EXPECT_EQ(batched.salaries().employees, 20);
    for (const char* year : {benchgen::kPrevYear, benchgen::kYear}) expectConsistent(app("batched") + "/" + kCode, year);

    {
        const std::regex pan("[A-Z]{5}[0-9]{4}[A-Z]");
        const Table a = Table::open(zarel("batched", "assessee"));
        std::set<std::pair<std::string, std::string>> codes;
        std::set<std::string> sexes;
        std::set<int64_t> regimes;
        bool accented = false, noPan = false;
        for (uint32_t r : a.rows()) {
            const dbf::RecordView v = a.record(r);
            const std::string p = trim(v.text("panno")), name = v.text("name");
            // The placeholder for a missing PAN is accepted in place of a well-formed one, and at
            // least one employee has to carry it.
            noPan |= p == benchgen::kNoPan;
            EXPECT_TRUE(p == benchgen::kNoPan || std::regex_match(p, pan)) << p;
            // insert reports false for a pair already present, so a code may recur in the other
            // year but not within one. Twenty employees over two years make the 40 pairs expected
            // below.
            EXPECT_TRUE(codes.insert({trim(v.text("year")), trim(v.text("code"))}).second) << v.text("code");
            // The cast is needed because char may be signed, and then no character would ever
            // compare as 0x80 or more.
            accented |= std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; });
            sexes.insert(v.text("sex"));
            regimes.insert(v.number("taxon").toInt());
        }
        EXPECT_EQ(codes.size(), 40u);
        EXPECT_TRUE(accented);
        EXPECT_TRUE(noPan);
        // Both values of sex and both regimes have to occur, so that engine runs on this company
        // meet each of them.
        EXPECT_EQ(sexes.size(), 2u);
        EXPECT_EQ(regimes.size(), 2u);
    }

    Company each(app("each"), {.employees = 20, .payments = 0, .pending = 0, .salaries = true, .linkEach = true});
    each.generate();
    // The comparison covers row order, padding and deleted rows, so batched linking must leave the
    // same records in the same places as the link function does.
    for (const char* t : {"dep_adj", "sdep_adj", "192", "dp_trans"})
        EXPECT_EQ(rawRows(table("batched", t)), rawRows(table("each", t))) << t;
    EXPECT_EQ(rawRows(zarel("batched", "empmast")), rawRows(zarel("each", "empmast")));
}

TEST_F(SalaryGenTest, TaxEngineRunsOnTheCompany) {
    Company c(app("engine"), {20, 0, 0, true});
    c.generate();
    std::vector<std::string> messages;
    // The batch returns its problems as messages instead of throwing, so an undisturbed call is
    // not enough; each message is reported as a failure.
    ASSERT_NO_THROW(messages = taxengine::recomputeAll(app("engine"), kCode, benchgen::kYear, 9));
    for (const std::string& m : messages) ADD_FAILURE() << m;
    // One employee again through the single entry, on figures the batch has already stored. xcat
    // is set to the 9 that the batch was given.
    taxengine::Run run = taxengine::runFor(app("engine"), kCode, benchgen::kYear, benchgen::employeeCode(1));
    run.xcat = 9;
    ASSERT_NO_THROW(taxengine::recompute(run));
    // the own salary row of a working employee carries the year's taxable salary
    const Table s = Table::open(app("engine") + "/" + kCode + "/zarel/form2d/" + benchgen::employeeCode(2) + "/salary");
    // Stays zero when no own row of the year exists, so the check below fails for a missing row as
    // well as for an empty one.
    Decimal taxable;
    for (uint32_t r : s.rows())
        if (trim(s.record(r).text("year")) == benchgen::kYear && trim(s.record(r).text("name")).empty())
            taxable = s.record(r).number("n_taxable");
    EXPECT_GT(taxable, Decimal(0));
    // The engine rewrites rows in empmast and 192, which also hold the link totals, so the links
    // are checked once more after it has run.
    expectConsistent(app("engine") + "/" + kCode, benchgen::kYear);
}

// Sums of the figures the engine stores, over the rows of the year of a table of the
// company (or of every employee folder), as text.
std::string sumsOf(const std::string& company, const std::string& table, std::initializer_list<const char*> fields) {
    // 192 and the tables under zarel/ exist once per company; any other name is looked up in each
    // employee folder. Folder order does not matter for sums.
    std::vector<std::string> paths;
    if (table != "192" && table.rfind("zarel/", 0) != 0) {   // a table of every employee folder
        for (const auto& e : std::filesystem::directory_iterator(company + "/zarel/form2d"))
            paths.push_back(e.path().string() + "/" + table);
    } else {
        paths.push_back(company + "/" + table);
    }
    std::vector<Decimal> sums(fields.size());
    for (const std::string& p : paths) {
        const Table t = Table::open(p);
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (trim(v.text("year")) != benchgen::kYear) continue;
            // Steps through sums alongside fields and starts again at zero for each row.
            size_t i = 0;
            for (const char* f : fields) sums[i++] += v.number(f);
        }
    }
    std::string out;
    for (const Decimal& d : sums) out += (out.empty() ? "" : " ") + d.toString(2);
    return out;
}

// Every byte of every row the engine writes, folded into one number.
uint64_t digestOf(const std::string& company) {
    std::vector<std::string> paths = {company + "/zarel/assessee", company + "/zarel/empmast", company + "/192"};
    std::vector<std::string> folders;
    for (const auto& e : std::filesystem::directory_iterator(company + "/zarel/form2d"))
        folders.push_back(e.path().string());
    // The order in which a directory is listed is unspecified, while the digest depends on order,
    // so the folders are sorted first.
    std::sort(folders.begin(), folders.end());
    for (const std::string& f : folders)
        for (const char* t : {"msalary", "salary", "ded_us80", "rebate", "setoff", "housepro"})
            paths.push_back(f + "/" + t);
    // Each byte is mixed in by xor and multiplication in the manner of FNV-1a. Unsigned overflow
    // wraps by definition, and reading bytes as unsigned char keeps those above 0x7F from being
    // sign-extended, so the number is the same on every platform.
    uint64_t h = 1469598103934665603ULL;
    for (const std::string& p : paths)
        for (const std::string& row : rawRows(p))
            for (unsigned char c : row) h = (h ^ c) * 1099511628211ULL;
    return h;
}

// A varied company through the batch, then one employee once more as a month save
// runs the engine: the stored figures as the engine has always left them.
TEST_F(SalaryGenTest, TheEngineStoresTheFiguresItAlwaysStored) {
    Company c(app("same"), {20, 0, 0, true});
    c.generate();
    const std::string company = app("same") + "/" + kCode;
    ASSERT_NO_THROW(taxengine::recomputeAll(app("same"), kCode, benchgen::kYear, 9));
    // The single run repeats an employee the batch has already done, so the figures below hold
    // only if running again changes nothing in them.
    taxengine::Run run = taxengine::runFor(app("same"), kCode, benchgen::kYear, benchgen::employeeCode(3));
    run.xcat = 9;
    ASSERT_NO_THROW(taxengine::recompute(run));
    // Several sums check one another: f1 equals t_salary and returns as f1_bal in setoff, lg2
    // equals tds11 of the own rows, and tot_rebate equals the qlfy_amt of the rebate items because
    // no 80CCC amount takes a share.
    EXPECT_EQ(sumsOf(company, "zarel/assessee",
                     {"t_salary", "st_ded", "tot_rebate", "t_ded_us80", "tot_in_tax", "tot10", "lg2", "f1"}),
              "21136647.00 1050000.00 2231310.00 2583565.00 3244159.00 3283400.00 24875673.00 21136647.00");
    // The a_tobd columns spread the year's tax evenly: 3283400 of tot10 over twelve months is
    // about 273617, each employee's share being rounded on its own.
    EXPECT_EQ(sumsOf(company, "zarel/empmast", {"t_tobd1", "t_tobd12", "a_tobd1", "a_tobd12"}),
              "260156.00 1344980.00 273617.00 273617.00");
    EXPECT_EQ(sumsOf(company, "192", {"t_ded1", "t_ded6", "t_ded12"}), "190247.00 190247.00 193596.00");
    // allow_exm equals a74, so house rent is the only exemption in these own rows. It is worked
    // out on the year's figures, which is why the month rows below show an allow_exm of zero.
    EXPECT_EQ(sumsOf(company, "salary", {"n_taxable", "allow_exm", "tds11", "a74"}),
              "21936647.00 3482909.00 24875673.00 3482909.00");
    EXPECT_EQ(sumsOf(company, "msalary", {"n_taxable", "allow_exm", "a20"}), "2529636693.00 0.00 334400.00");
    EXPECT_EQ(sumsOf(company, "rebate", {"amt_inv", "qlfy_amt"}), "3422636.00 2231310.00");
    EXPECT_EQ(sumsOf(company, "ded_us80", {"a80ccc", "a80hhe"}), "0.00 0.00");
    EXPECT_EQ(sumsOf(company, "setoff", {"f1_bal", "f2_adj"}), "21136647.00 0.00");
    // taken with 192 carrying its stamp column and ded_us80 its category lists
    EXPECT_EQ(digestOf(company), 5363182591852935808u);
}

}  // namespace
}  // namespace tav
