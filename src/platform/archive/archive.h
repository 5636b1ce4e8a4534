#pragma once
// ZIP archives for backups: write an archive of files and folders, list what an
// archive holds, and take single entries back out.
//
//   archive::Writer zip;
//   if (!zip.open(path)) fail(zip.error());
//   zip.addFile(paths::join({dir, "company.dbf"}), "company.dbf");
//   zip.addFolder(paths::join({dir, "ABC12"}), "ABC12");
//   if (!zip.close()) fail(zip.error());
//
// The archive is built under a temporary name beside its final one and takes the
// final name only when it was written completely, so a failed write never leaves a
// half archive (nor harms an earlier archive of the same name). Entry names use '/'
// between their parts, relative to whatever the caller chose as the root.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;   // libzip's archive handle

namespace tav::archive {

struct Entry {
    std::string name;      // "ABC12/zarel/assessee.dbf"; a folder's ends with '/'
    uint64_t size = 0;     // uncompressed bytes
    bool folder = false;
};

class Writer {
public:
    Writer() = default;
    ~Writer();   // an archive still open is discarded
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Begins the archive that will be `path`. False (with error()) when it cannot
    // be begun, for example when its folder is missing or not writable.
    bool open(const std::string& path);
    bool isOpen() const { return zip_ != nullptr; }

    // Adds one file as the entry `name`. A file that cannot be read is left out
    // and noted in skipped(); false then.
    bool addFile(const std::string& file, const std::string& name);
    // Adds a folder and everything below it, each entry `name` + "/" + its path
    // below the folder; folders (empty ones too) get entries of their own. Links
    // are not followed. False when the folder is missing (nothing is added then);
    // unreadable files below it are left out and noted in skipped().
    bool addFolder(const std::string& folder, const std::string& name);

    // Writes the archive and gives it its final name, replacing an archive of that
    // name. False (with error()) when it could not be written; nothing new is then
    // left under either name.
    bool close();
    // Gives up the archive: nothing is written.
    void discard();

    const std::string& error() const { return error_; }
    // Files that could not be read and are not in the archive.
    const std::vector<std::string>& skipped() const { return skipped_; }
    // Entries added so far.
    size_t entryCount() const { return entries_; }

private:
    bool addDirEntry(const std::string& name);

    ::zip* zip_ = nullptr;
    std::string final_;
    std::string temp_;
    std::string error_;
    std::vector<std::string> skipped_;
    size_t entries_ = 0;
};

// The entries of an archive in their stored order; nothing (with `error`) when it
// cannot be read.
std::optional<std::vector<Entry>> list(const std::string& archivePath, std::string* error = nullptr);

// The bytes of one entry; nothing (with `error`) when the archive or the entry
// cannot be read.
std::optional<std::string> read(const std::string& archivePath, const std::string& entryName,
                                std::string* error = nullptr);

// Puts one entry back as the file `target` (its folder must exist), replacing the
// file only once the entry has been read whole. False (with `error`) otherwise. A
// table put back this way is new to the table engine: tell it (Table::invalidate).
bool extract(const std::string& archivePath, const std::string& entryName, const std::string& target,
             std::string* error = nullptr);

}  // namespace tav::archive
