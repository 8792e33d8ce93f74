// The floor the main window's running hero is held against: a small Qt window that paints
// a 114 × 157 image, the hero glass's size, 20 times a second.
#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Painter : public QWidget {
public:
    Painter() : image_(114, 157, QImage::Format_ARGB32_Premultiplied) {
        // A new QImage holds uninitialised pixels and the ellipse does not reach the corners, so
        // they are cleared first.
        image_.fill(Qt::transparent);
        QPainter painter(&image_);
        QLinearGradient gradient(0, 0, 0, image_.height());
        gradient.setColorAt(0, QColor(240, 190, 120, 230));
        gradient.setColorAt(1, QColor(120, 60, 30, 160));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(image_.rect());
        resize(300, 300);
    }

    // Centres the image in the 300 × 300 window: (300 - 114) / 2 is 93, and (300 - 157) / 2 is
    // 71.5, cut to 71.
    QRect imageRect() const { return {93, 71, image_.width(), image_.height()}; }

protected:
    // Qt clips painting to the region being updated, so after a timer's update() the fill covers
    // only the image's rectangle.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(28, 18, 14));
        painter.drawImage(imageRect().topLeft(), image_);
    }

private:
    QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Painter window;
    QTimer timer;
    // A coarse timer may stray by 5 percent of its interval; a precise one keeps to the 50 ms.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &window, [&window] { window.update(window.imageRect()); });
    timer.start(50);
    window.show();
    return QApplication::exec();
}
