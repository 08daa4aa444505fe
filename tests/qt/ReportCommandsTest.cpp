// The report in the program: the print options dialog, the source dialog, and the print,
// preview, batch and export commands with scripted dialogs.

#include "app/CQUARLOApp.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/Settings.h"
#include "document/TextTable.h"
#include "print/qt/PrintOptionSet.h"
#include "print/qt/ReportCommands.h"
#include "print/qt/SelectBatchFileSource.h"
#include "support/ProgramTest.h"
#include "support/SorBuilder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace fv;
using namespace fv::test;

namespace {

// Clicks a check box or radio button on its indicator, where a click always toggles it.
void clickIndicator(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

TEST(PrintOptionSetTest, TheGraphsOptionsFollowTheGraphsBox) {
    // With trace printing off, the three trace-dependent boxes start disabled while the event box
    // stays enabled. reportCompact 0 leaves the normal-page radio checked.
    ReportFlags flags;
    flags.reportTrace = 0;
    flags.reportCompact = 0;
    CPrintOptionSet dlg(flags);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(textOf(95)));
    for (auto id : {CPrintOptionSet::kGrid, CPrintOptionSet::kMarker, CPrintOptionSet::kMarkerInfo})
        EXPECT_FALSE(dlg.check(id)->isEnabled()) << id;
    EXPECT_TRUE(dlg.check(CPrintOptionSet::kEvent)->isEnabled());
    EXPECT_TRUE(dlg.radio(CPrintOptionSet::kNormalPage)->isChecked());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1074")->isVisible());

    // Turning the trace box on enables the grid, marker and marker-info boxes again.
    clickIndicator(dlg.check(CPrintOptionSet::kTrace));
    for (auto id : {CPrintOptionSet::kGrid, CPrintOptionSet::kMarker, CPrintOptionSet::kMarkerInfo})
        EXPECT_TRUE(dlg.check(id)->isEnabled()) << id;
    clickIndicator(dlg.check(CPrintOptionSet::kGrid));
    clickIndicator(dlg.radio(CPrintOptionSet::kCompactPage));
    // flags() reads the dialog's current controls. Grid was on and the click turned it off. The
    // compact radio sets reportCompact to 1, and file info, left alone, keeps 1.
    const ReportFlags chosen = dlg.flags();
    EXPECT_EQ(chosen.reportTrace, 1);
    EXPECT_EQ(chosen.reportGrid, 0);
    EXPECT_EQ(chosen.reportCompact, 1);
    EXPECT_EQ(chosen.reportFileInfo, 1);

    // Unchecking the trace box disables its dependents again, so the enabling follows each toggle.
    clickIndicator(dlg.check(CPrintOptionSet::kTrace));
    EXPECT_FALSE(dlg.check(CPrintOptionSet::kMarker)->isEnabled());
}

TEST(SelectBatchFileSourceTest, StartsOnTheFileSystemOrOnTheCurrentTraceForTheExport) {
    CSelectBatchFileSource batch;
    EXPECT_EQ(batch.windowTitle(), QString::fromUtf8(textOf(88)));
    EXPECT_EQ(batch.choice(), ReportSource::FileSystem);
    // Without the export arguments, the current-trace radio is not created at all, so the lookup
    // returns null.
    EXPECT_EQ(batch.radio(CSelectBatchFileSource::kCurrentTrace), nullptr);
    clickIndicator(batch.radio(CSelectBatchFileSource::kOpenFiles));
    EXPECT_EQ(batch.choice(), ReportSource::OpenFiles);

    // With both flags true the dialog starts on the current trace. When the second flag is false
    // it starts on the file system and shows the current-trace option disabled.
    CSelectBatchFileSource exportWithTrace(nullptr, true, true);
    EXPECT_EQ(exportWithTrace.choice(), ReportSource::CurrentTrace);
    CSelectBatchFileSource exportWithout(nullptr, true, false);
    EXPECT_EQ(exportWithout.choice(), ReportSource::FileSystem);
    EXPECT_FALSE(exportWithout.radio(CSelectBatchFileSource::kCurrentTrace)->isEnabled());
}

// Each test starts the whole program with the dialog hooks swapped for counters. Preview output
// goes to a PDF in the test folder, and the print dialog is always cancelled, so nothing reaches a
// printer.
class ReportCommandsTest : public ProgramTest {
protected:
    ReportCommands* reports = nullptr;
    int previews = 0, printDialogs = 0;
    int lastSheets = -1;

    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        reports = &app->reports();
        // Normal pages are set here, so the written settings and the page counts are known.
        app->document().report.reportCompact = 0;
        // The preview paints into a PDF, as a viewer of the pages would.
        reports->showPreview = [this](QPrinter&, const std::function<void(QPrinter*)>& paint) {
            ++previews;
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(QString::fromStdString(dir.path() + "/preview.pdf"));
            // The real painting code runs into the PDF, so the file size check below shows that
            // pages were drawn.
            paint(&pdf);
        };
        reports->askPrint = [this](QPrinter&) {
            ++printDialogs;
            return false;
        };
    }
    std::string trace(const std::string& name) { return dir.write(name, basicFile(1000).build()); }
    void open(const std::string& path) { app->openDocumentFile(path); }
    bool enabled(int id) { return app->router().isEnabled(id); }
};

