#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace kestrova::app {

// The sidebar's filter: a magnifier, a plain field with the placeholder "Filter" and,
// while there is text, a button that empties it. Every keystroke is reported.
class FilterField : public QWidget {
public:
    explicit FilterField(std::function<void(const QString&)> onChange, QWidget* parent = nullptr);

    // Keeps the cursor where it is when the text is already this.
    void setText(const QString& text);
    QString text() const;

    QLineEdit* field() const { return field_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const QString&)> onChange_;
    QLineEdit* field_;
    QToolButton* clear_;
};

}  // namespace kestrova::app
