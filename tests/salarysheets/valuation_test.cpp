// The valuations of the month detail sheets, case by case, each year-dependent
// limit across its change years and refused for a year outside its table.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "salarysheets/valuation.h"

using namespace tav;
using namespace tav::salarysheets;

namespace {

// Tables of cases run through the valuation functions, which take plain values and return amounts,
// with no window or record involved. Whole rupees are written as integers and fractions as text
// parsed by this helper, which needs text that is a valid number, as it dereferences the result
// unchecked. Two outcomes are kept apart: an empty optional means that no rule applies to the
// choice, while an assessment year outside the tables throws. Months count from April as 1, so a
// rate can change inside one assessment year.
Decimal d(const char* s) { return *Decimal::parse(s); }

TEST(AllowanceRules, ChildrenHostelAndCounterInsurgency) {
    struct Case {
        int position;
        int received;
        std::optional<int> children, hostel;
    } cases[] = {
        {1, 1000, 1000, 1000},   // no child: all taxable
        {2, 80, 0, 0},           // one child: up to 100 / 300 off
        {2, 1000, 900, 700},
        {3, 1000, 800, 400},     // more than one: 200 / 600 off
        {0, 1000, std::nullopt, std::nullopt},   // nothing chosen: no rule runs
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure message: position 2 with 80 received
        // reads 200080.
        SCOPED_TRACE(c.position * 100000 + c.received);
        const auto ce = childrenEducationTaxable(c.received, c.position);
        const auto h = hostelTaxable(c.received, c.position);
        ASSERT_EQ(ce.has_value(), c.children.has_value());
        if (ce) { EXPECT_EQ(*ce, Decimal(*c.children)); }
        if (h) { EXPECT_EQ(*h, Decimal(*c.hostel)); }
    }
    // 5000 leaves 1100, so 3900 comes off; 3000 lies below that and gives 0 instead of a negative
    // amount.
    EXPECT_EQ(counterInsurgencyTaxable(5000), Decimal(1100));
    EXPECT_EQ(counterInsurgencyTaxable(3000), Decimal(0));
}

TEST(AllowanceRules, AcademicWashingForeign) {
    // spent above received: all of it exempt, nothing taxable
    EXPECT_EQ(academic(1000, 1500).exempt, Decimal(1000));
    EXPECT_EQ(academic(1000, 1500).taxable, Decimal(0));
    // The exempt part is the smaller of received and spent, here 400, and the other 600 is
    // taxable.
    EXPECT_EQ(academic(1000, 400).taxable, Decimal(600));
    // washing: a typed exempt held within 0 and received
    EXPECT_EQ(washingExempt(500, 700), Decimal(500));
    EXPECT_EQ(washingExempt(500, -5), Decimal(0));
    EXPECT_EQ(washingExempt(500, 200), Decimal(200));
    // The flag is all or nothing: the same 4000 is wholly exempt with it and wholly taxable
    // without it.
    EXPECT_EQ(foreignTaxable(4000, true), Decimal(0));
    EXPECT_EQ(foreignTaxable(4000, false), Decimal(4000));
    EXPECT_EQ(lessUpTo(2000, 2600), Decimal(0));   // field area: exempt above received
}

TEST(AllowanceRules, TransportByYearAndDisability) {
    struct Case {
        const char* year;
        bool disabled;
        int received, taxable;
    } cases[] = {
        {"2026-27", true, 5000, 1800}, {"2026-27", false, 5000, 5000}, {"2019-20", true, 2000, 0},
        {"2018-19", false, 5000, 3400}, {"2018-19", true, 5000, 1800}, {"2017-18", true, 5000, 3400},
        {"2016-17", false, 1000, 0},    {"2015-16", false, 5000, 4200}, {"2010-11", true, 5000, 4200},
    };
    // The amount taken off is received less taxable. For a disabled employee it is 800 in 2010-11,
    // 1600 in 2017-18 and 3200 from 2018-19; for others it is 800 in 2015-16, 1600 in 2018-19 and
    // nothing in 2026-27.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + (c.disabled ? " disabled" : ""));
        EXPECT_EQ(transportTaxable(c.year, c.disabled, c.received), Decimal(c.taxable));
    }
    try {
        transportTaxable("2027-28", false, 5000);
        // Reached only when the call returns; without it a year that was wrongly valued would pass
        // unnoticed.
        FAIL() << "a year without rules was valued";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No tax rules for assessment year 2027-28");
    }
}

