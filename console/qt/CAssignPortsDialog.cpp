/*
 * Builds one drop-down list per port number, from 1 to kPortNumbers. Each list offers the default
 * device, every port the PortWatch reports and, when needed, the assigned device marked absent.
 * chosen_ starts as a copy of the given assignments and changes only when the user picks an entry.
 * FillChoices rebuilds every list from watch_ and chosen_, once here and again on each
 * portsChanged, so a refresh keeps the user's picks. After exec, Chosen hands back that copy.
 */
#include "CAssignPortsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "PortName.h"
#include "PortTexts.h"
#include "PortWatch.h"

namespace telikon {

namespace ids = console_ids;

CAssignPortsDialog::CAssignPortsDialog(const PortWatch& watch, const PortAssignments& assignments,
                                       QWidget* parent)
    : QDialog(parent), watch_(watch), chosen_(assignments) {
    setWindowTitle(QStringLiteral("Przypisz porty"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Port numbers start at 1, while choices_ and kPortChoices are indexed from 0, hence n - 1.
    for (int n = 1; n <= kPortNumbers; ++n) {
        auto* choice = new QComboBox(this);
        choice->setObjectName(ui::ControlObjectName(ids::kPortChoices[n - 1]));
        choice->setAccessibleName(QStringLiteral("COM%1").arg(n));
        choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // The label's mnemonic (Alt+1..Alt+9) reaches its list from the keyboard.
        auto* label = new QLabel(QStringLiteral("COM&%1:").arg(n), this);
        label->setBuddy(choice);
        form->addRow(label, choice);
        choices_[n - 1] = choice;
        // activated comes only from the user's pick, not from setCurrentIndex. The entry's data is
        // stored: empty for the default entry, otherwise the port's byId or device text.
        connect(choice, &QComboBox::activated, this, [this, n, choice] {
            chosen_.For(n) = choice->currentData().toString().toStdString();
        });
    }
    // Runs only after every list is in choices_, because FillChoices reads all of them.
    FillChoices();
    connect(&watch_, &PortWatch::portsChanged, this, &CAssignPortsDialog::FillChoices);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(ui::ControlObjectName(kIdOk));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(ui::ControlObjectName(kIdCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    choices_[0]->setFocus();
}

void CAssignPortsDialog::FillChoices() {
    for (int n = 1; n <= kPortNumbers; ++n) {
        QComboBox* choice = choices_[n - 1];
        const std::string& assigned = chosen_.For(n);
        // Keeps the clear and the refill from emitting the list's signals while it is rebuilt.
        const QSignalBlocker quiet(choice);
        choice->clear();
        // Index 0 is always the default entry, and its empty data stands for no assignment.
        choice->addItem(
            QStringLiteral("domyślny (%1)").arg(QString::fromStdString(DefaultPortDevice(n))),
            QString());
        for (const PortDescription& port : watch_.Ports()) {
            choice->addItem(QString::fromStdString(PortChoiceText(port)),
                            QString::fromStdString(port.byId.value_or(port.device)));
        }
        // Three cases: an empty assignment selects index 0; an assignment watch_ finds selects
        // that port's entry; one it cannot find gets an extra entry appended at the end. For
        // example, with 3 ports the list holds 4 entries, the absent one becomes the 5th and index
        // is 4.
        int index = 0;
        if (!assigned.empty()) {
            // The list is searched by the found port's own key, not by the assigned text, so an
            // assignment naming the device still selects an entry keyed by byId.
            const PortDescription* present = watch_.Find(assigned);
            index = present == nullptr ? -1
                                       : choice->findData(QString::fromStdString(
                                             present->byId.value_or(present->device)));
            if (index < 0) {
                choice->addItem(
                    QString::fromStdString(assigned) + QStringLiteral(" – urządzenie nieobecne"),
                    QString::fromStdString(assigned));
                index = choice->count() - 1;
            }
        }
        choice->setCurrentIndex(index);
    }
}

PortAssignments CAssignPortsDialog::Chosen() const {
    return chosen_;
}

}  // namespace telikon
