#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

namespace kestrova::app {

// A number of minutes and the unit "MIN" beside it on the same baseline, with an
// optional caption at the trailing edge on that baseline too.
class BudgetFigure : public QWidget {
public:
    struct Style {
        double numberSize;
        double unitSize;
        double unitTracking;
        double unitGap;
    };
    static constexpr Style header{30, 10.5, 1.4, 5};
    static constexpr Style row{14, 9, 1.2, 4};

    BudgetFigure(std::int64_t minutes, const Style& style, QWidget* parent = nullptr);

    void setMinutes(std::int64_t minutes);
    std::int64_t minutes() const { return minutes_; }
    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }
    QString numberText() const { return QString::number(minutes_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont numberFont() const;
    QFont unitFont() const;
    QFont captionFont() const;

    std::int64_t minutes_;
    Style style_;
    QString caption_;
};

}  // namespace kestrova::app
