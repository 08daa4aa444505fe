/*
 * Builds the main window around a tiled MDI area: two menu sets over the router's actions, a
 * toolbar, and a status bar with a pointer readout and three lock panes. The child menus show
 * while a child window is active and the frame menus otherwise, switched from the area's
 * activation signal. Each action made through command() is remembered so that retranslate can
 * reapply its texts, and each top-level menu refreshes the router as it opens. Children are placed
 * by layoutFor on every viewport resize.
 */
#include "app/MainFrm.h"

#include "app/ChildFrames.h"
#include "app/MenuTexts.h"
#include "app/ToolIcons.h"
#include "display/qt/SetLink4Pt.h"
#include "display/qt/SetRefl3Point.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "platform/LockIndicators.h"
#include "platform/QtPrompts.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

namespace fv {

namespace {

constexpr const char* kReadoutPaneName = "pointerReadout";
constexpr const char* kLanguageMenuName = "languageMenu";
// Only its width matters: the readout pane is at least as wide as this text plus 8 pixels.
constexpr const char* kReadoutSizing = "-0000.0000 kft   -00.000 dB";
// In pane order, indexed like lockPanes_ and like readLockStates' result.
constexpr TextId kLockTexts[] = {kTextCapsLock, kTextNumLock, kTextScrollLock};
constexpr int kFirstLockPaneId = 59137;

constexpr int kSeparator = 0;  // in a list of commands: a separator line

constexpr int kToolIconSize = 24;  // the grid the toolbar's drawings are made on

constexpr int kToolBar[] = {57601, 57602, 57603, 32808, 32868, 32830, 32831, 32815, 32869, 32781, 32772,
                            32773, 32870, 32784, 32771, 32806, 32853, 32871, 32792, 32793, 32795, kSeparator, 57664};

}  // namespace

// The left column is a third wide, split into thirds; the right column runs from (w-3)/3 and is
// two thirds wide. For 1200 x 900: group (0,0,400,300), para1 at y 300, para2 at y 600, trace
// (399,0,798,600) and event (399,600,798,300).
ChildLayout layoutFor(int w, int h) {
    // The status and tool bars lie outside the tiling area already, so the full height counts.
    ChildLayout l;
    l.group = QRect(0, 0, w / 3, h / 3);
    l.para1 = QRect(0, h / 3, w / 3, h / 3);
    l.para2 = QRect(0, 2 * h / 3, w / 3, h / 3);
    l.event = QRect((w - 3) / 3, 2 * h / 3, 2 * (w - 3) / 3, h / 3);
    l.trace = QRect((w - 3) / 3, 0, 2 * (w - 3) / 3, 2 * h / 3);
    return l;
}

CMainFrame::CMainFrame(CQUARLODoc& doc, CommandRouter& router)
    : doc_(doc), router_(router), mdi_(new QMdiArea(this)) {
    setObjectName("CMainFrame");
    setCentralWidget(mdi_);
    setAcceptDrops(true);
    mdi_->viewport()->installEventFilter(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // lastActive_ is left unchanged when w is null, so it keeps naming the last child window.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (auto* f = qobject_cast<ChildFrame*>(w)) {
            lastActive_ = f;
            if (f == frame(Frame::Trace)) f->view()->setFocus();  // the graph takes the keys
        }
        // A null w, with no child active, swaps in the frame menus; the router is then refreshed
        // for the new active window.
        showMenus(w != nullptr);
        router_.refresh();
    });
    buildMenus();
    buildFrameMenus();
    // The bar is still empty here, so showMenus passes its early return and installs the frame
    // menus.
    showMenus(false);
    buildToolBar();
    buildStatusBar();
    // An application-wide filter, so key releases and activation reach eventFilter from any
    // widget; the destructor removes it.
    qApp->installEventFilter(this);
    updateLockPanes();
    setWindowTitle(toQString(doc_.title));
    // A roomy first size, but never larger than the screen it opens on.
    QSize size(1280, 800);
    // For an available 1000 x 700 screen the bound is 950 x 665, which replaces 1280 x 800;
    // without a primary screen the size stays 1280 x 800.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 95 / 100);
    resize(size);
    createMarkerDialogs();
}

void CMainFrame::createMarkerDialogs() {
    auto send = [this](int id) { sendToGraph(id); };
    // The holders keep factories: each dialog is made by its lambda, parented to this window, and
    // sends its commands through sendToGraph.
    reflDialog_ = std::make_unique<MarkerDialogHolder>([this, send] { return new CSetRefl3Point(send, this); });
    spliceDialog_ = std::make_unique<MarkerDialogHolder>([this, send] { return new CSetLink4Pt(send, this); });
    // The document gets raw pointers to the holders; the destructor nulls them before the holders
    // are freed.
    doc_.reflDialog = reflDialog_.get();
    doc_.spliceDialog = spliceDialog_.get();
}

