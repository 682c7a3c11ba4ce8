// The Qt views of the editor's context panels: a floating panel is a
// THtFloatWindow (a frameless tool window shown without activation, which
// never takes the focus from the editor), freed when the panel hides; a
// docked panel is a THtPanel strip at the bottom of the editor's view that
// takes no focus either. Both route their document's clicks, mouse-enters
// and mouse-exits to the panel.
#pragma once

#include <QPointer>

#include <memory>

#include "editor/htmledit_panel.h"

class QWidget;

namespace ht {

class THtFloatWindow;
class THtPanel;

// The factory an editor control hands its panels: floating windows owned
// by Owner, docked strips inside DockHost.
THtContextViewFactory MakeQtContextViewFactory(QWidget* Owner, QWidget* DockHost);

// The docked strip of a panel view (null for a floating view or another
// kind of view).
THtPanel* DockedPanelOf(IHtContextPanelView* View);
// The floating window of a panel view (null when hidden or docked).
THtFloatWindow* FloatWindowOf(IHtContextPanelView* View);

}  // namespace ht
