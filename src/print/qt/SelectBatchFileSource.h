#pragma once
// "多个文件打印": whether a batch prints the open files or files chosen on disk. The PDF
// export offers the current trace as a third choice.

#include <QDialog>

#include <optional>

class QRadioButton;

namespace fv {

// The dialog's choice: the batch sources, and the export's current trace.
enum class ReportSource : int { OpenFiles = 0, FileSystem = 1, CurrentTrace = 2 };

class CSelectBatchFileSource : public QDialog {
    Q_OBJECT
public:
    enum Control : int { kOpenFiles = 1064, kFileSystem = 1065, kCurrentTrace = 1093 };

    // `offerCurrent`: show the current trace as a choice, chosen at first when
    // `currentAvailable`; otherwise the dialog starts on the file system.
    explicit CSelectBatchFileSource(QWidget* parent = nullptr, bool offerCurrent = false,
                                    bool currentAvailable = false);
    ReportSource choice() const;
    QRadioButton* radio(Control id) const;

    static std::optional<ReportSource> ask(QWidget* parent, bool offerCurrent = false, bool currentAvailable = false);

private:
    QRadioButton* openFiles_;
    QRadioButton* fileSystem_;
    QRadioButton* current_ = nullptr;
};

}  // namespace fv
