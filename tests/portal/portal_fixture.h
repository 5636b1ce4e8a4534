#pragma once
// A company of AY 2026-27 with its TRACES sign-in, login.exe and main.exe in the
// application folder (empty files: the recording launcher starts nothing), and small
// writers of ledger and master rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "company/company_fixture.h"
#include "platform/launch/launch.h"
#include "platform/secrets/secrets.h"
#include "schema/schema.h"
#include "shell/globals.h"

namespace tav::test {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below `dir` whose bytes contain `needle`.
inline std::set<std::string> filesContaining(const std::string& dir, const std::string& needle) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && fileText(e.path().string()).find(needle) != std::string::npos)
            out.insert(std::filesystem::relative(e.path(), dir).string());
    return out;
}

// The clear CPC password of the fixture: blanks and shell characters included.
inline const std::string kCpcPassword = "pa ss\"w&rd|>";
inline const std::string kItPassword = "it;pass$1";

class PortalFixture : public CompanyFixture {
protected:
    void SetUp() override {
        CompanyFixture::SetUp();
        makeCompany("ABC12", "M\xFCller & S\xF8n Traders", "2026-27", true, "DELA12345B");
        for (const char* t : {"assessee", "empmast"})
            schema::createTable(schema::table(t, schema::Folder::Zarel), zarel() + t, false);
        writeText(root + "login.exe", "");
        writeText(root + "main.exe", "");
        shell::Globals& g = shell::globals();
        g.xuserid = "ACMEUSER  ";
        g.xpassword = secrets::protect(kCpcPassword);
        g.xitpassword = secrets::protect(kItPassword);
        g.xtanno = "DELA12345B";
        launch::setLauncher(&launcher);
    }
    void TearDown() override {
        launch::setLauncher(nullptr);
        CompanyFixture::TearDown();
    }

    // The application folder as the portal programs get it: no trailing separator.
    std::string app() const { return root.substr(0, root.size() - 1); }

    void add(const std::string& table, const dbf::Assignments& row) {
        dbf::Table t = dbf::Table::open(companyDir() + table);
        dbf::Assignments full = row;
        if (t.hasField("ccode")) full.emplace_back("ccode", dbf::Value("ABC12"));
        t.append(full);
    }
    void addZarel(const std::string& table, const dbf::Assignments& row) {
        dbf::Table t = dbf::Table::open(zarel() + table);
        t.append(row);
    }
    void emptyTable(const std::string& table) {
        dbf::Table t = dbf::Table::open(companyDir() + table, dbf::OpenMode::Exclusive);
        t.zap();
    }
    void setCompanyField(const std::string& year, const std::string& field, const std::string& value) {
        dbf::Table t = dbf::Table::open(root + "company");
        for (uint32_t r : t.rows())
            if (t.record(r).text("ccode") == "ABC12" && t.record(r).text("year") == year) t.replace(r, field, value);
    }
    std::string companyField(const std::string& year, const std::string& field) {
        dbf::Table t = dbf::Table::open(root + "company");
        for (uint32_t r : t.rows())
            if (t.record(r).text("ccode") == "ABC12" && t.record(r).text("year") == year) return t.record(r).text(field);
        return "(no row)";
    }

    launch::RecordingLauncher launcher;
};

}  // namespace tav::test