// The dialogs' commands always reach the graph, whichever window was active before: a
// set-up left without its cancel would block the add and modify commands for good.
void CMainFrame::sendToGraph(int id) {
    // Nothing runs if the trace window is not set yet or its view is not a CommandTarget; the
    // refresh happens in either case.
    if (ChildFrame* f = frame(Frame::Trace))
        if (auto* target = dynamic_cast<CommandTarget*>(f->view())) target->runCommand(id);
    router_.refresh();
}

CMainFrame::~CMainFrame() {
    // The child windows go after this object has stopped being a main frame: let no signal
    // or event of theirs reach it then.
    disconnect(mdi_, nullptr, this, nullptr);
    // The holders die with this object, so the document must not keep pointing at them.
    doc_.reflDialog = nullptr;
    doc_.spliceDialog = nullptr;
    qApp->removeEventFilter(this);
    mdi_->viewport()->removeEventFilter(this);
}

QAction* CMainFrame::command(int id) {
    // router_.action gives the one action of the id, used by every menu, toolbar and shortcut;
    // recording the id lets retranslate reapply its texts.
    QAction* a = router_.action(id);
    applyCommandTexts(a, id);
    textedCommands_.insert(id);
    return a;
}

// The item text, the status-bar prompt and the tool tip of a command in the shown language.
// A command without its own prompt is prompted by its item text; a toolbar-only command is
// named by its tip.
void CMainFrame::applyCommandTexts(QAction* a, int id) {
    const char* item = menuItemText(id);
    QString status, tip;
    if (const char* p = commandPromptText(id)) {
        const QString text = QString::fromUtf8(p);
        // A prompt "Zoom out one step\nZoom Out" gives the status "Zoom out one step" and the tip
        // "Zoom Out"; a prompt without a newline serves as both.
        const qsizetype nl = text.indexOf('\n');
        status = nl < 0 ? text : text.left(nl);
        tip = nl < 0 ? text : text.mid(nl + 1);
    } else if (item) {
        QString t = QString::fromUtf8(item);
        // The item "&Save\tCtrl+S" is cut at the tab and stripped of '&', giving "Save" for both
        // status and tip.
        t = t.left(t.indexOf('\t') < 0 ? t.size() : t.indexOf('\t')).remove('&');
        status = tip = t;
    }
    // With neither text, the action's text, status tip and tool tip are all empty.
    a->setText(item ? QString::fromUtf8(item) : tip);
    a->setStatusTip(status);
    a->setToolTip(tip);
}

void CMainFrame::addCommands(QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == kSeparator) menu->addSeparator();
        else menu->addAction(command(id));
    }
}

QMenu* CMainFrame::titledMenu(MenuTitle title, QWidget* parent) {
    // Each titled menu is recorded with its title, so that retranslate can retitle it.
    auto* m = new QMenu(QString::fromUtf8(menuTitleText(title)), parent);
    titledMenus_.emplace_back(m, title);
    return m;
}

void CMainFrame::buildMenus() {
    auto menu = [this](MenuTitle title) {
        QMenu* m = titledMenu(title, this);
        // childMenus_ lists only the top-level menus shown while a child is active; submenus go
        // through titledMenu alone.
        childMenus_ << m;
        return m;
    };
    QMenu* file = menu(MenuTitle::File);
    addCommands(file, {kCmdOpen, kSeparator, kCmdClose, kCmdCloseAll, kSeparator, kCmdSave, kCmdSaveAs, kCmdExportPdf,
                       kSeparator, kCmdUpload, kCmdUsbLinkTest, kSeparator, kCmdExit, kSeparator, kSeparator});
    recentMenu_ = titledMenu(MenuTitle::Recent, file);
    file->addMenu(recentMenu_);
    recentMenu_->menuAction()->setObjectName(QString::number(kCmdRecentFile));

    QMenu* print = menu(MenuTitle::Print);
    addCommands(print, {kCmdPrint, kCmdPrintPreview, kSeparator, kCmdBatchPrint, kCmdBatchPrintPreview, kSeparator,
                        kCmdReportOptions, kSeparator, kCmdPrintSetup});

    QMenu* edit = menu(MenuTitle::Edit);
    addCommands(edit, {kSeparator, kCmdEditFileInfo, kCmdBatchEditFileInfo});

    QMenu* view = menu(MenuTitle::View);
    addCommands(view, {kCmdZoomOut, kCmdShowWholeTrace, kCmdClearCurrentOffset, kCmdClearAllOffsets, kCmdLengthUnit});
    QMenu* language = titledMenu(MenuTitle::Language, view);
    view->addMenu(language)->setObjectName(kLanguageMenuName);
    addCommands(language, {kCmdLanguageChinese, kCmdLanguageEnglish});

    QMenu* window = menu(MenuTitle::Window);
    addCommands(window, {kCmdTile});

    QMenu* help = menu(MenuTitle::Help);
    addCommands(help, {kCmdAbout});

    // Accelerators: one action per command, so the keys follow its enable state.
    router_.action(kCmdOpen)->setShortcut(QKeySequence("Ctrl+O"));
    router_.action(kCmdSave)->setShortcut(QKeySequence("Ctrl+S"));
    QAction* filePrint = command(kCmdFilePrint);
    filePrint->setShortcut(QKeySequence("Ctrl+P"));
    // These commands are in no child menu, so adding them to the window keeps their shortcuts
    // working; print preview gets no key here.
    addAction(filePrint);
    addAction(command(kCmdFilePrintPreview));
    QAction* newFile = command(kCmdNew);
    newFile->setShortcut(QKeySequence("Ctrl+N"));
    addAction(newFile);

    // Each top-level child menu refreshes the router just before it opens; the language submenu is
    // not connected on its own.
    for (QMenu* m : {file, print, edit, view, window, help})
        connect(m, &QMenu::aboutToShow, &router_, &CommandRouter::refresh);
}

