#pragma once

// Builds Qt widgets from dialog templates and menu templates.
//
// Positions and sizes in a template are dialog units: a horizontal unit is a quarter of the
// dialog font's average character width and a vertical unit an eighth of its character height,
// so a window keeps its designed proportions at any font and screen scale.
//
// Every control gets an object name for lookup: its id as decimal text ("1026"), or
// "static_<n>" for a control without an id, n being its 0-based position in the template.
// Menu actions are named by their command number ("32776").

#include <QFont>
#include <QMenuBar>
#include <QRect>
#include <QString>
#include <QWidget>

#include "DialogTemplate.h"

class QAction;
class QDialog;

namespace telikon::ui {

// Pixels per 4 horizontal and per 8 vertical dialog units of one font (the dialog base units).
struct DialogBaseUnits {
    int x = 0;  // average character width
    int y = 0;  // character height

    // Converts a rectangle in dialog units to pixels, rounding like the classic conversion.
    QRect ToPixels(int left, int top, int width, int height) const;
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
};

// The base units of a font: the average width of "A".."Z" and "a".."z", rounded, and the
// font's height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The font a template asks for. A family that the system does not have (such as
// "MS Sans Serif" outside Windows) falls back to the platform's default user-interface font at
// the template's point size.
QFont DialogFont(const DialogTemplate& dialogTemplate);

QString ControlObjectName(int id);
QString UnnamedControlObjectName(int templateIndex);

// The text of a control as a screen reader should say it: the template text without mnemonic
// marks and line breaks, or the template's accessible name when it gives one.
QString AccessibleNameOf(const ControlTemplate& control);

// Creates the template's controls as children of `client` in template order, sets the dialog
// font on `client` and fixes its size to the template's size. Hidden and disabled styles are
// honoured, tab stops get keyboard focus in template order, radio buttons form one exclusive
// group from each kGroup button to the next, and group boxes and frames stay behind the
// controls they frame. Returns the base units used, for placing extra widgets.
DialogBaseUnits BuildControls(const DialogTemplate& dialogTemplate, QWidget* client);

// Builds a whole dialog without menu: caption, controls, fixed size, no context-help button.
DialogBaseUnits BuildDialog(const DialogTemplate& dialogTemplate, QDialog* dialog);

// Creates a menu bar from a menu template. Actions of items are named by their command number.
QMenuBar* BuildMenuBar(const MenuTemplate& menuTemplate, QWidget* parent);

// The control with this id below `root`, or null.
QWidget* FindControl(const QWidget* root, int id);

template <class T>
T* Control(const QWidget* root, int id) {
    return qobject_cast<T*>(FindControl(root, id));
}

// The menu action with this command number below `root`, or null.
QAction* FindMenuAction(const QWidget* root, int command);

// Thrown when a window asks for a control its template does not have, or has as another kind:
// a mistake in a template or in the ids, which the window's constructor meets, not a click.
[[noreturn]] void ThrowMissingControl(const QWidget* root, int id, const char* expectedClass,
                                      const QObject* found);

// The control with this id below `root` as a T, never null: a window takes its controls with
// these once, when it is built.
template <class T>
T* RequireControl(const QWidget* root, int id) {
    QWidget* widget = FindControl(root, id);
    if (T* control = qobject_cast<T*>(widget)) {
        return control;
    }
    ThrowMissingControl(root, id, T::staticMetaObject.className(), widget);
}

// The menu action with this command number below `root`, never null.
QAction* RequireMenuAction(const QWidget* root, int command);

}  // namespace telikon::ui
