#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "app/filtercontrol/WebFilterStatus.h"

namespace kestrova::app {

// A small drawing of what a step of the web-filter directions talks about on this
// system: the desktop's password prompt (polkit) with Authenticate marked, or the
// filter service with its switch shown on. A picture only: nothing in it is a control,
// and it reads nothing but its figure. As wide as it is given; its height follows its
// content, and the prompt wraps rather than being cut.
class StepFigure : public QWidget {
public:
    static constexpr double inset = 10;  // the content, in from every edge of the frame
    static constexpr double cornerRadius = 12;

    // One drawn element, placed for a width.
    struct Element {
        enum class Kind { glyph, lock, text, field, pill, toggle };
        Kind kind = Kind::text;
        QRectF rect;
        QString text;
        bool picked = false;  // the element the step tells the user to click
        QFont font;
        QColor colour;       // of the text, the glyph or the toggle
        std::string symbol;  // a glyph's system symbol
        bool wraps = false;  // a text that takes further lines rather than being cut
    };
    struct Layout {
        double height = 0;
        std::vector<Element> elements;
    };
    static Layout layout(GuidanceFigure figure, double width);

    explicit StepFigure(GuidanceFigure figure, QWidget* parent = nullptr);

    GuidanceFigure figure() const { return figure_; }
    void setFigure(GuidanceFigure figure);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GuidanceFigure figure_;
};

}  // namespace kestrova::app
