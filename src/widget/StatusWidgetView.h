#pragma once

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/widget/StatusEntry.h"
#include "widget/StatusWidgetLines.h"

namespace kestrova {
class SystemClock;
}

namespace kestrova::widget {

// Draws one entry: the text column, the hourglass at the bottom right and the ember
// wall behind, held still (a desktop widget is not animated). Decides nothing: the
// texts come from StatusWidgetLines. Only the countdown changes between entries,
// once a second while something is open: everything else is drawn once into a backdrop
// that the second's paint copies from, so the tick lays out and draws one line.
class StatusWidgetView : public QWidget {
public:
    static constexpr int margin = 16;
    static constexpr int figureWidth = 30;
    static constexpr int figureHeight = 40;
    static constexpr int spacing = 6;

    // One line of text as the last paint drew it.
    struct DrawnLine {
        QString text;
        QRectF rect;
    };

    explicit StatusWidgetView(const SystemClock& clock, QWidget* parent = nullptr);

    void setEntry(const StatusEntry& entry);
    const StatusWidgetLines& lines() const { return lines_; }
    // The big line as drawn now.
    QString bigLine() const;
    // The status in one line, for the window's title and accessibility.
    QString summaryText() const;
    bool isCounting() const { return countdown_.isActive(); }
    const std::vector<DrawnLine>& drawnLines() const { return drawn_; }
    // Where the hourglass stands.
    QRectF figureRect() const;
    // How often everything but the big line was drawn.
    int backdropPaints() const { return backdropPaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Where the big line goes: its top left, its width, its index in drawn_.
    struct BigLineSpot {
        QPointF origin;
        double width = 0;
        std::size_t index = 0;
    };

    void followCountdown();
    bool backdropFits(bool withBigLine) const;
    // Draws everything but the big line; leaves room for it when `withBigLine`.
    void paintBackdrop(QPainter& painter, bool withBigLine);

    const SystemClock& clock_;
    StatusWidgetLines lines_;
    QTimer countdown_;
    QRect bigLineArea_;  // where the last paint drew the big line
    std::vector<DrawnLine> drawn_;
    QPixmap backdrop_;
    bool backdropWithBigLine_ = false;
    std::optional<BigLineSpot> bigSpot_;
    int backdropPaints_ = 0;
};

}  // namespace kestrova::widget
