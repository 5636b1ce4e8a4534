#pragma once
// A company of the engine's fixture opened in employee mode, and a small month page
// that records what the frame asks of it.
#include "taxengine/engine_fixture.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "salaryform/monthpages.h"
#include "shell/globals.h"

namespace tav::test {

// What the fake pages were asked, in order: "prepare 1", "open 3", "tab 3".
inline std::vector<std::string>& pageCalls() {
    static std::vector<std::string> calls;
    return calls;
}

class FakePage : public salaryform::MonthPage {
public:
    FakePage(int eno, salaryform::MonthPageHost& host, QWidget* parent)
        : eno_(eno), host_(host), widget_(new QWidget(parent)) {}
    ~FakePage() override { delete widget_.data(); }
    int month() const override { return eno_; }
    Decimal value(std::string_view) const override { return {}; }
    void setValue(std::string_view, const Decimal&) override {}
    void focus(std::string_view) override {}
    void prepare() override { pageCalls().push_back("prepare " + std::to_string(eno_)); }
    void openLoad() override { pageCalls().push_back("open " + std::to_string(eno_)); }
    void tabLoad() override { pageCalls().push_back("tab " + std::to_string(eno_)); }
    QWidget* widget() override { return widget_; }
    salaryform::MonthPageHost& host() { return host_; }

private:
    int eno_;
    salaryform::MonthPageHost& host_;
    QPointer<QWidget> widget_;
};

// Installs the fake pages while it lives.
struct FakePages {
    FakePages() {
        pageCalls().clear();
        salaryform::setMonthPageFactory([](int eno, salaryform::MonthPageHost& host, QWidget* parent) {
            return std::unique_ptr<salaryform::MonthPage>(new FakePage(eno, host, parent));
        });
    }
    ~FakePages() { salaryform::setMonthPageFactory({}); }
};

// The engine's company with the globals of employee mode for one employee.
class ModeCompany : public EngineCompany {
public:
    ModeCompany() {
        shell::Globals& g = shell::globals();
        g.xwdir = app;
        g.xccode = kCode;
        g.xcname = "Gr\xFCn Traders";
    }
    // The employee chosen as the picker leaves the globals.
    void choose(const std::string& code, const std::string& year, int taxOn = 1) {
        shell::Globals& g = shell::globals();
        g.xyear = year;
        g.xcode = code;
        g.xname = "Zo\xEB K\xE9ra " + code;
        g.tax_on = taxOn;
    }
};

}  // namespace tav::test
