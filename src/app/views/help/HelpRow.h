#pragma once

#include <QAbstractButton>
#include <optional>

#include "core/help/HelpTopic.h"

namespace kestrova::app {

class HelpText;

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

private:
    HelpTopic topic_;
    HelpText* detail_;
};

}  // namespace kestrova::app
