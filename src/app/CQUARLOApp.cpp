#include "app/CQUARLOApp.h"

#include "app/ChildFrames.h"
#include "app/LanguageSwitch.h"
#include "app/LengthUnit.h"
#include "app/MainFrm.h"
#include "app/MyOpenDlg.h"
#include "app/ToolIcons.h"
#include "display/MarkerModes.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/EventTable.h"
#include "document/MarkerDialogs.h"
#include "document/ScanCommand.h"
#include "document/Settings.h"
#include "document/TextTable.h"
#include "panels/EventView.h"
#include "panels/ParaView.h"
#include "panels/TraceGroup.h"
#include "platform/QtPrompts.h"
#include "print/qt/ReportCommands.h"
#include "sorfile/BatchEdit.h"
#include "sorfile/qt/DlgBatchEdit.h"
#include "sorfile/qt/FifleGenParaDlg.h"
#include "upload/UsbIds.h"
#include "upload/qt/DlgSetCom.h"
#include "upload/qt/UploadFileProgress.h"
#include "upload/usb/usb_com.h"

#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QSettings>
#include <QVBoxLayout>

namespace fv {

namespace {
constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
constexpr const char* kSettingsApplication = "Fibrovue";
constexpr int kAboutIconSize = 64;
constexpr const char* kDesktopFileName = "fibrovue";  // the installed fibrovue.desktop  // the program icon beside the About box's text
}  // namespace

// The document's commands and enable rules, in the command route.
class CQUARLOApp::DocumentTarget : public CommandTarget {
public:
    explicit DocumentTarget(CQUARLOApp& app) : app_(app) {}

    bool runCommand(int id) override {
        CQUARLODoc& doc = app_.document();
        switch (id) {
            case kCmdClose: closeCurrent(doc); break;
            case kCmdCloseAll: closeAll(doc); break;
            case kCmdSave: save(doc); break;
            case kCmdSaveAs: saveAsCommand(doc); break;
            case kCmdTile: app_.mainFrame().layoutChildren(); break;
            case kCmdLengthUnit: chooseLengthUnit(doc, app_.askLengthUnit); break;
            case kCmdScanTrace: scanTraceFile(doc); break;  // enabled by the main frame's switch rule
            case kCmdCascade:
            case kCmdArrangeIcons: break;  // the tiling stays
            case kCmdEditFileInfo:
                editFileInfo(doc, [this](FileInfoForm& f) { return CFifleGenParaDlg::run(f, &app_.mainFrame()); });
                break;
            case kCmdBatchEditFileInfo:
                batchEditFileInfo(doc, [this](BatchEditChoice& c) { return CDlgBatchEdit::run(c, &app_.mainFrame()); });
                break;
            case kCmdUpload:
            case kCmdUsbLinkTest: app_.upload(id); break;
            default: return false;
        }
        app_.mainFrame().updateFrameTitles();
        return true;
    }
    bool handlesCommand(int id) const override {
        switch (id) {
            case kCmdClose: case kCmdCloseAll: case kCmdSave: case kCmdSaveAs: case kCmdTile:
            case kCmdLengthUnit: case kCmdCascade: case kCmdArrangeIcons: return true;
            case kCmdEditFileInfo: case kCmdBatchEditFileInfo: return true;
            case kCmdScanTrace: return true;
            case kCmdUpload: case kCmdUsbLinkTest: return true;
            default: return false;
        }
    }
    std::optional<bool> commandEnabled(int id) const override {
        // One upload at a time: a worker left running after its dialog closed holds the link.
        if (id == kCmdUpload || id == kCmdUsbLinkTest) return !app_.uploadWorker_->running();
        return fv::commandEnabled(app_.document(), id);
    }

private:
    CQUARLOApp& app_;
};

// Every update of the document can change the titles (another trace made current) and
// the enable states (the zoom flags), whoever sent it. The shell follows once the update
// has reached every view, since the views themselves may still change the window; a burst
// of updates (a drag) costs one refresh.
class CQUARLOApp::ShellFollower : public DocumentView {
public:
    explicit ShellFollower(CQUARLOApp& app) : app_(app) {}
    void onUpdate(DocumentView*, int) override {
        if (pending_ || !app_.frame_) return;
        pending_ = true;
        // Dropped with the frame, which goes before this object.
        QMetaObject::invokeMethod(
            app_.frame_.get(),
            [this] {
                pending_ = false;
                app_.frame_->updateFrameTitles();
                app_.router_.refresh();
            },
            Qt::QueuedConnection);
    }

private:
    CQUARLOApp& app_;
    bool pending_ = false;
};

// Quitting asks before modified traces are discarded.
class QuitGuard : public QObject {
public:
    QuitGuard(CQUARLODoc& doc, QObject* parent) : QObject(parent), doc_(doc) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !confirmDiscardAll(doc_)) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CQUARLODoc& doc_;
};

