// The yardstick for the program's start-up: a minimal Qt Widgets program that shows a window
// with a line of text, says "painted" on standard output once that window has been painted,
// and quits.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

class Label : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!said_) std::fputs("painted\n", stdout), std::fflush(stdout);
        said_ = true;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool said_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Label label("Fibrovue");
    label.resize(1280, 800);
    label.show();
    return app.exec();
}
