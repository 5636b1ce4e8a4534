#pragma once
// A company with the ledger the paper forms read, and the run of a paper form into
// its text file.
#include "statements/statement_fixture.h"

#include <QProcess>

#include <filesystem>

#include "registers/paper.h"

namespace tav::test {

class PaperFixture : public StatementFixture {
protected:
    struct Challan {
        std::string dno, section;
        int month = 4;
        dbf::Date date;
        int tds = 0, surcharge = 0, cess = 0, interest = 0, fee = 0, others = 0;
        std::string serial = "00123", bsr = "0510001";
    };
    void challanRow(const Challan& c) {
        dbf::Table t = dbf::Table::open(companyDir() + "dp_trans");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", c.section}, {"dno", c.dno}, {"month", c.month},
                  {"dp_date", c.date}, {"bankcode", c.bsr}, {"challan", c.serial}, {"tds", c.tds},
                  {"surcharge", c.surcharge}, {"cess", c.cess}, {"interest", c.interest}, {"fee", c.fee},
                  {"others", c.others},
                  {"amount", c.tds + c.surcharge + c.cess + c.interest + c.fee + c.others}});
    }
    // A link as it stands in `dep_adj` alone (its deduction may be missing).
    void bareLink(const std::string& challanDno, const std::string& section, const std::string& dno, int amount) {
        dbf::Table t = dbf::Table::open(companyDir() + "dep_adj");
        t.append({{"ccode", "LED"}, {"year", "2026-27"}, {"section", section}, {"ddno", challanDno},
                  {"pdno", dno}, {"adj_amt", amount}});
    }

    // Runs the form to the screen; the text file's bytes.
    std::string runToText(registers::PaperForm form, int quarter) {
        const registers::PaperOutcome o = registers::paperRun(form, quarter, false, nullptr, ask());
        EXPECT_EQ(o, registers::PaperOutcome::Shown);
        return readFile(root + "LED.txt");
    }
    ui::Ask ask() {
        return [this](const std::string& text, int flags) {
            shown.push_back(text);
            icons.push_back(flags);
            return ui::answer::Ok;
        };
    }
    // The text against the golden file beside the test; a differing text is left
    // beside the test program for a look.
    void expectGolden(const std::string& text, const std::string& name) {
        const std::string golden = readFile(std::string(TAV_SOURCE_DIR) + "/tests/registers/" + name);
        if (text != golden) std::ofstream(name + ".actual", std::ios::binary) << text;
        EXPECT_TRUE(text == golden) << name << " differs; see " << name << ".actual";
    }

    // The lines of a text, form feeds kept at the start of their line.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                out.push_back(text.substr(pos));
                break;
            }
            out.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return out;
    }
    // The page feet in order: the numbers they show.
    static std::vector<int> feet(const std::string& text) {
        std::vector<int> out;
        for (const std::string& l : lines(text)) {
            if (l.size() != 188 || l.substr(0, 92) != std::string(92, ' ')) continue;
            const std::string n = l.substr(92, 3);
            if (l.substr(95) != std::string(93, ' ')) continue;
            out.push_back(std::stoi(n));
        }
        return out;
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    static std::string run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return p.readAllStandardOutput().toStdString();
    }
    // The words of a text, line by line, without the blank lines.
    static std::vector<std::string> words(const std::string& text) {
        std::vector<std::string> out;
        std::string line;
        auto flush = [&] {
            std::string w, collapsed;
            for (char c : line + " ") {
                if (c == ' ' || c == '\f' || c == '\r') {
                    if (!w.empty()) collapsed += (collapsed.empty() ? "" : " ") + w;
                    w.clear();
                } else {
                    w += c;
                }
            }
            if (!collapsed.empty()) out.push_back(collapsed);
            line.clear();
        };
        for (char c : text) {
            if (c == '\n') flush();
            else line += c;
        }
        flush();
        return out;
    }

    std::vector<std::string> shown;
    std::vector<int> icons;
};

}  // namespace tav::test
