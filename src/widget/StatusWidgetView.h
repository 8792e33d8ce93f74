#pragma once

#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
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
// once a second while something is open.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followCountdown();

    const SystemClock& clock_;
    StatusWidgetLines lines_;
    QTimer countdown_;
    QRect bigLineArea_;  // where the last paint drew the big line
    std::vector<DrawnLine> drawn_;
};

}  // namespace kestrova::widget
