// Lines that cannot be stored as they stand refuse the whole import file, each named
// with its line and what is wrong with it: deductee masters whose rate or name does
// not fit, and a value that opens a double quote it never closes (which would
// otherwise swallow the rest of its line).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/qtapp.h"
#include "ledger/nxl.h"
#include "ledger/pnbsal.h"
#include "ledger/salary_fixture.h"

namespace {

using namespace tav;

// A namespace-scope constant makes the registration run before main, ahead of the tests.
// Googletest takes ownership of the environment, so nothing here deletes it.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new tav::test::QtEnvironment);

class ImportBadLines : public test::SalaryFixture {
protected:
    void SetUp() override {
        SalaryFixture::SetUp();
        std::filesystem::create_directories(root + "sample");
    }
    // Binary mode keeps "\r\n" as two bytes; text mode on Windows would expand the "\n" once more.
    // Bytes above 0x7F go out unchanged, so the file holds Windows-1252 text.
    void writeFile(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream f(root + "sample/" + name, std::ios::binary);
        for (const std::string& l : lines) f << l << "\r\n";
    }
    uint32_t rowsOf(const std::string& path) { return dbf::Table::open(path).liveCount(); }
};

TEST_F(ImportBadLines, DeducteeMastersThatDoNotFitRefuseTheFileNamingEachLine) {
    // One character over the limit of 50; substr(1) below cuts it to exactly 50, the longest name
    // that fits.
    const std::string longName(51, 'N');
    writeFile("salshe.CDX", {
                                "SNO^TYPE^CODE^PAN^NAME^DATE^AMOUNT^RATE^TAX^",
                                "1^MAST^D001^AAACB1234C^Fa\xE7" "ade Trading^194C^2",   // sound
                                "2^MAST^D002^ABCPJ1234K^Hundred^194A^100",
                                "3^MAST^D003^ABCPJ1234K^Thousand^194A^1000",
                                "4^MAST^D004^ABCPJ1234K^Negative^194A^-500",
                                "5^MAST^D005^ABCPJ1234K^" + longName + "^194A^10",
                                "6^MAST^D006^ABCPJ1234K^" + longName.substr(1) + "^194A^99.9999",   // at the limits
                                "7^194A^D001^AAACB1234C^Fa\xE7" "ade Trading^15/06/2026^60000^10^6000",
                            });
    const uint32_t mastersBefore = rowsOf(companyDir() + "ot_mast");
    const ledger::OtherStage st = ledger::stageOtherImport(1);
    ASSERT_TRUE(st.stop);
    EXPECT_NE(st.stop->find("cannot be imported"), std::string::npos) << *st.stop;
    std::vector<std::string> lines;
    for (const auto& r : st.refused) lines.push_back(r.text());
    // Comparing the whole list also proves which lines are absent: 2 and 7 are accepted. A rate of
    // 100 lies between 0 and 100 but exceeds 99.9999, while 1000 and -500 fall outside the range,
    // hence the two wordings.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Line 3: the rate \"100\" of deductee master \"D002\" is larger than the master's rate can "
                         "hold (99.9999 at most)",
                         "Line 4: the rate \"1000\" of deductee master \"D003\" is not between 0 and 100",
                         "Line 5: the rate \"-500\" of deductee master \"D004\" is not between 0 and 100",
                         "Line 6: the name of deductee master \"D005\" has 51 characters, more than the 50 a name "
                         "can have",
                     }));
    EXPECT_EQ(rowsOf(companyDir() + "ot_mast"), mastersBefore);
    EXPECT_EQ(rowsOf(companyDir() + "194A"), 0u);
    EXPECT_TRUE(std::filesystem::exists(root + "sample/salshe.CDX"));
}

TEST_F(ImportBadLines, AnUnclosedQuoteRefusesTheFileAtItsLineAndValue) {
    struct Case {
        const char* what;
        std::function<void()> stage;
        const char* file;
        const char* says;
    } cases[] = {
        {"salary import",
         [] { (void)ledger::stageSalaryImport(); }, "EXEMPTED.CDX", "line 2: value 5 (field E) opens a double quote that is not closed"},
        {"other payments import",
         [] { (void)ledger::stageOtherImport(1); }, "salshe.CDX", "line 2: value 5 (field E) opens a double quote that is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.file, {"SNO^TYPE^CODE^PAN^NAME", "1^MAST^E0009^AAAPA1234A^\"^M^01/01/1990^^01/04/2025",
                           "2^MAST^E0010^AAAPA1234B^Jos\xE9 M\xFCller^M^01/01/1990^^01/04/2025"});
        const uint32_t employees = rowsOf(zarel() + "assessee");
        // Only a DbfError counts as the refusal. A normal return reaches ADD_FAILURE, and another
        // exception type escapes to googletest, which fails the test.
        try {
            c.stage();
            ADD_FAILURE() << "the file was taken";
        } catch (const dbf::DbfError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
        EXPECT_EQ(rowsOf(zarel() + "assessee"), employees);
    }
}

}  // namespace
