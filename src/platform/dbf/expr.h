#pragma once
// Key and filter expressions of index tags and conditions, in the dBase dialect:
//   fields, "text" / 'text' literals, numbers, .T. .F., variables (resolved through
//   setVariableResolver), + (text concatenation and numeric addition), - * /,
//   = == <> != # < <= > >=, AND OR NOT .AND. .OR. .NOT. !, parentheses, and the
//   functions DTOS STR UPPER LOWER ALLTRIM LTRIM RTRIM TRIM LEFT RIGHT SUBSTR PADL
//   PADR VAL EMPTY DELETED RECNO YEAR MONTH DAY IIF LEN AT CTOD DTOC.
// Text comparison with = ignores trailing blanks on both sides (never a prefix
// match); == compares exactly.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dbf/field.h"
#include "platform/dbf/value.h"

namespace tav::dbf {

// What an expression reads of one record.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual Value field(int index) const = 0;   // index into the FieldList given to compile
    virtual bool deleted() const { return false; }
    virtual uint32_t recno() const { return 0; }
};

class Expr {
public:
    Expr();
    ~Expr();
    Expr(const Expr&);
    Expr& operator=(const Expr&);
    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;

    // Throws DbfError naming the expression and the fault (syntax, unknown function,
    // wrong number of arguments). A name that is not a field is a variable.
    static Expr compile(std::string_view text, const FieldList& fields);

    Value eval(const FieldAccess& rec) const;
    // Logical result; throws DbfError when the expression does not give a logical.
    bool test(const FieldAccess& rec) const;
    const std::string& text() const;
    bool usesVariables() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// The text by which a value sorts in an index: text as it is, a date as DTOS,
// a number in a fixed-width form that sorts numerically, a logical as "F"/"T".
std::string sortKey(const Value& v);

// Variables (memory variables such as xyear) are looked up by upper-case name when
// an expression runs. Without a resolver, or when it returns nothing, evaluation
// throws DbfError naming the variable.
using VariableResolver = std::function<std::optional<Value>(std::string_view upperName)>;
void setVariableResolver(VariableResolver resolver);

}  // namespace tav::dbf
