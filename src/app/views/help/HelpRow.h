#pragma once

#include <QAbstractButton>
#include <optional>

#include "core/help/HelpTopic.h"

namespace kestrova::app {

class HelpText;

// Whether focus that arrived for `reason` came from the keyboard, and so is shown.
bool takesRing(Qt::FocusReason reason);

// The row that stands for a topic: its tile, title and detail line, and a chevron.
// The whole row is one plain button; a click anywhere on it activates it.
class HelpRow : public QAbstractButton {
    Q_OBJECT

public:
    HelpRow(HelpTopic topic, const std::string& detail, QWidget* parent = nullptr);

    HelpTopic topic() const { return topic_; }
    // The detail line changes with the release notes for What's new.
    void setDetail(const std::string& detail);
    QString detail() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    HelpTopic topic_;
    bool keyboardFocus_ = false;
    HelpText* detail_;
};

}  // namespace kestrova::app
