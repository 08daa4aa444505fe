#pragma once
// Dialog 192: the upload's progress, read from the worker's two values every 500 ms.

#include "upload/UploadProtocol.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace fv {

class CUploadFileProgress : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;
    static constexpr const char* kBar = "1032";
    static constexpr const char* kStatus = "1033";
    static constexpr const char* kLabel = "1084";

    explicit CUploadFileProgress(const UploadProgress& progress, QWidget* parent = nullptr);

    // One tick of the timer: the first matching rule sets bar, status and the end.
    void tick();
    QTimer* timer() const { return timer_; }

private:
    const UploadProgress& progress_;
    QProgressBar* bar_;
    QLabel* status_;
    QPushButton* ok_;
    QTimer* timer_;
};

}  // namespace fv