// The event detector's diagnostic lines, off unless the category is enabled.
Q_LOGGING_CATEGORY(lcAnalysis, "fibrovue.analysis", QtWarningMsg)

CQUARLOApp::CQUARLOApp(Prompts* prompts) {
    detectorDebugLine = [](const char* line) { qCDebug(lcAnalysis, "%s", line); };
    if (!prompts) {
        ownPrompts_ = std::make_unique<QtPrompts>();
        ownPrompts_->setOpenDialogFactory([](QWidget* parent) { return new CMyOpenDlg(parent); });
        prompts = ownPrompts_.get();
    }
    prompts_ = prompts;
    askLengthUnit = [this](int current) { return fv::askLengthUnit(current, frame_.get()); };
    askUploadLink = [this] { return CDlgSetCom::ask(frame_.get()); };
    showUploadProgress = [this](const UploadProgress& progress) {
        CUploadFileProgress dlg(progress, frame_.get());
        dlg.exec();
    };
    makeUsbLink = [] { return makeLibusbLink(usbIdsFromSettings()); };
}

CQUARLOApp::~CQUARLOApp() {
    uploadWorker_->stop();
    if (doc_) doc_->uploadThread = nullptr;
    if (doc_ && follower_) doc_->removeView(follower_.get());
    // The views unregister from the document as the frame goes.
    frame_.reset();
}

bool CQUARLOApp::startUp(const QStringList& arguments, bool show) {
    QCoreApplication::setOrganizationName(kSettingsOrganisation);
    QCoreApplication::setApplicationName(kSettingsApplication);
    QApplication::setWindowIcon(appIcon());  // icon 128: the main window's and the About box's
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));  // its icon on Wayland
    const Settings settings = loadSettings();
    applyLanguage(languageOfSetting(settings.language));  // before the first text is made
    doc_ = CQUARLODoc::create(*prompts_, settings);
    docTarget_ = std::make_unique<DocumentTarget>(*this);
    router_.setChain([this] { return commandChain(); });
    frame_ = std::make_unique<CMainFrame>(*doc_, router_);
    reports_ = std::make_unique<ReportCommands>(*doc_, frame_.get());
    frame_->installEventFilter(new QuitGuard(*doc_, frame_.get()));
    follower_ = std::make_unique<ShellFollower>(*this);
    doc_->addView(follower_.get());
    if (ownPrompts_) ownPrompts_->setParent(frame_.get());
    connect(frame_.get(), &CMainFrame::recentFileChosen, this,
            [this](const QString& p) { openDocumentFile(toStdString(p)); });
    connect(frame_.get(), &CMainFrame::filesDropped, this, [this](const QStringList& files) {
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(toStdString(f));
        for (const std::string& p : inOpeningOrder(std::move(paths))) openDocumentFile(p);
    });
    frame_->setRecentFiles(recentFiles());
    router_.action(kCmdOpen);
    if (show) frame_->show();

    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(toStdString(a));
    for (const std::string& path : startupFiles(args)) openDocumentFile(path);
    router_.refresh();
    return true;
}

