#pragma once

#include <QDialog>
#include <array>

#include "PortAssignments.h"

class QComboBox;

namespace telikon {

class PortWatch;

// "Przypisz porty": COM1 to COM9, each a choice among the detected ports or its default device.
// The lists follow adapters as they come and go while the dialog is open; a choice that is
// unplugged meanwhile stays chosen, marked absent, so that OK never drops an assignment unseen.
class CAssignPortsDialog : public QDialog {
    Q_OBJECT

  public:
    CAssignPortsDialog(const PortWatch& watch, const PortAssignments& assignments,
                       QWidget* parent = nullptr);

    // The assignments as chosen now.
    PortAssignments Chosen() const;

    QComboBox* Choice(int number) const { return choices_.at(number - 1); }

  private:
    void FillChoices();

    const PortWatch& watch_;
    std::array<QComboBox*, kPortNumbers> choices_{};
    PortAssignments chosen_;
};

}  // namespace telikon
