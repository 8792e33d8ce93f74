#include "ui/GrainPieces.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace kestrova {

namespace {

// Steps of a device pixel, of a grain's radii and of its centre's place within a pixel. The
// painter itself draws a grain's edge some levels apart for a 256th of a pixel.
constexpr int steps = 8;
// A running hero passes through some thousands; a bound in case sizes wander.
constexpr std::size_t mostPieces = 16384;

std::atomic<int> madeCount = 0;

// One grain's coverage (255 for a whole pixel) in a scale's store, its ellipse centred `half`
// pixels and its step within a pixel in from the top left.
struct Piece {
    int halfX = 0;
    int halfY = 0;
    int width = 0;
    int height = 0;
    std::size_t at = 0;  // where its coverage starts in the store
    QRect covered;       // where its coverage is not zero, within its width and height
};

// One size of grain at every step of place: the two steps around a centre lie together.
struct Shape {
    static constexpr int places = steps + 1;
    std::array<int, places * places> pieces;  // into Pieces::made, -1 for none yet
    Shape() { pieces.fill(-1); }
};

// The pieces drawn at one device scale, their coverage in one store.
struct Pieces {
    QSizeF scale;
    std::unordered_map<std::uint32_t, Shape> shapes;
    std::vector<Piece> made;
    std::vector<std::uint8_t> coverage;

    void clear() {
        shapes.clear();
        made.clear();
        coverage.clear();
    }
};

Piece draw(Pieces& into, int radiusStepsX, int radiusStepsY, int offsetX, int offsetY) {
    Piece piece;
    const double radiusX = double(radiusStepsX) / steps;
    const double radiusY = double(radiusStepsY) / steps;
    piece.halfX = int(std::ceil(radiusX)) + 2;
    piece.halfY = int(std::ceil(radiusY)) + 2;
    // Room for a step to the next whole pixel.
    piece.width = 2 * piece.halfX + 2;
    piece.height = 2 * piece.halfY + 2;
    QImage image(piece.width, piece.height, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // At the device's scale: the painter smooths an ellipse's curves finer the larger it
        // scales them.
        painter.translate(piece.halfX + double(offsetX) / steps, piece.halfY + double(offsetY) / steps);
        painter.scale(into.scale.width(), into.scale.height());
        const double x = radiusX / into.scale.width();
        const double y = radiusY / into.scale.height();
        QPainterPath path;
        path.addEllipse(QRectF(-x, -y, 2 * x, 2 * y));
        painter.fillPath(path, Qt::black);
    }
    piece.at = into.coverage.size();
    for (int y = 0; y < piece.height; ++y) {
        const std::uint8_t* line = image.constScanLine(y);
        into.coverage.insert(into.coverage.end(), line, line + piece.width);
        for (int x = 0; x < piece.width; ++x) {
            if (line[x] != 0) {
                piece.covered |= QRect(x, y, 1, 1);
            }
        }
    }
    ++madeCount;
    return piece;
}

// The pieces drawn at one device scale; the last few scales are kept.
Pieces& atScale(QSizeF scale) {
    thread_local std::vector<Pieces> kept;
    auto found = std::find_if(kept.begin(), kept.end(), [scale](const Pieces& k) { return k.scale == scale; });
    if (found == kept.end()) {
        constexpr std::size_t scales = 3;
        if (kept.size() == scales) {
            kept.erase(kept.begin());
        }
        kept.emplace_back();
        kept.back().scale = scale;
        found = kept.end() - 1;
    }
    return *found;
}

Shape& shapeOf(Pieces& kept, int radiusX, int radiusY) {
    if (kept.made.size() >= mostPieces) {
        kept.clear();
    }
    return kept.shapes[(std::uint32_t(radiusX) << 16) | std::uint32_t(radiusY & 0xffff)];
}

const Piece& piece(Pieces& kept, Shape& shape, int radiusX, int radiusY, int offsetX, int offsetY) {
    int& index = shape.pieces[std::size_t(offsetY * Shape::places + offsetX)];
    if (index < 0) {
        index = int(kept.made.size());
        kept.made.push_back(draw(kept, radiusX, radiusY, offsetX, offsetY));
    }
    return kept.made[std::size_t(index)];
}

// The whole pixel a grain's centre lies in, the step within it below the centre, and how far
// (in 256ths) towards the next step the centre lies.
struct Place {
    int whole;
    int step;
    int towards;
};

// The nearest whole number to a value not below zero, without a call into the maths library.
int nearest(double value) {
    return int(value + 0.5);
}

Place placed(double at) {
    const double whole = std::floor(at);
    const double scaled = (at - whole) * steps;
    const double step = std::floor(scaled);
    return {int(whole), int(step), nearest((scaled - step) * 256)};
}

// Adds `grain`'s coverage, in 256ths of a level, to `sum` over `area`: the pieces at the
// steps around its centre, each weighed by how near it lies.
void add(std::vector<std::uint32_t>& sum, QRect area, const GrainPieces::Grain& grain, Pieces& kept) {
    const Place x = placed(grain.centre.x());
    const Place y = placed(grain.centre.y());
    const int radiusX = nearest(grain.radii.width() * steps);
    const int radiusY = nearest(grain.radii.height() * steps);
    Shape& shape = shapeOf(kept, radiusX, radiusY);
    // The four steps around the centre share a size: one pass adds them all, weighed, so
    // the sum is read and written once a pixel rather than once a step.
    std::array<std::uint32_t, 4> weights{};
    // Copies: drawing a step may move the store.
    std::array<std::optional<Piece>, 4> pieces{};
    std::optional<Piece> any;
    for (int corner = 0; corner < 4; ++corner) {
        const int right = corner & 1;
        const int down = corner >> 1;
        weights[corner] =
            std::uint32_t((right ? x.towards : 256 - x.towards) * (down ? y.towards : 256 - y.towards) / 256);
        if (weights[corner] != 0) {
            // A step that weighs nothing is never drawn; another stands in for it at no weight.
            pieces[corner] = piece(kept, shape, radiusX, radiusY, x.step + right, y.step + down);
            any = pieces[corner];
        }
    }
    if (!any) {
        return;
    }
    std::array<const std::uint8_t*, 4> from{};
    // Most of a piece is the room its edge may smooth into: only where one of them covers.
    QRect covered;
    for (int corner = 0; corner < 4; ++corner) {
        from[corner] = kept.coverage.data() + pieces[corner].value_or(*any).at;
        if (pieces[corner]) {
            covered |= pieces[corner]->covered;
        }
    }
    const Piece& p = *any;
    const int left = x.whole - p.halfX - area.left();
    const int top = y.whole - p.halfY - area.top();
    const int first = std::max(covered.left(), -left);
    const int last = std::min(covered.right() + 1, area.width() - left);
    const int bottom = std::min(covered.bottom() + 1, area.height() - top);
    const auto [w0, w1, w2, w3] = weights;
    for (int row = std::max(covered.top(), -top); row < bottom; ++row) {
        const std::size_t at = std::size_t(row) * std::size_t(p.width);
        const std::uint8_t* __restrict c0 = from[0] + at;
        const std::uint8_t* __restrict c1 = from[1] + at;
        const std::uint8_t* __restrict c2 = from[2] + at;
        const std::uint8_t* __restrict c3 = from[3] + at;
        std::uint32_t* __restrict into = sum.data() + std::ptrdiff_t(top + row) * area.width() + left;
        for (int i = first; i < last; ++i) {
            into[i] += w0 * c0[i] + w1 * c1[i] + w2 * c2[i] + w3 * c3[i];
        }
    }
}

// The colour at each coverage, as the painter blends a fill's edge; kept for the last few.
const std::array<QRgb, 256>& shades(QRgb color) {
    thread_local std::vector<std::pair<QRgb, std::array<QRgb, 256>>> kept;
    const auto found = std::find_if(kept.begin(), kept.end(), [color](const auto& k) { return k.first == color; });
    if (found != kept.end()) {
        return found->second;
    }
    constexpr std::size_t colors = 8;
    if (kept.size() == colors) {
        kept.erase(kept.begin());
    }
    const QRgb premultiplied = qPremultiply(color);
    std::array<QRgb, 256> shade{};
    for (unsigned c = 0; c < 256; ++c) {
        const auto scaled = [c](unsigned channel) { return int((channel * c + 127) / 255); };
        shade[c] = qRgba(scaled(qRed(premultiplied)), scaled(qGreen(premultiplied)), scaled(qBlue(premultiplied)),
                         scaled(qAlpha(premultiplied)));
    }
    kept.emplace_back(color, shade);
    return kept.back().second;
}

}  // namespace

