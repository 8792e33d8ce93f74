#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class QAbstractItemView;
#include <string>
#include <vector>

#include "app/views/adding/AddAppRows.h"

namespace kestrova::app {

// The add-application sheet's lines as a list model: a label before each section and
// one row per application. Label rows cannot be selected.
class AddAppListModel : public QAbstractListModel {
public:
    enum Role { kindRole = Qt::UserRole + 1, bundleIDRole };

    explicit AddAppListModel(QObject* parent = nullptr);

    // Shows the lines of `rows` for the query as typed; `rows` must outlive the model
    // or the next call.
    void show(const AddAppRows& rows, std::string_view query);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const AddAppRows::Row& line(int row) const { return lines_[std::size_t(row)]; }
    const InstalledApp& app(int row) const { return rows_->apps()[line(row).app]; }
    bool isApp(int row) const { return line(row).kind == AddAppRows::Row::Kind::app; }

private:
    const AddAppRows* rows_ = nullptr;
    std::vector<AddAppRows::Row> lines_;
};

// Draws the lines: each section's rows inside one card, a hairline between rows, the
// application's icon, name and id, and the plus mark at the trailing edge.
class AddAppDelegate : public QStyledItemDelegate {
public:
    static constexpr int sidePadding = 20;    // the list's own padding, left and right
    static constexpr int bottomPadding = 24;  // below the last card
    static constexpr int rowHeight = 42;      // 28 pt icon, 7 above and below
    static constexpr int iconSize = 28;

    explicit AddAppDelegate(const AddAppListModel& model, QAbstractItemView* view = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static int labelHeight();

private:
    void paintLabel(QPainter& painter, const QRect& rect, const AddAppRows::Row& line) const;
    void paintApp(QPainter& painter, const QStyleOptionViewItem& option, int row) const;

    const AddAppListModel& model_;
};

}  // namespace kestrova::app
