// Icons.h: the program's icons, drawn here rather than loaded.
#pragma once

#include <QIcon>
#include <QImage>

#include "zolv/platform/Ui.h"

namespace zolv {

QImage KindImage(WindowKind kind, int size);
QIcon KindIcon(WindowKind kind);
QIcon ProgramIcon();

}  // namespace zolv