TEST_F(ReportCommandsTest, PrintAndPreviewNeedAnOpenTraceAndReachTheirDialogs) {
    // Printing and previewing a single trace need one open. The batch, options, setup and export
    // commands pick their own sources, so they are enabled from the start.
    for (int id : {kCmdPrint, kCmdPrintPreview, kCmdFilePrint, kCmdFilePrintPreview}) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {kCmdBatchPrint, kCmdBatchPrintPreview, kCmdReportOptions, kCmdPrintSetup, kCmdExportPdf})
        EXPECT_TRUE(enabled(id)) << id;
    open(trace("one.sor"));
    for (int id : {kCmdPrint, kCmdPrintPreview, kCmdFilePrint, kCmdFilePrintPreview}) EXPECT_TRUE(enabled(id)) << id;

    app->router().run(kCmdPrintPreview);
    EXPECT_EQ(previews, 1);
    EXPECT_GT(QFile(QString::fromStdString(dir.path() + "/preview.pdf")).size(), 1000);
    app->router().run(kCmdFilePrint);
    EXPECT_EQ(printDialogs, 1);
    // The file print records the one open trace as its list, taken from the open document rather
    // than from files.
    EXPECT_EQ(reports->state().fileList, std::vector<std::string>{dir.path() + "/one.sor"});
    EXPECT_FALSE(reports->state().fromFiles);
    EXPECT_EQ(reports->printer().pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(reports->printer().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(ReportCommandsTest, ABatchWhoseEveryFileFailsSaysThereIsNothingToPrint) {
    // The scripted file picker returns a path that does not exist. The batch shows a message for
    // the failed file and then says there are no pages, and no preview is opened.
    reports->askSource = [](bool, bool) { return std::optional<ReportSource>(ReportSource::FileSystem); };
    prompts.openFiles.push_back({dir.path() + "/gone.sor"});
    app->router().run(kCmdBatchPrintPreview);
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, textOf(136));
    EXPECT_EQ(prompts.messages[1].text, textOf(kTextReportNoPages));
}

TEST_F(ReportCommandsTest, BatchPreviewOfTheOpenFiles) {
    open(trace("b.sor"));
    open(trace("a.sor"));
    reports->askSource = [](bool, bool) { return std::optional<ReportSource>(ReportSource::OpenFiles); };
    app->router().run(kCmdBatchPrintPreview);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(reports->state().fromFiles);
    // The list follows the document slots, here the order of opening, not the names: b.sor was
    // opened before a.sor.
    EXPECT_EQ(reports->state().fileList,
              (std::vector<std::string>{dir.path() + "/b.sor", dir.path() + "/a.sor"}));  // slot order
    // An empty optional means the source dialog was cancelled, so the command stops before the
    // print dialog.
    reports->askSource = [](bool, bool) { return std::optional<ReportSource>(); };
    app->router().run(kCmdBatchPrint);
    EXPECT_EQ(printDialogs, 0);  // cancelled at the source
}

TEST_F(ReportCommandsTest, ConfirmedOptionsAreKeptAndWrittenCancelledOnesAreNot) {
    // A cancelled options dialog writes no settings file to the test folder.
    reports->askOptions = [](ReportFlags&) { return false; };
    app->router().run(kCmdReportOptions);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/" + kConfigFileName));
    // A confirmed dialog changes the document's flags and writes every report key. Grid shows 0
    // from this hook. Page4In1 shows 0 because SetUp turned compact pages off.
    reports->askOptions = [](ReportFlags& f) {
        f.reportGrid = 0;
        return true;
    };
    app->router().run(kCmdReportOptions);
    EXPECT_EQ(app->document().report.reportGrid, 0);
    std::ifstream in(dir.path() + "/" + kConfigFileName);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* key : {"FileInfo=1", "TraceInfo=1", "Trace=1", "Marker=1", "MarkerInfo=1", "Gird=0", "Event=1",
                            "Page4In1=0"})
        EXPECT_NE(text.str().find(key), std::string::npos) << key << "\n" << text.str();
}