void CMainFrame::buildFrameMenus() {
    auto menu = [this](MenuTitle title) {
        QMenu* m = titledMenu(title, this);
        frameMenus_ << m;
        connect(m, &QMenu::aboutToShow, &router_, &CommandRouter::refresh);
        return m;
    };
    QMenu* file = menu(MenuTitle::FrameFile);
    addCommands(file, {kCmdNew, kCmdOpen, kCmdPrintSetup, kSeparator, kCmdUpload, kCmdUsbLinkTest, kSeparator});
    frameRecentMenu_ = titledMenu(MenuTitle::FrameRecent, file);
    file->addMenu(frameRecentMenu_);
    frameRecentMenu_->menuAction()->setObjectName(QString::number(kCmdRecentFile));
    addCommands(file, {kSeparator, kCmdExit});
    QMenu* view = menu(MenuTitle::FrameView);
    addCommands(view, {kCmdToolBar, kCmdStatusBar, kCmdThreePointDone, kCmdFourPointDone, kCmdFourPointCancel});
    QMenu* help = menu(MenuTitle::FrameHelp);
    addCommands(help, {kCmdAbout});
    applyRecentPrompts();
}

void CMainFrame::applyRecentPrompts() {
    for (QMenu* m : {recentMenu_, frameRecentMenu_})
        if (m) m->menuAction()->setStatusTip(QString::fromUtf8(commandPromptText(kCmdRecentFile)));
}

void CMainFrame::retranslate() {
    for (const auto& [menu, title] : titledMenus_) menu->setTitle(QString::fromUtf8(menuTitleText(title)));
    // Only commands passed through command() are retexted; toolbar placeholders never are.
    for (int id : textedCommands_) applyCommandTexts(router_.action(id), id);
    applyRecentPrompts();
    sizeLockPanes();
    updateLockPanes();
    // Clearing emits messageChanged with an empty text, which the status bar's handler turns into
    // the Ready text of the new language.
    statusBar()->clearMessage();  // the idle prompt, in the new language
    for (MarkerDialogHolder* d : {reflDialog_.get(), spliceDialog_.get()})
        if (d) d->retranslate();
    updateFrameTitles();
}

void CMainFrame::showMenus(bool childActive) {
    // Nothing is done when the wanted set is already shown; the empty-bar check lets the first
    // call through.
    if (childActive == childMenusShown_ && !menuBar()->actions().isEmpty()) return;
    childMenusShown_ = childActive;
    // The menus are children of the window, so clear only removes their entries from the bar.
    menuBar()->clear();
    for (QMenu* m : childActive ? childMenus_ : frameMenus_) menuBar()->addMenu(m);
}

void CMainFrame::buildToolBar() {
    toolBar_ = addToolBar("128");
    toolBar_->setObjectName("toolbar128");
    toolBar_->setMovable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setIconSize(QSize(kToolIconSize, kToolIconSize));
    for (int id : kToolBar) {
        if (id == kSeparator) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = router_.action(id);
        if (isToolbarPlaceholder(id)) {  // no handler: a disabled blank, without a name or tip
            toolBar_->addAction(a);
            continue;
        }
        command(id);
        a->setIcon(toolIcon(id));
        toolBar_->addAction(a);
    }
}

