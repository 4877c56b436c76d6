/*
 * Supplies Qt's accessibility layer with a separator role for marked widgets and a spoken row
 * count for item views. The mark is a dynamic property that the installed factory looks up; the
 * count is rewritten on the model's signals.
 */
#include "ui/Accessibility.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ui {

namespace {
const char* kSeparator = "ui_accessibleSeparator";

QAccessibleInterface* separatorFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(kSeparator).toBool())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
    // Null leaves the object to the other factories and Qt's own.
    return nullptr;
}

QString rowCountText(int rows)
{
    if (rows == 0)
        return QStringLiteral("Nenhum registro");
    if (rows == 1)
        return QStringLiteral("1 registro");
    return QStringLiteral("%1 registros").arg(rows);
}

void refreshRowCount(QAbstractItemView* view)
{
    QAbstractItemModel* m = view->model();
    view->setAccessibleDescription(rowCountText(m ? m->rowCount() : 0));
}
} // namespace

void exposeAsSeparator(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(separatorFactory);
        return true;
    }();
    (void)installed;
    // Qt caches an object's interface once created, so the mark belongs before anything asks for
    // it.
    widget->setProperty(kSeparator, true);
}

void describeRowCount(QAbstractItemView* view)
{
    QAbstractItemModel* m = view->model();
    refreshRowCount(view);
    // Without a model nothing is connected, so a view given one later needs another call.
    if (!m)
        return;
    // The view is the connections' context: they end with it, or when DBGrid changes models.
    const auto refresh = [view] { refreshRowCount(view); };
    QObject::connect(m, &QAbstractItemModel::rowsInserted, view, refresh);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, view, refresh);
    QObject::connect(m, &QAbstractItemModel::modelReset, view, refresh);
    QObject::connect(m, &QAbstractItemModel::layoutChanged, view, refresh);
}

} // namespace ui
