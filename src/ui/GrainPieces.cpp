#include "ui/GrainPieces.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace kestrova {

namespace {

constexpr int steps = 4;  // per device pixel, of size and of position
// A running figure passes through a few thousand at most; a bound in case sizes wander.
constexpr std::size_t mostPieces = 16384;

std::atomic<int> madeCount = 0;

// One grain's coverage, its ellipse centred `half` pixels plus its step in from the top left.
struct Piece {
    int halfX = 0;
    int halfY = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

std::uint64_t keyOf(int rx, int ry, int ox, int oy) {
    return (std::uint64_t(std::uint32_t(rx)) << 40) | (std::uint64_t(std::uint32_t(ry)) << 16) |
           (std::uint64_t(ox) << 8) | std::uint64_t(oy);
}

Piece draw(int rx, int ry, int ox, int oy) {
    Piece piece;
    const double radiusX = double(rx) / steps;
    const double radiusY = double(ry) / steps;
    piece.halfX = int(std::ceil(radiusX)) + 2;
    piece.halfY = int(std::ceil(radiusY)) + 2;
    // Room for the step of a whole pixel the blend may reach.
    piece.width = 2 * piece.halfX + 2;
    piece.height = 2 * piece.halfY + 2;
    QImage image(piece.width, piece.height, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QPointF centre(piece.halfX + double(ox) / steps, piece.halfY + double(oy) / steps);
        path.addEllipse(QRectF(centre.x() - radiusX, centre.y() - radiusY, 2 * radiusX, 2 * radiusY));
        painter.fillPath(path, Qt::black);
    }
    piece.coverage.resize(std::size_t(piece.width) * piece.height);
    for (int y = 0; y < piece.height; ++y) {
        std::copy_n(image.constScanLine(y), piece.width, piece.coverage.begin() + std::ptrdiff_t(y) * piece.width);
    }
    ++madeCount;
    return piece;
}

const Piece& piece(int rx, int ry, int ox, int oy) {
    thread_local std::unordered_map<std::uint64_t, Piece> kept;
    const std::uint64_t key = keyOf(rx, ry, ox, oy);
    auto found = kept.find(key);
    if (found == kept.end()) {
        if (kept.size() >= mostPieces) {
            kept.clear();
        }
        found = kept.emplace(key, draw(rx, ry, ox, oy)).first;
    }
    return found->second;
}

// A value between steps: the lower step and how far towards the next.
std::pair<int, float> between(double value) {
    const double scaled = value * steps;
    const double lower = std::floor(scaled);
    return {int(lower), float(scaled - lower)};
}

// Adds `grain`'s coverage (255 for a whole pixel) to `sum`, a `size` area whose top left is
// `origin`.
void add(std::vector<float>& sum, QRect area, const GrainPieces::Grain& grain) {
    const QPoint whole(int(std::floor(grain.centre.x())), int(std::floor(grain.centre.y())));
    const auto [ox, wx] = between(grain.centre.x() - whole.x());
    const auto [oy, wy] = between(grain.centre.y() - whole.y());
    const auto [rx, wrx] = between(grain.radii.width());
    const auto [ry, wry] = between(grain.radii.height());
    for (int corner = 0; corner < 16; ++corner) {
        const int a = corner & 1;
        const int b = (corner >> 1) & 1;
        const int c = (corner >> 2) & 1;
        const int d = (corner >> 3) & 1;
        const float weight = (a ? wx : 1 - wx) * (b ? wy : 1 - wy) * (c ? wrx : 1 - wrx) * (d ? wry : 1 - wry);
        if (weight < 1e-4f) {
            continue;
        }
        const Piece& p = piece(rx + c, ry + d, ox + a, oy + b);
        const int left = whole.x() - p.halfX - area.left();
        const int top = whole.y() - p.halfY - area.top();
        for (int y = std::max(0, -top); y < p.height && top + y < area.height(); ++y) {
            const std::uint8_t* row = p.coverage.data() + std::ptrdiff_t(y) * p.width;
            float* into = sum.data() + std::ptrdiff_t(top + y) * area.width();
            for (int x = std::max(0, -left); x < p.width && left + x < area.width(); ++x) {
                into[left + x] += weight * row[x];
            }
        }
    }
}

}  // namespace

QRect GrainPieces::reach(const std::vector<Grain>& grains) {
    QRect area;
    for (const Grain& g : grains) {
        const QPoint whole(int(std::floor(g.centre.x())), int(std::floor(g.centre.y())));
        const int halfX = int(std::ceil(g.radii.width() + 1.0 / steps)) + 2;
        const int halfY = int(std::ceil(g.radii.height() + 1.0 / steps)) + 2;
        area |= QRect(whole.x() - halfX, whole.y() - halfY, 2 * halfX + 2, 2 * halfY + 2);
    }
    return area;
}

void GrainPieces::fill(QImage& image, QPoint origin, const std::vector<Grain>& grains, const QColor& color) {
    if (grains.empty()) {
        return;
    }
    const QRect area = reach(grains) & QRect(origin, image.size());
    if (area.isEmpty()) {
        return;
    }
    std::vector<float> sum(std::size_t(area.width()) * area.height(), 0.0f);
    for (const Grain& g : grains) {
        add(sum, area, g);
    }
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(area.top() - origin.y() + y)) + (area.left() - origin.x());
        const float* row = sum.data() + std::ptrdiff_t(y) * area.width();
        for (int x = 0; x < area.width(); ++x) {
            // Odd and even crossings, as the painter fills one path: two grains' coverage
            // over a pixel's whole cancels.
            int coverage = int(std::lround(row[x])) % 510;
            if (coverage > 255) {
                coverage = 510 - coverage;
            }
            if (coverage == 0) {
                continue;
            }
            const auto scaled = [coverage](unsigned channel) { return (channel * coverage + 127) / 255; };
            const QRgb src = qRgba(int(scaled(qRed(premultiplied))), int(scaled(qGreen(premultiplied))),
                                   int(scaled(qBlue(premultiplied))), int(scaled(qAlpha(premultiplied))));
            const unsigned rest = 255 - qAlpha(src);
            const QRgb dst = line[x];
            const auto over = [rest](unsigned s, unsigned d) { return s + (d * rest + 127) / 255; };
            line[x] = qRgba(int(over(qRed(src), qRed(dst))), int(over(qGreen(src), qGreen(dst))),
                            int(over(qBlue(src), qBlue(dst))), int(over(qAlpha(src), qAlpha(dst))));
        }
    }
}

int GrainPieces::made() {
    return madeCount.load();
}

}  // namespace kestrova
