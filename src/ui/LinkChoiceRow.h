#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/model/LinkChoice.h"

namespace kestrova {

// One link preference: its title and explanation above a three-way control, Always,
// Ask and Never. The selected segment follows the caller's value alone: a press is
// handed to `onPick` and shows once the caller passes the new value back.
class LinkChoiceRow : public QWidget {
public:
    static constexpr double padding = 12;
    static constexpr double spacing = 9;
    static constexpr double textSpacing = 2;
    static constexpr double titleSize = 13;
    static constexpr double detailSize = 11.5;
    static constexpr double segmentSpacing = 6;
    static constexpr double segmentSize = 12;
    static constexpr double segmentPadding = 8;
    static constexpr double segmentRadius = 10;

    LinkChoiceRow(const QString& title, const QString& detail, LinkChoice selection,
                  std::function<void(LinkChoice)> onPick, QWidget* parent = nullptr);

    void setSelection(LinkChoice selection);
    LinkChoice selection() const { return selection_; }
    // Left to right: always, ask, never.
    const std::vector<QAbstractButton*>& segments() const { return segments_; }
    QWidget* text() const { return text_; }

private:
    class Text;
    class Segment;

    QWidget* text_;
    std::vector<QAbstractButton*> segments_;
    LinkChoice selection_;
    std::function<void(LinkChoice)> onPick_;
};

}  // namespace kestrova
