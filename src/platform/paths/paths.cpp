#include "platform/paths/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <system_error>

#include "platform/strings/strings.h"

namespace fs = std::filesystem;

namespace tav::paths {

namespace {

#ifdef _WIN32
constexpr char kSep = '\\';
constexpr bool isSep(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSep = '/';
constexpr bool isSep(char c) { return c == '/'; }
#endif

std::string& appDirStorage() {
    static std::string dir;
    return dir;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}


bool endsWithSep(const std::string& s) { return !s.empty() && isSep(s.back()); }

// One stat: does `p` exist (as a folder when `dir` is set)?
bool existsAs(const fs::path& p, bool dir) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return false;
    return !dir || fs::is_directory(st);
}

// The names of a folder by their lower case, listed once and kept while the folder
// stays as it was: a folder whose entries change gets a new modification time.
// A listing is kept only when the folder was last changed well before it was made,
// so a change within the same tick of a coarse file-system clock is not missed.
struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    off_t size = 0;
    nlink_t links = 0;
    std::unordered_map<std::string, std::vector<std::string>> byLower;   // names sorted
};

struct Listings {
    std::mutex lock;
    std::unordered_map<std::string, Listing> byFolder;
};

Listings& listings() {
    static Listings l;
    return l;
}

bool sameFolder(const Listing& l, const struct stat& st) {
    return l.dev == st.st_dev && l.ino == st.st_ino && l.mtime.tv_sec == st.st_mtim.tv_sec &&
           l.mtime.tv_nsec == st.st_mtim.tv_nsec && l.ctime.tv_sec == st.st_ctim.tv_sec &&
           l.ctime.tv_nsec == st.st_ctim.tv_nsec && l.size == st.st_size && l.links == st.st_nlink;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// The entries of `folder` equal to `name` but for ASCII case, sorted.
std::vector<std::string> namesIgnoringCase(const std::string& folder, const std::string& name) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    const std::string key = lowered(name);
    Listings& all = listings();
    {
        std::lock_guard<std::mutex> guard(all.lock);
        auto it = all.byFolder.find(folder);
        if (it != all.byFolder.end()) {
            if (sameFolder(it->second, st)) {
                auto found = it->second.byLower.find(key);
                return found == it->second.byLower.end() ? std::vector<std::string>{} : found->second;
            }
            all.byFolder.erase(it);
        }
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    Listing l;
    l.dev = st.st_dev;
    l.ino = st.st_ino;
    l.mtime = st.st_mtim;
    l.ctime = st.st_ctim;
    l.size = st.st_size;
    l.links = st.st_nlink;
    DIR* dh = ::opendir(folder.c_str());
    if (!dh) return {};
    while (const dirent* e = ::readdir(dh)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        l.byLower[lowered(n)].emplace_back(n);
    }
    ::closedir(dh);
    for (auto& [lower, names] : l.byLower) std::sort(names.begin(), names.end());
    auto found = l.byLower.find(key);
    std::vector<std::string> out = found == l.byLower.end() ? std::vector<std::string>{} : found->second;
    // changed in the last two seconds: listed again next time
    const bool settled = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > 2;
    if (settled) {
        std::lock_guard<std::mutex> guard(all.lock);
        if (all.byFolder.size() >= 4096) all.byFolder.clear();
        all.byFolder.insert_or_assign(folder, std::move(l));
    }
    return out;
}

void forgetListing(const fs::path& folder) {
    Listings& all = listings();
    std::lock_guard<std::mutex> guard(all.lock);
    all.byFolder.erase(folder.string());
}

// Matches the parts of `path` one by one against what exists. `found` is the
// existing leading path in its found spelling, `matched` how many parts it covers.
struct Walk {
    fs::path found;
    std::vector<fs::path> parts;
    size_t matched = 0;
    bool complete() const { return matched == parts.size(); }
};

Walk walk(const std::string& path, bool lastMustBeDir) {
    Walk w;
    const fs::path p(path);
    for (const fs::path& part : p.relative_path())
        if (!part.empty()) w.parts.push_back(part);
    fs::path cur = p.root_path();
    // The longest leading folder that exists as spelled, found from the end: a path
    // mostly differs near its end, and every folder above an existing one exists.
    size_t start = 0;
    for (size_t k = w.parts.size(); k-- > 1;) {
        fs::path prefix = cur;
        for (size_t i = 0; i < k; ++i) prefix /= w.parts[i];
        if (existsAs(prefix, true)) {
            cur = std::move(prefix);
            start = w.matched = k;
            break;
        }
    }
    for (size_t i = start; i < w.parts.size(); ++i) {
        const fs::path& part = w.parts[i];
        const bool needDir = i + 1 < w.parts.size() || lastMustBeDir;
        fs::path exact = cur / part;
        // the first part below the found folder was looked at as a folder already
        const bool looked = i == start && needDir && i + 1 < w.parts.size();
        if (!looked && existsAs(exact, needDir)) {
            cur = std::move(exact);
            w.matched = i + 1;
            continue;
        }
        if (part == "." || part == "..") break;
        // Same name in another case; several such names are possible on a
        // case-sensitive file system, and the first by name is taken.
        std::vector<fs::path> candidates;
        const fs::path folder = cur.empty() ? fs::path(".") : cur;
        for (const std::string& name : namesIgnoringCase(folder.string(), part.string())) {
            if (needDir && !existsAs(folder / name, true)) continue;
            candidates.emplace_back(name);
        }
        if (candidates.empty()) break;
        std::sort(candidates.begin(), candidates.end());
        cur /= candidates.front();
        w.matched = i + 1;
    }
    w.found = std::move(cur);
    return w;
}

}  // namespace

void setAppDir(const std::string& dir) { appDirStorage() = dir; }

const std::string& appDir() {
    std::string& dir = appDirStorage();
    if (dir.empty()) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        dir = ec ? std::string(".") : cwd.string();
    }
    return dir;
}

