/*
 * Replaces Qt's accessibility interface for marked radio buttons with one whose toggle and press
 * actions call click(), and keeps a label's accessible name and description in step with the value
 * it shows. ClickOnAccessibleAction installs the factory once per process, marks the button with a
 * dynamic property that the factory checks, and drops any interface already cached so the next
 * query goes through the factory. ValueLabel::Show sets the text, rebuilds the name through
 * ValueName and sends an accessibility event only for what actually changed.
 */
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QRadioButton>

#include "ValueName.h"

namespace telikon::ui {

namespace {

// The dynamic property that opts a button into the clicking interface; the factory reads it on
// every query.
constexpr char kClickOnAction[] = "telikonClickOnAccessibleAction";

class ClickingRadioButton : public QAccessibleWidget {
  public:
    explicit ClickingRadioButton(QRadioButton* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton) {}

    // Adds checkability, the check state and the pressed state to the widget's base state, all
    // read from the button at each query.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = radio()->isChecked();
        state.pressed = radio()->isDown();
        return state;
    }

    // Without an explicit accessible name, the name is the button's text with every '&' removed.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && radio()->accessibleName().isEmpty()) {
            QString text = radio()->text();
            text.remove(QLatin1Char('&'));
            return text;
        }
        return QAccessibleWidget::text(t);
    }

    // Toggle and press are offered only while the button is enabled, ahead of the base class's own
    // actions.
    QStringList actionNames() const override {
        QStringList names;
        if (radio()->isEnabled()) {
            names << toggleAction() << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    // Both actions go through click(), so the button's signals fire as for a mouse click; on a
    // disabled button they do nothing and are not passed on to the base class.
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            if (radio()->isEnabled()) {
                radio()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    QRadioButton* radio() const { return static_cast<QRadioButton*>(widget()); }
};

// Returning nullptr for anything but a marked QRadioButton leaves every other object to the stock
// interfaces.
QAccessibleInterface* ClickingRadioButtonFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QRadioButton") || !object->property(kClickOnAction).toBool()) {
        return nullptr;
    }
    return new ClickingRadioButton(static_cast<QRadioButton*>(object));
}

}  // namespace

void ClickOnAccessibleAction(QRadioButton* radio) {
    // The comma expression lets the function-local static install the factory exactly once, on the
    // first call.
    static const bool installed = (QAccessible::installFactory(ClickingRadioButtonFactory), true);
    (void)installed;
    radio->setProperty(kClickOnAction, true);
    // A button announces its text while it is built, which leaves the stock interface cached;
    // dropping it lets the next query make the clicking one.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(radio);
    // Only a stock interface is deleted; one that already clicks is kept, so a second call on the
    // same button changes nothing.
    if (cached != nullptr && dynamic_cast<ClickingRadioButton*>(cached) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
}

// Shows the label's current text at once, so the accessible name holds the value from the start.
ValueLabel::ValueLabel(QLabel* label, QString name) : label_(label), name_(std::move(name)) {
    Show(label_->text());
}

QString ValueLabel::NameFor(const QString& name, const QString& value, const QString& remark) {
    return QString::fromStdString(
        ValueName(name.toStdString(), value.toStdString(), remark.toStdString()));
}

void ValueLabel::Show(const QString& value, const QString& remark) const {
    label_->setText(value);
    const auto announce = [this](QAccessible::Event change) {
        QAccessibleEvent event(label_, change);
        QAccessible::updateAccessibility(&event);
    };
    // Names and descriptions are compared with the current ones first, so showing the same value
    // again sends no event; an empty remark clears a previous description.
    if (const QString name = NameFor(name_, value, remark); name != label_->accessibleName()) {
        label_->setAccessibleName(name);
        announce(QAccessible::NameChanged);
    }
    if (remark != label_->accessibleDescription()) {
        label_->setAccessibleDescription(remark);
        announce(QAccessible::DescriptionChanged);
    }
}

}  // namespace telikon::ui
