// FontDialog.cpp: the font dialog, Qt's own font chooser inside ours.
#include "dialogs/FontDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "QtText.h"
#include "zolv/util/Ascii.h"

namespace zolv {
namespace {

// Turns a stored font choice into a Qt font and back, round an embedded font chooser. The
// constructor seeds chooser and sample from the model, and the sample then follows the chooser's
// signal. OK runs TakeChoice, which writes the model before accept() so that whoever reacts to the
// acceptance sees the new choice; Cancel leaves the model as it was. An empty face and "FixedSys"
// in any letter case both stand for the system's fixed font.
bool IsFixedSys(std::string_view face) { return face.empty() || EqualsNoCase(face, "FixedSys"); }

}  // namespace

QFont WindowQFont(const FontChoice& font) {
    QFont qfont =
        IsFixedSys(font.face) ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(FromBytes(font.face));
    // Qt takes only pixel sizes above zero, so a height of 0 or less becomes 1.
    qfont.setPixelSize(std::max(1, font.pixelHeight));
    // A weight of 0 or less keeps the font's own weight; 50 would become 100.
    if (font.weight > 0) qfont.setWeight(QFont::Weight(std::clamp(font.weight, 100, 900)));
    return qfont;
}

FontDialog::FontDialog(FontDialogModel& fontModel, QWidget* parent) : QDialog(parent), model(fontModel) {
    setObjectName("font");
    setWindowTitle("Font");
    auto* layout = new QVBoxLayout(this);
    chooser = new QFontDialog(this);
    // A QFontDialog is a window by default; as a plain widget it can sit in the layout.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // The chooser works in points; the window font is kept in pixels.
    QFont start = WindowQFont(model.font);
    const qreal dpi = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    // An inch is 72 points, so 16 pixels at 96 dpi give 12 points.
    start.setPointSizeF(model.font.pixelHeight * 72.0 / dpi);
    chooser->setCurrentFont(start);
    layout->addWidget(chooser);

    sample = new QLabel("AaBb... Zolv... YyZz", this);
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumHeight(48);
    sample->setFrameShape(QFrame::StyledPanel);
    sample->setFont(start);
    layout->addWidget(sample);
    connect(chooser, &QFontDialog::currentFontChanged, sample, [this](const QFont& font) { sample->setFont(font); });

    // Without a default text the box is not made and setDefault stays null, which TakeChoice reads
    // as unticked.
    if (!model.defaultText.empty()) {
        setDefault = new QCheckBox("&Set as default " + FromBytes(model.defaultText), this);
        setDefault->setChecked(model.setAsDefault);
        layout->addWidget(setDefault);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        TakeChoice();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The chooser is a dialog of its own: Escape would close it alone and
    // leave this one empty. It cancels the whole dialog instead.
    connect(chooser, &QDialog::rejected, this, &QDialog::reject);
}

void FontDialog::TakeChoice() {
    const QFont chosen = chooser->currentFont();
    const QFontInfo info(chosen);
    FontChoice font;
    const QString family = chosen.family();
    // The system's fixed font keeps its portable name.
    font.face = IsFixedSys(model.font.face) && family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                    ? std::string("FixedSys")
                    : ToBytes(family);
    // A font set in points reports no pixel size itself, so the resolved size comes from
    // QFontInfo.
    font.pixelHeight = std::clamp(info.pixelSize(), kMinFontHeight, kMaxFontHeight);
    // The integer division rounds down to whole hundreds: 650 is kept as 600.
    font.weight = std::clamp(static_cast<int>(chosen.weight()), 100, 900) / 100 * 100;
    model.font = font;
    model.setAsDefault = setDefault && setDefault->isChecked();
}

}  // namespace zolv