TEST(AllowanceRules, HouseRentLeastOfThree) {
    struct Case {
        const char* received;
        const char* rent;
        const char* base;
        bool metro;
        const char* exempt;
    } cases[] = {
        {"12000", "15000", "20000", true, "10000"},   // metro share 10000 is least
        {"12000", "15000", "20000", false, "8000"},   // non-metro share 8000
        {"12000", "1500", "20000", true, "0"},        // rent below a tenth of salary
        {"12000", "15000", "0", true, "0"},           // no salary heads
        {"0", "15000", "20000", true, "0"},
        {"500", "300", "905", false, "209.5"},        // unrounded excess
        {"3000", "50000", "100000", false, "3000"},   // the allowance itself is least
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.received) + "/" + c.rent + "/" + c.base);
        // Exempt is the least of the allowance, the rent above a tenth of the base, and half the
        // base in a metro or 40 % elsewhere, never below 0. For 500/300/905 these are 500, 300 -
        // 90.5 = 209.5 and 362, so 209.5 is exempt.
        const Split s = houseRent(d(c.received), d(c.rent), d(c.base), c.metro);
        EXPECT_EQ(s.exempt, d(c.exempt));
        EXPECT_EQ(s.taxable, d(c.received) - d(c.exempt));
    }
}

TEST(AllowanceRules, SheetTotals) {
    std::map<std::string, Decimal> row;
    // A field that was not set reads as zero. The map is captured by reference, so amounts entered
    // further down are seen by the later calls.
    auto reader = [&](std::string_view f) {
        auto it = row.find(std::string(f));
        return it == row.end() ? Decimal() : it->second;
    };
    EXPECT_EQ(allowanceTotals(reader).received, Decimal(0));
    EXPECT_EQ(allowanceTotals(reader).exempt, Decimal(0));
    // field area 2000 received, exempt typed 2600: taxable 0, exempt part 2000
    row["a30"] = 2000;
    row["a71"] = 2600;
    row["a31"] = 0;
    // house rent 12000 with exempt 10000, academic exempt 700 of 1000
    row["a42"] = 12000;
    row["a74"] = 10000;
    row["a44"] = 2000;
    row["a1"] = 1000;
    row["a3"] = 700;
    row["a5"] = 300;
    // fields without a box
    row["a9"] = 50;
    row["a35"] = 40;
    row["a36"] = 10;
    row["a46"] = 5;
    const AllowanceTotals t = allowanceTotals(reader);
    EXPECT_EQ(t.received, Decimal(2000 + 12000 + 1000 + 50 + 40));
    EXPECT_EQ(t.exempt, Decimal(2000 + 10000 + 700 + 30 + 5));
    // The taxable total adds up the taxable fields, 0 + 2000 + 300, and is not received less
    // exempt: that would be 15090 - 12735 = 2355. The gap of 55 comes from the fields without a
    // box, 50 + 10 - 5.
    EXPECT_EQ(t.taxable, Decimal(2300));
    EXPECT_EQ(t.taxable, totalTaxable(reader));
}