QRect GrainPieces::reach(const std::vector<Grain>& grains) {
    if (grains.empty()) {
        return {};
    }
    int left = std::numeric_limits<int>::max();
    int top = left;
    int right = std::numeric_limits<int>::min();
    int bottom = right;
    for (const Grain& g : grains) {
        const int x = placed(g.centre.x()).whole;
        const int y = placed(g.centre.y()).whole;
        // A piece's half: its radius in whole pixels, rounded up, and two for the edge.
        const int halfX = (nearest(g.radii.width() * steps) + steps - 1) / steps + 2;
        const int halfY = (nearest(g.radii.height() * steps) + steps - 1) / steps + 2;
        left = std::min(left, x - halfX);
        top = std::min(top, y - halfY);
        right = std::max(right, x + halfX + 1);
        bottom = std::max(bottom, y + halfY + 1);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void GrainPieces::fill(QImage& image, QPoint origin, QSizeF scale, const std::vector<Grain>& grains,
                       const QColor& color) {
    const QRect area = reach(grains) & QRect(origin, image.size());
    if (area.isEmpty()) {
        return;
    }
    thread_local std::vector<std::uint32_t> sum;
    sum.assign(std::size_t(area.width()) * area.height(), 0);
    Pieces& kept = atScale(scale);
    for (const Grain& g : grains) {
        add(sum, area, g, kept);
    }
    const std::array<QRgb, 256>& shade = shades(color.rgba());
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(area.top() - origin.y() + y)) + (area.left() - origin.x());
        const std::uint32_t* row = sum.data() + std::ptrdiff_t(y) * area.width();
        for (int x = 0; x < area.width(); ++x) {
            // Odd and even crossings, as the painter fills one path: two grains' coverage
            // over a pixel's whole cancels.
            // Most of the area is clear of every grain.
            if (row[x] < 128) {
                continue;
            }
            int coverage = int(((row[x] + 128) >> 8) % 510);
            if (coverage == 0) {
                continue;
            }
            if (coverage > 255) {
                coverage = 510 - coverage;
            }
            const QRgb src = shade[std::size_t(coverage)];
            const unsigned rest = 255 - qAlpha(src);
            const QRgb dst = line[x];
            const auto over = [rest](unsigned s, unsigned d) { return int(s + (d * rest + 127) / 255); };
            line[x] = qRgba(over(qRed(src), qRed(dst)), over(qGreen(src), qGreen(dst)), over(qBlue(src), qBlue(dst)),
                            over(qAlpha(src), qAlpha(dst)));
        }
    }
}

int GrainPieces::made() {
    return madeCount.load();
}

}  // namespace kestrova
