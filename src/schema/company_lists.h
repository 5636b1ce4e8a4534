#pragma once
// The fixed lists of the company tables: deductor categories, the ministry list and
// the state list. A position in these lists is what the tables store (`cat` of
// `company`, `n1` of `company2`, `cstatecode` and `c_r_stcode` of `company`) and
// what the statements write as the code, so the rows stand in the order of the
// statement format's codes.
#include <array>
#include <string>
#include <string_view>

namespace tav::schema {

struct DeductorCategory {
    int position;
    char letter;              // stored in `c24` of `company2`
    std::string_view text;    // the entry of the company form's list
};

inline constexpr std::array<DeductorCategory, 16> deductorCategories{{
    {1, 'A', "A - Central Government"},
    {2, 'S', "S - State Government"},
    {3, 'D', "D - Statutory Body  - Central Government"},
    {4, 'E', "E - Statutory Body  - State   Government"},
    {5, 'G', "G - Autonomous Body - Central Government"},
    {6, 'H', "H - Autonomous Body - State   Government"},
    {7, 'L', "L - Local Authority - Central Government"},
    {8, 'N', "N - Local Authority - State   Government"},
    {9, 'K', "K - Company"},
    {10, 'M', "M - Branch/Division of Company"},
    {11, 'P', "P - Association of Person (AOP)"},
    {12, 'T', "T - Association of Person (Trust)"},
    {13, 'J', "J - Artificial Juridical Person"},
    {14, 'B', "B - Bodu of Individuals"},
    {15, 'Q', "Q - Individual/HUF"},
    {16, 'F', "F - Firm"},
}};

inline constexpr int defaultDeductorCategory = 9;

// Positions 1 to 8: they alone carry the PAO, DDO, ministry and AIN fields, and
// their PAN may be empty.
constexpr bool isGovernmentDeductor(int position) { return position >= 1 && position <= 8; }
// Above 2 a deductor needs a bank-master row before deposits and a challan-status
// file before the Form 24Q and 26Q statements.
constexpr bool needsBankAndCsi(int position) { return position > 2; }
// The letter of a position; ' ' for a position outside the list.
constexpr char deductorLetter(int position) {
    return position >= 1 && position <= 16 ? deductorCategories[size_t(position - 1)].letter : ' ';
}

// The shipped `ministry` table: the position of a row is the statement's ministry code.
struct Ministry {
    std::string_view code;
    std::string_view name;
};

inline constexpr std::array<Ministry, 55> ministries{{
    {"01", "Agriculture"},
    {"02", "Atomic Energy"},
    {"03", "Fertilizers"},
    {"04", "Chemicals and Petrochemicals"},
    {"05", "Civil Aviation and Tourism"},
    {"06", "Coal"},
    {"07", "Consumer Affairs, Food and Public Distribution"},
    {"08", "Commerce and Textiles"},
    {"09", "Environment and Forests and Ministry of Earth Science"},
    {"10", "External Affairs and Overseas Indian Affairs"},
    {"11", "Finance"},
    {"12", "Central Board of Direct Taxes"},
    {"13", "Central Board of Excise and Customs"},
    {"14", "Controller of Aid Accounts and Audit"},
    {"15", "Central Pension Accounting Office"},
    {"16", "Food Processing Industries"},
    {"17", "Health and Family Welfare"},
    {"18", "Home Affairs and Development of North Eastern Region"},
    {"19", "Human Resource Development"},
    {"20", "Industry"},
    {"21", "Information and Broadcasting"},
    {"22", "Telecommunication and Information Technology"},
    {"23", "Labour"},
    {"24", "Law and Justice and Company Affairs"},
    {"25", "Personnel, Public Grievances and Pensions"},
    {"26", "Petroleum and Natural Gas"},
    {"27", "Planning, Statistics and Programme Implementation"},
    {"28", "Power"},
    {"29", "New and Renewable Energy"},
    {"30", "Rural Development and Panchayati Raj"},
    {"31", "Science and Technology"},
    {"32", "Space"},
    {"33", "Steel"},
    {"34", "Mines"},
    {"35", "Social Justice and Empowerment"},
    {"36", "Surface Transport"},
    {"37", "Textiles"},
    {"38", "Water Resources"},
    {"39", "President's Secretariat"},
    {"40", "Lok Sabha Secretariat"},
    {"41", "Rajya Sabha Secretariat"},
    {"42", "Election Commission"},
    {"43", "Ministry of Defence (Controller General of Defence Accounts)"},
    {"44", "Ministry of Railways"},
    {"45", "Department of Posts"},
    {"46", "Department of Telecommunications"},
    {"47", "Andaman and Nicobar Islands Administration"},
    {"48", "Chandigarh Administration"},
    {"49", "Dadra and Nagar Haveli"},
    {"50", "Goa, Daman and Diu"},
    {"51", "Lakshadweep"},
    {"52", "Pondicherry Administration"},
    {"53", "Pay and Accounts Officers (Audit)"},
    {"54", "Ministry of Non-conventional Energy Sources"},
    {"55", "Government of NCT of Delhi"},
}};

// The state list the company form offers (the shipped `state` list): the position of
// a row is the statement's state code; the last row stands for every other place.
struct StateEntry {
    std::string_view code;   // shown beside the name
    std::string_view name;
};

inline constexpr std::array<StateEntry, 36> states{{
    {"01", "ANDAMAN AND NICOBAR ISLANDS"},
    {"02", "ANDHRA PRADESH"},
    {"03", "ARUNACHAL PRADESH"},
    {"04", "ASSAM"},
    {"05", "BIHAR"},
    {"06", "CHANDIGARH"},
    {"07", "DADRA & NAGAR HAVELI"},
    {"08", "DAMAN & DIU"},
    {"09", "DELHI"},
    {"10", "GOA"},
    {"11", "GUJARAT"},
    {"12", "HARYANA"},
    {"13", "HIMACHAL PRADESH"},
    {"14", "JAMMU & KASHMIR"},
    {"15", "KARNATAKA"},
    {"16", "KERALA"},
    {"17", "LAKSHADWEEP"},
    {"18", "MADHYA PRADESH"},
    {"19", "MAHARASHTRA"},
    {"20", "MANIPUR"},
    {"21", "MEGHALAYA"},
    {"22", "MIZORAM"},
    {"23", "NAGALAND"},
    {"24", "ODISHA"},
    {"25", "PONDICHERRY"},
    {"26", "PUNJAB"},
    {"27", "RAJASTHAN"},
    {"28", "SIKKIM"},
    {"29", "TAMILNADU"},
    {"30", "TRIPURA"},
    {"31", "UTTAR PRADESH"},
    {"32", "WEST BENGAL"},
    {"33", "CHHATTISGARH"},
    {"34", "UTTARAKHAND"},
    {"35", "JHARKHAND"},
    {"99", "OTHERS"},
}};

// The company form preselects this position in both state lists.
inline constexpr int defaultStatePosition = 9;

// How `cstatecode` and `c_r_stcode` hold a position: two characters, right-aligned
// (" 9", "27"). Empty for a position outside the list.
inline std::string companyStateCode(int position) {
    if (position < 1 || position > int(states.size())) return {};
    std::string s = std::to_string(position);
    return s.size() < 2 ? " " + s : s;
}

}  // namespace tav::schema