TEST(PerquisiteRules, EmployerLessEmployeeStockAndCar) {
    EXPECT_EQ(employerLessEmployee(12000, 3000), Decimal(9000));
    EXPECT_EQ(employerLessEmployee(3000, 12000), Decimal(0));
    // Number of shares times the gain on each: 100 x (250 - 200) = 5000. A price paid above the
    // value gives 0, not a loss.
    EXPECT_EQ(stockOptionTaxable(100, 250, 200), Decimal(5000));
    EXPECT_EQ(stockOptionTaxable(100, 250, 300), Decimal(0));
    EXPECT_EQ(stockOptionTaxable(10, d("250.50"), d("200.25")), d("502.5"));

    struct Case {
        const char* year;
        int kind, carClass;
        std::optional<int> amount;
    } cases[] = {{"2026-27", 2, 1, 1800}, {"2026-27", 2, 4, 3300}, {"2010-11", 3, 1, 600},
                 {"2025-26", 3, 2, 1500}, {"2025-26", 3, 3, 900},  {"2025-26", 3, 4, 1800},
                 {"2019-20", 4, 3, 2400}, {"2019-20", 4, 2, 2700}, {"2025-26", 1, 1, std::nullopt},
                 {"2025-26", 5, 2, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " " + std::to_string(c.kind * 10 + c.carClass));
        const auto a = carFixedAmount(c.year, c.kind, c.carClass);
        // Kinds 1 and 5 have no fixed amount and return an empty optional, although the year is
        // known. Presence is asserted first, so that an amount is read only where one exists.
        ASSERT_EQ(a.has_value(), c.amount.has_value());
        if (a) { EXPECT_EQ(*a, Decimal(*c.amount)); }
    }
    // a year the table lacks is refused, not given another year's amounts
    for (const char* year : {"2027-28", "2009-10"}) {
        SCOPED_TRACE(year);
        // Kind 2 with class 1 has an amount in 2026-27, so the year is the only thing here that
        // can be refused. The two years lie just after and just before the supported range.
        EXPECT_THROW(carFixedAmount(year, 2, 1), std::runtime_error);
    }
    // Compared letter for letter. Classes 1 and 4 differ in both engine size and chauffeur, and
    // kind 1 is described without either, which is why it is asked with class 0.
    EXPECT_EQ(carDescription(2, 4),
              "Car Owned By Employer Cubic Capacity More Then 1.6 litres with Chauffeur (Exp met by employer)");
    EXPECT_EQ(carDescription(4, 1), "Car Owned By Employee Cubic Capacity Less Then 1.6 litres without Chauffeur");
    EXPECT_EQ(carDescription(1, 0), "Car Owned By Employer Used For Personal Purpose");
    EXPECT_EQ(carTaxable(5000, 1000), Decimal(4000));
}

