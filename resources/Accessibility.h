#pragma once

// What a screen reader needs beyond the widgets' own accessibility: radio buttons that choose
// the way a click does, and labels that name the value they show.

#include <QString>

class QLabel;
class QRadioButton;

namespace telikon::ui {

// Makes the radio button's accessibility actions ("toggle" and "press") click it, so a screen
// reader user reaches the same code as the mouse and the keyboard: the stock action only flips
// the check and the window never hears of it. The button is announced as a radio button.
void ClickOnAccessibleAction(QRadioButton* radio);

// A label that shows a value, such as a version or a count: a screen reader hears its fixed
// name together with the value shown now, and a remark (a broken limit) when there is one,
// never the bare name nor the bare value. Every change is announced as a change of the name.
class ValueLabel {
  public:
    ValueLabel() = default;
    ValueLabel(QLabel* label, QString name);

    void Show(const QString& value, const QString& remark = {}) const;

    QLabel* label() const { return label_; }

    // The accessible name for a value and a remark.
    static QString NameFor(const QString& name, const QString& value, const QString& remark);

  private:
    QLabel* label_ = nullptr;
    QString name_;
};

}  // namespace telikon::ui
