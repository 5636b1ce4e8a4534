#pragma once
// The company context of the generated company in a benchmark's data folder, as the
// report windows hand it to their runs.
#include <string>

#include "certificates/picklist.h"
#include "company_gen.h"

namespace tav::benchgen {

inline certificates::Context companyContext(const std::string& root) {
    certificates::Context c;
    c.appDir = root + "/";
    c.ccode = kCode;
    c.year = kYear;
    c.cname = "BENCH COMPANY";
    return c;
}

}  // namespace tav::benchgen
