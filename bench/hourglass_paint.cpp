// What a frame of a running hero's glass costs to draw, without the window around it:
// the moving layers of a figure of the hero's size (its pulsing glow and falling grains,
// or one of them alone), painted as a frame paints them, between its still pictures and
// over a kept backdrop, into the frame's area. The clock advances a frame's interval each
// frame. Hot caches make these figures a floor: in a window a frame waits that interval
// between paints.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/hourglass/HourglassState.h"
#include "ui/Ember.h"
#include "ui/HourglassView.h"
#include "ui/LivingHourglass.h"

namespace {

using namespace kestrova;
using L = HourglassLayer;

void startGui() {
    static int argc = 1;
    static char name[] = "kestrova_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static auto* application = new QGuiApplication(argc, argv);
    (void)application;
}

QImage layersImage(const HourglassView& view, QSize size, const std::vector<L>& layers) {
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    view.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), layers);
    return picture;
}

void paintFrames(benchmark::State& run, bool glow, bool grains) {
    startGui();
    const QSize size(74, 98);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    const HourglassState state = HourglassState::running(0.5, false);
    const HourglassView still{state, 0, true, std::nullopt};
    const QImage under = layersImage(still, size, {L::glassFill, L::topSand, L::stream});
    const QImage over = layersImage(still, size, {L::pile, L::outline, L::topCap, L::bottomCap, L::highlight});
    QImage backdrop(size, QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(Ember::ground());
    QImage target = backdrop;
    const QRect area = still.movingArea(rect).toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), size);
    double phase = 7.9e8;
    for (auto _ : run) {
        const HourglassView view{state, phase, true, std::nullopt};
        QPainter painter(&target);
        painter.setClipRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), backdrop);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (glow) {
            view.paint(painter, rect, {L::glow});
        }
        painter.drawImage(QPointF(0, 0), under);
        if (grains) {
            view.paint(painter, rect, {L::grains});
        }
        painter.drawImage(QPointF(0, 0), over);
        phase += 1.0 / LivingHourglass::framesPerSecond;
    }
}

void BM_RunningFrame(benchmark::State& run) {
    paintFrames(run, true, true);
}
BENCHMARK(BM_RunningFrame);

void BM_RunningGrains(benchmark::State& run) {
    paintFrames(run, false, true);
}
BENCHMARK(BM_RunningGrains);

void BM_RunningGlow(benchmark::State& run) {
    paintFrames(run, true, false);
}
BENCHMARK(BM_RunningGlow);

}  // namespace
