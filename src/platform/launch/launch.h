#pragma once
// Outside programs, viewers and documents. Programs are started directly with an
// argument list, never through a shell, and never waited for. Everything goes through
// launcher(), so tests can put a RecordingLauncher in its place.
#include <string>
#include <vector>

namespace tav::launch {

class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts `program` (a path, or a name looked up on PATH) with `args` in
    // `workingDir` (empty: the current folder) and returns at once. False when the
    // program does not exist, cannot be started or the folder does not exist.
    virtual bool start(const std::string& program, const std::vector<std::string>& args,
                       const std::string& workingDir) = 0;

    // Shows a text file in the platform's text viewer (Notepad on Windows, the
    // desktop's default viewer elsewhere). False when the file does not exist or no
    // viewer could be started.
    virtual bool showTextFile(const std::string& path) = 0;

    // Opens a file in the program the desktop associates with it (a workbook in the
    // spreadsheet program, a PDF in the reader). False when the file does not exist or
    // nothing could open it.
    virtual bool openDocument(const std::string& path) = 0;

    // Shows a folder in the system's file browser, without waiting. False when the
    // folder does not exist or no browser could be started.
    virtual bool openFolder(const std::string& path) = 0;
};

// The process-wide launcher: the real one unless a test has set another.
Launcher& launcher();
// Puts `l` in place of the real launcher (not owned); nullptr restores the real one.
void setLauncher(Launcher* l);

// For tests: records every call and starts nothing.
class RecordingLauncher : public Launcher {
public:
    enum class Kind { Start, ShowTextFile, OpenDocument, OpenFolder };
    struct Call {
        Kind kind;
        std::string program;            // Start only
        std::vector<std::string> args;  // Start only
        std::string workingDir;         // Start only
        std::string path;               // ShowTextFile, OpenDocument and OpenFolder only
    };

    std::vector<Call> calls;
    bool result = true;  // what every call returns

    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::string& workingDir) override;
    bool showTextFile(const std::string& path) override;
    bool openDocument(const std::string& path) override;
    bool openFolder(const std::string& path) override;
};

}  // namespace tav::launch
