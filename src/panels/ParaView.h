#pragma once
// The two panels of label/value rows: serial 1 is the marker panel ("标尺") with the A-B
// readings and the readings at the active marker; any other serial is the parameter panel
// ("参数") with three tabs along its bottom edge. Neither edits the document, apart from
// the measurement-time rule of the fibre tab.

#include "document/ParaRows.h"
#include "platform/ViewWidget.h"

class QTabBar;
class QTableWidget;

namespace fv {

class CParaView : public ViewWidget {
    Q_OBJECT
public:
    CParaView(CQUARLODoc& doc, int serial, QWidget* parent = nullptr);
    int serial() const { return serial_; }
    bool isMarkerPanel() const { return serial_ == 1; }

    void onInitialUpdate() override;
    void onUpdate(DocumentView* sender, int hint) override;

    QTabBar* tabs() const { return tabs_; }
    QTableWidget* mainList() const { return mainList_; }
    QTableWidget* fileList() const { return fileList_; }
    // The rows of the list that shows now, as label and value.
    std::vector<ParaRow> shownRows() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refill();
    void refreshMarkerRows();
    void onTabChanged(int index);
    void placeChildren();
    void nameTabs();

    int serial_;
    QTabBar* tabs_ = nullptr;
    QTableWidget* mainList_ = nullptr;
    QTableWidget* fileList_ = nullptr;
    bool columnsBuilt_ = false;  // both lists
};

}  // namespace fv
