// The yardstick for the program's start-up: a minimal Qt Widgets program that shows a window
// with a line of text and quits once that window has been painted.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

class QuitAfterPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label("Fibrovue");
    QuitAfterPaint quit;
    label.installEventFilter(&quit);
    label.resize(1280, 800);
    label.show();
    return app.exec();
}
