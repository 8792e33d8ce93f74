#pragma once

#include <QDialog>
#include <functional>

namespace kestrova {

class ElidedLabel;
class EmberGlassButton;
class EmberWall;

// The chrome of every sheet: the ember wall, a title bar with "Done", and the
// sheet's content below, at a fixed width and always dark. Its height is the one asked
// for, or more when the content needs it to show whole (up to the screen's height). "Done" and Escape
// both close the sheet through its dismiss action.
class SheetFrame : public QDialog {
public:
    static constexpr double titleSize = 15;
    static constexpr QMargins titleBarPadding{20, 16, 20, 8};  // leading, top, trailing, bottom
    static constexpr int defaultWidth = 520;
    static constexpr int defaultHeight = 560;

    // The frame takes ownership of `content`. Content that expands vertically
    // fills the height below the title bar; other content floats, with the
    // title bar, in the middle of the frame.
    SheetFrame(const QString& title, int width, int height, QWidget* content,
               QWidget* parent = nullptr);
    SheetFrame(const QString& title, QWidget* content, QWidget* parent = nullptr)
        : SheetFrame(title, defaultWidth, defaultHeight, content, parent) {}

    // For a sheet whose pages replace each other under one frame.
    void setTitle(const QString& title);
    QString title() const;

    // Replaces the default dismiss action, which closes the sheet.
    void setDismissAction(std::function<void()> dismiss);
    void setVisible(bool visible) override;
    void dismiss();

    EmberGlassButton* doneButton() const { return done_; }
    QWidget* titleBar() const { return titleBar_; }
    QWidget* content() const { return content_; }
    EmberWall* wall() const { return wall_; }

protected:
    void reject() override;
    bool event(QEvent* event) override;

private:
    void fitHeight();

    int height_;
    EmberWall* wall_;
    QWidget* titleBar_;
    ElidedLabel* title_;
    EmberGlassButton* done_;
    QWidget* content_;
    std::function<void()> dismiss_;
};

}  // namespace kestrova
