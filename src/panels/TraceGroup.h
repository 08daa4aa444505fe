#pragma once
// The file-group view: the open files in a tree with their colour icons, the current one
// marked; making another file current (double-click, context menu, Previous and Next),
// opening and closing; the "current file only" switch of the graph; and, on the right, the
// overview of the current trace.

#include "platform/ViewWidget.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace fv {

class CTraceFullView;

// Commands of the tree's context menu (menu 204).
enum FileGroupCommand : int {
    kCmdGroupSetCurrent = 32821,
    kCmdGroupOpen = 32825,
    kCmdGroupClose = 32822,
    kCmdGroupCloseAll = 32823,
    kCmdGroupExit = 32826,
};

// The places of the view's parts in a client area of W x H pixels; integer arithmetic.
struct FileGroupLayout {
    QRect tree, overview, previous, next, onlyCurrent;
};
FileGroupLayout fileGroupLayout(int W, int H);

// The name a tree item shows: the part of the path after its last separator.
QString fileNameOf(const std::string& path);

// The image list: 0 a plain document, 1 + s the file icon of slot s, 11 + s its
// current-file icon (with a check mark), all 16 x 16 in the slot's colour.
inline constexpr int kFileGroupImages = 21;
QList<QIcon> fileGroupImages();

class CFileTeam : public ViewWidget {
    Q_OBJECT
public:
    explicit CFileTeam(CQUARLODoc& doc, QWidget* parent = nullptr);

    void onInitialUpdate() override;
    void onUpdate(DocumentView* sender, int hint) override;

    // Double-click and command 32821: the selected item's file becomes current.
    void makeSelectedCurrent();
    // Buttons 1018 (Next, forward) and 1001 (Previous).
    void stepCurrent(bool forward);
    // Check box 1109.
    void onlyCurrentChanged();
    // Menu 204's first popup, with the states of the moment; the caller owns it.
    QMenu* buildContextMenu(QWidget* parent);
    void runMenuCommand(int id);

    // Where commands for the main window and the document go (Open, Close, Close All).
    std::function<void(int)> sendCommand;
    // Shows the context menu at a global position and returns the chosen entry; tests
    // replace it. Without it the menu runs modally at the pointer.
    std::function<QAction*(QMenu&, const QPoint&)> chooseFromMenu;

    QTreeWidget* tree() const { return tree_; }
    CTraceFullView* overview() const { return overview_; }
    QFrame* overviewFrame() const { return overviewFrame_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QCheckBox* onlyCurrentBox() const { return onlyCurrentBox_; }
    QTreeWidgetItem* currentItem() const { return currentItem_; }
    int currentIndex() const { return currentIndex_; }
    // The image index an item shows and the slot it stands for.
    static int imageOf(const QTreeWidgetItem* item);
    static int slotOf(const QTreeWidgetItem* item);

Q_SIGNALS:
    // The document's captions changed; the window titles follow.
    void captionsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildTree();
    void layoutControls();
    void nameControls();
    void setImage(QTreeWidgetItem* item, int image);
    void announceCurrentChange();

    QTreeWidget* tree_;
    QPushButton* previous_;
    QPushButton* next_;
    QCheckBox* onlyCurrentBox_;
    QFrame* overviewFrame_ = nullptr;
    CTraceFullView* overview_ = nullptr;
    QList<QIcon> icons_;
    QTreeWidgetItem* currentItem_ = nullptr;
    int currentIndex_ = 0;
    bool arrowsShown_ = false;
};

}  // namespace fv
