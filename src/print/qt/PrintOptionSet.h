#pragma once
// "设置打印报告选项": which sections the report prints and whether four report pages share a
// sheet. The graph's own options (grid, markers, marker readings) follow the graph's box.

#include "document/Settings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QRadioButton;

namespace fv {

class CPrintOptionSet : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog, also the widgets' object names.
    enum Control : int {
        kFileInfo = 1066, kTraceInfo = 1072, kTrace = 1067, kGrid = 1071, kMarker = 1070,
        kMarkerInfo = 1068, kEvent = 1069, kCompactUnused = 1074, kNormalPage = 1091, kCompactPage = 1092,
    };

    explicit CPrintOptionSet(const ReportFlags& flags, QWidget* parent = nullptr);
    ReportFlags flags() const;
    QCheckBox* check(Control id) const;
    QRadioButton* radio(Control id) const;

    // Shows the dialog on `flags`; true, with the flags changed, when it ends with OK.
    static bool ask(ReportFlags& flags, QWidget* parent);

private:
    void followTrace();

    struct Binding {
        Control id;
        int ReportFlags::*field;
        QCheckBox* box;
    };
    std::array<Binding, 7> bindings_;
    QRadioButton* normal_;
    QRadioButton* compact_;
};

}  // namespace fv