TEST(PerquisiteRules, AccommodationByCategoryKindBandAndMonth) {
    struct Case {
        const char* year;
        int month;   // 1 = April
        int xcat;
        Lodging kind;
        int band;
        int base, rent, employee, hire;
        const char* value;
    } cases[] = {
        {"2025-26", 1, 9, Lodging::Owned, 2, 40001, 0, 1000, 250, "2250"},    // 7.5 % rounded to 3000
        {"2024-25", 5, 9, Lodging::Owned, 3, 40001, 0, 1000, 250, "5250"},    // August 2023: 15 % to 6000
        {"2024-25", 6, 9, Lodging::Owned, 3, 40001, 0, 1000, 250, "3250"},    // September 2023: 10 % to 4000
        {"2024-25", 12, 9, Lodging::Owned, 1, 40000, 0, 0, 0, "2000"},        // March 2024: 5 %
        {"2024-25", 1, 9, Lodging::Owned, 1, 40000, 0, 0, 0, "3000"},         // April 2023: 7.5 %
        {"2026-27", 3, 9, Lodging::Owned, 1, 40000, 0, 0, 0, "2000"},
        {"2023-24", 12, 9, Lodging::Owned, 1, 40000, 0, 0, 0, "3000"},
        {"2024-25", 6, 9, Lodging::Rented, 1, 50000, 6000, 0, 0, "5000"},     // 10 % below the rent
        {"2024-25", 5, 9, Lodging::Rented, 1, 50000, 6000, 0, 0, "6000"},     // the rent below 15 %
        {"2026-27", 1, 9, Lodging::Hotel, 1, 50000, 15000, 0, 0, "12000"},    // 24 % every year
        {"2012-13", 1, 9, Lodging::Hotel, 1, 50000, 15000, 0, 0, "12000"},
        {"2025-26", 4, 9, Lodging::Rented, 1, 905, 500, 0, 0, "90.5"},        // unrounded until stored
        {"2026-27", 2, 9, Lodging::Owned, 2, 10000, 0, 5000, 0, "0"},         // never below 0
        {"2026-27", 2, 2, Lodging::Owned, 3, 90000, 0, 800, 0, "0"},          // government: licence fee 0
    };
    // For lodging other than the government's, the value is a percentage of the salary base,
    // capped by the rent when rented or in a hotel, plus furniture hire, less what the employee
    // pays, and at least 0. First row: 7.5 % of 40001 is 3000.075, rounded to 3000, then + 250 -
    // 1000 = 2250. Assessment year 2024-25 needs the month as well, because its rates change
    // between months 5 and 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " month " + std::to_string(c.month) + " " +
                     std::to_string(int(c.kind)) + "/" + std::to_string(c.band));
        // A new input for each case, so no field carries over; the licence fee and own furniture
        // keep their defaults, which the government row relies on.
        AccommodationInput in;
        in.xcat = c.xcat;
        in.kind = c.kind;
        in.band = c.band;
        in.salaryBase = c.base;
        in.rentPaid = c.rent;
        in.paidByEmployee = c.employee;
        in.furnitureHire = c.hire;
        EXPECT_EQ(accommodationValue(c.year, c.month, in), d(c.value));
    }
    // the employer's own furniture: a tenth of its cost a year, by the month
    AccommodationInput gov;
    gov.xcat = 2;
    gov.ownFurniture = true;
    gov.furnitureCost = 60000;
    gov.licenceFee = 1200;
    // 60000 x 10 % / 12 = 500 for the furniture, plus the licence fee of 1200.
    EXPECT_EQ(accommodationValue("2026-27", 1, gov), Decimal(1700));
    gov.paidByEmployee = 800;
    gov.licenceFee = 0;
    // 500 of furniture less 800 paid would be negative, so the value stops at 0.
    EXPECT_EQ(accommodationValue("2026-27", 1, gov), Decimal(0));

    EXPECT_EQ(populationBands("2025-26", 1)[0], "<15,00,000");
    EXPECT_EQ(populationBands("2026-27", 12)[2], ">40,00,000");
    // The band labels move in the same month as the rates: the middle limit is 25,00,000 in August
    // 2023 and 40,00,000 from September.
    EXPECT_EQ(populationBands("2024-25", 5)[1], "<25,00,000");
    EXPECT_EQ(populationBands("2024-25", 6)[1], "<40,00,000");
    EXPECT_THROW(accommodationValue("2027-28", 1, gov), std::runtime_error);
    EXPECT_THROW(populationBands("2009-10", 1), std::runtime_error);
}

TEST(PerquisiteRules, LoansAtTheCompanysRates) {
    LoanBalances b;
    b.housing.fill(100000);
    b.other.fill(50000);
    b.vehicle.fill(20000);
    // The rates are given in the order housing, other, vehicle. Over twelve months this makes 8500
    // + 4500 + 2000 = 15000, less the 3000 of interest paid.
    EXPECT_EQ(loanTaxable(b, d("8.50"), d("9.00"), d("10.00"), 3000), Decimal(12000));
    EXPECT_EQ(loanTaxable(b, d("8.50"), d("9.00"), d("10.00"), 20000), Decimal(0));   // interest paid above

    LoanBalances one;
    one.housing[4] = 21000;
    // A single month is charged a twelfth of the yearly rate: 21000 x 8.25 % / 12 = 144.375,
    // rounded to the rupee at the end.
    EXPECT_EQ(loanTaxable(one, d("8.25"), 0, 0, 0), Decimal(144));   // 144.375
    LoanBalances veh;
    veh.vehicle.fill(21000);
    EXPECT_EQ(loanTaxable(veh, 0, 0, 12, 0), Decimal(2520));

    // loans that together stay at most 20000 in every month are no perquisite
    struct Small {
        int housing, other, vehicle;
        int taxable;
    } small[] = {{20000, 0, 0, 0}, {10000, 6000, 4000, 0}, {10000, 6000, 4001, 2000}, {20001, 0, 0, 2000}};
    // Once the loans together pass 20000 the whole balance is charged, not just the excess: 20001
    // at 10 % is 2000.1, so 2000. Rounding happens once, on the year's total; rounding each
    // month's 166.675 to 167 would give 2004.
    for (const Small& c : small) {
        SCOPED_TRACE(c.housing + c.other + c.vehicle);
        LoanBalances l;
        l.housing.fill(c.housing);
        l.other.fill(c.other);
        l.vehicle.fill(c.vehicle);
        EXPECT_EQ(loanTaxable(l, 10, 10, 10, 0), Decimal(c.taxable));
    }
    LoanBalances wide;
    // The balance does not fit a 32-bit int, hence the int64_t.
    wide.other.fill(Decimal(int64_t(9999999999)));
    EXPECT_EQ(loanTaxable(wide, 0, d("12.00"), 0, 0), Decimal(int64_t(1200000000)));   // 1199999999.88
}

