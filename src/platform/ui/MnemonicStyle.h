// The application's style with Windows' habit for mnemonics: menu bars and labels draw their
// shortcut letters underlined only while Alt is held, so captions read as plain words.
#pragma once

#include <QProxyStyle>

namespace ui {

class MnemonicStyle : public QProxyStyle {
public:
    MnemonicStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Makes the style the application's and has it follow the Alt key.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setAltHeld(bool held);

    bool m_altHeld = false;
};

} // namespace ui
