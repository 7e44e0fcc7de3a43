#pragma once
// The presenter that shows real message boxes; installed by main.

namespace Notice {
void installMessageBoxPresenter();
}
