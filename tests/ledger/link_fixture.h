#pragma once
// A company whose deductions are linked across sections, months and years: the
// section challans C1 (April), C2 (June, deposited in July) and C3 (July) of 194C,
// A1 of 194A, the single challan K1 paying 194C, 194A and 194J, and last year's
// challan C1 with its own 194C deduction of the same number P1. Payee names are
// accented (Windows-1252).
#include <map>

#include "ledger/challan_fixture.h"
#include "ledger/consadjust.h"
#include "ledger/unadjust.h"

namespace tav::test {

// A deduction's link fields as stored.
struct LinkFields {
    std::string ddno;
    int64_t adj = 0;
    dbf::Date dpDate;
    std::string challan, bankName, bankAdd1, bankAdd2, bankCode;
    int64_t chq = 0;
    bool operator==(const LinkFields&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LinkFields& f) {
    return os << "{" << f.ddno << " " << f.adj << " " << f.dpDate.dmy() << " " << f.challan << " " << f.bankName
              << " " << f.bankCode << " " << f.chq << "}";
}

class LinkFixture : public ChallanFixture {
protected:
    static constexpr const char* kYear = "2026-27";
    // Windows-1252: "René Çelik", "Zoë Ñúñez", "Åsa Ødegård"
    static constexpr const char* kRene = "Ren\xE9 \xC7" "elik";
    static constexpr const char* kZoe = "Zo\xEB \xD1\xFA\xF1" "ez";
    static constexpr const char* kAsa = "\xC5sa \xD8" "deg\xE5rd";

    void SetUp() override {
        ChallanFixture::SetUp();
        for (const char* name : {"194J", "194"})
            schema::buildTags(*schema::find(name, schema::Folder::Company), companyDir() + name);
        // cheque numbers are never entered; an older challan may still carry one
        addChallan("194C", challan("C1", 1, 600));
        setCheque("C1", 4711);
        ledger::Challan c2 = challan("C2", 3, 300);
        c2.dpDate = dbf::Date(2025, 7, 2);
        addChallan("194C", c2);
        ledger::Challan c3 = challan("C3", 4, 400);
        c3.dpDate = dbf::Date(2025, 8, 5);
        c3.serial = "54321";
        addChallan("194C", c3);
        addChallan("194A", challan("A1", 1, 500));
        ledger::Challan k1 = challan("K1", 2, 1000);
        k1.bankName = "Punjab National";
        addChallan("CONS", k1);
        ledger::Challan old = challan("C1", 12, 700);
        old.dpDate = dbf::Date(2025, 4, 5);
        ASSERT_TRUE(ledger::addChallan("2025-26", "194C", old).ok());

        deduction("194C", "P1", dbf::Date(2025, 4, 10), 100, kZoe);
        deduction("194C", "P2", dbf::Date(2025, 4, 11), 200, kRene);
        deduction("194C", "P3", dbf::Date(2025, 6, 12), 300, kAsa);
        deduction("194C", "P4", dbf::Date(2025, 7, 13), 400, kRene);
        deduction("194C", "P5", dbf::Date(2025, 5, 14), 150, kZoe);
        deduction("194C", "P6", dbf::Date(2025, 4, 15), 50, kAsa);   // never linked
        deduction("194C", "P1", dbf::Date(2025, 3, 1), 700, kAsa, "2025-26");
        deduction("194A", "Q1", dbf::Date(2025, 4, 16), 500, kRene);
        deduction("194A", "Q2", dbf::Date(2025, 5, 17), 250, kZoe);
        deduction("194J", "J1", dbf::Date(2025, 6, 18), 350, kAsa);

        for (auto [section, ch, ded] : {std::tuple{"194C", "C1", "P1"}, {"194C", "C1", "P2"}, {"194C", "C2", "P3"},
                                        {"194C", "C3", "P4"}, {"194A", "A1", "Q1"}})
            ASSERT_TRUE(ledger::linkDeduction(kYear, section, ch, ded).ok()) << ded;
        for (auto [section, ded] : {std::pair{"194C", "P5"}, {"194A", "Q2"}, {"194J", "J1"}})
            ASSERT_TRUE(ledger::linkConsolidated(kYear, section, "K1", ded).ok()) << ded;
        ASSERT_TRUE(ledger::linkDeduction("2025-26", "194C", "C1", "P1").ok());
        ASSERT_EQ(linkRows(), 9);
    }