void CMainFrame::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->showMessage(QString::fromUtf8(textOf(kTextReady)));
    // Whenever a temporary message or status tip clears, the Ready text comes back.
    connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& m) {
        if (m.isEmpty()) bar->showMessage(QString::fromUtf8(textOf(kTextReady)));
    });
    // Before the lock panes, sized for a long reading so that it does not jump as it changes.
    readoutPane_ = new QLabel(this);
    readoutPane_->setObjectName(kReadoutPaneName);
    readoutPane_->setMinimumWidth(readoutPane_->fontMetrics().horizontalAdvance(kReadoutSizing) + 8);
    bar->addPermanentWidget(readoutPane_);
    for (size_t i = 0; i < lockPanes_.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("lock%1").arg(kFirstLockPaneId + int(i)));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(l);
        lockPanes_[i] = l;
    }
    sizeLockPanes();
}

// Each lock pane is sized for its text, and shown blank while the lock state is not known.
void CMainFrame::sizeLockPanes() {
    for (size_t i = 0; i < lockPanes_.size(); ++i) {
        QLabel* l = lockPanes_[i];
        // The width follows the current language's text plus 8 pixels; retranslate calls this
        // again.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QString::fromUtf8(textOf(kLockTexts[i]))) + 8);
    }
}

void CMainFrame::showPointerReadout(const QString& text) { readoutPane_->setText(text); }

void CMainFrame::setFrame(Frame which, ChildFrame* frame) {
    frames_[size_t(which)] = frame;
    // The area takes the frame and its close button is removed; every frame that is set re-runs
    // the layout, which skips frames not set yet.
    mdi_->addSubWindow(frame);
    frame->removeCloseButton();
    frame->show();
    layoutChildren();
}

void CMainFrame::layoutChildren() {
    const QSize area = mdi_->viewport()->size();
    const ChildLayout l = layoutFor(area.width(), area.height());
    const std::pair<Frame, QRect> places[] = {{Frame::Group, l.group}, {Frame::Para1, l.para1},
                                               {Frame::Para2, l.para2}, {Frame::Event, l.event},
                                               {Frame::Trace, l.trace}};
    for (const auto& [which, rect] : places) {
        ChildFrame* f = frame(which);
        if (!f) continue;
        // Event and trace are brought back from a minimized or maximized state before their
        // rectangle is applied.
        if (which == Frame::Event || which == Frame::Trace) f->showNormal();
        f->setGeometry(rect);
    }
}

namespace {

QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when a local file is present, so other drags show as refused.
    if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    Q_EMIT filesDropped(files);
}

void CMainFrame::updateFrameTitles() {
    for (ChildFrame* f : frames_)
        if (f) f->updateTitle();
    setWindowTitle(toQString(doc_.title));
}

void CMainFrame::setRecentFiles(const QStringList& files) {
    // Both File menus list the same files: menu 129's and the frame's own menu 128.
    for (QMenu* menu : {recentMenu_, frameRecentMenu_}) {
        menu->clear();
        // Entries read "&1 path", "&2 path" and so on, so the digit is the entry's access key;
        // each action emits its own path.
        int n = 1;
        for (const QString& f : files) {
            QAction* a = menu->addAction(QString("&%1 %2").arg(n++).arg(f));
            connect(a, &QAction::triggered, this, [this, f] { Q_EMIT recentFileChosen(f); });
        }
        menu->setEnabled(!files.isEmpty());
    }
}

void CMainFrame::updateLockPanes() {
    const auto states = readLockStates();
    // When readLockStates gives no value every pane is blank; otherwise each pane shows its text
    // only while its lock is on.
    for (size_t i = 0; i < lockPanes_.size(); ++i)
        lockPanes_[i]->setText(states && (*states)[i] ? QString::fromUtf8(textOf(kLockTexts[i])) : QString());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A viewport resize re-tiles the children; the event is then handed to the base class's filter
    // to decide.
    if (watched == mdi_->viewport() && event->type() == QEvent::Resize) layoutChildren();
    // The lock states are read when they can have changed: on keys and on activation.
    if (watched == qApp && (event->type() == QEvent::KeyRelease || event->type() == QEvent::ApplicationActivate))
        updateLockPanes();
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::runCommand(int id) {
    switch (id) {
        case kCmdToolBar: toolBar_->setHidden(!toolBar_->isHidden()); return true;
        case kCmdStatusBar: statusBar()->setHidden(!statusBar()->isHidden()); return true;
        default: return false;
    }
}

bool CMainFrame::handlesCommand(int id) const { return id == kCmdToolBar || id == kCmdStatusBar; }

std::optional<bool> CMainFrame::commandChecked(int id) const {
    if (id == kCmdToolBar) return toolBar_ && !toolBar_->isHidden();
    if (id == kCmdStatusBar) return !statusBar()->isHidden();
    return std::nullopt;
}

std::optional<bool> CMainFrame::commandEnabled(int id) const {
    // Scanning is enabled only while the document's analysisSwitch is nonzero; other ids get no
    // answer here.
    if (id == kCmdScanTrace) return doc_.analysisSwitch != 0;
    return std::nullopt;
}

}  // namespace fv
