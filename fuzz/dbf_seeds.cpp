// Writes the fuzzer's starting inputs: small tables of every field type, with memo
// texts and index tags, made through the engine and packed as dbf_input.h says.
//   dbf_seeds <folder>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "dbf_input.h"
#include "platform/dbf/table.h"

using namespace tav::dbf;
using tav::Decimal;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void emit(const std::string& work, const std::string& name, const std::string& out) {
    const std::string base = work + "/" + name;
    std::ofstream(out + "/" + name, std::ios::binary)
        << tav::fuzz::joinInput(slurp(base + ".dbf"), slurp(base + ".fpt"), slurp(base + ".tvx"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) { std::cerr << "usage: dbf_seeds <folder>\n"; return 2; }
    const std::string out = argv[1];
    char tmpl[] = "/tmp/tav-seeds-XXXXXX";
    if (!mkdtemp(tmpl)) { std::perror("mkdtemp"); return 1; }
    const std::string work = tmpl;
    setVariableResolver([](std::string_view name) -> std::optional<Value> {
        if (name == "XTYL") return Value(std::string("Y"));
        return std::nullopt;
    });

    // dBase III: text, number, date, logical; one row deleted
    Table::create(work + "/plain", {{"NAME", 'C', 20}, {"AMT", 'N', 12, 2}, {"DT", 'D', 8}, {"OK", 'L', 1}},
                  Format::DBase3);
    {
        Table t = Table::open(work + "/plain");
        t.append({{"NAME", "Jos\xE9 M\xFCller"}, {"AMT", *Decimal::parse("1234567.89")}, {"DT", Date(2024, 3, 31)}, {"OK", true}});
        t.append({{"NAME", "\xC6sir \x80 Co"}, {"AMT", *Decimal::parse("-99999999.99")}, {"DT", Date(1999, 12, 31)}});
        t.append({{"NAME", "GONE"}});
        t.remove(3);
        t.createTag({"NAME", "UPPER(NAME)", ""});
        t.createTag({"WHEN", "DTOS(DT)+STR(AMT,12,2)", "OK"});
    }
    emit(work, "plain", out);

    // Visual FoxPro: wide numbers, integers, memos, a nullable field, a tag whose
    // filter reads a variable (its members are kept in the tag file)
    Table::create(work + "/full", {{"PAN", 'C', 10}, {"BIG", 'N', 20, 2}, {"F", 'F', 10, 3}, {"N", 'I', 4},
                                   {"NOTE", 'M', 4}, {"TYL", 'C', 1}, {"OPT", 'N', 8, 0, true}});
    {
        Table t = Table::open(work + "/full");
        t.append({{"PAN", "AAAPA1234A"}, {"BIG", *Decimal::parse("99999999999999.99")}, {"F", *Decimal::parse("1234.567")},
                  {"N", 2147483647}, {"NOTE", "Pr\xEAt \x93quoted\x94\r\nsecond line"}, {"TYL", "Y"},
                  {"OPT", Value::Null{}}});
        t.append({{"PAN", "BBBPB9999B"}, {"N", -2147483647 - 1}, {"NOTE", std::string(300, 'x')}, {"TYL", "N"}, {"OPT", 5}});
        t.append({{"PAN", "CCCPC0001C"}, {"TYL", "Y"}});
        t.createTag({"PAN", "PAN", ""});
        t.createTag({"PENDING", "PAN+STR(N,11)", "TYL = XTYL"});
        t.createTag({"BIGKEY", "STR(BIG,20,2)", "!DELETED() .AND. LEN(ALLTRIM(PAN)) = 10"});
    }
    emit(work, "full", out);

    // an empty table with a memo field
    Table::create(work + "/empty", {{"TEXT", 'M', 4}, {"D", 'D', 8}});
    emit(work, "empty", out);

    for (const char* leaf : {"plain.dbf", "plain.tvx", "full.dbf", "full.fpt", "full.tvx", "empty.dbf", "empty.fpt", "empty.tvx"})
        ::unlink((work + "/" + leaf).c_str());
    ::rmdir(work.c_str());
    return 0;
}
