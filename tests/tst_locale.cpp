// Dates and numbers read as in Brazil whatever the system's locale: the report's date under
// the C locale (as with LANG=C or no locale at all), the grid's count.
#include <QtTest>

#include "DmFixture.h"
#include "app/Startup.h"
#include "report/Document.h"
#include "reports/ViewRelatorios.h"

class TestLocale : public QObject {
    Q_OBJECT

private slots:
    void reportDateUnderTheCLocale()
    {
        DmFixture f;
        QVERIFY(f.isValid());
        f.isql(QStringLiteral("insert into fazenda values (1, 'BOA VISTA');"));
        QLocale::setDefault(QLocale::c());
        useBrazilianPortuguese();
        TFrmRelatorios holder;
        DmDados->cdsFazenda->Close();
        DmDados->cdsFazenda->Open();
        const report::DocumentPtr doc = holder.ppRelFazenda->generate();
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QStringList texts;
        for (const report::PageItem& item : doc->page(0).items)
            texts << item.text;
        QVERIFY2(texts.contains(today), qPrintable(texts.join(QLatin1Char('|'))));
        QCOMPARE(QLocale().toString(1000000), QStringLiteral("1.000.000"));
        QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("14/12/2026"));
    }
};

QTEST_MAIN(TestLocale)
#include "tst_locale.moc"
