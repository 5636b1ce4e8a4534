#include "platform/archive/archive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tav::archive {

namespace {

std::string libzipMessage(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool readable(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return bool(in);
}

// The paths below `dir` in name order, folders before what they hold; unreadable
// folders are given to `unreadable`.
void walk(const fs::path& dir, const fs::path& rel, std::vector<std::pair<fs::path, bool>>& out,
          std::vector<std::string>& unreadable) {
    std::error_code ec;
    std::vector<fs::directory_entry> children;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        unreadable.push_back(dir.string());
        return;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        children.push_back(*it);
    }
    std::sort(children.begin(), children.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& child : children) {
        std::error_code sec;
        if (child.is_symlink(sec)) continue;
        const fs::path childRel = rel / child.path().filename();
        if (child.is_directory(sec)) {
            out.push_back({childRel, true});
            walk(child.path(), childRel, out, unreadable);
        } else if (child.is_regular_file(sec)) {
            out.push_back({childRel, false});
        }
    }
}

// Both paths made absolute and normal, for telling whether they are one file.
std::string normalPath(const std::string& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? fs::path(p) : abs).lexically_normal().string();
}

struct ReadHandle {
    zip_t* za = nullptr;
    ~ReadHandle() {
        if (za) zip_discard(za);
    }
};

bool openForReading(const std::string& archivePath, ReadHandle& h, std::string* error) {
    int code = 0;
    h.za = zip_open(archivePath.c_str(), ZIP_RDONLY, &code);
    if (!h.za) {
        if (error) *error = "The archive " + archivePath + " could not be opened: " + libzipMessage(code);
        return false;
    }
    return true;
}

}  // namespace

Writer::~Writer() { discard(); }

bool Writer::open(const std::string& path) {
    discard();
    error_.clear();
    skipped_.clear();
    entries_ = 0;
    final_ = path;
    temp_ = path + ".part";

    fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        error_ = "The folder " + folder.string() + " does not exist.";
        return false;
    }
    // Try the folder now, so an unwritable place is reported before any work.
    if (std::FILE* probe = std::fopen(temp_.c_str(), "wb")) {
        std::fclose(probe);
        removeQuietly(temp_);
    } else {
        error_ = "The archive " + path + " cannot be written: " + std::strerror(errno) + ".";
        return false;
    }
    int code = 0;
    zip_ = zip_open(temp_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip_) {
        error_ = "The archive " + path + " cannot be written: " + libzipMessage(code) + ".";
        return false;
    }
    return true;
}

bool Writer::addFile(const std::string& file, const std::string& name) {
    if (!zip_) return false;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || !readable(file)) {
        skipped_.push_back(file);
        return false;
    }
    zip_source_t* src = zip_source_file(zip_, file.c_str(), 0, 0);
    if (!src) {
        skipped_.push_back(file);
        return false;
    }
    if (zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(src);
        skipped_.push_back(file);
        return false;
    }
    ++entries_;
    return true;
}

bool Writer::addDirEntry(const std::string& name) {
    std::string dirName = name;
    if (dirName.empty()) return true;
    if (dirName.back() != '/') dirName += '/';
    if (zip_name_locate(zip_, dirName.c_str(), 0) >= 0) return true;
    if (zip_dir_add(zip_, dirName.c_str(), ZIP_FL_ENC_UTF_8) < 0) return false;
    ++entries_;
    return true;
}

bool Writer::addFolder(const std::string& folder, const std::string& name) {
    if (!zip_) return false;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    std::string prefix = name;
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    addDirEntry(prefix);

    std::vector<std::pair<fs::path, bool>> below;
    walk(folder, {}, below, skipped_);
    const std::string ownTemp = normalPath(temp_), ownFinal = normalPath(final_);
    for (const auto& [rel, isDir] : below) {
        const std::string entry = prefix.empty() ? rel.generic_string() : prefix + "/" + rel.generic_string();
        const std::string source = (fs::path(folder) / rel).string();
        if (isDir) {
            addDirEntry(entry);
            continue;
        }
        // an archive written into the folder it backs up must not swallow itself
        const std::string normal = normalPath(source);
        if (normal == ownFinal || normal.rfind(ownTemp, 0) == 0) continue;
        addFile(source, entry);
    }
    return true;
}

bool Writer::close() {
    if (!zip_) {
        if (error_.empty()) error_ = "No archive is open.";
        return false;
    }
    if (entries_ == 0) {
        error_ = "Nothing could be put into the archive " + final_ + ".";
        discard();
        return false;
    }
    if (zip_close(zip_) < 0) {
        error_ = "The archive " + final_ + " could not be written: " + zip_strerror(zip_) + ".";
        zip_discard(zip_);
        zip_ = nullptr;
        removeQuietly(temp_);
        return false;
    }
    zip_ = nullptr;
    std::error_code ec;
    fs::rename(temp_, final_, ec);
    if (ec) {
        error_ = "The archive " + final_ + " could not be given its name: " + ec.message() + ".";
        removeQuietly(temp_);
        return false;
    }
    return true;
}

void Writer::discard() {
    if (zip_) {
        zip_discard(zip_);
        zip_ = nullptr;
    }
    if (!temp_.empty()) removeQuietly(temp_);
}

std::optional<std::vector<Entry>> list(const std::string& archivePath, std::string* error) {
    ReadHandle h;
    if (!openForReading(archivePath, h, error)) return std::nullopt;
    std::vector<Entry> out;
    const zip_int64_t n = zip_get_num_entries(h.za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(h.za, zip_uint64_t(i), 0, &st) < 0) {
            if (error) *error = "The archive " + archivePath + " is damaged: " + zip_strerror(h.za);
            return std::nullopt;
        }
        Entry e;
        e.name = st.name ? st.name : "";
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.folder = !e.name.empty() && e.name.back() == '/';
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::string> read(const std::string& archivePath, const std::string& entryName, std::string* error) {
    ReadHandle h;
    if (!openForReading(archivePath, h, error)) return std::nullopt;
    const zip_int64_t index = zip_name_locate(h.za, entryName.c_str(), 0);
    if (index < 0) {
        if (error) *error = "The archive " + archivePath + " holds no entry " + entryName + ".";
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(h.za, zip_uint64_t(index), 0);
    if (!f) {
        if (error) *error = "The entry " + entryName + " could not be read: " + zip_strerror(h.za);
        return std::nullopt;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f, buf, sizeof buf);
        if (got < 0) {
            if (error) *error = "The entry " + entryName + " could not be read: " + zip_file_strerror(f);
            zip_fclose(f);
            return std::nullopt;
        }
        if (got == 0) break;
        out.append(buf, size_t(got));
    }
    if (zip_fclose(f) != 0) {
        // a checksum that does not match shows here
        if (error) *error = "The entry " + entryName + " is damaged.";
        return std::nullopt;
    }
    return out;
}

bool extract(const std::string& archivePath, const std::string& entryName, const std::string& target,
             std::string* error) {
    std::optional<std::string> bytes = read(archivePath, entryName, error);
    if (!bytes) return false;
    const std::string temp = target + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), std::streamsize(bytes->size()));
        out.close();
        if (!out) {
            if (error) *error = "The file " + target + " could not be written.";
            removeQuietly(temp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        if (error) *error = "The file " + target + " could not be written: " + ec.message() + ".";
        removeQuietly(temp);
        return false;
    }
    return true;
}

}  // namespace tav::archive
