#pragma once

#include <QWidget>

#include "app/views/sheetkit/HomeRows.h"

class QLabel;

namespace kestrova {
class LineHolder;
}  // namespace kestrova

namespace kestrova::app {

// The top of the sidebar: the eyebrow, the large line and up to two small lines.
class SidebarHeader : public QWidget {
public:
    explicit SidebarHeader(QWidget* parent = nullptr);

    // In place; lines that are absent are hidden. True when the headline's wrapped height
    // changed.
    bool show(const HomeRows::Header& header);

    QLabel* eyebrow() const { return eyebrow_; }
    QLabel* headline() const { return headline_; }
    QLabel* subline() const { return subline_; }
    QLabel* anchored() const { return anchored_; }

    // The headline's font size as drawn: 26, or down to 0.8 of it to keep two lines.
    double headlineSize() const { return headlineSize_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // True when the headline's wrapped height changed.
    bool fitHeadline();
    static void setLine(QLabel* label, const std::optional<HomeRows::HeaderLine>& line);

    QLabel* eyebrow_;
    LineHolder* headlineHolder_;
    QLabel* headline_;
    QLabel* subline_;
    QLabel* anchored_;
    QString headlineText_;
    double headlineSize_ = 0;
};

}  // namespace kestrova::app
