#include "CSmsCodesDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>

#include "DialogBuilder.h"
#include "EditorIds.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {

CSmsCodesDialog::CSmsCodesDialog(QWidget* parent) : QDialog(parent) {
    ui::BuildDialog(SmsCodesTemplate(), this);
    list_ = ui::RequireControl<QPlainTextEdit>(this, sms_codes_id::kList);
    connect(ui::RequireControl<QPushButton>(this, kIdOk), &QPushButton::clicked, this,
            &QDialog::accept);
}

void CSmsCodesDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        // The text edit keeps lines apart by itself; a CR of its own would show as an extra
        // break.
        QString text = QString::fromStdString(SmsCodesListText());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        list_->setUndoRedoEnabled(false);
        list_->insertPlainText(text);
        list_->moveCursor(QTextCursor::Start);
    }
    QDialog::showEvent(event);
}

}  // namespace telikon
