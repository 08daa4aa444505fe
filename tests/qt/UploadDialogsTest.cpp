// The upload's link dialog, its progress dialog, and the two commands in the program,
// under the offscreen platform against the simulated instrument.

#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "support/FakeUsbLink.h"
#include "support/InstrumentSimulator.h"
#include "support/ProgramTest.h"
#include "support/SilentUpload.h"
#include "upload/qt/DlgSetCom.h"
#include "upload/qt/UploadFileProgress.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace fv;
using namespace fv::test;

namespace {

// Fetches a text-table entry as a QString, so it can be compared with widget text.
QString text(int id) { return QString::fromUtf8(textOf(id)); }

// Finds a child widget by object name and records a non-fatal failure that names the object when
// it is absent.
template <class W>
W* child(QWidget& parent, const char* name) {
    W* w = parent.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Two ports are offered. USB starts checked, so the port list is disabled, shows its first entry
// and reports transport 0.
TEST(DlgSetCom, StartsOnUsbWithThePortListDisabledAndItsFirstLineSelected) {
    CDlgSetCom dlg({"/dev/ttyS0", "/dev/ttyUSB0"});
    EXPECT_EQ(dlg.windowTitle(), text(85));
    auto* usb = child<QRadioButton>(dlg, CDlgSetCom::kUsbRadio);
    auto* rs232 = child<QRadioButton>(dlg, CDlgSetCom::kRs232Radio);
    auto* port = child<QComboBox>(dlg, CDlgSetCom::kPortCombo);
    EXPECT_EQ(usb->text(), text(86));
    EXPECT_EQ(rs232->text(), text(87));
    EXPECT_TRUE(usb->isChecked());
    EXPECT_FALSE(port->isEnabled());
    EXPECT_EQ(port->count(), 2);
    EXPECT_EQ(port->currentText(), "/dev/ttyS0");
    EXPECT_EQ(dlg.transport(), 0);
}

TEST(DlgSetCom, Rs232EnablesThePortListWhichTakesATypedPath) {
    CDlgSetCom dlg({"/dev/ttyS0"});
    dlg.show();
    auto* usb = child<QRadioButton>(dlg, CDlgSetCom::kUsbRadio);
    auto* rs232 = child<QRadioButton>(dlg, CDlgSetCom::kRs232Radio);
    auto* port = child<QComboBox>(dlg, CDlgSetCom::kPortCombo);
    QTest::mouseClick(rs232, Qt::LeftButton, {}, QPoint(6, rs232->height() / 2));  // on its indicator
    EXPECT_TRUE(port->isEnabled());
    EXPECT_EQ(dlg.transport(), 1);
    // The port list is editable: after clearing and typing, choice() reports the typed path and
    // the RS-232 transport.
    port->lineEdit()->clear();
    QTest::keyClicks(port->lineEdit(), "/dev/pts/9");
    EXPECT_EQ(dlg.choice().portName, "/dev/pts/9");
    EXPECT_EQ(dlg.choice().transport, Transport::Rs232);
    QTest::mouseClick(usb, Qt::LeftButton, {}, QPoint(6, usb->height() / 2));
    EXPECT_FALSE(port->isEnabled());
}

// `total` and `index` are written into the shared progress before a single tick. `bar`, `status`
// and `finished` are what the dialog must show afterwards.
struct TickCase {
    const char* name;
    int32_t total, index;
    int bar;
    QString status;
    bool finished;
};
// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }
class ProgressDialogTick : public testing::TestWithParam<TickCase> {};

// Before any tick, OK is disabled and a 500 ms timer is running. A tick on a finished state
// enables OK and stops the timer.
TEST_P(ProgressDialogTick, ShowsTheStateAndEndsWhenTheUploadEnds) {
    const TickCase& c = GetParam();
    UploadProgress progress;
    CUploadFileProgress dlg(progress);
    auto* ok = child<QPushButton>(dlg, "IDOK");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dlg.timer()->isActive());
    EXPECT_EQ(dlg.timer()->interval(), 500);
    progress.uploadTotal = c.total;
    progress.uploadIndex = c.index;
    dlg.tick();
    EXPECT_EQ(child<QProgressBar>(dlg, CUploadFileProgress::kBar)->value(), c.bar);
    EXPECT_EQ(child<QLabel>(dlg, CUploadFileProgress::kStatus)->text(), c.status);
    EXPECT_EQ(ok->isEnabled(), c.finished);
    EXPECT_EQ(dlg.timer()->isActive(), !c.finished);
}

// Names the instantiated tests after each case. Negative totals are failure states, and two of
// them, -2 and -4, share text 117. A total of 0 still fills the bar to 100 and finishes.
INSTANTIATE_TEST_SUITE_P(
    States, ProgressDialogTick,
    testing::Values(TickCase{"Connecting", -1, -1, 0, text(119), false},
                    TickCase{"HalfWay", 4, 1, 50, text(123) + "   50%", false},
                    TickCase{"Complete", 4, 4, 100, text(123) + " 100% ", true},
                    TickCase{"NoDevice", -2, 0, 0, text(117), true},
                    TickCase{"NoPort", -4, 0, 0, text(117), true},
                    TickCase{"ReadFailed", -3, 0, 0, text(120), true},
                    TickCase{"VersionError", -212, 0, 0, text(121), true},
                    TickCase{"DiskFull", -5, 0, 0, text(kTextUploadWriteFailed), true},
                    TickCase{"NoData", 0, -1, 100, text(122), true}),
    [](const testing::TestParamInfo<TickCase>& i) { return std::string(i.param.name); });

// SilentUpload starts a worker whose line never answers, so a tick must read the progress without
// waiting on the worker.
TEST(ProgressDialog, StaysResponsiveWhileTheLineIsSilentAndCancelClosesIt) {
    SilentUpload upload;
    ASSERT_TRUE(upload.begin());
    UploadWorker& worker = upload.worker;

    CUploadFileProgress dlg(worker.progress());
    EXPECT_EQ(child<QLabel>(dlg, CUploadFileProgress::kLabel)->text(), text(116));
    dlg.show();
    dlg.tick();  // returns at once while the worker waits for the line
    EXPECT_EQ(child<QLabel>(dlg, CUploadFileProgress::kStatus)->text(), text(119));
    // Cancel rejects and hides the dialog but does not stop the worker. Stopping the worker
    // afterwards leaves no upload folder behind.
    QTest::mouseClick(child<QPushButton>(dlg, "IDCANCEL"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(worker.running());  // it goes on after the dialog
    worker.stop();
    EXPECT_FALSE(std::filesystem::exists(upload.folder));
}

// `link` is what the link dialog returns, with an empty optional meaning cancelled. `shown`
// collects the final status of each progress dialog the program opens.
class UploadProgram : public ProgramTest {
protected:
    std::optional<LinkChoice> link;
    std::vector<QString> shown;  // the status the progress dialog ended with

    void SetUp() override {
        ProgramTest::SetUp();
        app->askUploadLink = [this] { return link; };
        // The progress dialog as the program shows it, ticked until the upload ends.
        app->showUploadProgress = [this](const UploadProgress& p) {
            // The worker is joined before the dialog is built, so the one tick sees the finished
            // state instead of an intermediate one.
            app->uploadWorker().join();
            CUploadFileProgress dlg(p);
            dlg.tick();
            shown.push_back(dlg.findChild<QLabel*>(CUploadFileProgress::kStatus)->text());
        };
        startProgram();
    }
    // Names of the subdirectories directly inside `p`; plain files are skipped.
    std::vector<std::string> foldersIn(const std::string& p) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(p))
            if (e.is_directory()) out.push_back(e.path().filename().string());
        return out;
    }
};

// Takes the first menu-bar menu as the File menu. It checks that both entries are there and that
// the upload command is enabled once the program starts.
TEST_F(UploadProgram, BothCommandsAreInTheFileMenu) {
    QMenu* file = app->mainFrame().menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    QStringList texts;
    for (QAction* a : file->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(text(kTextUploadMenuItem)));
    EXPECT_TRUE(texts.contains(text(kTextUsbLinkTestMenuItem)));
    EXPECT_TRUE(app->router().isEnabled(kCmdUpload));
}

// The simulator serves one 5000-byte file. The upload makes exactly one folder named with date and
// time digits under the chosen folder, writes the file into it, and stores that folder, with a
// trailing slash, and the port in the document.
TEST_F(UploadProgram, UploadOverRs232IntoADatedFolderOfTheChosenOne) {
    InstrumentSimulator sim;
    const SimFile file{"T1.SOR", patternBytes(5000, 3)};
    sim.start(instrumentReply(30001, {file}, 32));
    TempDir target;
    link = LinkChoice{Transport::Rs232, sim.devicePath()};
    prompts.folders.push_back(target.path());
    app->router().run(kCmdUpload);

    const auto made = foldersIn(target.path());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(std::regex_match(made[0], std::regex(R"(\d{4}-\d\d-\d\d___\d\d-\d\d-\d\d)")));
    EXPECT_EQ(target.read(made[0] + "/T1.SOR"), file.data);
    EXPECT_EQ(app->document().uploadSourceDir, target.path() + "/" + made[0] + "/");
    EXPECT_EQ(app->document().portName, sim.devicePath());
    EXPECT_EQ(prompts.folderCaptions, std::vector<std::string>{textOf(144)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text(123) + " 100% ");
}

// First the link dialog is cancelled although a folder is queued, then the folder browser is
// cancelled with no folder queued. Neither run opens the progress dialog or creates a folder.
TEST_F(UploadProgram, CancellingEitherDialogStartsNothing) {
    TempDir target;
    link.reset();
    prompts.folders.push_back(target.path());
    app->router().run(kCmdUpload);
    link = LinkChoice{Transport::Usb, ""};
    prompts.folders.clear();  // the browser cancelled
    app->router().run(kCmdUpload);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(foldersIn(target.path()).empty());
}

// The fake USB link's pipe fails to open, so the dialog ends on text 117 and the folder made for
// the upload is removed again.
TEST_F(UploadProgram, UploadOverUsbWithoutTheDeviceRemovesTheEmptyFolder) {
    TempDir target;
    app->makeUsbLink = [] {
        auto l = std::make_unique<FakeUsbLink>();
        l->pipeOpens = false;
        return l;
    };
    link = LinkChoice{Transport::Usb, ""};
    prompts.folders.push_back(target.path());
    app->router().run(kCmdUpload);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text(117));
    EXPECT_TRUE(foldersIn(target.path()).empty());
}

// No link or folder has been scripted, yet the USB link test still runs against the fake link and
// ends at 100%.
TEST_F(UploadProgram, UsbLinkTestRunsWhateverTheOpenDialogGave) {
    app->makeUsbLink = [] { return std::make_unique<FakeUsbLink>(); };
    app->router().run(kCmdUsbLinkTest);  // the open dialog cancelled: the test runs all the same
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text(123) + " 100% ");
}

// The simulator goes quiet partway through the count, so the worker keeps running after the
// progress hook returns. Both commands are disabled while it runs, and destroying the program
// stops it and removes its folder.
TEST_F(UploadProgram, AnUploadLeftRunningDisablesTheCommandsAndQuittingStopsIt) {
    InstrumentSimulator sim;
    sim.start(countReply(30001), 0);  // silent after the count's first bytes
    TempDir target;
    link = LinkChoice{Transport::Rs232, sim.devicePath()};
    prompts.folders.push_back(target.path());
    app->showUploadProgress = [](const UploadProgress&) {};  // closed by Cancel at once
    app->router().run(kCmdUpload);
    EXPECT_TRUE(app->uploadWorker().running());
    EXPECT_FALSE(app->router().isEnabled(kCmdUpload));
    EXPECT_FALSE(app->router().isEnabled(kCmdUsbLinkTest));
    ASSERT_EQ(foldersIn(target.path()).size(), 1u);
    app.reset();  // quitting
    EXPECT_TRUE(foldersIn(target.path()).empty());
}

}  // namespace
