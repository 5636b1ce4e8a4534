#pragma once
// `repw`: the statement of a return and quarter of the open company and the
// validation utility's reports of it. The statement opens in an editing window of
// the program, the reports in the system's web browser; a button is enabled only
// while its file exists.
#include <QWidget>

#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tav::statements {

class ResultViewer : public QWidget {
    Q_OBJECT
public:
    explicit ResultViewer(QWidget* parent = nullptr);

    // VRET: 24, 26 or 27
    int vret() const;
    int quarter() const;

    QComboBox* returns() const { return combo1_; }
    QComboBox* period() const { return vperiod_; }
    QPushButton* inputButton() const { return input_; }
    QPushButton* errorButton() const { return rerr_; }
    QPushButton* reportButton() const { return rrep_; }
    // Names the files of the chosen return and quarter that are not there.
    QLabel* missing() const { return missing_; }

    // Enables each button by whether its file exists now.
    void refresh();

private:
    void open(int which);

    QComboBox *combo1_ = nullptr, *vperiod_ = nullptr;
    QPushButton *input_ = nullptr, *rerr_ = nullptr, *rrep_ = nullptr;
    QLabel* missing_ = nullptr;
};

// The statement's text, to read, change and save.
class StatementEditor : public QWidget {
    Q_OBJECT
public:
    explicit StatementEditor(std::string path, QWidget* parent = nullptr);
    QPlainTextEdit* edit() const { return edit_; }
    // Writes the text back with CR LF line ends; false (after a message) when it cannot.
    bool save();

private:
    std::string path_;
    QPlainTextEdit* edit_ = nullptr;
};

// Registers "repw".
void registerViewerOpeners();

}  // namespace tav::statements
