/*
 * Supplies and draws a list of installed applications grouped under section labels, narrowed by a
 * query. The model takes its lines from an AddAppRows through show() and serves them to the view
 * as text, accessible text and tooltips. The delegate holds the same model and reads whole rows
 * from it by number, so the view has to show that very model. Each section looks like a single
 * card, though every row paints only its own strip of it; sizeHint and the painting therefore have
 * to agree on the row height and on the one-pixel line between rows.
 */
#include "app/views/adding/AddAppList.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/AppIcons.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Eyebrow.h"
#include "ui/KindTile.h"
#include "ui/QtText.h"
#include "ui/SectionLabel.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

QString qstring(const std::string& text) {
    return QString::fromStdString(text);
}

// Made on the first call and then kept, as each painted row asks for it. A static at file scope
// would build the font before the application object exists.
const QFont& nameFont() {
    static const QFont font = EmberFont::font(EmberFont::plain("Onest-Medium", 13));
    return font;
}
const QFont& idFont() {
    static const QFont font = EmberFont::font(EmberFont::plain("Onest-Regular", 10.5));
    return font;
}
const QFont& labelFont() {
    static const QFont font = EmberFont::font(EmberFont::eyebrow(SectionLabel::textSize));
    return font;
}

// The colour is taken by value, so the palette's own is left as it was.
QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Under the name: the id, or in its place that its processes cannot be told apart.
std::string secondLine(const InstalledApp& app) {
    // An empty `unseen` means there is nothing to warn of. Otherwise the short title takes the
    // id's place and the full reason is left to the tooltip and the accessible text.
    return app.unseen.empty() ? app.bundleID : std::string(InstalledApp::unseenTitle);
}

std::string unseenText(const InstalledApp& app) {
    return std::string(InstalledApp::unseenTitle) + ". " + app.unseen;
}

}  // namespace

AddAppListModel::AddAppListModel(QObject* parent) : QAbstractListModel(parent) {}

// Only the address of `rows` is kept, so the caller's object has to live for as long as the model
// reads from it. To change the query, call this again.
void AddAppListModel::show(const AddAppRows& rows, std::string_view query) {
    // Both members change between begin and end, so the view never asks about a mix of old and new
    // lines. A reset also clears the view's selection and current row.
    beginResetModel();
    rows_ = &rows;
    lines_ = rows.rows(query);
    endResetModel();
}

int AddAppListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children. Before the first
    // show() the count is 0.
    return parent.isValid() ? 0 : int(lines_.size());
}

QVariant AddAppListModel::data(const QModelIndex& index, int role) const {
    // The row is checked as well as the index, so one past the present lines gets an empty value
    // instead of reaching line().
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const AddAppRows::Row& row = line(index.row());
    // app() is asked only for application rows; a label has a title and no application behind it.
    const bool isApplication = row.kind == AddAppRows::Row::Kind::app;
    switch (role) {
        case Qt::DisplayRole:
            return isApplication ? qstring(app(index.row()).name) : qstring(row.title);
        case Qt::AccessibleTextRole:
            // Spoken as the name, a comma, then the id or the full reason. The reason is included
            // because the painted second line shows just its title.
            return isApplication ? qstring(app(index.row()).name + ", " +
                                           (app(index.row()).unseen.empty() ? app(index.row()).bundleID
                                                                            : unseenText(app(index.row()))))
                                 : qstring(row.title);
        case Qt::ToolTipRole:
            return isApplication && !app(index.row()).unseen.empty() ? plainTip(qstring(unseenText(app(index.row()))))
                                                                      : QVariant();
        case kindRole:
            return int(row.kind);
        case bundleIDRole:
            return isApplication ? qstring(app(index.row()).bundleID) : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags AddAppListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // A label is not enabled, so the arrows pass over it.
    return isApp(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The model is held by reference and has to outlive the delegate.
AddAppDelegate::AddAppDelegate(const AddAppListModel& model, QAbstractItemView* view)
    : QStyledItemDelegate(view), model_(model) {
    // An icon still being read shows the symbol tile until it lands.
    if (view != nullptr) {
        // The viewport is the connection's context, so the connection ends with it and the lambda
        // does not run on a view that is gone.
        connect(&AppIcons::instance(), &AppIcons::landed, view->viewport(),
                [view] { view->viewport()->update(); });
    }
}

int AddAppDelegate::labelHeight() {
    // Font heights are fractional while rows are whole pixels; rounding up keeps the text from
    // losing its lowest part.
    return SectionLabel::padding.top() + int(std::ceil(QFontMetricsF(labelFont()).height())) +
           SectionLabel::padding.bottom();
}

QSize AddAppDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const AddAppRows::Row& line = model_.line(row);
    // The extra pixel is the line under the row, which the last row of a section does not have.
    int height =
        line.kind == AddAppRows::Row::Kind::label ? labelHeight() : rowHeight + (line.last ? 0 : 1);
    // The space below the list belongs to the last row. paintApp measures from the top with
    // rowHeight, so the addition stays empty.
    if (row + 1 == model_.rowCount()) {
        height += bottomPadding;
    }
    return {option.rect.width(), height};
}

void AddAppDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // Saved and restored around the row, since the view uses the same painter for the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (model_.isApp(index.row())) {
        paintApp(*painter, option, index.row());
    } else {
        paintLabel(*painter, option.rect, model_.line(index.row()));
    }
    painter->restore();
}

