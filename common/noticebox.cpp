#include "noticebox.h"
#include "notice.h"

#include <QMessageBox>

namespace Notice {

void installMessageBoxPresenter()
{
    setPresenter([](QWidget *parent, const Message &m) -> int {
        const auto buttons = QMessageBox::StandardButtons(m.buttons);
        switch (m.kind) {
        case Kind::Information:
            return QMessageBox::information(parent, m.title, m.text, buttons);
        case Kind::Warning:
            return QMessageBox::warning(parent, m.title, m.text, buttons);
        case Kind::Critical:
            return QMessageBox::critical(parent, m.title, m.text, buttons);
        case Kind::Question:
            return QMessageBox::question(parent, m.title, m.text, buttons);
        }
        return NoButton;
    });
}

} // namespace Notice
