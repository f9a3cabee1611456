// MdiOptionsModel.cpp: the Windows dialog.
#include "dialogs/MdiOptionsModel.h"

#include "config/Settings.h"

namespace zolv {

void MdiOptionsModel::Open(const Settings& settings) {
    // The settings say "inside the frame"; the dialog asks the other way round.
    for (std::size_t i = 0; i < desktop.size(); ++i) desktop[i] = settings.options6[i] == 0;
}

void MdiOptionsModel::Accept(Settings& settings) const {
    for (std::size_t i = 0; i < desktop.size(); ++i) settings.options6[i] = desktop[i] ? 0 : 1;
}

}  // namespace zolv
