#pragma once
// The main window: menus, toolbar, status bar and the tiled area of the five child windows.

#include "app/MenuTexts.h"
#include "platform/CommandRouter.h"

#include <QMainWindow>
#include <QRect>
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace fv {

class CQUARLODoc;
class ChildFrame;
class MarkerDialogHolder;

// Where each child window goes in a client area of w x h pixels.
struct ChildLayout {
    QRect group, para1, para2, event, trace;
};
ChildLayout layoutFor(int w, int h);

class CMainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    CMainFrame(CQUARLODoc& doc, CommandRouter& router);
    ~CMainFrame() override;
    // Runs a command on the trace graph, whichever window is active.
    void sendToGraph(int id);

    QMdiArea* mdiArea() const { return mdi_; }
    enum class Frame { Trace, Event, Para1, Para2, Group };
    void setFrame(Frame which, ChildFrame* frame);
    ChildFrame* frame(Frame which) const { return frames_[size_t(which)]; }

    // Places the five child windows; on every resize and by the tiling command.
    void layoutChildren();
    void updateFrameTitles();
    // Every menu title, item, prompt and tool tip, the status bar's panes and the open
    // marker dialogs again, in the language the text table now shows.
    void retranslate();
    // The recent-file list of the File menu.
    void setRecentFiles(const QStringList& files);
    // The distance and level under the graph's pointer, in the status bar; empty clears it.
    void showPointerReadout(const QString& text);
    QLabel* readoutPane() const { return readoutPane_; }
    // The child window last made active; commands of the modeless dialogs go to its view.
    ChildFrame* lastActiveFrame() const { return lastActive_; }

    // The two modeless marker dialogs, created on first use (for tests).
    MarkerDialogHolder* reflDialog() const { return reflDialog_.get(); }
    MarkerDialogHolder* spliceDialog() const { return spliceDialog_.get(); }

    bool runCommand(int id) override;
    bool handlesCommand(int id) const override;
    std::optional<bool> commandEnabled(int id) const override;
    std::optional<bool> commandChecked(int id) const override;

Q_SIGNALS:
    void recentFileChosen(const QString& path);
    // Local files dropped on the window, to be opened as the open command opens them.
    void filesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildFrameMenus();
    // Menu 129 while a child window is active, the frame's own menu 128 while none is.
    void showMenus(bool childActive);
    void buildToolBar();
    void buildStatusBar();
    void updateLockPanes();
    void sizeLockPanes();
    void applyRecentPrompts();
    // The action of a command with its texts; they follow the language from then on.
    QAction* command(int id);
    static void applyCommandTexts(QAction* a, int id);
    QMenu* titledMenu(MenuTitle title, QWidget* parent);
    // Appends the commands' actions in order; 0 stands for a separator.
    void addCommands(QMenu* menu, std::initializer_list<int> ids);

    CQUARLODoc& doc_;
    CommandRouter& router_;
    QMdiArea* mdi_;
    QMenu* childMenuFile_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* frameRecentMenu_ = nullptr;
    QList<QMenu*> childMenus_, frameMenus_;
    std::vector<std::pair<QMenu*, MenuTitle>> titledMenus_;
    std::set<int> textedCommands_;
    bool childMenusShown_ = false;
    QToolBar* toolBar_ = nullptr;
    std::array<ChildFrame*, 5> frames_{};
    ChildFrame* lastActive_ = nullptr;
    std::array<QLabel*, 3> lockPanes_{};
    QLabel* readoutPane_ = nullptr;
    void createMarkerDialogs();
    std::unique_ptr<MarkerDialogHolder> reflDialog_, spliceDialog_;
};

}  // namespace fv
