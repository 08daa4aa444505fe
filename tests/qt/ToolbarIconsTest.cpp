// The toolbar's pictures: every button one of our drawings (or the icon theme's standard
// action), the handler-less buttons disabled blanks, and the program icon everywhere.

#include "app/MainFrm.h"
#include "app/ToolIcons.h"
#include "document/DocumentCommands.h"
#include "support/ProgramTest.h"
#include "support/SorBuilder.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <set>

using namespace fv;
using namespace fv::test;

namespace {

constexpr int kSizes[] = {16, 24, 32};
const QString kBuildDir = QStringLiteral(FIBROVUE_BUILD_DIR);

QImage render(const QIcon& icon, int size) {
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the image are drawn (not transparent).
int inkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

bool isBareNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\s*\\d+\\s*$"));
    return digits.match(text).hasMatch();
}

class ToolbarIconsTest : public ProgramTest {
protected:
    QToolBar* toolBar() { return app->mainFrame().findChild<QToolBar*>("toolbar128"); }
};

TEST_F(ToolbarIconsTest, EveryButtonShowsOurDrawingOrTheThemesAndATipInWords) {
    startProgram();
    ASSERT_NE(toolBar(), nullptr);
    std::set<int> blanks;
    for (QAction* a : toolBar()->actions()) {
        if (a->isSeparator()) continue;
        const int id = a->objectName().toInt();
        auto* button = qobject_cast<QToolButton*>(toolBar()->widgetForAction(a));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(isBareNumber(a->toolTip())) << id;
        EXPECT_FALSE(isBareNumber(button->toolTip())) << id;
        if (isToolbarPlaceholder(id)) {
            blanks.insert(id);
            EXPECT_FALSE(a->isEnabled()) << id;
            EXPECT_FALSE(button->isEnabled()) << id;
            EXPECT_TRUE(a->icon().isNull()) << id;
            EXPECT_TRUE(a->text().isEmpty()) << id;
            EXPECT_TRUE(button->toolTip().isEmpty()) << id;
            EXPECT_TRUE(a->statusTip().isEmpty()) << id;
            continue;
        }
        ASSERT_FALSE(a->icon().isNull()) << id;
        EXPECT_FALSE(a->toolTip().isEmpty()) << id;
        EXPECT_FALSE(a->statusTip().isEmpty()) << id;
        const QString file = toolIconFile(id);
        ASSERT_FALSE(file.isEmpty()) << id;
        const auto entry = std::ranges::find(toolIconEntries(), id, &ToolIconEntry::commandId);
        ASSERT_NE(entry, toolIconEntries().end()) << id;
        if (entry->themeName && QIcon::hasThemeIcon(QLatin1String(entry->themeName)))
            EXPECT_EQ(a->icon().name(), QLatin1String(entry->themeName)) << id;
        else
            for (int size : kSizes) EXPECT_EQ(render(a->icon(), size), render(QIcon(file), size)) << id << " at " << size;
    }
    EXPECT_EQ(blanks, (std::set<int>{kCmdToolbarSpare1, kCmdToolbarSpare2, kCmdToolbarSpare3, kCmdToolbarSpare4}));
}

// Each drawing is a valid picture that stays inside its square and reads at every toolbar
// size, and no two commands share one.
TEST(ToolIcons, EveryDrawingIsItsOwnAndDrawsAtEverySize) {
    std::set<QString> files;
    std::vector<QImage> images;
    for (const ToolIconEntry& e : toolIconEntries()) {
        const QString file = toolIconFile(e.commandId);
        EXPECT_TRUE(files.insert(file).second) << e.file;
        (void)toolIcon(e.commandId);  // registers the resources
        QSvgRenderer svg(file);
        ASSERT_TRUE(svg.isValid()) << e.file;
        EXPECT_EQ(svg.viewBox(), QRect(0, 0, 24, 24)) << e.file;
        for (int size : kSizes) {
            const QImage image = render(QIcon(file), size);
            ASSERT_EQ(image.size(), QSize(size, size)) << e.file;
            // Something drawn, and not a filled tile: line drawings leave most of the square free.
            const int inked = inkedPixels(image);
            EXPECT_GT(inked, size * size / 12) << e.file << " at " << size;
            EXPECT_LT(inked, size * size * 3 / 4) << e.file << " at " << size;
        }
        // Crisp on a 2x screen: drawn from the vector at 48 device pixels.
        const QPixmap sharp = QIcon(file).pixmap(QSize(24, 24), 2.0);
        EXPECT_EQ(sharp.size(), QSize(48, 48)) << e.file;
        EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32), render(QIcon(file), 48)) << e.file;
        const QImage mine = render(QIcon(file), 24);
        for (const QImage& other : images) EXPECT_NE(mine, other) << e.file;
        images.push_back(mine);
    }
}

TEST_F(ToolbarIconsTest, TheProgramIconIsTheWindowsAndTheAboutBoxs) {
    startProgram();
    const QImage ours = render(QIcon(appIconFile()), 128);
    EXPECT_GT(inkedPixels(ours), 128 * 128 / 2);
    EXPECT_EQ(render(QApplication::windowIcon(), 128), ours);
    EXPECT_EQ(render(app->mainFrame().windowIcon(), 128), ours);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("fibrovue"));  // packaging/fibrovue.desktop
}

// The toolbar as the user sees it, at 1x and 2x device pixels, and every drawing at 16, 24,
// 32 and 48 pixels, written to the build folder to be looked at.
TEST_F(ToolbarIconsTest, RendersTheToolbarForInspection) {
    startProgram();
    app->openDocumentFile(dir.write("trace.sor", basicFile(2000).build()));  // most buttons enabled
    QApplication::processEvents();
    QToolBar* bar = toolBar();
    ASSERT_NE(bar, nullptr);
    const QSize size = bar->size();
    QImage images[2];
    for (int ratio : {1, 2}) {
        QImage& image = images[ratio - 1];
        image = QImage(size * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(bar->palette().window().color());
        bar->render(&image);
        EXPECT_TRUE(image.save(kBuildDir + QStringLiteral("/toolbar-%1x.png").arg(ratio))) << ratio;
    }
    // At 2x the drawings are drawn at the device's resolution, not the 1x picture blown up.
    QImage blownUp = images[0].scaled(images[1].size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    blownUp.setDevicePixelRatio(2);
    int differing = 0;
    for (int y = 0; y < blownUp.height(); ++y)
        for (int x = 0; x < blownUp.width(); ++x) differing += blownUp.pixel(x, y) != images[1].pixel(x, y);
    EXPECT_GT(differing, blownUp.width() * blownUp.height() / 50);
    const int cell = 56;
    const int sheetSizes[] = {16, 24, 32, 48};
    const auto entries = toolIconEntries();
    QImage sheet(cell * int(std::size(sheetSizes)), cell * int(entries.size()), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (size_t row = 0; row < entries.size(); ++row)
        for (size_t col = 0; col < std::size(sheetSizes); ++col) {
            const int s = sheetSizes[col];
            p.drawPixmap(int(col) * cell + (cell - s) / 2, int(row) * cell + (cell - s) / 2,
                         QIcon(toolIconFile(entries[row].commandId)).pixmap(s, s));
        }
    p.end();
    EXPECT_TRUE(sheet.save(kBuildDir + QStringLiteral("/tool-icons.png")));
}

}  // namespace
