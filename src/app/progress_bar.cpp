/*
 * Makes Qt's accessibility layer report a progress bar as a percentage. The first ProgressBar
 * constructed installs a factory; when an assistive tool asks for a bar's interface, Qt calls that
 * factory and gets a ProgressBarAccessible. It keeps no value of its own but asks percent() at
 * each query, so its text and its number agree.
 */
#include "app/progress_bar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <algorithm>

namespace korvath::app {

namespace {

class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(ProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    // QAccessibleWidget does not offer a value interface itself; Qt finds the one implemented here
    // only through this cast.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return QStringLiteral("%1%").arg(bar()->percent());
        }
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return bar()->percent(); }
    // The bar shows the work's progress; a screen reader cannot move it.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const ProgressBar* bar() const { return static_cast<const ProgressBar*>(object()); }
};

// Null passes the request on to Qt's other factories. A returned interface belongs to Qt's
// accessibility cache, which deletes it.
QAccessibleInterface* progress_bar_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(ProgressBar::staticMetaObject.className())) {
        if (auto* bar = qobject_cast<ProgressBar*>(object)) {
            return new ProgressBarAccessible(bar);
        }
    }
    return nullptr;
}

} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    static const bool kInstalled = [] {
        QAccessible::installFactory(&progress_bar_accessible);
        return true;
    }();
    Q_UNUSED(kInstalled);
}

int ProgressBar::percent() const {
    // Widened before subtracting, since the span of two ints can overflow an int.
    const long long range = static_cast<long long>(maximum()) - minimum();
    if (range <= 0) {
        return 0;
    }
    // Below the minimum: the bar is reset, nothing is done yet.
    const long long done =
        std::clamp<long long>(static_cast<long long>(value()) - minimum(), 0, range);
    // In a range of 0 to 420, position 240 gives 24000 / 420 = 57.
    return static_cast<int>(done * 100 / range);
}

} // namespace korvath::app