std::vector<CommandTarget*> CQUARLOApp::commandChain() {
    // The active view first: with a modeless dialog active, the last active child's view.
    CommandTarget* view = nullptr;
    if (frame_) {
        ChildFrame* active = qobject_cast<ChildFrame*>(frame_->mdiArea()->activeSubWindow());
        if (!active) active = frame_->lastActiveFrame();
        if (active) view = dynamic_cast<CommandTarget*>(active->view());
    }
    // The graph last, whichever window is active: its toolbar buttons (zoom, the marker modes,
    // adding events, the offsets) act on the graph rather than showing enabled and doing
    // nothing while the event table or a panel is active.
    CommandTarget* graph = traceView_;
    if (graph == view) graph = nullptr;
    return {view, docTarget_.get(), reports_.get(), frame_.get(), this, graph};
}

void CQUARLOApp::createFrames() {
    CQUARLODoc& doc = *doc_;
    auto text = [](int id) { return QString::fromUtf8(textOf(id)); };
    if (!frame_->frame(CMainFrame::Frame::Trace)) {
        traceView_ = new CTraceShowView(doc);
        traceView_->documentCommandHandler = [this](int id) { router_.run(id); };
        connect(traceView_, &CTraceShowView::readoutChanged, frame_.get(), &CMainFrame::showPointerReadout);
        frame_->setFrame(CMainFrame::Frame::Trace,
                         new ChildFrame(traceView_, [&doc] { return toQString(doc.graphCaption); }));
    }
    if (!frame_->frame(CMainFrame::Frame::Event)) {
        eventView_ = new CEventView(doc);
        // "修改事件": the document takes the event's points, the mode's dialog shows and the
        // graph switches to the mode that re-measures the event.
        eventView_->setModifyEventHandler([this, &doc](int r) {
            switch (beginEventModify(doc, r)) {
            case EventModifyMode::Splice:
                if (doc.spliceDialog) doc.spliceDialog->showDialog();
                frame_->sendToGraph(kCmdFourPointMode);
                break;
            case EventModifyMode::Reflectance:
                if (doc.reflDialog) doc.reflDialog->showDialog();
                frame_->sendToGraph(kCmdThreePointMode);
                break;
            case EventModifyMode::None: break;
            }
        });
        frame_->setFrame(CMainFrame::Frame::Event, new ChildFrame(eventView_, [text] { return text(8); }));
    }
    if (!frame_->frame(CMainFrame::Frame::Para1)) {
        paraView1_ = new CParaView(doc, 1);
        frame_->setFrame(CMainFrame::Frame::Para1,
                         new ChildFrame(paraView1_, [text] { return text(12); }));
    }
    if (!frame_->frame(CMainFrame::Frame::Para2)) {
        paraView2_ = new CParaView(doc, 2);
        frame_->setFrame(CMainFrame::Frame::Para2, new ChildFrame(paraView2_, [text] { return text(7); }));
    }
    if (!frame_->frame(CMainFrame::Frame::Group)) {
        groupView_ = new CFileTeam(doc);
        groupView_->sendCommand = [this](int id) { router_.run(id); };
        connect(groupView_, &CFileTeam::captionsChanged, this, [this] {
            frame_->updateFrameTitles();
            router_.refresh();
        });
        frame_->setFrame(CMainFrame::Frame::Group, new ChildFrame(groupView_, [text] { return text(5); }));
    }
}

ViewWidget* CQUARLOApp::view(int index) const {
    switch (index) {
        case 0: return traceView_;
        case 1: return eventView_;
        case 2: return paraView1_;
        case 3: return paraView2_;
        case 4: return groupView_;
        default: return nullptr;
    }
}

