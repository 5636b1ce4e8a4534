/*
 * Gives the company tests a throwaway application folder and a set of field values that the Save
 * checks accept. SetUp points the globals, paths, key directory and clock at test values before it
 * prepares the folder, and TearDown undoes that process-wide state. Tests usually take the valid
 * company, spoil one field and watch the checks, or save it and read the result back with the file
 * and tag helpers.
 */
#pragma once
// A prepared application folder in a temporary place, with the globals pointing at
// it, for the company form, company save and menu procedure tests.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "company/companyform.h"
#include "fixtures/fixtures.h"
#include "fixtures/writegroups.h"
#include "platform/clock/clock.h"
#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/secrets/secrets.h"
#include "shell/appfolder.h"
#include "shell/globals.h"
#include "shell/openers.h"

namespace tav::test {

// A deductor whose every box passes the Save button's checks.
inline company::CompanyFields validCompany(const std::string& code = "ABC12") {
    // The code is a parameter so that one test can save several companies. The rest fits together:
    // category 9 requires a PAN, and the Yes to GST goes with a full GSTN of 15 characters.
    company::CompanyFields f;
    f.code = code;
    f.name = "ACME TOOLS LIMITED";
    f.address = {"12 Park Street", "Connaught Place", "", ""};
    f.city = "New Delhi";
    f.pin = "110001";
    f.stdCode = "011";
    f.telephone = "23456789";
    f.email = "accounts@acme.in";
    f.tan = "DELA12345B";
    f.tanCircle = "Ward 1(1)";
    f.pan = "AAACA1234B";
    f.category = 9;
    f.gst = company::kGstYes;
    f.gstn = "07AAACA1234B1Z5";
    f.userid = "ACMEUSER";
    f.person = "Ravi Kumar";
    f.fatherName = "Mohan Kumar";
    f.designation = "Director";
    f.personAddress = {"12 Park Street", "Connaught Place", "", ""};
    f.personPin = "110001";
    f.mobile = "9812345678";
    f.personPan = "ABCPK1234E";
    return f;
}

// A file that can't be opened reads as an empty string.
inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below `dir` whose bytes contain `needle`.
inline std::set<std::string> filesContaining(const std::string& dir, const std::string& needle) {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && readAll(e.path().string()).find(needle) != std::string::npos)
            out.insert(std::filesystem::relative(e.path(), dir).string());
    return out;
}

// The cast matters for bytes above 0x7F: where char is signed they are negative, which tolower
// doesn't accept.
inline std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// The names of a table's tags, in lower case.
inline std::set<std::string> tagNamesOf(const std::string& path) {
    std::set<std::string> out;
    for (const auto& t : dbf::Table::open(path).tags()) out.insert(lower(t.name));
    return out;
}

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::resetGlobals();
        shell::clearOpeners();
        root = data.path() + "/";
        shell::globals().xwdir = root;
        shell::globals().xyear = "2026-27";
        paths::setAppDir(data.path());
        secrets::setKeyDirForTests(keys.path());
        clock::setFixedDate(dbf::Date(2026, 4, 1));
        shell::prepareAppFolder();
        // The two codes are registered before their company folders exist, so writes made while a
        // company is created are covered too.
        for (const char* code : {"ABC12", "OLD01"}) requireWriteGroupsBelow(companyDir(code));
    }
    void TearDown() override {
        // The working directory is put back before the temporary folders are removed, as some
        // systems refuse to delete the current one. The error_code form keeps a failure from
        // throwing.
        std::error_code ec;
        std::filesystem::current_path(startDir, ec);
        clock::setFixed(std::nullopt);
        secrets::setKeyDirForTests({});
        paths::setAppDir({});
        dbf::setVariableResolver({});
        shell::clearOpeners();
        shell::resetGlobals();
    }

    std::string companyDir(const std::string& code = "ABC12") const { return root + code + "/"; }

    TempDir data;
    TempDir keys;
    std::string root;
    // Read when the fixture is constructed, before SetUp or a test can change directory.
    std::filesystem::path startDir = std::filesystem::current_path();
};

}  // namespace tav::test
