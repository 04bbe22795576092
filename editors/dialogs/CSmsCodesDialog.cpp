#include "CSmsCodesDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>

#include "DialogBuilder.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {

namespace {
constexpr int kListId = 1021;
}

CSmsCodesDialog::CSmsCodesDialog(QWidget* parent) : QDialog(parent) {
    ui::BuildDialog(SmsCodesTemplate(), this);
    if (auto* ok = ui::Control<QPushButton>(this, kIdOk)) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}

void CSmsCodesDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        if (auto* list = ui::Control<QPlainTextEdit>(this, kListId)) {
            // The text edit keeps lines apart by itself; a CR of its own would show as an
            // extra break.
            QString text = QString::fromStdString(SmsCodesListText());
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            list->setUndoRedoEnabled(false);
            list->insertPlainText(text);
            list->moveCursor(QTextCursor::Start);
        }
    }
    QDialog::showEvent(event);
}

}  // namespace telikon
