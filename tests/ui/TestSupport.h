#pragma once

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <ostream>

#include "ui/AppIcons.h"
#include "ui/Ember.h"
#include "ui/ReduceMotion.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Reduce motion on or off for one test, as it was afterwards.
class MotionGuard {
public:
    explicit MotionGuard(bool on) : saved_(ReduceMotion::isOn()) {
        ReduceMotion::instance().setOn(on);
    }
    ~MotionGuard() { ReduceMotion::instance().setOn(saved_); }
    MotionGuard(const MotionGuard&) = delete;
    MotionGuard& operator=(const MotionGuard&) = delete;

private:
    bool saved_;
};

// While it lives, animations move one frame's time per frame the event loop shows, however
// late that frame comes: a busy machine passes through every state a quiet one does, so a
// test can catch a change midway. Made while nothing animates.
class SteppedFrames : public QAnimationDriver {
public:
    SteppedFrames() { install(); }
    ~SteppedFrames() override { uninstall(); }
    SteppedFrames(const SteppedFrames&) = delete;
    SteppedFrames& operator=(const SteppedFrames&) = delete;

    // Since start(): the animations' clock adds it to where it stood then.
    qint64 elapsed() const override { return frames_ * frameMs; }

protected:
    void start() override {
        frames_ = 0;
        QAnimationDriver::start();
        timer_ = startTimer(frameMs, Qt::PreciseTimer);
    }
    void stop() override {
        if (timer_ != 0)
            killTimer(timer_);
        timer_ = 0;
        QAnimationDriver::stop();
    }
    void timerEvent(QTimerEvent*) override {
        ++frames_;
        advance();
    }

private:
    static constexpr int frameMs = 16;
    qint64 frames_ = 0;
    int timer_ = 0;
};

// Where render tests leave their pictures: $KESTROVA_RENDER_DIR, else
// ui-renders under the working directory (the build tree under ctest).
inline QString renderDirectory() {
    QString folder = qEnvironmentVariable("KESTROVA_RENDER_DIR");
    if (folder.isEmpty()) {
        folder = QDir::current().filePath(QStringLiteral("ui-renders"));
    }
    QDir().mkpath(folder);
    return folder;
}

// How many pixels differ from `background`.
inline int pixelsOtherThan(const QImage& image, QRgb background) {
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            count += line[x] != background ? 1 : 0;
        }
    }
    return count;
}

// Lays the widget out at `size` (its own size hint when empty; its height for the
// width when the height is 0), draws it over the ground colour and keeps the picture.
inline QImage render(QWidget& widget, QSize size, const QString& name) {
    if (!size.isValid()) {
        size = widget.sizeHint();
    } else if (size.height() == 0) {
        size.setHeight(widget.hasHeightForWidth() ? widget.heightForWidth(size.width())
                                                  : widget.sizeHint().height());
    }
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Ember::ground());
    widget.render(&image);
    image.save(QDir(renderDirectory()).filePath(name + QStringLiteral(".png")));
    return image;
}

// Every child widget lies inside its parent: nothing is cut off at an edge.
inline void expectChildrenInside(const QWidget& widget) {
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        if (child->isVisible()) {
            EXPECT_TRUE(QRect(QPoint(0, 0), child->parentWidget()->size())
                            .contains(child->geometry()))
                << child->metaObject()->className();
        }
    }
}

// Waits for the icon `name` to be read off the window's thread, as a tile does, and for
// what shows it to follow; false when it is still being read after a minute.
inline bool iconLanded(const QString& name) {
    QElapsedTimer waited;
    waited.start();
    while (AppIcons::instance().find(name).state == AppIcons::Icon::State::reading) {
        if (waited.elapsed() > 60000) {
            return false;
        }
        QTest::qWait(5);
    }
    QApplication::processEvents();
    return true;
}

inline bool inside(const QRectF& inner, const QWidget& widget) {
    return QRectF(widget.rect()).adjusted(-0.01, -0.01, 0.01, 0.01).contains(inner);
}

// What a tooltip shows: Qt reads one that might be markup as markup.
inline QString tipShows(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace kestrova::test
