#pragma once
// The event table: one row per event of the current trace. Picking a row moves the active
// marker onto the event for the other views; after every update the row nearest to the
// active marker is selected. Its menu deletes an event, makes one the fibre end, or has it
// re-measured with the marker modes.

#include "document/DocumentCommands.h"
#include "document/EventTable.h"
#include "platform/ViewWidget.h"

#include <functional>
#include <vector>

class QMenu;

namespace fv {

class CListCtrlEx;
class EventTableModel;

class CEventView : public ViewWidget {
    Q_OBJECT
public:
    explicit CEventView(CQUARLODoc& doc, QWidget* parent = nullptr);
    ~CEventView() override;

    void onUpdate(DocumentView* sender, int hint) override;

    CListCtrlEx* list() const { return list_; }
    EventTableModel* model() const { return model_; }
    bool columnsBuilt() const { return columnsBuilt_; }

    // Menu 187 for the current state (the caller owns it), and what its commands do.
    QMenu* buildContextMenu(QWidget* parent);
    void runMenuCommand(int id);

    // Starts the marker mode that re-measures event r (the modify command). Until one is
    // set, the menu's modify entry stays disabled.
    void setModifyEventHandler(std::function<void(int)> handler) { modifyEvent_ = std::move(handler); }

    // Builds the rows again from the current trace, and selects the row nearest the marker.
    void refillRows();
    void selectNearestRow();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildColumns();
    void fitColumn(int column);
    // The headers again: those that name the length unit, or all of them (a new language).
    void rewriteHeaders(bool onlyUnitColumns);
    void onUserSelection();

    CListCtrlEx* list_;
    EventTableModel* model_;
    bool columnsBuilt_ = false;
    bool selecting_ = false;  // the program is setting the selection: not the user's pick
    std::function<void(int)> modifyEvent_;
};

}  // namespace fv