TEST(FullAndFinal, ServiceLength) {
    struct Case {
        dbf::Date joined, left;
        int days, rounded, completed;
    } cases[] = {
        {dbf::Date(2010, 1, 1), dbf::Date(2010, 1, 1).addDays(3650 + 182), 3832, 10, 10},
        {dbf::Date(2010, 1, 1), dbf::Date(2010, 1, 1).addDays(3650 + 183), 3833, 11, 10},
        {dbf::Date(2010, 1, 1), dbf::Date(2010, 1, 1).addDays(3285 + 364), 3649, 10, 10},   // 9.997 -> 10.00
        {dbf::Date(), dbf::Date(2025, 6, 30), 0, 0, 0},
        {dbf::Date(2025, 7, 1), dbf::Date(2025, 6, 30), 0, 0, 0},   // left before joining
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        // Half a year is 182.5 days, so 182 days over ten years round down and 183 round up. The
        // completed years are cut from the length taken to two decimals, which is why 3649 days
        // already count as ten. A blank joining date or leaving before joining gives zeros, not a
        // negative length.
        const ServiceLength s = serviceLength(c.joined, c.left);
        EXPECT_EQ(s.days, c.days);
        EXPECT_EQ(s.rounded, c.rounded);
        EXPECT_EQ(s.completed, c.completed);
    }
}

