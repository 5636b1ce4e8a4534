/*
 * Callers reach the platform through launcher(), which reads one atomic pointer on each call and
 * falls back to a SystemLauncher built on first use. That launcher checks its target before
 * handing it to Qt, so a missing one gives false and no dialog or process. RecordingLauncher makes
 * no such checks: it appends the call and returns its preset result.
 */
#include "platform/launch/launch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <atomic>

namespace tav::launch {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A folder gives false as well, so the file methods refuse one.
bool isFile(const std::string& path) {
    return !path.empty() && QFileInfo(q(path)).isFile();
}

class SystemLauncher final : public Launcher {
public:
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::string& workingDir) override {
        if (program.empty())
            return false;
        // A missing folder is refused here rather than left to how the toolkit's
        // version reacts (older ones warned and started the program elsewhere).
        if (!workingDir.empty() && !QFileInfo(q(workingDir)).isDir())
            return false;
        QStringList list;
        list.reserve(static_cast<qsizetype>(args.size()));
        for (const auto& a : args)
            list << q(a);
        return QProcess::startDetached(q(program), list, q(workingDir));
    }

    bool showTextFile(const std::string& path) override {
        if (!isFile(path))
            return false;
#ifdef Q_OS_WIN
        return start("notepad.exe", {path}, {});
#else
        return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
#endif
    }

    bool openDocument(const std::string& path) override {
        if (!isFile(path))
            return false;
        // fromLocalFile keeps characters special to URLs as part of the name: in "a#1.pdf" the
        // "#1" would otherwise be read as a fragment.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
    }

    bool openFolder(const std::string& path) override {
        std::error_code ec;
        // With ec, a path that cannot be examined gives false instead of throwing.
        if (!std::filesystem::is_directory(path, ec))
            return false;
#ifdef Q_OS_WIN
        return start("explorer.exe", {path}, {});
#else
        return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
#endif
    }
};

SystemLauncher& systemLauncher() {
    static SystemLauncher instance;
    return instance;
}

// Only the pointer swap is atomic: a launcher set here must outlive every call made through a
// reference launcher() returned.
std::atomic<Launcher*> current{nullptr};

}  // namespace

Launcher& launcher() {
    Launcher* l = current.load();
    return l ? *l : systemLauncher();
}

void setLauncher(Launcher* l) { current.store(l); }

bool RecordingLauncher::start(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workingDir) {
    // The values follow the field order of Call, so the last, empty one is path.
    calls.push_back({Kind::Start, program, args, workingDir, {}});
    return result;
}

bool RecordingLauncher::showTextFile(const std::string& path) {
    calls.push_back({Kind::ShowTextFile, {}, {}, {}, path});
    return result;
}

bool RecordingLauncher::openDocument(const std::string& path) {
    calls.push_back({Kind::OpenDocument, {}, {}, {}, path});
    return result;
}

bool RecordingLauncher::openFolder(const std::string& path) {
    calls.push_back({Kind::OpenFolder, {}, {}, {}, path});
    return result;
}

}  // namespace tav::launch