void AddAppDelegate::paintLabel(QPainter& painter, const QRect& rect,
                                const AddAppRows::Row& line) const {
    const QMargins padding = SectionLabel::padding;
    // The height comes from labelHeight(), not from rect, so a label that is the last row does not
    // sink into the bottom padding.
    const QRect text(rect.left() + sidePadding + padding.left(), rect.top() + padding.top(),
                     rect.width() - 2 * sidePadding - padding.left() - padding.right(),
                     labelHeight() - padding.top() - padding.bottom());
    painter.setFont(labelFont());
    painter.setPen(Ember::faint());
    // Elided after displayText, since the width that counts is that of the text as drawn.
    const QString shown =
        QFontMetricsF(labelFont())
            .elidedText(Eyebrow::displayText(qstring(line.title)), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void AddAppDelegate::paintApp(QPainter& painter, const QStyleOptionViewItem& option,
                              int row) const {
    const AddAppRows::Row& line = model_.line(row);
    const InstalledApp& app = model_.app(row);
    const QRectF rowRect(option.rect.left() + sidePadding, option.rect.top(),
                         option.rect.width() - 2 * sidePadding, rowHeight);
    // The section's whole card, drawn through this row's slice of it.
    const double above = double(line.indexInSection) * (rowHeight + 1);
    const double cardHeight = double(line.sectionSize) * rowHeight + double(line.sectionSize - 1);
    const QRectF card(rowRect.left(), rowRect.top() - above, rowRect.width(), cardHeight);
    painter.save();
    // Everything up to the restore is cut to this strip, the line below included. The rounded
    // corners therefore show only on the first and last rows, and the focus ring and text that
    // follow are not clipped.
    painter.setClipRect(
        QRectF(rowRect.left(), rowRect.top(), rowRect.width(), rowHeight + (line.last ? 0 : 1)));
    EmberCard::paint(painter, card);
    // Selection goes before hover, so a selected row under the pointer gets one tint, not two.
    // Filling the card's shape keeps the tint inside the rounded corners.
    if (option.state & QStyle::State_Selected) {
        painter.fillPath(EmberCard::shape(card), withAlpha(Ember::ember(), 0.16));
    } else if (option.state & QStyle::State_MouseOver) {
        painter.fillPath(EmberCard::shape(card), withAlpha(Ember::cream(), 0.04));
    }
    if (!line.last) {
        // QRectF's bottom is top plus height, so this is the pixel just below the row, the one
        // sizeHint added.
        painter.fillRect(QRectF(rowRect.left(), rowRect.bottom(), rowRect.width(), 1),
                         Ember::cardBorder());
    }
    painter.restore();
    if ((option.state & QStyle::State_HasFocus) && option.widget != nullptr &&
        FocusRing::showsOn(*option.widget)) {
        // The row's slice of the card: its own corners where the card's are.
        QPainterPath slice;
        slice.addRect(QRectF(rowRect.left(), rowRect.top(), rowRect.width(), rowHeight));
        // A middle row meets no corner of the card and gets a square ring; a section's only row
        // gets all the rounded ones.
        FocusRing::paint(painter, EmberCard::shape(card).intersected(slice));
    }

    // Icon, name over id, flexible space, plus mark; padded 12 and 7.
    const QRectF content = rowRect.adjusted(12, 7, -12, -7);
    const QRectF iconRect(content.left(), content.center().y() - iconSize / 2.0, iconSize,
                          iconSize);
    // Every application listed here is installed: its icon, else the symbol tile.
    KindTile::paint(painter, iconRect,
                    KindTile::pictureOf(TargetKind::macApp(app.bundleID),
                                        AppFace{qstring(app.name), qstring(app.icon)}));
    const double plusSize = 14;
    const QRectF plus(content.right() - plusSize, content.center().y() - plusSize / 2, plusSize,
                      plusSize);
    Symbols::paint(painter, plus, "plus.circle", Ember::ember(), Symbols::Weight::medium);

    const double textLeft = iconRect.right() + 10;
    // The text stops 10 before the plus mark, which is 14 wide, so 24 short of the content's right
    // edge and 36 short of the card's. In a very narrow view the width stays at 0 instead of
    // turning negative.
    const double textWidth = std::max(0.0, plus.left() - 10 - textLeft);
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF idMetrics(idFont());
    const double block = nameMetrics.height() + 1 + idMetrics.height();
    // Name, a gap of 1 and the second line are centred as one block, so the pair stays level with
    // the icon and the plus mark whatever the fonts measure.
    const double top = content.center().y() - block / 2;
    painter.setFont(nameFont());
    painter.setPen(Ember::cream());
    painter.drawText(QRectF(textLeft, top, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(qstring(app.name), Qt::ElideRight, textWidth));
    painter.setFont(idFont());
    // Amber marks the warning that stands in for the id; an ordinary id is faint.
    painter.setPen(app.unseen.empty() ? Ember::faint() : Ember::amber());
    painter.drawText(
        QRectF(textLeft, top + nameMetrics.height() + 1, textWidth, idMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        idMetrics.elidedText(qstring(secondLine(app)), Qt::ElideRight, textWidth));
}

}  // namespace kestrova::app