TEST(FullAndFinal, LeaveEncashmentAndItsLimitByYear) {
    struct Case {
        const char* year;
        int xcat, received, years, days, average;
        int calculated, exempt;
    } cases[] = {
        {"2024-25", 9, 40000, 12, 100, 3000, 26000, 26000},
        {"2023-24", 9, 800000, 20, 0, 50000, 1000000, 300000},    // the year's limit
        {"2024-25", 9, 800000, 20, 0, 50000, 1000000, 500000},    // ten months' salary
        {"2026-27", 9, 50000, 2, 90, 3000, -3000, 0},             // more leave taken than earned
        {"2023-24", 3, 800000, 20, 0, 50000, 1000000, 300000},    // a statutory body is no government
        // Central and State Government employees: all exempt, whatever the limits
        {"2023-24", 1, 800000, 20, 0, 50000, 1000000, 800000},
        {"2026-27", 2, 50000, 2, 90, 3000, -3000, 50000},
        {"2025-26", 2, 3000000, 30, 0, 90000, 2700000, 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // Calculated is the leave left, at 30 days a year, times a thirtieth of the average: (12 x
        // 30 - 100) x 3000 / 30 = 26000. Exempt is the least of that, the amount received, ten
        // times the average and the limit, but at least 0. For categories 1 and 2 all that was
        // received is exempt, while calculated is still reported as it comes out, even when
        // negative.
        const LeaveValue v =
            leaveEncashment(c.xcat, c.received, c.years, c.days, c.average, leaveEncashmentLimit(c.year));
        EXPECT_EQ(v.calculated, Decimal(c.calculated));
        EXPECT_EQ(v.exempt, Decimal(c.exempt));
        EXPECT_EQ(v.taxable, Decimal(c.received - c.exempt));
    }
    EXPECT_EQ(leaveEncashmentLimit("2010-11"), Decimal(300000));
    EXPECT_EQ(leaveEncashmentLimit("2025-26"), Decimal(2500000));
    // The refusal comes from looking up the limit; leaveEncashment itself is given no year.
    EXPECT_THROW(leaveEncashmentLimit("2027-28"), std::runtime_error);
}

TEST(FullAndFinal, GratuityByCategoryKindAndCeiling) {
    const dbf::Date joined(2010, 1, 1);
    // The two lengths lie on either side of the half-year: both have 10 completed years, but they
    // round to 10 and 11.
    const ServiceLength s182 = serviceLength(joined, joined.addDays(3650 + 182));
    const ServiceLength s183 = serviceLength(joined, joined.addDays(3650 + 183));
    struct Case {
        const char* year;
        int xcat, kind;
        const ServiceLength* service;
        int64_t received, salary, exempt;
    } cases[] = {
        {"2025-26", 9, 1, &s182, 20000, 2600, 15000},
        {"2025-26", 9, 2, &s182, 20000, 2600, 13000},
        {"2025-26", 9, 1, &s183, 20000, 2600, 16500},        // eleven years under the Act
        {"2025-26", 9, 2, &s183, 20000, 2600, 13000},
        {"2010-11", 9, 1, &s182, 9000000, 900000, 350000},   // the ceilings by year
        {"2018-19", 9, 1, &s182, 9000000, 900000, 1000000},
        {"2019-20", 9, 1, &s182, 9000000, 900000, 2000000},
        {"2026-27", 1, 1, &s182, 9000000, 900000, 9000000},  // government: all exempt
        {"2026-27", 3, 2, &s182, 9999999999, 0, 9999999999},
        {"2026-27", 9, 2, &s182, 10000, 2345, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " cat " + std::to_string(c.xcat) + " kind " + std::to_string(c.kind));
        // Kind 1 takes 15/26 of the salary for each rounded year, kind 2 half the salary for each
        // completed year: with s183 and 2600 that is 16500 against 13000. The result is capped by
        // the year's ceiling and the amount received. Category 3 is wholly exempt here, unlike in
        // leave encashment, even with a salary of 0.
        const Split g = gratuity(c.year, c.xcat, c.kind, Decimal(c.received), *c.service, Decimal(c.salary));
        EXPECT_EQ(g.exempt, Decimal(c.exempt));
        EXPECT_EQ(g.taxable, Decimal(c.received - c.exempt));
    }
    // rounded to the rupee: 10 x 15 x 1000 / 26 = 5769.23
    EXPECT_EQ(gratuity("2026-27", 9, 1, 99999, s182, 1000).exempt, Decimal(5769));
    EXPECT_THROW(gratuity("2027-28", 9, 1, 1000, s182, 100), std::runtime_error);
}

TEST(Service, LastMonthOfService) {
    using dbf::Date;
    // The year asked about ends in March 2026, so before and after fall one day outside it on
    // either side.
    const Date before(2025, 3, 31), within(2025, 9, 15), after(2026, 4, 1), none;
    struct Case {
        Date joined, left;
        int last;
    } cases[] = {
        {none, none, 12},          {before, none, 12},       {within, none, 12},   {after, none, 0},
        {none, before, 0},         {none, within, 6},        {none, after, 12},    {before, Date(2024, 5, 1), 0},
        {before, Date(2026, 1, 1), 10}, {before, after, 12}, {within, Date(2026, 3, 31), 12},
        {within, Date(2025, 5, 2), 2},   // leaving before joining: the month of leaving
        {within, after, 12},       {after, after, 0},        {after, Date(2025, 4, 30), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined.dtos() + "/" + c.left.dtos());
        // The result is a month from 1 for April to 12 for March, or 0 when no month of the year
        // was served. A leaving date inside the year decides alone, even against a later joining
        // date: 30 April 2025 gives 1. Otherwise joining after the year, or leaving before it,
        // gives 0, and a blank date sets no bound.
        EXPECT_EQ(lastMonthOfService(2026, c.joined, c.left), c.last);
    }
}

}  // namespace