TEST_F(ReportCommandsTest, ExportWritesThePdfAndReportsAFolderThatCannotBeWritten) {
    open(trace("route.sor"));
    // With a trace open, the export offers the current trace and marks it available; the hook
    // checks both flags.
    reports->askSource = [](bool offerCurrent, bool available) {
        EXPECT_TRUE(offerCurrent);
        EXPECT_TRUE(available);
        return std::optional<ReportSource>(ReportSource::CurrentTrace);
    };
    // The save path has no extension, and the command adds ".pdf".
    prompts.savePaths.push_back(dir.path() + "/route");
    app->router().run(kCmdExportPdf);
    const std::string pdf = dir.path() + "/route.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    // A PDF file starts with the five bytes "%PDF-".
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // A plain file named blocker cannot have children, so writing blocker/out.pdf must fail.
    dir.writeText("blocker", "a file, not a folder");
    const std::string bad = dir.path() + "/blocker/out.pdf";
    prompts.savePaths.push_back(bad);
    app->router().run(kCmdExportPdf);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // rfind with position 0 checks for a prefix. The message starts with the failure text and also
    // names the path.
    EXPECT_EQ(prompts.messages[0].text.rfind(textOf(kTextPdfWriteFailed), 0), 0u);
    EXPECT_NE(prompts.messages[0].text.find(bad), std::string::npos);
}

// The platform's own preview, closed as soon as it has laid out the sheets.
TEST(ReportPreviewTest, ThePlatformsPreviewShowsEverySheet) {
    TempDir dir, home;
    // Runs inside a temporary folder, with the config home pointed at another, so settings written
    // during startup and reports stay out of the user's own configuration.
    dir.enter();
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ScriptedPrompts prompts;
    CQUARLOApp app(&prompts);
    ASSERT_TRUE(app.startUp({}, false));
    app.document().report.reportCompact = 0;
    // Without events each trace prints on one sheet, so three open files should give three pages.
    app.document().report.reportEvent = 0;  // one sheet per file
    for (const char* name : {"a.sor", "b.sor", "c.sor"}) app.openDocumentFile(dir.write(name, basicFile(1000).build()));
    app.reports().askSource = [](bool, bool) { return std::optional<ReportSource>(ReportSource::OpenFiles); };
    int shownPages = -1;
    // The zero timer fires once the preview's modal event loop is running, since run blocks until
    // the dialog closes. If no modal widget is found, shownPages stays -1 and the check fails.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            // Lays out the sheets before they are counted, then closes the dialog so that run
            // returns.
            preview->updatePreview();
            shownPages = preview->pageCount();
        }
        dialog->close();
    });
    app.router().run(kCmdBatchPrintPreview);
    EXPECT_EQ(shownPages, 3);
    // No message means that every file rendered.
    EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
