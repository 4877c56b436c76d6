#include "ui/LengthLimit.h"
#include "ui/Validators.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolTip>

namespace ui {

QString lengthRefusedText(int size)
{
    return QStringLiteral("No máximo %1 caracteres: o texto além disso não foi aceito.").arg(size);
}

QString numberRefusedText(int digits)
{
    return QStringLiteral("Somente números inteiros de até %1 dígitos: o que foi digitado ou colado não foi aceito.")
        .arg(digits);
}

namespace {
void tip(QLineEdit* edit, const QString& text)
{
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), text, edit);
}
} // namespace

void tellRefusedNumbers(QLineEdit* edit, const WholeNumberValidator* rule)
{
    QPointer<const WholeNumberValidator> guard(rule);
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, guard] {
        if (guard)
            tip(edit, numberRefusedText(guard->maxDigits()));
    });
}

void limitLength(QLineEdit* edit, int size)
{
    // The widget's own limit stays off: it would cut before anyone can tell.
    edit->setMaxLength(32767);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, size](const QString& text) {
        const qsizetype over = text.size() - size;
        if (over <= 0)
            return;
        // What was just typed or pasted ends at the cursor: its end is what goes.
        const qsizetype cursor = edit->cursorPosition();
        const qsizetype from = std::max<qsizetype>(0, cursor - over);
        QString kept = text.left(from) + text.mid(cursor);
        kept.truncate(size);
        edit->setText(kept);
        edit->setCursorPosition(int(std::min(from, kept.size())));
        tip(edit, lengthRefusedText(size));
    });
}

} // namespace ui
