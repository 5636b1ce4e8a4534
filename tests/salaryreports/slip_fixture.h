#pragma once
// A company of AY 2026-27 for the salary slips and statements: the certificates'
// company with its employees' month rows, and the bytes of every table below the
// application folder, to show that a run changes none.
#include "certificates/cert_fixture.h"

#include <filesystem>
#include <map>
#include <string>

namespace tav::test {

class SlipCompany : public CertificateFixture {
protected:
    // Every table file (and its memo and index files) below the application folder.
    std::map<std::string, std::string> tableBytes() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::string ext = e.path().extension().string();
            for (char& ch : ext) ch = char(std::tolower((unsigned char)ch));
            if (ext == ".dbf" || ext == ".cdx" || ext == ".fpt") out[e.path().string()] = readFile(e.path().string());
        }
        return out;
    }
    // An employee's own salary row of the year and the given month rows of `msalary`.
    void paid(const std::string& code, dbf::Assignments own, std::initializer_list<dbf::Assignments> months) {
        own.push_back({"eno", 1});
        folderRow(code, "salary", own);
        for (const dbf::Assignments& m : months) folderRow(code, "msalary", m);
    }
    std::string zarelFile(const std::string& name) const { return zarel() + name; }
};

}  // namespace tav::test
