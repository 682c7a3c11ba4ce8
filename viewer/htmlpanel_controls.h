// The viewer's control host: the platform controls of form fields as Qt
// widgets on the panel's viewport (QLineEdit, a non-editable QComboBox, a
// QListView whose items are rendered option documents, QPlainTextEdit).
// Controls are placed from their elements' content boxes with the
// document's zoom and scroll, follow the page when it scrolls, and take
// fonts at the element's size times the zoom.
#pragma once

#include <memory>
#include <vector>

#include "document/htmldraw_controls.h"

class QWidget;

namespace ht {

class THtDocument;
class THtPanel;
class THtQtControl;

class THtQtControlHost : public THtControlHost {
 public:
  explicit THtQtControlHost(THtPanel* Panel) : Panel(Panel) {}
  ~THtQtControlHost() override;
  std::unique_ptr<THtPlatformControl> CreateControl(THtControlKind Kind, TElement* Element) override;
  // Moves every control to its element's place (after a scroll).
  void PlaceAll();
  // The widget of a control made by this host, or null.
  static QWidget* WidgetOf(THtPlatformControl* Control);

  THtPanel* Panel;
  std::vector<THtQtControl*> Controls;  // live controls, not owned
};

}  // namespace ht