CQUARLODoc& CQUARLOApp::openDocumentFile(const std::string& path) {
    const int opened = doc_->openTraceFile(path);
    createFrames();
    // Every view runs its initial update on every open, in the frames' order.
    for (int i = 0; i < 5; ++i) view(i)->onInitialUpdate();
    frame_->mdiArea()->setActiveSubWindow(frame_->frame(CMainFrame::Frame::Trace));
    if (opened && path != "space") {
        addRecentFile(doc_->currentTrace().path);
        doc_->updateCaptions();
    }
    frame_->updateFrameTitles();
    router_.refresh();
    return *doc_;
}

QStringList CQUARLOApp::recentFiles() const {
    QSettings s;
    return s.value("Recent File List").toStringList();
}

void CQUARLOApp::addRecentFile(const std::string& path) {
    QStringList files = recentFiles();
    // Absolute, so that the entry still names the file once the working folder has changed.
    const QString p = QFileInfo(toQString(path)).absoluteFilePath();
    files.removeAll(p);
    files.prepend(p);
    while (files.size() > kRecentFileEntries) files.removeLast();
    QSettings().setValue("Recent File List", files);
    frame_->setRecentFiles(files);
}

void CQUARLOApp::about() {
    QDialog dlg(frame_.get());
    dlg.setObjectName("100");
    dlg.setWindowTitle(QString::fromUtf8(textOf(110)));
    auto* icon = new QLabel(&dlg);
    icon->setPixmap(QApplication::windowIcon().pixmap(kAboutIconSize, kAboutIconSize));
    auto* name = new QLabel(QStringLiteral("Fibrovue 1.0"), &dlg);
    auto* line = new QLabel(QString::fromUtf8(textOf(111)), &dlg);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &dlg);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(line);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addLayout(texts);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(row);
    layout->addWidget(box);
    dlg.exec();
}

void CQUARLOApp::upload(int id) {
    UploadCommandParts parts;
    parts.askLink = askUploadLink;
    parts.makeUsbLink = makeUsbLink;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const UploadStart started = id == kCmdUpload ? startUpload(*doc_, *uploadWorker_, parts, local)
                                                 : startUsbLinkTest(*doc_, *uploadWorker_, parts);
    if (started == UploadStart::Started && showUploadProgress) showUploadProgress(uploadWorker_->progress());
    // A worker still running goes on after the dialog; the next command finds it finished.
    router_.refresh();
}

bool CQUARLOApp::runCommand(int id) {
    switch (id) {
        case kCmdOpen:
            openFilesCommand(*doc_, [this](const std::string& p) { openDocumentFile(p); });
            return true;
        case kCmdAbout: about(); return true;
        case kCmdExit: frame_->close(); return true;
        case kCmdLanguageChinese:
        case kCmdLanguageEnglish: switchLanguage(id); return true;
        default: return false;
    }
}

bool CQUARLOApp::handlesCommand(int id) const {
    switch (id) {
        case kCmdOpen: case kCmdAbout: case kCmdExit: return true;
        case kCmdLanguageChinese: case kCmdLanguageEnglish: return true;
        default: return false;
    }
}

std::optional<bool> CQUARLOApp::commandChecked(int id) const {
    if (id == kCmdLanguageChinese) return language() == Language::Chinese;
    if (id == kCmdLanguageEnglish) return language() == Language::English;
    return std::nullopt;
}

void CQUARLOApp::switchLanguage(int id) {
    const Language chosen = id == kCmdLanguageEnglish ? Language::English : Language::Chinese;
    writeLanguage(settingOfLanguage(chosen));
    if (chosen == language()) return;
    applyLanguage(chosen);
    doc_->updateCaptions();
    frame_->retranslate();
    // Every view rebuilds its texts, as on a new length unit; the graph's caption with them.
    doc_->updateAllViews(nullptr, kHintLanguage);
    frame_->updateFrameTitles();
    router_.refresh();
}

}  // namespace fv
