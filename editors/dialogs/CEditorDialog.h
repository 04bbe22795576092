#pragma once

// Every settings editor: the window built from its template over the form that binds its
// controls, the controls filled from the image each time the window is shown, and OK that
// takes the controls, reports the first failing one or stores and closes. "Anuluj", Escape and
// the close box store nothing. What one editor has beyond that (the operator buttons, the
// length counters) is added from outside through the bound controls.

#include <QDialog>
#include <map>
#include <memory>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"
#include "EditorForm.h"

class QCheckBox;
class QLineEdit;
class QShowEvent;

namespace telikon {

class CEditorDialog : public QDialog {
    Q_OBJECT

  public:
    // Resolves every control the form binds; a template that lacks one, or has it as another
    // kind, throws std::logic_error here.
    CEditorDialog(const DialogTemplate& dialogTemplate, std::unique_ptr<EditorForm> form,
                  ConfigImage& image, QWidget* parent);
    ~CEditorDialog() override;

    void accept() override;

    // A bound edit or check box; an id the form does not bind throws std::logic_error.
    QLineEdit* Edit(int id) const;
    QCheckBox* Box(int id) const;

    // Limits what the user can type into an edit. A longer text put there by the program stays
    // whole (so the check on OK can report it); it can then only be shortened.
    void LimitText(int editId, int maxLength);
    void SetEditText(int editId, const QString& text);

    const ui::DialogBaseUnits& units() const { return units_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowValues(const ControlValues& values);
    ControlValues CaptureValues() const;
    void ShowFailure(const ExchangeFailure& failure);
    void FitLimit(int editId);

    ConfigImage& image_;
    std::unique_ptr<EditorForm> form_;
    ui::DialogBaseUnits units_;
    std::map<int, QLineEdit*> edits_;
    std::map<int, QCheckBox*> boxes_;
    std::map<int, int> limits_;
};

}  // namespace telikon