    void deduction(const std::string& section, const std::string& dno, dbf::Date date, int64_t tds,
                   const std::string& name, const std::string& year = kYear) {
        dbf::Table t = dbf::Table::open(companyDir() + section);
        t.append({{"year", year}, {"dno", dno}, {"oname", name}, {"date", date}, {"tax", tds}, {"total_tds", tds}});
    }
    void setCheque(const std::string& dno, int cheque) {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        for (uint32_t r : t.rows())
            if (company::kit::trim(t.record(r).text("dno")) == dno) t.replace(r, "cheque", cheque);
    }

    LinkFields fields(const std::string& section, const std::string& dno, const std::string& year = kYear) {
        dbf::Table t = dbf::Table::open(companyDir() + section);
        for (uint32_t r : t.rows()) {
            const dbf::RecordView v = t.record(r);
            if (company::kit::trim(v.text("dno")) != dno || company::kit::trim(v.text("year")) != year) continue;
            auto tx = [&](const char* f) { return company::kit::trim(v.text(f)); };
            return {tx("ddno"),      v.number("adj_amt").toInt(), v.date("dp_date"), tx("challan"),
                    tx("bank_name"), tx("bank_add1"),             tx("bank_add2"),   tx("bankcode"),
                    v.number("chq").toInt()};
        }
        LinkFields none;
        none.ddno = "missing";
        return none;
    }
    // What a cancellation leaves: the link gone, the serial as told, bank and cheque kept.
    static LinkFields cancelled(LinkFields f, bool serialBlank) {
        f.ddno.clear();
        f.adj = 0;
        f.dpDate = dbf::Date();
        if (serialBlank) f.challan.clear();
        return f;
    }

    // Every deduction's adj_amt equals what its links hold, its ddno names the
    // challan of those links, and every link reaches a deduction that names it.
    void expectLinksAgree() {
        struct Key {
            std::string year, section, pdno;
            auto operator<=>(const Key&) const = default;
        };
        std::map<Key, std::pair<int64_t, std::string>> links;
        dbf::Table adj = dbf::Table::open(companyDir() + "dep_adj");
        for (uint32_t r : adj.rows()) {
            const dbf::RecordView v = adj.record(r);
            auto& l = links[{company::kit::trim(v.text("year")), company::kit::trim(v.text("section")),
                             company::kit::trim(v.text("pdno"))}];
            l.first += v.number("adj_amt").toInt();
            l.second = company::kit::trim(v.text("ddno"));
        }
        size_t reached = 0;
        for (const char* section : {"194C", "194A", "194J"}) {
            dbf::Table t = dbf::Table::open(companyDir() + section);
            for (uint32_t r : t.rows()) {
                const dbf::RecordView v = t.record(r);
                const Key k{company::kit::trim(v.text("year")), section, company::kit::trim(v.text("dno"))};
                const auto it = links.find(k);
                const int64_t linked = it == links.end() ? 0 : it->second.first;
                EXPECT_EQ(v.number("adj_amt").toInt(), linked) << section << " " << k.pdno << " " << k.year;
                EXPECT_EQ(company::kit::trim(v.text("ddno")), it == links.end() ? "" : it->second.second)
                    << section << " " << k.pdno;
                if (it != links.end()) ++reached;
            }
        }
        EXPECT_EQ(reached, links.size());
    }
};

}  // namespace tav::test
