#include "company/bankmast.h"
#include "shell/wpstc_format.h"

#include <algorithm>
#include <cctype>

#include "platform/dbf/table.h"
#include "platform/paths/paths.h"
#include "platform/ui/messagebox.h"
#include "platform/strings/strings.h"
#include "schema/schema.h"
#include "shell/globals.h"

namespace tav::company {

using dbf::Table;

namespace {

using strings::trimmed;

// Seven digits (the box takes digits only, seven at most).
bool isBsrCode(const std::string& c) {
    return c.size() == size_t(kBankCodeLength) &&
           std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The master, made (with its tag) the first time it is needed.
Table openMaster() {
    const std::string path = bankmastPath();
    if (!Table::exists(path)) schema::createTable(schema::table("bankmast", schema::Folder::App), path, true);
    return Table::open(path);
}

std::vector<uint32_t> rowsOf(const Table& t, const std::string& code) {
    if (t.hasTag("bankcode")) return t.seekAll("bankcode", dbf::Value(code));
    std::vector<uint32_t> out;
    const int c = t.fieldIndex("bankcode");
    t.forEach([&](const dbf::RecordView& r) {
        if (r.text(c) == code) out.push_back(r.recno());
    });
    return out;
}

}  // namespace

std::string bankmastPath() {
    const std::string& w = shell::globals().xwdir;
    return paths::join({w.empty() ? paths::appDir() : w, "bankmast"});
}

std::vector<Bank> banks() {
    std::vector<Bank> out;
    if (!Table::exists(bankmastPath())) return out;
    Table t = Table::open(bankmastPath());
    const int c = t.fieldIndex("bankcode"), n = t.fieldIndex("bank_name"), a = t.fieldIndex("bank_add1");
    t.forEach([&](const dbf::RecordView& r) {
        out.push_back({std::string(r.text(c)), std::string(r.text(n)), std::string(r.text(a))});
    });
    return out;
}

int bankCount() {
    if (!Table::exists(bankmastPath())) return 0;
    return int(Table::open(bankmastPath()).liveCount());
}

bool bankExists(std::string_view code) {
    if (!Table::exists(bankmastPath())) return false;
    return !rowsOf(Table::open(bankmastPath()), trimmed(code)).empty();
}

std::string properCase(std::string_view text) { return shell::proper(text); }

QString BankFaults::text() const { return lines.join(QStringLiteral("\r\n")); }

BankFaults checkBankAddition(std::string_view code, std::string_view name) {
    BankFaults f;
    auto fault = [&](const char* line, BankBox box) {
        f.lines << QString::fromLatin1(line);
        if (f.focus == BankBox::None) f.focus = box;
    };
    const std::string c = trimmed(code);
    if (c.empty()) fault(banktext::CodeBlank, BankBox::Code);
    else if (!isBsrCode(c)) fault(banktext::CodeShort, BankBox::Code);
    else if (bankExists(c)) fault(banktext::CodeTaken, BankBox::Code);
    if (trimmed(name).empty()) fault(banktext::NameBlank, BankBox::Name);
    else if (!strings::isCleanName(name)) fault(banktext::nameUnclean().c_str(), BankBox::Name);
    return f;
}

BankFaults checkBankName(std::string_view name) {
    BankFaults f;
    if (trimmed(name).empty()) {
        f.lines << QString::fromLatin1(banktext::NameBlank);
        f.focus = BankBox::Name;
    } else if (!strings::isCleanName(name)) {
        f.lines << QString::fromLatin1(banktext::nameUnclean().c_str());
        f.focus = BankBox::Name;
    }
    return f;
}

void addBank(const Bank& b) {
    Table t = openMaster();
    t.append({{"bankcode", trimmed(b.code)}, {"bank_name", b.name}, {"bank_add1", b.address}});
    t.close();
}

bool modifyBank(const Bank& b) {
    Table t = openMaster();
    std::vector<uint32_t> rows = rowsOf(t, trimmed(b.code));
    if (rows.empty()) return false;
    t.replace(rows.front(), {{"bank_name", b.name}, {"bank_add1", b.address}});
    t.close();
    return true;
}

int deleteBank(std::string_view code) {
    Table t = openMaster();
    std::vector<uint32_t> rows = rowsOf(t, trimmed(code));
    for (uint32_t r : rows) t.remove(r);
    t.close();
    return int(rows.size());
}

}  // namespace tav::company
