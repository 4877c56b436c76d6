// The application's message boxes as the operator sees them: the question's default button
// and the accents of capital letters in the window font.
#include <QtTest>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "WhenModal.h"
#include "ui/Dialogs.h"
#include "ui/WindowFont.h"

namespace {

// The text of a notice as drawn, its label grabbed while the box is up.
QImage noticeLabel(const QString& text)
{
    QImage image;
    WhenModal<QMessageBox> inBox([&](QMessageBox& box) {
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        image = label->grab().toImage();
        box.accept();
    });
    ui::MessageBoxDialogs().notice(text);
    return image;
}

bool ink(QRgb p)
{
    return qGray(p) < 128;
}

int firstInkRow(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image.pixel(x, y)))
                return y;
    return image.height();
}

} // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setFont(ui::windowFont(11)); }

    void enterOnAQuestionAnswersNo()
    {
        bool noIsDefault = false;
        {
            WhenModal<QMessageBox> enter([&](QMessageBox& box) {
                noIsDefault = box.defaultButton() == box.button(QMessageBox::No);
                QTest::keyClick(&box, Qt::Key_Return);
            });
            QVERIFY(!ui::MessageBoxDialogs().confirm(QStringLiteral("Deseja realmente excluir a fazenda: \"A\"")));
        }
        QVERIFY(noIsDefault);

        WhenModal<QMessageBox> yes([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        QVERIFY(ui::MessageBoxDialogs().confirm(QStringLiteral("Deseja realmente excluir a fazenda: \"A\"")));
    }

    // An offer that loses nothing when taken answers Yes to Enter.
    void enterOnAnOfferAnswersYes()
    {
        WhenModal<QMessageBox> enter([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
        QVERIFY(ui::MessageBoxDialogs().propose(QStringLiteral("Recuperar os 2 registros digitados em 14/12/2026 10:00?")));
    }

    // The line the window font lays out is tall enough for its accented capitals.
    void lineHoldsAccentedCapitals_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("window font") << 11 << false;
        QTest::newRow("window font, bold") << 11 << true;
        QTest::newRow("edit labels") << 12 << true;
    }
    void lineHoldsAccentedCapitals()
    {
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        const QFontMetrics m(ui::windowFont(pixels, bold));
        const QRect capitals = m.boundingRect(QStringLiteral("ÃÁÀÂÉÊÍÓÔÕÚ"));
        QVERIFY2(-capitals.top() <= m.ascent(), qPrintable(QStringLiteral("accents reach %1 above the baseline, the line %2")
                                                               .arg(-capitals.top()).arg(m.ascent())));
    }

    // The accents of "SÃO JOÃO D'ÁVILA" are drawn above the capitals' tops.
    void noticeDrawsTheAccents()
    {
        const QImage plain = noticeLabel(QStringLiteral("Já existe uma fazenda chamada: \"SAO JOAO D'AVILA\"."));
        const QImage accented = noticeLabel(QStringLiteral("Já existe uma fazenda chamada: \"SÃO JOÃO D'ÁVILA\"."));
        QVERIFY(!plain.isNull() && !accented.isNull());
        // The first line's highest ink without accents: the capitals' (and the J's) tops.
        const int capTop = firstInkRow(plain);
        int accentInk = 0;
        for (int y = 0; y < std::min(capTop, accented.height()); ++y)
            for (int x = 0; x < accented.width(); ++x)
                accentInk += ink(accented.pixel(x, y)) ? 1 : 0;
        // Three accents (two tildes and an acute), a few pixels each.
        QVERIFY2(accentInk >= 6, qPrintable(QStringLiteral("%1 pixels of accent above row %2").arg(accentInk).arg(capTop)));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_message_boxes.moc"
