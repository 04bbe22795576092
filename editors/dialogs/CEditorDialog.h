#pragma once

// The part every settings editor shares: the window built from its template, the controls
// filled from the image each time the window is shown, and OK that takes the controls, reports
// the first failing one or stores and closes. "Anuluj", Escape and the close box store nothing.

#include <QDialog>
#include <map>
#include <optional>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"

class QShowEvent;

namespace telikon {

class CEditorDialog : public QDialog {
    Q_OBJECT

  public:
    void accept() override;

  protected:
    CEditorDialog(const DialogTemplate& dialogTemplate, ConfigImage& image, QWidget* parent);

    // The form behind the dialog.
    virtual ControlValues LoadForm(const ConfigImage& image) = 0;
    virtual std::optional<ExchangeFailure> TakeForm(const ControlValues& values) = 0;
    virtual void StoreForm(ConfigImage& image) = 0;

    // Limits what the user can type into an edit. A longer text put there by the program stays
    // whole (so the check on OK can report it); it can then only be shortened.
    void LimitText(int editId, int maxLength);
    void SetEditText(int editId, const QString& text);

    void showEvent(QShowEvent* event) override;

    const ui::DialogBaseUnits& units() const { return units_; }

  private:
    void ShowValues(const ControlValues& values);
    ControlValues CaptureValues() const;
    void ShowFailure(const ExchangeFailure& failure);
    void FitLimit(int editId);

    ConfigImage& image_;
    ui::DialogBaseUnits units_;
    ControlValues bound_;  // the controls bound at the last show
    std::map<int, int> limits_;
};

}  // namespace telikon
