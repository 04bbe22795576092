#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "StationWindowView.h"

class QWidget;

namespace telikon::ui {

// Asks for a file of the station window's kind (a job to open or save, a template, a units
// table, a journal) with Qt's own file dialog, modal to `parent`: the chosen full path, or
// nothing when the user cancelled. The save dialog adds ".tkj" and asks before replacing a file;
// a journal may be a file that does not exist yet.
std::optional<QString> AskStationFileName(QWidget* parent, StationFileDialog kind);

// Asks where to save a printable page (HTML) with Qt's own save dialog, modal to `parent`,
// starting at `suggested` (a full path, or a bare name in the folder the dialog was last in):
// the chosen full path with ".html" added to a name typed without one, or nothing when the user
// cancelled. The console's "Drukuj arkusz…" asks it.
std::optional<QString> AskPageFileName(QWidget* parent, const QString& suggested);

// Asks `question` in a Yes/No box titled ApplicationTitle(), modal to `parent`; true for Yes.
bool AskYesNo(QWidget* parent, const QString& question);

// What the three do instead of showing a dialog. Tests install ones that answer; an empty handler
// restores the real dialogs. Each setter returns the handler it replaced.
using StationFileDialogHandler =
    std::function<std::optional<QString>(QWidget* parent, StationFileDialog kind)>;
using PageFileDialogHandler =
    std::function<std::optional<QString>(QWidget* parent, const QString& suggested)>;
using YesNoHandler = std::function<bool(QWidget* parent, const QString& question)>;
StationFileDialogHandler SetStationFileDialogHandler(StationFileDialogHandler handler);
PageFileDialogHandler SetPageFileDialogHandler(PageFileDialogHandler handler);
YesNoHandler SetYesNoHandler(YesNoHandler handler);

// Installs a handler through `Set` for the lifetime of this object and then puts the previous
// one back.
template <class Handler, Handler (*Set)(Handler)>
class ScopedHandler {
  public:
    explicit ScopedHandler(Handler handler) : previous_(Set(std::move(handler))) {}
    ~ScopedHandler() { Set(std::move(previous_)); }
    ScopedHandler(const ScopedHandler&) = delete;
    ScopedHandler& operator=(const ScopedHandler&) = delete;

  private:
    Handler previous_;
};

using ScopedStationFileDialogHandler =
    ScopedHandler<StationFileDialogHandler, &SetStationFileDialogHandler>;
using ScopedPageFileDialogHandler = ScopedHandler<PageFileDialogHandler, &SetPageFileDialogHandler>;
using ScopedYesNoHandler = ScopedHandler<YesNoHandler, &SetYesNoHandler>;

}  // namespace telikon::ui
