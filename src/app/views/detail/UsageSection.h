#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/views/detail/UsageRows.h"

class QLabel;
class QVBoxLayout;

namespace kestrova {
class Footnote;
class KindTile;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;

// One bar per day of the last fourteen, today last, bottoms aligned; no labels.
class UsageDayStrip : public QWidget {
public:
    static constexpr double spacing = 3;

    explicit UsageDayStrip(double height, QWidget* parent = nullptr);
    void setBars(std::vector<UsageHistory::DayBar> bars);
    const std::vector<UsageHistory::DayBar>& bars() const { return bars_; }
    // Each bar's track and fill at the current width.
    struct Bar {
        QRectF track;
        QRectF fill;
    };
    std::vector<Bar> layoutBars() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_;
    std::vector<UsageHistory::DayBar> bars_;
};

// A row's share of the largest total: a faint track with an amber fill.
class UsageShareBar : public QWidget {
public:
    explicit UsageShareBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    double fillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// "What this computer counted" at the foot of the Rules list: the day strip, a row per
// configured target with a whole minute, and the total, read afresh from the enforcer's
// measured history on every tick; absent while no such target has a minute. Rows are
// kept by target and only reordered, so ticking never rebuilds them.
class UsageSection : public QWidget {
public:
    using Measured = std::function<UsageHistory()>;

    // Without `measured`, the model's enforcer gives the history.
    UsageSection(AppModel& model, Measured measured = {}, QWidget* parent = nullptr);

    const std::optional<UsageRows::Content>& content() const { return content_; }
    UsageDayStrip* strip() const { return strip_; }
    QLabel* total() const { return total_; }
    Footnote* footnote() const { return footnote_; }
    struct Row {
        QWidget* divider;
        QWidget* box;
        KindTile* tile;
        QLabel* name;
        UsageShareBar* bar;
        QLabel* minutes;
    };
    // The rows on show, top to bottom.
    std::vector<const Row*> rows() const;

    void refresh();

private:
    void show(const std::optional<UsageRows::Content>& content);
    Row makeRow(const UsageRows::Row& content);

    AppModel& model_;
    Measured measured_;
    std::optional<UsageRows::Content> content_;
    bool shown_ = false;
    UsageDayStrip* strip_;
    QVBoxLayout* rowsLayout_;
    std::map<Uuid, Row> rows_;
    QLabel* total_;
    QVBoxLayout* footHolder_;
    Footnote* footnote_ = nullptr;
};

}  // namespace kestrova::app
