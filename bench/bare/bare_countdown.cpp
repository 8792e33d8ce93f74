// The floor the status widget at rest is held against: a small Qt window that shows a
// countdown and redraws it once a second.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel label;
    label.resize(170, 170);
    const QDateTime end = QDateTime::currentDateTime().addSecs(3600);
    const auto show = [&] {
        const qint64 left = QDateTime::currentDateTime().secsTo(end);
        label.setText(QStringLiteral("%1:%2")
                          .arg(left / 60)
                          .arg(left % 60, 2, 10, QLatin1Char('0')));
    };
    show();
    QTimer timer;
    timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer, &QTimer::timeout, show);
    timer.start(1000);
    label.show();
    return QApplication::exec();
}
