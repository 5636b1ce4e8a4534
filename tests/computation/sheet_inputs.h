/*
 * Each function fills a fresh SheetInput by hand and returns it by value, so a test may alter its
 * copy freely. Nothing is calculated here: totals, tax and cess are literals that must agree with
 * the detail rows beside them. Changing one amount therefore means working the later figures out
 * again, through to the tax left after the monthly deductions.
 */
#pragma once
// Two employees' stored figures as the engine and the entry forms leave them: an
// old-regime employee of AY 2020-21 with a house property and 80C items, and a
// new-regime employee of AY 2026-27 with other sources, advance tax and tax deducted
// every month.
#include "computation/comptext.h"

namespace tav::test {

using computation::Figures;
using computation::SheetInput;
using dbf::Date;

inline Decimal rupees(int64_t n) { return Decimal(n); }

// 75 characters, the width of `cname`
inline const char* const kCompany75 = "\xD6STERREICH & S\xD6HNE TEXTILES PRIVATE LIMITED OF COIMBATORE TAMIL NADU INDIA.";

inline SheetInput oldRegime2020() {
    SheetInput in;
    in.cname = kCompany75;
    in.year = "2020-21";
    // Income is 910000 - 200000 - 174995 = 535005. Tax is 12500 up to 500000 plus 20% of 35005,
    // 7001, giving 19501; cess at 4% is 780, so tot8 is 20281.
    in.assessee = Figures{{"code", "E0001"}, {"fname", "JOS\xC9"}, {"mname", ""}, {"name", "FERN\xC1NDEZ"},
                          {"fathername", "ANTONIO FERN\xC1NDEZ"}, {"status", 1}, {"ret_add", "R"},
                          {"add1", "12 MG Road"}, {"add2", "Indiranagar"}, {"add3", "Bengaluru"}, {"pinno", 560038},
                          {"panno", "ABCPF1234K"}, {"dob", Date(1962, 5, 10)}, {"taxon", 1},
                          {"t_salary", 910000}, {"lga1", 50000}, {"n_in_house", -200000},
                          {"tot_rebate", 150000}, {"t_ded_us80", 174995},
                          {"tax_nr_rt", 19501}, {"tot_in_tax", 19501}, {"tax_a_88_b", 19501}, {"bf2", 780},
                          {"tot8", 20281}, {"tot17", 20281}};
    in.empmast = Figures{{"date_join", Date(2015, 7, 1)}};
    // The second row nets to 720000 + 240000 - 100000 - 2500 = 857500. With the earlier employer's
    // 102500 that makes 960000, and less lga1 of 50000 it is the t_salary of 910000.
    in.salary = {Figures{{"name", "EARLIER EMPLOYER LTD"}, {"n_taxable", 102500}},
                 Figures{{"name", ""}, {"salary", 720000}, {"allow_amt", 240000}, {"a42", 240000}, {"a74", 100000},
                         {"allow_exm", 100000}, {"emp_tax", 2500}, {"n_taxable", 857500}}};
    in.housepro = {Figures{{"p_desc1", "Flat 4B, Lake View Apartments"}, {"p_desc2", "Whitefield"},
                           {"self_occ", true}, {"p_interest", 200000}, {"total", -200000}}};
    // These add up to 176400, above the 150000 ceiling, so tot_rebate holds 150000 and not the
    // sum.
    in.rebate = {Figures{{"nature", "Provident Fund"}, {"amt_inv", 86400}},
                 Figures{{"nature", "Life Insurance Premium"}, {"amt_inv", 50000}},
                 Figures{{"nature", "Public Provident Fund"}, {"amt_inv", 40000}}};
    // Together with the capped 150000 this gives t_ded_us80, 174995.
    in.ded80 = Figures{{"a80d", 24995}};
    // Eleven months of 1690 and a last one of 1691 make 20281, exactly tot17, so no balance is
    // left either way.
    std::array<Decimal, 12> months{};
    for (int m = 0; m < 11; ++m) months[size_t(m)] = rupees(1690);
    months[11] = rupees(1691);
    in.ownTds = {months};
    return in;
}

inline SheetInput newRegime2026() {
    SheetInput in;
    in.cname = "NORTHWIND LOGISTICS LLP";
    in.year = "2026-27";
    // Both regimes' tax is kept. 1750000 + 57000 = 1807000 gives tax_nr_rt 354600 on the old
    // slabs; lg4 is 25000 lower, 1782000, and gives sg1 156400 on the new ones. The lower is
    // carried on: with cess 6256 it is 162656, and less 30000 advance tax tot17 is 132656.
    in.assessee = Figures{{"code", "E0002"}, {"fname", "ZO\xCB"}, {"name", "D'SOUZA"}, {"status", 1},
                          {"ret_add", "O"}, {"o_add1", "Tower B, Cyber City"}, {"o_add2", ""},
                          {"o_add3", "Gurugram"}, {"o_pinno", 122002}, {"panno", "AAAPZ1234C"},
                          {"dob", Date(1990, 8, 15)}, {"taxon", 2}, {"t_salary", 1750000}, {"lga1", 50000},
                          {"p_in_other", 57000}, {"lg4", 1782000}, {"sg1", 156400}, {"tax_nr_rt", 354600},
                          {"tot_in_tax", 156400}, {"tax_a_88_b", 156400}, {"bf2", 6256}, {"tot8", 162656},
                          {"tot_ad_tax", 30000}, {"adv_amt1", 15000}, {"adv_dat1", Date(2025, 6, 15)},
                          {"adv_amt2", 15000}, {"adv_dat2", Date(2025, 9, 15)}, {"tot17", 132656}};
    in.empmast = Figures{{"date_join", Date(2021, 4, 1)}};
    in.salary = {Figures{{"name", ""}, {"salary", 1800000}, {"n_taxable", 1800000}}};
    in.othersou = Figures{{"dividend", 12000}, {"interest", 45000}, {"total", 57000}};
    in.dividend = {Figures{{"company", "INFOSYS LTD"}, {"type", 1}, {"amount", 12000}}};
    // The rows add up to 48000, but othersou has 45000: the 3000 of type 4 is not counted. Rows of
    // type 10 are not adjacent, so code that groups by type cannot rely on their order.
    in.interest = {Figures{{"particular", "STATE BANK FD 1"}, {"type", 10}, {"amount", 15000}},
                   Figures{{"particular", "TAX FREE BONDS"}, {"type", 4}, {"amount", 3000}},
                   Figures{{"particular", "HDFC BANK FD"}, {"type", 10}, {"amount", 10000}},
                   Figures{{"particular", "POST OFFICE RD"}, {"type", 8}, {"amount", 12000}},
                   Figures{{"particular", "ICICI BANK FD"}, {"type", 10}, {"amount", 8000}}};
    // Twelve times 11000 is 132000, which leaves 656 of tot17 still to pay.
    std::array<Decimal, 12> months{};
    for (auto& m : months) m = rupees(11000);
    in.ownTds = {months};
    return in;
}

}  // namespace tav::test