std::string native(std::string_view specPath) {
    std::string out;
    out.reserve(specPath.size());
    for (size_t i = 0; i < specPath.size(); ++i) {
        const char c = specPath[i];
        if (c == '\\' || c == '/') {
#ifdef _WIN32
            // Keep the double separator of a network path.
            if (i == 1 && out.size() == 1 && out[0] == kSep) { out += kSep; continue; }
#endif
            if (!out.empty() && out.back() == kSep) continue;
            out += kSep;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> findExisting(const std::string& path) {
    if (path.empty()) return std::nullopt;
    if (existsAs(path, false)) return path;
    const bool trailing = endsWithSep(path);
    Walk w = walk(path, trailing);
    if (w.parts.empty() || !w.complete()) return std::nullopt;
    std::string found = w.found.string();
    if (trailing) found += kSep;
    return found;
}

std::string resolve(const std::string& path) {
    if (path.empty() || existsAs(path, false)) return path;
    const bool trailing = endsWithSep(path);
    Walk w = walk(path, trailing);
    if (w.matched == 0) return path;
    fs::path out = w.found;
    for (size_t i = w.matched; i < w.parts.size(); ++i) out /= w.parts[i];
    std::string s = out.string();
    if (trailing) s += kSep;
    return s;
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (out.empty()) {
            out = part;
            continue;
        }
        while (!part.empty() && isSep(part.front())) part.remove_prefix(1);
        if (part.empty()) continue;
        while (out.size() > 1 && isSep(out.back())) out.pop_back();
        if (!isSep(out.back())) out += kSep;
        out += part;
    }
    return out;
}

bool isSafeCode(std::string_view code) {
    if (code.empty()) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::optional<std::string> sectionPathPart(std::string_view section,
                                           const std::vector<std::string>& shippedSections) {
    const std::string_view code = strings::trimRight(section);
    if (code.empty()) return std::nullopt;
    for (const std::string& shipped : shippedSections) {
        const std::string_view known = strings::trimRight(shipped);
        // The shipped list is ours, but a code only ever becomes a path part when
        // it is plain letters and digits.
        if (equalsIgnoreCase(known, code) && isSafeCode(known)) return std::string(known);
    }
    return std::nullopt;
}

namespace {
std::string shown(std::string_view code) {
    std::string s(code);
    for (char& c : s)
        if ((unsigned char)c < 0x20 || c == 0x7F) c = '?';
    return s;
}
}  // namespace

std::string refusedCodeMessage(std::string_view what, std::string_view code) {
    std::string msg = "The ";
    msg += what;
    if (code.empty()) {
        msg += " is empty";
    } else {
        msg += " \"";
        msg += shown(code);
        msg += "\" is not valid";
    }
    msg += ": only letters and digits are allowed.";
    return msg;
}

std::string refusedSectionMessage(std::string_view section) {
    return "The section \"" + shown(strings::trimRight(section)) + "\" is not one of the known sections.";
}

bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string target = resolve(dir);
    std::error_code ec;
    fs::create_directories(target, ec);
    for (fs::path p = fs::path(target); p.has_relative_path(); p = p.parent_path()) {
        forgetListing(p.parent_path());
        if (p == p.parent_path()) break;
    }
    return existsAs(target, true);
}

namespace {
WriteListener& writeListener() {
    static WriteListener listener;
    return listener;
}
}  // namespace

void setWriteListener(WriteListener listener) { writeListener() = std::move(listener); }

bool copyFile(const std::string& from, const std::string& to, bool overwrite) {
    const std::optional<std::string> src = findExisting(from);
    if (!src) return false;
    std::error_code ec;
    if (!fs::is_regular_file(*src, ec)) return false;
    const std::string dst = resolve(to);
    if (existsAs(dst, false)) {
        if (!overwrite || fs::equivalent(*src, dst, ec)) return false;
    }
    // Copied beside the target and renamed over it: a table open (mapped) elsewhere keeps
    // its old file whole instead of seeing it cut short, and a failed copy leaves the old one.
    const std::string tmp = dst + ".copy" + std::to_string(::getpid());
    fs::remove(tmp, ec);
    bool copied = fs::copy_file(*src, tmp, fs::copy_options::none, ec) && !ec;
    if (copied) {
        fs::rename(tmp, dst, ec);
        copied = !ec;
    }
    if (!copied) fs::remove(tmp, ec);
    if (copied && writeListener()) writeListener()(dst);
    return copied;
}

}  // namespace tav::paths
